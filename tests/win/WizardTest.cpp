// The job wizard, its Easy mode and the key picker in process under Wine, with the main window as
// the program makes it: message boxes are answered by the test, the catalogue files lie in a
// folder of the test, jobs are written into the program key (reset before and after each test).
#include "BackupTestSupport.h"
#include "TestKey.h"
#include "UserInput.h"
#include "export/UnitProgress.h"
#include "shell/UnitMain.h"
#include "store/JobStore.h"
#include "store/RegistryNames.h"
#include "win/Application.h"
#include "win/Clock.h"
#include "win/ErrorReporter.h"
#include "win/WinText.h"
#include "wizard/ProgramCatalogue.h"
#include "wizard/UnitKeys.h"
#include "wizard/UnitWizard.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>

namespace {

struct Box {
    std::wstring text;
    UINT flags;
};

using Row = std::vector<std::wstring>;

// Writes the nine catalogue files into `folder`\keys (an absent file: not written).
void WriteCatalogue(const TestFolder& folder, const std::vector<std::pair<std::wstring, std::string>>& files)
{
    ::CreateDirectoryW((folder / L"keys").c_str(), nullptr);
    for (const auto& [name, text] : files) WriteAll(folder / (L"keys\\" + name), Bytes(text.begin(), text.end()));
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text) c = static_cast<wchar_t>(::towupper(c));
    return text;
}

class Wizard : public ::testing::Test {
protected:
    Wizard() { ProgramUnderTest::ResetProgramKey(); }
    ~Wizard() override
    {
        SetMessageBoxHook({});
        ProgramUnderTest::ResetProgramKey();
    }

    // The windows as the program makes them, with the catalogue of `files` and the clock at
    // Wednesday 2026-12-16 10:00.
    void Start(const std::vector<std::pair<std::wstring, std::string>>& files)
    {
        SetMessageBoxHook([this](HWND, const std::wstring& text, const std::wstring&, UINT flags) {
            boxes.push_back({text, flags});
            if (answers.empty()) return IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        WriteCatalogue(folder, files);
        main.Create(false);
        main.ReadCatalogue(folder.Path() + L"\\");
        wizard = &main.Forms.Wizard();
        keys = &main.Forms.Keys();
    }

    // The nine files: tuning.ini and system.ini as given, the rest empty (or missing).
    std::vector<std::pair<std::wstring, std::string>> Files(const std::string& tuning, const std::string& system,
                                                            bool withRest = true)
    {
        std::vector<std::pair<std::wstring, std::string>> files = {{L"tuning.ini", tuning}, {L"system.ini", system}};
        if (withRest)
            for (const wchar_t* f : {L"sicherheit.ini", L"office.ini", L"multimedia.ini", L"komprimierung.ini",
                                     L"internet.ini", L"e-mail.ini", L"backup.ini"})
                files.push_back({f, ""});
        return files;
    }

    std::wstring Key(const std::wstring& sub) const { return L"HKEY_CURRENT_USER\\" + testKeys.Join(sub); }
    std::string Ascii(const std::wstring& sub) const { return Narrow(Key(sub)); }

    std::vector<Row> KeyRows() const
    {
        std::vector<Row> rows;
        for (int r = 0; r < wizard->ListViewKeys.RowCount(); ++r)
            rows.push_back({wizard->ListViewKeys.Cell(r, 0), wizard->ListViewKeys.Cell(r, 1)});
        return rows;
    }
    // The key paths of the catalogue read, by catalogue index.
    std::vector<std::wstring> CatalogueKeys() const
    {
        std::vector<std::wstring> paths;
        for (const std::u16string& path : main.Catalogue().keyList) paths.push_back(ToWide(path));
        return paths;
    }
    std::vector<std::wstring> JobRows() const
    {
        std::vector<std::wstring> rows;
        for (int r = 0; r < main.JobPanel.ListViewJobs.RowCount(); ++r) rows.push_back(main.JobPanel.ListViewJobs.Cell(r, 0));
        return rows;
    }

    // The key picker's node of the test key's subkey `sub`, each level opened on the way; null
    // when a level does not show.
    HTREEITEM PickerNode(const std::wstring& sub)
    {
        TTreeView& tree = keys->TreeViewReg;
        HTREEITEM node = keys->Tree.RootNodes()[1];
        std::wstring rest = testKeys.Join(sub) + L"\\";
        for (std::size_t end; node && (end = rest.find(L'\\')) != std::wstring::npos; rest.erase(0, end + 1)) {
            tree.Expand(node);
            application.ProcessMessages();
            node = tree.FindChild(node, rest.substr(0, end));
        }
        return node;
    }

    // Runs "Auftrag erstellen" with `drive` standing in for the user while the wizard is shown.
    void NewJob(std::function<void()> drive)
    {
        wizard->SeamShowModal = std::move(drive);
        ::SendMessageW(main.JobPanel.Handle(), WM_COMMAND, TJobListPanel::kSpeedButtonJobsNew, 0);
    }
    // Fills pages 2 and 3 and presses "Fertig"; a job needs a key, so one without gets one.
    void Finish(const std::wstring& name, const std::wstring& target)
    {
        if (wizard->ListViewKeys.RowCount() == 0) wizard->AddKeyRow(Key(L"Standard"), true);
        while (wizard->Page() < 3) wizard->ButtonNext.Click();
        wizard->FileSaveEditSave.SetText(target);
        wizard->FlatEditFinishJobName.SetText(name);
        wizard->ButtonNext.Click();
    }
    // "Fertig" with `target` and `name` and no key unless one was added: refused, the wizard
    // stays on page 3; then "Zurück" to page 1 and "Abbrechen".
    void FinishRefused(const std::wstring& name, const std::wstring& target)
    {
        while (wizard->Page() < 3) wizard->ButtonNext.Click();
        wizard->FileSaveEditSave.SetText(target);
        wizard->FlatEditFinishJobName.SetText(name);
        wizard->ButtonNext.Click();
        EXPECT_TRUE(wizard->Visible());
        EXPECT_EQ(wizard->Page(), 3);
        while (wizard->Visible()) wizard->ButtonBack.Click();
    }
    void SaveJob(const std::wstring& name, const std::wstring& target, const std::function<void()>& before = {})
    {
        NewJob([&] {
            if (before) before();
            Finish(name, target);
        });
    }

    TApplication application;
    TFormMain main{false};
    TFormWizard* wizard = nullptr;
    TFormKeys* keys = nullptr;
    TestFolder folder;
    TestKey testKeys{L"Wizard"};
    std::vector<Box> boxes;
    std::deque<int> answers;
    TClockOverride clock{[] { return TLocalTime{{2026, 12, 16}, 10, 0, 0, 0}; }};
};

const std::wstring kJob = L"Backups\\";

} // namespace

TEST_F(Wizard, PagesCaptionsAndTheTimeCheck)
{
    Start(Files("", ""));
    struct Case {
        std::wstring time;
        bool ticked;
        bool accepted;
    };
    const Case cases[] = {
        {L"23:59", true, true}, {L"08:00", false, true}, {L"24:00", true, false}, {L"24:00", false, false},
        {L"12:60", true, false}, {L" 8:00", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.time));
        NewJob([&] {
            EXPECT_EQ(wizard->Page(), 1);
            EXPECT_EQ(wizard->ButtonNext.Text(), L"Weiter");
            EXPECT_EQ(wizard->ButtonBack.Text(), L"Abbrechen");
            wizard->ButtonNext.Click();
            EXPECT_EQ(wizard->ButtonBack.Text(), L"Zurück");
            wizard->CheckBoxExecutionTime.SetChecked(c.ticked);
            wizard->MaskEditExecutionTime.SetTime(c.time);
            wizard->ButtonNext.Click();
            EXPECT_EQ(wizard->Page(), c.accepted ? 3 : 2);
            EXPECT_EQ(wizard->TimeShownInRed(), !c.accepted);
            EXPECT_EQ(wizard->ButtonNext.Text(), c.accepted ? L"Fertig" : L"Weiter");
            if (!c.accepted) {
                wizard->MaskEditExecutionTime.SetTime(L"07:30"); // any change: blue again
                EXPECT_FALSE(wizard->TimeShownInRed());
            }
            wizard->ButtonBack.Click();
            wizard->ButtonBack.Click();
            if (c.accepted) wizard->ButtonBack.Click();
            EXPECT_FALSE(wizard->Visible()) << "\"Abbrechen\" on page 1 closes";
        });
        EXPECT_EQ(wizard->MaskEditExecutionTime.Time(), L"18:00") << "reset on close";
        EXPECT_TRUE(main.Scheduler.Enabled()) << "the close switches the timer on";
        EXPECT_TRUE(JobRows().empty());
        EXPECT_TRUE(ProgramValueNames(L"Backups").empty());
    }
}

TEST_F(Wizard, TargetAndNameAreChecked)
{
    Start(Files("", ""));
    struct Case {
        std::wstring target;
        std::wstring name;
        std::wstring message; // empty: saved
    };
    const std::wstring target = folder / L"x.reg";
    const Case cases[] = {
        {folder / L"fehlt\\x.reg", L"A", L"Bitte geben Sie einen gültigen Speicherort an!"},
        {L"x.reg", L"A", L"Bitte geben Sie einen gültigen Speicherort an!"},
        {L"", L"A", L"Bitte geben Sie einen gültigen Speicherort an!"},
        {target, L"", L"Bitte geben Sie einen Auftragsnamen an!"},
        {target, L"..\\Andere", L""}, // a pasted "\" is filtered away: the job is "..Andere"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.target + L" " + c.name));
        boxes.clear();
        NewJob([&] {
            Finish(c.name, c.target);
            EXPECT_EQ(wizard->Visible(), !c.message.empty());
            if (!c.message.empty()) {
                EXPECT_EQ(wizard->Page(), 3);
            }
        });
        ASSERT_EQ(boxes.size(), c.message.empty() ? 0u : 1u);
        if (!c.message.empty()) {
            EXPECT_EQ(boxes[0].text, c.message);
        }
    }
    EXPECT_EQ(JobRows(), std::vector<std::wstring>{L"..Andere"});
    EXPECT_EQ(ProgramText(kJob + L"..Andere", L"SaveTo"), target);
}

// What the fields hold is what the job record holds: the wizard's record, the saved job read back
// through the store, and the list's row. (How a record is laid out in the registry is the store's.)
TEST_F(Wizard, ASaveStoresTheFieldsAsTheJobRecord)
{
    Start(Files("", ""));
    const std::wstring target = folder / L"job.reg";
    TJobRecord shown;
    SaveJob(L"Voll", target, [&] {
        wizard->AddKeyRow(Key(L"A"), true);
        wizard->AddKeyRow(Key(L"B"), false);
        wizard->ButtonNext.Click();
        wizard->CheckBoxExecutionIntervall.SetChecked(true);
        wizard->SpinEditExecutionMinutes.SetValue(45);
        wizard->CheckBoxExecutionTime.SetChecked(true);
        wizard->MaskEditExecutionTime.SetTime(L"08:00");
        wizard->CheckBoxWeek[2].SetChecked(false); // Mittwoch
        wizard->CheckListBoxIntervallMonthDays.SetChecked(0, true);
        wizard->CheckListBoxIntervallMonthDays.SetChecked(30, true);
        ::SendMessageW(wizard->Handle(), WM_COMMAND, MAKEWPARAM(TFormWizard::kRadioButtonExecutionMonth, BN_CLICKED), 0);
        wizard->ButtonNext.Click();
        // The count of files to keep is offered only with the date in the name.
        HWND form = wizard->Handle();
        EXPECT_FALSE(wizard->CheckBoxFinishKeep.Enabled());
        user_input::ClickAt(form, user_input::CentreIn(wizard->CheckBoxFinishDateTime.Handle(), form));
        EXPECT_TRUE(wizard->CheckBoxFinishDateTime.Checked());
        EXPECT_TRUE(wizard->CheckBoxFinishKeep.Enabled());
        user_input::ClickAt(form, user_input::CentreIn(wizard->LabelFinishKeepCheck.Handle(), form));
        EXPECT_TRUE(wizard->CheckBoxFinishKeep.Checked());
        wizard->SpinEditFinishKeep.SetValue(3);
        wizard->FileSaveEditSave.SetText(target);
        wizard->FlatEditFinishJobName.SetText(L"Voll");
        shown = wizard->Record();
    });
    EXPECT_FALSE(wizard->Visible());
    TJobRecord expected;
    expected.Name = expected.Title = u"Voll";
    expected.SaveTo = ToU16(target);
    expected.Mode = 1;
    expected.AddDate = true;
    expected.Keep = 3;
    expected.Intervall = 45;
    expected.IntEnabled = true;
    expected.Time = u"08:00";
    expected.TimeEnabled = true;
    for (int day = 1; day <= 7; ++day) expected.OnDay[static_cast<std::size_t>(day)] = day != 4; // Wednesday off
    expected.MonthDays = u"1" + std::u16string(29, u'0') + u"1";
    expected.DayRestriction = 1;
    expected.Keys = std::vector<TJobKeyPath>{{ToU16(Key(L"A")), true}, {ToU16(Key(L"B")), false}};
    EXPECT_TRUE(shown == expected) << "the fields as a record";

    // Saved with what a new job starts from, and the next fixed-time run after Wednesday 10:00,
    // Wednesday being off: Thursday 08:00.
    expected.Confirm = true;
    expected.Recover = 2;
    expected.NextBackup = DateTimeOf({2026, 12, 17}, 8 * 60);
    std::optional<TJobRecord> saved = TJobStore().Load(L"Voll");
    ASSERT_TRUE(saved && saved->Keys);
    std::sort(saved->Keys->begin(), saved->Keys->end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    EXPECT_TRUE(*saved == expected) << "read back through the store";
    EXPECT_EQ(JobRows(), std::vector<std::wstring>{L"Voll"});
    EXPECT_FALSE(main.JobPanel.ListViewJobs.Cell(0, 1).empty()) << "the next-run text";
}

TEST_F(Wizard, KeysOfEqualPathsMakeOneValueAndAJobNeedsAKey)
{
    Start(Files("", ""));
    SaveJob(L"Zwei", folder / L"z.reg", [&] {
        wizard->AddKeyRow(Key(L"A"), true);
        wizard->AddKeyRow(Upper(Key(L"A")), false);
    });
    EXPECT_EQ(ProgramValueNames(kJob + L"Zwei\\Keys").size(), 1u);
    EXPECT_EQ(ProgramDword(kJob + L"Zwei\\Keys", Key(L"A")), 0u) << "the lower row's flag";
    // Without a key every run would replace the backup with an empty file: "Fertig" asks for one.
    NewJob([&] { FinishRefused(L"Leer", folder / L"l.reg"); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Bitte fügen Sie dem Auftrag mindestens einen Schlüssel hinzu!");
    EXPECT_FALSE(ProgramValueExists(kJob + L"Leer", L"Title"));
    EXPECT_EQ(JobRows(), (std::vector<std::wstring>{L"Zwei"}));
}

TEST_F(Wizard, NameClashAndTheCarriedOverValues)
{
    Start(Files("", ""));
    SaveJob(L"Alt", folder / L"a.reg");
    SetProgramDword(kJob + L"Alt", L"Confirm", 0);
    SetProgramDword(kJob + L"Alt", L"Recover", 1);

    // A new job of the same name: No keeps everything, Yes replaces the old job.
    answers = {IDNO};
    SaveJob(L"Alt", folder / L"b.reg", [&] {});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Es existiert bereits eine Backup-Definition\rmit der gewählten Bezeichnung!\r\r"
                             L"Soll die bestehende Backup-Definition über-\rschrieben werden?");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL));
    EXPECT_EQ(ProgramText(kJob + L"Alt", L"SaveTo"), folder / L"a.reg");
    answers = {IDYES};
    SaveJob(L"Alt", folder / L"b.reg");
    EXPECT_EQ(ProgramText(kJob + L"Alt", L"SaveTo"), folder / L"b.reg");
    EXPECT_EQ(ProgramDword(kJob + L"Alt", L"Confirm"), 1u) << "a replaced job starts from true and 2";
    EXPECT_EQ(ProgramDword(kJob + L"Alt", L"Recover"), 2u);
    EXPECT_EQ(JobRows(), std::vector<std::wstring>{L"Alt"});

    // Editing under the same name keeps them; renaming starts from true and 2.
    SetProgramDword(kJob + L"Alt", L"Confirm", 0);
    SetProgramDword(kJob + L"Alt", L"Recover", 1);
    auto edit = [&](const std::wstring& name) {
        main.JobPanel.ListViewJobs.ClearSelection();
        main.JobPanel.ListViewJobs.Select(main.JobPanel.ListViewJobs.FindRow(L"Alt"));
        wizard->SeamShowModal = [&] {
            EXPECT_FALSE(main.Scheduler.Enabled()) << "editing stops the timer";
            while (wizard->Page() < 3) wizard->ButtonNext.Click();
            wizard->FlatEditFinishJobName.SetText(name);
            wizard->ButtonNext.Click();
        };
        ::SendMessageW(main.JobPanel.Handle(), WM_COMMAND, TJobListPanel::kSpeedButtonJobsEdit, 0);
    };
    edit(L"Alt");
    EXPECT_EQ(ProgramDword(kJob + L"Alt", L"Confirm"), 0u);
    EXPECT_EQ(ProgramDword(kJob + L"Alt", L"Recover"), 1u);
    edit(L"Neu");
    EXPECT_FALSE(ProgramValueExists(kJob + L"Alt", L"Title")) << "the old key of the renamed job is gone";
    EXPECT_EQ(ProgramDword(kJob + L"Neu", L"Confirm"), 1u);
    EXPECT_EQ(JobRows(), std::vector<std::wstring>{L"Neu"});

    // Renaming onto another existing job asks the same question; No leaves both jobs alone.
    SaveJob(L"Alt", folder / L"c.reg");
    boxes.clear();
    answers = {IDNO};
    main.JobPanel.ListViewJobs.ClearSelection();
    main.JobPanel.ListViewJobs.Select(main.JobPanel.ListViewJobs.FindRow(L"Neu"));
    wizard->SeamShowModal = [&] {
        Finish(L"Alt", folder / L"d.reg");
        EXPECT_TRUE(wizard->Visible());
        EXPECT_EQ(wizard->Page(), 3);
    };
    ::SendMessageW(main.JobPanel.Handle(), WM_COMMAND, TJobListPanel::kSpeedButtonJobsEdit, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(ProgramText(kJob + L"Alt", L"SaveTo"), folder / L"c.reg");
    EXPECT_EQ(ProgramText(kJob + L"Neu", L"SaveTo"), folder / L"b.reg");
    EXPECT_EQ(JobRows(), (std::vector<std::wstring>{L"Alt", L"Neu"}));
    EXPECT_TRUE(main.Scheduler.Enabled());
}

TEST_F(Wizard, LoadingAJob)
{
    Start(Files("", ""));
    struct Case {
        std::optional<DWORD> mode;
        std::wstring monthDays;
        int tag;
    };
    // Any Mode but 1 is Advanced mode: the key list shows on page 1.
    const Case cases[] = {{std::nullopt, L"101", 2}, {7u, L"", 7}, {1u, std::wstring(31, L'1'), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.monthDays));
        ProgramUnderTest::ResetProgramKey();
        SaveJob(L"Geladen", folder / L"g.reg", [&] { wizard->AddKeyRow(Key(L"A"), false); });
        if (c.mode) SetProgramDword(kJob + L"Geladen", L"Mode", *c.mode);
        else ::RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Kestrava\\Tessarel\\Backups\\Geladen", L"Mode");
        SetProgramText(kJob + L"Geladen", L"MonthDays", c.monthDays);
        SetProgramDword(kJob + L"Geladen", L"DayRestriction", 1);
        wizard->LoadJob(L"Geladen");
        EXPECT_EQ(wizard->Tag, c.tag);
        wizard->SetWizardPage(1);
        EXPECT_EQ(wizard->ListViewKeys.Visible(), c.tag != 1);
        EXPECT_EQ(wizard->ElTreeEasy.Visible(), c.tag == 1);
        for (int d = 0; d < 31; ++d)
            EXPECT_EQ(wizard->CheckListBoxIntervallMonthDays.Checked(d), d < static_cast<int>(c.monthDays.size()) && c.monthDays[static_cast<std::size_t>(d)] == L'1');
        EXPECT_TRUE(wizard->RadioButtonExecutionMonth.Checked());
        EXPECT_FALSE(wizard->RadioButtonExecutionWeek.Checked());
        EXPECT_EQ(wizard->FlatTabControlExecution.SelectedIndex(), 1);
        EXPECT_EQ(KeyRows(), (std::vector<Row>{{Key(L"A"), L"nein"}}));
        wizard->SeamShowModal = [] {};
        wizard->NewJob(); // shows and closes: the reset
        EXPECT_TRUE(KeyRows().empty());
    }
    // A job whose required value is missing: nothing stays half-loaded and the timer runs again.
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Kestrava\\Tessarel\\Backups\\Geladen", L"Intervall");
    main.GetJobs();
    main.JobPanel.ListViewJobs.Select(0);
    bool shown = false;
    wizard->SeamShowModal = [&] { shown = true; };
    ::SendMessageW(main.JobPanel.Handle(), WM_COMMAND, TJobListPanel::kSpeedButtonJobsEdit, 0);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(wizard->EditingItem.empty());
    EXPECT_TRUE(KeyRows().empty());
    EXPECT_EQ(wizard->FlatEditFinishJobName.Text(), L"Unbenannt");
    EXPECT_TRUE(main.Scheduler.Enabled());
    EXPECT_EQ(boxes.size(), 1u) << "the failure reaches the error report";
}

TEST_F(Wizard, EasyModeKeepsTheKeyListInStep)
{
    testKeys.SetDword(L"x", 1, L"A");
    testKeys.SetDword(L"x", 1, L"B");
    testKeys.SetDword(L"x", 1, L"C");
    // Two programs in tuning.ini (one of them twice), one in system.ini, one whose key is missing.
    Start(Files("Eins\r\n" + Ascii(L"A") + "\r\nFehlt\r\n" + Ascii(L"fehlt") + "\r\nZwei\r\n" + Ascii(L"B") + "\r\n",
                "Drei\r\n" + Ascii(L"C") + "\r\nNochmal\r\n" + Ascii(L"A") + "\r\n"));
    const auto& cat = wizard->Catalogue();
    ASSERT_EQ(cat.entries.size(), 4u);
    EXPECT_EQ(cat.entries[2].index, 2) << "indices run on across files";
    EXPECT_EQ(CatalogueKeys(), (std::vector<std::wstring>{Key(L"A"), Key(L"B"), Key(L"C"), Key(L"A")}));
    // The menu "&Key-Assistent": nine submenus, each with its heading and separator first.
    HMENU menu = ::GetSubMenu(::GetMenu(main.Handle()), 2);
    ASSERT_EQ(::GetMenuItemCount(menu), 9);
    EXPECT_EQ(::GetMenuItemCount(::GetSubMenu(menu, 8)), 4) << "Tuning: heading, separator, two programs";
    EXPECT_EQ(::GetMenuItemID(::GetSubMenu(menu, 7), 2), kMenuProgramFirst + 2);

    HTREEITEM tuning = wizard->ElTreeEasy.FirstChild(nullptr);
    for (int i = 0; i < 8; ++i) tuning = wizard->ElTreeEasy.NextSibling(tuning);
    const std::vector<HTREEITEM> programs = wizard->ElTreeEasy.Children(tuning);
    ASSERT_EQ(programs.size(), 2u);
    auto tick = [&](HTREEITEM item, bool on) {
        wizard->ElTreeEasy.SetChecked(item, on);
        wizard->ElTreeEasyItemChecked(item, on); // as the user's click raises it
    };

    const std::wstring upper = Upper(Key(L"A"));
    wizard->AddKeyRow(upper + L"\\", false); // from the key picker, other case, trailing "\"
    tick(programs[0], true);
    EXPECT_EQ(KeyRows(), (std::vector<Row>{{upper + L"\\", L"nein"}})) << "an existing row stays as it is";
    tick(programs[1], true);
    EXPECT_EQ(KeyRows(), (std::vector<Row>{{upper + L"\\", L"nein"}, {Key(L"B"), L"ja"}}));
    tick(programs[0], false);
    EXPECT_EQ(KeyRows(), (std::vector<Row>{{Key(L"B"), L"ja"}}));
    // Switching modes changes neither list nor ticks.
    ::SendMessageW(wizard->Handle(), WM_COMMAND, MAKEWPARAM(TFormWizard::kLabelEasyChangeMode, STN_CLICKED), 0);
    EXPECT_EQ(wizard->Tag, 2);
    EXPECT_TRUE(wizard->ProgramTicked(1));
    EXPECT_EQ(KeyRows().size(), 1u);
    // Deleting the row unticks its program.
    wizard->ListViewKeys.Select(0);
    answers = {IDYES};
    wizard->FlatButtonKeysDeleteClick();
    EXPECT_TRUE(KeyRows().empty());
    EXPECT_FALSE(wizard->ProgramTicked(1));
}

TEST_F(Wizard, AMissingCatalogueFileStopsTheCatalogueThere)
{
    testKeys.SetDword(L"x", 1, L"A");
    Start(Files("Eins\r\n" + Ascii(L"A") + "\r\n", "Zwei\r\n" + Ascii(L"A") + "\r\n", false)); // sicherheit.ini missing
    EXPECT_EQ(main.Catalogue().keyList.size(), 2u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"sicherheit.ini"), std::wstring::npos);
    EXPECT_NE(wizard->Handle(), nullptr) << "the wizard is made all the same";

    // The tree is left closed; a category the user selects opens.
    const std::vector<HTREEITEM> categories = wizard->ElTreeEasy.Children(nullptr);
    ASSERT_EQ(categories.size(), 9u);
    HTREEITEM system = categories[7];
    ASSERT_EQ(wizard->ElTreeEasy.ItemText(system), L"System");
    EXPECT_FALSE(wizard->ElTreeEasy.Expanded(system));
    wizard->ElTreeEasy.Select(system);
    EXPECT_TRUE(wizard->ElTreeEasy.Expanded(system));
    EXPECT_FALSE(wizard->ElTreeEasy.Expanded(categories[8]));
}

// The normal start reads the catalogue before it makes the main window: "&Key-Assistent" comes with
// the window, and a file that cannot be read is reported once the window shows.
TEST_F(Wizard, TheStartReadsTheCatalogueBeforeTheWindowAndReportsOnceItShows)
{
    testKeys.SetDword(L"x", 1, L"A");
    WriteCatalogue(folder, Files("Eins\r\n" + Ascii(L"A") + "\r\n", "", false)); // sicherheit.ini missing
    std::vector<bool> shownAtBox;
    SetMessageBoxHook([&](HWND, const std::wstring& text, const std::wstring&, UINT) {
        boxes.push_back({text, 0});
        shownAtBox.push_back(main.Handle() && ::IsWindowVisible(main.Handle()));
        return IDOK;
    });
    main.ReadCatalogue(folder.Path() + L"\\");
    EXPECT_TRUE(boxes.empty()) << "nothing reported before the window shows";
    main.Create();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"sicherheit.ini"), std::wstring::npos);
    EXPECT_EQ(shownAtBox, std::vector<bool>{true});
    HMENU menu = ::GetSubMenu(::GetMenu(main.Handle()), 2);
    ASSERT_EQ(::GetMenuItemCount(menu), 9);
    EXPECT_EQ(::GetMenuItemID(::GetSubMenu(menu, 8), 2), kMenuProgramFirst) << "Tuning's program";
    // The wizard, made later, shows the same catalogue without reading or reporting it again.
    EXPECT_EQ(main.Forms.Wizard().Catalogue().keyList, main.Catalogue().keyList);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Wizard, FlatButtonsHaveHintsAndModeLinksAreUnderlined)
{
    Start(Files("", ""));
    const std::pair<HWND, const wchar_t*> hints[] = {{wizard->FlatButtonKeysAdd.Handle(), L"Schlüssel hinzufügen"},
                                                     {wizard->FlatButtonKeysDelete.Handle(), L"Schlüssel entfernen"},
                                                     {wizard->FileSaveEditSave.ButtonHandle(), L"Speicherort wählen"}};
    for (const auto& [button, hint] : hints) EXPECT_EQ(wizard->Hints.Hint(button), hint);
    for (HWND link : {wizard->LabelEasyChangeMode.Handle(), wizard->LabelKeysChangeMode.Handle()}) {
        LOGFONTW font{};
        ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(link, WM_GETFONT, 0, 0)), sizeof(font), &font);
        EXPECT_TRUE(font.lfUnderline);
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
    }
}

TEST_F(Wizard, KeyPickerAddsTheChosenKey)
{
    testKeys.SetDword(L"x", 1, L"A\\Tief");
    Start(Files("Eins\r\n" + Ascii(L"A") + "\r\n", ""));
    TTreeView& tree = keys->TreeViewReg;
    auto choose = [&](HTREEITEM node, bool recursive) {
        tree.Select(node);
        keys->FlatCheckBoxRecursive.SetChecked(recursive);
        keys->SeamShowModal = [&] {
            EXPECT_FALSE(::IsWindowEnabled(wizard->Handle()));
            keys->ButtonApply.Click();
            EXPECT_FALSE(keys->Visible());
        };
        wizard->FlatButtonKeysAddClick();
    };
    tree.Select(keys->Tree.Top());
    EXPECT_FALSE(keys->ButtonApply.Enabled()) << "\"Arbeitsplatz\" cannot be chosen";
    HTREEITEM user = keys->Tree.RootNodes()[1];
    tree.Select(user);
    EXPECT_TRUE(keys->ButtonApply.Enabled());
    choose(user, true);
    EXPECT_EQ(KeyRows(), (std::vector<Row>{{L"HKEY_CURRENT_USER", L"ja"}}));
    choose(user, false);
    EXPECT_EQ(KeyRows().size(), 1u) << "a duplicate adds nothing";

    // Down to the catalogue key: each level read once.
    HTREEITEM node = PickerNode(L"A");
    ASSERT_NE(node, nullptr);
    const int reads = keys->ReadCount();
    tree.Collapse(user);
    tree.Expand(user);
    application.ProcessMessages();
    EXPECT_EQ(keys->ReadCount(), reads) << "a node is read once";
    choose(node, false);
    EXPECT_EQ(KeyRows().back(), (Row{Key(L"A"), L"nein"}));
    EXPECT_TRUE(wizard->ProgramTicked(0)) << "the catalogue key ticks its Easy entry";
}

TEST_F(Wizard, AJobMadeThroughTheWizardRunsThroughTheExport)
{
    testKeys.SetText(L"Wert", L"42", REG_SZ, L"A");
    Start(Files("", ""));
    const std::wstring target = folder / L"made.reg";
    // The browser's "&Neuer Auftrag" opens it in Advanced mode with the browsed key listed.
    bool shown = false;
    wizard->SeamShowModal = [&] {
        shown = true;
        EXPECT_EQ(KeyRows(), (std::vector<Row>{{Key(L"A"), L"ja"}}));
        Finish(L"Gemacht", target);
    };
    main.Browser.BrowseKey(Key(L"A"), false);
    main.Browser.NeuerAuftrag1Click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(ProgramDword(kJob + L"Gemacht", L"Mode"), 2u);
    ASSERT_EQ(ProgramValueNames(kJob + L"Gemacht\\Keys").size(), 1u);
    SetProgramDword(kJob + L"Gemacht", L"Confirm", 0);
    EXPECT_EQ(main.Backup.Run(L"Gemacht", true), TBackupOutcome::Done);
    const Bytes made = ReadAll(target);
    EXPECT_EQ(made, EditorExport(folder / L"reference.reg", Key(L"A")));
}

TEST_F(Wizard, ASaveThatFailsPartWayLeavesTheWizardOnPage3WithTheTimerRunning)
{
    Start(Files("", ""));
    SaveJob(L"Kaputt", folder / L"k.reg");
    main.JobPanel.ListViewJobs.Select(0);
    boxes.clear();
    wizard->SeamShowModal = [&] {
        EXPECT_FALSE(main.Scheduler.Enabled());
        SetProgramText(kJob + L"Kaputt", L"Confirm", L"kein Zahlenwert"); // read back while saving: raises
        Finish(L"Kaputt", folder / L"k.reg");
        EXPECT_EQ(boxes.size(), 1u) << "the failure reaches the error report";
        EXPECT_TRUE(wizard->Visible());
        EXPECT_EQ(wizard->Page(), 3);
        EXPECT_EQ(wizard->ButtonNext.Text(), L"Fertig");
        EXPECT_TRUE(main.Scheduler.Enabled());
    };
    ::SendMessageW(main.JobPanel.Handle(), WM_COMMAND, TJobListPanel::kSpeedButtonJobsEdit, 0);
    EXPECT_FALSE(wizard->Visible());
}

// The schedule page as a person works it: clicks on the buttons, the tab, the month days and the
// arrows of the interval, each where it is seen on the screen.
TEST_F(Wizard, TheSchedulePageIsWorkedByMouse)
{
    using namespace user_input;
    Start(Files("", ""));
    NewJob([&] {
        HWND form = wizard->Handle();
        ClickAt(form, CentreIn(wizard->ButtonNext.Handle(), form));
        ASSERT_EQ(wizard->Page(), 2);

        // The interval: the arrows beside the box step by 5 within 5..300.
        wizard->CheckBoxExecutionIntervall.SetChecked(true);
        RECT box{};
        ::GetWindowRect(wizard->SpinEditExecutionMinutes.Handle(), &box);
        ::MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&box), 2);
        const int arrows = ::GetSystemMetrics(SM_CXVSCROLL) * wizard->Dpi() / 96;
        const POINT up{box.right + arrows / 2, box.top + (box.bottom - box.top) / 4};
        const POINT down{box.right + arrows / 2, box.bottom - (box.bottom - box.top) / 4 - 1};
        struct Step {
            POINT at;
            int clicks;
            int expected;
        };
        for (const Step& step : {Step{up, 1, 65}, Step{down, 3, 50}, Step{down, 12, 5}, Step{up, 70, 300}}) {
            for (int i = 0; i < step.clicks; ++i) ClickAt(form, step.at);
            EXPECT_EQ(wizard->SpinEditExecutionMinutes.Value(), step.expected);
        }
        ClickAt(form, down);
        ClickAt(form, down); // 290

        // The tab of the month days, then days ticked by clicks on their boxes.
        RECT tab{};
        HWND tabs = wizard->FlatTabControlExecution.Handle();
        ASSERT_TRUE(::SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab)));
        ClickIn(tabs, {tab.right - (tab.right - tab.left) / 3, (tab.top + tab.bottom) / 2});
        EXPECT_TRUE(wizard->RadioButtonExecutionMonth.Checked());
        HWND days = wizard->CheckListBoxIntervallMonthDays.Handle();
        ASSERT_TRUE(::IsWindowVisible(days));
        int boxWidth = 16;
        int boxHeight = 16;
        ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(::SendMessageW(days, LVM_GETIMAGELIST, LVSIL_STATE, 0)),
                              &boxWidth, &boxHeight);
        for (const int row : {0, 14, 30}) {
            ::SendMessageW(days, LVM_ENSUREVISIBLE, row, FALSE); // scrolled to, as with the wheel
            RECT item{};
            item.left = LVIR_BOUNDS;
            ASSERT_TRUE(::SendMessageW(days, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item)));
            // The day's text is shown beside its box.
            RECT label{};
            label.left = LVIR_LABEL;
            ::SendMessageW(days, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&label));
            const std::wstring text = std::to_wstring(row + 1) + L".";
            EXPECT_GE(label.right - label.left,
                      static_cast<int>(::SendMessageW(days, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str()))))
                << Narrow(text);
            ClickIn(days, {item.left + boxWidth / 2 + 2, (item.top + item.bottom) / 2});
            EXPECT_TRUE(wizard->CheckListBoxIntervallMonthDays.Checked(row)) << "day " << row + 1;
        }
        ClickAt(form, CentreIn(wizard->ButtonNext.Handle(), form));
        ASSERT_EQ(wizard->Page(), 3);
        wizard->FileSaveEditSave.SetText(folder.Path() + L"\\maus.reg");
        wizard->FlatEditFinishJobName.SetText(L"Maus");
        wizard->AddKeyRow(Key(L"Standard"), true);
        ClickAt(form, CentreIn(wizard->ButtonNext.Handle(), form));
    });
    EXPECT_EQ(JobRows(), std::vector<std::wstring>{L"Maus"});
    EXPECT_EQ(ProgramDword(kJob + L"Maus", L"Intervall"), 290u);
    EXPECT_EQ(ProgramText(kJob + L"Maus", L"MonthDays"), L"1000000000000010000000000000001");
    EXPECT_EQ(ProgramDword(kJob + L"Maus", L"DayRestriction"), 1u);
}

// The picker only reads keys: a key the user may read but not change shows its subkeys too.
TEST_F(Wizard, KeyPickerShowsAKeyThatMayOnlyBeRead)
{
    testKeys.CreateSub(L"Nur lesen\\unten");
    const ReadOnlyKey readOnly(testKeys, L"Nur lesen");
    Start(Files("", ""));
    EXPECT_NE(PickerNode(L"Nur lesen\\unten"), nullptr);
}

namespace {
// A whole job as another tool (or an older version, or a hand in the registry editor) writes it.
void WriteWholeJob(const std::wstring& name, const std::wstring& target, const std::wstring& key, DWORD confirm, DWORD recover)
{
    const std::wstring job = kJob + name;
    SetProgramText(job, L"Title", name);
    SetProgramText(job, L"SaveTo", target);
    for (const auto& [value, number] : std::vector<std::pair<const wchar_t*, DWORD>>{
             {L"Mode", 2}, {L"AddDate", 0}, {L"Intervall", 60}, {L"IntEnabled", 1}, {L"TimeEnabled", 0},
             {L"OnMonday", 1}, {L"OnTuesday", 1}, {L"OnWednesday", 1}, {L"OnThursday", 1}, {L"OnFriday", 1},
             {L"OnSaturday", 1}, {L"OnSunday", 1}, {L"DayRestriction", 0}, {L"Confirm", confirm}, {L"Recover", recover}})
        SetProgramDword(job, value, number);
    SetProgramText(job, L"Time", L"18:00");
    SetProgramText(job, L"MonthDays", std::wstring(31, L'0'));
    SetProgramDword(job + L"\\Keys", key, 1);
}

void TypeInto(HWND edit, const std::wstring& text)
{
    for (wchar_t c : text) ::PostMessageW(edit, WM_CHAR, c, 1);
    user_input::Settle();
}
} // namespace

// A job whose stored name holds a character the name box refuses when typed is shown and saved
// under that name: "Fertig" without a change renames nothing and keeps its values.
TEST_F(Wizard, AStoredNameIsKeptAsItIs)
{
    Start(Files("", ""));
    WriteWholeJob(L"Müll", folder / L"m.reg", Key(L"A"), 0, 1);
    main.GetJobs();
    main.JobPanel.ListViewJobs.Select(main.JobPanel.ListViewJobs.FindRow(L"Müll"));
    wizard->SeamShowModal = [&] {
        while (wizard->Page() < 3) wizard->ButtonNext.Click();
        EXPECT_EQ(wizard->FlatEditFinishJobName.Text(), L"Müll");
        // Typed after it: the new character is taken, the stored ones stay.
        ::SendMessageW(wizard->FlatEditFinishJobName.Handle(), EM_SETSEL, 4, 4);
        TypeInto(wizard->FlatEditFinishJobName.Handle(), L"ö2");
        EXPECT_EQ(wizard->FlatEditFinishJobName.Text(), L"Müll2");
        EXPECT_TRUE(wizard->NameBalloon().Visible());
        ::SendMessageW(wizard->FlatEditFinishJobName.Handle(), EM_SETSEL, 4, 5);
        ::SendMessageW(wizard->FlatEditFinishJobName.Handle(), WM_CLEAR, 0, 0);
        EXPECT_EQ(wizard->FlatEditFinishJobName.Text(), L"Müll");
        wizard->ButtonNext.Click();
    };
    ::SendMessageW(main.JobPanel.Handle(), WM_COMMAND, TJobListPanel::kSpeedButtonJobsEdit, 0);
    EXPECT_FALSE(wizard->Visible());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(JobRows(), std::vector<std::wstring>{L"Müll"});
    EXPECT_EQ(ProgramText(kJob + L"Müll", L"Title"), L"Müll");
    EXPECT_EQ(ProgramDword(kJob + L"Müll", L"Confirm"), 0u);
    EXPECT_EQ(ProgramDword(kJob + L"Müll", L"Recover"), 1u);
}

// What a person types or pastes into the name box: a refused character is left out and the
// balloon below the box says which characters a name may hold.
TEST_F(Wizard, ARefusedCharacterIsToldInABalloon)
{
    Start(Files("", ""));
    NewJob([&] {
        while (wizard->Page() < 3) wizard->ButtonNext.Click();
        HWND edit = wizard->FlatEditFinishJobName.Handle();
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
        TypeInto(edit, L"Täg");
        EXPECT_EQ(wizard->FlatEditFinishJobName.Text(), L"Tg");
        EXPECT_TRUE(wizard->NameBalloon().Visible());
        EXPECT_EQ(wizard->NameBalloon().Title(), L"Unzulässiges Zeichen");
        EXPECT_NE(wizard->NameBalloon().Text().find(L"- . _"), std::wstring::npos);
        // The next key takes the balloon away; allowed characters raise none.
        user_input::PressKey(edit, VK_END);
        EXPECT_FALSE(wizard->NameBalloon().Visible());
        TypeInto(edit, L"liche 2");
        EXPECT_EQ(wizard->FlatEditFinishJobName.Text(), L"Tgliche 2");
        EXPECT_FALSE(wizard->NameBalloon().Visible());
        while (wizard->Visible()) wizard->ButtonBack.Click();
    });
}

// Names that differ in letter case only are one job: in the clash question, the list and the store.
TEST_F(Wizard, NamesDifferingInCaseAreOneJob)
{
    Start(Files("", ""));
    SaveJob(L"Wochenjob", folder / L"w.reg");
    answers = {IDYES};
    SaveJob(L"wochenjob", folder / L"v.reg");
    ASSERT_EQ(boxes.size(), 1u) << "the clash question";
    EXPECT_EQ(JobRows(), std::vector<std::wstring>{L"wochenjob"});
    EXPECT_EQ(ProgramText(kJob + L"wochenjob", L"SaveTo"), folder / L"v.reg");

    // A rename in letter case only asks nothing and leaves one row.
    boxes.clear();
    main.JobPanel.ListViewJobs.Select(0);
    wizard->SeamShowModal = [&] { Finish(L"WOCHENJOB", folder / L"v.reg"); };
    ::SendMessageW(main.JobPanel.Handle(), WM_COMMAND, TJobListPanel::kSpeedButtonJobsEdit, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(JobRows(), std::vector<std::wstring>{L"WOCHENJOB"});

    // Deleting the one row leaves neither row nor job.
    answers = {IDYES};
    main.JobPanel.ListViewJobs.Select(0);
    ::SendMessageW(main.JobPanel.Handle(), WM_COMMAND, TJobListPanel::kSpeedButtonJobsDelete, 0);
    EXPECT_TRUE(JobRows().empty());
    EXPECT_TRUE(TJobStore().JobNames().empty());
}

// "Fertig" refuses a target that every run would refuse, with the run's own reason.
TEST_F(Wizard, ATargetNoRunCouldWriteIsRefusedWithTheRunsReason)
{
    Start(Files("", ""));
    ::CreateDirectoryW((folder / L"Ordner").c_str(), nullptr);
    struct Case {
        std::wstring target;
        std::wstring reason;
    };
    const std::wstring f = folder.Path();
    const Case cases[] = {
        {L"C:", L"Das Sicherungsziel „C:“ ist kein vollständiger Pfad mit Laufwerk oder Netzwerkfreigabe."},
        {L"C:x.reg", L"Das Sicherungsziel „C:x.reg“ ist kein vollständiger Pfad mit Laufwerk oder Netzwerkfreigabe."},
        {f + L"\\Ordner", L"Das Sicherungsziel „" + f + L"\\Ordner“ ist ein Ordner, keine Datei."},
        {f + L"\\CON", L"Das Sicherungsziel „" + f + L"\\CON“ ist ein Gerät von Windows, keine Datei."},
        {f + L"\\NUL.reg", L"Das Sicherungsziel „" + f + L"\\NUL.reg“ ist ein Gerät von Windows, keine Datei."},
        {f + L"\\x*.reg", L"Das Sicherungsziel „" + f + L"\\x*.reg“ enthält Zeichen, die ein Dateiname nicht enthalten darf "
                                                      L"(\\ / : * ? \" < > |)."},
        {f + L"\\a?.reg", L"Das Sicherungsziel „" + f + L"\\a?.reg“ enthält Zeichen, die ein Dateiname nicht enthalten darf "
                                                      L"(\\ / : * ? \" < > |)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.target));
        boxes.clear();
        NewJob([&] {
            wizard->AddKeyRow(Key(L"A"), true);
            FinishRefused(L"Ziel", c.target);
        });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.reason);
        EXPECT_FALSE(ProgramValueExists(kJob + L"Ziel", L"Title"));

        // A job with that target, written by another tool: its run refuses it for the same reason.
        WriteJob(L"Fremd", {c.target, {Key(L"A")}});
        try {
            main.Backup.Run(L"Fremd", true);
            ADD_FAILURE() << "the run took the target";
        } catch (const Exception& e) {
            EXPECT_EQ(ToWide(e.Message()), c.reason + L" Die Sicherung wurde nicht durchgeführt.");
        }
    }
}
