/*
 * Reads the program catalogue from disk, turns it into menu items and reports a file that could
 * not be read. ReadProgramCatalogue hands LoadCatalogue three callbacks, for file bytes, ANSI text
 * and key lookup, so disk and registry are reached through them. The catalogue it returns feeds
 * the other two functions: its entries fill the submenus, and failedFile decides whether a message
 * appears.
 */
#include "wizard/ProgramCatalogue.h"

#include "win/ErrorReporter.h"
#include "win/Handle.h"
#include "win/WinText.h"

#include <optional>

namespace {
// An empty file gives an empty string; nullopt stands for a file that could not be opened.
std::optional<std::string> ReadCatalogueFile(const std::wstring& path)
{
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[16384];
    DWORD read = 0;
    // The limit is tested before each read, so the last block can carry the result past it by less
    // than one buffer.
    while (bytes.size() < kMaxFileBytes && ::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}

std::u16string AnsiToUtf16(std::string_view text)
{
    // MultiByteToWideChar fails on a length of 0, so empty text returns before it.
    if (text.empty()) return {};
    // This call only measures. The length is passed in, so no terminator is counted.
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return ToU16(out);
}
} // namespace

TCatalogue ReadProgramCatalogue(const std::wstring& programFolder,
                                const std::function<bool(const std::wstring& path)>& keyExists)
{
    // The lambdas refer to the parameters, so source must not outlive this call.
    const TCatalogueSource source{
        [&](std::u16string_view file) { return ReadCatalogueFile(programFolder + ToWide(file)); }, AnsiToUtf16,
        [&](std::u16string_view path) { return keyExists(ToWide(path)); }};
    return LoadCatalogue(source);
}

std::vector<TMenuItem> CatalogueMenuItems(const TCatalogue& catalogue)
{
    std::vector<TMenuItem> categories;
    for (int i = 0; i < kCategoryCount; ++i) {
        TMenuItem category{ToWide(CatalogueCategory(i).menuCaption), 0};
        category.items = {{L"&Konfiguration laden für...", 0, {}, false}, TMenuItem::Separator()};
        categories.push_back(std::move(category));
    }
    for (const TCatalogueEntry& entry : catalogue.entries) {
        // Index 5 gets command 2005; index 10000 would give 12000, the limit, and is left out of
        // the menu.
        const UINT command = kMenuProgramFirst + static_cast<UINT>(entry.index);
        if (command < kMenuProgramLimit)
            categories[static_cast<std::size_t>(entry.category)].items.push_back({ToWide(entry.name), command});
    }
    return categories;
}

void ReportCatalogueFailure(HWND owner, const std::wstring& programFolder, const TCatalogue& catalogue)
{
    if (!catalogue.failedFile) return;
    ShowMessageBox(owner, L"Die Datei \"" + programFolder + ToWide(*catalogue.failedFile) + L"\" kann nicht gelesen werden.",
                   L"Tessarel", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}
