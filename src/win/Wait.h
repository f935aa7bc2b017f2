#pragma once
// The one modal wait of the program: the caller waits for something (the user's answer in a
// window, a started process) while the application's messages keep flowing, so that its windows
// stay alive and answer. The processor is not kept busy: between checks the thread sleeps until a
// message comes, `wakeOn` is signalled, or a slice of 20 ms has passed.
#include "win/Process.h"

#include <windows.h>

#include <functional>

enum class TWaitEnd {
    Done,        // done() answered true
    Terminating, // the application is ending: the caller gives up its wait
};

// Handles the pending messages and asks done() after each slice until it answers true or the
// application has been asked to terminate.
TWaitEnd WaitUntil(const std::function<bool()>& done, HANDLE wakeOn = nullptr);

// The wait for a started process (ShellExecuteAndWait) in the windowed program: WaitUntil, woken
// when the process ends. When the application is terminating the wait goes on in plain slices
// until the process has ended or `stop` answers true (which then ends it).
WaitPolicy ModalWaitPolicy(std::function<bool()> stop = {});
