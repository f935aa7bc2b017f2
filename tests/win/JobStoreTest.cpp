// The job record read from the real registry (under a throw-away key): defaults and required
// values, the registry types, the job names, deleting, and the user's short date.
#include "store/JobStore.h"
#include "jobs/Schedule.h"
#include "win/Clock.h"

#include "TestKey.h"
#include "common/Text.h"
#include "registry/RegistryEx.h"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {
std::vector<BYTE> DoubleBytes(double value)
{
    std::vector<BYTE> bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

// A Backups key of its own: the jobs below it are subkeys "Backups\<name>".
struct JobsKey {
    TestKey key{L"jobs"};
    TJobStore store{key.Abs(L"Backups")};
    std::wstring Job(const std::wstring& name) const { return L"Backups\\" + name; }
    void Dword(const std::wstring& job, const std::wstring& value, DWORD data) const { key.SetDword(value, data, Job(job)); }
    void Text(const std::wstring& job, const std::wstring& value, const std::wstring& data) const
    {
        key.SetText(value, data, REG_SZ, Job(job));
    }
};
} // namespace

TEST(JobStore, JobNamesAreTheSubkeysOfTheBackupsKey)
{
    JobsKey jobs;
    EXPECT_TRUE(jobs.store.JobNames().empty()) << "no Backups key: no jobs";
    jobs.key.CreateSub(L"Backups");
    EXPECT_TRUE(jobs.store.JobNames().empty());
    for (const wchar_t* name : {L"Zeta", L"alpha", L"Mit Leer-zeichen_1.0"}) jobs.key.CreateSub(jobs.Job(name));
    jobs.key.CreateSub(jobs.Job(L"alpha\\Keys"));
    EXPECT_EQ(SortedNames(jobs.store.JobNames()), SortedNames({L"Zeta", L"alpha", L"Mit Leer-zeichen_1.0"}));
    EXPECT_EQ(jobs.store.JobKey(L"alpha"), jobs.key.Abs(L"Backups\\alpha"));
}

TEST(JobStore, ScheduleValuesWithTheirRegistryTypes)
{
    JobsKey jobs;
    jobs.Dword(L"J", L"TimeEnabled", 1);
    jobs.Text(L"J", L"Time", L"18:00");
    jobs.Dword(L"J", L"IntEnabled", 2); // any non-zero DWORD is true
    jobs.Dword(L"J", L"Intervall", 45);
    jobs.Dword(L"J", L"OnSunday", 0);
    jobs.Dword(L"J", L"OnSaturday", 1);
    jobs.Dword(L"J", L"DayRestriction", 1);
    jobs.Text(L"J", L"MonthDays", L"1000000000000000000000000000001");

    const TJobSchedule s = jobs.store.ReadSchedule(L"J", TScheduleUse::NextRunText);
    EXPECT_EQ(s.TimeEnabled, true);
    EXPECT_EQ(s.Time, u"18:00");
    EXPECT_EQ(s.IntEnabled, true);
    EXPECT_EQ(s.Intervall, 45);
    EXPECT_EQ(s.OnDay[1], false);
    EXPECT_FALSE(s.OnDay[2].has_value());
    EXPECT_EQ(s.OnDay[7], true);
    EXPECT_EQ(s.DayRestriction, 1);
    EXPECT_EQ(s.MonthDays, u"1000000000000000000000000000001");

    // A job key that does not exist, or has no values, reads as all absent.
    jobs.key.CreateSub(jobs.Job(L"leer"));
    for (const wchar_t* name : {L"leer", L"fehlt"}) {
        const TJobSchedule empty = jobs.store.ReadSchedule(name, TScheduleUse::NextRunText);
        EXPECT_FALSE(empty.TimeEnabled || empty.IntEnabled || empty.DayRestriction || empty.MonthDays);
        EXPECT_EQ(SetMinutesText(empty, ClockNow().ScheduleNow(), false, LocalShortDate), u"n/a");
    }
}

TEST(JobStore, RequiredAndWrongTypedValuesRaiseTheAccessorsGermanError)
{
    JobsKey jobs;
    jobs.Dword(L"ohne", L"IntEnabled", 1);
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.ReadSchedule(L"ohne", TScheduleUse::NextRunText); }),
              u"Fehler beim Holen der Daten für 'Intervall'");
    EXPECT_NO_THROW(jobs.store.ReadSchedule(L"ohne", TScheduleUse::BackupDate));

    jobs.Dword(L"text", L"IntEnabled", 1);
    jobs.Text(L"text", L"Intervall", L"60");
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.ReadSchedule(L"text", TScheduleUse::NextRunText); }),
              u"Ungültiger Datentyp für 'Intervall'");

    jobs.Text(L"flag", L"OnMonday", L"1");
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.ReadSchedule(L"flag", TScheduleUse::Days); }),
              u"Ungültiger Datentyp für 'OnMonday'");

    jobs.Dword(L"zeit", L"TimeEnabled", 1);
    jobs.Dword(L"zeit", L"Time", 1800);
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.ReadSchedule(L"zeit", TScheduleUse::BackupDate); }),
              u"Ungültiger Datentyp für 'Time'");
}

TEST(JobStore, OtherValuesOfTheRecord)
{
    JobsKey jobs;
    jobs.key.CreateSub(jobs.Job(L"leer"));
    EXPECT_EQ(jobs.store.Title(L"leer"), L"");
    EXPECT_EQ(jobs.store.SaveTo(L"leer"), L"");
    EXPECT_EQ(jobs.store.Mode(L"leer"), 2);
    EXPECT_FALSE(jobs.store.Recover(L"leer").has_value());
    EXPECT_FALSE(jobs.store.NextBackup(L"leer").has_value());
    EXPECT_FALSE(jobs.store.KeyPaths(L"leer").has_value());
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.AddDate(L"leer"); }), u"Fehler beim Holen der Daten für 'AddDate'");
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.Confirm(L"leer"); }), u"Fehler beim Holen der Daten für 'Confirm'");

    jobs.Text(L"voll", L"Title", L"voll");
    jobs.Text(L"voll", L"SaveTo", L"C:\\Sicherung\\voll.reg");
    jobs.Dword(L"voll", L"Mode", 1);
    jobs.Dword(L"voll", L"AddDate", 0);
    jobs.Dword(L"voll", L"Confirm", 1);
    jobs.Dword(L"voll", L"Recover", 0);
    jobs.key.SetRaw(L"NextBackup", REG_BINARY, DoubleBytes(0.0), jobs.Job(L"voll"));
    jobs.key.SetDword(L"HKEY_CURRENT_USER\\Software", 0, jobs.Job(L"voll\\Keys"));
    jobs.key.SetDword(L"HKEY_USERS", 1, jobs.Job(L"voll\\Keys"));
    EXPECT_EQ(jobs.store.Title(L"voll"), L"voll");
    EXPECT_EQ(jobs.store.SaveTo(L"voll"), L"C:\\Sicherung\\voll.reg");
    EXPECT_EQ(jobs.store.Mode(L"voll"), 1);
    EXPECT_FALSE(jobs.store.AddDate(L"voll"));
    EXPECT_TRUE(jobs.store.Confirm(L"voll"));
    EXPECT_EQ(jobs.store.Recover(L"voll"), 0) << "0 is a stored choice, not an absent one";
    EXPECT_EQ(jobs.store.NextBackup(L"voll"), 0.0) << "0.0 (no fixed time) is a valid value";
    // No finite date: as absent, so that the next run writes a proper one.
    for (double broken : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        jobs.key.SetRaw(L"NextBackup", REG_BINARY, DoubleBytes(broken), jobs.Job(L"voll"));
        EXPECT_FALSE(jobs.store.NextBackup(L"voll").has_value());
    }
    EXPECT_EQ(SortedNames(jobs.store.KeyPaths(L"voll").value_or(Names{})), SortedNames({L"HKEY_CURRENT_USER\\Software", L"HKEY_USERS"}));

    jobs.key.SetRaw(L"NextBackup", REG_BINARY, {1, 2, 3, 4}, jobs.Job(L"kurz"));
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.NextBackup(L"kurz"); }), u"Ungültiger Datentyp für 'NextBackup'");
    jobs.Text(L"kurz", L"Mode", L"1");
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.Mode(L"kurz"); }), u"Ungültiger Datentyp für 'Mode'");
}

TEST(JobStore, DeleteJobRemovesTheKeyWithItsKeysAndToleratesAGoneKey)
{
    JobsKey jobs;
    jobs.key.SetDword(L"HKEY_USERS", 1, jobs.Job(L"weg\\Keys"));
    jobs.Dword(L"weg", L"IntEnabled", 1);
    jobs.key.CreateSub(jobs.Job(L"bleibt"));
    EXPECT_TRUE(jobs.store.DeleteJob(L"weg"));
    EXPECT_FALSE(jobs.key.HasSub(jobs.Job(L"weg")));
    EXPECT_TRUE(jobs.store.DeleteJob(L"weg")) << "a key that is gone already is no failure";
    EXPECT_FALSE(jobs.store.DeleteJob(L"")) << "must not name the Backups key itself";
    EXPECT_EQ(jobs.store.JobNames(), Names{L"bleibt"});
}

TEST(JobStore, ShortDateAndClockOfThisMachine)
{
    // The locale's format is whatever this machine uses; the day and the year must be in it.
    const std::u16string date = LocalShortDate({2025, 3, 30});
    EXPECT_NE(date.find(u"30"), std::u16string::npos) << Utf16ToUtf8(date);
    EXPECT_NE(date.find(u"25"), std::u16string::npos) << Utf16ToUtf8(date);
    SYSTEMTIME before{};
    ::GetLocalTime(&before);
    const TScheduleNow now = ClockNow().ScheduleNow();
    EXPECT_EQ(now.Today.Year, before.wYear);
    EXPECT_EQ(WeekdayNumber(now.Today), before.wDayOfWeek + 1) << "unless midnight passed just now";
}
