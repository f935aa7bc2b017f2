#pragma once
// Thin wrappers for the standard and common controls the windows are built from. Each wrapper is
// a member of its window, created with Create(parent, id, bounds, ...) once the parent exists, and
// gets the shared Tahoma 8 pt font. Notifications go to the parent as usual (WM_COMMAND with the
// control's id, WM_NOTIFY), where TWindow::OnCommand / OnNotify handle them; what only the control
// itself sees (its key presses, its typed characters) reaches the wrapper through a subclass.
//
// The wrapper owns the control's window: it is destroyed with the wrapper, unless the parent has
// already taken it down. Wrappers can neither be copied nor moved (the subclass points at them).
#include "win/Gdi.h"

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TBounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Registers comctl32's window classes (version 6 where the program's manifest asks for it). Called
// by every Create, so that a program that loads comctl32 late (the main program) loads it with its
// first control; harmless to call again.
void InitCommonControlsOnce();

// Answers WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC, WM_CTLCOLORBTN and WM_CTLCOLORLISTBOX for controls
// that were given colours with SetColours. A parent calls it first in its HandleMessage:
//     if (auto r = ControlColourMessage(msg, wParam, lParam)) return *r;
// and gets nothing back for every other message and every control without colours.
std::optional<LRESULT> ControlColourMessage(UINT msg, WPARAM wParam, LPARAM lParam);

// Tells every control of these classes inside `parent` (at any depth) that the window's DPI has
// changed (TControl::DpiChanged). The window base calls it on WM_DPICHANGED.
void RescaleControls(HWND parent, int oldDpi, int newDpi);

class TControl {
public:
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    virtual ~TControl();

    // The wrapper of a control window made by one of these classes, or nullptr.
    static TControl* FromHandle(HWND hwnd) noexcept;
    // Offers a WM_COMMAND or WM_NOTIFY that a control sent to its parent to the control's wrapper,
    // for what only the parent hears (a tree's TVN_GETDISPINFOW, a browse button's click). TWindow
    // does this for every message of the kind; a parent of another sort calls it first itself.
    // A value: the wrapper handled the message and that is the answer.
    static std::optional<LRESULT> Reflect(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND Handle() const noexcept { return hwnd_; }
    UINT Id() const noexcept;

    void SetEnabled(bool on);
    bool Enabled() const;
    // The control's own visibility, whatever its parent's.
    void SetVisible(bool on);
    bool Visible() const;
    // Position in the parent's client area (of all the control's windows together).
    virtual void SetBounds(const TBounds& bounds);
    virtual TBounds Bounds() const;
    void Focus();
    bool Focused() const;
    void SetFont(HFONT font);

    std::wstring Text() const;
    void SetText(const std::wstring& text);

    // Text colour and, when given, the background colour. Standard controls are painted through
    // ControlColourMessage of the parent; list and tree views set their own colours.
    virtual void SetColours(COLORREF text, std::optional<COLORREF> background);

    // The window's DPI has changed and the control has the program's font at the new DPI: sizes
    // the control keeps in pixels of its own (columns, panels, buttons) are scaled here.
    virtual void DpiChanged(int /*oldDpi*/, int /*newDpi*/) {}
    // The control's window was moved or sized, by whoever did it (a layout, SetWindowPos, a DPI
    // change). Controls are made first and placed later, so whatever hangs on the size or place
    // of the window (a column as wide as the list, arrows beside their box) is laid out here,
    // never only at creation.
    virtual void Placed() {}
    // The DPI of the control's window, and a length in 96-DPI units in its pixels.
    int Dpi() const noexcept { return dpi_; }
    int Scale(int units96) const noexcept { return ::MulDiv(units96, dpi_, 96); }

    // Stops repainting until the matching EndUpdate (pairs may nest), then repaints once.
    void BeginUpdate();
    void EndUpdate();

    // A key pressed while the control has the focus. Return true when handled: the control then
    // sees neither the key nor the character it produces.
    void OnKeyDown(std::function<bool(WPARAM key)> handler) { keyDown_ = std::move(handler); }
    // Lets the control keep the Enter key in windows with dialog navigation (where Enter would
    // otherwise press the default button), so that its key handler sees it.
    void SetWantsReturn(bool on) noexcept { wantsReturn_ = on; }

protected:
    TControl() = default;

    // Creates the control as a child of `parent`, subclasses it and gives it the program's font.
    // Throws when the window cannot be made.
    void CreateControl(HWND parent, UINT id, const wchar_t* className, DWORD style, DWORD exStyle,
                       const TBounds& bounds, const std::wstring& text = {});
    // Brings a further window of the control (the edit of a combo box, the arrows of a spin edit)
    // into the subclass. With `owned`, the wrapper also destroys it.
    void Subclass(HWND hwnd, bool owned);

    // Sees each message of the control's windows first. A value stops the message there.
    virtual std::optional<LRESULT> ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Sees what one of the control's windows sent to the parent (see Reflect). `hwnd`: the sender.
    virtual std::optional<LRESULT> ReflectedMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // The control's own handling of a message (for use inside ControlMessage).
    static LRESULT CallDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    // The window procedure put in front of each window of the control. The wrapper sits in the
    // window's GWLP_USERDATA, so finding it costs no lookup per message (comctl32's subclass chain
    // looks up a window property for every message, which under Wine is a server round trip).
    static LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    WNDPROC PreviousProc(HWND hwnd) const noexcept;
    // Puts the window's own procedure back (as far as no one has wrapped it since) and lets go of it.
    void Unhook(HWND hwnd) noexcept;
    void Forget(HWND hwnd) noexcept;

    struct Part {
        HWND hwnd;
        bool owned;
        WNDPROC previous; // the procedure the window had before the wrapper
    };

    HWND hwnd_ = nullptr;
    int dpi_ = 96;
    std::vector<Part> parts_; // every subclassed window, hwnd_ first
    std::function<bool(WPARAM)> keyDown_;
    bool wantsReturn_ = false;
    int updateDepth_ = 0;
    bool swallowChar_ = false;
    std::optional<COLORREF> textColour_;
    std::optional<COLORREF> background_;

    friend std::optional<LRESULT> ControlColourMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    friend void RescaleControls(HWND parent, int oldDpi, int newDpi);

// Tells every control of these classes inside `parent` (at any depth) that the window's DPI has
// changed (TControl::DpiChanged). The window base calls it on WM_DPICHANGED.
void RescaleControls(HWND parent, int oldDpi, int newDpi);
};

// Repainting of a control stopped for the guard's life (BeginUpdate ... EndUpdate), however the
// work in between ends.
class TUpdateGuard {
public:
    explicit TUpdateGuard(TControl& control) : control_(control) { control_.BeginUpdate(); }
    ~TUpdateGuard() { control_.EndUpdate(); }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    TControl& control_;
};

// Push button; BN_CLICKED reaches the parent.
class TButton : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& caption, bool isDefault = false);
    // The default button of its window carries the heavy frame and is pressed by Enter.
    void SetDefault(bool on);
    bool IsDefault() const;
    void Click();
};

class TCheckBox : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& caption);
    bool Checked() const;
    void SetChecked(bool on);
};

// Radio buttons form a group from a button created with `startsGroup` up to the next one.
class TRadioButton : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& caption, bool startsGroup);
    bool Checked() const;
    // Selecting a button clears the others of its group, as a click does.
    void SetChecked(bool on);
};

struct TLabelStyle {
    enum class Align { Left, Centre, Right } align = Align::Left;
    bool wordWrap = true;
    bool clickable = false; // STN_CLICKED reaches the parent
};

class TLabel : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& text, TLabelStyle style = {});
    // The mouse cursor over the label (the hand for link-styled labels); nullptr: the arrow.
    void SetCursor(HCURSOR cursor) noexcept { cursor_ = cursor; }

protected:
    std::optional<LRESULT> ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    HCURSOR cursor_ = nullptr;
};

// A bitmap, drawn at its own size.
class TPicture : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds);
    void SetBitmap(UniqueGdi<HBITMAP> bitmap);
    HBITMAP Bitmap() const noexcept { return bitmap_.get(); }

private:
    UniqueGdi<HBITMAP> bitmap_;
    UniqueGdi<HBITMAP> copy_; // made by the control itself for bitmaps with alpha
};

struct TEditStyle {
    bool readOnly = false;
    bool centred = false;
    bool border = true;
    int maxLength = 0; // 0: no limit
};

// Single-line edit; EN_CHANGE reaches the parent.
class TEdit : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& text = {}, TEditStyle style = {});
    void SetReadOnly(bool on);
    bool ReadOnly() const;
    void SetMaxLength(int characters);
    void SelectAll();
};

enum class TComboKind {
    DropDown,     // editable text with a list
    DropDownList, // choice from the list only
};

// CBN_SELCHANGE and CBN_EDITCHANGE reach the parent. The key handler also sees the keys typed into
// the text part.
class TComboBox : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds, TComboKind kind, int dropDownHeight = 200);
    // `bounds.height` is the height of the closed box; the open list gets the drop-down height
    // given at creation below it.
    void SetBounds(const TBounds& bounds) override;
    int Add(const std::wstring& item);
    int Insert(int index, const std::wstring& item);
    void Delete(int index);
    void Clear();
    int Count() const;
    std::wstring Item(int index) const;
    int SelectedIndex() const; // -1: none
    void SetSelectedIndex(int index);
    // The text part (the editable kind); nullptr for the list kind.
    HWND EditHandle() const noexcept { return edit_; }

private:
    HWND edit_ = nullptr;
    int dropDownHeight96_ = 0;
};

// An edit with up and down arrows for a whole number in [min, max]. The arrows, the cursor keys and
// the page keys step by `step`; with `typing` false the number cannot be typed in.
class TSpinEdit : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds, int min, int max, int step, int value,
                bool typing = true);
    int Value() const;
    void SetValue(int value); // kept within the range
    int Min() const noexcept { return min_; }
    int Max() const noexcept { return max_; }
    HWND UpDownHandle() const noexcept { return upDown_; }
    // `bounds` hold the box and its arrows: the arrows take the right end.
    void SetBounds(const TBounds& bounds) override;
    TBounds Bounds() const override;
    void Placed() override;

protected:
    std::optional<LRESULT> ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    HWND upDown_ = nullptr;
    int min_ = 0;
    int max_ = 0;
    int step_ = 1;
    bool typing_ = true;
};

// A time of day "hh:mm": four digit places and a fixed colon. Typing overwrites one place at a
// time and skips the colon; anything but a digit is refused; deleting leaves the place empty. The
// text is always five characters, an empty place reads as a blank (and shows as "_").
class TTimeEdit : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& time = L"  :  ");
    // Five characters, blanks for empty places.
    std::wstring Time() const;
    // Takes each digit place from the same place of `time`; what is no digit there becomes empty.
    void SetTime(const std::wstring& time);

protected:
    std::optional<LRESULT> ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void Put(int place, wchar_t c);
    void ClearSelection();
    void TypeText(const std::wstring& text);
};

class TProgressBar : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds);
    void SetRange(int min, int max);
    void SetPosition(int position);
    int Position() const;
    int Max() const;
    // The running band of an activity without a known end; off: back to range and position.
    void SetMarquee(bool on, UINT stepMs = 20);
    bool Marquee() const noexcept { return marquee_; }

private:
    bool marquee_ = false;
};

// Tabs only (the pages are the window's business); TCN_SELCHANGE reaches the parent.
class TTabControl : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds);
    int AddTab(const std::wstring& caption);
    int Count() const;
    int SelectedIndex() const;
    void SetSelectedIndex(int index); // does not notify
    // The area below the tabs, in the parent's client coordinates.
    TBounds PageBounds() const;
};
