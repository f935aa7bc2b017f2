// The real program under Wine with the real registry editor: a fixed-time run missed while the
// program was not running is caught up by the first tick after the start.
#include "BackupTestSupport.h"
#include "TestKey.h"
#include "store/JobStore.h"
#include "shell/UnitMain.h"
#include "win/WinText.h"

#include <gtest/gtest.h>

namespace {
// The text of a UTF-16LE file with a byte-order mark, without the mark.
std::wstring Utf16Text(const Bytes& file)
{
    std::wstring text;
    for (std::size_t i = 2; i + 1 < file.size(); i += 2) text.push_back(static_cast<wchar_t>(file[i] | (file[i + 1] << 8)));
    return text;
}
} // namespace

TEST(SchedulerApp, MissedRunWithRecover0IsCaughtUpByTheFirstTickAfterTheStart)
{
    ProgramUnderTest program;
    TestKey keys(L"Nachholen");
    keys.SetText(L"Wert", L"eins", REG_SZ, L"Erster");
    keys.SetText(L"Wert", L"zwei", REG_SZ, L"Zweiter");
    TestFolder folder;
    const std::wstring target = folder / L"nachgeholt.reg";
    const std::wstring first = L"HKEY_CURRENT_USER\\" + keys.Join(L"Erster");
    const std::wstring second = L"HKEY_CURRENT_USER\\" + keys.Join(L"Zweiter");
    WriteJob(L"Nachholen", {target, {first, second}, 0u, 0u});

    // A fixed time three hours from now, so that the tick does not find it due; its run of
    // yesterday was missed.
    const TScheduleNow now = ClockNow().ScheduleNow();
    const int time = (now.Hour * 60 + now.Minute + 180) % (24 * 60);
    const std::wstring timeText = ToWide(TimeText(time));
    SetProgramDword(JobSub(L"Nachholen"), L"TimeEnabled", 1);
    SetProgramText(JobSub(L"Nachholen"), L"Time", timeText);
    SetProgramDword(JobSub(L"Nachholen"), L"IntEnabled", 0);
    SetProgramDword(JobSub(L"Nachholen"), L"Recover", 0);
    const double missed = DateTimeOf(AddDays(now.Today, -1), time);
    SetJobNextBackup(L"Nachholen", missed);

    const auto i = program.Start();
    // The first tick comes within a minute of the start; the test brings it on at once, as the
    // timer's own message.
    ::PostMessageW(program.MainWindow(i), WM_TIMER, TFormMain::kTimerBackup, 0);
    ASSERT_TRUE(WaitUntil([&] { return JobNextBackup(L"Nachholen").value_or(missed) != missed; }, 90000))
        << "the missed run must be dealt with";
    ASSERT_TRUE(Exists(target)) << "and caught up";

    const Bytes file = ReadAll(target);
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 2), (Bytes{0xFF, 0xFE}));
    const std::wstring text = Utf16Text(file);
    EXPECT_EQ(text.rfind(L"Windows Registry Editor Version 5.00\r\n\r\n", 0), 0u);
    const std::size_t a = text.find(L"[" + first + L"]");
    const std::size_t b = text.find(L"[" + second + L"]");
    EXPECT_NE(a, std::wstring::npos);
    EXPECT_NE(b, std::wstring::npos);
    EXPECT_NE(text.find(L"\"Wert\"=\"eins\""), std::wstring::npos);
    EXPECT_NE(text.find(L"\"Wert\"=\"zwei\""), std::wstring::npos);
    EXPECT_EQ(text.find(L"Windows Registry Editor", 1), std::wstring::npos) << "one header";

    // NextBackup now holds the job's next fixed time, in the future.
    const double next = *JobNextBackup(L"Nachholen");
    const TScheduleNow after = ClockNow().ScheduleNow();
    EXPECT_GT(next, DateTimeOf(after.Today, after.Hour * 60 + after.Minute));
    TJobSchedule job;
    job.TimeEnabled = true;
    job.Time = TimeText(time);
    EXPECT_DOUBLE_EQ(next, GetBackupDate(job, after, false));
}
