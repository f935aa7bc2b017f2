#pragma once
// Runs an action once, some milliseconds from now, from the message loop of whoever processes
// messages then: the way a test acts as the user while the code under test waits in its loop.
#include <windows.h>

#include <functional>
#include <map>

class Later {
public:
    Later(UINT ms, std::function<void()> action)
    {
        id_ = ::SetTimer(nullptr, 0, ms, &Later::Fire);
        Actions()[id_] = std::move(action);
    }
    ~Later()
    {
        ::KillTimer(nullptr, id_);
        Actions().erase(id_);
    }
    Later(const Later&) = delete;
    Later& operator=(const Later&) = delete;

private:
    static std::map<UINT_PTR, std::function<void()>>& Actions()
    {
        static std::map<UINT_PTR, std::function<void()>> actions;
        return actions;
    }
    static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD)
    {
        ::KillTimer(nullptr, id);
        auto it = Actions().find(id);
        if (it == Actions().end()) return;
        auto action = std::move(it->second);
        Actions().erase(it);
        action();
    }
    UINT_PTR id_ = 0;
};
