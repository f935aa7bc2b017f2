#pragma once
// Hints of controls: one tooltip window per form, shown while the mouse rests on a control.
#include <windows.h>

#include <string>

class TToolTips {
public:
    TToolTips() = default;
    TToolTips(const TToolTips&) = delete;
    TToolTips& operator=(const TToolTips&) = delete;
    ~TToolTips();

    // The tooltip window, owned by `form` (it goes with the form).
    void Create(HWND form);
    // Shows `hint` over `control`, a child of the form; a second call replaces the hint.
    void Add(HWND control, const std::wstring& hint);
    // The hint the tooltip holds for `control`; empty when none.
    std::wstring Hint(HWND control) const;
    HWND Handle() const noexcept { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};
