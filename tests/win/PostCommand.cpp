// post_command CLASS ID: posts WM_COMMAND ID to the top-level window of the window class CLASS,
// as a menu choice would (tools/screenshot.sh opens the about window of the running program so).
// Exit status 1 when there is no such window.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) return 2;
    HWND window = ::FindWindowW(argv[1], nullptr);
    if (!window) return 1;
    const auto id = static_cast<WPARAM>(std::wcstoul(argv[2], nullptr, 10));
    return ::PostMessageW(window, WM_COMMAND, id, 0) ? 0 : 1;
}
