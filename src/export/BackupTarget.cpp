/*
 * Applies the text rules for backup targets to the real file system. BackupTargetProblem adds the
 * check for an existing folder, while LastBackupFile and DeleteSurplusBackups list the target's
 * folder and let the rules pick the job's own files by name. Those rules return bare names, so the
 * folder is put in front again before a path is used.
 */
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
    // A target that does not exist yet has no attributes and is accepted.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ToWide(FormatText(u"Das Sicherungsziel „%s“ ist ein Ordner, keine Datei.", u"%s", ToU16(target)));
    return std::nullopt;
}

namespace {

// The names of the files (not folders) in `folder`; none when it cannot be listed.
std::vector<std::u16string> FileNames(const std::wstring& folder)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found{};
    const UniqueFind find(::FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!find) return names;
    // The first entry is already in `found` after FindFirstFileW, so it is handled before the next
    // one is fetched.
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(ToU16(found.cFileName));
    } while (::FindNextFileW(find.get(), &found));
    return names;
}

} // namespace

std::optional<std::wstring> LastBackupFile(const std::wstring& saveTo, bool addDate)
{
    if (!addDate) {
        const DWORD attributes = ::GetFileAttributesW(saveTo.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
        return saveTo;
    }
    const std::wstring folder = ToWide(FolderOf(ToU16(saveTo)));
    const std::vector<std::u16string> own = OwnDatedBackups(ToU16(saveTo), FileNames(folder));
    if (own.empty()) return std::nullopt;
    // The list is sorted newest first, so its front is the latest backup.
    return folder + L"\\" + ToWide(own.front());
}

std::vector<std::wstring> DeleteSurplusBackups(const std::wstring& saveTo, int keep)
{
    std::vector<std::wstring> kept;
    if (keep <= 0) return kept;
    const std::wstring folder = ToWide(FolderOf(ToU16(saveTo)));
    for (const std::u16string& name : RetentionSurplus(ToU16(saveTo), FileNames(folder), keep)) {
        const std::wstring path = folder + L"\\" + ToWide(name);
        // A file that has vanished since the listing counts as deleted. The error code is read
        // straight after the failed call, before another call can change it.
        if (!::DeleteFileW(path.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) kept.push_back(path);
    }
    return kept;
}
