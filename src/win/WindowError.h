#pragma once
// The one exception for failures of the window layer: a window, control, menu or dialog that the
// system would not make. It names the API that failed and its error code, in the German text the
// user sees, e.g. "Das Fenster konnte nicht erstellt werden (CreateWindowExW, Fehler 1407)."
#include "common/Exception.h"

#include <windows.h>

#include <string>

class EWindowError : public Exception {
public:
    // `action`: what could not be done, as a German sentence without the final full stop.
    // Codes above 0xFFFF (HRESULTs) are shown in hexadecimal.
    EWindowError(std::u16string_view action, std::wstring api, DWORD code);

    const std::wstring& Api() const noexcept { return api_; }
    DWORD Code() const noexcept { return code_; }

private:
    std::wstring api_;
    DWORD code_;
};

// Throws EWindowError with the calling thread's last error code (read before anything else runs).
[[noreturn]] void ThrowLastWindowError(std::u16string_view action, const wchar_t* api);

// The actions of the window layer.
namespace window_action {
inline constexpr char16_t kCreateWindow[] = u"Das Fenster konnte nicht erstellt werden";
inline constexpr char16_t kRegisterClass[] = u"Die Fensterklasse konnte nicht angemeldet werden";
inline constexpr char16_t kCreateControl[] = u"Das Steuerelement konnte nicht erstellt werden";
inline constexpr char16_t kAdoptControl[] = u"Das Steuerelement konnte nicht übernommen werden";
inline constexpr char16_t kCreateMenu[] = u"Das Menü konnte nicht erstellt werden";
inline constexpr char16_t kCreateAccelerators[] = u"Die Tastenkürzel konnten nicht angelegt werden";
inline constexpr char16_t kFileDialog[] = u"Der Dateidialog konnte nicht angezeigt werden";
} // namespace window_action
