// Backup runs in process: the main window and the progress window of this test program run real
// jobs through the real registry editor under Wine. The editor's start goes through a seam that
// records it (and looks at the windows while the run waits for it) before starting the editor.
#include "BackupTestSupport.h"
#include "MainWindowFixture.h"
#include "Later.h"
#include "TestKey.h"
#include "common/Exception.h"
#include "common/Text.h"
#include "export/BackupRules.h"
#include "export/FileStreams.h"
#include "export/UnitProgress.h"
#include "store/JobStore.h"
#include "shell/UnitMain.h"
#include "win/Application.h"
#include "win/Clock.h"
#include "win/ErrorReporter.h"
#include "win/Paths.h"
#include "win/WinText.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>

namespace {

struct ExposedMain : TFormMain {
    ExposedMain() : TFormMain(false) {}
};

// What the run looked like while it waited for an editor.
struct Start {
    std::wstring program, parameter;
    WORD show = 0;
    bool isBackup = false, trayAnimating = false, marquee = false, mainEnabled = true, progressVisible = false,
         progressPage = false, timerBackup = false;
    std::wstring label{};
};

// The process ids the editor stand-in (slow_editor.exe) wrote into its file, a line each.
std::vector<DWORD> ProcessIdsIn(const std::wstring& file)
{
    std::vector<DWORD> ids;
    DWORD id = 0;
    for (std::uint8_t c : ReadAll(file)) {
        if (c == '\n') {
            ids.push_back(id);
            id = 0;
        } else {
            id = id * 10 + (c - '0');
        }
    }
    return ids;
}

void ExpectEnded(const std::vector<DWORD>& ids)
{
    for (DWORD id : ids) {
        UniqueKernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, id));
        EXPECT_TRUE(!process || ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) << "process " << id << " still runs";
    }
}

// Clicks "Abbrechen" of the progress window once `ready` says so, asking every 50 ms while the
// run waits with its messages flowing; asks no more once it goes.
class CancelClickWhen {
public:
    CancelClickWhen(TFormProgress& progress, std::function<bool()> ready) : progress_(progress), ready_(std::move(ready))
    {
        next_ = std::make_unique<Later>(50, [this] { Ask(); });
    }

private:
    void Ask()
    {
        if (ready_()) {
            ClickProgress(progress_, TFormProgress::kButtonCancel);
            return;
        }
        next_ = std::make_unique<Later>(50, [this] { Ask(); });
    }
    TFormProgress& progress_;
    std::function<bool()> ready_;
    std::unique_ptr<Later> next_;
};

class BackupRun : public ::testing::Test {
protected:
    BackupRun()
    {
        ProgramUnderTest::ResetProgramKey();
        progress = CreateMainWithProgress(main);
        RecordMessageBoxes(boxes);
        main.Backup.Seams.startEditor = [this](const std::wstring& program, const std::wstring& parameter, WORD show,
                                              const WaitPolicy& wait) {
            Start s{program, parameter, show};
            s.isBackup = main.IsBackup;
            s.trayAnimating = main.TrayAnimating();
            s.marquee = progress->MarqueeOn();
            s.mainEnabled = ::IsWindowEnabled(main.Handle()) != FALSE;
            s.progressVisible = progress->Visible();
            s.progressPage = progress->ProgressPageVisible() && !progress->ConfirmPageVisible();
            s.timerBackup = main.Scheduler.Enabled();
            s.label = progress->StepText();
            starts.push_back(s);
            if (onStart) onStart(starts.size() - 1);
            return editor ? editor(program, parameter, show, wait)
                          : ShellExecuteAndWait(L"open", program, parameter, L"", show, true, wait);
        };
    }
    ~BackupRun() override
    {
        SetMessageBoxHook({});
        ProgramUnderTest::ResetProgramKey();
    }

    std::wstring Key(const std::wstring& sub) const { return L"HKEY_CURRENT_USER\\" + keys.Join(sub); }

    // The value names of a job's Keys subkey in the order the run takes them.
    static std::vector<std::wstring> RunOrder(const std::wstring& job) { return TJobStore().KeyPaths(job).value_or(std::vector<std::wstring>{}); }

    static std::vector<std::wstring> TempExports()
    {
        std::vector<std::wstring> found;
        for (int i = 0; i < 8; ++i) {
            const std::wstring name = TempFolder() + L"REGEXP" + std::to_wstring(i) + L".tmp";
            if (Exists(name)) found.push_back(name);
        }
        return found;
    }

    // A cancelled run of the editor stand-in: its processes ended, the old backup kept, no
    // message, nothing left beside the backup but the stand-in's file of process ids.
    void ExpectCancelledQuietly(const std::vector<DWORD>& ids, const std::wstring& target, const Bytes& old)
    {
        ExpectEnded(ids);
        EXPECT_EQ(ReadAll(target), old);
        EXPECT_TRUE(boxes.empty());
        std::vector<std::wstring> names = folder.Names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::wstring>{L"pids.txt", L"slow.reg"}));
        ExpectIdleAfterRun();
    }
    void ExpectIdleAfterRun()
    {
        EXPECT_FALSE(main.IsBackup);
        EXPECT_FALSE(main.TrayAnimating());
        EXPECT_FALSE(progress->MarqueeOn());
        EXPECT_FALSE(progress->Visible());
        EXPECT_TRUE(progress->ConfirmPageVisible());
        EXPECT_EQ(progress->ButtonText(), L"OK");
        EXPECT_TRUE(::IsWindowEnabled(main.Handle()));
        EXPECT_TRUE(TempExports().empty());
    }

    TApplication application;
    ExposedMain main;
    TFormProgress* progress = nullptr;
    TestKey keys{L"Backup"};
    TestFolder folder;
    std::vector<Start> starts;
    std::vector<Box> boxes;
    std::function<void(std::size_t)> onStart;
    std::function<int(const std::wstring&, const std::wstring&, WORD, const WaitPolicy&)> editor;
};

} // namespace

TEST_F(BackupRun, OneKeyTargetIsTheEditorsOwnFile)
{
    keys.SetText(L"Name", L"Wert \"mit\" Zeichen\\", REG_SZ, L"A");
    keys.SetDword(L"Zahl", 7, L"A\\Unter");
    const std::wstring target = folder / L"one.reg";
    WriteJob(L"One", {target, {Key(L"A")}});
    SetJobNextBackup(L"One", 12345.0);

    onStart = [&](std::size_t) { EXPECT_TRUE(TempExports().empty()); };
    EXPECT_EQ(main.Backup.Run(L"One", true), TBackupOutcome::Done);

    ASSERT_EQ(starts.size(), 1u);
    const Start& s = starts[0];
    EXPECT_EQ(s.program, L"regedit.exe");
    EXPECT_EQ(s.parameter, L"/e \"" + target + L".tessarel-neu\" \"" + Key(L"A") + L"\"");
    EXPECT_EQ(s.show, SW_HIDE);
    EXPECT_TRUE(s.isBackup);
    EXPECT_TRUE(s.trayAnimating);
    EXPECT_TRUE(s.marquee);
    EXPECT_FALSE(s.mainEnabled);
    EXPECT_TRUE(s.progressPage);
    EXPECT_EQ(s.label, Key(L"A"));

    const Bytes own = EditorExport(folder / L"reference.reg", Key(L"A"));
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(ReadAll(target), own);
    EXPECT_EQ(folder.Names().size(), 2u) << "only the target and the reference";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(JobNextBackup(L"One"), 0.0) << "no fixed time: NextBackup is 0.0";
    ExpectIdleAfterRun();
}

TEST_F(BackupRun, TwoKeysMergeIntoOneFileWithOneHeader)
{
    keys.SetText(L"x", L"1", REG_SZ, L"A");
    keys.SetDword(L"y", 2, L"B\\Tiefer");
    const std::wstring target = folder / L"two.reg";
    WriteJob(L"Two", {target, {Key(L"A"), Key(L"B")}});

    EXPECT_EQ(main.Backup.Run(L"Two", true), TBackupOutcome::Done);

    const auto order = RunOrder(L"Two");
    ASSERT_EQ(order.size(), 2u);
    ASSERT_EQ(starts.size(), 2u);
    Bytes expected = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n");
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(starts[i].parameter, L"/e \"" + TempFolder() + L"REGEXP" + std::to_wstring(i) + L".tmp\" \"" + order[i] + L"\"");
        EXPECT_EQ(starts[i].label, order[i]);
        const Bytes own = EditorExport(folder / L"reference.reg", order[i]);
        const Bytes rest = FromThirdLine(own);
        ASSERT_FALSE(rest.empty());
        expected.insert(expected.end(), rest.begin(), rest.end());
    }
    EXPECT_EQ(ReadAll(target), expected);
    EXPECT_TRUE(boxes.empty());
    ExpectIdleAfterRun();
}

// A job whose Keys subkey holds no key has nothing to back up: the previous backup stays, and the
// message says why, before any question of a scheduled run. The final steps run as after any run.
TEST_F(BackupRun, EmptyKeyListKeepsTheOldBackupAndSaysWhy)
{
    const Bytes old = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[alt]\r\n");
    const std::wstring target = folder / L"empty.reg";
    for (const bool autoMode : {true, false}) {
        SCOPED_TRACE(autoMode ? "started by the user" : "scheduled, with confirmation");
        WriteAll(target, old);
        WriteJob(L"Empty", {target, {}, 0u, 1u});
        SetJobNextBackup(L"Empty", 5.0);
        boxes.clear();
        bool asked = false;
        Later answer(300, [&] {
            if (!progress->Visible()) return;
            asked = true;
            ClickProgress(*progress, TFormProgress::kButtonCancel);
        });
        EXPECT_EQ(main.Backup.Run(L"Empty", autoMode), TBackupOutcome::Failed);
        EXPECT_FALSE(asked);
        EXPECT_TRUE(starts.empty());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, L"Der Registry-Export konnte nicht erstellt werden!\r\n\r\n"
                                 L"Der Auftrag enthält keine Schlüssel. Die bisherige Sicherung bleibt erhalten.");
        EXPECT_EQ(boxes[0].caption, L"Registry-Export");
        EXPECT_EQ(ReadAll(target), old);
        EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"empty.reg"});
        EXPECT_EQ(JobNextBackup(L"Empty"), 0.0);
        ExpectIdleAfterRun();
    }
}

TEST_F(BackupRun, WithoutKeysSubkeyNothingHappens)
{
    SetProgramText(JobSub(L"Bare"), L"SaveTo", folder / L"bare.reg");
    SetJobNextBackup(L"Bare", 5.0);
    progress->SetDecision(TRunDecision::Run);
    EXPECT_EQ(main.Backup.Run(L"Bare", false), TBackupOutcome::NotRun);
    EXPECT_EQ(progress->Decision(), TRunDecision::Undecided);
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(folder.Names().empty());
    EXPECT_EQ(JobNextBackup(L"Bare"), 5.0) << "not even the final steps run";
    EXPECT_TRUE(::IsWindowEnabled(main.Handle()));
}

// A key that does not exist: the editor writes no file. The message comes, and the previous
// backup stays as it was, with one key and with several.
TEST_F(BackupRun, MissingExportShowsTheMessageAndKeepsTheOldTarget)
{
    const Bytes old = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[alt]\r\n");
    const std::wstring target = folder / L"missing.reg";
    // With several keys of which none was exported, a file of only the header must not pass for
    // a backup either.
    const std::vector<std::vector<std::wstring>> jobs = {{Key(L"gibt es nicht")},
                                                         {Key(L"gibt es nicht"), Key(L"auch nicht")}};
    for (const auto& jobKeys : jobs) {
        SCOPED_TRACE(jobKeys.size());
        WriteAll(target, old);
        WriteJob(L"Missing", {target, jobKeys});
        starts.clear();
        boxes.clear();

        EXPECT_EQ(main.Backup.Run(L"Missing", true), TBackupOutcome::Failed);
        EXPECT_EQ(starts.size(), jobKeys.size());
        ASSERT_EQ(boxes.size(), 1u);
        // With several keys the message names each one.
        std::wstring expected = L"Der Registry-Export konnte nicht erstellt werden!";
        const std::vector<std::wstring> order = RunOrder(L"Missing");
        for (std::size_t i = 0; jobKeys.size() > 1 && i < order.size(); ++i)
            expected += (i == 0 ? L"\r\n\r\n" : L"\r\n") + order[i] +
                        L": Der Schlüssel wurde nicht exportiert (er fehlt oder ist nicht lesbar).";
        EXPECT_EQ(boxes[0].text, expected);
        EXPECT_EQ(boxes[0].caption, L"Registry-Export");
        EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR | MB_SYSTEMMODAL));
        EXPECT_EQ(ReadAll(target), old);
        EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"missing.reg"});
        ExpectIdleAfterRun();
    }
}

// The editor exits 0 even after a write it could not finish (a full drive): an export cut off in
// its hex data never replaces the backup. With one key the run fails and says why; among several
// keys the cut one is left out like a missing one.
TEST_F(BackupRun, CutOffExportsDoNotCount)
{
    keys.SetRaw(L"Daten", REG_BINARY, std::vector<BYTE>(600, 0xAB), L"A");
    keys.SetText(L"x", L"B", REG_SZ, L"B");
    const Bytes old = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[alt]\r\n");
    const std::wstring target = folder / L"cut.reg";
    // The real editor writes A's export, which is then cut off in the middle of its hex lines.
    editor = [&](const std::wstring& program, const std::wstring& parameter, WORD show, const WaitPolicy& wait) {
        const int rc = ShellExecuteAndWait(L"open", program, parameter, L"", show, true, wait);
        if (parameter.find(Key(L"A") + L"\"") != std::wstring::npos) {
            const std::size_t open = parameter.find(L'"');
            const std::wstring file = parameter.substr(open + 1, parameter.find(L'"', open + 1) - open - 1);
            Bytes bytes = ReadAll(file);
            bytes.resize(bytes.size() * 3 / 5 / 2 * 2);
            WriteAll(file, bytes);
        }
        return rc;
    };
    auto text = [](const Bytes& bytes) {
        return bytes.size() < 2 ? std::wstring() : std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    };

    WriteAll(target, old);
    WriteJob(L"Cut", {target, {Key(L"A")}});
    EXPECT_EQ(main.Backup.Run(L"Cut", true), TBackupOutcome::Failed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(L"Der Registry-Export konnte nicht erstellt werden!", 0), 0u);
    EXPECT_NE(boxes[0].text.find(L"unvollständig"), std::wstring::npos) << Utf16ToUtf8(ToU16(boxes[0].text));
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"cut.reg"});
    ExpectIdleAfterRun();

    boxes.clear();
    WriteJob(L"Cut", {target, {Key(L"A"), Key(L"B")}});
    EXPECT_EQ(main.Backup.Run(L"Cut", true), TBackupOutcome::Partial);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(main.Backup.MissingKeys().size(), 1u);
    EXPECT_EQ(main.Backup.MissingKeys()[0].key, ToU16(Key(L"A")));
    EXPECT_NE(main.Backup.MissingKeys()[0].reason.find(u"unvollständig"), std::u16string::npos);
    const std::wstring merged = text(ReadAll(target));
    EXPECT_NE(merged.find(L"[" + Key(L"B") + L"]"), std::wstring::npos);
    EXPECT_EQ(merged.find(L"[" + Key(L"A") + L"]"), std::wstring::npos) << "the cut export is left out";
    ExpectIdleAfterRun();
}

// Drives that fill up during a run (a tmpfs of 128 KiB as drive S:): the editor exits 0 after a
// write it could not finish, and a merged file may not fit. The previous backup is never replaced,
// and nothing of the run is left on the drive.
TEST_F(BackupRun, FullDrivesNeverReplaceTheBackup)
{
    if (!SmallDriveReady()) GTEST_SKIP() << "no small drive S: (tools/wine-env.sh mounts it when run as root)";
    // Its export (hex text in UTF-16) is about six times the data: more than the whole drive.
    keys.SetRaw(L"Daten", REG_BINARY, std::vector<BYTE>(48 * 1024, 0xAB), L"Big");
    keys.SetText(L"x", L"klein", REG_SZ, L"Small");
    const Bytes old = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[alt]\r\n");
    wchar_t savedTemp[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"TEMP", savedTemp, MAX_PATH);

    struct Case {
        const char* what;
        bool targetOnDrive, tempOnDrive;
        std::vector<std::wstring> keys;
        bool throws; // a failed write of the merged file fails the run through the error reporter
    };
    const Case cases[] = {
        {"target drive full, one key", true, false, {Key(L"Big")}, false},
        {"temporary folder full, two keys", false, true, {Key(L"Big"), Key(L"Small")}, false},
        {"merged file does not fit", true, false, {Key(L"Big"), Key(L"Small")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder small(kSmallDrive);
        const std::wstring target = (c.targetOnDrive ? small : folder) / L"voll.reg";
        WriteAll(target, old);
        if (c.tempOnDrive) ::SetEnvironmentVariableW(L"TEMP", small.Path().c_str());
        WriteJob(L"Voll", {target, c.keys});
        boxes.clear();
        if (c.throws) {
            EXPECT_THROW(main.Backup.Run(L"Voll", true), Exception);
        } else {
            EXPECT_EQ(main.Backup.Run(L"Voll", true), TBackupOutcome::Failed);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.rfind(L"Der Registry-Export konnte nicht erstellt werden!", 0), 0u);
        }
        ::SetEnvironmentVariableW(L"TEMP", savedTemp);
        EXPECT_EQ(ReadAll(target), old);
        EXPECT_EQ(small.Names(), c.targetOnDrive ? std::vector<std::wstring>{L"voll.reg"} : std::vector<std::wstring>{});
        EXPECT_LE(folder.Names().size(), 1u);
        ExpectIdleAfterRun();
    }
}

// A subkey whose name holds a line break (any program can create one) makes the editor write its
// key line broken in two. The export does not count, the previous backup stays, and the message
// names that subkey, its line break shown as "⏎" (among several keys: RoundTrip). Backing up the
// parent's other subkeys instead, as the help advises, gives a complete backup.
TEST_F(BackupRun, KeyNameWithALineBreakIsNamedAndTheOldBackupKept)
{
    keys.SetText(L"x", L"1", REG_SZ, L"Eltern\\Gut");
    keys.CreateSub(L"Eltern\\Zeile 1\nZeile 2");
    keys.SetText(L"y", L"2", REG_SZ, L"Anderer");
    const std::wstring named = L"Der Schlüssel „" + Key(L"Eltern") + L"\\Zeile 1⏎Zeile 2“ enthält einen Zeilenumbruch (⏎) im Namen.";
    const Bytes old = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[alt]\r\n");
    const std::wstring target = folder / L"umbruch.reg";

    WriteAll(target, old);
    WriteJob(L"Eltern", {target, {Key(L"Eltern")}});
    EXPECT_EQ(main.Backup.Run(L"Eltern", true), TBackupOutcome::Failed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(L"Der Registry-Export konnte nicht erstellt werden!\r\n\r\n" + named, 0), 0u)
        << Utf16ToUtf8(ToU16(boxes[0].text));
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"umbruch.reg"});
    ExpectIdleAfterRun();

    // The siblings instead of the parent.
    boxes.clear();
    WriteJob(L"Geschwister", {target, {Key(L"Eltern\\Gut"), Key(L"Anderer")}});
    EXPECT_EQ(main.Backup.Run(L"Geschwister", true), TBackupOutcome::Done);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(ReadAll(target), old);
    ExpectIdleAfterRun();
}

// A key path with a double quote cannot be carried to the editor: it is reported as a failed
// export and the editor is not started for it; another key of the job is still exported.
TEST_F(BackupRun, KeyPathWithAQuoteIsReportedNotPassedToTheEditor)
{
    keys.SetText(L"x", L"1", REG_SZ, L"A");
    const std::wstring quoted = Key(L"A\"B");
    const Bytes old = Utf16File(L"alt");
    const std::wstring target = folder / L"quote.reg";
    // Value names of Keys that are no key path the editor exports exactly. An empty one would
    // have it export the whole registry.
    const std::wstring invalid[] = {quoted,
                                    L"",
                                    L"HKCU\\Software",
                                    Key(L"A") + L"\\",
                                    L"\\" + Key(L"A"),
                                    L"HKEY_NIRGENDS\\Software",
                                    L"HKEY_CURRENT_USER/Software"};
    for (const std::wstring& bad : invalid) {
        SCOPED_TRACE(Utf16ToUtf8(ToU16(bad)));
        WriteAll(target, old);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + JobSub(L"Quote")).c_str());
        WriteJob(L"Quote", {target, {bad}});
        starts.clear();
        boxes.clear();
        EXPECT_EQ(main.Backup.Run(L"Quote", true), TBackupOutcome::Failed);
        EXPECT_TRUE(starts.empty());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind(L"Der Registry-Export konnte nicht erstellt werden!\r\n\r\n", 0), 0u);
        if (bad == quoted) {
            EXPECT_NE(boxes[0].text.find(L"Anführungszeichen"), std::wstring::npos) << Utf16ToUtf8(ToU16(boxes[0].text));
        }
        EXPECT_EQ(ReadAll(target), old);

        // Beside a good key: only the good one is exported, and the bad one is reported.
        boxes.clear();
        starts.clear();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + JobSub(L"Quote2")).c_str());
        WriteJob(L"Quote2", {target, {bad, Key(L"A")}});
        EXPECT_EQ(main.Backup.Run(L"Quote2", true), TBackupOutcome::Partial);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_NE(starts[0].parameter.find(L"\"" + Key(L"A") + L"\""), std::wstring::npos);
        // No message box among several keys (a scheduled run must not wait for a click): the
        // bad key is in the run's report of missing keys, with the reason.
        EXPECT_TRUE(boxes.empty());
        ASSERT_EQ(main.Backup.MissingKeys().size(), 1u);
        EXPECT_EQ(main.Backup.MissingKeys()[0].key, ToU16(bad));
        EXPECT_FALSE(main.Backup.MissingKeys()[0].reason.empty());
        Bytes expected = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n");
        const Bytes rest = FromThirdLine(EditorExport(folder / L"reference.reg", Key(L"A")));
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(ReadAll(target), expected);
        ExpectIdleAfterRun();
    }
}

// A target stored with variables is written where they point; a relative one (which would land in
// whatever the current folder is) is refused before anything is touched.
TEST_F(BackupRun, TargetWithVariablesIsExpandedAndARelativeOneRefused)
{
    keys.SetText(L"x", L"A", REG_SZ, L"A");
    ::SetEnvironmentVariableW(L"TK_ZIELORDNER", folder.Path().c_str());
    WriteJob(L"Variablen", {L"unused", {Key(L"A")}});
    const std::wstring expandable = L"%TK_ZIELORDNER%\\neu\\ziel.reg";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + JobSub(L"Variablen")).c_str(),
                                L"SaveTo", REG_EXPAND_SZ, expandable.c_str(),
                                static_cast<DWORD>((expandable.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    EXPECT_EQ(main.Backup.Run(L"Variablen", true), TBackupOutcome::Done);
    EXPECT_TRUE(Exists(folder / L"neu\\ziel.reg"));
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"neu"}) << "no folder named after the variable";

    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ::SetCurrentDirectoryW(folder.Path().c_str());
    WriteJob(L"Relativ", {L"relativ.reg", {Key(L"A")}});
    starts.clear();
    EXPECT_THROW(main.Backup.Run(L"Relativ", true), Exception);
    ::SetCurrentDirectoryW(previous);
    EXPECT_TRUE(starts.empty()) << "the editor is not started";
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"neu"});
    ExpectIdleAfterRun();
}

// The date goes into the file name only: a folder named "x.reg.d" stays, a missing folder is
// made, and a second run in the same minute replaces the first one's file.
TEST_F(BackupRun, AddDateNamesTheFileAfterTheMinuteOfTheRun)
{
    keys.SetText(L"Lauf", L"eins", REG_SZ, L"A");
    const std::wstring dir = folder / L"x.reg.d";
    WriteJob(L"Dated", {dir + L"\\backup.reg", {Key(L"A")}, 1u});
    const TClockOverride clock([] { return TLocalTime{{2026, 12, 16}, 9, 30, 12, 0}; });

    EXPECT_EQ(main.Backup.Run(L"Dated", true), TBackupOutcome::Done);
    const std::wstring dated = dir + L"\\backup 2026-12-16 09-30.reg";
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"x.reg.d"});
    ASSERT_TRUE(Exists(dated));
    const Bytes first = ReadAll(dated);

    keys.SetText(L"Lauf", L"zwei", REG_SZ, L"A");
    EXPECT_EQ(main.Backup.Run(L"Dated", true), TBackupOutcome::Done);
    const Bytes second = ReadAll(dated);
    EXPECT_NE(first, second);
    EXPECT_EQ(second, EditorExport(folder / L"reference.reg", Key(L"A")));
    WIN32_FIND_DATAW data{};
    int files = 0;
    HANDLE find = ::FindFirstFileW((dir + L"\\*.reg").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do ++files;
        while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    EXPECT_EQ(files, 1) << "one file per minute";
    EXPECT_TRUE(boxes.empty());
}

// A dated job with Keep 3: a run that wrote its file leaves the newest three of the job's own
// files and every other file; a run that failed deletes nothing.
TEST_F(BackupRun, KeepLeavesTheNewestOwnBackupsAndNothingElse)
{
    keys.SetText(L"Lauf", L"eins", REG_SZ, L"A");
    const std::wstring dir = folder / L"ziel";
    ::CreateDirectoryW(dir.c_str(), nullptr);
    std::vector<std::wstring> own;
    for (int day = 1; day <= 10; ++day) own.push_back(L"backup 2026-12-" + std::wstring(day < 10 ? L"0" : L"") + std::to_wstring(day) + L" 08-00.reg");
    const std::vector<std::wstring> foreign = {L"backup.reg", L"notizen.txt", L"backup 2026-12-01 08-00.reg.bak",
                                               L"backup 2026-12-01 0800.reg", L"andere 2026-12-01 08-00.reg"};
    for (const auto& name : own) WriteAll(dir + L"\\" + name, Utf16File(L"alt"));
    for (const auto& name : foreign) WriteAll(dir + L"\\" + name, Utf16File(L"fremd"));
    WriteJob(L"Dated", {dir + L"\\backup.reg", {Key(L"A")}, 1u});
    SetProgramDword(JobSub(L"Dated"), L"Keep", 3);
    const TClockOverride clock([] { return TLocalTime{{2026, 12, 16}, 9, 30, 12, 0}; });
    const auto names = [&] {
        std::vector<std::wstring> found;
        WIN32_FIND_DATAW data{};
        HANDLE find = ::FindFirstFileW((dir + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) found.push_back(data.cFileName);
            while (::FindNextFileW(find, &data));
            ::FindClose(find);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    std::vector<std::wstring> before = own;
    before.insert(before.end(), foreign.begin(), foreign.end());
    std::sort(before.begin(), before.end());

    // A failed run (its one key is gone) deletes nothing.
    SetProgramDword(JobSub(L"Dated") + L"\\Keys", Key(L"fehlt"), 1);
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + JobSub(L"Dated") + L"\\Keys").c_str(), Key(L"A").c_str());
    EXPECT_EQ(main.Backup.Run(L"Dated", true), TBackupOutcome::Failed);
    EXPECT_EQ(names(), before);

    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + JobSub(L"Dated") + L"\\Keys").c_str(), Key(L"fehlt").c_str());
    SetProgramDword(JobSub(L"Dated") + L"\\Keys", Key(L"A"), 1);
    EXPECT_EQ(main.Backup.Run(L"Dated", true), TBackupOutcome::Done);
    std::vector<std::wstring> after = {L"backup 2026-12-09 08-00.reg", L"backup 2026-12-10 08-00.reg", L"backup 2026-12-16 09-30.reg"};
    after.insert(after.end(), foreign.begin(), foreign.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(names(), after);
}

// A scheduled run of a job with Confirm asks first. "Backup nicht durchführen" ends the run, and
// NextBackup is written all the same; the tick box turns Confirm off whatever the answer.
TEST_F(BackupRun, ConfirmationPageDecidesTheRun)
{
    keys.SetText(L"x", L"1", REG_SZ, L"A");
    const std::wstring target = folder / L"confirm.reg";
    struct Case {
        const char* what;
        bool run, tick;
    };
    for (const Case c : {Case{"do not run", false, false}, Case{"do not run, always automatic", false, true},
                         Case{"run", true, false}}) {
        SCOPED_TRACE(c.what);
        starts.clear();
        ::DeleteFileW(target.c_str());
        WriteJob(L"Ask", {target, {Key(L"A")}, 0u, 1u});
        SetJobNextBackup(L"Ask", 777.0);
        SetProgressTick(*progress, TFormProgress::kCheckBoxConfirmExecution, c.tick);
        bool sawConfirmation = false;
        Later answer(300, [&] {
            sawConfirmation = progress->Visible() && progress->ConfirmPageVisible() && !progress->ProgressPageVisible() &&
                              (::GetWindowLongPtrW(progress->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) &&
                              progress->QuestionText() ==
                                  L"Der Backup-Auftrag 'Ask' hat den Sicherungszeitpunkt erreicht. Soll das Backup nun "
                                  L"durchgeführt werden?" &&
                              !::IsWindowEnabled(main.Handle());
            ClickProgress(*progress, c.run ? TFormProgress::kRadioButtonConfirmExecute : TFormProgress::kRadioButtonConfirmCancel);
            ClickProgress(*progress, TFormProgress::kButtonCancel);
        });
        const TBackupOutcome outcome = main.Backup.Run(L"Ask", false);
        EXPECT_TRUE(sawConfirmation);
        EXPECT_EQ(outcome, c.run ? TBackupOutcome::Done : TBackupOutcome::Declined);
        EXPECT_EQ(starts.size(), c.run ? 1u : 0u);
        if (c.run) {
            EXPECT_TRUE(starts[0].progressVisible && starts[0].progressPage);
        }
        EXPECT_EQ(Exists(target), c.run);
        EXPECT_EQ(JobNextBackup(L"Ask"), 0.0);
        EXPECT_EQ(ProgramDword(JobSub(L"Ask"), L"Confirm"), c.tick ? 0u : 1u);
        EXPECT_EQ(ProgressTicked(*progress, TFormProgress::kCheckBoxConfirmExecution), c.tick) << "closing keeps the tick box as it is";
        ExpectIdleAfterRun();
    }

    // Started by the user, or with Confirm 0: no question, the progress page at once.
    SetProgressTick(*progress, TFormProgress::kCheckBoxConfirmExecution, false);
    WriteJob(L"Ask", {target, {Key(L"A")}, 0u, 1u});
    starts.clear();
    EXPECT_EQ(main.Backup.Run(L"Ask", true), TBackupOutcome::Done);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].progressPage);
}

// Confirm is required for a scheduled run: without it the run fails after its final steps.
TEST_F(BackupRun, MissingConfirmFailsTheScheduledRunAfterTheFinalSteps)
{
    keys.SetText(L"x", L"1", REG_SZ, L"A");
    WriteJob(L"NoConfirm", {folder / L"x.reg", {Key(L"A")}, 0u, std::nullopt});
    SetJobNextBackup(L"NoConfirm", 3.0);
    EXPECT_THROW(main.Backup.Run(L"NoConfirm", false), Exception);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(JobNextBackup(L"NoConfirm"), 0.0);
    ExpectIdleAfterRun();
}

// WindowState decides whether a run without confirmation shows the progress window; the tray
// icon runs in every case.
TEST_F(BackupRun, WindowStateDecidesTheProgressWindow)
{
    keys.SetText(L"x", L"1", REG_SZ, L"A");
    WriteJob(L"Shown", {folder / L"shown.reg", {Key(L"A")}});
    struct Case {
        const char* what;
        std::optional<DWORD> state;
        bool mainVisible, progressBefore, shown;
    };
    const Case cases[] = {
        {"0", 0u, true, false, false},           {"1, main window visible", 1u, true, false, true},
        {"1, main window hidden", 1u, false, false, false}, {"2", 2u, false, false, true},
        {"7 leaves it hidden", 7u, true, false, false},  {"7 leaves it shown", 7u, false, true, true},
        {"absent, main visible", std::nullopt, true, false, true},
        {"absent, main hidden", std::nullopt, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        starts.clear();
        ProgramUnderTest::ResetProgramKey();
        WriteJob(L"Shown", {folder / L"shown.reg", {Key(L"A")}});
        if (c.state) SetProgramDword(L"", L"WindowState", *c.state);
        ::ShowWindow(main.Handle(), c.mainVisible ? SW_SHOWNA : SW_HIDE);
        if (c.progressBefore) progress->Show();
        EXPECT_EQ(main.Backup.Run(L"Shown", true), TBackupOutcome::Done);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].progressVisible, c.shown);
        EXPECT_TRUE(starts[0].trayAnimating);
        ExpectIdleAfterRun();
    }
    ::ShowWindow(main.Handle(), SW_HIDE);
}

// "Abbrechen" while the first of three keys is exported: no further key is exported, nothing is
// merged, no message comes and the previous backup stays.
TEST_F(BackupRun, CancelBetweenKeysKeepsTheOldTarget)
{
    for (const wchar_t* sub : {L"A", L"B", L"C"}) keys.SetText(L"x", sub, REG_SZ, sub);
    const Bytes old = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[alt]\r\n");
    const std::wstring target = folder / L"cancel.reg";
    WriteAll(target, old);
    WriteJob(L"Cancel", {target, {Key(L"A"), Key(L"B"), Key(L"C")}});
    SetProgramDword(L"", L"WindowState", 2);
    onStart = [&](std::size_t i) {
        if (i == 0) ClickProgress(*progress, TFormProgress::kButtonCancel);
    };
    EXPECT_EQ(main.Backup.Run(L"Cancel", true), TBackupOutcome::Cancelled);
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"cancel.reg"});
    ExpectIdleAfterRun();
}

// "Abbrechen" while an editor runs ends that editor and the process it started, at once.
TEST_F(BackupRun, CancelEndsTheRunningEditorAndWhatItStarted)
{
    for (const wchar_t* sub : {L"A", L"B"}) keys.SetText(L"x", sub, REG_SZ, sub);
    const Bytes old = Utf16File(L"alt");
    const std::wstring target = folder / L"slow.reg";
    SetProgramDword(L"", L"WindowState", 2);
    const std::wstring pidFile = folder / L"pids.txt";
    editor = [&](const std::wstring&, const std::wstring& parameter, WORD show, const WaitPolicy& wait) {
        return ShellExecuteAndWait(L"open", ProgramFolder() + L"slow_editor.exe", L"\"" + pidFile + L"\" " + parameter, L"",
                                   show, true, wait);
    };
    const auto pids = [&] { return ProcessIdsIn(pidFile); };
    // A hung editor of a job with one key (whose export goes straight beside the target) is ended
    // as well as one of a job with several keys.
    for (const auto& jobKeys : std::vector<std::vector<std::wstring>>{{Key(L"A")}, {Key(L"A"), Key(L"B")}}) {
        SCOPED_TRACE(jobKeys.size());
        WriteAll(target, old);
        WriteJob(L"Slow", {target, jobKeys});
        ::DeleteFileW(pidFile.c_str());
        starts.clear();
        // Click once both the stand-in and its child are running.
        const CancelClickWhen click(*progress, [&] { return pids().size() >= 2; });

        const ULONGLONG begin = ::GetTickCount64();
        EXPECT_EQ(main.Backup.Run(L"Slow", true), TBackupOutcome::Cancelled);
        EXPECT_LT(::GetTickCount64() - begin, 20000u) << "the stand-in waits a minute unless it is ended";
        EXPECT_EQ(starts.size(), 1u);
        const auto ids = pids();
        ASSERT_EQ(ids.size(), 2u);
        ExpectCancelledQuietly(ids, target, old);
    }
}

// Without a start of the caller's the editors run side by side, three at once: the backup is the
// same as one made key after key, in the job's order, and a key the editor cannot export is left
// out and named as before.
TEST_F(BackupRun, EditorsSideBySideGiveTheSameBackupInTheJobsOrder)
{
    for (const wchar_t* sub : {L"A", L"C", L"D", L"E"}) keys.SetText(L"x", sub, REG_SZ, sub);
    keys.SetDword(L"y", 2, L"D\\Tiefer");
    const std::wstring target = folder / L"side.reg";
    WriteJob(L"Side", {target, {Key(L"A"), Key(L"B"), Key(L"C"), Key(L"D"), Key(L"E")}});
    main.Backup.Seams.startEditor = nullptr;
    std::vector<std::wstring> launched, labels;
    main.Backup.Seams.launchEditor = [&](const std::wstring& program, const std::wstring& parameter, WORD show) {
        launched.push_back(parameter);
        labels.push_back(progress->StepText());
        return ShellExecuteProcess(L"open", program, parameter, L"", show);
    };

    EXPECT_EQ(main.Backup.Run(L"Side", true), TBackupOutcome::Partial);

    const auto order = RunOrder(L"Side");
    ASSERT_EQ(order.size(), 5u);
    ASSERT_EQ(launched.size(), 5u);
    // The first three start before the first is waited for; each later one once a place is free.
    EXPECT_EQ(labels[0], labels[2]);
    Bytes expected = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n");
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(launched[i], L"/e \"" + TempFolder() + L"REGEXP" + std::to_wstring(i) + L".tmp\" \"" + order[i] + L"\"");
        if (order[i] == Key(L"B")) continue; // not there
        const Bytes rest = FromThirdLine(EditorExport(folder / L"reference.reg", order[i]));
        ASSERT_FALSE(rest.empty());
        expected.insert(expected.end(), rest.begin(), rest.end());
    }
    EXPECT_EQ(ReadAll(target), expected);
    // The balloon of a partial run names the missing key's count; no message box.
    EXPECT_TRUE(boxes.empty());
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(::GetFileAttributesW((TempFolder() + L"REGEXP" + std::to_wstring(i) + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES) << i;
    ExpectIdleAfterRun();
}

// "Abbrechen" while three editors run side by side ends all three with what they started; the
// fourth key's editor is never started, and the previous backup stays.
TEST_F(BackupRun, CancelEndsEveryEditorRunningSideBySide)
{
    for (const wchar_t* sub : {L"A", L"B", L"C", L"D"}) keys.SetText(L"x", sub, REG_SZ, sub);
    const Bytes old = Utf16File(L"alt");
    const std::wstring target = folder / L"slow.reg";
    WriteAll(target, old);
    WriteJob(L"Slow", {target, {Key(L"A"), Key(L"B"), Key(L"C"), Key(L"D")}});
    SetProgramDword(L"", L"WindowState", 2);
    const std::wstring pidFile = folder / L"pids.txt";
    main.Backup.Seams.startEditor = nullptr;
    std::size_t launched = 0;
    main.Backup.Seams.launchEditor = [&](const std::wstring&, const std::wstring& parameter, WORD show) {
        ++launched;
        return ShellExecuteProcess(L"open", ProgramFolder() + L"slow_editor.exe", L"\"" + pidFile + L"\" " + parameter, L"", show);
    };
    const auto pids = [&] { return ProcessIdsIn(pidFile); };
    // Click once the three stand-ins and their children run.
    const CancelClickWhen click(*progress, [&] { return pids().size() >= 6; });

    const ULONGLONG begin = ::GetTickCount64();
    EXPECT_EQ(main.Backup.Run(L"Slow", true), TBackupOutcome::Cancelled);
    EXPECT_LT(::GetTickCount64() - begin, 20000u) << "the stand-ins wait a minute unless they are ended";
    EXPECT_EQ(launched, 3u);
    const auto ids = pids();
    ASSERT_EQ(ids.size(), 6u);
    ExpectCancelledQuietly(ids, target, old);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(::GetFileAttributesW((TempFolder() + L"REGEXP" + std::to_wstring(i) + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES) << i;
}

// On 64-bit Windows the 32-bit program starts the launcher from its own folder with the same
// arguments; here the answer is injected and the launcher of this build tree does the export.
TEST_F(BackupRun, Wow64StartsTheLauncherFromTheProgramFolder)
{
    keys.SetText(L"x", L"64", REG_SZ, L"A");
    const std::wstring target = folder / L"wow64.reg";
    WriteJob(L"Wow", {target, {Key(L"A")}});
    main.Backup.Seams.isWow64 = [] { return true; };
    EXPECT_TRUE(main.IsWow64());
    // The launcher finds its arguments by the length of its own full path: start it by that path.
    wchar_t launcher[MAX_PATH] = {};
    ::GetFullPathNameW((ProgramFolder() + L"..\\src\\hivekeep64.exe").c_str(), MAX_PATH, launcher, nullptr);
    editor = [&](const std::wstring&, const std::wstring& parameter, WORD show, const WaitPolicy& wait) {
        return ShellExecuteAndWait(L"open", launcher, parameter, L"", show, true, wait);
    };
    EXPECT_EQ(main.Backup.Run(L"Wow", true), TBackupOutcome::Done);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, main.MyPath + L"hivekeep64.exe");
    EXPECT_EQ(starts[0].parameter, L"/e \"" + target + L".tessarel-neu\" \"" + Key(L"A") + L"\"");
    EXPECT_EQ(starts[0].show, SW_HIDE);
    EXPECT_EQ(ReadAll(target), EditorExport(folder / L"reference.reg", Key(L"A")));

    main.Backup.Seams.isWow64 = nullptr;
    EXPECT_FALSE(main.IsWow64()) << "a 64-bit program is no WOW64 process";
}

// "Auftrag durchführen" runs the selected jobs without asking, with the scheduler's timer
// stopped meanwhile and running again afterwards; the row texts stay as they were.
TEST_F(BackupRun, ExecuteButtonRunsTheSelectedJobs)
{
    keys.SetText(L"x", L"1", REG_SZ, L"A");
    WriteJob(L"Erster", {folder / L"erster.reg", {Key(L"A")}, 0u, 1u});
    WriteJob(L"Zweiter", {folder / L"zweiter.reg", {Key(L"A")}, 0u, 1u});
    WriteJob(L"Dritter", {folder / L"dritter.reg", {Key(L"A")}});
    main.GetJobs();
    TListView& list = main.JobPanel.ListViewJobs;
    ASSERT_EQ(list.RowCount(), 3);

    // Nothing selected: nothing runs, the timer is left alone.
    ::SendMessageW(main.JobPanel.Handle(), WM_COMMAND, TJobListPanel::kSpeedButtonJobsExecute, 0);
    EXPECT_TRUE(starts.empty());
    EXPECT_FALSE(main.Scheduler.Enabled());

    std::vector<std::wstring> texts;
    for (int row = 0; row < list.RowCount(); ++row) {
        list.SetCell(row, 1, L"Text " + std::to_wstring(row));
        texts.push_back(list.Cell(row, 1));
        if (list.Cell(row, 0) != L"Dritter") list.Select(row, true);
    }
    ::SendMessageW(main.JobPanel.Handle(), WM_COMMAND, TJobListPanel::kSpeedButtonJobsExecute, 0);
    ASSERT_EQ(starts.size(), 2u);
    for (const Start& s : starts) EXPECT_FALSE(s.timerBackup);
    EXPECT_TRUE(Exists(folder / L"erster.reg"));
    EXPECT_TRUE(Exists(folder / L"zweiter.reg"));
    EXPECT_FALSE(Exists(folder / L"dritter.reg"));
    for (int row = 0; row < list.RowCount(); ++row) EXPECT_EQ(list.Cell(row, 1), texts[static_cast<std::size_t>(row)]);
    EXPECT_TRUE(main.Scheduler.Enabled());
    EXPECT_TRUE(boxes.empty());
}

namespace {
// The running program with its tray icon, whose balloons are recorded, and message boxes answered
// and recorded.
class BackupRunReport : public ::testing::Test {
protected:
    BackupRunReport()
    {
        ProgramUnderTest::ResetProgramKey();
        main.Seams.trayNotify = [this](DWORD message, NOTIFYICONDATAW& data) {
            if (message == NIM_MODIFY && (data.uFlags & NIF_INFO)) balloons.emplace_back(data.szInfoTitle, data.szInfo);
            return TRUE;
        };
        main.Create(true);
        SetMessageBoxHook([this](HWND, const std::wstring& text, const std::wstring&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    ~BackupRunReport() override
    {
        SetMessageBoxHook({});
        ProgramUnderTest::ResetProgramKey();
    }

    std::wstring Root() const { return L"HKEY_CURRENT_USER\\" + keys.Join(L"") + L"\\"; }

    TApplication application;
    std::vector<std::pair<std::wstring, std::wstring>> balloons;
    TFormMain main{false};
    std::vector<std::wstring> boxes;
    TestKey keys{L"Balloon"};
    TestFolder folder;
};
} // namespace

// A run that wrote the backup without some of its keys tells it in a balloon of the tray icon,
// which needs no answer, so that a scheduled run never waits for a click.
TEST_F(BackupRunReport, PartialRunShowsABalloonNamingJobAndCount)
{
    keys.SetText(L"x", L"1", REG_SZ, L"A");
    WriteJob(L"Halb", {folder / L"halb.reg", {Root() + L"A", Root() + L"weg", L"HKCU\\Software"}});

    EXPECT_EQ(main.Backup.Run(L"Halb", true), TBackupOutcome::Partial);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].first, L"Sicherung unvollständig");
    EXPECT_EQ(balloons[0].second, L"Auftrag „Halb“: 2 von 3 Schlüsseln wurden nicht gesichert.");
    EXPECT_TRUE(Exists(folder / L"halb.reg"));
}

// After the run, the written backup is read against the registry: values the .reg format cannot
// carry (a text with a NUL inside, a REG_DWORD of 3 bytes) are named in a balloon, through the
// editor's own export of one key and through the merge of several alike; values the editor writes
// in hexadecimal form come back as they are and are not named. A job of faithful values only
// shows nothing.
TEST_F(BackupRunReport, ValuesTheBackupCannotHoldFaithfullyAreNamedInABalloon)
{
    keys.SetRaw(L"Nul", REG_SZ, {'v', 0, 'o', 0, 'r', 0, 0, 0, 'n', 0, 'a', 0, 'c', 0, 'h', 0, 0, 0}, L"A");
    keys.SetRaw(L"Drei", REG_DWORD, {1, 2, 3}, L"A");
    keys.SetRaw(L"Leer", REG_DWORD, {}, L"A");
    keys.SetRaw(L"Erweitert", REG_EXPAND_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0}, L"A");
    keys.SetText(L"Gut", L"ok", REG_SZ, L"A");
    keys.SetText(L"x", L"1", REG_SZ, L"B");
    keys.SetDword(L"y", 2, L"B");
    const std::u16string a = ToU16(Root() + L"A");
    const std::vector<TUnfaithfulValue> lost = {{a, u"Drei", TUnfaithfulKind::DwordSize}, {a, u"Nul", TUnfaithfulKind::NulInside}};

    struct Case {
        std::wstring job;
        std::vector<std::wstring> keys;
        std::vector<TUnfaithfulValue> lost;
    };
    const Case cases[] = {
        {L"Treu", {Root() + L"B"}, {}},
        {L"Einer", {Root() + L"A"}, lost},
        {L"Zwei", {Root() + L"B", Root() + L"A"}, lost},
    };
    for (const Case& c : cases) {
        balloons.clear();
        WriteJob(c.job, {folder / (c.job + L".reg"), c.keys});
        EXPECT_EQ(main.Backup.Run(c.job, true), TBackupOutcome::Done) << c.job;
        EXPECT_EQ(main.Backup.UnfaithfulValues(), c.lost) << c.job;
        EXPECT_TRUE(Exists(folder / (c.job + L".reg"))) << c.job;
        if (c.lost.empty()) {
            EXPECT_TRUE(balloons.empty()) << c.job;
            continue;
        }
        ASSERT_EQ(balloons.size(), 1u) << c.job;
        EXPECT_EQ(balloons[0].first, L"Sicherung nicht getreu");
        EXPECT_EQ(balloons[0].second, L"Auftrag „" + c.job + L"“: 2 Werte nicht getreu gesichert: A\\Drei, A\\Nul");
    }
    EXPECT_TRUE(boxes.empty());
}
