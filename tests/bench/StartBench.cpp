// Benchmark of the main program's start: from starting hivekeep.exe until its main window is shown
// and answers messages, its start done (the whole catalogue read and "&Key-Assistent" filled
// before the window shows, the tray icon up), against the start of a minimal Win32 window program
// until the same point (its window shown and answering), in the same run. Prints each one's median
// over the rounds and their ratio (the goal: at most 2). The minimal program's time until its
// window is merely visible is printed beside it: that is set in the middle of ShowWindow, before
// the window is painted and activated, so it is no end point to hold a whole start against.
//   start_bench HIVEKEEP MINIMAL [ROUNDS]
#include "win/Handle.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Starts the program and polls every millisecond until `ready` finds its window; the milliseconds
// it took, or -1 after 30 s. The process is ended afterwards (by its handle, which we own).
double TimeStart(const std::wstring& program, const std::function<bool()>& ready)
{
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + program + L"\"";
    const auto start = Clock::now();
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    UniqueKernelHandle process(pi.hProcess);
    UniqueKernelHandle thread(pi.hThread);
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(30)) {
        if (ready()) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        ::Sleep(1);
    }
    ::TerminateProcess(process.get(), 0);
    ::WaitForSingleObject(process.get(), 10000);
    return ms;
}

bool Shown(const wchar_t* className)
{
    HWND window = ::FindWindowW(className, nullptr);
    return window && ::IsWindowVisible(window);
}

// The window is shown and its thread has come to the message loop: a message sent to it is
// answered only then, after the whole start (the menus of another process cannot be read under
// Wine, so the answer is the sign).
bool Ready(const wchar_t* className)
{
    HWND window = ::FindWindowW(className, nullptr);
    DWORD_PTR answer = 0;
    return window && ::IsWindowVisible(window) &&
           ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) return 2;
    const int rounds = argc > 3 ? std::max(1, _wtoi(argv[3])) : 7;
    std::vector<double> program, minimal, minimalVisible;
    for (int r = 0; r < rounds; ++r) {
        const double v = TimeStart(argv[2], [] { return Shown(L"TessarelMinimalWindow"); });
        const double m = TimeStart(argv[2], [] { return Ready(L"TessarelMinimalWindow"); });
        const double p = TimeStart(argv[1], [] { return Ready(L"TFormMain"); });
        if (v < 0 || m < 0 || p < 0) {
            std::fprintf(stderr, "round %d: %s did not appear\n", r + 1, p < 0 ? "the main window" : "the minimal window");
            return 1;
        }
        minimalVisible.push_back(v);
        minimal.push_back(m);
        program.push_back(p);
    }
    const double pm = Median(program), mm = Median(minimal), vm = Median(minimalVisible);
    std::printf("start of hivekeep.exe with the catalogue:     %.0f ms (median of %d)\n", pm, rounds);
    std::printf("start of a minimal window program:            %.0f ms (shown and answering)\n", mm);
    std::printf("  (the minimal window merely visible after:   %.0f ms, ratio to that %.2f)\n", vm, pm / vm);
    std::printf("ratio: %.2f (goal: at most 2)\n", pm / mm);
    return 0;
}
