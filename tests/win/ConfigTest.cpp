// The settings dialog in process, on the program key of the test prefix: filling from the stored
// values, applying, switching autostart through logontask.exe (recorded, not started) or the Run
// key, the main window's "Einstellungen" and AutoUpdate, the close box, Esc and F1.
#include "ProgramUnderTest.h"
#include "TestKey.h"
#include "settings/UnitConfig.h"
#include "shell/UnitMain.h"
#include "win/Application.h"
#include "win/Paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {
const wchar_t* const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring kProgramPath = L"C:\\Programme\\Tessarel & Co\\";

struct Start {
    HWND parent;
    std::wstring operation, file, parameters, directory;
    int show;
    bool operator==(const Start&) const = default;
};

struct TestHost : TConfigHost {
    std::wstring ProgramPath() const override { return kProgramPath; }
    void SetAutoUpdate(bool on) override { autoUpdate.push_back(on); }
    std::vector<bool> autoUpdate;
};

// The dialog as the program creates it, with the start of logontask.exe recorded and the
// Windows version chosen by the test.
struct Dialog {
    TApplication application;
    TFormConfig config;
    TestHost host;
    std::vector<Start> starts;
    bool vista = true;
    int help = 0; // how often the help was opened

    explicit Dialog(HWND owner = nullptr, bool withHost = true)
    {
        SetOpenHelpHook([this] { ++help; });
        config.Seams.shellExecute = [this](HWND parent, const std::wstring& operation, const std::wstring& file,
                                           const std::wstring& parameters, const std::wstring& directory, int show) {
            starts.push_back({parent, operation, file, parameters, directory, show});
        };
        config.Seams.vistaOrLater = [this] { return vista; };
        config.Create(owner);
        if (withHost) config.SetHost(host);
    }
    ~Dialog() { SetOpenHelpHook({}); }
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    Start LogonTask(const wchar_t* parameters) const
    {
        return {config.Handle(), L"open", kProgramPath + L"logontask.exe", parameters, L"", SW_HIDE};
    }
    void Press(WPARAM key)
    {
        ::PostMessageW(config.CheckBoxMinimizeToTray.Handle(), WM_KEYDOWN, key, 1);
        application.ProcessMessages();
    }
};

// The state of the controls, in the stored form of their values.
struct Shown {
    bool startWithWindows, minimizeToTray, autoUpdate, position;
    int windowState; // the selected radio button; -1: none
    bool operator==(const Shown&) const = default;
};

Shown ShownBy(const TFormConfig& c)
{
    const int state = c.RadioButtonHideWindow.Checked()       ? 0
                      : c.RadioButtonLikeMainWindow.Checked() ? 1
                      : c.RadioButtonShowWindow.Checked()     ? 2
                                                              : -1;
    return {c.CheckBoxStartWithWindows.Checked(), c.CheckBoxMinimizeToTray.Checked(), c.CheckBoxAutoUpdate.Checked(),
            c.CheckBoxPosition.Checked(), state};
}

void Show(TFormConfig& c, const Shown& s)
{
    c.CheckBoxStartWithWindows.SetChecked(s.startWithWindows);
    c.CheckBoxMinimizeToTray.SetChecked(s.minimizeToTray);
    c.CheckBoxAutoUpdate.SetChecked(s.autoUpdate);
    c.CheckBoxPosition.SetChecked(s.position);
    TRadioButton* buttons[] = {&c.RadioButtonHideWindow, &c.RadioButtonLikeMainWindow, &c.RadioButtonShowWindow};
    buttons[s.windowState]->SetChecked(true);
}

std::optional<DWORD> Stored(const wchar_t* name)
{
    if (!ProgramValueExists(L"", name)) return std::nullopt;
    return ProgramDword(L"", name);
}

// The five values as stored, in the form of Shown; -2 for a value that is absent.
std::vector<long> StoredFive()
{
    std::vector<long> values;
    for (const wchar_t* name : {L"StartWithWindows", L"MinimizeToTray", L"AutoUpdate", L"SavePosition", L"WindowState"})
        values.push_back(Stored(name) ? static_cast<long>(*Stored(name)) : -2);
    return values;
}
std::vector<long> AsStored(const Shown& s)
{
    return {s.startWithWindows, s.minimizeToTray, s.autoUpdate, s.position, s.windowState};
}

std::optional<std::wstring> RunValue()
{
    wchar_t buffer[1024] = {};
    DWORD size = sizeof(buffer);
    if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"Tessarel", RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

void SetRunValue(const std::wstring& text)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tessarel", REG_SZ, text.c_str(),
                      static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void DeleteRunValue() { ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tessarel"); }
} // namespace

TEST(Config, FreshUserSeesTheFormDefaultsAndApplyingWritesAllFiveAndStartsNothing)
{
    ProgramUnderTest::ResetProgramKey();
    Dialog d;
    d.config.ShowSettings();
    EXPECT_TRUE(d.config.Visible());
    EXPECT_EQ(ShownBy(d.config), (Shown{true, false, true, true, 1}));
    EXPECT_FALSE(d.config.ButtonCancel.Visible());
    EXPECT_TRUE(d.config.ButtonApply.IsDefault());

    d.config.ButtonApply.Click();
    EXPECT_FALSE(d.config.Visible());
    EXPECT_TRUE(d.starts.empty()); // an absent StartWithWindows counts as on
    EXPECT_EQ(StoredFive(), (std::vector<long>{1, 0, 1, 1, 1}));
    EXPECT_EQ(SortedNames(ProgramValueNames(L"")),
              SortedNames({L"StartWithWindows", L"MinimizeToTray", L"AutoUpdate", L"SavePosition", L"WindowState"}));
    EXPECT_EQ(d.host.autoUpdate, std::vector<bool>{true});
    ProgramUnderTest::ResetProgramKey();
}

// Each stored value sets its control; a control whose value is absent, or a WindowState of no
// button, keeps what it showed. Applying then writes what the controls show.
TEST(Config, FillingTakesTheStoredValuesAndApplyingWritesTheControls)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const wchar_t*, DWORD>> stored;
        Shown before;
        Shown after;
    };
    const Shown edited{false, true, false, false, 2};
    const Case cases[] = {
        {"all stored", {{L"StartWithWindows", 0}, {L"MinimizeToTray", 1}, {L"WindowState", 0}, {L"AutoUpdate", 0},
                        {L"SavePosition", 0}}, {true, false, true, true, 1}, {false, true, false, false, 0}},
        {"all stored, other way", {{L"StartWithWindows", 1}, {L"MinimizeToTray", 0}, {L"WindowState", 1},
                                   {L"AutoUpdate", 1}, {L"SavePosition", 1}}, edited, {true, false, true, true, 1}},
        {"WindowState 2", {{L"WindowState", 2}}, {true, false, true, true, 0}, {true, false, true, true, 2}},
        {"WindowState 7", {{L"WindowState", 7}}, edited, edited},
        {"WindowState 7, other button", {{L"WindowState", 7}}, {true, true, true, true, 0}, {true, true, true, true, 0}},
        {"nothing stored", {}, edited, edited},
        {"one value stored", {{L"MinimizeToTray", 0}}, edited, {false, false, false, false, 2}},
        {"a non-zero Boolean", {{L"SavePosition", 5}}, {true, false, true, false, 1}, {true, false, true, true, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramUnderTest::ResetProgramKey();
        for (const auto& [name, value] : c.stored) SetProgramDword(L"", name, value);
        Dialog d;
        Show(d.config, c.before);
        d.config.ShowSettings();
        EXPECT_EQ(ShownBy(d.config), c.after);
        d.config.ButtonApplyClick();
        EXPECT_EQ(StoredFive(), AsStored(c.after));
    }
    ProgramUnderTest::ResetProgramKey();
}

// Vista and later: logontask.exe from the program folder, hidden, parent the dialog, once per
// change of the stored state; never when the state stays.
TEST(Config, AutostartGoesThroughTheLogonTaskToolWhenItsStoredStateChanges)
{
    ProgramUnderTest::ResetProgramKey();
    SetProgramDword(L"", L"StartWithWindows", 1);
    {
        Dialog d;
        const auto apply = [&d](bool checked) {
            d.config.ShowSettings();
            d.config.CheckBoxStartWithWindows.SetChecked(checked);
            d.config.ButtonApplyClick();
            return Stored(L"StartWithWindows");
        };
        EXPECT_EQ(apply(false), 0u);
        EXPECT_EQ(d.starts, std::vector<Start>{d.LogonTask(L"/delete")});
        EXPECT_EQ(apply(false), 0u);
        EXPECT_EQ(d.starts.size(), 1u);
        EXPECT_EQ(apply(true), 1u);
        EXPECT_EQ(d.starts, (std::vector<Start>{d.LogonTask(L"/delete"), d.LogonTask(L"/create")}));
        EXPECT_EQ(apply(true), 1u);
        EXPECT_EQ(d.starts.size(), 2u);
        EXPECT_FALSE(RunValue().has_value());
    }

    // Without a host (before the main window has its companions) the tool is the one beside the program.
    ProgramUnderTest::ResetProgramKey();
    Dialog lone(nullptr, false);
    lone.config.ShowSettings();
    lone.config.CheckBoxStartWithWindows.SetChecked(false);
    lone.config.ButtonApplyClick();
    ASSERT_EQ(lone.starts.size(), 1u);
    EXPECT_EQ(lone.starts[0].file, ProgramFolder() + L"logontask.exe");
    ProgramUnderTest::ResetProgramKey();
}

// Before Vista: the Run value "Tessarel" with the program's full path, written or deleted when the
// stored state changes, and left alone (even when it has gone missing) while it stays.
TEST(Config, AutostartGoesThroughTheRunKeyBeforeVista)
{
    ProgramUnderTest::ResetProgramKey();
    SetRunValue(L"C:\\alt\\hivekeep.exe");
    Dialog d;
    d.vista = false;
    const auto apply = [&d](bool checked) {
        d.config.ShowSettings();
        d.config.CheckBoxStartWithWindows.SetChecked(checked);
        d.config.ButtonApplyClick();
        return Stored(L"StartWithWindows");
    };
    EXPECT_EQ(apply(true), 1u); // absent counts as on: no change
    EXPECT_EQ(RunValue(), L"C:\\alt\\hivekeep.exe");
    EXPECT_EQ(apply(false), 0u);
    EXPECT_FALSE(RunValue().has_value());
    EXPECT_EQ(apply(true), 1u);
    EXPECT_EQ(RunValue(), L"\"" + ProgramFile() + L"\""); // quoted: the folder may hold blanks
    DeleteRunValue();
    EXPECT_EQ(apply(true), 1u);
    EXPECT_FALSE(RunValue().has_value());
    EXPECT_TRUE(d.starts.empty());
    DeleteRunValue();
    ProgramUnderTest::ResetProgramKey();
}

TEST(Config, MainWindowOpensTheDialogFromItsMenuAndFollowsAutoUpdateAtOnce)
{
    ProgramUnderTest::ResetProgramKey();
    TApplication application;
    TFormMain main(false);
    main.Create();
    TFormConfig& config = main.Forms.Config();
    config.Seams.vistaOrLater = [] { return true; };
    config.Seams.shellExecute = [](HWND, const std::wstring&, const std::wstring&, const std::wstring&,
                                   const std::wstring&, int) {};
    ASSERT_TRUE(main.AutoUpdate);

    SetProgramDword(L"", L"MinimizeToTray", 1);
    ::SendMessageW(main.Handle(), WM_COMMAND, TFormMain::kMenuEinstellungen, 0);
    EXPECT_TRUE(config.Visible());
    EXPECT_TRUE(config.CheckBoxMinimizeToTray.Checked());
    config.CheckBoxAutoUpdate.SetChecked(false);
    config.ButtonApply.Click();
    EXPECT_FALSE(main.AutoUpdate);
    EXPECT_EQ(Stored(L"AutoUpdate"), 0u);
    ProgramUnderTest::ResetProgramKey();
}

// The close box and Esc store nothing and start nothing; reopening shows the stored values again
// where they exist and keeps the edits where they do not. F1 opens the help.
TEST(Config, CloseBoxAndEscStoreNothingAndF1OpensTheHelp)
{
    const Shown edited{false, true, false, false, 2};
    for (const bool valuesStored : {true, false}) {
        SCOPED_TRACE(valuesStored ? "values stored" : "no values stored");
        ProgramUnderTest::ResetProgramKey();
        if (valuesStored)
            for (const wchar_t* name : {L"StartWithWindows", L"AutoUpdate", L"SavePosition", L"WindowState"})
                SetProgramDword(L"", name, 1);
        const std::vector<long> before = StoredFive();
        Dialog d;
        d.config.ShowSettings();
        Show(d.config, edited);
        d.Press(VK_ESCAPE);
        EXPECT_TRUE(d.config.Visible());
        d.Press(VK_F1);
        EXPECT_EQ(d.help, 1);
        ::SendMessageW(d.config.Handle(), WM_CLOSE, 0, 0);
        EXPECT_FALSE(d.config.Visible());
        EXPECT_EQ(StoredFive(), before);
        EXPECT_TRUE(d.starts.empty());
        EXPECT_TRUE(d.host.autoUpdate.empty());
        d.config.ShowSettings();
        EXPECT_EQ(ShownBy(d.config), (valuesStored ? Shown{true, true, true, true, 1} : edited));
    }
    ProgramUnderTest::ResetProgramKey();
}
