// The browser's commands in the main window under Wine with the real registry editor: export of
// the browsed key, import of a .reg file, the tree's pop-up menu and adding a key to a job. File
// dialogs and message boxes are answered by the test; the editor's start goes through a seam that
// records it (and looks at the windows while the editor runs) before starting the real one.
#include "BackupTestSupport.h"
#include "BrowserInput.h"
#include "MainWindowFixture.h"
#include "PumpUntil.h"
#include "TestKey.h"
#include "common/Text.h"
#include "export/UnitProgress.h"
#include "shell/UnitMain.h"
#include "store/JobStore.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/WinText.h"

#include <gtest/gtest.h>

namespace {

struct Start {
    std::wstring program, parameter;
    WORD show = 0;
    bool mainEnabled = true, isBackup = false, trayAnimating = false, timerBackup = true, progressVisible = false;
    std::wstring progressLabel{}, progressButton{};
};

const std::wstring kNotMade = L"Der Registry-Export konnte nicht erfolgreich erstellt werden!";
const std::wstring kFailed = L"Der Registry-Export konnte nicht erstellt werden!";

class BrowserCommands : public ::testing::Test {
protected:
    BrowserCommands()
    {
        ProgramUnderTest::ResetProgramKey();
        progress = CreateMainWithProgress(main);
        main.StartTimerBackup();
        SetMessageBoxHook([this](HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
            boxes.push_back({text, caption, flags});
            return (flags & MB_TYPEMASK) == MB_YESNO ? reply : IDOK;
        });
        browser().SaveDialogExport.SetFunction([this](HWND, const TFileDialogRequest& r) {
            requests.push_back(r);
            return answer;
        });
        browser().OpenDialogImport.SetFunction([this](HWND, const TFileDialogRequest& r) {
            requests.push_back(r);
            return answer;
        });
        browser().Seams.startEditor = [this](const std::wstring& program, const std::wstring& parameter, WORD show,
                                             const WaitPolicy& wait) {
            Start s{program, parameter, show};
            s.mainEnabled = ::IsWindowEnabled(main.Handle()) != FALSE;
            s.isBackup = main.IsBackup;
            s.trayAnimating = main.TrayAnimating();
            s.timerBackup = main.Scheduler.Enabled();
            s.progressVisible = progress->Visible();
            s.progressLabel = progress->StepText();
            s.progressButton = progress->ButtonText();
            starts.push_back(s);
            if (editor) return editor(program, parameter, show, wait);
            return ShellExecuteAndWait(L"open", L"regedit.exe", parameter, L"", SW_HIDE, true, wait);
        };
    }
    ~BrowserCommands() override
    {
        SetMessageBoxHook({});
        ProgramUnderTest::ResetProgramKey();
    }

    TRegistryBrowser& browser() { return main.Browser; }
    std::wstring Path(const std::wstring& sub = L"") const { return L"HKEY_CURRENT_USER\\" + keys.Join(sub); }
    static std::wstring Text(const Bytes& bytes)
    {
        return bytes.size() < 2 ? std::wstring() : std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    }
    // The main window, tray and scheduler as before the command.
    void ExpectRestored()
    {
        EXPECT_TRUE(::IsWindowEnabled(main.Handle()));
        EXPECT_FALSE(main.IsBackup);
        EXPECT_FALSE(main.TrayAnimating());
        EXPECT_TRUE(main.Scheduler.Enabled());
        EXPECT_FALSE(progress->Visible());
        EXPECT_EQ(progress->ButtonText(), L"OK");
    }
    // "Importieren" clicked as a user clicks it in the browser's toolbar: the file dialog's answer
    // is `answer`, message boxes are recorded and a question is answered `reply`.
    void ClickImport()
    {
        const TBounds b = browser().CoolBarMain.ButtonBounds(TRegistryBrowser::kSpeedButtonRegImport);
        POINT at{b.x + b.width / 2, b.y + b.height / 2};
        ::MapWindowPoints(browser().Handle(), browser().CoolBarMain.ToolBarHandle(), &at, 1);
        const std::size_t asked = requests.size();
        browser_input::PostClick(browser().CoolBarMain.ToolBarHandle(), at);
        PumpUntil(application, [&] { return requests.size() > asked; });
        ASSERT_GT(requests.size(), asked) << "the click reached no file dialog";
    }
    std::vector<std::wstring> SubmenuTexts()
    {
        std::vector<std::wstring> texts;
        HMENU sub = ::GetSubMenu(browser().PopupRegistry(), 0);
        for (int i = 0; sub && i < ::GetMenuItemCount(sub); ++i) {
            wchar_t text[256] = {};
            ::GetMenuStringW(sub, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
            texts.push_back(::GetMenuState(sub, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR ? L"-" : text);
        }
        return texts;
    }

    TApplication application;
    TFormMain main{false};
    TFormProgress* progress = nullptr;
    TestKey keys{L"BrowserCommands"};
    TestFolder folder;
    std::optional<std::wstring> answer; // the file dialogs' answer
    std::vector<TFileDialogRequest> requests;
    std::vector<Start> starts;
    std::vector<Box> boxes;
    int reply = IDYES; // the answer to a question
    std::function<int(const std::wstring&, const std::wstring&, WORD, const WaitPolicy&)> editor;
};

} // namespace

// The key selected in the tree, a root-key node, and a path typed into the address box without
// "GoTo": each is exported by the real editor, hidden, into the chosen file; meanwhile the program
// is busy as during a backup run, afterwards all is as before.
TEST_F(BrowserCommands, ExportOfTheBrowsedKey)
{
    keys.SetText(L"a", L"1", REG_SZ, L"A");
    keys.SetText(L"b", L"2", REG_SZ, L"B");
    struct Case {
        const char* what;
        std::function<void()> browse;
        std::wstring key;
    };
    const Case cases[] = {
        {"selected key", [&] { browser().BrowseKey(Path(L"A"), false); }, Path(L"A")},
        {"root-key node", [&] { browser().BrowseKey(L"HKEY_CURRENT_CONFIG", false); }, L"HKEY_CURRENT_CONFIG"},
        {"typed without GoTo",
         [&] {
             browser().BrowseKey(Path(L"A"), false);
             browser().FlatComboBoxAddress.SetText(Path(L"B"));
         },
         Path(L"B")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.browse();
        starts.clear();
        const std::wstring file = folder / L"export.reg";
        answer = file;
        browser().Exportieren1Click();
        ASSERT_EQ(starts.size(), 1u);
        const Start& s = starts[0];
        EXPECT_EQ(s.program, L"regedit.exe");
        EXPECT_EQ(s.show, SW_HIDE);
        EXPECT_EQ(s.parameter, L"/e \"" + file + L".tessarel-neu\" \"" + c.key + L"\"");
        EXPECT_FALSE(s.mainEnabled);
        EXPECT_TRUE(s.isBackup);
        EXPECT_TRUE(s.trayAnimating);
        EXPECT_FALSE(s.timerBackup);
        EXPECT_TRUE(s.progressVisible);
        EXPECT_EQ(s.progressLabel, c.key);
        EXPECT_EQ(s.progressButton, L"Abbrechen");
        const std::wstring exported = Text(ReadAll(file));
        EXPECT_EQ(exported.rfind(L"Windows Registry Editor Version 5.00\r\n\r\n[" + c.key + L"]", 0), 0u);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"export.reg"});
        ExpectRestored();
        ::DeleteFileW(file.c_str());
    }
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].title, L"Registry-Backup exportieren");
    EXPECT_EQ(requests[0].defaultExtension, L"reg");
    ASSERT_EQ(requests[0].filters.size(), 1u);
    EXPECT_EQ(requests[0].filters[0].name, L"Registry-Exporte (*.reg)");
    EXPECT_EQ(requests[0].filters[0].pattern, L"*.reg");
}

// Every way an export can fail says so with its text and the reason below it, keeps an existing
// file as it was and restores the window, the tray and the scheduler.
TEST_F(BrowserCommands, FailedExportsAreReportedAndKeepTheOldFile)
{
    keys.SetText(L"a", L"1", REG_SZ, L"A");
    // Any program can give a key a name with a line break; the editor writes its key line broken.
    keys.SetText(L"b", L"2", REG_SZ, L"Eltern\\Gut");
    keys.CreateSub(L"Eltern\\Zeile 1\nZeile 2");
    const std::wstring file = folder / L"alt.reg";
    const Bytes old = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[alt]\r\n\r\n");
    struct Case {
        const char* what;
        std::wstring typed;    // the address box's text
        bool locked;           // the existing file is held open without leave to replace it
        bool editorFails;      // the editor cannot be started
        std::wstring message;  // the message box's text
        std::wstring reason;   // the reason below it
        std::size_t editorStarts;
    };
    const Case cases[] = {
        {"the key does not exist", Path(L"fehlt"), false, false, kNotMade,
         L"Der Schlüssel wurde nicht exportiert (er fehlt oder ist nicht lesbar).", 1},
        {"the old file cannot be replaced", Path(L"A"), true, false, kNotMade,
         L"Die bisherige Datei „" + file + L"“ konnte nicht ersetzt werden.", 1},
        {"the editor cannot be started", Path(L"A"), false, true, kNotMade,
         L"Der Registrierungs-Editor konnte nicht gestartet werden.", 1},
        {"a subkey's name holds a line break", Path(L"Eltern"), false, false, kNotMade,
         L"Der Schlüssel „" + Path(L"Eltern") + L"\\Zeile 1⏎Zeile 2“ enthält einen Zeilenumbruch (⏎) im Namen. Der "
         L"Registrierungs-Editor schreibt ihn so, dass die Exportdatei nicht wieder importiert werden kann. Sichern Sie statt "
         L"des übergeordneten Schlüssels dessen übrige Unterschlüssel einzeln.", 1},
        {"a quote in the typed path", Path(L"A\"B"), false, false, kFailed,
         L"Der Pfad „" + Path(L"A\"B") + L"“ enthält ein Anführungszeichen und kann dem Registrierungs-Editor nicht übergeben werden.", 0},
        {"an empty typed path (the whole registry)", L"", false, false, kFailed, L"Der Schlüsselpfad ist leer.", 0},
        {"an abbreviated root", L"HKCU\\Software", false, false, kFailed,
         L"Der Schlüsselpfad „HKCU\\Software“ beginnt nicht mit dem vollen Namen eines Stammschlüssels (HKEY_CLASSES_ROOT, "
         L"HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS oder HKEY_CURRENT_CONFIG).", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(file, old);
        browser().BrowseKey(Path(L"A"), false);
        browser().FlatComboBoxAddress.SetText(c.typed);
        UniqueFile holder;
        if (c.locked)
            holder.reset(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        editor = c.editorFails ? [](const std::wstring&, const std::wstring&, WORD, const WaitPolicy&) { return -1; }
                               : decltype(editor)();
        starts.clear();
        boxes.clear();
        answer = file;
        browser().Exportieren1Click();
        holder.reset();
        EXPECT_EQ(starts.size(), c.editorStarts);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message + L"\r\n\r\n" + c.reason);
        EXPECT_EQ(boxes[0].caption, L"Registry-Export");
        EXPECT_EQ(boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(ReadAll(file), old);
        EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"alt.reg"});
        ExpectRestored();
    }
}

// A cancelled file dialog does nothing else; "Abbrechen" ends a hung editor and leaves the file.
TEST_F(BrowserCommands, CancelledDialogsAndACancelledExport)
{
    browser().BrowseKey(L"HKEY_CURRENT_CONFIG", false);
    answer.reset();
    browser().Exportieren1Click();
    browser().SpeedButtonRegImportClick();
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(boxes.empty());
    ExpectRestored();

    const std::wstring file = folder / L"x.reg";
    answer = file;
    editor = [&](const std::wstring&, const std::wstring&, WORD, const WaitPolicy& wait) {
        progress->ButtonCancelClick(); // as the user would, while the editor hangs
        return wait.stop && wait.stop() ? -1 : 0;
    };
    browser().Exportieren1Click();
    EXPECT_TRUE(boxes.empty()) << "the user stopped it";
    EXPECT_TRUE(folder.Names().empty());
    ExpectRestored();
}

// "Importieren": the file is read first, then the real editor imports it silently after the
// user's "Ja"; the tree is read afresh, and the registry read again shows the import complete.
// Under WOW64 the launcher from the program folder does it, hidden, with the same argument.
TEST_F(BrowserCommands, ImportReachesTheRegistryAndRefreshesTheTree)
{
    const std::wstring file = folder / L"import.reg";
    WriteAll(file, Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[" + Path(L"Importiert") + L"]\r\n\"x\"=\"y\"\r\n\r\n"));
    browser().BrowseKey(Path(), false);
    answer = file;
    ClickImport();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, L"regedit.exe");
    EXPECT_EQ(starts[0].parameter, L"/s \"" + file + L"\"");
    EXPECT_EQ(requests.back().title, L"Registry-Backup importieren");
    EXPECT_TRUE(keys.HasSub(L"Importiert"));
    for (HTREEITEM root : browser().Tree.RootNodes()) EXPECT_FALSE(browser().Tree.Loaded(root));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, L"Die Datei „" + file + L"“ wurde importiert.");
    EXPECT_EQ(boxes[1].caption, L"Registry-Import");

    keys.SetText(L"x", L"anders", REG_SZ, L"Importiert");
    main.Backup.Seams.isWow64 = [] { return true; };
    editor = [&](const std::wstring&, const std::wstring& parameter, WORD, const WaitPolicy& wait) {
        return ShellExecuteAndWait(L"open", L"regedit.exe", parameter, L"", SW_HIDE, true, wait);
    };
    ClickImport();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].program, main.MyPath + L"hivekeep64.exe");
    EXPECT_EQ(starts[1].show, SW_HIDE);
    EXPECT_EQ(starts[1].parameter, L"/s \"" + file + L"\"");
    EXPECT_EQ(keys.GetRaw(L"x", L"Importiert")->data, (std::vector<BYTE>{'y', 0, 0, 0}));
    // An export too goes through the launcher, with the same argument text.
    answer = folder / L"aus.reg";
    browser().Exportieren1Click();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[2].program, main.MyPath + L"hivekeep64.exe");
    EXPECT_EQ(starts[2].show, SW_HIDE);
    EXPECT_EQ(starts[2].parameter.rfind(L"/e \"" + folder / L"aus.reg", 0), 0u);
}

// The look before an import, file by file against the same keys: a faulty file is refused with
// its line and never reaches the editor; otherwise the question says what the import changes
// (deleted keys first, as a warning with "Nein" as its default) and only "Ja" starts the editor;
// a file that changes nothing is only reported; an import the registry does not show is reported.
TEST_F(BrowserCommands, ImportLooksAtTheFileFirst)
{
    struct Case {
        const char* what;
        std::wstring lines; // after the header; "~" is the test key's path
        int reply;          // the answer to a question
        std::vector<std::wstring> shown; // each in the first box
        UINT icon;
        bool started;
        std::function<void()> after; // checks of the registry after it
    };
    const std::wstring cut = L"[~]\r\n\"Neu\"=\"1\"\r\n\"Bin\"=hex:01,02,03,\\\r\n  04,0";
    const std::wstring deletes = L"[-~\\Alt]\r\n[~]\r\n\"Neu\"=\"1\"\r\n";
    auto unchanged = [this, before = std::optional<KeyTree>()]() mutable {
        EXPECT_FALSE(keys.HasSub(L"Neu"));
        EXPECT_TRUE(keys.HasSub(L"Alt"));
        EXPECT_FALSE(keys.GetRaw(L"Neu"));
        EXPECT_EQ(keys.GetRaw(L"Zahl")->data, (std::vector<BYTE>{1, 0, 0, 0}));
    };
    const std::vector<Case> cases = {
        {"a file cut inside a binary value", cut, IDYES, {L"kann nicht importiert werden!", L"Zeile 6: "}, MB_ICONERROR,
         false, unchanged},
        {"a value line the parser refuses", L"[~]\r\n\"Zahl\" = dword:00000002\r\n", IDYES, {L"Zeile 4: "}, MB_ICONERROR,
         false, unchanged},
        {"a key deleted, answered Nein", deletes, IDNO,
         {L"Achtung! Die Datei löscht 1 Schlüssel mit allem darin:\r\n    " + Path(L"Alt") +
              L" (mit 1 Unterschlüssel und 3 Werten)\r\n",
          L"Neue Werte: 1\r\n    " + Path() + L": „Neu“\r\n"},
         MB_ICONWARNING | MB_DEFBUTTON2, false, unchanged},
        {"a key deleted, answered Ja", deletes, IDYES, {L"Achtung! Die Datei löscht 1 Schlüssel"},
         MB_ICONWARNING | MB_DEFBUTTON2, true,
         [this] {
             EXPECT_FALSE(keys.HasSub(L"Alt"));
             EXPECT_EQ(keys.GetRaw(L"Neu")->data, (std::vector<BYTE>{'1', 0, 0, 0}));
         }},
        {"values added, changed and deleted, a key created",
         L"[~]\r\n\"Zahl\"=dword:00000002\r\n\"Text\"=-\r\n\"Neu\"=\"1\"\r\n[~\\Neu]\r\n@=hex:00\r\n\"Bleibt\"=\"b\"\r\n",
         IDYES,
         {L"Neue Schlüssel: 1\r\n    " + Path(L"Neu") + L"\r\n",
          L"Neue Werte: 3\r\n    " + Path() + L": „Neu“\r\n    " + Path(L"Neu") + L": „(Standard)“\r\n",
          L"Geänderte Werte: 1\r\n    " + Path() + L": „Zahl“\r\n", L"Gelöschte Werte: 1\r\n    " + Path() + L": „Text“\r\n"},
         MB_ICONQUESTION, true,
         [this] {
             EXPECT_EQ(keys.GetRaw(L"Zahl")->data, (std::vector<BYTE>{2, 0, 0, 0}));
             EXPECT_FALSE(keys.GetRaw(L"Text"));
             EXPECT_EQ(keys.GetRaw(L"", L"Neu")->data, (std::vector<BYTE>{0}));
             EXPECT_TRUE(keys.HasSub(L"Alt")) << "an import merges";
         }},
        {"nothing changes", L"[~]\r\n\"Zahl\"=dword:00000001\r\n", IDYES, {L"würde nichts ändern: die Registry enthält ihre 1 Wert"},
         MB_ICONINFORMATION, false, unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys.SetDword(L"Zahl", 1);
        keys.SetText(L"Text", L"t");
        ::RegDeleteValueW(keys.Handle(), L"Neu");
        ::RegDeleteTreeW(keys.Handle(), L"Neu");
        keys.SetText(L"a", L"1", REG_SZ, L"Alt");
        keys.SetText(L"b", L"2", REG_SZ, L"Alt");
        keys.SetText(L"c", L"3", REG_SZ, L"Alt\\Tief");
        std::wstring lines = c.lines;
        for (std::size_t at; (at = lines.find(L'~')) != std::wstring::npos;) lines.replace(at, 1, Path());
        const std::wstring file = folder / L"datei.reg";
        WriteAll(file, Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n" + lines));
        answer = file;
        boxes.clear();
        starts.clear();
        reply = c.reply;
        ClickImport();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].caption, L"Registry-Import");
        EXPECT_EQ(boxes[0].flags & (MB_ICONMASK | MB_DEFMASK), c.icon);
        for (const std::wstring& text : c.shown) EXPECT_NE(boxes[0].text.find(text), std::wstring::npos) << boxes[0].text;
        EXPECT_EQ(boxes[0].text.find(L"„" + file + L"“") != std::wstring::npos, true);
        EXPECT_EQ(starts.size(), c.started ? 1u : 0u);
        if (c.started) {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[1].text, L"Die Datei „" + file + L"“ wurde importiert.");
        } else {
            EXPECT_EQ(boxes.size(), 1u);
        }
        c.after();
    }

    // An editor that imported nothing: the registry read again says what is missing.
    const std::wstring file = folder / L"datei.reg";
    WriteAll(file, Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[" + Path(L"Neu") + L"]\r\n\"n\"=\"1\"\r\n"));
    boxes.clear();
    reply = IDYES;
    editor = [](const std::wstring&, const std::wstring&, WORD, const WaitPolicy&) { return 0; };
    ClickImport();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, L"Die Datei „" + file + L"“ wurde nicht vollständig importiert!\r\n\r\nNicht wie in der Datei: 1\r\n    " +
                                 Path(L"Neu") + L"\r\n");
    EXPECT_EQ(boxes[1].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
}

// The tree's pop-up menu: nothing for "Arbeitsplatz"; "&Neuer Auftrag", a separator and one entry
// per job, rebuilt on every opening.
TEST_F(BrowserCommands, PopupMenuListsTheJobsOnce)
{
    browser().TreeViewReg.Select(browser().Tree.Top());
    EXPECT_FALSE(browser().PopupRegistryPopup());
    EXPECT_EQ(::GetMenuItemCount(browser().PopupRegistry()), 0);

    browser().BrowseKey(L"HKEY_USERS", false);
    ASSERT_TRUE(browser().PopupRegistryPopup());
    EXPECT_EQ(::GetMenuItemCount(browser().PopupRegistry()), 3);
    wchar_t text[64] = {};
    ::GetMenuStringW(browser().PopupRegistry(), 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&Hinzufügen zu...");
    ::GetMenuStringW(browser().PopupRegistry(), 2, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&Exportieren...");
    EXPECT_EQ(SubmenuTexts(), (std::vector<std::wstring>{L"&Neuer Auftrag", L"-"}));

    for (const wchar_t* job : {L"Erster", L"Zweiter", L"Dritter"}) WriteJob(job, {folder / L"x.reg", {Path()}});
    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_TRUE(browser().PopupRegistryPopup());
        std::vector<std::wstring> texts = SubmenuTexts();
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[0], L"&Neuer Auftrag");
        std::vector<std::wstring> jobs(texts.begin() + 2, texts.end());
        std::sort(jobs.begin(), jobs.end());
        EXPECT_EQ(jobs, (std::vector<std::wstring>{L"Dritter", L"Erster", L"Zweiter"}));
    }
}

// Adding the browsed key to a job: REG_DWORD 1, also over an existing 0, and the message names
// both. Only a whole key path that exists is added, by the export's rule; a job deleted meanwhile
// is not made again as a key without values.
TEST_F(BrowserCommands, AddToJobTakesOnlyAKeyThatExists)
{
    const auto keyValue = [](const std::wstring& job, const std::wstring& name) {
        DWORD value = 7, size = sizeof value, type = 0;
        const LONG rc = ::RegGetValueW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + JobSub(job) + L"\\Keys").c_str(),
                                       name.c_str(), RRF_RT_ANY, &type, &value, &size);
        return rc == ERROR_SUCCESS && type == REG_DWORD ? std::optional<DWORD>(value) : std::nullopt;
    };
    keys.CreateSub(L"A");
    WriteJob(L"Job", {folder / L"x.reg", {}});
    SetProgramDword(JobSub(L"Job") + L"\\Keys", Path(L"A"), 0);
    browser().BrowseKey(Path(), false);
    browser().FlatComboBoxAddress.SetText(Path(L"A")); // typed
    browser().PopupRegistryItemClick(L"Job");
    EXPECT_EQ(keyValue(L"Job", Path(L"A")), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Der Schlüssel „" + Path(L"A") + L"“ wurde dem Auftrag „Job“ erfolgreich hinzugefügt!");
    EXPECT_EQ(boxes[0].caption, L"Tessarel");
    EXPECT_EQ(boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));

    // A root is a key of its own.
    browser().BrowseKey(L"HKEY_USERS", false);
    browser().PopupRegistryItemClick(L"Job");
    EXPECT_EQ(keyValue(L"Job", L"HKEY_USERS"), 1u);
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + JobSub(L"Job") + L"\\Keys").c_str(), L"HKEY_USERS");

    struct Case {
        const char* what;
        std::wstring address;
        std::wstring job;
        std::wstring reason;
    };
    const Case cases[] = {
        {"no path", L"kein Pfad", L"Job", L""},
        {"a path GoTo reached in part", Path(L"A\\fehlt\\tiefer"), L"Job", L"Der Schlüssel fehlt oder ist nicht lesbar."},
        {"an abbreviated root", L"HKCU\\Software", L"Job", L""},
        {"empty", L"", L"Job", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        browser().FlatComboBoxAddress.SetText(c.address);
        browser().PopupRegistryItemClick(c.job);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.starts_with(L"Der Schlüssel konnte dem Auftrag nicht hinzugefügt werden!\r\n\r\n"));
        if (!c.reason.empty()) {
            EXPECT_TRUE(boxes[0].text.ends_with(c.reason)) << testing::PrintToString(boxes[0].text);
        }
        EXPECT_EQ(boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(ProgramValueNames(JobSub(L"Job") + L"\\Keys"), std::vector<std::wstring>{Path(L"A")});
    }

    browser().FlatComboBoxAddress.SetText(Path(L"A"));
    boxes.clear();
    EXPECT_THROW(browser().PopupRegistryItemClick(L"Weg"), Exception);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(keyValue(L"Weg", Path(L"A")), std::nullopt);
    EXPECT_TRUE(TJobStore().JobNames() == std::vector<std::wstring>{L"Job"});
}

// The tree's pop-up menu as the user opens it. A right-click on a node other than the selected
// one selects it first, so "&Exportieren..." exports the node pointed at; the menu key opens the
// menu beside the selected node.
TEST_F(BrowserCommands, TreePopupMenuActsOnTheNodeUnderTheMouse)
{
    using namespace browser_input;
    keys.SetText(L"a", L"1", REG_SZ, L"A");
    keys.SetText(L"b", L"2", REG_SZ, L"B");
    ::ShowWindow(main.Handle(), SW_SHOWNOACTIVATE);
    TTreeView& tree = browser().TreeViewReg;
    const HWND treeWindow = tree.Handle();
    browser().BrowseKey(Path(L"A"), false);
    const HTREEITEM b = tree.FindChild(tree.Parent(tree.Selected()), L"B");
    ASSERT_TRUE(b);

    const std::wstring file = folder / L"rechts.reg";
    answer = file;
    const auto menu = WithPopupMenu(
        [&] {
            PostClick(treeWindow, NodeCentre(treeWindow, b), true);
            application.ProcessMessages();
        },
        [](HWND menu) { ::PostMessageW(menu, WM_CHAR, L'e', 1); }); // "&Exportieren..."
    ASSERT_TRUE(menu) << "no pop-up menu";
    ASSERT_EQ(starts.size(), 1u) << "no export";
    EXPECT_EQ(starts[0].parameter, L"/e \"" + file + L".tessarel-neu\" \"" + Path(L"B") + L"\"");
    EXPECT_EQ(Text(ReadAll(file)).rfind(L"Windows Registry Editor Version 5.00\r\n\r\n[" + Path(L"B") + L"]", 0), 0u);
    EXPECT_TRUE(boxes.empty());
    application.ProcessMessages();
    EXPECT_EQ(tree.Selected(), b);
    EXPECT_EQ(browser().FlatComboBoxAddress.Text(), Path(L"B"));

    // The node is listed once the menu has closed.
    EXPECT_EQ(ProgramText(L"", L"LastKey"), Path(L"B"));

    // The menu key and Shift+F10: beside the selected node, not at the tree's corner.
    struct Key {
        const char* what;
        UINT down, up;
        WPARAM key;
        bool shift;
    };
    const Key menuKeys[] = {{"menu key", WM_KEYDOWN, WM_KEYUP, VK_APPS, false},
                            {"Shift+F10", WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F10, true}};
    for (const Key& k : menuKeys) {
        SCOPED_TRACE(k.what);
        BYTE state[256] = {};
        ::GetKeyboardState(state);
        state[VK_SHIFT] = k.shift ? 0x80 : 0;
        ::SetKeyboardState(state);
        const auto keyMenu = WithPopupMenu(
            [&] {
                ::PostMessageW(treeWindow, k.down, k.key, 1);
                ::PostMessageW(treeWindow, k.up, k.key, 0xC0000001);
                application.ProcessMessages();
            },
            [](HWND menu) { PostKey(menu, VK_ESCAPE); });
        state[VK_SHIFT] = 0;
        ::SetKeyboardState(state);
        ASSERT_TRUE(keyMenu) << "no pop-up menu";
        RECT node = NodeRect(treeWindow, b);
        ::MapWindowPoints(treeWindow, HWND_DESKTOP, reinterpret_cast<POINT*>(&node), 2);
        EXPECT_GE(keyMenu->left, node.left);
        EXPECT_LE(keyMenu->left, node.right);
        EXPECT_GE(keyMenu->top, node.top);
        EXPECT_LE(keyMenu->top, node.bottom + 4);
    }
    EXPECT_EQ(starts.size(), 1u);
}
