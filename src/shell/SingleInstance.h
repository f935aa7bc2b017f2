#pragma once
// One copy of the program per logon. A normal start holds the named mutex "Tessarel" for the life
// of the process; a second normal start finds it and wakes the first copy. A run of one job from
// the command line ("/run") holds "Tessarel" too, so that it never runs beside the program, and
// also "Tessarel.Run", by which a normal start that comes meanwhile knows that the copy holding the
// program is no copy to wake: it waits until the run has ended and then starts as the first copy.
#include "win/Handle.h"

#include <optional>

class TInstanceLock {
public:
    // A normal start; waits while a run of one job holds the program.
    static TInstanceLock ForNormalStart();
    // A run of one job; nullopt when the program or another run of one job holds it.
    static std::optional<TInstanceLock> ForRunOnce();

    TInstanceLock(TInstanceLock&&) = default;
    TInstanceLock& operator=(TInstanceLock&&) = default;
    ~TInstanceLock();

    // Another copy holds the program: this start wakes it and ends.
    bool AlreadyRunning() const noexcept { return alreadyRunning_; }

private:
    TInstanceLock() = default;
    UniqueKernelHandle program_;
    UniqueKernelHandle run_;
    bool alreadyRunning_ = false;
};
