#pragma once
// Processes messages through the application until `done` or a generous deadline: a safety net
// against a hanging test, not a measurement.
#include "win/Application.h"

#include <windows.h>

template <typename Done>
void PumpUntil(TApplication& application, Done done, ULONGLONG deadlineMs = 20000)
{
    const ULONGLONG end = ::GetTickCount64() + deadlineMs;
    while (!done() && ::GetTickCount64() < end) {
        application.ProcessMessages();
        ::Sleep(1);
    }
}
