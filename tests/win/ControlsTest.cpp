// The control wrappers in a real window, driven with the messages the user's actions produce.
#include "ControlsTestForm.h"

#include "win/Bars.h"
#include "win/Controls.h"
#include "win/Gdi.h"
#include "win/ListControls.h"
#include "win/Theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reads column 0 of the rows from top to bottom, so a test can compare the whole order at once and
// a failure prints the order found. The sorting tests further down rest on it.
std::vector<std::wstring> Captions(const TListView& list)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < list.RowCount(); ++i) out.push_back(list.Cell(i, 0));
    return out;
}

// The ASSERT macros return from the function they stand in, so this helper has to be void, and a
// failure here ends the helper but not the test that called it. The clipboard is shared by the
// whole session: opening it fails while another window holds it open.
void PutOnClipboard(HWND owner, const std::wstring& text)
{
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    // The size counts the terminating zero, which CF_UNICODETEXT requires: L"12:34" takes 6
    // characters, 12 bytes. The block must be movable for the clipboard, and once SetClipboardData
    // has succeeded it belongs to the system, so it is not freed here.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    std::memcpy(::GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_UNICODETEXT, memory);
    ::CloseClipboard();
}

} // namespace

// --- Base behaviour -------------------------------------------------------------------------------

TEST(Control, GetsTheSharedFontAndForgetsAWindowItsParentDestroyed)
{
    // Locals are destroyed in reverse order, so the form, declared first, outlives the wrappers of
    // its controls. The other tests and the fixtures keep the same order.
    TTestForm form;
    // A plain window between form and edit, made without a wrapper. Destroying it removes the edit
    // from outside, so the edit's wrapper learns of it only through the messages its window gets.
    HWND panel = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, form.Handle(), nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(panel, nullptr);
    TEdit edit;
    edit.Create(panel, 10, {5, 5, 100, 21}, L"text");
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(edit.Handle(), WM_GETFONT, 0, 0)), theme::DefaultFont());
    EXPECT_EQ(edit.Id(), 10u);
    EXPECT_EQ(TControl::FromHandle(edit.Handle()), &edit);

    // The handle is copied while the window lives, because the wrapper drops its own copy when the
    // window goes and the later IsWindow check needs the old value.
    HWND old = edit.Handle();
    ::DestroyWindow(panel); // takes the edit with it
    EXPECT_EQ(edit.Handle(), nullptr);
    EXPECT_FALSE(::IsWindow(old));
    // The wrapper's destructor runs at the end of the test and must not touch the dead window.
}

// A handler that returns true keeps the key from the control, and the character belonging to that
// key as well. The messages are sent directly, with no message loop to translate keys, so the test
// sends each WM_CHAR itself, after its WM_KEYDOWN as in real typing.
TEST(Control, KeyHandlerKeepsHandledKeysAndTheirCharactersFromTheControl)
{
    TTestForm form;
    TEdit edit;
    edit.Create(form.Handle(), 11, {5, 5, 100, 21});
    std::vector<WPARAM> seen;
    edit.OnKeyDown([&](WPARAM key) {
        seen.push_back(key);
        return key == 'X';
    });
    ::SendMessageW(edit.Handle(), WM_KEYDOWN, 'X', 0);
    ::SendMessageW(edit.Handle(), WM_CHAR, 'x', 0);
    ::SendMessageW(edit.Handle(), WM_KEYDOWN, 'Y', 0);
    ::SendMessageW(edit.Handle(), WM_CHAR, 'y', 0);
    // Both keys reached the handler, but 'X' was reported as handled, so its 'x' was swallowed;
    // 'Y' was not, so its 'y' went through. Swallowing must end with the character it belongs to,
    // or the 'y' would be lost too.
    EXPECT_EQ(edit.Text(), L"y");
    EXPECT_EQ(seen, (std::vector<WPARAM>{'X', 'Y'}));

    // Enter stays with the control in windows with dialog navigation only when asked for.
    MSG enter{edit.Handle(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    // This is the question the dialog manager asks before it handles a key itself: the key in
    // wParam and the message in lParam. An answer with DLGC_WANTMESSAGE leaves Enter to the
    // control instead of the default button.
    EXPECT_FALSE(::SendMessageW(edit.Handle(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE);
    edit.SetWantsReturn(true);
    EXPECT_TRUE(::SendMessageW(edit.Handle(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE);
}

namespace {
// A wrapper that takes over a window it did not make (as the combo box does with its edit).
class TAdoptedWindow : public TControl {
public:
    explicit TAdoptedWindow(HWND hwnd) { Subclass(hwnd, false); }
};

// A window procedure is a plain function with no object behind it, so the procedure to call next
// and the count live in globals. The next procedure has to be stored before the window gets
// another message.
WNDPROC g_outerNext = nullptr;
int g_outerSeen = 0;
// Counts a message and passes it on. The call goes through CallWindowProcW because the value
// SetWindowLongPtrW returns may be a handle that only this function understands, not a pointer
// that can be called.
LRESULT CALLBACK OuterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ++g_outerSeen;
    return ::CallWindowProcW(g_outerNext, hwnd, msg, wParam, lParam);
}

// Reads up to 63 characters. The buffer starts zeroed, so a window without text, or a failed read,
// gives an empty string.
std::wstring WindowText(HWND hwnd)
{
    wchar_t text[64]{};
    ::GetWindowTextW(hwnd, text, 64);
    return text;
}
} // namespace

// Covers the two ways a subclass can end. With the wrapper's procedure in front, the old one can
// be put back. With another in front, putting the old one back would cut that one off, so the
// wrapper's procedure has to stay in the chain and work without its object.
TEST(Control, LettingGoOfAWindowLeavesItWorkingWhetherOrNotAnotherProcedureCameLater)
{
    TTestForm form;
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 21, form.Handle(), nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    // Taken before any wrapper touches the window, so that after the first wrapper has gone the
    // test can tell that this same procedure is back.
    const LONG_PTR own = ::GetWindowLongPtrW(edit, GWLP_WNDPROC);
    {
        // The inner block ends the wrapper's life while the edit lives on; the checks after the
        // block look at what the destructor left behind.
        TAdoptedWindow wrapper(edit);
        std::vector<WPARAM> seen;
        wrapper.OnKeyDown([&](WPARAM key) {
            seen.push_back(key);
            return false;
        });
        ::SendMessageW(edit, WM_KEYDOWN, 'A', 0);
        ::SendMessageW(edit, WM_CHAR, 'a', 0);
        EXPECT_EQ(seen, std::vector<WPARAM>{'A'});
        EXPECT_EQ(WindowText(edit), L"a");
    }
    // Ours was still in front: the window's own procedure is back, nothing of the wrapper is left.
    EXPECT_EQ(::GetWindowLongPtrW(edit, GWLP_WNDPROC), own);
    // A pointer to the wrapper left in the window's user data would dangle once the wrapper is
    // destroyed, and FromHandle could hand it out.
    EXPECT_EQ(::GetWindowLongPtrW(edit, GWLP_USERDATA), 0);
    EXPECT_EQ(TControl::FromHandle(edit), nullptr);

    {
        TAdoptedWindow wrapper(edit);
        // The call returns the procedure that was in front, the wrapper's, so messages now run
        // from OuterProc through the wrapper's procedure to the edit's own. The block then ends
        // with OuterProc still in front, which is the second case.
        g_outerNext = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OuterProc)));
    }
    // A later procedure still calls ours, which now hands everything to the window's own procedure.
    g_outerSeen = 0;
    ::SendMessageW(edit, EM_LIMITTEXT, 5, 0); // only the edit's own procedure knows this one
    // The limit of 5 reads back only if both messages came all the way through to the edit,
    // although the wrapper in the middle of the chain no longer exists.
    EXPECT_EQ(::SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 5);
    // The count was set to zero after the wrapper had gone, so it holds the EM_LIMITTEXT and the
    // EM_GETLIMITTEXT: two messages, both seen by the later procedure.
    EXPECT_EQ(g_outerSeen, 2);
    // Destroying the window sends its last messages down the same chain, so the procedure left
    // behind must cope with the end of the window as well.
    EXPECT_TRUE(::DestroyWindow(edit));
    EXPECT_FALSE(::IsWindow(edit));
}

// Edits ask their parent for colours with WM_CTLCOLOREDIT. The helper gives that answer for a
// control with colours set and an empty optional otherwise, which lets the parent go on with its
// default handling.
TEST(Control, ColourHelperAnswersOnlyForControlsWithColours)
{
    TTestForm form;
    TEdit coloured;
    coloured.Create(form.Handle(), 12, {5, 5, 100, 21});
    TEdit plain;
    plain.Create(form.Handle(), 13, {5, 30, 100, 21});
    TComboBox combo;
    combo.Create(form.Handle(), 14, {5, 60, 200, 21}, TComboKind::DropDown);
    coloured.SetColours(theme::kBlue, theme::kCream);
    combo.SetColours(theme::kBlue, theme::kWhite);

    // A memory context is enough here: nothing is painted, the helper just sets the text and
    // background colours on the context, and they are read back from it.
    HDC dc = ::CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    auto answer = ControlColourMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(coloured.Handle()));
    ASSERT_TRUE(answer.has_value());
    // The result of a colour message is the brush for the control's background. Comparing handles
    // shows that it is the theme's shared brush for this colour and not one made for the call,
    // which somebody would have to delete.
    EXPECT_EQ(reinterpret_cast<HBRUSH>(*answer), theme::Brush(theme::kCream));
    EXPECT_EQ(::GetTextColor(dc), theme::kBlue);
    EXPECT_EQ(::GetBkColor(dc), theme::kCream);

    // Two separate reasons for no answer: here the message is right but the control has no
    // colours, and on the next line the control has colours but the message is not about them.
    EXPECT_FALSE(ControlColourMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(plain.Handle())));
    EXPECT_FALSE(ControlColourMessage(WM_PAINT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(coloured.Handle())));
    // The text part of a combo box asks on behalf of the combo box.
    ASSERT_NE(combo.EditHandle(), nullptr);
    // The sender is the combo box's inner edit, not the combo box, so the helper has to find its
    // way from the inner edit to the colours set on the outer control.
    answer = ControlColourMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(combo.EditHandle()));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(reinterpret_cast<HBRUSH>(*answer), theme::Brush(theme::kWhite));
    ::DeleteDC(dc);
}

// --- Buttons and labels ---------------------------------------------------------------------------

TEST(Buttons, ClicksReachTheParentAndRadioGroupsStayExclusive)
{
    TTestForm form;
    TButton ok;
    ok.Create(form.Handle(), 20, {5, 5, 80, 26}, L"OK", true);
    TCheckBox box;
    box.Create(form.Handle(), 21, {5, 40, 200, 17}, L"Diesen Backup-Auftrag immer automatisch durchführen.");
    TRadioButton week;
    // The last argument starts a new radio group. This button starts one, the next joins it with
    // false, and the third starts another with true, so creation order decides who belongs
    // together.
    week.Create(form.Handle(), 22, {5, 60, 100, 17}, L"Wochentage", true);
    TRadioButton month;
    month.Create(form.Handle(), 23, {5, 80, 100, 17}, L"Monatstage", false);
    TRadioButton other;
    other.Create(form.Handle(), 24, {5, 100, 100, 17}, L"Andere Gruppe", true);

    EXPECT_TRUE(ok.IsDefault());
    ok.SetDefault(false);
    EXPECT_FALSE(ok.IsDefault());
    ok.Click();
    EXPECT_TRUE(form.Received(20, BN_CLICKED));

    EXPECT_FALSE(box.Checked());
    ::SendMessageW(box.Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(box.Checked());
    EXPECT_TRUE(form.Received(21, BN_CLICKED));
    box.SetChecked(false);
    EXPECT_FALSE(box.Checked());

    // The button of the other group is ticked first, so that the later ticks in the first group
    // have a chance to clear it wrongly. Ticking the month must clear the week and leave this one.
    other.SetChecked(true);
    week.SetChecked(true);
    month.SetChecked(true);
    EXPECT_FALSE(week.Checked());
    EXPECT_TRUE(month.Checked());
    EXPECT_TRUE(other.Checked()); // another group
    week.SetChecked(true);
    EXPECT_TRUE(week.Checked());
    EXPECT_FALSE(month.Checked());
}

TEST(Labels, ClickableLabelNotifiesAndPictureShowsItsBitmap)
{
    TTestForm form;
    TLabel link;
    TLabelStyle style;
    // The style is handed over at creation, so it has to be set before Create. The click is then
    // sent as a press and a release at the same point within the label.
    style.clickable = true;
    link.Create(form.Handle(), 30, {5, 5, 100, 15}, L"Easy Mode", style);
    ::SendMessageW(link.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(3, 3));
    ::SendMessageW(link.Handle(), WM_LBUTTONUP, 0, PointParam(3, 3));
    EXPECT_TRUE(form.Received(30, STN_CLICKED));

    TPicture logo;
    logo.Create(form.Handle(), 31, {5, 30, 200, 380});
    HDC screen = ::GetDC(nullptr);
    UniqueGdi<HBITMAP> bitmap(::CreateCompatibleBitmap(screen, 200, 380));
    ::ReleaseDC(nullptr, screen);
    // The raw handle is kept because the owning one is empty after the move. From then on the
    // picture owns the bitmap, and the test compares the handle without owning it.
    const HBITMAP raw = bitmap.get();
    logo.SetBitmap(std::move(bitmap));
    EXPECT_EQ(logo.Bitmap(), raw);
    EXPECT_NE(::SendMessageW(logo.Handle(), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
}

// --- Edits ----------------------------------------------------------------------------------------

TEST(Edit, ReadOnlyAndLengthLimitApplyToTyping)
{
    TTestForm form;
    TEdit name;
    TEditStyle style;
    style.maxLength = 3;
    name.Create(form.Handle(), 40, {5, 5, 100, 21}, {}, style);
    // Characters are sent one at a time because the limit is about typing: with a limit of 3,
    // "abc" is taken and the fourth character, 'd', is refused.
    for (wchar_t c : std::wstring(L"abcd")) ::SendMessageW(name.Handle(), WM_CHAR, c, 0);
    EXPECT_EQ(name.Text(), L"abc");
    EXPECT_TRUE(form.Received(40, EN_CHANGE));

    // A read-only edit has to refuse deletions as well as new characters, so the test sends a
    // backspace and expects "abc" to stay.
    name.SetReadOnly(true);
    EXPECT_TRUE(name.ReadOnly());
    ::SendMessageW(name.Handle(), WM_CHAR, L'\b', 0);
    EXPECT_EQ(name.Text(), L"abc");
}

TEST(ComboBox, ItemsSelectionAndTextForBothKinds)
{
    struct Case {
        TComboKind kind;
        bool hasEdit;
    };
    // Both kinds run through the same list operations; they differ in whether there is an inner
    // edit to type into. The drop-down list has none, so EditHandle is null there and callers must
    // check it.
    for (const Case& c : {Case{TComboKind::DropDown, true}, Case{TComboKind::DropDownList, false}}) {
        SCOPED_TRACE(c.hasEdit ? "drop-down" : "drop-down list");
        TTestForm form;
        TComboBox combo;
        combo.Create(form.Handle(), 50, {5, 5, 495, 21}, c.kind);
        EXPECT_EQ(combo.EditHandle() != nullptr, c.hasEdit);
        combo.Add(L"HKEY_CURRENT_USER\\Software");
        combo.Add(L"HKEY_LOCAL_MACHINE");
        // Inserting at 0 pushes the two earlier items down, giving Arbeitsplatz,
        // HKEY_CURRENT_USER\Software, HKEY_LOCAL_MACHINE. That is why item 2 is the last one
        // added, and why index 1, selected below, gives the Software text.
        combo.Insert(0, L"Arbeitsplatz");
        ASSERT_EQ(combo.Count(), 3);
        EXPECT_EQ(combo.Item(0), L"Arbeitsplatz");
        EXPECT_EQ(combo.Item(2), L"HKEY_LOCAL_MACHINE");
        // An index past the end reads as an empty string and not as an error, so an empty result
        // does not prove that the item exists.
        EXPECT_EQ(combo.Item(7), L"");
        EXPECT_EQ(combo.SelectedIndex(), -1);
        combo.SetSelectedIndex(1);
        EXPECT_EQ(combo.Text(), L"HKEY_CURRENT_USER\\Software");
        combo.Delete(0);
        EXPECT_EQ(combo.Count(), 2);
        combo.Clear();
        EXPECT_EQ(combo.Count(), 0);
    }
}

TEST(ComboBox, KeysTypedIntoTheTextReachTheKeyHandler)
{
    TTestForm form;
    TComboBox address;
    address.Create(form.Handle(), 51, {5, 5, 495, 21}, TComboKind::DropDown);
    address.SetText(L"Arbeitsplatz");
    EXPECT_EQ(address.Text(), L"Arbeitsplatz");
    int enters = 0;
    // The keyboard focus of an editable combo box sits in its inner edit, so the keys are sent
    // there and must still arrive at the handler set on the outer control. The handler returns
    // false for other keys, which leaves them to the edit.
    address.OnKeyDown([&](WPARAM key) {
        if (key != VK_RETURN) return false;
        ++enters;
        return true;
    });
    ::SendMessageW(address.EditHandle(), WM_KEYDOWN, VK_RETURN, 0);
    ::SendMessageW(address.EditHandle(), WM_CHAR, L'\r', 0);
    // One Enter makes two messages, the key and its '\r'. The handler must run for the key alone,
    // and the character must not reach the text.
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(address.Text(), L"Arbeitsplatz");
}

TEST(SpinEdit, KeysAndArrowsStepWithinTheRange)
{
    struct Case {
        int start;
        WPARAM key;
        int expected;
    };
    // With a range of 5 to 300 and a step of 5, the arrow keys and the page keys do the same: 60
    // goes to 65 or 55. At an end the value stays put, so 300 plus a step is still 300 and does
    // not wrap to 5.
    const Case cases[] = {
        {60, VK_UP, 65}, {60, VK_DOWN, 55}, {60, VK_PRIOR, 65}, {60, VK_NEXT, 55}, {300, VK_UP, 300}, {5, VK_DOWN, 5},
    };
    TTestForm form;
    TSpinEdit minutes;
    // The numbers are lowest value, highest value, step and starting value; the closing false
    // switches typing off, so the keyboard can change the number by steps alone.
    minutes.Create(form.Handle(), 60, {5, 5, 60, 21}, 5, 300, 5, 60, false);
    for (const Case& c : cases) {
        minutes.SetValue(c.start);
        ::SendMessageW(minutes.Handle(), WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(minutes.Value(), c.expected) << "from " << c.start << " key " << c.key;
    }

    // A value out of range is moved to the nearer end and not refused: 1000 becomes 300, and -3
    // becomes 5.
    minutes.SetValue(1000);
    EXPECT_EQ(minutes.Value(), 300);
    minutes.SetValue(-3);
    EXPECT_EQ(minutes.Value(), 5);

    // Typing is switched off: only the arrows change the number.
    minutes.SetValue(60);
    ::SendMessageW(minutes.Handle(), WM_CHAR, L'7', 0);
    EXPECT_EQ(minutes.Text(), L"60");

    // A click on the upper arrow steps by the step, not by one.
    RECT arrows{};
    ::GetClientRect(minutes.UpDownHandle(), &arrows);
    // The upper arrow fills the top half of the up-down control, so a quarter of the height is the
    // middle of that arrow. The release has to follow the press, as holding the button would keep
    // the number stepping.
    const LPARAM upper = PointParam(arrows.right / 2, arrows.bottom / 4);
    ::SendMessageW(minutes.UpDownHandle(), WM_LBUTTONDOWN, MK_LBUTTON, upper);
    ::SendMessageW(minutes.UpDownHandle(), WM_LBUTTONUP, 0, upper);
    EXPECT_EQ(minutes.Value(), 65);
}

namespace {
// One user action on the time edit: a typed character or a pressed key.
struct Input {
    // The kind decides the message sent: Char goes out as WM_CHAR, Key as WM_KEYDOWN. Backspace is
    // a Char because the edit acts on its '\b', while Delete produces no character and must be a
    // Key.
    enum Kind { Char, Key } kind;
    WPARAM code;
};
std::vector<Input> Typed(const std::wstring& text)
{
    std::vector<Input> out;
    for (wchar_t c : text) out.push_back({Input::Char, c});
    return out;
}
} // namespace

// The time has the form of five places with a colon in the middle, and an empty place is a blank.
// Typing, deleting and selecting may change the digits but neither the length nor the colon, so
// readers can rely on fixed positions.
TEST(TimeEdit, AcceptsOnlyDigitsAndAlwaysHoldsFiveCharacters)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* start;
        // The pair goes to EM_SETSEL. Equal numbers put the caret there without a selection: 2, 2
        // stands just before the colon, and 0, 5 selects the whole time.
        int selectFrom;
        int selectTo;
        std::vector<Input> input;
        const wchar_t* expected;
    };
    // Typing 0930 over 18:00 gives 08:00, then 09:00, skips the colon, then 09:30 twice, as the
    // last 0 replaces a 0. Typing 7 over a full selection first empties it to "  :  " and then
    // fills the first place. Backspace behind the colon passes over it and empties the second
    // place.
    const Case cases[] = {
        {L"digits overwrite and skip the colon", L"18:00", 0, 0, Typed(L"0930"), L"09:30"},
        {L"letters, colon and blank refused", L"18:00", 0, 0, Typed(L"a:- "), L"18:00"},
        {L"a digit at the colon goes past it", L"18:00", 2, 2, Typed(L"4"), L"18:40"},
        {L"nothing after the last place", L"18:00", 5, 5, Typed(L"7"), L"18:00"},
        {L"typing over a selection empties it first", L"18:00", 0, 5, Typed(L"7"), L"7 :  "},
        {L"backspace empties the place before", L"18:00", 5, 5, Typed(L"\b"), L"18:0 "},
        {L"backspace after the colon empties the hour", L"18:00", 3, 3, Typed(L"\b"), L"1 :00"},
        {L"delete empties the place after", L"18:00", 1, 1, {{Input::Key, VK_DELETE}}, L"1 :00"},
        {L"delete on a selection keeps the colon", L"18:00", 0, 5, {{Input::Key, VK_DELETE}}, L"  :  "},
        {L"filling empty places", L"  :  ", 0, 0, Typed(L"2359"), L"23:59"},
    };
    TTestForm form;
    TTimeEdit time;
    time.Create(form.Handle(), 70, {5, 5, 40, 21}, L"18:00");
    EXPECT_EQ(time.Time(), L"18:00");
    for (const Case& c : cases) {
        // The wide name is copied character by character into a narrow string, which works because
        // the case names are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        time.SetTime(c.start);
        ::SendMessageW(time.Handle(), EM_SETSEL, c.selectFrom, c.selectTo);
        for (const Input& in : c.input) {
            ::SendMessageW(time.Handle(), in.kind == Input::Char ? WM_CHAR : WM_KEYDOWN, in.code, 0);
        }
        EXPECT_EQ(time.Time(), c.expected);
        EXPECT_EQ(time.Text(), c.expected); // what any reader of the window text gets
    }
    // The cases above have already left change notifications in the form's record, and they must
    // be gone before the last check.
    form.commands.clear();
    time.SetTime(L"18:00");
    ::SendMessageW(time.Handle(), EM_SETSEL, 0, 0);
    ::SendMessageW(time.Handle(), WM_CHAR, L'2', 0);
    EXPECT_TRUE(form.Received(70, EN_CHANGE)); // the window re-checks the time on every change
}

TEST(TimeEdit, SetTextAndPasteKeepTheMask)
{
    struct Case {
        const wchar_t* set;
        const wchar_t* expected;
    };
    // A set text is taken place by place. In "1234567" the 3 falls on the colon's place and is
    // dropped, the 4 and 5 fill the minutes, and the rest is cut: 12:45. In "9:5" the colon falls
    // on a digit's place and leaves a blank, and the 5 falls on the colon's place: "9 :  ".
    const Case cases[] = {
        {L"07:45", L"07:45"}, {L"", L"  :  "}, {L"ab:cd", L"  :  "}, {L"1234567", L"12:45"}, {L"9:5", L"9 :  "},
    };
    TTestForm form;
    TTimeEdit time;
    time.Create(form.Handle(), 71, {5, 5, 40, 21});
    for (const Case& c : cases) {
        time.SetTime(c.set);
        EXPECT_EQ(time.Time(), c.expected);
    }

    time.SetTime(L"18:00");
    PutOnClipboard(form.Handle(), L"12:34");
    ::SendMessageW(time.Handle(), EM_SETSEL, 0, 0);
    ::SendMessageW(time.Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(time.Time(), L"12:34");

    // A clipboard text without a digit must leave the time as it was, not empty it. This paste
    // comes as the character of Ctrl+V, a different route from the WM_PASTE above, so both have to
    // respect the mask.
    PutOnClipboard(form.Handle(), L"Mittag");
    ::SendMessageW(time.Handle(), EM_SETSEL, 0, 0);
    ::SendMessageW(time.Handle(), WM_CHAR, 0x16, 0); // Ctrl+V
    EXPECT_EQ(time.Time(), L"12:34");

    ::SendMessageW(time.Handle(), EM_SETSEL, 0, 5);
    ::SendMessageW(time.Handle(), WM_CUT, 0, 0);
    // Cutting the whole selection empties the four digit places, but the colon and the length of
    // five stay.
    EXPECT_EQ(time.Time(), L"  :  ");
}

// --- Progress bar and tabs ------------------------------------------------------------------------

TEST(ProgressBar, MarqueeSwitchesOnAndBackToRangeAndPosition)
{
    TTestForm form;
    TProgressBar bar;
    bar.Create(form.Handle(), 80, {5, 5, 300, 17});
    bar.SetRange(0, 250);
    bar.SetPosition(40);
    EXPECT_EQ(bar.Max(), 250);
    EXPECT_EQ(bar.Position(), 40);

    bar.SetMarquee(true);
    EXPECT_TRUE(bar.Marquee());
    // The style bit is read from the window itself, since the wrapper's Marquee could be right
    // while the control still shows the other mode. Switching back must also leave a bar that
    // takes positions again.
    EXPECT_TRUE(::GetWindowLongPtrW(bar.Handle(), GWL_STYLE) & PBS_MARQUEE);
    bar.SetMarquee(false);
    EXPECT_FALSE(::GetWindowLongPtrW(bar.Handle(), GWL_STYLE) & PBS_MARQUEE);
    bar.SetPosition(60);
    EXPECT_EQ(bar.Position(), 60);
}

TEST(TabControl, AClickOnATabSelectsItAndNotifiesTheParent)
{
    TTestForm form;
    TTabControl tabs;
    tabs.Create(form.Handle(), 90, {5, 5, 400, 200});
    tabs.AddTab(L".  Wochentage");
    tabs.AddTab(L".  Monatstage");
    EXPECT_EQ(tabs.Count(), 2);
    int changes = 0;
    form.OnNotify(90, TCN_SELCHANGE, [&](NMHDR*) {
        ++changes;
        return 0;
    });

    // Selecting the second tab by program does not notify the parent, so code that switches tabs
    // itself must also update the page. It leaves the first tab unselected, which makes the click
    // below a real change.
    tabs.SetSelectedIndex(1);
    EXPECT_EQ(tabs.SelectedIndex(), 1);
    EXPECT_EQ(changes, 0); // a change by program is not announced

    // The tab's rectangle is asked from the control, because its size follows from font and
    // caption. The click goes to its middle.
    RECT first{};
    ::SendMessageW(tabs.Handle(), TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    const LPARAM at = PointParam((first.left + first.right) / 2, (first.top + first.bottom) / 2);
    ::SendMessageW(tabs.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(tabs.Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(tabs.SelectedIndex(), 0);
    EXPECT_EQ(changes, 1);

    // The page area is given in the parent's coordinates: the control starts at 5, so a page below
    // the row of tabs has a larger y, and its height is less than the control's 200.
    const TBounds page = tabs.PageBounds();
    EXPECT_GT(page.y, 5); // below the tabs
    EXPECT_LT(page.height, 200);
}

// --- List view ------------------------------------------------------------------------------------

namespace {
// The job list of the main window: caption and next-run columns.
class ListViewTest : public testing::Test {
protected:
    static constexpr UINT kId = 100;
    ListViewTest()
    {
        // The test framework makes a new fixture object for each test, so each one starts with an
        // empty list of two columns and nothing carries over. The sorting switches start out as
        // the list creates them.
        list.Create(form.Handle(), kId, {5, 5, 470, 160});
        list.AddColumn(L"Auftragsname", 308);
        list.AddColumn(L"Nächste Sicherung", 150, TAlign::Centre);
    }
    TTestForm form;
    TListView list;
};
} // namespace

TEST_F(ListViewTest, ColumnsRowsAndDataReadBack)
{
    ASSERT_EQ(list.ColumnCount(), 2);

    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH;
    ASSERT_TRUE(::SendMessageW(list.Handle(), LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)));
    // The format field also holds flags that have nothing to do with alignment, so the mask is
    // applied before comparing.
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_CENTER);
    EXPECT_EQ(column.cx, 150);
    EXPECT_EQ(::SendMessageW(list.Handle(), LVM_GETCOLUMNWIDTH, 0, 0), 308);

    const std::wstring longText(1000, L'k'); // longer than the first read buffer
    // AddRow returns the index of the new row, and the 42 is the caller's own value, read back
    // through Data. Indexes are good only until rows are deleted, inserted before or sorted; the
    // data value stays with its row.
    const int row = list.AddRow({L"Firefox", L"18:00"}, -1, 42);
    list.AddRow({longText, L"n/a"});
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.Cell(row, 1), L"18:00");
    EXPECT_EQ(list.Cell(1, 0), longText);
    EXPECT_EQ(list.Data(row), 42);
    list.SetCell(row, 1, L"59 Minute(n)");
    EXPECT_EQ(list.Cell(row, 1), L"59 Minute(n)");
    EXPECT_EQ(list.FindRow(L"Firefox"), row);
    // FindRow compares exactly, case included, unlike the sort order, which ignores case.
    // "firefox" therefore does not find "Firefox" and gives -1.
    EXPECT_EQ(list.FindRow(L"firefox"), -1);
    list.DeleteRow(row);
    EXPECT_EQ(list.RowCount(), 1);
    list.Clear();
    EXPECT_EQ(list.RowCount(), 0);
}

TEST_F(ListViewTest, MultipleSelectionIsReadInListOrder)
{
    for (const wchar_t* name : {L"A", L"B", L"C", L"D", L"E"}) list.AddRow({name});
    // The rows are selected in the order 3, 0, 4 but come back as 0, 3, 4: the result follows the
    // list, not the order of the clicks.
    list.Select(3);
    list.Select(0);
    list.Select(4);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(list.SelectedCount(), 3);
    list.Select(3, false);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 4}));
    list.ClearSelection();
    EXPECT_TRUE(list.SelectedRows().empty());
    list.SetFocusedRow(2);
    EXPECT_EQ(list.FocusedRow(), 2);
}

TEST_F(ListViewTest, AutomaticSortKeepsRowsInCaptionOrder)
{
    list.AddRow({L"Mail", L"1"}, -1, 1);
    // Switched on with one row present; rows added from here on are put in their place instead of
    // at the end. Comparing plain character codes would put "backup" behind "Zip", as small
    // letters follow capitals there, so the expected order shows that case is ignored.
    list.SetAutoSort(true);
    list.AddRow({L"backup", L"2"}, -1, 2);
    list.AddRow({L"Zip", L"3"}, -1, 3);
    list.AddRow({L"Archiv", L"4"}, -1, 4);
    EXPECT_EQ(Captions(list), (std::vector<std::wstring>{L"Archiv", L"backup", L"Mail", L"Zip"}));

    // Renaming moves the row, with its sub-item, data and selection.
    const int mail = list.FindRow(L"Mail");
    list.Select(mail);
    // Changing the sorted cell moves the row from index 2 to 0 during the call, so the index in
    // mail no longer names this row afterwards. Code that goes on working with the row has to look
    // it up again.
    list.SetCell(mail, 0, L"Adressen");
    EXPECT_EQ(Captions(list), (std::vector<std::wstring>{L"Adressen", L"Archiv", L"backup", L"Zip"}));
    EXPECT_EQ(list.Cell(0, 1), L"1");
    EXPECT_EQ(list.Data(0), 1);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0}));
}

TEST_F(ListViewTest, SortByAnyOrderIsStable)
{
    list.AddRow({L"a", L"String"}, -1, 1);
    list.AddRow({L"b", L"Integer"}, -1, 2);
    list.AddRow({L"c", L"String"}, -1, 3);
    list.AddRow({L"d", L"Binary"}, -1, 4);
    list.Select(2);
    // The comparison has to be a strict "less than". The order by type is Binary, Integer, String,
    // String; the two String rows, a and c, compare as equal and keep their earlier order. Row c,
    // selected at index 2, ends at index 3 and is still selected.
    list.Sort([](const TListRow& x, const TListRow& y) { return x.cells[1] < y.cells[1]; });
    EXPECT_EQ(Captions(list), (std::vector<std::wstring>{L"d", L"b", L"a", L"c"}));
    EXPECT_EQ(list.Data(3), 3);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{3}));
}

namespace {
// Counts the messages a window gets, through a procedure put in front of the wrapper's.
class MessageCounter {
public:
    // Count and next procedure are static, because the window procedure has no object to hold
    // them. So one counter at a time can be in use; the constructor resets the count for the next
    // one.
    explicit MessageCounter(HWND hwnd) : hwnd_(hwnd)
    {
        count_ = 0;
        next_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Count)));
    }
    // Puts the earlier procedure back without looking at what is in front now. The counter must
    // therefore go before the window does, and before anything installed ahead of it would have to
    // stay.
    ~MessageCounter() { ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next_)); }
    MessageCounter(const MessageCounter&) = delete;
    MessageCounter& operator=(const MessageCounter&) = delete;
    long Messages() const { return count_; }

private:
    // Counts whatever passes through the window, including messages the control sends itself. The
    // tests therefore compare with an upper limit and not with an exact number.
    static LRESULT CALLBACK Count(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        ++count_;
        return ::CallWindowProcW(next_, hwnd, msg, wParam, lParam);
    }
    static inline long count_ = 0;
    static inline WNDPROC next_ = nullptr;
    HWND hwnd_;
};

// Registry-like names in a scrambled order and mixed case.
std::vector<std::wstring> ScrambledNames(int count)
{
    std::vector<std::wstring> names;
    // A fixed start value makes the same names in each run, so a failure can be repeated. The
    // unsigned arithmetic wraps around by definition. The first step gives 3554416254: shifted by
    // 16 it is even, so the small-letter form is taken, and shifted by 8 its last five digits are
    // 84438, giving "schlüssel84438".
    unsigned seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::wstring name = (seed >> 16) % 2 ? L"Schlüssel" : L"schlüssel";
        name += std::to_wstring((seed >> 8) % 100000);
        names.push_back(name);
    }
    return names;
}

// Comparing neighbours is enough, since the order is transitive, and equal neighbours are allowed.
// A list with fewer than two rows passes without a check, so the callers assert the number of rows
// first.
void ExpectSortedByUserText(const TListView& list, int column)
{
    for (int i = 1; i < list.RowCount(); ++i) {
        ASSERT_LE(CompareUserText(list.Cell(i - 1, column), list.Cell(i, column)), 0) << "row " << i;
    }
}
} // namespace

// Sorting through sort keys gives the order of the pairwise comparison, umlauts, case, digits and
// punctuation included.
TEST(UserText, SortKeysSortAsThePairwiseComparison)
{
    // The list includes an empty name, punctuation, digits, both cases, umlauts and a letter from
    // another script, where a comparison by sort keys could most easily part from one made pair by
    // pair. The generated names below add many near-equal ones.
    std::vector<std::wstring> names = {L"b", L"A", L"a", L"Äpfel", L"apfel", L"Zebra", L"zebra", L"10", L"9", L"_x", L"x-y",
                                       L"xy", L"ß", L"ss", L"Øl", L"öl", L"中", L"", L"a b", L"ab", L"A2", L"a10"};
    for (const std::wstring& name : ScrambledNames(200)) names.push_back(name);
    SortUserText(names);
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LE(CompareUserText(names[i - 1], names[i]), 0) << i;
}

TEST_F(ListViewTest, ThousandsOfSortedRowsCostAFewMessagesEach)
{
    constexpr int kRows = 5000;
    const std::vector<std::wstring> names = ScrambledNames(kRows);
    list.SetAutoSort(true);
    {
        // One at a time, as the job list fills itself: a binary search per row, not a scan.
        MessageCounter counter(list.Handle());
        list.BeginUpdate();
        // With 5000 rows a binary search takes at most about 13 comparisons per row, which fits
        // into the limit of 25 messages each, 125,000 in all. Comparing with each earlier row
        // would take about 12.5 million. The data value is the index into names, which the check
        // below uses.
        for (int i = 0; i < kRows; ++i) list.AddRow({names[static_cast<size_t>(i)], std::to_wstring(i)}, -1, i);
        list.EndUpdate();
        EXPECT_LT(counter.Messages(), 25L * kRows);
    }
    ASSERT_EQ(list.RowCount(), kRows);
    ExpectSortedByUserText(list, 0);
    // First, middle and last row: the data value leads back to the name and number the row was
    // added with, so text, second column and data must have moved together.
    for (int row : {0, kRows / 2, kRows - 1}) {
        const LPARAM data = list.Data(row);
        EXPECT_EQ(list.Cell(row, 0), names[static_cast<size_t>(data)]);
        EXPECT_EQ(list.Cell(row, 1), std::to_wstring(data));
    }

    // In one batch: sorted in memory, then inserted in order.
    list.Clear();
    std::vector<TListRow> rows;
    for (int i = 0; i < kRows; ++i) rows.push_back({{names[static_cast<size_t>(i)], std::to_wstring(i)}, i});
    {
        MessageCounter counter(list.Handle());
        list.AddRows(rows);
        // A batch needs no searching through the control: 6 messages a row, 30,000 in all, have to
        // cover inserting the row and filling its cells. The counter's block ends before the
        // checks, so their reading is not counted.
        EXPECT_LT(counter.Messages(), 6L * kRows);
    }
    ASSERT_EQ(list.RowCount(), kRows);
    ExpectSortedByUserText(list, 0);
    // A batch into a list that has rows merges with them.
    list.AddRows({{{L"AAA", L"x"}, -1}, {{L"zzz", L"y"}, -2}});
    // There are now 5002 rows, so the last index is kRows + 1. "AAA" sorts before the generated
    // names and "zzz" after them; appending the batch unsorted would leave both at the end.
    EXPECT_EQ(list.Cell(0, 0), L"AAA");
    EXPECT_EQ(list.Cell(kRows + 1, 0), L"zzz");
    ExpectSortedByUserText(list, 0);
}

TEST_F(ListViewTest, AClickOnAHeaderSortsByItsColumnIgnoringCase)
{
    std::vector<int> clicked;
    // The test listens to the same notification that reports a header click to the parent, and
    // records the column. Sorting by the list and this handler must both take place for one click.
    form.OnNotify(kId, LVN_COLUMNCLICK, [&](NMHDR* h) {
        clicked.push_back(reinterpret_cast<NMLISTVIEW*>(h)->iSubItem);
        return 0;
    });
    list.SetHeaderSort(true);
    list.AddRow({L"b", L"Zeichenfolge"}, -1, 1);
    list.AddRow({L"a", L"dword"}, -1, 2);
    list.AddRow({L"C", L"Binär"}, -1, 3);
    list.AddRow({L"d", L"DWORD"}, -1, 4);
    list.Select(1);
    ::ShowWindow(form.Handle(), SW_SHOWNA);
    ::UpdateWindow(form.Handle());

    HWND header = reinterpret_cast<HWND>(::SendMessageW(list.Handle(), LVM_GETHEADER, 0, 0));
    // The place of a column header is asked again for each click. ASSERT_TRUE returns without a
    // value, so the lambda must return nothing; the messages are pumped before it ends, so that
    // what the click set off is done when the checks run.
    const auto clickHeader = [&](int column) {
        RECT r{};
        ASSERT_TRUE(::SendMessageW(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&r)));
        const LPARAM at = PointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ::SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(header, WM_LBUTTONUP, 0, at);
        PumpMessages();
    };
    // Keeps just the two arrow bits of the header's format, so 0 means that the column shows no
    // arrow.
    const auto arrow = [&](int column) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        ::SendMessageW(header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
        return item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
    };

    clickHeader(1);
    // "dword" and "DWORD" are equal without case and keep their order.
    EXPECT_EQ(Captions(list), (std::vector<std::wstring>{L"C", L"a", L"d", L"b"}));
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{1}); // "a" was selected and still is
    EXPECT_EQ(list.Data(1), 2);
    EXPECT_EQ(arrow(1), HDF_SORTUP);
    EXPECT_EQ(arrow(0), 0);

    clickHeader(1);
    // Descending is not the ascending list read backwards, which would be b, d, a, C. The equal
    // types "dword" and "DWORD" still leave a before d, so the sort is stable in both directions.
    EXPECT_EQ(Captions(list), (std::vector<std::wstring>{L"b", L"a", L"d", L"C"}));
    EXPECT_EQ(arrow(1), HDF_SORTDOWN);
    EXPECT_TRUE(list.SortDescending());

    // A click on another column starts ascending again, although the last order was descending,
    // and the arrow moves with it.
    clickHeader(0);
    EXPECT_EQ(Captions(list), (std::vector<std::wstring>{L"a", L"b", L"C", L"d"}));
    EXPECT_EQ(arrow(0), HDF_SORTUP);
    EXPECT_EQ(arrow(1), 0);
    EXPECT_EQ(clicked, (std::vector<int>{1, 1, 0}));

    // Kept sorted: new and renamed rows go to their place in the chosen order.
    list.SetAutoSort(true);
    // "B" equals "b" without case and goes behind it, so equal rows stay in the order they came.
    list.AddRow({L"B", L"Zahl"}, -1, 5);
    EXPECT_EQ(Captions(list), (std::vector<std::wstring>{L"a", L"b", L"B", L"C", L"d"}));
    // Renaming "a" to "e" sends the row from the first place to the last, and its data value 2
    // arrives there with it.
    list.SetCell(0, 0, L"e");
    EXPECT_EQ(Captions(list), (std::vector<std::wstring>{L"b", L"B", L"C", L"d", L"e"}));
    EXPECT_EQ(list.Data(4), 2);
}

TEST_F(ListViewTest, DrawHookIsAskedForEveryCellOfAPaintedRow)
{
    list.AddRow({L"Firefox", L"18:00"}, -1, 7);
    list.AddRow({L"Office", L"n/a"}, -1, 8);
    // Sets, because a list may paint a cell more than once; what counts is that each cell is asked
    // for at least once and that row and data belong together.
    std::set<std::pair<int, int>> cells;
    std::set<LPARAM> data;
    list.SetDrawHook([&](TCellLook& look) {
        cells.insert({look.row, look.column});
        data.insert(look.data);
        look.bold = look.column == 0;
    });
    // Windows sends the drawing notification to the parent, not to the list. The form has to hand
    // it back to HandleCustomDraw and return that result, or the hook would not be asked.
    form.OnNotify(kId, NM_CUSTOMDRAW, [&](NMHDR* h) { return list.HandleCustomDraw(h); });
    ::ShowWindow(form.Handle(), SW_SHOWNA);
    ::RedrawWindow(list.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    PumpMessages();
    EXPECT_EQ(cells, (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(data, (std::set<LPARAM>{7, 8}));
}

TEST_F(ListViewTest, DrawHookLookReachesTheDeviceContext)
{
    list.SetDrawHook([](TCellLook& look) {
        look.bold = look.column == 0;
        look.text = look.row == 1 ? theme::kRed : theme::kBlue;
    });
    HDC dc = ::CreateCompatibleDC(nullptr);
    struct Case {
        DWORD stage;
        int row;
        int subItem;
        LRESULT expected;
        bool bold;
        COLORREF text;
    };
    // The first stage concerns the whole list, so the answer just asks to be told about items. For
    // an item the answer covers column 0 and asks for the sub-items as well; for a sub-item it
    // reports the changed font. Row 1 is red and row 0 blue, with column 0 bold.
    const Case cases[] = {
        {CDDS_PREPAINT, 0, 0, CDRF_NOTIFYITEMDRAW, false, 0},
        {CDDS_ITEMPREPAINT, 1, 0, CDRF_NEWFONT | CDRF_NOTIFYSUBITEMDRAW, true, theme::kRed},
        {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1, 1, CDRF_NEWFONT, false, theme::kRed},
        {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0, 0, CDRF_NEWFONT, true, theme::kBlue},
    };
    for (const Case& c : cases) {
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr = {list.Handle(), kId, static_cast<UINT>(NM_CUSTOMDRAW)};
        draw.nmcd.dwDrawStage = c.stage;
        draw.nmcd.hdc = dc;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(c.row);
        draw.iSubItem = c.subItem;
        ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT));
        // Before this call the context was given a stock font that no case expects, so a font left
        // over from the case before cannot pass for the right one.
        EXPECT_EQ(list.HandleCustomDraw(&draw.nmcd.hdr), c.expected);
        // The stage for the whole list has no cell, so there is no font or colour to check.
        if (c.stage == CDDS_PREPAINT) continue;
        EXPECT_EQ(::GetCurrentObject(dc, OBJ_FONT), c.bold ? theme::BoldFont() : theme::DefaultFont());
        EXPECT_EQ(draw.clrText, c.text);
    }
    ::DeleteDC(dc);
}

TEST_F(ListViewTest, KeyHandlerSeesKeysPressedInTheList)
{
    list.AddRow({L"HKEY_CURRENT_USER\\Software"});
    std::vector<WPARAM> pressed;
    // The handler works on a list as on an edit: it sees the key first and returns true to keep it
    // from the control.
    list.OnKeyDown([&](WPARAM key) {
        pressed.push_back(key);
        return key == VK_DELETE;
    });
    ::SendMessageW(list.Handle(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(pressed, (std::vector<WPARAM>{VK_DELETE}));
}

TEST(CheckList, TicksAreReadBackPerItem)
{
    TTestForm form;
    TCheckList days;
    days.Create(form.Handle(), 110, {5, 5, 120, 200});
    for (int i = 1; i <= 31; ++i) days.Add(std::to_wstring(i) + L".");
    ASSERT_EQ(days.RowCount(), 31);
    for (int i = 0; i < 31; ++i) EXPECT_FALSE(days.Checked(i)) << i;
    days.SetChecked(0, true);
    days.SetChecked(30, true);
    // One character per day in row order. Rows count from 0 and captions from 1, so the ticks on
    // rows 0 and 30 stand for "1." and "31.", and the expected pattern is a 1, 29 zeros and a 1.
    std::wstring pattern;
    for (int i = 0; i < 31; ++i) pattern += days.Checked(i) ? L'1' : L'0';
    EXPECT_EQ(pattern, L"1" + std::wstring(29, L'0') + L"1");
    days.SetChecked(0, false);
    EXPECT_FALSE(days.Checked(0));
    EXPECT_EQ(days.Cell(30, 0), L"31.");

    // The user's space key ticks the focused item.
    days.SetFocusedRow(4);
    ::SendMessageW(days.Handle(), WM_KEYDOWN, VK_SPACE, 0);
    ::SendMessageW(days.Handle(), WM_KEYUP, VK_SPACE, 0);
    EXPECT_TRUE(days.Checked(4));
}

// --- Tree view ------------------------------------------------------------------------------------

namespace {
// One fixture body for both kinds of tree; the aliases below give it the names the tests use. The
// form is declared before the tree and so outlives it.
template <typename Tree>
class TreeTest : public testing::Test {
protected:
    static constexpr UINT kId = 120;
    TreeTest() { tree.Create(form.Handle(), kId, {5, 5, 410, 276}); }
    TTestForm form;
    Tree tree;
};
using TreeViewTest = TreeTest<TTreeView>;
using CheckTreeTest = TreeTest<TCheckTree>;
} // namespace

TEST_F(TreeViewTest, ItemsCarryTextPicturesDataAndLevels)
{
    HTREEITEM computer = tree.AddItem(nullptr, L"Arbeitsplatz", 0, 0, 100);
    HTREEITEM hkcu = tree.AddItem(computer, L"HKEY_CURRENT_USER", 1, 2, 101);
    HTREEITEM hklm = tree.AddItem(computer, L"HKEY_LOCAL_MACHINE", 1, 2, 102);
    HTREEITEM software = tree.AddItem(hkcu, L"Software", 1, 2);
    EXPECT_EQ(tree.Count(), 4);
    EXPECT_EQ(tree.ItemText(hklm), L"HKEY_LOCAL_MACHINE");
    EXPECT_EQ(tree.ItemData(hkcu), 101);
    tree.SetItemData(hkcu, 7);
    EXPECT_EQ(tree.ItemData(hkcu), 7);
    EXPECT_EQ(tree.Parent(software), hkcu);
    EXPECT_EQ(tree.Parent(computer), nullptr);
    EXPECT_EQ(tree.FirstChild(nullptr), computer);
    // Children gives the direct children in list order and leaves out deeper ones: Software, a
    // grandchild, is missing here, though Count includes it.
    EXPECT_EQ(tree.Children(computer), (std::vector<HTREEITEM>{hkcu, hklm}));
    EXPECT_EQ(tree.Level(computer), 0);
    // Levels count the parents above an item: Arbeitsplatz has none and is 0, HKEY_CURRENT_USER is
    // 1, Software is 2.
    EXPECT_EQ(tree.Level(software), 2);
    tree.SetItemText(software, L"SOFTWARE");
    EXPECT_EQ(tree.ItemText(software), L"SOFTWARE");

    TVITEMW item{};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = hkcu;
    ASSERT_TRUE(::SendMessageW(tree.Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.iImage, 1);
    EXPECT_EQ(item.iSelectedImage, 2);

    // Deleting the children takes what lies below them too: of the four items just Arbeitsplatz is
    // left.
    tree.DeleteChildren(computer);
    EXPECT_EQ(tree.Count(), 1);
    tree.Clear();
    EXPECT_EQ(tree.Count(), 0);
}

TEST_F(TreeViewTest, LazyExpansionAsksOnceUntilTheItemIsReset)
{
    // A placeholder child gives an unread key its expand button. It is known by its data value,
    // not its text, so no item that was really read may carry -1.
    constexpr LPARAM kPlaceholder = -1;
    HTREEITEM root = tree.AddItem(nullptr, L"HKEY_CURRENT_USER", 1, 2);
    tree.AddItem(root, L"", -1, -1, kPlaceholder);
    int asked = 0;
    // The notification arrives before the item opens, so the handler can still exchange the
    // placeholder for the real children, and the tree then opens with those.
    form.OnNotify(kId, TVN_ITEMEXPANDINGW, [&](NMHDR* h) {
        HTREEITEM item = TTreeView::NotifiedItem(h);
        // The same notification is sent for closing, and the action tells the two apart; without
        // this test a collapse would count as a request to read.
        if (TTreeView::NotifiedAction(h) & TVE_EXPAND) {
            ++asked;
            HTREEITEM first = tree.FirstChild(item);
            if (first && tree.ItemData(first) == kPlaceholder) {
                tree.DeleteChildren(item);
                tree.AddItem(item, L"AppEvents", 1, 2);
                tree.AddItem(item, L"Software", 1, 2);
            }
        }
        return 0;
    });

    tree.Expand(root);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(tree.Expanded(root));
    ASSERT_EQ(tree.Children(root).size(), 2u);
    EXPECT_EQ(tree.ItemText(tree.FirstChild(root)), L"AppEvents");

    tree.Collapse(root);
    tree.Expand(root);
    EXPECT_EQ(tree.Children(root).size(), 2u); // nothing read twice

    // Refreshing: children gone, a new placeholder, and the next expansion must ask again.
    tree.CollapseReset(root);
    EXPECT_TRUE(tree.Children(root).empty());
    EXPECT_FALSE(tree.Expanded(root));
    tree.AddItem(root, L"", -1, -1, kPlaceholder);
    // Windows need not report the reopening of an item that has been open before, so the count is
    // taken here and compared by difference.
    const int before = asked;
    tree.Expand(root);
    // A tree marks an item that has been opened once and then expands it by program without
    // asking. CollapseReset clears that mark along with the children; without it the new
    // placeholder would stay.
    EXPECT_EQ(asked, before + 1);
    EXPECT_EQ(tree.Children(root).size(), 2u);

    // An expand button without any child yet asks just the same.
    HTREEITEM bare = tree.AddItem(nullptr, L"HKEY_USERS", 1, 2);
    // Tells the tree to show an expand button although there is no child. The handler finds no
    // first child for it, adds nothing and just counts, which makes the second request since
    // before.
    tree.SetHasChildren(bare, true);
    tree.Expand(bare);
    EXPECT_EQ(asked, before + 2);
}

TEST_F(TreeViewTest, SelectionIsReportedWithTheNewItem)
{
    HTREEITEM computer = tree.AddItem(nullptr, L"Arbeitsplatz", 0, 0);
    HTREEITEM hkcu = tree.AddItem(computer, L"HKEY_CURRENT_USER", 1, 2);
    std::vector<HTREEITEM> reported;
    form.OnNotify(kId, TVN_SELCHANGEDW, [&](NMHDR* h) {
        reported.push_back(TTreeView::NotifiedItem(h));
        return 0;
    });
    // Unlike the tabs, a tree reports a selection made by program as well, so code that selects an
    // item must expect its own handler to run.
    tree.Select(computer);
    tree.Select(hkcu);
    EXPECT_EQ(reported, (std::vector<HTREEITEM>{computer, hkcu}));
    EXPECT_EQ(tree.Selected(), hkcu);
}

TEST_F(TreeViewTest, LazyItemsAskTheOwnerWhetherTheyHaveChildren)
{
    // The registry browser's way: a key's subkeys are read when it is opened; whether it has any
    // is asked only when the tree needs to know.
    constexpr LPARAM kWithSubkeys = 1;
    constexpr LPARAM kLeaf = 2;
    std::vector<HTREEITEM> asked;
    // Stands in for looking whether a key has subkeys. The answer comes from the item's data, so
    // it is independent of what is in the tree.
    tree.OnHasChildren([&](HTREEITEM item, LPARAM data) {
        asked.push_back(item);
        return data == kWithSubkeys;
    });
    int expanding = 0;
    form.OnNotify(kId, TVN_ITEMEXPANDINGW, [&](NMHDR* h) {
        ++expanding;
        HTREEITEM item = TTreeView::NotifiedItem(h);
        // Adds the child just when there is none yet, so opening the item again does not fill it
        // twice.
        if (tree.FirstChild(item) == nullptr) tree.AddLazyItem(item, L"Software", -1, -1, kLeaf);
        return 0;
    });
    HTREEITEM hkcu = tree.AddLazyItem(nullptr, L"HKEY_CURRENT_USER", -1, -1, kWithSubkeys);
    HTREEITEM empty = tree.AddLazyItem(nullptr, L"HKEY_PERFORMANCE_DATA", -1, -1, kLeaf);

    tree.Expand(empty);
    // The answer "no children" ends the matter: one question, no expanding notification and a
    // closed item.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), empty), 1);
    EXPECT_EQ(expanding, 0); // nothing to open
    EXPECT_FALSE(tree.Expanded(empty));

    tree.Expand(hkcu);
    // How often the tree asks is its own affair, so the test demands at least one question; the
    // number of expansions is exact.
    EXPECT_GE(std::count(asked.begin(), asked.end(), hkcu), 1);
    EXPECT_EQ(expanding, 1);
    EXPECT_TRUE(tree.Expanded(hkcu));
    ASSERT_EQ(tree.Children(hkcu).size(), 1u);

    // Drawing the buttons asks too.
    asked.clear();
    ::ShowWindow(form.Handle(), SW_SHOWNA);
    ::RedrawWindow(tree.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    PumpMessages();
    EXPECT_FALSE(asked.empty());
}

TEST_F(TreeViewTest, ItemsAreFoundUnderAPointAndByNameAsTheRegistryComparesNames)
{
    HTREEITEM computer = tree.AddItem(nullptr, L"Arbeitsplatz");
    HTREEITEM hkcu = tree.AddItem(computer, L"HKEY_CURRENT_USER");
    HTREEITEM software = tree.AddItem(hkcu, L"Software");
    HTREEITEM changes = tree.AddItem(hkcu, L"Änderungen");
    HTREEITEM street = tree.AddItem(hkcu, L"Straße");
    // Both ancestors must be open, because the tree gives no rectangle for an item inside a closed
    // one, and the points below are worked out from that rectangle.
    tree.Expand(computer);
    tree.Expand(hkcu);

    struct Case {
        HTREEITEM parent;
        const wchar_t* name;
        HTREEITEM expected;
    };
    // FindChild looks at the direct children of the given parent, with null meaning the top level,
    // and wants the whole name: a missing letter or an extra blank gives null. Case is ignored
    // beyond ASCII too, as the Ä shows.
    const Case cases[] = {
        {hkcu, L"Software", software},
        {hkcu, L"SOFTWARE", software},
        {hkcu, L"ÄNDERUNGEN", changes},
        {hkcu, L"straße", street},
        {hkcu, L"STRASSE", nullptr}, // ordinal: no expansion of ß
        {hkcu, L"Softwar", nullptr},
        {hkcu, L"Software ", nullptr},
        {nullptr, L"arbeitsplatz", computer},
        {computer, L"hkey_current_user", hkcu},
        {software, L"Software", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "name index " << (&c - cases));
        EXPECT_EQ(tree.FindChild(c.parent, c.name), c.expected);
    }

    ::ShowWindow(form.Handle(), SW_SHOWNA);
    ::UpdateWindow(form.Handle());
    RECT text{};
    std::memcpy(&text, &software, sizeof software); // TVM_GETITEMRECT takes the item in the rectangle
    // TRUE asks for the rectangle of the text alone; the whole line would put the middle, and the
    // point 20 pixels to the right, somewhere else.
    ASSERT_TRUE(::SendMessageW(tree.Handle(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text)));
    const POINT onText{(text.left + text.right) / 2, (text.top + text.bottom) / 2};
    EXPECT_EQ(tree.ItemAt(onText), software);
    POINT screen = onText;
    ::ClientToScreen(tree.Handle(), &screen);
    EXPECT_EQ(tree.ItemAtScreen(screen), software); // as WM_CONTEXTMENU gives the point
    EXPECT_EQ(tree.ItemAt({text.right + 20, onText.y}), nullptr); // right of the text, on its line
    RECT client{};
    ::GetClientRect(tree.Handle(), &client);
    EXPECT_EQ(tree.ItemAt({onText.x, client.bottom - 2}), nullptr); // below the last item
}

namespace {
// The point of an item's check box, found by asking the tree along the item's line.
std::optional<POINT> CheckBoxPoint(const TTreeView& tree, HTREEITEM item)
{
    RECT line{};
    std::memcpy(&line, &item, sizeof item); // TVM_GETITEMRECT takes the item in the rectangle
    if (!::SendMessageW(tree.Handle(), TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&line))) return std::nullopt;
    const int y = (line.top + line.bottom) / 2;
    for (int x = line.left; x < line.right; ++x) {
        TVHITTESTINFO hit{};
        hit.pt = {x, y};
        if (::SendMessageW(tree.Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) &&
            (hit.flags & TVHT_ONITEMSTATEICON)) {
            // The first hit is the left edge of the box's picture, so the point is moved 3 pixels
            // inwards.
            return POINT{x + 3, y};
        }
    }
    return std::nullopt;
}
} // namespace

TEST_F(CheckTreeTest, ProgramTicksAreSilentAndCheckedItemsAreReadInOrder)
{
    HTREEITEM backup = tree.AddItem(nullptr, L"Backup", 0);
    tree.SetHasCheckBox(backup, false);
    HTREEITEM mail = tree.AddItem(nullptr, L"E-Mail", 0);
    tree.SetHasCheckBox(mail, false);
    HTREEITEM first = tree.AddItem(backup, L"Programm A", -1, -1, 0);
    HTREEITEM second = tree.AddItem(backup, L"Programm B", -1, -1, 1);
    HTREEITEM third = tree.AddItem(mail, L"Programm C", -1, -1, 2);
    int events = 0;
    tree.OnItemChecked([&](HTREEITEM, bool) { ++events; });

    EXPECT_FALSE(tree.HasCheckBox(backup));
    EXPECT_TRUE(tree.HasCheckBox(first)); // new items get an empty box
    EXPECT_FALSE(tree.Checked(first));
    tree.SetChecked(third, true);
    tree.SetChecked(first, true);
    // C was ticked before A, but the result runs through the tree from top to bottom, so A comes
    // first.
    EXPECT_EQ(tree.CheckedItems(), (std::vector<HTREEITEM>{first, third}));
    tree.SetChecked(first, false);
    EXPECT_EQ(tree.CheckedItems(), (std::vector<HTREEITEM>{third}));
    // Four changes of ticks by program and not one event, so a handler that sets other ticks does
    // not call itself.
    EXPECT_EQ(events, 0);
    (void)second;
}

TEST_F(CheckTreeTest, UserTicksRaiseTheEventAndCategoriesGetNoBox)
{
    HTREEITEM category = tree.AddItem(nullptr, L"Internet", 0);
    tree.SetHasCheckBox(category, false);
    HTREEITEM program = tree.AddItem(category, L"Browser", -1, -1, 5);
    tree.Expand(category);
    std::vector<std::pair<HTREEITEM, bool>> events;
    tree.OnItemChecked([&](HTREEITEM item, bool checked) { events.emplace_back(item, checked); });
    ::ShowWindow(form.Handle(), SW_SHOWNA);
    ::UpdateWindow(form.Handle());

    // A click on the box (the tree waits for the button to come up before it acts).
    const auto box = CheckBoxPoint(tree, program);
    // The release is posted before the press is sent. While it handles the press the tree reads
    // the queue itself until the button comes up, so the release must already be waiting there or
    // the send would not return.
    ASSERT_TRUE(box.has_value());
    ::PostMessageW(tree.Handle(), WM_LBUTTONUP, 0, PointParam(box->x, box->y));
    ::SendMessageW(tree.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(box->x, box->y));
    PumpMessages();
    EXPECT_TRUE(tree.Checked(program));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(program, true));

    // The space key toggles the selected item's box, but never gives a category one.
    const auto pressSpaceOn = [&](HTREEITEM item) {
        // The space key acts on the selected item, so the item is selected first; key and
        // character are both sent, as a real key press produces them.
        tree.Select(item);
        ::SendMessageW(tree.Handle(), WM_KEYDOWN, VK_SPACE, 0);
        ::SendMessageW(tree.Handle(), WM_CHAR, L' ', 0);
        ::SendMessageW(tree.Handle(), WM_KEYUP, VK_SPACE, 0);
    };
    pressSpaceOn(program);
    EXPECT_FALSE(tree.Checked(program));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], std::make_pair(program, false));

    pressSpaceOn(category);
    EXPECT_FALSE(tree.HasCheckBox(category));
    EXPECT_EQ(events.size(), 2u);
}

// --- Bars -----------------------------------------------------------------------------------------

TEST(Menu, DescriptionBecomesItemsSeparatorsAndSubMenus)
{
    // An item holds text, id and sub-items, then whether it is enabled and whether it opens a
    // sub-menu even without items. So the second entry becomes an empty sub-menu, and the third,
    // with false, a greyed item.
    const std::vector<TMenuItem> description = {
        {L"&Programm", 0, {{L"&Minimieren", 101}, TMenuItem::Separator(), {L"&Beenden", 102}}},
        {L"&Key-Assistent", 0, {}, true, true},
        {L"&Aktualisierung", 103, {}, false},
    };
    UniqueMenu bar = BuildMenuBar(description);
    ASSERT_TRUE(bar);
    HMENU menu = bar.get();
    ASSERT_EQ(::GetMenuItemCount(menu), 3);

    wchar_t text[64]{};
    ::GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&Programm");
    HMENU program = ::GetSubMenu(menu, 0);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(::GetMenuItemCount(program), 3);
    EXPECT_EQ(::GetMenuItemID(program, 0), 101u);
    EXPECT_EQ(::GetMenuItemID(program, 2), 102u);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    // The separator is looked up by position (TRUE), as it has no id of its own to ask for. The
    // size field has to be filled before the call.
    ASSERT_TRUE(::GetMenuItemInfoW(program, 1, TRUE, &info));
    EXPECT_TRUE(info.fType & MFT_SEPARATOR);

    // An empty sub-menu that the catalogue fills later.
    HMENU catalogue = ::GetSubMenu(menu, 1);
    ASSERT_NE(catalogue, nullptr);
    EXPECT_EQ(::GetMenuItemCount(catalogue), 0);
    AppendMenuItems(catalogue, {{L"Firefox", 200}});
    EXPECT_EQ(::GetMenuItemID(catalogue, 0), 200u);

    EXPECT_EQ(::GetMenuItemID(menu, 2), 103u);
    EXPECT_TRUE(::GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED);
}

TEST(ToolBar, ButtonsHaveTheirWidthsAndHintsAndClicksReachTheParent)
{
    TTestForm form(800, 300);
    TToolBar bar;
    const std::vector<TToolButton> buttons = {
        {300, L"Auftrag erstellen", -1, L"Erstellt einen neuen Auftrag."},
        {301, L"Auftrag bearbeiten", -1, L"Bearbeitet den ausgewählten Auftrag."},
        {302, L"GoTo", -1, L"Öffnet den ausgewählten Registry-Key.", 566},
    };
    // 135 by 35 is the size for buttons that name no width of their own; the third names 566 and
    // keeps just the common height.
    bar.Create(form.Handle(), 140, {0, 0, 784, 42}, nullptr, 135, 35, buttons);
    ASSERT_EQ(bar.ButtonCount(), 3);
    EXPECT_EQ(bar.ButtonBounds(300).width, 135);
    EXPECT_EQ(bar.ButtonBounds(300).height, 35);
    EXPECT_EQ(bar.ButtonBounds(302).width, 566);
    EXPECT_EQ(bar.ButtonBounds(301).x, bar.ButtonBounds(300).x + 135);

    // The tooltip asks the toolbar for the text of the button under the mouse.
    for (const TToolButton& b : buttons) {
        wchar_t buffer[80] = L"";
        // Built as a tooltip would build it, naming the toolbar's own tooltip window as sender and
        // the button's id, so the hint can be checked without moving a real mouse.
        NMTTDISPINFOW ask{};
        ask.hdr.hwndFrom = reinterpret_cast<HWND>(::SendMessageW(bar.ToolBarHandle(), TB_GETTOOLTIPS, 0, 0));
        ask.hdr.idFrom = b.id;
        ask.hdr.code = TTN_GETDISPINFOW;
        ask.lpszText = buffer;
        ::SendMessageW(bar.ToolBarHandle(), WM_NOTIFY, b.id, reinterpret_cast<LPARAM>(&ask));
        // The answer may come as a pointer of its own or in the buffer the request offers, and a
        // reader has to accept either.
        const wchar_t* shown = ask.lpszText ? ask.lpszText : ask.szText;
        EXPECT_EQ(std::wstring(shown), b.hint);
    }

    bar.SetButtonEnabled(301, false);
    EXPECT_FALSE(bar.ButtonEnabled(301));
    bar.SetButtonEnabled(301, true);

    ::ShowWindow(form.Handle(), SW_SHOWNA);
    ::UpdateWindow(form.Handle());
    // TB_GETRECT takes the button's id, and its result is in the toolbar's own coordinates, the
    // ones the mouse messages below use.
    RECT r{};
    ::SendMessageW(bar.ToolBarHandle(), TB_GETRECT, 301, reinterpret_cast<LPARAM>(&r));
    const LPARAM at = PointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageW(bar.ToolBarHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(bar.ToolBarHandle(), WM_LBUTTONUP, 0, at);
    PumpMessages();
    EXPECT_TRUE(form.Received(301, BN_CLICKED));
}

// The pixels of a picture drawn on white by `draw` (given a DC with a white size x size bitmap).
template <typename Draw>
std::vector<RGBQUAD> DrawnOnWhite(int size, Draw draw)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size;
    // A negative height puts the top row first in memory; at 32 bits a pixel is exactly one
    // RGBQUAD and rows have no padding.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const UniqueGdi<HBITMAP> bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, bitmap.get());
    const RECT all{0, 0, size, size};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    draw(dc);
    ::GdiFlush();
    // GDI may hold back drawing calls, so the flush has to come before the memory is read. The
    // pixels are copied because the bitmap, and the memory with it, is freed on return: 256 of
    // them at size 16.
    std::vector<RGBQUAD> pixels(static_cast<RGBQUAD*>(bits), static_cast<RGBQUAD*>(bits) + size * size);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return pixels;
}

TEST(IconImageList, ShowsEachIconAsTheIconItselfDrawsAtEverySize)
{
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // 16, 24 and 32 pixels are pictures of the icons (copied as one strip); 20 and 28 are scaled.
    for (const int size : {16, 20, 24, 28, 32}) {
        const UniqueImageList list = IconImageList(instance, 9001, 2, size);
        ASSERT_TRUE(list) << size;
        ASSERT_EQ(ImageList_GetImageCount(list.get()), 2) << size;
        int width = 0, height = 0;
        ImageList_GetIconSize(list.get(), &width, &height);
        EXPECT_EQ(width, size);
        EXPECT_EQ(height, size);
        for (int i = 0; i < 2; ++i) {
            const UniqueIcon icon(static_cast<HICON>(
                ::LoadImageW(instance, MAKEINTRESOURCEW(9001 + i), IMAGE_ICON, size, size, 0)));
            const auto expected = DrawnOnWhite(size, [&](HDC dc) { ::DrawIconEx(dc, 0, 0, icon.get(), size, size, 0, nullptr, DI_NORMAL); });
            const auto shown = DrawnOnWhite(size, [&](HDC dc) { ImageList_Draw(list.get(), i, dc, 0, 0, ILD_NORMAL); });
            int differing = 0;
            for (size_t p = 0; p < shown.size(); ++p) {
                // Two levels of difference per colour are allowed, as scaling and blending may
                // round differently by the two routes. The bytes are widened to int, so the
                // difference can be negative before abs.
                const auto alike = [](BYTE a, BYTE b) { return std::abs(int(a) - int(b)) <= 2; };
                if (!alike(shown[p].rgbRed, expected[p].rgbRed) || !alike(shown[p].rgbGreen, expected[p].rgbGreen) ||
                    !alike(shown[p].rgbBlue, expected[p].rgbBlue))
                    ++differing;
            }
            EXPECT_EQ(differing, 0) << "picture " << i << " at " << size << " pixels";
        }
    }
    // An icon that is not there leaves its place out, as the system's own loading does.
    const UniqueImageList partial = IconImageList(instance, 9002, 2, 16);
    ASSERT_TRUE(partial);
    EXPECT_EQ(ImageList_GetImageCount(partial.get()), 1);
}

TEST(StatusBar, PanelsHaveTheirWidthsAndCentredTexts)
{
    TTestForm form;
    TStatusBar status;
    status.Create(form.Handle(), 150);
    // A width of -1 lets the last panel run to the right edge of the window. The control itself
    // stores right edges; for a first panel that is the same as its width, 250.
    status.SetPanels({250, -1});
    ASSERT_EQ(status.PanelCount(), 2);
    int edges[2]{};
    ::SendMessageW(status.Handle(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    EXPECT_EQ(edges[0], 250);
    EXPECT_EQ(edges[1], -1);

    status.SetPanelText(0, L"Tessarel v2.006");
    status.SetPanelText(1, L"3 von 12 Keys gelesen...", false);
    EXPECT_EQ(status.PanelText(0), L"Tessarel v2.006");
    EXPECT_EQ(status.PanelText(1), L"3 von 12 Keys gelesen...");
    wchar_t raw[64]{};
    ::SendMessageW(status.Handle(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(raw));
    // The centring mark is part of the text the control holds, but PanelText takes it off, so
    // callers read back what they set. The second panel is set with false and gets no centring.
    EXPECT_EQ(raw[0], L'\t'); // the mark that centres it

    // It sits along the bottom of the window.
    RECT client{};
    ::GetClientRect(form.Handle(), &client);
    const TBounds b = status.Bounds();
    EXPECT_EQ(b.y + b.height, client.bottom);
    EXPECT_EQ(b.width, client.right);
}

TEST(Splitter, DraggingReportsPositionsWithinTheLimits)
{
    TTestForm form;
    RECT client{};
    ::GetClientRect(form.Handle(), &client);
    constexpr int kWidth = 4;
    TSplitter splitter;
    splitter.Create(form.Handle(), 160, {200, 0, kWidth, 300});
    splitter.SetLimits(100, 150);
    std::vector<int> reported;
    splitter.OnMoved([&](int x) { reported.push_back(x); });
    EXPECT_EQ(splitter.Position(), 200);

    struct Case {
        int mouseX; // where the mouse goes, in the parent's coordinates
        int expected;
    };
    // The limits are the room to keep on the left and on the right, and the bar's own width comes
    // off as well, since its position is its left edge.
    const int highest = client.right - 150 - kWidth;
    // The mouse holds the bar 2 pixels from its left edge, so a mouse at 302 puts the bar at 300.
    // At 12 it would be 10, which the left limit turns into 100; past the right edge it stops at
    // highest.
    const Case cases[] = {{302, 300}, {12, 100}, {client.right + 50, highest}, {252, 250}};
    for (const Case& c : cases) {
        const int grip = 2;
        // Mouse messages carry coordinates relative to the bar, so its position is subtracted: for
        // the first case 302 - 200 = 102, which is 100 beyond the grip.
        const int from = splitter.Position();
        ::SendMessageW(splitter.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(grip, 10));
        ::SendMessageW(splitter.Handle(), WM_MOUSEMOVE, MK_LBUTTON, PointParam(c.mouseX - from, 10));
        ::SendMessageW(splitter.Handle(), WM_LBUTTONUP, 0, PointParam(c.mouseX - from, 10));
        EXPECT_EQ(splitter.Position(), c.expected) << "mouse at " << c.mouseX;
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), c.expected);
    }

    // Without the button held the bar stays.
    const size_t count = reported.size();
    ::SendMessageW(splitter.Handle(), WM_MOUSEMOVE, 0, PointParam(-40, 10));
    EXPECT_EQ(splitter.Position(), 250);
    EXPECT_EQ(reported.size(), count);
}

// Windows make their controls first and place them later (in 96-DPI units, again at each change of
// DPI), so what hangs on a control's size must follow its placing, not its creation.
TEST(PlacedLater, PartsThatHangOnTheSizeFollowThePlacing)
{
    TTestForm form;
    ::ShowWindow(form.Handle(), SW_SHOWNA);
    TSpinEdit minutes;
    // Created with empty bounds, so nothing in the control can have taken a useful size yet; the
    // placing below has to give box and arrows theirs.
    minutes.Create(form.Handle(), 61, {}, 5, 300, 5, 60, false);
    TCheckList days;
    days.Create(form.Handle(), 62, {});
    for (int d = 1; d <= 31; ++d) days.Add(std::to_wstring(d) + L".");
    TComboBox address;
    address.Create(form.Handle(), 63, {}, TComboKind::DropDown, 200);
    for (const wchar_t* item : {L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE"}) address.Add(item);

    // Brings window rectangles into the form's coordinates, the ones SetBounds uses, so that the
    // parts can be compared with the bounds given.
    const auto rectIn = [&](HWND h) {
        RECT r{};
        ::GetWindowRect(h, &r);
        ::MapWindowPoints(HWND_DESKTOP, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // Placed twice, as a DPI change does: the parts follow each time.
    for (const TBounds at : {TBounds{20, 30, 56, 20}, TBounds{40, 60, 84, 30}}) {
        SCOPED_TRACE(at.x);
        minutes.SetBounds(at);
        const RECT box = rectIn(minutes.Handle());
        const RECT arrows = rectIn(minutes.UpDownHandle());
        EXPECT_EQ(box.left, at.x);
        EXPECT_EQ(arrows.left, box.right) << "the arrows sit right beside the box";
        // The bounds are those of box and arrows together: placed at 20 with width 56, the arrows
        // end at 76, and the box gives up their width.
        EXPECT_EQ(arrows.right, at.x + at.width) << "box and arrows fill the bounds";
        EXPECT_EQ(arrows.top, box.top);
        EXPECT_EQ(arrows.bottom, box.bottom);
        const TBounds whole = minutes.Bounds();
        EXPECT_EQ(whole.width, at.width);

        // A click on the upper arrow, where a person sees it, steps up.
        minutes.SetValue(60);
        PumpMessages();
        // A quarter of the way down is the middle of the upper arrow: with the top at 30 and a
        // height of 20 that is 35.
        const POINT upper{(arrows.left + arrows.right) / 2, arrows.top + (arrows.bottom - arrows.top) / 4};
        POINT screen = upper;
        ::ClientToScreen(form.Handle(), &screen);
        // Asks Windows which window lies at that place on the screen, so the form has to be
        // visible, and it fails if the box covers the arrows.
        EXPECT_EQ(::WindowFromPoint(screen), minutes.UpDownHandle());

        days.SetBounds({at.x + 100, at.y, 150 + at.width, 88});
        RECT client{};
        ::GetClientRect(days.Handle(), &client);
        // The 31 days need more than the 88 pixels of height, so a scroll bar takes part of the
        // width. The column is compared with the client area, which leaves the bar out.
        const int column = static_cast<int>(::SendMessageW(days.Handle(), LVM_GETCOLUMNWIDTH, 0, 0));
        EXPECT_GT(column, client.right / 2) << "the one column spans the list";
        EXPECT_LE(column, client.right);

        address.SetBounds({at.x, at.y + 100, 200, 21});
        // The height of the open list belongs to the control's creation, not to its bounds. The
        // closed box must stay one line high although 200 was asked for, and the opened one must
        // still have its room.
        EXPECT_LT(rectIn(address.Handle()).bottom - rectIn(address.Handle()).top, 60) << "closed, the box is one line";
        ::SendMessageW(address.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
        RECT dropped{};
        ::SendMessageW(address.Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        ::SendMessageW(address.Handle(), CB_SHOWDROPDOWN, FALSE, 0);
        EXPECT_GE(dropped.bottom - dropped.top, 100) << "the open list has its room below the box";
    }
}
