#include "win/ErrorReporter.h"

#include "common/Exception.h"
#include "common/Text.h"
#include "win/WinText.h"

namespace {
MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}
} // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags)
{
    if (Hook()) return Hook()(owner, text, caption, flags);
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

std::wstring ExceptionText(const std::exception_ptr& error) { return ToWide(ExceptionMessage(error)); }

void ReportException(const std::exception_ptr& error) noexcept
{
    try {
        ShowMessageBox(nullptr, ExceptionText(error), L"Tessarel", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
    } catch (...) {
        // Reporting must never fail the message loop; there is nowhere left to report to.
    }
}

namespace {
void WriteLine(DWORD which, const std::wstring& text) noexcept
{
    try {
        const HANDLE out = ::GetStdHandle(which);
        if (!out || out == INVALID_HANDLE_VALUE) return;
        const std::string line = Utf16ToUtf8(ToU16(text + L"\n"));
        DWORD written = 0;
        ::WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    } catch (...) {
        // Out of memory: the line is lost, the program goes on.
    }
}
} // namespace

void WriteStandardError(const std::wstring& text) noexcept { WriteLine(STD_ERROR_HANDLE, text); }

void WriteStandardOutput(const std::wstring& text) noexcept { WriteLine(STD_OUTPUT_HANDLE, text); }
