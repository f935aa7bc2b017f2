// The scheduler of the main window in process, on the real registry and the real job list, with
// a clock the test sets and a recording export in place of the runs: ticks through TimerBackup,
// the missed-run dialog as the user answers it, a broken job, and "Auftrag durchführen".
#include "BackupTestSupport.h"
#include "Later.h"
#include "common/Text.h"
#include "jobs/UnitRecover.h"
#include "shell/UnitMain.h"
#include "win/Application.h"
#include "win/Clock.h"
#include "win/ErrorReporter.h"
#include "win/WinText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

struct ExposedMain : TFormMain {
    ExposedMain() : TFormMain(false) {}
};

struct JobRun {
    std::wstring job;
    bool autoMode;
    std::wstring rowText; // the job's row while it ran
    bool operator==(const JobRun&) const = default;
};

struct Box {
    std::wstring text, caption;
    UINT flags;
};

constexpr TCivilDate kSunday{2024, 3, 3};
constexpr TCivilDate kMonday{2024, 3, 4};
constexpr TCivilDate kWednesday{2024, 3, 6};

TLocalTime At(TCivilDate date, const wchar_t* time, int second = 0, int ms = 400)
{
    const int m = MinuteOfDay(ToU16(time));
    return {date, m / 60, m % 60, second, ms};
}

void WriteFixed(const std::wstring& name, const std::wstring& time)
{
    SetProgramDword(JobSub(name), L"TimeEnabled", 1);
    SetProgramText(JobSub(name), L"Time", time);
    SetProgramDword(JobSub(name), L"IntEnabled", 0);
    SetProgramDword(JobSub(name), L"Recover", 2);
}

void WriteInterval(const std::wstring& name, DWORD minutes)
{
    SetProgramDword(JobSub(name), L"TimeEnabled", 0);
    SetProgramDword(JobSub(name), L"IntEnabled", 1);
    SetProgramDword(JobSub(name), L"Intervall", minutes);
    SetProgramDword(JobSub(name), L"Recover", 2);
    SetJobNextBackup(name, 0.0);
}

BOOL CALLBACK KeepText(HWND child, LPARAM data)
{
    wchar_t text[256] = {};
    ::GetWindowTextW(child, text, 256);
    reinterpret_cast<std::vector<std::wstring>*>(data)->push_back(text);
    return TRUE;
}

// The texts of every static, button and check box of a window.
std::vector<std::wstring> ChildTexts(HWND window)
{
    std::vector<std::wstring> texts;
    ::EnumChildWindows(window, &KeepText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

class Scheduler : public ::testing::Test {
protected:
    Scheduler()
    {
        ProgramUnderTest::ResetProgramKey();
        SetMessageBoxHook([this](HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
            boxes.push_back({text, caption, flags});
            return IDOK;
        });
    }
    ~Scheduler() override
    {
        SetClock(nullptr);
        SetMessageBoxHook({});
        ProgramUnderTest::ResetProgramKey();
    }

    // The windows as the program creates them, with the clock at `at`; the export records each
    // run and, as the real one ends, stores the job's next fixed-time run.
    void Start(TLocalTime at)
    {
        clock = at;
        SetClock([this] { return clock; });
        main.Scheduler.Seams.executeBackup = [this](const std::wstring& name, bool AutoMode) {
            runs.push_back({name, AutoMode, Text(name)});
            SetJobNextBackup(name, main.GetBackupDate(name));
        };
        main.Create();
        main.AutoUpdate = false; // no background update check: the ticks reach no update server
        recover = &main.Forms.Recover();
    }

    void TickAt(TLocalTime at)
    {
        clock = at;
        main.Scheduler.TimerBackupTimer();
    }

    std::wstring Text(const std::wstring& job) const
    {
        const int row = main.JobPanel.ListViewJobs.FindRow(job);
        return row < 0 ? L"(keine Zeile)" : main.JobPanel.ListViewJobs.Cell(row, 1);
    }

    // The next tick is armed for shortly after the start of the next minute of the clock.
    void ExpectArmedForTheNextMinute() const
    {
        EXPECT_TRUE(main.Scheduler.Enabled());
        EXPECT_EQ(main.Scheduler.Interval(), NextTickDelay(clock));
    }

    TApplication application;
    ExposedMain main;
    TFormRecover* recover = nullptr;
    TLocalTime clock;
    std::vector<JobRun> runs;
    std::vector<Box> boxes;
};

} // namespace

TEST_F(Scheduler, TicksCountDownRunDueJobsAndAreArmedForTheNextMinute)
{
    WriteInterval(L"Alle5", 5);
    WriteFixed(L"Abends", L"18:00");
    const wchar_t* days[] = {L"OnSunday", L"OnMonday", L"OnTuesday", L"OnWednesday", L"OnThursday", L"OnFriday", L"OnSaturday"};
    for (int d = 0; d < 7; ++d) SetProgramDword(JobSub(L"Abends"), days[d], d == 1 || d == 3); // Mon, Wed
    SetJobNextBackup(L"Abends", DateTimeOf(kMonday, 18 * 60));
    SetProgramDword(JobSub(L"aus"), L"TimeEnabled", 0);
    SetProgramDword(JobSub(L"aus"), L"IntEnabled", 0);

    Start(At(kMonday, L"17:55", 10, 0));
    EXPECT_EQ(Text(L"Alle5"), L"5 Minute(n)");
    EXPECT_EQ(Text(L"Abends"), L"18:00 Uhr");
    EXPECT_EQ(Text(L"aus"), L"n/a");
    ExpectArmedForTheNextMinute();
    EXPECT_EQ(main.Scheduler.Interval(), 50000u + kTickMarginMs);

    std::vector<std::wstring> countDown, fixed;
    for (const wchar_t* minute : {L"17:56", L"17:57", L"17:58", L"17:59", L"18:00", L"18:01"}) {
        TickAt(At(kMonday, minute));
        countDown.push_back(Text(L"Alle5"));
        fixed.push_back(Text(L"Abends"));
        ExpectArmedForTheNextMinute();
    }
    EXPECT_EQ(countDown, (std::vector<std::wstring>{L"4 Minute(n)", L"3 Minute(n)", L"2 Minute(n)", L"1 Minute(n)",
                                                    L"5 Minute(n)", L"4 Minute(n)"}));
    EXPECT_EQ(fixed, (std::vector<std::wstring>{L"18:00 Uhr", L"18:00 Uhr", L"18:00 Uhr", L"18:00 Uhr", L"Mittwoch",
                                                L"Mittwoch"}));
    // In the order of the rows, each shown as running while it ran; "n/a" never runs.
    EXPECT_EQ(runs, (std::vector<JobRun>{{L"Abends", false, L"Wird durchgeführt..."}, {L"Alle5", false, L"Wird durchgeführt..."}}));
    EXPECT_EQ(JobNextBackup(L"Abends"), DateTimeOf(kWednesday, 18 * 60));
    EXPECT_EQ(Text(L"aus"), L"n/a");

    // A timer firing early, still in the minute of the last tick, counts nothing down and is
    // armed for shortly after the next minute.
    TickAt(At(kMonday, L"18:01", 59, 990));
    EXPECT_EQ(Text(L"Alle5"), L"4 Minute(n)");
    EXPECT_EQ(main.Scheduler.Interval(), 10u + kTickMarginMs);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Scheduler, TheWindowsTimerDrivesOneTickPerMinuteOfTheClock)
{
    WriteInterval(L"Alle5", 5);
    Start(At(kMonday, L"10:00", 59, 700)); // armed for 700 ms
    ASSERT_EQ(main.Scheduler.Interval(), 700u);
    auto pump = [this](DWORD ms) {
        const ULONGLONG end = ::GetTickCount64() + ms;
        while (::GetTickCount64() < end) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            application.ProcessMessages();
        }
    };
    // The clock stands still: the timer fires every 700 ms, but the minute gets one tick only.
    pump(2500);
    EXPECT_EQ(Text(L"Alle5"), L"4 Minute(n)");
    clock = At(kMonday, L"10:01", 59, 700);
    pump(1500);
    EXPECT_EQ(Text(L"Alle5"), L"3 Minute(n)");
    EXPECT_TRUE(main.Scheduler.Enabled());
}

TEST_F(Scheduler, MissedRunDialogOutcomes)
{
    WriteFixed(L"Abends", L"18:00");
    Start(At(kMonday, L"09:00", 30));
    const std::wstring question = L"Auftrag 'Abends' konnte beim letzten Sicherungszeitpunkt nicht durchgeführt werden.";

    enum class Close { OK, CloseBox };
    struct Case {
        const char* what;
        bool catchUpSelected, always;
        Close close;
        bool runs;
        DWORD recoverAfter;
    };
    const Case cases[] = {
        {"catch up now, ask again", true, false, Close::OK, true, 2},
        {"skip now, ask again", false, false, Close::OK, false, 2},
        {"catch up now and always", true, true, Close::OK, true, 0},
        {"skip now and never ask again", false, true, Close::OK, false, 1},
        {"close box: skip this time, ask again", true, true, Close::CloseBox, false, 2},
    };
    int minute = 1;
    bool boxBefore = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        runs.clear();
        SetProgramDword(JobSub(L"Abends"), L"Recover", 2);
        SetJobNextBackup(L"Abends", DateTimeOf(kSunday, 18 * 60));
        bool shown = false;
        // The user answers once the dialog is there; should the answer not take, the dialog is
        // closed all the same so that the test ends.
        std::unique_ptr<Later> user;
        std::function<void()> answer = [&] {
            if (!recover->Visible()) {
                if (!shown) user = std::make_unique<Later>(20, answer);
                return;
            }
            if (shown) {
                ADD_FAILURE() << "the answer did not end the question";
                ::SendMessageW(recover->Handle(), WM_COMMAND, IDCANCEL, 0);
                return;
            }
            shown = true;
            EXPECT_EQ(recover->LabelWelcomeInfo.Text(), question);
            EXPECT_FALSE(::IsWindowEnabled(main.Handle())) << "the main window waits for the answer";
            EXPECT_TRUE(::GetWindowLongPtrW(recover->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
            EXPECT_EQ(recover->CheckBoxConfirmRecoverNot.Checked(), boxBefore) << "the tick box keeps its state";
            (c.catchUpSelected ? recover->RadioButtonRecover : recover->RadioButtonRecoverNot).SetChecked(true);
            recover->CheckBoxConfirmRecoverNot.SetChecked(c.always);
            if (c.close == Close::OK)
                recover->ButtonOK.Click();
            else
                ::SendMessageW(recover->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            user = std::make_unique<Later>(2000, answer);
        };
        user = std::make_unique<Later>(20, answer);
        TickAt(At(kMonday, (L"09:0" + std::to_wstring(minute++)).c_str()));
        boxBefore = c.always;
        EXPECT_TRUE(shown);
        EXPECT_FALSE(recover->Visible());
        EXPECT_TRUE(::IsWindowEnabled(main.Handle()));
        const std::vector<JobRun> expected = {{L"Abends", false, L"Wird durchgeführt..."}};
        EXPECT_EQ(runs, c.runs ? expected : std::vector<JobRun>{});
        EXPECT_EQ(ProgramDword(JobSub(L"Abends"), L"Recover"), c.recoverAfter);
        EXPECT_EQ(JobNextBackup(L"Abends"), DateTimeOf(kMonday, 18 * 60));
        EXPECT_EQ(Text(L"Abends"), L"18:00 Uhr");
    }

    // The dialog's face.
    const std::vector<std::wstring> texts = ChildTexts(recover->Handle());
    for (const wchar_t* text : {L"Auftrag nicht durchgeführt!", L"Backup jetzt nachholen", L"Beginnt mit der Durchführung des Auftrags.",
                                L"Backup nicht nachholen", L"Holt die Durchführung des Auftrags nicht nach.",
                                L"Oben gewählte Aktion immer automatisch durchführen.", L"OK"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << Utf16ToUtf8(ToU16(text));
    wchar_t caption[32] = {};
    ::GetWindowTextW(recover->Handle(), caption, 32);
    EXPECT_STREQ(caption, L"Tessarel");
    RECT client{};
    ::GetClientRect(recover->Handle(), &client);
    EXPECT_EQ(client.right, 634);
    EXPECT_EQ(client.bottom, 426);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Scheduler, ABrokenJobIsReportedOnceWhileTheOthersRunAndTheTimerRunsOn)
{
    WriteInterval(L"Gut", 5);
    WriteFixed(L"Kaputt", L"18:00");
    Start(At(kMonday, L"10:00", 30));
    ASSERT_EQ(Text(L"Kaputt"), L"18:00 Uhr");
    SetProgramText(JobSub(L"Kaputt"), L"TimeEnabled", L"1"); // a text where a number belongs
    main.JobPanel.ListViewJobs.SetCell(main.JobPanel.ListViewJobs.FindRow(L"Gut"), 1, L"1 Minute(n)");

    TickAt(At(kMonday, L"10:01"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Ungültiger Datentyp für 'TimeEnabled'");
    EXPECT_EQ(boxes[0].caption, L"Tessarel");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR | MB_SYSTEMMODAL));
    EXPECT_EQ(runs, (std::vector<JobRun>{{L"Gut", false, L"Wird durchgeführt..."}}));
    EXPECT_EQ(Text(L"Kaputt"), L"n/a");
    ExpectArmedForTheNextMinute();

    TickAt(At(kMonday, L"10:02"));
    EXPECT_EQ(boxes.size(), 1u) << "not every minute again";
    ExpectArmedForTheNextMinute();

    SetProgramDword(JobSub(L"Kaputt"), L"TimeEnabled", 1);
    TickAt(At(kMonday, L"10:03"));
    EXPECT_EQ(Text(L"Kaputt"), L"18:00 Uhr");
    EXPECT_EQ(Text(L"Gut"), L"3 Minute(n)");
}

// A job key deleted from outside while the program runs (before a tick, while its missed-run
// question is open, during its own run) is never created again by the tick's writes of Recover
// or NextBackup.
TEST_F(Scheduler, ADeletedJobKeyIsNeverRecreated)
{
    const auto exists = [](const std::wstring& name) {
        UniqueHkey key;
        return ::RegOpenKeyExW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + JobSub(name)).c_str(), 0, KEY_READ,
                               key.put()) == ERROR_SUCCESS;
    };
    const auto remove = [](const std::wstring& name) {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + JobSub(name)).c_str());
    };
    // Each missed yesterday: "Frage" is asked about, "Lauf" caught up without asking.
    for (const wchar_t* name : {L"Vorher", L"Frage", L"Lauf"}) {
        WriteFixed(name, L"18:00");
        SetJobNextBackup(name, DateTimeOf(kSunday, 18 * 60));
    }
    SetProgramDword(JobSub(L"Lauf"), L"Recover", 0);
    WriteInterval(L"Zaehlt", 5);
    Start(At(kMonday, L"10:00", 30));
    main.Scheduler.Seams.executeBackup = [&](const std::wstring& name, bool AutoMode) {
        runs.push_back({name, AutoMode, Text(name)});
        remove(name); // as another program or the user in the registry editor would
    };
    main.JobPanel.ListViewJobs.SetCell(main.JobPanel.ListViewJobs.FindRow(L"Zaehlt"), 1, L"1 Minute(n)");
    remove(L"Vorher");
    // The question about "Frage": its key goes while the dialog is open, then the user answers
    // "do not catch up, never ask again", which is stored as Recover 1 where the key still is.
    bool asked = false;
    std::unique_ptr<Later> user;
    std::function<void()> answer = [&] {
        if (!recover->Visible()) {
            user = std::make_unique<Later>(20, answer);
            return;
        }
        asked = true;
        remove(L"Frage");
        recover->RadioButtonRecoverNot.SetChecked(true);
        recover->CheckBoxConfirmRecoverNot.SetChecked(true);
        recover->ButtonOK.Click();
    };
    user = std::make_unique<Later>(20, answer);

    TickAt(At(kMonday, L"10:01"));
    user.reset();
    EXPECT_TRUE(asked);
    EXPECT_EQ(runs, (std::vector<JobRun>{{L"Lauf", false, L"Wird durchgeführt..."}, {L"Zaehlt", false, L"Wird durchgeführt..."}}));
    TickAt(At(kMonday, L"10:02"));
    for (const wchar_t* name : {L"Vorher", L"Frage", L"Lauf", L"Zaehlt"}) EXPECT_FALSE(exists(name)) << Utf16ToUtf8(ToU16(name));
    ExpectArmedForTheNextMinute();
}

TEST_F(Scheduler, ExecuteButtonRunsTheSelectedJobsAsTheUsersRunsAndRearmsTheTimer)
{
    for (const wchar_t* name : {L"A", L"B", L"C"}) {
        WriteInterval(name, 60);
        SetProgramDword(JobSub(name), L"Confirm", 1);
    }
    Start(At(kMonday, L"12:00", 20));
    TListView& list = main.JobPanel.ListViewJobs;

    ::SendMessageW(main.JobPanel.Handle(), WM_COMMAND, TJobListPanel::kSpeedButtonJobsExecute, 0);
    EXPECT_TRUE(runs.empty()) << "nothing selected";

    for (int row = 0; row < list.RowCount(); ++row) list.SetCell(row, 1, L"Text " + list.Cell(row, 0));
    list.Select(list.FindRow(L"A"));
    list.Select(list.FindRow(L"C"));
    clock = At(kMonday, L"12:03", 45, 0);
    ::SendMessageW(main.JobPanel.Handle(), WM_COMMAND, TJobListPanel::kSpeedButtonJobsExecute, 0);
    // AutoMode true: no confirmation although the jobs' Confirm is set; the row texts stay.
    EXPECT_EQ(runs, (std::vector<JobRun>{{L"A", true, L"Text A"}, {L"C", true, L"Text C"}}));
    for (const wchar_t* name : {L"A", L"B", L"C"}) EXPECT_EQ(Text(name), std::wstring(L"Text ") + name);
    ExpectArmedForTheNextMinute();
    EXPECT_EQ(main.Scheduler.Interval(), 15000u + kTickMarginMs);
}
