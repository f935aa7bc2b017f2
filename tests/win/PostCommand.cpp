// post_command CLASS ID [CHILD]: posts WM_COMMAND ID to the top-level window of the window class
// CLASS, or to its child window of the id CHILD, as a menu choice or a button would
// (tools/screenshot.sh opens the program's windows so).
// post_command CLASS timer ID: posts WM_TIMER ID instead, as if that timer had fired (the
// scheduler's tick without waiting a minute for it).
// post_command CLASS key VK CHILD [CHILD...]: posts the key VK (pressed and released) to the child
// reached through those ids, one level each (a list inside a panel), as if it had the focus.
// post_command CLASS click CHILD: posts BM_CLICK to its child window of the id CHILD, as a click
// on a check box would (it ticks or unticks the box, then tells its window).
// Exit status 1 when there is no such window.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) return 2;
    HWND window = ::FindWindowW(argv[1], nullptr);
    if (!window) return 1;
    if (argc >= 5 && std::wcscmp(argv[2], L"key") == 0) {
        const auto key = static_cast<WPARAM>(std::wcstoul(argv[3], nullptr, 10));
        for (int i = 4; i < argc && window; ++i) window = ::GetDlgItem(window, static_cast<int>(std::wcstoul(argv[i], nullptr, 10)));
        if (!window) return 1;
        return ::PostMessageW(window, WM_KEYDOWN, key, 1) && ::PostMessageW(window, WM_KEYUP, key, 0xC0000001) ? 0 : 1;
    }
    if (argc != 3 && argc != 4) return 2;
    if (argc == 4 && std::wcscmp(argv[2], L"timer") == 0) {
        const auto timer = static_cast<WPARAM>(std::wcstoul(argv[3], nullptr, 10));
        return ::PostMessageW(window, WM_TIMER, timer, 0) ? 0 : 1;
    }
    if (argc == 4 && std::wcscmp(argv[2], L"click") == 0) {
        HWND child = ::GetDlgItem(window, static_cast<int>(std::wcstoul(argv[3], nullptr, 10)));
        return child && ::PostMessageW(child, BM_CLICK, 0, 0) ? 0 : 1;
    }
    if (argc == 4) window = ::GetDlgItem(window, static_cast<int>(std::wcstoul(argv[3], nullptr, 10)));
    if (!window) return 1;
    const auto id = static_cast<WPARAM>(std::wcstoul(argv[2], nullptr, 10));
    return ::PostMessageW(window, WM_COMMAND, id, 0) ? 0 : 1;
}
