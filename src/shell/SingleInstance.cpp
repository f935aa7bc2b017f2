#include "shell/SingleInstance.h"

#include <windows.h>

namespace {
constexpr wchar_t kProgramMutex[] = L"Tessarel";
constexpr wchar_t kRunMutex[] = L"Tessarel.Run";

// Creates the named mutex, owned when it is new; `existed` tells whether another process has it.
UniqueKernelHandle CreateOwned(const wchar_t* name, bool& existed)
{
    UniqueKernelHandle mutex(::CreateMutexW(nullptr, TRUE, name));
    existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    return mutex;
}

void Release(UniqueKernelHandle& mutex) noexcept
{
    if (mutex) ::ReleaseMutex(mutex.get());
    mutex.reset();
}
} // namespace

TInstanceLock TInstanceLock::ForNormalStart()
{
    for (;;) {
        TInstanceLock lock;
        bool existed = false;
        lock.program_ = CreateOwned(kProgramMutex, existed);
        if (!existed) return lock;
        UniqueKernelHandle run(::OpenMutexW(SYNCHRONIZE, FALSE, kRunMutex));
        if (!run) {
            lock.alreadyRunning_ = true;
            return lock;
        }
        // A run of one job holds the program: once it has ended, this start is the first copy.
        lock.program_.reset();
        const DWORD waited = ::WaitForSingleObject(run.get(), INFINITE);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ::ReleaseMutex(run.get());
    }
}

std::optional<TInstanceLock> TInstanceLock::ForRunOnce()
{
    TInstanceLock lock;
    bool existed = false;
    // The run's own mutex first: a normal start that finds the program held then always knows
    // whether a run holds it.
    lock.run_ = CreateOwned(kRunMutex, existed);
    if (existed) {
        lock.run_.reset(); // not ours: nothing to release
        return std::nullopt;
    }
    lock.program_ = CreateOwned(kProgramMutex, existed);
    if (existed) {
        lock.program_.reset();
        return std::nullopt; // releases the run's mutex: a waiting start goes on
    }
    return lock;
}

TInstanceLock::~TInstanceLock()
{
    if (!alreadyRunning_) Release(program_);
    Release(run_);
}
