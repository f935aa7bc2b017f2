// Walks every window and page of the program as a user meets them and checks what a person would
// notice at once: a control outside its window or of no size, controls lying on each other, a
// column too narrow for its heading or its texts, arrows away from their box, a control that Tab
// never reaches. tools/dpi-run.sh runs it at the prefix's system DPI (ctest: walk_96, walk_144).
#include "ProgramWindows.h"
#include "WindowLook.h"
#include "TestKey.h"
#include "win/Clock.h"
#include "win/Dpi.h"
#include "win/ErrorReporter.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
using namespace window_look;

LONG_PTR StyleOf(HWND h) { return ::GetWindowLongPtrW(h, GWL_STYLE); }

// Shown as far as the window goes: the control and every window between it and the form.
bool ShownIn(HWND h, HWND form)
{
    for (; h && h != form; h = ::GetParent(h)) {
        if (!(StyleOf(h) & WS_VISIBLE)) return false;
    }
    return h == form;
}

// Windows meant to lie under others: group boxes, tab controls (their pages lie on them) and the
// empty statics that paint frames and backgrounds.
bool IsFrame(HWND h)
{
    if (IsClass(h, WC_BUTTONW)) return (StyleOf(h) & BS_TYPEMASK) == BS_GROUPBOX;
    if (IsClass(h, WC_TABCONTROLW)) return true;
    if (IsClass(h, WC_STATICW)) return TextOf(h).empty() && (StyleOf(h) & SS_TYPEMASK) != SS_BITMAP;
    return false;
}

// Controls that take input from a person, so that Tab must reach them.
bool TakesInput(HWND h)
{
    if (!::IsWindowEnabled(h)) return false;
    if (IsClass(h, WC_BUTTONW)) return (StyleOf(h) & BS_TYPEMASK) != BS_GROUPBOX;
    return IsClass(h, WC_EDITW) || IsClass(h, WC_COMBOBOXW) || IsClass(h, WC_LISTVIEWW) || IsClass(h, WC_TREEVIEWW) ||
           IsClass(h, WC_TABCONTROLW);
}

int TextWidth(HWND h, const std::wstring& text)
{
    HDC dc = ::GetDC(h);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(h, WM_GETFONT, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(h, dc);
    return size.cx;
}

std::wstring CellText(HWND list, int row, int column)
{
    wchar_t text[512]{};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

class Walker {
public:
    Walker(HWND form, int dpi) : form_(form), dpi_(dpi) {}

    std::vector<std::wstring> Faults()
    {
        for (HWND h : ChildWindows(form_)) {
            if (ShownIn(h, form_)) shown_.push_back(h);
        }
        for (HWND h : shown_) {
            InsideItsParent(h);
            if (IsClass(h, WC_LISTVIEWW)) Columns(h);
            if (IsClass(h, UPDOWN_CLASSW)) BesideItsBuddy(h);
        }
        Overlaps();
        ReachedByTab();
        return faults_;
    }

private:
    std::wstring Name(HWND h) const
    {
        std::wostringstream s;
        s << ClassOf(h) << L" #" << ::GetDlgCtrlID(h) << L" '" << TextOf(h).substr(0, 40) << L"'";
        return s.str();
    }
    void Fault(HWND h, const std::wstring& what) { faults_.push_back(Name(h) + L": " + what); }
    static std::wstring Describe(const RECT& r)
    {
        std::wostringstream s;
        s << L"(" << r.left << L"," << r.top << L")-(" << r.right << L"," << r.bottom << L")";
        return s.str();
    }

    void InsideItsParent(HWND h)
    {
        HWND parent = ::GetParent(h);
        const RECT r = RectIn(h, parent);
        RECT client{};
        ::GetClientRect(parent, &client);
        if (r.right <= r.left || r.bottom <= r.top) return Fault(h, L"has no size " + Describe(r));
        if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom)
            Fault(h, L"lies outside its parent " + Describe(r) + L" in " + Describe(client));
    }

    void Overlaps()
    {
        for (size_t i = 0; i < shown_.size(); ++i) {
            for (size_t j = i + 1; j < shown_.size(); ++j) {
                HWND a = shown_[i];
                HWND b = shown_[j];
                if (::GetParent(a) != ::GetParent(b) || IsFrame(a) || IsFrame(b)) continue;
                // An up-down belongs to its box.
                if (IsClass(a, UPDOWN_CLASSW) || IsClass(b, UPDOWN_CLASSW)) continue;
                RECT both{};
                const RECT ra = RectIn(a, ::GetParent(a));
                const RECT rb = RectIn(b, ::GetParent(b));
                if (!::IntersectRect(&both, &ra, &rb)) continue;
                if (IsClass(a, REBARCLASSNAMEW)) OnABarButton(a, b);
                else if (IsClass(b, REBARCLASSNAMEW)) OnABarButton(b, a);
                else Fault(a, L"overlaps " + Name(b) + L" at " + Describe(both));
            }
        }
    }

    // A control laid on a bar (the address box on "GoTo") lies on one button alone, from end to end
    // within it, so that every other button stays free and the button shows its picture.
    void OnABarButton(HWND bar, HWND control)
    {
        HWND tools = ::FindWindowExW(bar, nullptr, TOOLBARCLASSNAMEW, nullptr);
        const RECT r = RectIn(control, ::GetParent(control));
        int under = 0;
        RECT button{};
        const int count = tools ? static_cast<int>(::SendMessageW(tools, TB_BUTTONCOUNT, 0, 0)) : 0;
        for (int i = 0; i < count; ++i) {
            RECT b{};
            ::SendMessageW(tools, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&b));
            ::MapWindowPoints(tools, ::GetParent(control), reinterpret_cast<POINT*>(&b), 2);
            RECT both{};
            if (::IntersectRect(&both, &b, &r)) ++under, button = b;
        }
        if (under != 1) return Fault(control, L"lies on " + std::to_wstring(under) + L" buttons of its bar");
        if (r.left <= button.left || r.right > button.right || r.top < button.top || r.bottom > button.bottom)
            Fault(control, L"reaches out of its bar button " + Describe(button) + L": " + Describe(r));
    }

    // Every column at least as wide as its heading and as the texts it shows.
    void Columns(HWND list)
    {
        HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
        const bool report = (StyleOf(list) & LVS_TYPEMASK) == LVS_REPORT;
        if (!report || !header) return;
        const bool headed = !(StyleOf(list) & LVS_NOCOLUMNHEADER);
        const int columns = static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        const int rows = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        const int margin = dpi::Scale(12, dpi_);
        for (int c = 0; c < columns; ++c) {
            const int width = static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0));
            const std::wstring caption = HeaderCaption(header, c);
            if (headed && !caption.empty() && TextWidth(list, caption) + margin > width)
                Fault(list, L"column '" + caption + L"' is narrower than its heading");
            for (int r = 0; r < rows; ++r) {
                // The caption's room: the label part of the row (after a check box or a picture).
                RECT label{};
                label.top = c;
                label.left = LVIR_LABEL;
                ::SendMessageW(list, LVM_GETSUBITEMRECT, r, reinterpret_cast<LPARAM>(&label));
                const int room = c == 0 ? label.right - label.left : width;
                const std::wstring text = CellText(list, r, c);
                if (!text.empty() && TextWidth(list, text) + dpi::Scale(4, dpi_) > room) {
                    Fault(list, L"column " + std::to_wstring(c) + L" cuts off '" + text + L"'");
                    break;
                }
            }
        }
    }

    void BesideItsBuddy(HWND upDown)
    {
        HWND buddy = reinterpret_cast<HWND>(::SendMessageW(upDown, UDM_GETBUDDY, 0, 0));
        if (!buddy) return Fault(upDown, L"has no box");
        const RECT arrows = RectIn(upDown, form_);
        const RECT box = RectIn(buddy, form_);
        const bool beside = std::abs(arrows.left - box.right) <= 1 || std::abs(arrows.right - box.left) <= 1;
        if (!beside || arrows.top != box.top || arrows.bottom != box.bottom)
            Fault(upDown, L"sits at " + Describe(arrows) + L", not beside its box " + Describe(box));
    }

    // The arrow keys move from `member` through its group (the controls up to the next one that
    // starts a group); true when they come to `h`.
    static bool InGroupOf(HWND member, HWND h)
    {
        HWND parent = ::GetParent(member);
        if (parent != ::GetParent(h)) return false;
        std::set<HWND> seen;
        for (HWND c = member; c && seen.insert(c).second; c = ::GetNextDlgGroupItem(parent, c, FALSE)) {
            if (c == h) return true;
        }
        return false;
    }

    void ReachedByTab()
    {
        std::set<HWND> reached;
        HWND first = ::GetNextDlgTabItem(form_, nullptr, FALSE);
        for (HWND h = first; h && reached.insert(h).second;) h = ::GetNextDlgTabItem(form_, h, FALSE);
        for (HWND h : shown_) {
            if (!TakesInput(h) || reached.count(h)) continue;
            // A radio button is reached through the button of its group that Tab stops at.
            if (IsClass(h, WC_BUTTONW) && ((StyleOf(h) & BS_TYPEMASK) == BS_AUTORADIOBUTTON ||
                                          (StyleOf(h) & BS_TYPEMASK) == BS_RADIOBUTTON)) {
                bool group = false;
                for (HWND r : reached) group = group || InGroupOf(r, h);
                if (group) continue;
            }
            // The edit inside a combo box is reached with its box.
            if (IsClass(h, WC_EDITW) && IsClass(::GetParent(h), WC_COMBOBOXW) && reached.count(::GetParent(h))) continue;
            Fault(h, L"is not reached by Tab");
        }
    }

    HWND form_;
    int dpi_;
    std::vector<HWND> shown_;
    std::vector<std::wstring> faults_;
};

int SystemDpiUnderTest()
{
    const char* wanted = std::getenv("TESSAREL_DPI");
    return wanted ? std::atoi(wanted) : dpi::kBase;
}

// A key with a value of each type the value list names, for the widths of its columns.
void WriteValuesOfEveryType(const TestKey& key)
{
    const DWORD types[] = {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_DWORD_BIG_ENDIAN, REG_LINK,
                           REG_MULTI_SZ, REG_RESOURCE_LIST, REG_FULL_RESOURCE_DESCRIPTOR,
                           REG_RESOURCE_REQUIREMENTS_LIST, REG_QWORD};
    for (DWORD type : types) {
        const size_t size = type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN ? 4 : 8;
        key.SetRaw(L"Wert " + std::to_wstring(type), type, std::vector<BYTE>(size, 0x41));
    }
}

class Walk : public ::testing::Test {
protected:
    // A message box on the way (a failed download says so) is answered as a person would.
    Walk()
    {
        SetMessageBoxHook([](HWND, const std::wstring&, const std::wstring&, UINT) { return IDOK; });
    }
    ~Walk() override { SetMessageBoxHook({}); }

    void Expect(const char* what, TWindow& window)
    {
        SCOPED_TRACE(std::string(what) + " at " + std::to_string(dpi) + " DPI");
        ::ShowWindow(window.Handle(), SW_SHOWNA);
        ::UpdateWindow(window.Handle());
        const auto faults = Walker(window.Handle(), dpi).Faults();
        std::wstring all;
        for (const auto& f : faults) all += f + L"\n";
        EXPECT_TRUE(faults.empty()) << Narrow(all);
    }

    const int dpi = SystemDpiUnderTest();
    TestKey values{L"Walk"};
};

} // namespace

TEST_F(Walk, TheMainWindow)
{
    WriteValuesOfEveryType(values);
    ProgramWindows w;
    w.main.BrowseKey(L"HKEY_CURRENT_USER\\" + values.Path(), false);
    w.application.ProcessMessages();
    Expect("main window", w.main);
}

TEST_F(Walk, TheWizardInEachModeAndOnEachPage)
{
    ProgramWindows w;
    struct Step {
        const char* name;
        std::function<void()> go;
    };
    const Step steps[] = {
        {"easy mode", [&] { w.wizard.Tag = 1, w.wizard.SetWizardPage(1); }},
        {"advanced mode", [&] { w.wizard.Tag = 2, w.wizard.SetWizardPage(1); }},
        {"schedule, weekdays", [&] { w.wizard.SetWizardPage(2), w.wizard.RadioButtonExecutionWeekClick(); }},
        {"schedule, month days", [&] { w.wizard.SetWizardPage(2), w.wizard.RadioButtonExecutionMonthClick(); }},
        {"finish", [&] { w.wizard.SetWizardPage(3); }},
    };
    for (const Step& step : steps) {
        step.go();
        Expect(step.name, w.wizard);
    }
    ::ShowWindow(w.wizard.Handle(), SW_HIDE);
    Expect("key picker", w.keys);
}

TEST_F(Walk, TheSmallWindows)
{
    ProgramWindows w;
    w.progress.ShowConfirmation();
    Expect("confirmation", w.progress);
    w.progress.ShowProgressPage();
    Expect("progress", w.progress);
    ::ShowWindow(w.progress.Handle(), SW_HIDE);
    Expect("missed run", w.recover);
    ::ShowWindow(w.recover.Handle(), SW_HIDE);
    Expect("about", w.info);
    ::ShowWindow(w.info.Handle(), SW_HIDE);
    Expect("settings", w.config);
    ::ShowWindow(w.config.Handle(), SW_HIDE);
    Expect("compare", w.compare);
}

TEST_F(Walk, TheUpdateWindowInItsStates)
{
    ProgramWindows w;
    Expect("update, same version", w.update);
    w.update.HTTPGetError(L"Keine Verbindung zum Server.");
    Expect("update, no server", w.update);
    w.update.HTTPGetDoneString("[data full]\nversion=99.0.0.0\nsize=2345 KB\n");
    Expect("update, newer version", w.update);
    w.update.HTTPGetUpdateError(L"Die Verbindung wurde unterbrochen.");
    Expect("update, failed download", w.update);
}

namespace {
// What the screen shows of `window`'s client area, every third pixel of every third line.
struct Pixels {
    int columns = 0;
    std::vector<COLORREF> values;
    size_t size() const { return values.size(); }
    COLORREF operator[](size_t i) const { return values[i]; }
    POINT At(size_t i) const
    {
        return {static_cast<LONG>(i % static_cast<size_t>(columns)) * 3, static_cast<LONG>(i / static_cast<size_t>(columns)) * 3};
    }
};

Pixels ScreenPixels(HWND window)
{
    RECT r{};
    ::GetClientRect(window, &r);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    ::BitBlt(memory, 0, 0, r.right, r.bottom, screen, origin.x, origin.y, SRCCOPY);
    Pixels pixels;
    pixels.columns = (r.right + 2) / 3;
    for (int y = 0; y < r.bottom; y += 3)
        for (int x = 0; x < r.right; x += 3) pixels.values.push_back(::GetPixel(memory, x, y));
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

void Settle(TApplication& application)
{
    for (int i = 0; i < 20; ++i) {
        application.ProcessMessages();
        ::Sleep(10);
    }
}
} // namespace

// Maximised and restored, the main window shows what a full repaint shows: nothing stale.
TEST_F(Walk, TheMainWindowRepaintsWhenMaximisedAndRestored)
{
    // The clock in the status bar would change between the two looks.
    TClockOverride clock{[] { return TLocalTime{{2026, 12, 16}, 10, 0, 0, 0}; }};
    ProgramWindows w;
    ::ShowWindow(w.main.Handle(), SW_SHOWNORMAL);
    // Until the clock has been written once.
    for (int i = 0; i < 7; ++i) Settle(w.application);
    for (int show : {SW_MAXIMIZE, SW_RESTORE}) {
        SCOPED_TRACE(show);
        ::ShowWindow(w.main.Handle(), show);
        Settle(w.application);
        const auto seen = ScreenPixels(w.main.Handle());
        ::RedrawWindow(w.main.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Settle(w.application);
        const auto repainted = ScreenPixels(w.main.Handle());
        ASSERT_EQ(seen.size(), repainted.size());
        size_t differ = 0;
        RECT stale{LONG_MAX, LONG_MAX, -1, -1};
        for (size_t i = 0; i < seen.size(); ++i) {
            if (seen[i] == repainted[i]) continue;
            ++differ;
            const POINT at = seen.At(i);
            stale = {std::min(stale.left, at.x), std::min(stale.top, at.y), std::max(stale.right, at.x),
                     std::max(stale.bottom, at.y)};
        }
        EXPECT_EQ(differ, 0u) << "of " << seen.size() << " sampled pixels, stale within (" << stale.left << ","
                              << stale.top << ")-(" << stale.right << "," << stale.bottom << ")";
    }
}
