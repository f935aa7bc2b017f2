#include "export/BackupTarget.h"

#include "common/Text.h"
#include "export/BackupRules.h"
#include "win/Handle.h"
#include "win/WinText.h"

#include <windows.h>

std::optional<std::wstring> BackupTargetProblem(const std::wstring& target)
{
    if (const auto problem = TargetTextProblem(ToU16(target))) return ToWide(*problem);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ToWide(FormatText(u"Das Sicherungsziel „%s“ ist ein Ordner, keine Datei.", u"%s", ToU16(target)));
    return std::nullopt;
}

std::vector<std::wstring> DeleteSurplusBackups(const std::wstring& saveTo, int keep)
{
    std::vector<std::wstring> kept;
    if (keep <= 0) return kept;
    const std::wstring folder = ToWide(FolderOf(ToU16(saveTo)));
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return kept;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(ToU16(found.cFileName));
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    for (const std::u16string& name : RetentionSurplus(ToU16(saveTo), names, keep)) {
        const std::wstring path = folder + L"\\" + ToWide(name);
        if (!::DeleteFileW(path.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) kept.push_back(path);
    }
    return kept;
}
