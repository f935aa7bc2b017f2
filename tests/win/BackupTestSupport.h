#pragma once
// Shared pieces of the backup-run tests: a folder for target files, jobs written into the
// program key, reading files and .reg exports made by the real editor for comparison.
#include "ProgramUnderTest.h"
#include "win/Handle.h"
#include "win/Process.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline const std::wstring kBackups = L"Backups";
inline std::wstring JobSub(const std::wstring& name) { return kBackups + L"\\" + name; }

struct JobSpec {
    std::wstring saveTo;
    std::vector<std::wstring> keys;
    std::optional<DWORD> addDate = 0u;
    std::optional<DWORD> confirm = 0u;
};

// Writes the job as the wizard would, with the values a run reads.
inline void WriteJob(const std::wstring& name, const JobSpec& job)
{
    SetProgramText(JobSub(name), L"SaveTo", job.saveTo);
    if (job.addDate) SetProgramDword(JobSub(name), L"AddDate", *job.addDate);
    if (job.confirm) SetProgramDword(JobSub(name), L"Confirm", *job.confirm);
    UniqueHkey keys;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + JobSub(name) + L"\\Keys").c_str(), 0, nullptr,
                      0, KEY_ALL_ACCESS, nullptr, keys.put(), nullptr);
    for (const auto& key : job.keys) SetProgramDword(JobSub(name) + L"\\Keys", key, 1);
}

inline std::optional<double> JobNextBackup(const std::wstring& name)
{
    double value = 0;
    DWORD size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + JobSub(name)).c_str(), L"NextBackup",
                       RRF_RT_REG_BINARY, nullptr, &value, &size) != ERROR_SUCCESS ||
        size != sizeof(value))
        return std::nullopt;
    return value;
}

inline void SetJobNextBackup(const std::wstring& name, double value)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + JobSub(name)).c_str(), L"NextBackup",
                      REG_BINARY, &value, sizeof(value));
}

inline bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline Bytes ReadAll(const std::wstring& path)
{
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!file) return {};
    Bytes data;
    std::uint8_t buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) data.insert(data.end(), buffer, buffer + got);
    return data;
}

inline void WriteAll(const std::wstring& path, const Bytes& data)
{
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) throw std::runtime_error("cannot write a test file");
    DWORD written = 0;
    ::WriteFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
}

// UTF-16LE with a byte-order mark, as the editor writes.
inline Bytes Utf16File(const std::wstring& text)
{
    Bytes out = {0xFF, 0xFE};
    for (wchar_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

// The bytes after the first two lines of an editor's export (which always end in CR LF).
inline Bytes FromThirdLine(const Bytes& file)
{
    std::size_t lines = 0;
    for (std::size_t i = 2; i + 3 < file.size(); i += 2) {
        if (file[i] == 0x0D && file[i + 1] == 0 && file[i + 2] == 0x0A && file[i + 3] == 0 && ++lines == 2)
            return Bytes(file.begin() + static_cast<std::ptrdiff_t>(i + 4), file.end());
    }
    return {};
}

// The real editor's export of `key` into `file`, for comparison.
inline Bytes EditorExport(const std::wstring& file, const std::wstring& key)
{
    ::DeleteFileW(file.c_str());
    ShellExecuteAndWait(L"open", L"regedit.exe", L"/e \"" + file + L"\" \"" + key + L"\"", L"", SW_HIDE, true, WaitPolicy{20, {}});
    return ReadAll(file);
}

// A folder for one test's files, removed with all it holds: below the temporary folder, or below
// `base` (a folder with a trailing backslash).
class TestFolder {
public:
    explicit TestFolder(const std::wstring& base = {})
    {
        static std::atomic<unsigned> counter{0};
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        path_ = (base.empty() ? std::wstring(temp) : base) + L"TessarelBackupTest-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
        Remove(path_);
        ::CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TestFolder() { Remove(path_); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }
    const std::wstring& Path() const { return path_; }
    // The names in the folder (not below it).
    std::vector<std::wstring> Names() const
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data{};
        HANDLE find = ::FindFirstFileW((path_ + L"\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
        return names;
    }

private:
    static void Remove(const std::wstring& path)
    {
        WIN32_FIND_DATAW data{};
        HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring child = path + L"\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(child);
                else
                    ::DeleteFileW(child.c_str());
            } while (::FindNextFileW(find, &data));
            ::FindClose(find);
        }
        ::RemoveDirectoryW(path.c_str());
    }

    std::wstring path_;
};

// Drive S: of the test prefix: a tmpfs of 128 KiB that tools/wine-env.sh mounts (as root) for runs
// that fill a drive. False when it is missing or too full already.
inline const std::wstring kSmallDrive = L"S:\\";
inline bool SmallDriveReady()
{
    ULARGE_INTEGER available{}, total{};
    return ::GetDiskFreeSpaceExW(kSmallDrive.c_str(), &available, &total, nullptr) && total.QuadPart <= 1024 * 1024 &&
           available.QuadPart >= 96 * 1024;
}
