#pragma once
// The recording stand-in for the Task Scheduler tool (schtasks_standin.exe beside the test program)
// in the test prefix's system folder, for the tests of what logontask.exe has it do.
#include "common/Text.h"
#include "win/Paths.h"
#include "win/WinText.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

inline std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH] = {};
    ::GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\";
}

// Puts the stand-in where the tool looks for schtasks.exe and the prefix's own one aside, and
// back afterwards (also after a crashed run: the one aside is never overwritten). Its record
// starts empty and is removed afterwards: test programs beside each other share it.
class StandInTaskTool {
public:
    StandInTaskTool() : tool_(SystemFolder() + L"schtasks.exe"), aside_(SystemFolder() + L"schtasks-prefix.exe")
    {
        if (::GetFileAttributesW(aside_.c_str()) == INVALID_FILE_ATTRIBUTES && !::MoveFileW(tool_.c_str(), aside_.c_str()))
            throw std::runtime_error("cannot put schtasks.exe aside");
        if (!::CopyFileW((ProgramFolder() + L"schtasks_standin.exe").c_str(), tool_.c_str(), FALSE))
            throw std::runtime_error("cannot place the stand-in");
        Clear();
        ::SetEnvironmentVariableW(L"TESSAREL_SCHTASKS_LOG", log_.c_str());
        // Wine would run its own schtasks for a program of that name in the system folder: the
        // processes started from now on load the file instead.
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kOverrides, L"schtasks.exe", REG_SZ, L"native", sizeof(L"native"));
    }
    ~StandInTaskTool()
    {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kOverrides, L"schtasks.exe");
        ::SetEnvironmentVariableW(L"TESSAREL_SCHTASKS_LOG", nullptr);
        Clear();
        ::MoveFileExW(aside_.c_str(), tool_.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    StandInTaskTool(const StandInTaskTool&) = delete;
    StandInTaskTool& operator=(const StandInTaskTool&) = delete;

    struct Start {
        ULONGLONG tick;
        std::wstring parameters; // the command line after the program's path and one blank
    };
    std::vector<Start> Starts() const
    {
        std::vector<Start> starts;
        std::wistringstream lines(ReadLog());
        for (std::wstring line; std::getline(lines, line);) {
            const auto tab = line.find(L'\t');
            std::wstring commandLine = line.substr(tab + 1);
            const std::size_t pathEnd = commandLine[0] == L'"' ? commandLine.find(L'"', 1) + 1 : commandLine.find(L' ');
            starts.push_back({std::stoull(line.substr(0, tab)),
                              pathEnd >= commandLine.size() ? L"" : commandLine.substr(pathEnd + 1)});
        }
        return starts;
    }
    void Clear() const { ::DeleteFileW(log_.c_str()); }

private:
    std::wstring ReadLog() const
    {
        std::ifstream in(std::filesystem::path(log_), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return ToWide(Utf8ToUtf16(bytes));
    }

    std::wstring tool_;
    static constexpr const wchar_t* kOverrides = L"Software\\Wine\\DllOverrides";
    std::wstring aside_;
    std::wstring log_ = ProgramFolder() + L"schtasks-starts.log";
};
