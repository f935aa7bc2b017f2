#include "win/Process.h"

#include "win/Handle.h"

#include <shellapi.h>

int ShellExecuteAndWait(const std::wstring& operation, const std::wstring& fileName, const std::wstring& parameter,
                        const std::wstring& directory, WORD show, bool wait, const WaitPolicy& policy)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = nullptr;
    info.lpVerb = operation.c_str();
    info.lpFile = fileName.c_str();
    info.lpParameters = parameter.c_str();
    info.lpDirectory = directory.c_str();
    info.nShow = show;
    if (!::ShellExecuteExW(&info)) return -1;
    UniqueKernelHandle process(info.hProcess);
    if (!wait) return 0;
    if (!process) return -1; // the shell handed the file to something that is not a new process
    while (::WaitForSingleObject(process.get(), policy.waitMs) == WAIT_TIMEOUT) {
        if (policy.betweenWaits) policy.betweenWaits();
    }
    DWORD code = 0;
    if (!::GetExitCodeProcess(process.get(), &code)) return -1;
    return static_cast<int>(code);
}
