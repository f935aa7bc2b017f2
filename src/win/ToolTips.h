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

// A balloon below a control telling why an input was refused, as the system's number boxes do: it
// points at the control, shows until the next key or for a few seconds, and its texts can be read
// back.
class TBalloonTip {
public:
    TBalloonTip() = default;
    TBalloonTip(const TBalloonTip&) = delete;
    TBalloonTip& operator=(const TBalloonTip&) = delete;
    ~TBalloonTip();

    // Shows the balloon with `title` (and a warning icon) and `text` below the control.
    void Show(HWND control, const std::wstring& title, const std::wstring& text);
    void Hide();
    bool Visible() const;
    std::wstring Text() const { return text_; }
    std::wstring Title() const { return title_; }

private:
    static LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR self);

    HWND hwnd_ = nullptr;
    HWND control_ = nullptr;
    std::wstring title_;
    std::wstring text_;
};
