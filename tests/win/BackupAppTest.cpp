// The real program running one job from the command line ("/run <job name>"), under Wine with
// the real registry editor: its exit statuses, the single-instance rule, and a run killed at
// random instants, which must never leave the target missing or partial. Also the compare of a
// backup with the registry from the command line ("/compare <file or job>"): its lines on
// standard output and its exit statuses.
#include "BackupTestSupport.h"
#include "TestKey.h"
#include "common/Text.h"
#include "win/WinText.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

class RunOnceProcess {
public:
    // With `errorFile` (`outputFile`), the program's standard error (output) is written into that
    // file; `exe` is the program built, unless a copy of it elsewhere is named.
    explicit RunOnceProcess(const std::wstring& arguments, const std::wstring& errorFile = {},
                            const std::wstring& exe = ProgramUnderTest::ExePath(), const std::wstring& outputFile = {})
    {
        std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        UniqueFile error, output;
        if (!errorFile.empty())
            error.reset(::CreateFileW(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
        if (!outputFile.empty())
            output.reset(::CreateFileW(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
        const bool redirected = error || output;
        if (redirected) {
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdError = error.get();
            si.hStdOutput = output.get();
        }
        PROCESS_INFORMATION pi{};
        if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, redirected ? TRUE : FALSE, 0, nullptr, nullptr,
                              &si, &pi))
            throw std::runtime_error("cannot start the main program");
        ::CloseHandle(pi.hThread);
        process_.reset(pi.hProcess);
        id_ = pi.dwProcessId;
    }
    ~RunOnceProcess()
    {
        if (::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) Kill();
    }
    RunOnceProcess(const RunOnceProcess&) = delete;
    RunOnceProcess& operator=(const RunOnceProcess&) = delete;

    DWORD Id() const { return id_; }

    // The exit status, or -1 when it has not ended within `ms`.
    int Wait(DWORD ms = 60000) const
    {
        if (::WaitForSingleObject(process_.get(), ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(process_.get(), &code);
        return static_cast<int>(code);
    }

    // Ends the program alone, as a crash or a power cut would; then waits until the editors it
    // had started have ended by themselves, as they would before the program's next start.
    // Returns how many of them had to be ended: under Wine an editor whose starter is killed
    // while it is being created never gets out of its start-up.
    int Kill()
    {
        ::TerminateProcess(process_.get(), 9);
        ::WaitForSingleObject(process_.get(), 10000);
        int stuck = 0;
        for (HANDLE child : Children()) {
            if (::WaitForSingleObject(child, 10000) == WAIT_TIMEOUT) {
                ::TerminateProcess(child, 9);
                ::WaitForSingleObject(child, 5000);
                ++stuck;
            }
            ::CloseHandle(child);
        }
        return stuck;
    }

private:
    std::vector<HANDLE> Children() const
    {
        std::vector<HANDLE> children;
        UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot) return children;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
            if (entry.th32ParentProcessID != id_ || entry.th32ProcessID == id_) continue;
            if (HANDLE child = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, entry.th32ProcessID))
                children.push_back(child);
        }
        return children;
    }

    UniqueKernelHandle process_;
    DWORD id_ = 0;
};

class BackupApp : public ::testing::Test {
protected:
    BackupApp() { ProgramUnderTest::ResetProgramKey(); }
    ~BackupApp() override { ProgramUnderTest::ResetProgramKey(); }

    std::wstring Key(const std::wstring& sub) const { return L"HKEY_CURRENT_USER\\" + keys.Join(sub); }

    TestKey keys{L"BackupApp"};
    TestFolder folder;
};

const Bytes kOld = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Alt]\r\n\"Stand\"=\"alt\"\r\n\r\n");

} // namespace

TEST_F(BackupApp, RunOnceExitStatusTellsHowTheRunWent)
{
    keys.SetText(L"x", L"1", REG_SZ, L"A");
    keys.SetDword(L"y", 2, L"B");
    const std::wstring target = folder / L"demo.reg";
    WriteJob(L"Demo", {target, {Key(L"A"), Key(L"B")}});

    // A broken setting that a run does not use does not fail it.
    SetProgramText(L"", L"AutoUpdate", L"ja");
    EXPECT_EQ(RunOnceProcess(L"/run Demo").Wait(), 0);
    const Bytes merged = ReadAll(target);
    const Bytes header = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[");
    ASSERT_GT(merged.size(), header.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), merged.begin()));
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"demo.reg"});

    EXPECT_EQ(RunOnceProcess(L"/run \"Gibt es nicht\"").Wait(), 3);
    EXPECT_EQ(RunOnceProcess(L"/run").Wait(), 5);
    EXPECT_EQ(RunOnceProcess(L"/RUN Demo extra").Wait(), 5);

    // A key that does not exist: the run fails and the previous target stays.
    WriteAll(target, kOld);
    WriteJob(L"Fehlt", {target, {Key(L"gibt es nicht")}});
    EXPECT_EQ(RunOnceProcess(L"/run Fehlt").Wait(), 1);
    EXPECT_EQ(ReadAll(target), kOld);
    // Two keys, neither exported: a header alone is no backup.
    WriteJob(L"Keiner", {target, {Key(L"gibt es nicht"), Key(L"auch nicht")}});
    EXPECT_EQ(RunOnceProcess(L"/run Keiner").Wait(), 1);
    EXPECT_EQ(ReadAll(target), kOld);
    // A Keys subkey without keys: nothing to back up, the previous target stays, and standard
    // error tells why.
    WriteJob(L"Leer", {target, {}});
    const std::wstring emptyErrors = folder / L"leer.txt";
    EXPECT_EQ(RunOnceProcess(L"/run Leer", emptyErrors).Wait(), 1);
    EXPECT_EQ(ReadAll(target), kOld);
    const Bytes emptyRaw = ReadAll(emptyErrors);
    EXPECT_NE(Utf8ToUtf16(std::string(emptyRaw.begin(), emptyRaw.end())).find(u"Der Auftrag enthält keine Schlüssel."),
              std::u16string::npos);
    ::DeleteFileW(emptyErrors.c_str());

    // Some keys missing: the others are written, the status says so, and standard error names
    // each missing key with the reason.
    WriteAll(target, kOld);
    WriteJob(L"Halb", {target, {Key(L"A"), Key(L"weg"), L"", Key(L"B")}});
    const std::wstring errors = folder / L"stderr.txt";
    EXPECT_EQ(RunOnceProcess(L"/run Halb", errors).Wait(), 6);
    EXPECT_NE(ReadAll(target), kOld);
    const Bytes raw = ReadAll(errors);
    const std::u16string text = Utf8ToUtf16(std::string(raw.begin(), raw.end()));
    const std::u16string prefix = u"Auftrag „Halb“: Schlüssel nicht gesichert: ";
    std::vector<std::u16string> lines;
    for (std::size_t at = 0, end; (end = text.find(u'\n', at)) != std::u16string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 2u) << raw.size();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines[0].rfind(prefix + u"(leerer Name) – ", 0), 0u) << Utf16ToUtf8(lines[0]);
    EXPECT_EQ(lines[1].rfind(prefix + ToU16(Key(L"weg")) + u" – ", 0), 0u) << Utf16ToUtf8(lines[1]);
    ::DeleteFileW(errors.c_str());

    // A schedule value that fails after the export: the status tells that the backup was written
    // (and that the next run could not be computed), the error goes to standard error.
    WriteAll(target, kOld);
    WriteJob(L"Zeitlos", {target, {Key(L"A")}});
    SetProgramDword(JobSub(L"Zeitlos"), L"TimeEnabled", 1);
    SetProgramText(JobSub(L"Zeitlos"), L"Time", L"25:99");
    EXPECT_EQ(RunOnceProcess(L"/run Zeitlos").Wait(), 7);
    EXPECT_NE(ReadAll(target), kOld);
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"demo.reg"});

    // One copy per logon: while the program runs, a run from the command line does nothing.
    WriteAll(target, kOld);
    ProgramUnderTest program;
    WriteJob(L"Demo", {target, {Key(L"A"), Key(L"B")}});
    const auto first = program.Start();
    EXPECT_EQ(RunOnceProcess(L"/run Demo").Wait(), 2);
    EXPECT_EQ(ReadAll(target), kOld);
    EXPECT_FALSE(program.WaitForExit(first, 0));
}

// A backup holding values the .reg format cannot carry (a text with a NUL inside, a REG_DWORD of
// 3 bytes) is still written; standard error names each value and the status is 10, unless keys
// are missing too (6, with the lines of both).
TEST_F(BackupApp, RunOnceNamesValuesTheBackupCannotHoldFaithfully)
{
    keys.SetRaw(L"Nul", REG_SZ, {'v', 0, 'o', 0, 'r', 0, 0, 0, 'n', 0, 'a', 0, 'c', 0, 'h', 0, 0, 0}, L"A");
    keys.SetRaw(L"Drei", REG_DWORD, {1, 2, 3}, L"A");
    keys.SetText(L"Gut", L"ok", REG_SZ, L"A");
    keys.SetDword(L"y", 2, L"B");
    const std::wstring target = folder / L"untreu.reg", errors = folder / L"stderr.txt";
    const std::u16string prefix = u"Auftrag „Untreu“: Wert nicht getreu gesichert: " + ToU16(Key(L"A"));
    const std::vector<std::u16string> lost = {prefix + u"\\Drei – DWORD-Wert nicht 4 Bytes lang",
                                              prefix + u"\\Nul – Text mit NUL-Zeichen im Inneren"};
    const auto lines = [&errors] {
        const Bytes raw = ReadAll(errors);
        const std::u16string text = Utf8ToUtf16(std::string(raw.begin(), raw.end()));
        std::vector<std::u16string> found;
        for (std::size_t at = 0, end; (end = text.find(u'\n', at)) != std::u16string::npos; at = end + 1)
            found.push_back(text.substr(at, end - at));
        return found;
    };

    WriteAll(target, kOld);
    WriteJob(L"Untreu", {target, {Key(L"B"), Key(L"A")}});
    EXPECT_EQ(RunOnceProcess(L"/run Untreu", errors).Wait(), 10);
    EXPECT_NE(ReadAll(target), kOld);
    EXPECT_EQ(lines(), lost);

    WriteJob(L"Untreu", {target, {Key(L"A"), Key(L"weg")}});
    EXPECT_EQ(RunOnceProcess(L"/run Untreu", errors).Wait(), 6);
    const std::vector<std::u16string> both = lines();
    ASSERT_EQ(both.size(), 3u);
    EXPECT_EQ(std::vector<std::u16string>(both.begin(), both.begin() + 2), lost);
    EXPECT_EQ(both[2].rfind(u"Auftrag „Untreu“: Schlüssel nicht gesichert: " + ToU16(Key(L"weg")), 0), 0u);

    WriteJob(L"Treu", {target, {Key(L"B")}});
    EXPECT_EQ(RunOnceProcess(L"/run Treu", errors).Wait(), 0);
    EXPECT_TRUE(lines().empty());
}

// A run needs no catalogue: from a folder without "keys" it reads none and says nothing about one.
TEST_F(BackupApp, RunOnceReadsNoCatalogue)
{
    keys.SetText(L"x", L"1", REG_SZ, L"A");
    TestFolder program;
    const std::wstring exe = program / L"hivekeep.exe";
    ASSERT_TRUE(::CopyFileW(ProgramUnderTest::ExePath().c_str(), exe.c_str(), FALSE));
    const std::wstring target = folder / L"ohne.reg";
    WriteJob(L"Ohne", {target, {Key(L"A")}});
    const std::wstring errors = folder / L"stderr.txt";
    EXPECT_EQ(RunOnceProcess(L"/run Ohne", errors, exe).Wait(), 0);
    EXPECT_TRUE(Exists(target));
    const Bytes written = ReadAll(errors);
    EXPECT_TRUE(written.empty()) << std::string(written.begin(), written.end());
}

namespace {
std::u16string Utf8FileText(const std::wstring& path)
{
    const Bytes raw = ReadAll(path);
    return Utf8ToUtf16(std::string(raw.begin(), raw.end()));
}
} // namespace

// "/compare": the differences as one line each on standard output, the summary line after them,
// 0 when the registry holds the backup, 8 when it differs; a job's newest backup by its name;
// what cannot be compared on standard error with its status. It works beside a running copy.
TEST_F(BackupApp, CompareTellsTheDifferencesOfABackupOnStandardOutput)
{
    keys.SetText(L"x", L"alt", REG_SZ, L"A");
    keys.SetDword(L"y", 2, L"B");
    const std::wstring file = folder / L"sicherung.reg";
    const std::u16string a = ToU16(Key(L"A")), b = ToU16(Key(L"B"));
    WriteAll(file, Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[" + Key(L"A") + L"]\r\n\"x\"=\"alt\"\r\n\r\n[" +
                             Key(L"B") + L"]\r\n\"y\"=dword:00000002\r\n\r\n"));
    const std::wstring out = folder / L"stdout.txt", err = folder / L"stderr.txt";
    const auto compare = [&](const std::wstring& argument) {
        return RunOnceProcess(L"/compare " + argument, err, ProgramUnderTest::ExePath(), out).Wait();
    };

    EXPECT_EQ(compare(L"\"" + file + L"\""), 0);
    EXPECT_EQ(Utf8FileText(out), u"Keine Unterschiede\n");
    EXPECT_EQ(Utf8FileText(err), u"");

    // A value changed, one added whose name holds a line break, a key added, a key removed.
    keys.SetText(L"x", L"neu", REG_SZ, L"A");
    keys.SetText(L"Zeile\r\nzwei", L"z", REG_SZ, L"A");
    keys.SetDword(L"n", 7, L"A\\Neu");
    ASSERT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, keys.Join(L"B").c_str()), ERROR_SUCCESS);
    const std::u16string expected = u"~K\t" + a + u"\n" +
                                    u"~V\t" + a + u"\tx\tREG_SZ \"alt\"\tREG_SZ \"neu\"\n" +
                                    u"+V\t" + a + u"\tZeile^0D^0Azwei\t\tREG_SZ \"z\"\n" +
                                    u"+K\t" + a + u"\\Neu\n" +
                                    u"+V\t" + a + u"\\Neu\tn\t\tREG_DWORD 7 (0x00000007)\n" +
                                    u"-K\t" + b + u"\n" +
                                    u"-V\t" + b + u"\ty\tREG_DWORD 2 (0x00000002)\t\n" +
                                    u"3 Schlüssel und 4 Werte geändert\n";
    EXPECT_EQ(compare(L"\"" + file + L"\""), 8);
    EXPECT_EQ(Utf8FileText(out), expected) << Utf16ToUtf8(Utf8FileText(out));

    // By a job's name (in any letter case): its newest backup; even while the program runs.
    ProgramUnderTest program; // begins as a fresh user: the job is written after it
    WriteJob(L"Vergleich", {file, {Key(L"A")}});
    const auto running = program.Start();
    EXPECT_EQ(compare(L"vergleich"), 8);
    EXPECT_EQ(Utf8FileText(out), expected);
    EXPECT_FALSE(program.WaitForExit(running, 0));

    // What cannot be compared: the status, nothing on standard output, one German line on
    // standard error.
    WriteAll(folder / L"kaputt.reg", Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[" + Key(L"A") +
                                               L"]\r\n\"x\"=hex:0g\r\n\r\n"));
    WriteJob(L"Neu", {folder / L"noch nicht.reg", {Key(L"A")}});
    struct Case {
        std::wstring argument;
        int status;
        std::u16string error; // the line on standard error begins so
    };
    const Case cases[] = {
        {L"\"" + (folder / L"kaputt.reg") + L"\"", 1, u"Die Datei „" + ToU16(folder / L"kaputt.reg") + u"“ ist keine lesbare .reg-Datei: Zeile 4: "},
        {L"\"" + (folder / L"fehlt.reg") + L"\"", 1, u"Die Datei „" + ToU16(folder / L"fehlt.reg") + u"“ wurde nicht gefunden."},
        {L"fehlt.reg", 1, u"Die Datei „fehlt.reg“ wurde nicht gefunden."},
        {L"Neu", 1, u"Auftrag „Neu“: Es gibt noch keine Sicherung."},
        {L"\"Gibt es nicht\"", 3, u"Es gibt weder eine Datei noch einen Auftrag „Gibt es nicht“."},
        {L"", 5, u""},
        {L"a b", 5, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare(c.argument), c.status) << Utf16ToUtf8(ToU16(c.argument));
        EXPECT_EQ(Utf8FileText(out), u"") << Utf16ToUtf8(ToU16(c.argument));
        const std::u16string error = Utf8FileText(err);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << Utf16ToUtf8(error);
        EXPECT_EQ(std::count(error.begin(), error.end(), u'\n'), c.error.empty() ? 0 : 1) << Utf16ToUtf8(error);
    }
}

namespace {
struct CancelSearch {
    DWORD process;
    HWND found;
};
// A visible window of the process whose default button reads "Abbrechen": the progress window
// during a run.
BOOL CALLBACK FindCancel(HWND window, LPARAM data)
{
    auto& search = *reinterpret_cast<CancelSearch*>(data);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    wchar_t text[32] = {};
    if (process == search.process && ::IsWindowVisible(window) && ::GetDlgItem(window, IDOK) &&
        ::GetWindowTextW(::GetDlgItem(window, IDOK), text, 32) && std::wstring(text) == L"Abbrechen") {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace

// "Abbrechen" in the progress window of a run from the command line: status 4, the previous
// backup as it was. The run shows its progress window and makes no main window.
TEST_F(BackupApp, RunOnceCancelledByTheUserKeepsTheTarget)
{
    std::vector<std::wstring> many;
    // Enough keys that the run lasts many seconds.
    for (int i = 0; i < 300; ++i) {
        keys.SetDword(L"v", static_cast<DWORD>(i), L"K" + std::to_wstring(i));
        many.push_back(Key(L"K" + std::to_wstring(i)));
    }
    const std::wstring target = folder / L"lang.reg";
    WriteAll(target, kOld);
    WriteJob(L"Lang", {target, many});
    SetProgramDword(L"", L"WindowState", 2); // the progress window is shown
    RunOnceProcess run(L"/run Lang");
    CancelSearch search{run.Id(), nullptr};
    for (int i = 0; i < 600 && !search.found && run.Wait(0) == -1; ++i) {
        ::Sleep(50);
        ::EnumWindows(&FindCancel, reinterpret_cast<LPARAM>(&search));
    }
    ASSERT_TRUE(search.found) << "no progress window while the run went on";
    EXPECT_EQ(TopWindowOf(run.Id(), L"TFormMain"), nullptr) << "a run makes no main window";
    ::PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(search.found, IDOK)));
    EXPECT_EQ(run.Wait(), 4);
    EXPECT_EQ(ReadAll(target), kOld);
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"lang.reg"});
}

// A run from the command line whose merged file does not fit on the target drive (a tmpfs of
// 128 KiB as S:): status 1, the previous backup as it was, nothing left beside it.
TEST_F(BackupApp, RunOnceOnAFullDriveFailsAndKeepsTheTarget)
{
    if (!SmallDriveReady()) GTEST_SKIP() << "no small drive S: (tools/wine-env.sh mounts it when run as root)";
    keys.SetRaw(L"Daten", REG_BINARY, std::vector<BYTE>(48 * 1024, 0xAB), L"Big");
    keys.SetText(L"x", L"klein", REG_SZ, L"Small");
    TestFolder small(kSmallDrive);
    const std::wstring target = small / L"voll.reg";
    WriteAll(target, kOld);
    WriteJob(L"Voll", {target, {Key(L"Big"), Key(L"Small")}});
    EXPECT_EQ(RunOnceProcess(L"/run Voll").Wait(), 1);
    EXPECT_EQ(ReadAll(target), kOld);
    EXPECT_EQ(small.Names(), std::vector<std::wstring>{L"voll.reg"});
}

// The program is killed at random instants of runs of a job with three keys: before, during and
// after the exports, during the merge and around the replacement of the target. Each time the
// target must be either the previous backup or the new one, complete.
TEST_F(BackupApp, KilledRunsNeverLeaveTheTargetMissingOrPartial)
{
    // Enough data that the merge takes a noticeable part of the run.
    std::vector<BYTE> blob(8192);
    for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<BYTE>(i * 7 + 3);
    for (const wchar_t* sub : {L"A", L"B", L"C"}) {
        for (int v = 0; v < 40; ++v) keys.SetRaw(L"Wert" + std::to_wstring(v), REG_BINARY, blob, sub);
    }
    const std::wstring target = folder / L"killed.reg";
    WriteJob(L"Kill", {target, {Key(L"A"), Key(L"B"), Key(L"C")}});

    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(RunOnceProcess(L"/run Kill").Wait(), 0);
    const auto full = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    const Bytes fresh = ReadAll(target);
    ASSERT_GT(fresh.size(), 3u * 40 * 8192);

    // TK_KILL_SEED=<seed> replays the instants of an earlier run (each failure names its seed).
    unsigned seed = std::random_device{}();
    if (const char* replay = std::getenv("TK_KILL_SEED")) seed = static_cast<unsigned>(std::strtoul(replay, nullptr, 10));
    std::mt19937 random(seed);
    // Half the instants anywhere in a run, half in its last third, where the merge and the
    // replacement happen.
    std::uniform_int_distribution<long> anywhere(0, full.count() * 11 / 10);
    std::uniform_int_distribution<long> late(full.count() * 2 / 3, full.count() * 11 / 10);
    int keptOld = 0, tookNew = 0, stuck = 0, duringMerge = 0;
    constexpr int kKills = 22;
    for (int i = 0; i < kKills; ++i) {
        WriteAll(target, kOld);
        const long after = i % 2 ? late(random) : anywhere(random);
        {
            RunOnceProcess run(L"/run Kill");
            if (run.Wait(static_cast<DWORD>(after)) == -1) stuck += run.Kill();
        }
        // The new file beside the target exists only while the exports are merged into it.
        if (Exists(target + L".tessarel-neu")) ++duringMerge;
        const Bytes now = ReadAll(target);
        if (now == kOld) {
            ++keptOld;
        } else if (now == fresh) {
            ++tookNew;
        } else {
            ADD_FAILURE() << "kill " << i << " after " << after << " ms (seed " << seed << "): the target is "
                          << (now.empty() ? "missing or empty" : "neither the old nor the new backup") << ", "
                          << now.size() << " bytes";
        }
    }
    std::printf("run %lld ms, %d kills (seed %u): old backup kept %d times, new one complete %d times; "
                "%d kills came during the merge; %d editors stuck in start-up ended\n",
                static_cast<long long>(full.count()), kKills, seed, keptOld, tookNew, duringMerge, stuck);

    // The next run after all this puts the new backup in place and leaves nothing behind.
    WriteAll(target, kOld);
    EXPECT_EQ(RunOnceProcess(L"/run Kill").Wait(), 0);
    EXPECT_EQ(ReadAll(target), fresh);
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"killed.reg"});
}

// A normal start while a job runs from the command line is not lost: it waits until the run has
// ended and then starts as the first copy, with its window and its tray icon.
TEST_F(BackupApp, NormalStartDuringARunOfOneJobStartsAfterTheRun)
{
    ProgramUnderTest program; // clears the program key: before the job is written
    std::vector<BYTE> blob(8192, 0x5A);
    std::vector<std::wstring> paths;
    for (int k = 0; k < 12; ++k) {
        const std::wstring sub = L"K" + std::to_wstring(k);
        for (int v = 0; v < 40; ++v) keys.SetRaw(L"Wert" + std::to_wstring(v), REG_BINARY, blob, sub);
        paths.push_back(Key(sub));
    }
    const std::wstring target = folder / L"lang.reg";
    WriteJob(L"Lang", {target, paths});

    RunOnceProcess run(L"/run Lang");
    ASSERT_TRUE(WaitUntil([] { return static_cast<bool>(UniqueKernelHandle(::OpenMutexW(SYNCHRONIZE, FALSE, L"Tessarel.Run"))); }, 20000))
        << "the run never held the program";
    const auto normal = program.Start(false);
    EXPECT_FALSE(program.WaitForExit(normal, 300)) << "the normal start ended: it was lost";
    EXPECT_FALSE(ProgramValueExists(L"", L"Handle")) << "the run must not offer itself as the copy to wake";

    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            HWND w = program.MainWindow(normal);
            return w && ProgramValueExists(L"", L"Handle") &&
                   ProgramDword(L"", L"Handle") == static_cast<DWORD>(reinterpret_cast<UINT_PTR>(w));
        },
        20000))
        << "started after the run, as the copy to wake";
    EXPECT_FALSE(program.WaitForExit(normal, 0));
}
