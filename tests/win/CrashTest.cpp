// Crash safety of everything the program writes: the real hivekeep.exe is killed (TerminateProcess,
// no clean-up) at random instants while it runs a job ("/run", one key and several keys merged),
// exports the browsed key from the registry browser, and saves an edited job from the wizard.
// After every kill the target file must hold the old or the new export, byte for byte and complete,
// and the jobs must be the old or the new ones as the job store reads them, every value compared,
// after the next start of the program has done its housekeeping.
//
// The instants are drawn from a seeded generator within 0..1.2 times the length of one undisturbed
// run of the same kind, measured first, one in each of as many equal slices as there are kills. TESSAREL_CRASH_SEED repeats a campaign, TESSAREL_CRASH_KILLS
// sets its number of kills over all kinds (tools/crash-campaign.sh runs 50).
#include "ProgramUnderTest.h"
#include "TestKey.h"

#include "browser/RegistryBrowser.h"
#include "export/FileStreams.h"
#include "export/RegCheck.h"
#include "export/Restore.h"
#include "jobs/JobList.h"
#include "registry/RegistryEx.h"
#include "store/JobStore.h"
#include "store/RegistryNames.h"
#include "win/Handle.h"
#include "wizard/UnitWizard.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kBackups[] = L"Software\\Kestrava\\Tessarel\\Backups";
constexpr wchar_t kProgram[] = L"Software\\Kestrava\\Tessarel";
constexpr wchar_t kJobSaving[] = L"Software\\Kestrava\\Tessarel\\JobSaving";

// ---- The campaign's numbers ----------------------------------------------------------------------

unsigned EnvNumber(const char* name, unsigned fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

unsigned CampaignSeed()
{
    static const unsigned seed = EnvNumber("TESSAREL_CRASH_SEED", std::random_device{}());
    return seed;
}

// Kills of each kind: of the total, two fifths job runs (half merged, half one key), the rest
// shared by exports and wizard saves.
struct Kills {
    unsigned runMerged, runSingle, exports, saves;
};
Kills KillsPerKind()
{
    const unsigned total = EnvNumber("TESSAREL_CRASH_KILLS", 10);
    const unsigned runs = total * 2 / 5;
    const unsigned exports = (total - runs) / 2;
    return {runs - runs / 2, runs / 2, exports, total - runs - exports};
}

// ---- Time -----------------------------------------------------------------------------------------

double NowMs()
{
    static const double perMs = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER c;
    ::QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / perMs;
}

// Waits until `startMs` + `delayMs` precisely: sleeps most of it, spins the rest.
void WaitUntilMs(double endMs)
{
    for (;;) {
        const double left = endMs - NowMs();
        if (left <= 0) return;
        if (left > 3) ::Sleep(static_cast<DWORD>(left - 2));
    }
}

// ---- Files ---------------------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// The whole file; empty when there is none (or it cannot be read).
Bytes ReadBytes(const std::wstring& path)
{
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!file) return {};
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file.get(), &size);
    Bytes bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() && !::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) return {};
    bytes.resize(got);
    return bytes;
}

void WriteBytes(const std::wstring& path, const Bytes& bytes)
{
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        throw std::runtime_error("cannot write a test file");
}

// A small complete export that no run makes: the "old" target.
Bytes OldExport(const std::wstring& keyPath)
{
    const std::wstring text = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n[" + keyPath + L"\\Alt]\r\n\"Stand\"=\"alt\"\r\n\r\n";
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    return Bytes(p, p + text.size() * sizeof(wchar_t));
}

bool CompleteExport(const Bytes& bytes) { return CheckRegExport(std::span<const std::uint8_t>(bytes)).complete; }

// What a file that is neither the old nor the new export holds: its size, whether it is complete,
// and its first and last key lines.
std::string DescribeExport(const Bytes& bytes)
{
    std::wstring text(bytes.size() / 2, L'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
    std::wstring first, last;
    for (std::size_t at = text.find(L"\n["); at != std::wstring::npos; at = text.find(L"\n[", at + 1)) {
        last = text.substr(at + 1, std::min<std::size_t>(text.find(L'\r', at + 1), text.size()) - at - 1);
        if (first.empty()) first = last;
    }
    std::string narrow = "(" + std::to_string(bytes.size()) + " bytes, " + (CompleteExport(bytes) ? "complete" : "incomplete");
    for (const std::wstring* line : {&first, &last}) {
        narrow += ", ";
        for (wchar_t c : line->substr(0, 160)) narrow += c < 128 ? static_cast<char>(c) : '?';
    }
    return narrow + ")";
}

std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

// A throw-away folder below the prefix's temporary folder, removed with its files.
class TempDir {
public:
    TempDir()
    {
        path_ = TempFolder() + L"tessarel-crash-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(path_.c_str(), nullptr);
        Clear();
    }
    ~TempDir()
    {
        Clear();
        ::RemoveDirectoryW(path_.c_str());
    }
    void Clear() const
    {
        for (const std::wstring& name : FilesIn(path_)) ::DeleteFileW((path_ + L"\\" + name).c_str());
    }
    std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

// ---- Processes -----------------------------------------------------------------------------------

UniqueKernelHandle StartProgram(const std::wstring& arguments)
{
    return StartProcess(ProgramUnderTest::ExePath(), arguments).process;
}

DWORD ExitCodeOf(HANDLE process, DWORD ms)
{
    if (::WaitForSingleObject(process, ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    return code;
}

// Ends the process at once and returns its id.
DWORD Kill(HANDLE process)
{
    ::TerminateProcess(process, 0xDEAD);
    ::WaitForSingleObject(process, 10000);
    return ::GetProcessId(process);
}

// The registry editors that the process `parent` started and that still run.
std::vector<DWORD> EditorsOf(DWORD parent)
{
    std::vector<DWORD> ids;
    UniqueKernelHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry))
        if (entry.th32ParentProcessID == parent && ::lstrcmpiW(entry.szExeFile, L"regedit.exe") == 0)
            ids.push_back(entry.th32ProcessID);
    return ids;
}

// A registry editor the killed program had started goes on writing beside the target (never into
// it); the next kill waits for it so that runs do not overlap. Under Wine an editor whose parent
// is killed while it is being created can hang before it exports anything: one still there after
// ten seconds is ended (by its id; it was started by the program this test started).
void WaitForOrphanedEditors(DWORD killed)
{
    if (WaitUntil([&] { return EditorsOf(killed).empty(); }, 10000)) return;
    for (DWORD id : EditorsOf(killed)) {
        const UniqueKernelHandle editor(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
        if (!editor) continue;
        std::printf("crash note: the editor %lu left by the killed program hung and was ended\n", static_cast<unsigned long>(id));
        Kill(editor.get());
    }
}

// The next start's housekeeping, done by the real program: "/run" of a job that does not exist
// starts, takes the single-instance lock and ends with status 3.
void NextStart()
{
    const UniqueKernelHandle process = StartProgram(L"/run \"Kein solcher Auftrag\"");
    ASSERT_EQ(ExitCodeOf(process.get(), 30000), 3u);
}

// ---- Windows of the running program --------------------------------------------------------------

// A shown top-level window of the class in the process, of that caption when one is given.
HWND TopWindow(DWORD pid, const std::wstring& cls, const std::wstring& title = {})
{
    return TopWindowOf(pid, cls.c_str(), true, title.empty() ? nullptr : title.c_str());
}

struct DescendantQuery {
    std::wstring cls;
    int id;
    HWND found = nullptr;
};

BOOL CALLBACK FindDescendant(HWND hwnd, LPARAM lParam)
{
    auto* q = reinterpret_cast<DescendantQuery*>(lParam);
    wchar_t cls[64] = {};
    ::GetClassNameW(hwnd, cls, 64);
    if ((q->cls.empty() || ::lstrcmpiW(q->cls.c_str(), cls) == 0) && (q->id == 0 || ::GetDlgCtrlID(hwnd) == q->id)) {
        q->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A descendant of `root` of the class `cls` (any class when empty) and, when not 0, the id `id`.
HWND Descendant(HWND root, const std::wstring& cls, int id = 0)
{
    DescendantQuery query{cls, id};
    ::EnumChildWindows(root, &FindDescendant, reinterpret_cast<LPARAM>(&query));
    return query.found;
}

struct DescribeQuery {
    DWORD pid;
    std::wstring text;
};

BOOL CALLBACK DescribeWindow(HWND w, LPARAM l)
{
    wchar_t cls[64] = {};
    wchar_t text[512] = {};
    ::GetClassNameW(w, cls, 64);
    ::GetWindowTextW(w, text, 512);
    if (*text) *reinterpret_cast<std::wstring*>(l) += std::wstring(L" [") + cls + L": " + text + L"]";
    return TRUE;
}

BOOL CALLBACK DescribeProcessWindow(HWND hwnd, LPARAM lParam)
{
    auto* q = reinterpret_cast<DescribeQuery*>(lParam);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    if (owner != q->pid || !::IsWindowVisible(hwnd)) return TRUE;
    DescribeWindow(hwnd, reinterpret_cast<LPARAM>(&q->text));
    ::EnumChildWindows(hwnd, &DescribeWindow, reinterpret_cast<LPARAM>(&q->text));
    q->text += L"\n";
    return TRUE;
}

// The visible windows of a process with their texts and those of their children: what a failing
// step left on the screen (a message box, say).
std::string DescribeWindows(DWORD pid)
{
    DescribeQuery query{pid, {}};
    ::EnumWindows(&DescribeProcessWindow, reinterpret_cast<LPARAM>(&query));
    std::string narrow;
    for (wchar_t c : query.text) narrow += c < 128 ? static_cast<char>(c) : '?';
    return narrow;
}

HWND WaitForWindow(const std::function<HWND()>& find, DWORD ms = 20000)
{
    HWND found = nullptr;
    WaitUntil([&] { return (found = find()) != nullptr; }, ms);
    return found;
}

void Click(HWND window, int id) { ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// Selects row `row` of a list view of another process (its LVITEM must live in that process).
void SelectRow(HWND list, DWORD pid, int row)
{
    UniqueKernelHandle process(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid));
    ASSERT_TRUE(process);
    void* remote = ::VirtualAllocEx(process.get(), nullptr, sizeof(LVITEMW), MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(remote, nullptr);
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::WriteProcessMemory(process.get(), remote, &item, sizeof(item), nullptr);
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote));
    ::VirtualFreeEx(process.get(), remote, 0, MEM_RELEASE);
}

// The instant of the last change anywhere below a key, noticed while Poll() is called.
class RegistryChanges {
public:
    explicit RegistryChanges(const wchar_t* path)
    {
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_NOTIFY, key_.put()) != ERROR_SUCCESS)
            throw std::runtime_error("cannot watch the key");
        Arm();
    }
    void Poll()
    {
        if (::WaitForSingleObject(event_.get(), 0) != WAIT_OBJECT_0) return;
        last_ = NowMs();
        if (first_ == 0) first_ = last_;
        Arm();
    }
    double Last() const { return last_; }
    double First() const { return first_; }

private:
    void Arm()
    {
        ::RegNotifyChangeKeyValue(key_.get(), TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, event_.get(), TRUE);
    }
    UniqueHkey key_;
    UniqueKernelHandle event_{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    double first_ = 0;
    double last_ = 0;
};

// ---- Jobs in the registry ------------------------------------------------------------------------

KeyTree Jobs() { return CaptureKeyTree(kBackups); }

// The jobs without the value a run writes at its end.
KeyTree JobsBesidesNextBackup()
{
    KeyTree jobs = Jobs();
    for (auto& [path, values] : jobs) values.erase(regnames::job::kNextBackup);
    return jobs;
}

// A job as the wizard writes it.
void WriteJob(const std::wstring& name, const std::wstring& target, const std::vector<std::wstring>& keys)
{
    namespace v = regnames::job;
    TRegistry reg;
    reg.OpenKey(std::wstring(L"\\") + kBackups + L"\\" + name, true);
    reg.WriteString(v::kTitle, name);
    reg.WriteString(v::kSaveTo, target);
    reg.WriteInteger(v::kMode, 2);
    reg.WriteBool(v::kAddDate, false);
    reg.WriteInteger(v::kIntervall, 60);
    reg.WriteBool(v::kIntEnabled, false);
    reg.WriteString(v::kTime, L"18:00");
    reg.WriteBool(v::kTimeEnabled, false);
    for (const wchar_t* day : {v::kOnMonday, v::kOnTuesday, v::kOnWednesday, v::kOnThursday, v::kOnFriday, v::kOnSaturday, v::kOnSunday})
        reg.WriteBool(day, true);
    reg.WriteString(v::kMonthDays, std::wstring(31, L'0'));
    reg.WriteInteger(v::kDayRestriction, 0);
    reg.WriteBool(v::kConfirm, true);
    reg.WriteInteger(v::kRecover, 2);
    reg.WriteDateTime(v::kNextBackup, 0.0);
    reg.CloseKey();
    reg.OpenKey(std::wstring(L"\\") + kBackups + L"\\" + name + L"\\" + v::kKeys, true);
    for (const std::wstring& key : keys) reg.WriteInteger(key, 1);
}

// Every job reads through the job store's readers without a failure.
std::wstring UnreadableJob()
{
    const TJobStore store;
    for (const std::wstring& name : store.JobNames()) {
        try {
            store.Title(name);
            store.SaveTo(name);
            store.Mode(name);
            store.AddDate(name);
            store.Confirm(name);
            store.Recover(name);
            store.NextBackup(name);
            store.ReadSchedule(name, TScheduleUse::NextRunText);
            if (!store.KeyPaths(name)) return name + L" (ohne Keys)";
        } catch (const Exception& e) {
            return name + L": " + std::wstring(e.Message().begin(), e.Message().end());
        }
    }
    return {};
}

// A registry key of many values, so that its export takes a while.
void FillKey(const TestKey& key, const std::wstring& sub, int values)
{
    key.CreateSub(sub);
    for (int i = 0; i < values; ++i)
        key.SetText(L"Wert " + std::to_wstring(i), L"Daten der Sicherung " + sub + L" Nummer " + std::to_wstring(i) +
                                                          L" mit etwas Text, damit der Export dauert",
                    REG_SZ, sub);
}

std::wstring FullPath(const TestKey& key, const std::wstring& sub) { return L"HKEY_CURRENT_USER\\" + key.Join(sub); }

// ---- The campaign's record -----------------------------------------------------------------------

struct Tally {
    const char* kind;
    double lengthMs;
    unsigned old = 0, neu = 0, torn = 0;
    std::string instants{};

    // `isOld`/`isNew`: the outcome matches the old or the new state; neither is a torn one.
    void Record(unsigned index, double delayMs, bool isOld, bool isNew, const std::string& detail = {})
    {
        const char* outcome = isNew ? "new" : isOld ? "old" : "TORN";
        ++(isNew ? neu : isOld ? old : torn);
        std::printf("crash %s #%u: kill at %.2f ms (%.2f of the run) -> %s%s%s\n", kind, index, delayMs, delayMs / lengthMs,
                    outcome, detail.empty() ? "" : " ", detail.c_str());
        std::fflush(stdout);
        char item[32];
        std::snprintf(item, sizeof item, "%s%.1f", instants.empty() ? "" : " ", delayMs);
        instants += item;
    }
    ~Tally()
    {
        std::printf("crash summary %s: seed %u, kills %u, run length %.1f ms, old %u, new %u, torn %u, instants [%s]\n",
                    kind, CampaignSeed(), old + neu + torn, lengthMs, old, neu, torn, instants.c_str());
        std::fflush(stdout);
    }
};

std::mt19937& Generator(const char* kind)
{
    // One generator per kind, each from the campaign's seed: the kinds repeat independently.
    static std::map<std::string, std::mt19937> generators;
    auto [it, fresh] = generators.try_emplace(kind, CampaignSeed() ^ static_cast<unsigned>(std::hash<std::string>{}(kind)));
    if (fresh) std::printf("crash %s: seed %u\n", kind, CampaignSeed());
    return it->second;
}

// The instant of kill `index` (1-based) of `kills`: uniform within the index-th of `kills` equal
// slices of 0..1.2 times the run's length, so that the kills of a kind cover the whole run.
double Draw(const char* kind, double lengthMs, unsigned index, unsigned kills)
{
    const double slice = 1.2 * lengthMs / kills;
    std::uniform_real_distribution<double> within(slice * (index - 1), slice * index);
    return within(Generator(kind));
}

class CrashSafety : public ::testing::Test {
protected:
    void SetUp() override { ProgramUnderTest::ResetProgramKey(); }
    void TearDown() override { ProgramUnderTest::ResetProgramKey(); }
    TestKey data{L"crash"};
    TempDir folder;
};

// ---- (a) Job runs --------------------------------------------------------------------------------

void RunKills(const TestKey& data, const TempDir& folder, const char* kind, const std::vector<std::wstring>& keys, unsigned kills)
{
    if (kills == 0) return;
    const std::wstring target = folder.File(L"Sicherung.reg");
    const std::wstring job = L"Absturz";
    const Bytes old = OldExport(L"HKEY_CURRENT_USER\\" + data.Path());
    WriteJob(job, target, keys);

    // One undisturbed run: its length, and the new export every later outcome is compared with.
    WriteBytes(target, old);
    double start = NowMs();
    {
        const UniqueKernelHandle run = StartProgram(L"/run " + job);
        ASSERT_EQ(ExitCodeOf(run.get(), 60000), 0u);
    }
    Tally tally{kind, NowMs() - start};
    const Bytes fresh = ReadBytes(target);
    ASSERT_TRUE(CompleteExport(fresh));
    ASSERT_NE(fresh, old);
    const KeyTree jobsBefore = JobsBesidesNextBackup();

    for (unsigned i = 1; i <= kills; ++i) {
        WriteBytes(target, old);
        const double delay = Draw(kind, tally.lengthMs, i, kills);
        start = NowMs();
        const UniqueKernelHandle run = StartProgram(L"/run " + job);
        WaitUntilMs(start + delay);
        WaitForOrphanedEditors(Kill(run.get()));

        const Bytes now = ReadBytes(target);
        tally.Record(i, delay, now == old && CompleteExport(now), now == fresh && CompleteExport(now));
        // Beside the target only the run's own leftover, which the next run deletes first.
        for (const std::wstring& name : FilesIn(folder.Path()))
            EXPECT_TRUE(name == L"Sicherung.reg" || name == L"Sicherung.reg.tessarel-neu") << std::string(name.begin(), name.end());
        // The job itself: only NextBackup may change, and every value reads.
        EXPECT_EQ(UnreadableJob(), L"");
        EXPECT_EQ(JobsBesidesNextBackup(), jobsBefore);
    }
    EXPECT_EQ(tally.torn, 0u);
    // The next undisturbed run cleans up what the kills left.
    const UniqueKernelHandle run = StartProgram(L"/run " + job);
    ASSERT_EQ(ExitCodeOf(run.get(), 60000), 0u);
    EXPECT_EQ(ReadBytes(target), fresh);
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::wstring>{L"Sicherung.reg"});
}

TEST_F(CrashSafety, JobRunsKilledLeaveTheOldOrTheNewBackup)
{
    for (const wchar_t* sub : {L"Eins", L"Zwei", L"Drei"}) FillKey(data, sub, 1500);
    const Kills kills = KillsPerKind();
    RunKills(data, folder, "run-merged", {FullPath(data, L"Eins"), FullPath(data, L"Zwei"), FullPath(data, L"Drei")},
             kills.runMerged);
    if (HasFatalFailure()) return;
    folder.Clear();
    RunKills(data, folder, "run-single", {FullPath(data, L"Eins")}, kills.runSingle);
}

// ---- (b) Exports from the browser ----------------------------------------------------------------

// Starts the program on the browsed key, has it export into `target` through its file dialog, and
// returns the instant the dialog's answer was given (the export starts there).
double StartExport(ProgramUnderTest& program, const std::wstring& target, const std::wstring& key, LRESULT values)
{
    program.Start();
    const DWORD pid = program.ProcessId(0);
    HWND browser = Descendant(program.MainWindow(0), L"TRegistryBrowser");
    if (!browser) throw std::runtime_error("no browser");
    // The start goes back to the last key through each key on the way, taking commands meanwhile:
    // the export must wait for it, or it exports the key the browser passes through.
    HWND address = Descendant(browser, L"", TRegistryBrowser::kComboAddress);
    HWND list = Descendant(browser, L"", TRegistryBrowser::kListReg);
    if (!address || !list) throw std::runtime_error("no address box or value list");
    wchar_t shown[512] = {};
    LRESULT rows = 0;
    const bool arrived = WaitUntil(
        [&] {
            // GetWindowTextW does not ask a control of another process for its text.
            ::SendMessageW(address, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(shown));
            rows = ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
            return key == shown && rows >= values;
        },
        20000);
    if (!arrived)
        throw std::runtime_error("the browser did not reach the last key: " + std::to_string(rows) + " rows, address " +
                                 std::string(shown, shown + std::wcslen(shown)));
    Click(browser, TRegistryBrowser::kMenuExportieren);
    HWND dialog = WaitForWindow([&] { return TopWindow(pid, L"#32770", L"Registry-Backup exportieren"); });
    if (!dialog) throw std::runtime_error("no file dialog");
    HWND name = WaitForWindow([&] { return Descendant(dialog, L"Edit", 0x480); });
    if (!name) throw std::runtime_error("no file name field");
    ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target.c_str()));
    Click(dialog, IDOK);
    // The dialog asks before it replaces the existing file.
    HWND question = WaitForWindow(
        [&] {
            HWND box = TopWindow(pid, L"#32770");
            return box && box != dialog && ::GetDlgItem(box, IDYES) ? box : nullptr;
        },
        10000);
    if (!question) throw std::runtime_error("no overwrite question");
    const double start = NowMs();
    Click(question, IDYES);
    return start;
}

TEST_F(CrashSafety, ExportsKilledLeaveTheOldOrTheNewFile)
{
    const unsigned kills = KillsPerKind().exports;
    if (kills == 0) GTEST_SKIP();
    constexpr int kValues = 3000;
    FillKey(data, L"Eins", kValues);
    const std::wstring target = folder.File(L"Export.reg");
    const Bytes old = OldExport(L"HKEY_CURRENT_USER\\" + data.Path());
    const std::wstring key = FullPath(data, L"Eins");
    const auto prepare = [&] {
        WriteBytes(target, old);
        SetProgramText(L"", L"LastKey", key);
    };

    Bytes fresh;
    double length = 0;
    {
        ProgramUnderTest program;
        prepare();
        const double start = StartExport(program, target, key, kValues);
        ASSERT_TRUE(WaitUntil([&] { return ReadBytes(target) != old; }, 30000));
        length = NowMs() - start;
        fresh = ReadBytes(target);
        ASSERT_TRUE(CompleteExport(fresh));
    }
    Tally tally{"export", length};
    for (unsigned i = 1; i <= kills; ++i) {
        ProgramUnderTest program;
        prepare();
        const double delay = Draw("export", length, i, kills);
        const double start = StartExport(program, target, key, kValues);
        WaitUntilMs(start + delay);
        WaitForOrphanedEditors(Kill(program.Process(0)));

        const Bytes now = ReadBytes(target);
        const bool isOld = now == old && CompleteExport(now), isNew = now == fresh && CompleteExport(now);
        tally.Record(i, delay, isOld, isNew, isOld || isNew ? std::string() : DescribeExport(now));
        for (const std::wstring& file : FilesIn(folder.Path()))
            EXPECT_TRUE(file == L"Export.reg" || file == L"Export.reg.tessarel-neu") << std::string(file.begin(), file.end());
    }
    EXPECT_EQ(tally.torn, 0u);
    // The next export deletes what the kills left beside the file.
    {
        ProgramUnderTest program;
        prepare();
        StartExport(program, target, key, kValues);
        const bool clean = WaitUntil([&] { return ReadBytes(target) == fresh && FilesIn(folder.Path()).size() == 1; }, 60000);
        std::string files;
        for (const std::wstring& file : FilesIn(folder.Path())) files += std::string(file.begin(), file.end()) + " ";
        EXPECT_TRUE(clean) << "files: " << files << (ReadBytes(target) == fresh ? "(new)" : "(not new) " + DescribeExport(ReadBytes(target)))
                           << ", new: " << DescribeExport(fresh) << ", editors running: "
                           << EditorsOf(program.ProcessId(0)).size() << "\n"
                           << DescribeWindows(program.ProcessId(0));
    }
}

// ---- (c) Restores from a backup ------------------------------------------------------------------

// Kills of restores: a number of their own (TESSAREL_CRASH_RESTORE_KILLS, 4 by default), so that the
// other kinds keep theirs.
unsigned RestoreKills() { return EnvNumber("TESSAREL_CRASH_RESTORE_KILLS", 4); }

// The files of the program's folder of undo files.
std::vector<std::wstring> UndoFolderFiles()
{
    const std::wstring folder = UndoFolder();
    return FilesIn(folder.substr(0, folder.size() - 1));
}

// The undo files of the program's folder whose names are not in `before`.
std::vector<std::wstring> NewUndoFiles(const std::vector<std::wstring>& before)
{
    std::vector<std::wstring> added;
    for (const std::wstring& name : UndoFolderFiles())
        if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
    return added;
}

TEST_F(CrashSafety, RestoresKilledLeaveTheBackupOrTheStateBeforeAndACompleteUndoFile)
{
    const unsigned kills = RestoreKills();
    if (kills == 0) GTEST_SKIP();
    const std::wstring job = data.Join(L"Job");
    const std::wstring jobPath = L"HKEY_CURRENT_USER\\" + job;
    // The backup: a job key with a large subkey, exported by the real editor.
    FillKey(data, L"Job\\Eins", 1500);
    data.SetText(L"Wert", L"gesichert", REG_SZ, L"Job");
    const std::wstring backup = folder.File(L"Sicherung.reg");
    {
        const UniqueKernelHandle editor =
            StartProcess(L"c:\\windows\\regedit.exe", L"/e \"" + backup + L"\" \"" + jobPath + L"\"").process;
        ASSERT_EQ(ExitCodeOf(editor.get(), 60000), 0u);
    }
    ASSERT_TRUE(CompleteExport(ReadBytes(backup)));
    const KeyTree restored = CaptureKeyTree(job);
    // The state before each restore: every value of the large subkey changed, a value deleted, a
    // subkey added.
    const auto change = [&] {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, job.c_str());
        FillKey(data, L"Job\\Eins", 1500);
        for (int i = 0; i < 1500; i += 1) data.SetText(L"Wert " + std::to_wstring(i), L"geändert " + std::to_wstring(i), REG_SZ, L"Job\\Eins");
        data.SetText(L"Hinzu", L"später", REG_SZ, L"Job\\Neu");
    };
    change();
    const KeyTree before = CaptureKeyTree(job);
    ASSERT_NE(before, restored);
    const std::vector<std::wstring> undoBefore = UndoFolderFiles();
    const auto cleanUndo = [&] {
        for (const std::wstring& name : NewUndoFiles(undoBefore)) ::DeleteFileW((UndoFolder() + name).c_str());
    };

    // One undisturbed restore: its length.
    double start = NowMs();
    {
        const UniqueKernelHandle run = StartProgram(L"/restore \"" + backup + L"\"");
        ASSERT_EQ(ExitCodeOf(run.get(), 120000), 0u);
    }
    Tally tally{"restore", NowMs() - start};
    ASSERT_EQ(CaptureKeyTree(job), restored);
    ASSERT_EQ(NewUndoFiles(undoBefore).size(), 1u);
    cleanUndo();

    for (unsigned i = 1; i <= kills; ++i) {
        change();
        const double delay = Draw("restore", tally.lengthMs, i, kills);
        start = NowMs();
        const UniqueKernelHandle run = StartProgram(L"/restore \"" + backup + L"\"");
        WaitUntilMs(start + delay);
        WaitForOrphanedEditors(Kill(run.get()));

        const KeyTree now = CaptureKeyTree(job);
        const bool isOld = now == before, isNew = now == restored;
        // Whatever the kill left in the undo folder: complete undo files under their names, and
        // at most a file being merged beside one.
        std::vector<std::wstring> undoFiles;
        std::string detail;
        for (const std::wstring& name : NewUndoFiles(undoBefore)) {
            if (name.ends_with(L".tessarel-neu")) {
                detail += " (a merge left beside its undo file)";
                continue;
            }
            EXPECT_TRUE(CompleteExport(ReadBytes(UndoFolder() + name))) << "kill " << i << ": an incomplete undo file";
            undoFiles.push_back(name);
        }
        // Once the import has begun the state before is in a complete undo file, which brings it back.
        if (!isOld) {
            EXPECT_EQ(undoFiles.size(), 1u) << "kill " << i << ": the registry changed without an undo file";
            if (undoFiles.size() == 1) {
                const UniqueKernelHandle undo = StartProgram(L"/restore \"" + UndoFolder() + undoFiles[0] + L"\"");
                EXPECT_EQ(ExitCodeOf(undo.get(), 120000), 0u);
                EXPECT_EQ(CaptureKeyTree(job), before) << "kill " << i << ": the undo file did not bring the state before back";
                detail += " (undo file restored the state before)";
            }
        } else if (!undoFiles.empty()) {
            detail += " (undo file written, import not begun)";
        }
        tally.Record(i, delay, isOld, isNew, detail);
        cleanUndo();
    }
    EXPECT_EQ(tally.torn, 0u);
}

// ---- (d) Job saves from the wizard ---------------------------------------------------------------

constexpr int kButtonNext = TFormWizard::kButtonNext;

struct Edit {
    std::wstring name;   // the job's name after the edit
    std::wstring target; // its target after the edit
};

// Starts the program with the old job, opens it in the wizard, edits it and goes to the last page;
// returns the wizard, ready for "Fertig".
HWND OpenEditedJob(ProgramUnderTest& program, const Edit& edit)
{
    program.Start();
    const DWORD pid = program.ProcessId(0);
    HWND panel = Descendant(program.MainWindow(0), L"TJobListPanel");
    HWND list = panel ? Descendant(panel, L"", TJobListPanel::kListJobs) : nullptr;
    if (!list) throw std::runtime_error("no job list");
    WaitUntil([&] { return ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 1; }, 10000);
    SelectRow(list, pid, 0);
    Click(panel, TJobListPanel::kSpeedButtonJobsEdit);
    HWND wizard = WaitForWindow([&] { return TopWindow(pid, L"TFormWizard"); });
    if (!wizard) throw std::runtime_error("no wizard");
    HWND name = Descendant(wizard, L"Edit", TFormWizard::kFlatEditFinishJobName);
    HWND target = Descendant(wizard, L"Edit", TFormWizard::kFileSaveEditSave); // its "..." button has the same id
    HWND addDate = Descendant(wizard, L"Button", TFormWizard::kCheckBoxFinishDateTime);
    if (!name || !target || !addDate) throw std::runtime_error("wizard fields missing");
    ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(edit.name.c_str()));
    ::SendMessageW(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(edit.target.c_str()));
    ::SendMessageW(addDate, BM_SETCHECK, BST_CHECKED, 0);
    Click(wizard, kButtonNext);
    Click(wizard, kButtonNext);
    HWND next = Descendant(wizard, L"", kButtonNext);
    WaitUntil(
        [&] {
            wchar_t text[32] = {};
            ::GetWindowTextW(next, text, 32);
            return std::wstring(text) == L"Fertig";
        },
        10000);
    return wizard;
}

TEST_F(CrashSafety, WizardSavesKilledLeaveTheOldOrTheNewJob)
{
    const unsigned kills = KillsPerKind().saves;
    if (kills == 0) GTEST_SKIP();
    const std::wstring oldTarget = folder.File(L"Alt.reg");
    const std::vector<std::wstring> keys{FullPath(data, L"Eins"), FullPath(data, L"Zwei")};
    const auto prepare = [&] { WriteJob(L"Absturz", oldTarget, keys); };
    // Two edits: the same name, and a rename.
    const Edit edits[] = {{L"Absturz", folder.File(L"Neu.reg")}, {L"Umbenannt", folder.File(L"Neu.reg")}};

    KeyTree old;
    KeyTree fresh[2];
    double length[2] = {};
    for (int e = 0; e < 2; ++e) {
        ProgramUnderTest program;
        prepare();
        old = Jobs();
        HWND wizard = OpenEditedJob(program, edits[e]);
        // The save's length is that of its writes: from the first to the last change of the
        // program's key after "Fertig" (the message, the list and the window take longer).
        RegistryChanges changes(kProgram);
        const double start = NowMs();
        Click(wizard, kButtonNext);
        while (::IsWindowVisible(wizard) && NowMs() - start < 10000) changes.Poll();
        changes.Poll();
        ASSERT_FALSE(::IsWindowVisible(wizard)) << DescribeWindows(program.ProcessId(0));
        ASSERT_GT(changes.First(), start);
        length[e] = changes.Last() - changes.First();
        fresh[e] = Jobs();
        ASSERT_NE(fresh[e], old);
        ASSERT_EQ(UnreadableJob(), L"");
    }

    // Both edits write as much; a driver that is not scheduled while a save writes (the cores are
    // shared) sees a single change and measures no length: the longer of the two counts.
    const double span = std::max(length[0], length[1]);
    ASSERT_GT(span, 0.0);
    Tally tally{"wizard", span};
    for (unsigned i = 1; i <= kills; ++i) {
        const int e = static_cast<int>(i % 2);
        const double delay = Draw("wizard", span, i, kills);
        {
            ProgramUnderTest program;
            prepare();
            HWND wizard = OpenEditedJob(program, edits[e]);
            // The instant counts from the save's first write.
            RegistryChanges changes(kProgram);
            const double start = NowMs();
            Click(wizard, kButtonNext);
            while (changes.First() == 0 && NowMs() - start < 10000) changes.Poll();
            ASSERT_NE(changes.First(), 0.0) << "the save wrote nothing";
            WaitUntilMs(changes.First() + delay);
            Kill(program.Process(0));
            // What the kill left, and what the program makes of it at its next start.
            const KeyTree left = CaptureKeyTree(kJobSaving);
            const char* cut = left.empty()                       ? ""
                              : left.at(L"").contains(L"Name") ? ", marked save finished at the next start"
                                                               : ", unmarked staging removed at the next start";
            NextStart();
            const KeyTree now = Jobs();
            const std::wstring unreadable = UnreadableJob();
            const bool whole = unreadable.empty() && CaptureKeyTree(kJobSaving).empty();
            tally.Record(i, delay, whole && now == old, whole && now == fresh[e],
                         std::string(e ? "(renamed" : "(same name") + cut + ")" +
                             (unreadable.empty() ? "" : " unreadable: " + std::string(unreadable.begin(), unreadable.end())));
        }
    }
    EXPECT_EQ(tally.torn, 0u);
}

} // namespace
