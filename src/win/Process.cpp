#include "win/Process.h"

#include "win/Handle.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <vector>

namespace {
ULONGLONG CreationTime(HANDLE process)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// The process first, so that it cannot start another one meanwhile; then, each of them ended
// in turn, the processes it had started. The handle held keeps its id from being reused.
void TerminateTree(HANDLE process, UINT exitCode, int depth)
{
    ::TerminateProcess(process, exitCode);
    ::WaitForSingleObject(process, 5000);
    if (depth > 16) return; // a loop of reused ids cannot make this run away
    const DWORD parentId = ::GetProcessId(process);
    const ULONGLONG parentCreated = CreationTime(process);
    UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    std::vector<DWORD> children;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID == parentId && entry.th32ProcessID != parentId) children.push_back(entry.th32ProcessID);
    }
    for (DWORD id : children) {
        UniqueKernelHandle child(::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id));
        if (!child) continue;
        const ULONGLONG created = CreationTime(child.get());
        if (created == 0 || created < parentCreated) continue;
        TerminateTree(child.get(), exitCode, depth + 1);
    }
}
} // namespace

void TerminateProcessTree(HANDLE process, UINT exitCode) { TerminateTree(process, exitCode, 0); }

namespace {
// True when the shell took the start; `process` then holds the new process, if there is one.
bool StartThroughShell(const std::wstring& operation, const std::wstring& fileName, const std::wstring& parameter,
                       const std::wstring& directory, WORD show, UniqueKernelHandle& process)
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
    if (!::ShellExecuteExW(&info)) return false;
    process.reset(info.hProcess);
    return true;
}
} // namespace

UniqueKernelHandle ShellExecuteProcess(const std::wstring& operation, const std::wstring& fileName,
                                       const std::wstring& parameter, const std::wstring& directory, WORD show)
{
    UniqueKernelHandle process;
    StartThroughShell(operation, fileName, parameter, directory, show, process);
    return process;
}

int WaitForProcess(HANDLE process, const WaitPolicy& policy)
{
    bool stopped = false;
    const auto stopRequested = [&policy] { return policy.stop && policy.stop(); };
    if (policy.wait) {
        policy.wait(process, [&] {
            if (::WaitForSingleObject(process, 0) != WAIT_TIMEOUT) return true;
            stopped = stopRequested();
            return stopped;
        });
    }
    // The slices: without a wait of the caller's, or after one that gave up early.
    while (!stopped && ::WaitForSingleObject(process, policy.waitMs) == WAIT_TIMEOUT) {
        if (policy.betweenWaits) policy.betweenWaits();
        stopped = stopRequested();
    }
    if (stopped) {
        TerminateProcessTree(process, 1);
        return -1;
    }
    DWORD code = 0;
    if (!::GetExitCodeProcess(process, &code)) return -1;
    return static_cast<int>(code);
}

int ShellExecuteAndWait(const std::wstring& operation, const std::wstring& fileName, const std::wstring& parameter,
                        const std::wstring& directory, WORD show, bool wait, const WaitPolicy& policy)
{
    UniqueKernelHandle process;
    if (!StartThroughShell(operation, fileName, parameter, directory, show, process)) return -1;
    if (!wait) return 0;
    if (!process) return -1; // the shell handed the file to something that is not a new process
    return WaitForProcess(process.get(), policy);
}
