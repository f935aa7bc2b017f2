#include "export/FileStreams.h"

#include "common/Exception.h"
#include "common/Text.h"
#include "export/BackupRules.h"
#include "export/RegCheck.h"
#include "win/WinText.h"

#include <algorithm>

namespace {
[[noreturn]] void Fail(const char16_t* pattern, const std::wstring& path)
{
    throw Exception(FormatText(pattern, u"%s", ToU16(path)));
}

constexpr DWORD kMaxIo = 1u << 30; // one ReadFile or WriteFile moves less than 4 GiB
} // namespace

TFileSource::TFileSource(const std::wstring& path, bool besideItsWriter)
    : path_(path),
      file_(::CreateFileW(path.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_DELETE | (besideItsWriter ? FILE_SHARE_WRITE : 0), nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr))
{
    if (!file_) Fail(u"Die Datei „%s“ konnte nicht geöffnet werden.", path_);
}

std::size_t TFileSource::Read(std::uint8_t* buffer, std::size_t size)
{
    DWORD got = 0;
    if (!::ReadFile(file_.get(), buffer, static_cast<DWORD>(std::min<std::size_t>(size, kMaxIo)), &got, nullptr))
        Fail(u"Die Datei „%s“ konnte nicht gelesen werden.", path_);
    return got;
}

TFileSink::TFileSink(const std::wstring& path)
    : path_(path),
      file_(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
{
    if (!file_) Fail(u"Die Datei „%s“ konnte nicht angelegt werden.", path_);
}

void TFileSink::Write(const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(file_.get(), data, static_cast<DWORD>(std::min<std::size_t>(size, kMaxIo)), &written, nullptr) ||
            written == 0)
            Fail(u"Die Datei „%s“ konnte nicht geschrieben werden.", path_);
        data += written;
        size -= written;
    }
}

void TFileSink::Commit()
{
    if (!::FlushFileBuffers(file_.get())) Fail(u"Die Datei „%s“ konnte nicht geschrieben werden.", path_);
    file_.reset();
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void DeleteFileQuietly(const std::wstring& path) { ::DeleteFileW(path.c_str()); }

bool ReplaceTarget(const std::wstring& newFile, const std::wstring& target)
{
    {
        // The editor wrote the file itself: have it on the disk before it becomes the backup.
        UniqueFile file(::CreateFileW(newFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (file) ::FlushFileBuffers(file.get());
    }
    return ::MoveFileExW(newFile.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

std::optional<std::wstring> ExportFileProblem(const std::wstring& path)
{
    if (!FileExists(path)) return std::wstring();
    TFileSource source(path);
    const TRegCheckResult check = CheckRegExport(source);
    if (check.complete) return std::nullopt;
    return ToWide(ExportFaultText(check));
}

std::wstring TempFolder()
{
    wchar_t expanded[261] = {};
    const DWORD length = ::ExpandEnvironmentStringsW(L"%temp%", expanded, 261);
    if (length == 0 || length > 261) return L"c:\\";
    const std::wstring trimmed = ToWide(TrimControl(ToU16(expanded)));
    // The long form exists only for a path that exists; a path that does not is no folder anyway.
    const DWORD needed = ::GetLongPathNameW(trimmed.c_str(), nullptr, 0);
    if (needed == 0) return L"c:\\";
    std::wstring longForm(needed, L'\0');
    const DWORD got = ::GetLongPathNameW(trimmed.c_str(), longForm.data(), needed);
    if (got == 0 || got >= needed) return L"c:\\";
    longForm.resize(got);
    const DWORD attributes = ::GetFileAttributesW(longForm.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return L"c:\\";
    if (longForm.back() != L'\\') longForm += L'\\';
    return longForm;
}
