// Keyboard support of main windows: shortcuts through the application's message loop, Tab and
// Shift+Tab through the controls (into and out of panels), and the focus kept over deactivation.
#include "win/Application.h"
#include "win/Controls.h"
#include "win/Panel.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {
constexpr UINT kRefresh = 501;
constexpr UINT kAddress = 502;
constexpr UINT kRename = 503;

// A main window as the browser has it: a field, a panel with an edit and a button, a combo box
// with a text part and a multi-line note that keeps Tab for itself.
class KeyboardForm : public TWindow {
public:
    KeyboardForm()
    {
        CreateHandle(L"TessarelKeyboardForm", 0, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, L"Tastatur", 0, 0, 480, 320,
                     nullptr);
        SetTabNavigation(true);
        SetShortcuts({{VK_F5, kRefresh}, {'L', kAddress, true}, {VK_F2, kRename, false, true}});
        for (UINT id : {kRefresh, kAddress, kRename}) OnCommand(id, [this, id] { commands.push_back(id); });
        name.Create(Handle(), 10, {10, 10, 150, 21}, L"Firefox");
        panel.Create(Handle(), 20, {10, 40, 300, 80});
        inner.Create(panel.Handle(), 21, {5, 5, 150, 21}, L"HKEY_CURRENT_USER");
        button.Create(panel.Handle(), 22, {5, 35, 90, 25}, L"Hinzufügen");
        label.Create(panel.Handle(), 23, {100, 35, 90, 25}, L"kein Tab-Halt");
        address.Create(Handle(), 30, {10, 130, 200, 21}, TComboKind::DropDown);
        note.Create(Handle(), 40, {10, 170, 200, 60});
        ::ShowWindow(Handle(), SW_SHOW);
    }
    std::vector<UINT> commands;
    TEdit name;
    TPanel panel;
    TEdit inner;
    TButton button;
    TLabel label;
    TComboBox address;
    // ES_MULTILINE edits answer WM_GETDLGCODE with DLGC_WANTALLKEYS.
    class TNote : public TControl {
    public:
        void Create(HWND parent, UINT id, const TBounds& b)
        {
            CreateControl(parent, id, L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 0, b);
        }
    } note;
};

// Holds the given keys down in the thread's keyboard state until destroyed.
class HeldKeys {
public:
    explicit HeldKeys(std::initializer_list<BYTE> keys)
    {
        ::GetKeyboardState(saved_.data());
        std::array<BYTE, 256> state = saved_;
        for (BYTE key : keys) state[key] = 0x80;
        ::SetKeyboardState(state.data());
    }
    ~HeldKeys() { ::SetKeyboardState(saved_.data()); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    std::array<BYTE, 256> saved_{};
};

void Press(TApplication& application, HWND target, WPARAM key)
{
    ::PostMessageW(target, WM_KEYDOWN, key, 1);
    application.ProcessMessages();
}

void PressTab(TApplication& application) { Press(application, ::GetFocus(), VK_TAB); }
} // namespace

TEST(Keyboard, ShortcutsOfAFormRunItsCommandsFromAnyOfItsControls)
{
    TApplication application;
    KeyboardForm form;
    application.AddForm(&form);

    Press(application, form.name.Handle(), VK_F5);
    Press(application, form.inner.Handle(), VK_F5); // a control on a panel
    {
        HeldKeys ctrl{VK_CONTROL};
        Press(application, form.address.EditHandle(), 'L'); // the text part of a combo box
    }
    Press(application, form.name.Handle(), 'L'); // no Ctrl: just a letter for the field
    {
        HeldKeys shift{VK_SHIFT};
        Press(application, form.name.Handle(), VK_F2);
    }
    EXPECT_EQ(form.commands, (std::vector<UINT>{kRefresh, kRefresh, kAddress, kRename}));

    // A window that is not registered, or another form, knows nothing of the shortcuts.
    KeyboardForm other;
    Press(application, other.name.Handle(), VK_F5);
    EXPECT_TRUE(other.commands.empty());
    EXPECT_EQ(form.commands.size(), 4u);
}

TEST(Keyboard, TabMovesThroughTheControlsOfAMainWindowAndItsPanels)
{
    TApplication application;
    KeyboardForm form;
    application.AddForm(&form);
    form.name.Focus();
    ASSERT_TRUE(form.name.Focused());

    PressTab(application);
    EXPECT_TRUE(form.inner.Focused()); // into the panel
    // An edit reached by Tab has its text selected.
    DWORD start = 1, end = 0;
    ::SendMessageW(form.inner.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 17u);
    PressTab(application);
    EXPECT_TRUE(form.button.Focused()); // the label has no tab stop
    PressTab(application);
    EXPECT_TRUE(form.address.Focused()); // out of the panel, into the combo box's text
    PressTab(application);
    EXPECT_TRUE(form.note.Focused());

    // The note keeps Tab for itself.
    std::vector<WPARAM> noteKeys;
    form.note.OnKeyDown([&](WPARAM key) {
        noteKeys.push_back(key);
        return false;
    });
    PressTab(application);
    EXPECT_TRUE(form.note.Focused());
    EXPECT_EQ(noteKeys, std::vector<WPARAM>{VK_TAB});

    form.address.Focus();
    {
        HeldKeys shift{VK_SHIFT};
        PressTab(application);
        EXPECT_TRUE(form.button.Focused());
        PressTab(application);
        PressTab(application);
        EXPECT_TRUE(form.name.Focused());
        PressTab(application); // round to the last
        EXPECT_TRUE(form.note.Focused());
    }

    // Ctrl+Tab is not navigation.
    form.name.Focus();
    {
        HeldKeys ctrl{VK_CONTROL};
        PressTab(application);
    }
    EXPECT_TRUE(form.name.Focused());
}

TEST(Keyboard, AMainWindowActivatedAgainGivesTheFocusBackToItsControl)
{
    TApplication application;
    KeyboardForm form;
    application.AddForm(&form);
    KeyboardForm other;
    form.button.Focus();
    ASSERT_TRUE(form.button.Focused());

    ::SetActiveWindow(other.Handle());
    application.ProcessMessages();
    ASSERT_EQ(::GetActiveWindow(), other.Handle());
    ::SetActiveWindow(form.Handle());
    application.ProcessMessages();
    EXPECT_TRUE(form.button.Focused());
}
