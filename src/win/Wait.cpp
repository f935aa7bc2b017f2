#include "win/Wait.h"

#include "win/Application.h"

#include <utility>

namespace {
constexpr DWORD kSliceMs = 20;
}

TWaitEnd WaitUntil(const std::function<bool()>& done, HANDLE wakeOn)
{
    TApplication& application = TApplication::Instance();
    for (;;) {
        application.ProcessMessages();
        if (done()) return TWaitEnd::Done;
        if (application.Terminated()) return TWaitEnd::Terminating;
        if (application.Windowless()) {
            // Nothing to handle meanwhile: a plain wait for the handle or the slice.
            if (wakeOn) {
                ::WaitForSingleObject(wakeOn, kSliceMs);
            } else {
                ::Sleep(kSliceMs);
            }
            continue;
        }
        // MWMO_INPUTAVAILABLE: messages that came before this call (and were only peeked at by
        // someone else) wake the wait too.
        ::MsgWaitForMultipleObjectsEx(wakeOn ? 1 : 0, wakeOn ? &wakeOn : nullptr, kSliceMs, QS_ALLINPUT,
                                      MWMO_INPUTAVAILABLE);
    }
}

WaitPolicy ModalWaitPolicy(std::function<bool()> stop)
{
    WaitPolicy policy;
    policy.waitMs = kSliceMs;
    policy.stop = std::move(stop);
    policy.wait = [](HANDLE process, const std::function<bool()>& done) { WaitUntil(done, process); };
    return policy;
}
