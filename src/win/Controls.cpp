#include "win/Controls.h"

#include "win/Dpi.h"
#include "win/ErrorReporter.h"
#include "win/Theme.h"
#include "win/WindowError.h"

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <stdexcept>

namespace {
// Names the wrapper of a control window, for lookups from outside the control (colour messages).
constexpr wchar_t kWrapperProperty[] = L"Tessarel.Control";
// The window's own procedure, for the rare case that the wrapper is gone while another procedure
// that was put in front of ours later still calls into it.
constexpr wchar_t kPreviousProperty[] = L"Tessarel.PreviousProc";

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
} // namespace

void InitCommonControlsOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_COOL_CLASSES |
                                                  ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES |
                                                  ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
        ::InitCommonControlsEx(&icc);
    });
}

std::optional<LRESULT> ControlColourMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_CTLCOLOREDIT && msg != WM_CTLCOLORSTATIC && msg != WM_CTLCOLORBTN && msg != WM_CTLCOLORLISTBOX)
        return std::nullopt;
    HWND hwnd = reinterpret_cast<HWND>(lParam);
    TControl* control = TControl::FromHandle(hwnd);
    if (!control) {
        // The parts of a combo box (its list, or an edit it made itself) take the combo box's colours.
        HWND parent = ::GetParent(hwnd);
        wchar_t cls[16]{};
        if (parent && ::GetClassNameW(parent, cls, 16) && ::lstrcmpiW(cls, WC_COMBOBOXW) == 0)
            control = TControl::FromHandle(parent);
    }
    if (!control || (!control->textColour_ && !control->background_)) return std::nullopt;
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (control->textColour_) ::SetTextColor(dc, *control->textColour_);
    COLORREF back = control->background_ ? *control->background_ : ::GetSysColor(msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE);
    ::SetBkColor(dc, back);
    return reinterpret_cast<LRESULT>(theme::Brush(back));
}

namespace {
BOOL CALLBACK CollectControl(HWND child, LPARAM found)
{
    TControl* control = TControl::FromHandle(child);
    // Once per control: its further windows (a combo box's edit) name it too.
    if (control && control->Handle() == child) reinterpret_cast<std::vector<TControl*>*>(found)->push_back(control);
    return TRUE;
}
} // namespace

void RescaleControls(HWND parent, int oldDpi, int newDpi)
{
    std::vector<TControl*> controls;
    ::EnumChildWindows(parent, &CollectControl, reinterpret_cast<LPARAM>(&controls));
    for (TControl* control : controls) {
        control->dpi_ = newDpi;
        control->DpiChanged(oldDpi, newDpi);
    }
}

// --- TControl -------------------------------------------------------------------------------------

TControl::~TControl()
{
    // Owned extra windows first, then the control; each lets go of the wrapper on WM_NCDESTROY.
    for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) Unhook(it->hwnd);
    const auto parts = std::move(parts_); // no copy: a destructor must not allocate
    parts_.clear();
    for (const Part& part : parts) {
        if (part.owned && ::IsWindow(part.hwnd)) ::DestroyWindow(part.hwnd);
    }
    hwnd_ = nullptr;
}

TControl* TControl::FromHandle(HWND hwnd) noexcept
{
    return hwnd ? static_cast<TControl*>(::GetPropW(hwnd, kWrapperProperty)) : nullptr;
}

std::optional<LRESULT> TControl::Reflect(UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND sender = nullptr;
    if (msg == WM_COMMAND) {
        sender = reinterpret_cast<HWND>(lParam); // nullptr for menus and accelerators
    } else if (msg == WM_NOTIFY && lParam) {
        sender = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    }
    if (!sender) return std::nullopt;
    // Our procedure in front means the wrapper is in the user data: no property lookup (a server
    // round trip under Wine) for every notification, custom draw included.
    TControl* control = ::GetWindowLongPtrW(sender, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&TControl::ControlProc)
                            ? reinterpret_cast<TControl*>(::GetWindowLongPtrW(sender, GWLP_USERDATA))
                            : FromHandle(sender);
    if (!control) return std::nullopt;
    return control->ReflectedMessage(sender, msg, wParam, lParam);
}

std::optional<LRESULT> TControl::ReflectedMessage(HWND, UINT, WPARAM, LPARAM) { return std::nullopt; }

void TControl::CreateControl(HWND parent, UINT id, const wchar_t* className, DWORD style, DWORD exStyle,
                             const TBounds& bounds, const std::wstring& text)
{
    if (hwnd_) throw std::logic_error("control created twice");
    InitCommonControlsOnce();
    HWND hwnd = ::CreateWindowExW(exStyle, className, text.c_str(), style | WS_CHILD, bounds.x, bounds.y,
                                  bounds.width, bounds.height, parent,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ::GetModuleHandleW(nullptr),
                                  nullptr);
    if (!hwnd) ThrowLastWindowError(window_action::kCreateControl, L"CreateWindowExW");
    hwnd_ = hwnd;
    dpi_ = dpi::WindowDpi(hwnd);
    Subclass(hwnd, true);
    SetFont(theme::Font(theme::TFontRole::Regular, dpi_));
}

void TControl::Subclass(HWND hwnd, bool owned)
{
    if (::GetWindowLongPtrW(hwnd, GWLP_USERDATA) != 0)
        throw std::logic_error("the control window already carries user data");
    const auto previous = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    if (!previous) ThrowLastWindowError(window_action::kAdoptControl, L"GetWindowLongPtrW");
    if (!::SetPropW(hwnd, kPreviousProperty, reinterpret_cast<HANDLE>(previous)) ||
        !::SetPropW(hwnd, kWrapperProperty, this)) {
        const DWORD code = ::GetLastError();
        ::RemovePropW(hwnd, kPreviousProperty);
        throw EWindowError(window_action::kAdoptControl, L"SetPropW", code);
    }
    parts_.push_back({hwnd, owned, previous});
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TControl::ControlProc));
}

WNDPROC TControl::PreviousProc(HWND hwnd) const noexcept
{
    for (const Part& part : parts_) {
        if (part.hwnd == hwnd) return part.previous;
    }
    return nullptr;
}

void TControl::Unhook(HWND hwnd) noexcept
{
    const WNDPROC previous = PreviousProc(hwnd);
    if (!previous) return;
    // Only when ours is still the window's procedure can the old one go back in; otherwise the
    // later procedure keeps calling ours, which then forwards through the window property.
    if (::GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&TControl::ControlProc)) {
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        ::RemovePropW(hwnd, kPreviousProperty);
    }
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    ::RemovePropW(hwnd, kWrapperProperty);
}

void TControl::Forget(HWND hwnd) noexcept
{
    Unhook(hwnd);
    parts_.erase(std::remove_if(parts_.begin(), parts_.end(), [hwnd](const Part& p) { return p.hwnd == hwnd; }),
                 parts_.end());
    if (hwnd == hwnd_) hwnd_ = nullptr;
}

LRESULT CALLBACK TControl::ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept
{
    auto* self = reinterpret_cast<TControl*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const WNDPROC previous = self ? self->PreviousProc(hwnd) : nullptr;
    if (!previous) {
        // The wrapper let go of this window while a procedure put in front of ours later still
        // hands messages on: pass them to the window's own procedure.
        const auto own = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kPreviousProperty));
        if (msg == WM_NCDESTROY) ::RemovePropW(hwnd, kPreviousProperty);
        return own ? ::CallWindowProcW(own, hwnd, msg, wParam, lParam) : ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_NCDESTROY) {
        // The parent took the control down (or the wrapper did): the wrapper must not touch it again.
        self->Forget(hwnd);
        ::RemovePropW(hwnd, kPreviousProperty);
        return ::CallWindowProcW(previous, hwnd, msg, wParam, lParam);
    }
    try {
        return self->Dispatch(hwnd, msg, wParam, lParam);
    } catch (...) {
        ReportException(std::current_exception());
        return 0;
    }
}

LRESULT TControl::Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
        swallowChar_ = false;
        if (keyDown_) {
            auto handler = keyDown_; // the handler may replace itself
            if (handler(wParam)) {
                swallowChar_ = true;
                return 0;
            }
        }
        break;
    case WM_CHAR:
        if (swallowChar_) {
            swallowChar_ = false;
            return 0;
        }
        break;
    case WM_GETDLGCODE:
        if (wantsReturn_ && lParam) {
            const MSG* m = reinterpret_cast<const MSG*>(lParam);
            if ((m->message == WM_KEYDOWN || m->message == WM_CHAR) && m->wParam == VK_RETURN)
                return CallDefault(hwnd, msg, wParam, lParam) | DLGC_WANTMESSAGE;
        }
        break;
    case WM_WINDOWPOSCHANGED:
        if (hwnd == hwnd_ && lParam) {
            const UINT flags = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
            if (auto result = ControlMessage(hwnd, msg, wParam, lParam)) return *result;
            const LRESULT answer = CallDefault(hwnd, msg, wParam, lParam);
            if ((flags & (SWP_NOSIZE | SWP_NOMOVE)) != (SWP_NOSIZE | SWP_NOMOVE)) Placed();
            return answer;
        }
        break;
    default:
        break;
    }
    if (auto result = ControlMessage(hwnd, msg, wParam, lParam)) return *result;
    return CallDefault(hwnd, msg, wParam, lParam);
}

std::optional<LRESULT> TControl::ControlMessage(HWND, UINT, WPARAM, LPARAM) { return std::nullopt; }

LRESULT TControl::CallDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const auto* self = reinterpret_cast<const TControl*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    WNDPROC previous = self ? self->PreviousProc(hwnd) : nullptr;
    if (!previous) previous = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kPreviousProperty));
    return previous ? ::CallWindowProcW(previous, hwnd, msg, wParam, lParam)
                    : ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

UINT TControl::Id() const noexcept { return hwnd_ ? static_cast<UINT>(::GetDlgCtrlID(hwnd_)) : 0; }

void TControl::SetEnabled(bool on)
{
    for (const Part& part : parts_) ::EnableWindow(part.hwnd, on);
}

bool TControl::Enabled() const { return hwnd_ && ::IsWindowEnabled(hwnd_); }

void TControl::SetVisible(bool on)
{
    for (const Part& part : parts_) {
        if (part.owned) ::ShowWindow(part.hwnd, on ? SW_SHOWNA : SW_HIDE);
    }
}

bool TControl::Visible() const { return hwnd_ && (::GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE); }

void TControl::SetBounds(const TBounds& b)
{
    ::SetWindowPos(hwnd_, nullptr, b.x, b.y, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

TBounds TControl::Bounds() const
{
    RECT r{};
    ::GetWindowRect(hwnd_, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void TControl::Focus() { ::SetFocus(hwnd_); }

bool TControl::Focused() const
{
    HWND focus = ::GetFocus();
    return focus && (focus == hwnd_ || ::IsChild(hwnd_, focus));
}

void TControl::SetFont(HFONT font)
{
    for (const Part& part : parts_) ::SendMessageW(part.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

std::wstring TControl::Text() const
{
    const int length = static_cast<int>(::SendMessageW(hwnd_, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    const int got = static_cast<int>(::SendMessageW(hwnd_, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(static_cast<size_t>(std::clamp(got, 0, length)));
    return text;
}

void TControl::SetText(const std::wstring& text) { ::SendMessageW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); }

void TControl::SetColours(COLORREF text, std::optional<COLORREF> background)
{
    textColour_ = text;
    background_ = background;
    for (const Part& part : parts_) ::InvalidateRect(part.hwnd, nullptr, TRUE);
}

void TControl::BeginUpdate()
{
    if (updateDepth_++ == 0) ::SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
}

void TControl::EndUpdate()
{
    if (updateDepth_ == 0 || --updateDepth_ > 0) return;
    ::SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// --- Buttons --------------------------------------------------------------------------------------

void TButton::Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& caption, bool isDefault)
{
    CreateControl(parent, id, WC_BUTTONW, WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0,
                  bounds, caption);
}

void TButton::SetDefault(bool on) { ::SendMessageW(Handle(), BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE); }

bool TButton::IsDefault() const { return (::GetWindowLongPtrW(Handle(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

void TButton::Click() { ::SendMessageW(Handle(), BM_CLICK, 0, 0); }

void TCheckBox::Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& caption)
{
    CreateControl(parent, id, WC_BUTTONW, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, bounds, caption);
}

bool TCheckBox::Checked() const { return ::SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool on) { ::SendMessageW(Handle(), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

void TRadioButton::Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& caption, bool startsGroup)
{
    CreateControl(parent, id, WC_BUTTONW, WS_VISIBLE | BS_AUTORADIOBUTTON | (startsGroup ? WS_GROUP | WS_TABSTOP : 0),
                  0, bounds, caption);
}

bool TRadioButton::Checked() const { return ::SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TRadioButton::SetChecked(bool on)
{
    HWND self = Handle();
    if (on) {
        // Walk back to the first button of the group, then clear every other radio button up to the next group.
        HWND first = self;
        while (!(::GetWindowLongPtrW(first, GWL_STYLE) & WS_GROUP)) {
            HWND previous = ::GetWindow(first, GW_HWNDPREV);
            if (!previous) break;
            first = previous;
        }
        for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
            if (h != first && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_GROUP)) break;
            const LONG_PTR type = ::GetWindowLongPtrW(h, GWL_STYLE) & BS_TYPEMASK;
            wchar_t cls[16]{};
            ::GetClassNameW(h, cls, 16);
            if (h != self && ::lstrcmpiW(cls, WC_BUTTONW) == 0 && (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON))
                ::SendMessageW(h, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
    ::SendMessageW(self, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// --- Static controls ------------------------------------------------------------------------------

void TLabel::Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& text, TLabelStyle style)
{
    DWORD s = WS_VISIBLE | SS_NOPREFIX;
    switch (style.align) {
    case TLabelStyle::Align::Left:
        s |= style.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
        break;
    case TLabelStyle::Align::Centre:
        s |= SS_CENTER;
        break;
    case TLabelStyle::Align::Right:
        s |= SS_RIGHT;
        break;
    }
    if (style.clickable) s |= SS_NOTIFY;
    CreateControl(parent, id, WC_STATICW, s, 0, bounds, text);
}

std::optional<LRESULT> TLabel::ControlMessage(HWND, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_SETCURSOR && cursor_ && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(cursor_);
        return TRUE;
    }
    return std::nullopt;
}

void TPicture::Create(HWND parent, UINT id, const TBounds& bounds)
{
    CreateControl(parent, id, WC_STATICW, WS_VISIBLE | SS_BITMAP, 0, bounds);
}

void TPicture::SetBitmap(UniqueGdi<HBITMAP> bitmap)
{
    ::SendMessageW(Handle(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap.get()));
    // A bitmap with alpha is copied by the control; that copy is ours to free as well.
    HBITMAP shown = reinterpret_cast<HBITMAP>(::SendMessageW(Handle(), STM_GETIMAGE, IMAGE_BITMAP, 0));
    copy_.reset(shown && shown != bitmap.get() ? shown : nullptr);
    bitmap_ = std::move(bitmap);
}

// --- Edits ----------------------------------------------------------------------------------------

void TEdit::Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& text, TEditStyle style)
{
    DWORD s = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
    if (style.readOnly) s |= ES_READONLY;
    if (style.centred) s |= ES_CENTER;
    CreateControl(parent, id, WC_EDITW, s, style.border ? WS_EX_CLIENTEDGE : 0, bounds, text);
    if (style.maxLength > 0) SetMaxLength(style.maxLength);
}

void TEdit::SetReadOnly(bool on) { ::SendMessageW(Handle(), EM_SETREADONLY, on, 0); }

bool TEdit::ReadOnly() const { return (::GetWindowLongPtrW(Handle(), GWL_STYLE) & ES_READONLY) != 0; }

void TEdit::SetMaxLength(int characters) { ::SendMessageW(Handle(), EM_SETLIMITTEXT, static_cast<WPARAM>(std::max(characters, 0)), 0); }

void TEdit::SelectAll() { ::SendMessageW(Handle(), EM_SETSEL, 0, -1); }

// --- Combo box ------------------------------------------------------------------------------------

void TComboBox::Create(HWND parent, UINT id, const TBounds& bounds, TComboKind kind, int dropDownHeight)
{
    const DWORD s = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL |
                    (kind == TComboKind::DropDown ? CBS_DROPDOWN : CBS_DROPDOWNLIST);
    dropDownHeight96_ = std::max(dropDownHeight, 0);
    CreateControl(parent, id, WC_COMBOBOXW, s, 0, bounds);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (kind == TComboKind::DropDown && ::GetComboBoxInfo(Handle(), &info) && info.hwndItem) {
        edit_ = info.hwndItem;
        Subclass(edit_, false); // keys typed into the text go to the key handler too
    }
    SetBounds(bounds);
}

void TComboBox::SetBounds(const TBounds& bounds)
{
    // A combo box's window height includes its open list.
    TBounds b = bounds;
    b.height += Scale(dropDownHeight96_);
    TControl::SetBounds(b);
}

int TComboBox::Add(const std::wstring& item)
{
    return static_cast<int>(::SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str())));
}

int TComboBox::Insert(int index, const std::wstring& item)
{
    return static_cast<int>(::SendMessageW(Handle(), CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(item.c_str())));
}

void TComboBox::Delete(int index) { ::SendMessageW(Handle(), CB_DELETESTRING, index, 0); }

void TComboBox::Clear() { ::SendMessageW(Handle(), CB_RESETCONTENT, 0, 0); }

int TComboBox::Count() const { return static_cast<int>(::SendMessageW(Handle(), CB_GETCOUNT, 0, 0)); }

std::wstring TComboBox::Item(int index) const
{
    const LRESULT length = ::SendMessageW(Handle(), CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got = ::SendMessageW(Handle(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(got == CB_ERR ? 0 : static_cast<size_t>(std::min(got, length)));
    return text;
}

int TComboBox::SelectedIndex() const { return static_cast<int>(::SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }

void TComboBox::SetSelectedIndex(int index) { ::SendMessageW(Handle(), CB_SETCURSEL, index, 0); }

// --- Spin edit ------------------------------------------------------------------------------------

void TSpinEdit::Create(HWND parent, UINT id, const TBounds& bounds, int min, int max, int step, int value, bool typing)
{
    min_ = std::min(min, max);
    max_ = std::max(min, max);
    step_ = std::max(step, 1);
    typing_ = typing;
    CreateControl(parent, id, WC_EDITW, WS_VISIBLE | WS_TABSTOP | ES_CENTER | ES_NUMBER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                  bounds);
    // Not aligned by the control itself: it would take its place from the box once, at a time
    // when the box may not have been placed yet. Placed() keeps the arrows beside the box.
    upDown_ = ::CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_NOTHOUSANDS,
                                0, 0, 0, 0, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!upDown_) ThrowLastWindowError(window_action::kCreateControl, L"CreateWindowExW");
    Subclass(upDown_, true);
    ::SendMessageW(upDown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Handle()), 0);
    ::SendMessageW(upDown_, UDM_SETRANGE32, min_, max_);
    UDACCEL accel{0, static_cast<UINT>(step_)};
    ::SendMessageW(upDown_, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    SetValue(value);
    SetBounds(bounds);
}

namespace {
int ArrowsWidth(int dpi) { return dpi::SystemMetric(SM_CXVSCROLL, dpi); }
} // namespace

void TSpinEdit::SetBounds(const TBounds& bounds)
{
    const int arrows = std::min(ArrowsWidth(Dpi()), std::max(bounds.width, 0));
    TControl::SetBounds({bounds.x, bounds.y, std::max(bounds.width - arrows, 0), bounds.height});
    Placed(); // also when the box itself did not move
}

TBounds TSpinEdit::Bounds() const
{
    TBounds box = TControl::Bounds();
    if (upDown_) {
        RECT r{};
        ::GetWindowRect(upDown_, &r);
        box.width += r.right - r.left;
    }
    return box;
}

void TSpinEdit::Placed()
{
    if (!upDown_) return;
    const TBounds box = TControl::Bounds();
    ::SetWindowPos(upDown_, Handle(), box.x + box.width, box.y, ArrowsWidth(Dpi()), box.height,
                   SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

int TSpinEdit::Value() const
{
    const std::wstring text = Text();
    wchar_t* end = nullptr;
    const long n = std::wcstol(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str()) return min_;
    return static_cast<int>(std::clamp<long>(n, min_, max_));
}

void TSpinEdit::SetValue(int value)
{
    ::SendMessageW(upDown_, UDM_SETPOS32, 0, std::clamp(value, min_, max_));
}

std::optional<LRESULT> TSpinEdit::ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM /*lParam*/)
{
    if (hwnd != Handle()) return std::nullopt;
    switch (msg) {
    case WM_KEYDOWN: {
        int delta = 0;
        if (wParam == VK_UP || wParam == VK_PRIOR) delta = step_;
        if (wParam == VK_DOWN || wParam == VK_NEXT) delta = -step_;
        if (delta == 0) return std::nullopt;
        SetValue(Value() + delta);
        return 0;
    }
    case WM_CHAR:
        // Without typing only the arrows change the number; control characters (copy) stay.
        if (!typing_ && wParam >= L' ') return 0;
        break;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
        if (!typing_) return 0;
        break;
    default:
        break;
    }
    return std::nullopt;
}

// --- Time edit ------------------------------------------------------------------------------------

namespace {
constexpr int kTimeLength = 5;
constexpr int kColon = 2;
constexpr wchar_t kEmptyShown = L'_';

// The shown form: digits, '_' for empty places, the colon at its place.
std::wstring ShownTime(const std::wstring& time)
{
    std::wstring shown(kTimeLength, kEmptyShown);
    shown[kColon] = L':';
    for (int i = 0; i < kTimeLength && i < static_cast<int>(time.size()); ++i) {
        if (i != kColon && IsDigit(time[static_cast<size_t>(i)])) shown[static_cast<size_t>(i)] = time[static_cast<size_t>(i)];
    }
    return shown;
}

int NextPlace(int place) { return place == kColon ? kColon + 1 : place; }
} // namespace

void TTimeEdit::Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& time)
{
    CreateControl(parent, id, WC_EDITW, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, bounds);
    ::SendMessageW(Handle(), EM_SETLIMITTEXT, kTimeLength, 0);
    SetTime(time);
}

std::wstring TTimeEdit::Time() const
{
    std::wstring text = Text(); // WM_GETTEXT below already gives blanks for empty places
    text.resize(kTimeLength, L' ');
    return text;
}

void TTimeEdit::SetTime(const std::wstring& time) { SetText(time); }

void TTimeEdit::Put(int place, wchar_t c)
{
    // Overwrite exactly one character; the edit then reports EN_CHANGE as for typing.
    CallDefault(Handle(), EM_SETSEL, place, place + 1);
    const wchar_t text[2] = {c, L'\0'};
    CallDefault(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

void TTimeEdit::ClearSelection()
{
    DWORD start = 0;
    DWORD end = 0;
    CallDefault(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    for (int i = static_cast<int>(start); i < static_cast<int>(end) && i < kTimeLength; ++i) {
        if (i != kColon) Put(i, kEmptyShown);
    }
    CallDefault(Handle(), EM_SETSEL, start, start);
}

void TTimeEdit::TypeText(const std::wstring& text)
{
    DWORD start = 0;
    DWORD end = 0;
    CallDefault(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (end > start) ClearSelection();
    int place = NextPlace(static_cast<int>(start));
    for (wchar_t c : text) {
        if (place >= kTimeLength) break;
        if (c == L':' && place == kColon + 1) continue;
        if (!IsDigit(c)) break;
        Put(place, c);
        place = NextPlace(place + 1);
    }
    CallDefault(Handle(), EM_SETSEL, place, place);
}

std::optional<LRESULT> TTimeEdit::ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CHAR: {
        const wchar_t c = static_cast<wchar_t>(wParam);
        if (IsDigit(c)) {
            DWORD start = 0;
            DWORD end = 0;
            CallDefault(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            if (end > start) ClearSelection();
            const int place = NextPlace(static_cast<int>(start));
            if (place < kTimeLength) {
                Put(place, c);
                const int next = NextPlace(place + 1);
                CallDefault(hwnd, EM_SETSEL, next, next);
            }
            return 0;
        }
        if (c == L'\b') {
            DWORD start = 0;
            DWORD end = 0;
            CallDefault(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            if (end > start) {
                ClearSelection();
            } else if (start > 0) {
                int place = static_cast<int>(start) - 1;
                if (place == kColon) --place;
                Put(place, kEmptyShown);
                CallDefault(hwnd, EM_SETSEL, place, place);
            }
            return 0;
        }
        if (c == 0x03) return std::nullopt; // Ctrl+C copies as usual
        if (c == 0x16) {                    // Ctrl+V
            ::SendMessageW(hwnd, WM_PASTE, 0, 0);
            return 0;
        }
        if (c == 0x18) { // Ctrl+X: copy, then empty the places
            ::SendMessageW(hwnd, WM_CUT, 0, 0);
            return 0;
        }
        return 0; // letters, the colon, blanks: refused
    }
    case WM_KEYDOWN:
        // Shift+Insert and Shift+Delete paste and cut inside the edit without a message: route them here.
        if (wParam == VK_INSERT && (::GetKeyState(VK_SHIFT) & 0x8000)) {
            ::SendMessageW(hwnd, WM_PASTE, 0, 0);
            return 0;
        }
        if (wParam == VK_DELETE && (::GetKeyState(VK_SHIFT) & 0x8000)) {
            ::SendMessageW(hwnd, WM_CUT, 0, 0);
            return 0;
        }
        if (wParam == VK_DELETE) {
            DWORD start = 0;
            DWORD end = 0;
            CallDefault(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            if (end > start) {
                ClearSelection();
            } else if (static_cast<int>(start) < kTimeLength) {
                if (static_cast<int>(start) != kColon) Put(static_cast<int>(start), kEmptyShown);
                CallDefault(hwnd, EM_SETSEL, start, start);
            }
            return 0;
        }
        return std::nullopt;
    case WM_CUT:
        CallDefault(hwnd, WM_COPY, 0, 0);
        [[fallthrough]];
    case WM_CLEAR:
        ClearSelection();
        return 0;
    case WM_PASTE: {
        std::wstring text;
        if (::OpenClipboard(hwnd)) {
            if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
                if (const auto* p = static_cast<const wchar_t*>(::GlobalLock(data))) {
                    const SIZE_T capacity = ::GlobalSize(data) / sizeof(wchar_t);
                    text.assign(p, wcsnlen(p, capacity));
                    ::GlobalUnlock(data);
                }
            }
            ::CloseClipboard();
        }
        TypeText(text);
        return 0;
    }
    case WM_UNDO:
    case EM_UNDO:
        return 0; // an undo could bring back a text typed past the mask
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const wchar_t*>(lParam);
        const std::wstring shown = ShownTime(text ? std::wstring(text) : std::wstring());
        return CallDefault(hwnd, msg, wParam, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    case WM_GETTEXT: {
        const LRESULT got = CallDefault(hwnd, msg, wParam, lParam);
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        for (LRESULT i = 0; buffer && i < got; ++i) {
            if (buffer[i] == kEmptyShown) buffer[i] = L' ';
        }
        return got;
    }
    default:
        return std::nullopt;
    }
}

// --- Progress bar ---------------------------------------------------------------------------------

void TProgressBar::Create(HWND parent, UINT id, const TBounds& bounds)
{
    CreateControl(parent, id, PROGRESS_CLASSW, WS_VISIBLE | PBS_SMOOTH, 0, bounds);
}

void TProgressBar::SetRange(int min, int max) { ::SendMessageW(Handle(), PBM_SETRANGE32, min, max); }

void TProgressBar::SetPosition(int position) { ::SendMessageW(Handle(), PBM_SETPOS, position, 0); }

int TProgressBar::Position() const { return static_cast<int>(::SendMessageW(Handle(), PBM_GETPOS, 0, 0)); }

int TProgressBar::Max() const { return static_cast<int>(::SendMessageW(Handle(), PBM_GETRANGE, FALSE, 0)); }

void TProgressBar::SetMarquee(bool on, UINT stepMs)
{
    HWND h = Handle();
    const LONG_PTR style = ::GetWindowLongPtrW(h, GWL_STYLE);
    if (on) {
        ::SetWindowLongPtrW(h, GWL_STYLE, style | PBS_MARQUEE);
        ::SendMessageW(h, PBM_SETMARQUEE, TRUE, stepMs);
    } else {
        ::SendMessageW(h, PBM_SETMARQUEE, FALSE, 0);
        ::SetWindowLongPtrW(h, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
    }
    marquee_ = on;
    ::InvalidateRect(h, nullptr, TRUE);
}

// --- Tab control ----------------------------------------------------------------------------------

void TTabControl::Create(HWND parent, UINT id, const TBounds& bounds)
{
    CreateControl(parent, id, WC_TABCONTROLW, WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, bounds);
}

int TTabControl::AddTab(const std::wstring& caption)
{
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    return static_cast<int>(::SendMessageW(Handle(), TCM_INSERTITEMW, Count(), reinterpret_cast<LPARAM>(&item)));
}

int TTabControl::Count() const { return static_cast<int>(::SendMessageW(Handle(), TCM_GETITEMCOUNT, 0, 0)); }

int TTabControl::SelectedIndex() const { return static_cast<int>(::SendMessageW(Handle(), TCM_GETCURSEL, 0, 0)); }

void TTabControl::SetSelectedIndex(int index) { ::SendMessageW(Handle(), TCM_SETCURSEL, index, 0); }

TBounds TTabControl::PageBounds() const
{
    const TBounds own = Bounds();
    RECT r{0, 0, own.width, own.height};
    ::SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return {own.x + r.left, own.y + r.top, r.right - r.left, r.bottom - r.top};
}
