// The job list of the main window: the real program under Wine (rows, next-run texts, deleting,
// the Delete key, a broken job record), and the main window in process (the question's form,
// drawing, later rows, the schedule methods).
#include "ProgramUnderTest.h"
#include "common/Text.h"
#include "store/JobStore.h"
#include "shell/UnitMain.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/Theme.h"
#include "win/WinText.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {
using Row = std::pair<std::wstring, std::wstring>;
using Rows = std::vector<Row>;

constexpr DWORD kStartTimeout = 20000;
const std::wstring kBackups = L"Backups";

std::wstring Job(const std::wstring& name) { return kBackups + L"\\" + name; }

void CreateProgramSubkey(const std::wstring& sub)
{
    UniqueHkey key;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, key.put(), nullptr);
}

bool ProgramKeyExists(const std::wstring& sub)
{
    UniqueHkey key;
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + sub).c_str(), 0, KEY_READ, key.put()) ==
           ERROR_SUCCESS;
}

// Schedules whose texts do not depend on the minute the test runs at (see ExpectedTexts).
void WriteInterval(const std::wstring& name, DWORD minutes)
{
    SetProgramDword(Job(name), L"IntEnabled", 1);
    SetProgramDword(Job(name), L"Intervall", minutes);
    SetProgramDword(Job(name), L"TimeEnabled", 0);
    SetProgramText(Job(name), L"Time", L"18:00");
}

void WriteMidnight(const std::wstring& name) // 00:00 every day: always passed, so tomorrow
{
    SetProgramDword(Job(name), L"TimeEnabled", 1);
    SetProgramText(Job(name), L"Time", L"00:00");
    SetProgramDword(Job(name), L"IntEnabled", 0);
}

void WriteSwitchedOff(const std::wstring& name)
{
    SetProgramDword(Job(name), L"TimeEnabled", 0);
    SetProgramDword(Job(name), L"IntEnabled", 0);
    SetProgramDword(Job(name), L"Intervall", 60);
}

void WriteNoMonthDay(const std::wstring& name)
{
    WriteInterval(name, 5);
    SetProgramDword(Job(name), L"DayRestriction", 1);
    SetProgramText(Job(name), L"MonthDays", std::wstring(31, L'0'));
}

std::wstring TomorrowName()
{
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return ToWide(GermanWeekdayName(t.wDayOfWeek + 2));
}

// A list view of another process, read and selected through memory allocated in that process.
class RemoteList {
public:
    RemoteList(HANDLE process, HWND list) : process_(process), list_(list)
    {
        memory_ = ::VirtualAllocEx(process, nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!memory_) throw std::runtime_error("VirtualAllocEx failed");
    }
    ~RemoteList() { ::VirtualFreeEx(process_, memory_, 0, MEM_RELEASE); }
    RemoteList(const RemoteList&) = delete;
    RemoteList& operator=(const RemoteList&) = delete;

    int Count() const { return static_cast<int>(::SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)); }
    int SelectedCount() const { return static_cast<int>(::SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0)); }

    std::wstring Text(int row, int column) const
    {
        auto* remoteText = reinterpret_cast<wchar_t*>(static_cast<char*>(memory_) + sizeof(LVITEMW));
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = remoteText;
        item.cchTextMax = kTextChars;
        Write(item);
        const auto length = static_cast<std::size_t>(::SendMessageW(list_, LVM_GETITEMTEXTW, row, Remote()));
        std::wstring text(std::min<std::size_t>(length, kTextChars), L'\0');
        ::ReadProcessMemory(process_, remoteText, text.data(), text.size() * sizeof(wchar_t), nullptr);
        return text;
    }

    Rows All() const
    {
        Rows rows;
        for (int i = 0; i < Count(); ++i) rows.emplace_back(Text(i, 0), Text(i, 1));
        return rows;
    }

    // row -1: every row.
    void Select(int row, bool on) const
    {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED;
        item.state = on ? LVIS_SELECTED : 0;
        Write(item);
        ::SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), Remote());
    }

private:
    static constexpr SIZE_T kSize = 4096;
    static constexpr int kTextChars = 512;

    LPARAM Remote() const { return reinterpret_cast<LPARAM>(memory_); }
    void Write(const LVITEMW& item) const { ::WriteProcessMemory(process_, memory_, &item, sizeof(item), nullptr); }

    HANDLE process_;
    HWND list_;
    void* memory_ = nullptr;
};

struct BoxSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindBoxOfProcess(HWND hwnd, LPARAM lParam)
{
    auto* s = reinterpret_cast<BoxSearch*>(lParam);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    wchar_t cls[16] = {}, caption[32] = {};
    ::GetClassNameW(hwnd, cls, 16);
    ::GetWindowTextW(hwnd, caption, 32);
    if (owner == s->pid && ::IsWindowVisible(hwnd) && std::wstring(cls) == L"#32770" && std::wstring(caption) == L"Tessarel") {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A message box ("#32770" with the caption "Tessarel") of the given process, or null.
HWND FindMessageBox(DWORD pid)
{
    BoxSearch search{pid, nullptr};
    ::EnumWindows(&FindBoxOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForMessageBox(DWORD pid, DWORD ms)
{
    HWND box = nullptr;
    WaitUntil([&] { return (box = FindMessageBox(pid)) != nullptr; }, ms);
    return box;
}

BOOL CALLBACK KeepLongestStatic(HWND child, LPARAM lParam)
{
    wchar_t cls[16] = {};
    ::GetClassNameW(child, cls, 16);
    if (_wcsicmp(cls, L"Static") == 0) {
        wchar_t buffer[512] = {};
        ::SendMessageW(child, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer));
        auto* best = reinterpret_cast<std::wstring*>(lParam);
        if (std::wcslen(buffer) > best->size()) *best = buffer;
    }
    return TRUE;
}

// The message text of a message box: its longest static text.
std::wstring MessageBoxText(HWND box)
{
    std::wstring text;
    ::EnumChildWindows(box, &KeepLongestStatic, reinterpret_cast<LPARAM>(&text));
    return text;
}

void Press(HWND box, int button)
{
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, button)));
}

HWND JobPanel(HWND main) { return ::GetDlgItem(main, TFormMain::kJobPanel); }
HWND JobList(HWND main) { return ::GetDlgItem(JobPanel(main), TJobListPanel::kListJobs); }
} // namespace

TEST(JobListApp, JobsAppearSortedByNameWithTheirNextRunTexts)
{
    ProgramUnderTest program;
    WriteInterval(L"Zeta-Intervall", 60);
    CreateProgramSubkey(Job(L"alpha leer")); // a job key without values
    WriteMidnight(L"Mitternacht");
    WriteSwitchedOff(L"beta");
    WriteNoMonthDay(L"Monatstage 2");
    const std::wstring tomorrowBefore = TomorrowName();
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    const std::wstring interval = t.wHour < 23 ? L"60 Minute(n)" : tomorrowBefore; // 60 minutes past midnight: tomorrow

    const auto i = program.Start();
    RemoteList list(program.Process(i), JobList(program.MainWindow(i)));
    ASSERT_EQ(list.Count(), 5);
    Rows rows = list.All();
    // Around midnight the program may have seen the next day already.
    const std::wstring tomorrowAfter = TomorrowName();
    if (rows[2].second == tomorrowAfter) rows[2].second = tomorrowBefore;
    EXPECT_EQ(rows, (Rows{{L"alpha leer", L"n/a"},
                          {L"beta", L"n/a"},
                          {L"Mitternacht", tomorrowBefore},
                          {L"Monatstage 2", L"n/a"},
                          {L"Zeta-Intervall", interval}}));
}

TEST(JobListApp, DeletingThreeOfFiveSelectedRowsAndTheDeleteKey)
{
    ProgramUnderTest program;
    const std::vector<std::wstring> names = {L"A-eins", L"B-zwei", L"C-drei", L"D-vier", L"E-fuenf"};
    for (const auto& name : names) {
        WriteSwitchedOff(name);
        SetProgramDword(Job(name) + L"\\Keys", L"HKEY_CURRENT_USER\\Software", 1);
    }
    const auto i = program.Start();
    const DWORD pid = program.ProcessId(i);
    HWND main = program.MainWindow(i);
    RemoteList list(program.Process(i), JobList(main));
    ASSERT_EQ(list.Count(), 5);

    for (int row : {0, 2, 3}) list.Select(row, true);
    ASSERT_EQ(list.SelectedCount(), 3);
    ::PostMessageW(JobPanel(main), WM_COMMAND, MAKEWPARAM(TJobListPanel::kSpeedButtonJobsDelete, BN_CLICKED), 0);
    HWND box = WaitForMessageBox(pid, 10000);
    ASSERT_TRUE(box) << "the delete button must ask";
    EXPECT_EQ(MessageBoxText(box), L"Ausgewählte(s) Backup(s) löschen?");
    EXPECT_TRUE(::GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) << "system-modal";
    EXPECT_TRUE(::GetDlgItem(box, IDYES) && ::GetDlgItem(box, IDNO));
    Press(box, IDYES);
    ASSERT_TRUE(WaitUntil([&] { return list.Count() == 2; }, 10000));
    EXPECT_EQ(list.All(), (Rows{{L"B-zwei", L"n/a"}, {L"E-fuenf", L"n/a"}}));
    for (const auto& name : {L"A-eins", L"C-drei", L"D-vier"}) EXPECT_FALSE(ProgramKeyExists(Job(name))) << name;
    for (const auto& name : {L"B-zwei", L"E-fuenf"}) EXPECT_TRUE(ProgramKeyExists(Job(name) + L"\\Keys")) << name;

    // The Delete key with nothing selected asks nothing.
    list.Select(-1, false);
    HWND jobs = JobList(main);
    ::PostMessageW(jobs, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_FALSE(WaitForMessageBox(pid, 1500));
    EXPECT_EQ(list.Count(), 2);

    // With a row selected it asks; No keeps the job.
    list.Select(1, true);
    ::PostMessageW(jobs, WM_KEYDOWN, VK_DELETE, 0);
    box = WaitForMessageBox(pid, 10000);
    ASSERT_TRUE(box) << "the Delete key must ask as the button does";
    Press(box, IDNO);
    ASSERT_TRUE(WaitUntil([&] { return !FindMessageBox(pid); }, 5000));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(ProgramKeyExists(Job(L"E-fuenf")));
}

// One broken record among others: it is reported once, listed without a next run, and the jobs
// before and after it are listed with theirs.
TEST(JobListApp, IntervallOfTheWrongTypeIsReportedAndTheProgramRunsOn)
{
    ProgramUnderTest program;
    WriteInterval(L"Anfang", 30);
    WriteInterval(L"Zeta", 45);
    SetProgramDword(Job(L"Kaputt"), L"IntEnabled", 1);
    SetProgramText(Job(L"Kaputt"), L"Intervall", L"60");
    const auto i = program.Start(false);
    const DWORD pid = program.ProcessId(i);
    HWND box = WaitForMessageBox(pid, kStartTimeout);
    ASSERT_TRUE(box) << "the listing must report the broken job";
    EXPECT_EQ(MessageBoxText(box), L"Ungültiger Datentyp für 'Intervall'");
    Press(box, IDOK);

    // The start goes on after the report: the window writes its handle and stays.
    HWND main = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            main = program.MainWindow(i);
            return main && ProgramValueExists(L"", L"Handle") &&
                   ProgramDword(L"", L"Handle") == static_cast<DWORD>(reinterpret_cast<UINT_PTR>(main));
        },
        kStartTimeout));
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(main) != FALSE; }, 5000));
    EXPECT_FALSE(program.WaitForExit(i, 500));
    RemoteList list(program.Process(i), JobList(main));
    const Rows rows = list.All();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first, L"Anfang");
    EXPECT_EQ(rows[1], (Row{L"Kaputt", L"n/a"}));
    EXPECT_EQ(rows[2].first, L"Zeta");
    for (const Row& row : {rows[0], rows[2]}) EXPECT_NE(row.second, L"n/a") << Utf16ToUtf8(ToU16(row.first));
    EXPECT_FALSE(FindMessageBox(pid)) << "reported once";
}

// --- The main window in this process -------------------------------------------------------------

namespace {
struct ExposedMain : TFormMain {
    ExposedMain() : TFormMain(false) {}
    // As the list sends it: to the job panel, its parent.
    LRESULT Notify(NMHDR* header)
    {
        return ::SendMessageW(JobPanel.Handle(), WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
    }
};

struct MainInProcess {
    TApplication application;
    ExposedMain main;
    MainInProcess() { main.Create(); }
};

struct Asked {
    std::wstring text, caption;
    UINT flags;
};

// Answers every message box with `answer` and keeps what was asked.
class AnswerBoxes {
public:
    explicit AnswerBoxes(int answer)
    {
        SetMessageBoxHook([this, answer](HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
            asked.push_back({text, caption, flags});
            return answer;
        });
    }
    ~AnswerBoxes() { SetMessageBoxHook({}); }
    std::vector<Asked> asked;
};

std::vector<std::wstring> Captions(const TListView& list)
{
    std::vector<std::wstring> captions;
    for (int i = 0; i < list.RowCount(); ++i) captions.push_back(list.Cell(i, 0));
    return captions;
}
} // namespace

TEST(JobListInProcess, NoBackupsKeyGivesAnEmptyList)
{
    ProgramUnderTest::ResetProgramKey();
    MainInProcess w;
    EXPECT_EQ(w.main.JobPanel.GetJobsCount(), 0);
    ProgramUnderTest::ResetProgramKey();
}

TEST(JobListInProcess, DeleteAsksOnceWithTheQuestionAndOnlyYesDeletes)
{
    ProgramUnderTest::ResetProgramKey();
    for (const auto& name : {L"eins", L"zwei", L"drei"}) WriteSwitchedOff(name);
    MainInProcess w;
    ASSERT_EQ(w.main.JobPanel.GetJobsCount(), 3);
    {
        AnswerBoxes boxes(IDNO);
        w.main.JobPanel.SpeedButtonJobsDeleteClick();
        EXPECT_TRUE(boxes.asked.empty()) << "nothing selected: no question";
        w.main.JobPanel.ListViewJobs.Select(0);
        w.main.JobPanel.ListViewJobs.Select(2);
        w.main.JobPanel.SpeedButtonJobsDeleteClick();
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_EQ(boxes.asked[0].text, L"Ausgewählte(s) Backup(s) löschen?");
        EXPECT_EQ(boxes.asked[0].caption, L"Tessarel");
        EXPECT_EQ(boxes.asked[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL));
        EXPECT_EQ(w.main.JobPanel.GetJobsCount(), 3);
    }
    // A job whose key is already gone is removed from the list all the same.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Kestrava\\Tessarel\\Backups\\zwei");
    {
        AnswerBoxes boxes(IDYES);
        EXPECT_TRUE(w.main.JobPanel.ListViewJobsKeyDown(VK_DELETE));
        EXPECT_EQ(Captions(w.main.JobPanel.ListViewJobs), (std::vector<std::wstring>{L"eins"}));
        EXPECT_FALSE(ProgramKeyExists(Job(L"drei")));
        EXPECT_TRUE(ProgramKeyExists(Job(L"eins")));
    }
    ProgramUnderTest::ResetProgramKey();
}

// A job whose key cannot be deleted keeps its row (it would come back at the next start) and the
// user is told; the others of the selection go.
TEST(JobListInProcess, AJobThatCannotBeDeletedKeepsItsRowAndIsReported)
{
    ProgramUnderTest::ResetProgramKey();
    for (const auto& name : {L"eins", L"zwei", L"drei"}) WriteSwitchedOff(name);
    MainInProcess w;
    TJobListPanel& panel = w.main.JobPanel;
    panel.Seams.deleteJob = [](const std::wstring& name) {
        return name != L"zwei" && TJobStore().DeleteJob(name);
    };
    for (int row = 0; row < 3; ++row) panel.ListViewJobs.Select(row);
    AnswerBoxes boxes(IDYES);
    panel.SpeedButtonJobsDeleteClick();
    EXPECT_EQ(Captions(panel.ListViewJobs), std::vector<std::wstring>{L"zwei"});
    ASSERT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(boxes.asked[1].text, L"Folgende Aufträge konnten nicht gelöscht werden:\r\n\r\nzwei");
    EXPECT_EQ(boxes.asked[1].caption, L"Tessarel");
    EXPECT_EQ(boxes.asked[1].flags, static_cast<UINT>(MB_OK | MB_ICONERROR | MB_SYSTEMMODAL));
    EXPECT_TRUE(ProgramKeyExists(Job(L"zwei")));
    EXPECT_FALSE(ProgramKeyExists(Job(L"eins")));
    ProgramUnderTest::ResetProgramKey();
}

TEST(JobListInProcess, CaptionsBoldSubItemsRegularInTheListsColours)
{
    ProgramUnderTest::ResetProgramKey();
    WriteSwitchedOff(L"eins");
    MainInProcess w;
    HWND list = w.main.JobPanel.ListViewJobs.Handle();
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    struct Stage {
        DWORD stage;
        int subItem;
        HFONT font;
    };
    const Stage stages[] = {{CDDS_ITEMPREPAINT, 0, theme::BoldFont()},
                            {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0, theme::BoldFont()},
                            {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1, nullptr}};
    for (const auto& s : stages) {
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr = {list, TJobListPanel::kListJobs, static_cast<UINT>(NM_CUSTOMDRAW)};
        draw.nmcd.dwDrawStage = s.stage;
        draw.nmcd.hdc = dc;
        draw.iSubItem = s.subItem;
        const LRESULT answer = w.main.Notify(&draw.nmcd.hdr);
        EXPECT_TRUE(answer & CDRF_NEWFONT);
        const HFONT font = static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
        if (s.font)
            EXPECT_EQ(font, s.font) << "stage " << s.stage << " column " << s.subItem;
        else
            EXPECT_NE(font, theme::BoldFont()) << "sub-items are regular";
        EXPECT_EQ(draw.clrText, theme::kBlue);
        EXPECT_EQ(draw.clrTextBk, theme::kCream);
    }
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    ProgramUnderTest::ResetProgramKey();
}

TEST(JobListInProcess, RowsAddedLaterGoToTheirPlaceByCaption)
{
    ProgramUnderTest::ResetProgramKey();
    for (const auto& name : {L"b", L"D"}) WriteSwitchedOff(name);
    MainInProcess w;
    w.main.JobPanel.ListViewJobs.AddRow({L"a", L"n/a"});
    w.main.JobPanel.ListViewJobs.AddRow({L"C", L"n/a"});
    EXPECT_EQ(Captions(w.main.JobPanel.ListViewJobs), (std::vector<std::wstring>{L"a", L"b", L"C", L"D"}));
    ProgramUnderTest::ResetProgramKey();
}

TEST(JobListInProcess, ScheduleMethodsReadTheJobAndUseNowIsValid)
{
    ProgramUnderTest::ResetProgramKey();
    WriteMidnight(L"Mitternacht");
    SetProgramDword(Job(L"Mitternacht"), L"OnMonday", 0);
    SetProgramDword(Job(L"Mitternacht"), L"OnSaturday", 1);
    MainInProcess w;

    w.main.Schedules.FillDaysArray(L"Mitternacht");
    EXPECT_EQ(w.main.Schedules.BackupDays, (std::array<bool, 8>{false, true, false, true, true, true, true, true}));
    w.main.Schedules.FillDaysArray(L"fehlt");
    EXPECT_EQ(w.main.Schedules.BackupDays, (std::array<bool, 8>{false, true, true, true, true, true, true, true}));

    EXPECT_EQ(w.main.Schedules.GetMinutes(L"10:09", L"10:09"), 1439);
    EXPECT_EQ(w.main.Schedules.GetDateOver(L"10:09", L"10:09"), 1);
    w.main.Schedules.NowIsValid = true;
    EXPECT_EQ(w.main.Schedules.GetMinutes(L"10:09", L"10:09"), 0);
    EXPECT_EQ(w.main.Schedules.GetDateOver(L"10:09", L"10:09"), 0);
    w.main.Schedules.NowIsValid = false;

    EXPECT_EQ(w.main.GetBackupDate(L"fehlt"), 0.0);
    // 00:00 has always passed: the next allowed day after today, at midnight.
    const TScheduleNow now = ClockNow().ScheduleNow();
    int ahead = 1;
    while (WeekdayNumber(AddDays(now.Today, ahead)) == 2) ++ahead; // Mondays are off
    EXPECT_DOUBLE_EQ(w.main.GetBackupDate(L"Mitternacht"), DateTimeOf(AddDays(now.Today, ahead), 0));
    EXPECT_EQ(w.main.SetMinutesText(L"Mitternacht"), ToWide(GermanWeekdayName(WeekdayNumber(AddDays(now.Today, ahead)))));
    ProgramUnderTest::ResetProgramKey();
}
