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
// Copies the eight raw bytes of the double in memory order, the form in which NextBackup is stored
// as REG_BINARY. Going through bytes also lets a test store NaN or infinity unchanged.
std::vector<BYTE> DoubleBytes(double value)
{
    std::vector<BYTE> bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

// A Backups key of its own: the jobs below it are subkeys "Backups\<name>".
struct JobsKey {
    // Must stay declared before `store`: members are initialised in declaration order, and the
    // store's path is built from this key.
    TestKey key{L"jobs"};
    TJobStore store{key.Abs(L"Backups")};
    // Gives a path relative to the throw-away key, for the calls on `key`. The store's own methods
    // take the bare job name instead.
    std::wstring Job(const std::wstring& name) const { return L"Backups\\" + name; }
    // Takes the job first and then the value name, so the arguments are reordered for SetDword.
    // Tests call it for jobs that were not created beforehand.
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
    // A subkey one level further down must not show up as a job: the expected names below are
    // still the three direct children.
    jobs.key.CreateSub(jobs.Job(L"alpha\\Keys"));
    // Both sides are sorted, so the test does not depend on the order in which the registry
    // enumerates subkeys.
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
    // These fields are optionals. Comparing one with a plain value succeeds only if it is present
    // and equal, so an absent value would not pass as false or 0.
    EXPECT_EQ(s.TimeEnabled, true);
    EXPECT_EQ(s.Time, u"18:00");
    EXPECT_EQ(s.IntEnabled, true);
    EXPECT_EQ(s.Intervall, 45);
    // OnDay is indexed from 1 for Sunday to 7 for Saturday. Sunday was stored as 0 and reads as
    // false, while Monday was not written and index 2 has to stay empty.
    EXPECT_EQ(s.OnDay[1], false);
    EXPECT_FALSE(s.OnDay[2].has_value());
    EXPECT_EQ(s.OnDay[7], true);
    EXPECT_EQ(s.DayRestriction, 1);
    EXPECT_EQ(s.MonthDays, u"1000000000000000000000000000001");

    // A job key that does not exist, or has no values, reads as all absent.
    jobs.key.CreateSub(jobs.Job(L"leer"));
    for (const wchar_t* name : {L"leer", L"fehlt"}) {
        const TJobSchedule empty = jobs.store.ReadSchedule(name, TScheduleUse::NextRunText);
        // An optional used in a condition tells whether it holds a value, not what the value is. A
        // flag read as a present false would therefore fail here too.
        EXPECT_FALSE(empty.TimeEnabled || empty.IntEnabled || empty.DayRestriction || empty.MonthDays);
        EXPECT_EQ(SetMinutesText(empty, ClockNow().ScheduleNow(), false, LocalShortDate), u"n/a");
    }
}

TEST(JobStore, RequiredAndWrongTypedValuesRaiseTheAccessorsGermanError)
{
    JobsKey jobs;
    // The interval is switched on but its length is missing. That is an error for NextRunText,
    // which needs the length, but not for BackupDate, which reads the same job without raising.
    jobs.Dword(L"ohne", L"IntEnabled", 1);
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.ReadSchedule(L"ohne", TScheduleUse::NextRunText); }),
              u"Fehler beim Holen der Daten für 'Intervall'");
    EXPECT_NO_THROW(jobs.store.ReadSchedule(L"ohne", TScheduleUse::BackupDate));

    jobs.Dword(L"text", L"IntEnabled", 1);
    // The text holds a usable number, yet it is not converted: a wrong registry type is an error
    // with its own message, distinct from the one for a missing value.
    jobs.Text(L"text", L"Intervall", L"60");
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.ReadSchedule(L"text", TScheduleUse::NextRunText); }),
              u"Ungültiger Datentyp für 'Intervall'");

    jobs.Text(L"flag", L"OnMonday", L"1");
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.ReadSchedule(L"flag", TScheduleUse::Days); }),
              u"Ungültiger Datentyp für 'OnMonday'");

    jobs.Dword(L"zeit", L"TimeEnabled", 1);
    // BackupDate does not need the interval, but it does read Time once TimeEnabled is set, so the
    // DWORD stored here raises.
    jobs.Dword(L"zeit", L"Time", 1800);
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.ReadSchedule(L"zeit", TScheduleUse::BackupDate); }),
              u"Ungültiger Datentyp für 'Time'");
}

TEST(JobStore, OtherValuesOfTheRecord)
{
    JobsKey jobs;
    jobs.key.CreateSub(jobs.Job(L"leer"));
    // Absent values fall into three groups: Title, SaveTo and Mode have defaults (empty, empty and
    // 2), Recover, NextBackup and KeyPaths come back as empty optionals, and AddDate and Confirm
    // raise.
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
    // The key path is the value's name and the DWORD its data. KeyPaths lists the names whatever
    // the data is, so this path stored with 0 is expected below next to the one stored with 1.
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
        // Type and size are right here, so this is no type error. Only the content makes the value
        // count as absent, unlike the four-byte value further down, which raises.
        jobs.key.SetRaw(L"NextBackup", REG_BINARY, DoubleBytes(broken), jobs.Job(L"voll"));
        EXPECT_FALSE(jobs.store.NextBackup(L"voll").has_value());
    }
    // The fallback to an empty list turns an absent Keys subkey into a failed comparison instead
    // of an access to an empty optional.
    EXPECT_EQ(SortedNames(jobs.store.KeyPaths(L"voll").value_or(Names{})), SortedNames({L"HKEY_CURRENT_USER\\Software", L"HKEY_USERS"}));

    // REG_BINARY is the right type, but four bytes cannot hold a double. The wrong size is
    // reported with the same message as a wrong type.
    jobs.key.SetRaw(L"NextBackup", REG_BINARY, {1, 2, 3, 4}, jobs.Job(L"kurz"));
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.NextBackup(L"kurz"); }), u"Ungültiger Datentyp für 'NextBackup'");
    jobs.Text(L"kurz", L"Mode", L"1");
    EXPECT_EQ(RaisedMessage<ERegistryException>([&] { jobs.store.Mode(L"kurz"); }), u"Ungültiger Datentyp für 'Mode'");
}

TEST(JobStore, DeleteJobRemovesTheKeyWithItsKeysAndToleratesAGoneKey)
{
    JobsKey jobs;
    // The job gets a subkey because a plain RegDeleteKey refuses a key that still has subkeys;
    // deleting a job has to take the whole tree.
    jobs.key.SetDword(L"HKEY_USERS", 1, jobs.Job(L"weg\\Keys"));
    jobs.Dword(L"weg", L"IntEnabled", 1);
    jobs.key.CreateSub(jobs.Job(L"bleibt"));
    EXPECT_TRUE(jobs.store.DeleteJob(L"weg"));
    EXPECT_FALSE(jobs.key.HasSub(jobs.Job(L"weg")));
    EXPECT_TRUE(jobs.store.DeleteJob(L"weg")) << "a key that is gone already is no failure";
    EXPECT_FALSE(jobs.store.DeleteJob(L"")) << "must not name the Backups key itself";
    // The untouched job shows that neither the repeated delete nor the one with an empty name
    // reached beyond its target.
    EXPECT_EQ(jobs.store.JobNames(), Names{L"bleibt"});
}

TEST(JobStore, ShortDateAndClockOfThisMachine)
{
    // The locale's format is whatever this machine uses; the day and the year must be in it.
    const std::u16string date = LocalShortDate({2025, 3, 30});
    // Searching for 25 accepts a year of two digits as well as one of four, since 2025 ends in 25.
    EXPECT_NE(date.find(u"30"), std::u16string::npos) << Utf16ToUtf8(date);
    EXPECT_NE(date.find(u"25"), std::u16string::npos) << Utf16ToUtf8(date);
    SYSTEMTIME before{};
    ::GetLocalTime(&before);
    const TScheduleNow now = ClockNow().ScheduleNow();
    EXPECT_EQ(now.Today.Year, before.wYear);
    // SYSTEMTIME counts weekdays from 0 for Sunday, WeekdayNumber from 1. Sunday is thus 0 + 1 = 1
    // and Saturday 6 + 1 = 7, the same numbering as the OnDay index.
    EXPECT_EQ(WeekdayNumber(now.Today), before.wDayOfWeek + 1) << "unless midnight passed just now";
}

namespace {
std::vector<BYTE> DwordBytes(DWORD value)
{
    std::vector<BYTE> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}
// Includes the terminating null, which is part of the stored string data. "18:30" has five
// characters, so it gives (5 + 1) * 2 = 12 bytes on Windows.
std::vector<BYTE> TextBytes(const std::wstring& text, DWORD = REG_SZ)
{
    const auto* begin = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(begin, begin + (text.size() + 1) * sizeof(wchar_t));
}

// Sets the optional fields too, so that saving this record writes the full set of values compared
// below. A field added to the record belongs here and in that expected map.
TJobRecord WholeRecord()
{
    TJobRecord record;
    record.Name = u"Wochen Job";
    record.Title = u"Wochen Job";
    record.SaveTo = u"%SystemDrive%\\Sicherung\\w.reg";
    record.SaveToExpands = true;
    record.Mode = 1;
    record.AddDate = true;
    record.Confirm = false;
    record.Recover = 0;
    // The fraction .75 is exact in binary, so the value can be compared with == after the round
    // trip.
    record.NextBackup = 46372.75;
    record.Keep = 3;
    // Even indexes are on: 2, 4 and 6, which are Monday, Wednesday and Friday in the expected
    // values below.
    for (int day = 1; day <= 7; ++day) record.OnDay[static_cast<std::size_t>(day)] = day % 2 == 0;
    record.TimeEnabled = true;
    record.IntEnabled = false;
    record.Time = u"18:30";
    record.Intervall = 45;
    record.DayRestriction = 1;
    // 1 + 29 + 1 = 31 characters, with only the first and the last set.
    record.MonthDays = u"1" + std::u16string(29, u'0') + u"1";
    // Listed in ascending path order. The loaded list is sorted by path before the comparison, so
    // entries added here must keep that order.
    record.Keys = std::vector<TJobKeyPath>{{u"HKEY_CURRENT_USER\\Software\\A", true}, {u"HKEY_USERS", false}};
    return record;
}
} // namespace

// The one place the stored layout of a job is checked value by value: names, registry types and
// data, as every version of the program reads and writes them.
TEST(JobStore, ASavedRecordHasTheStoredLayoutAndLoadsBackTheSame)
{
    JobsKey jobs;
    const TJobRecord record = WholeRecord();
    jobs.store.Save(record, L"");
    // Join gives the path below HKEY_CURRENT_USER, whereas the store was built from Abs. The
    // captured tree maps each subkey's relative path to its values, with the empty path standing
    // for the job key itself.
    const KeyTree tree = CaptureKeyTree(jobs.key.Join(L"Backups\\Wochen Job"));
    const std::map<std::wstring, RawValue> expected = {
        {L"Title", {REG_SZ, TextBytes(L"Wochen Job")}},
        {L"SaveTo", {REG_EXPAND_SZ, TextBytes(L"%SystemDrive%\\Sicherung\\w.reg")}},
        {L"Mode", {REG_DWORD, DwordBytes(1)}},
        {L"AddDate", {REG_DWORD, DwordBytes(1)}},
        {L"Confirm", {REG_DWORD, DwordBytes(0)}},
        {L"Recover", {REG_DWORD, DwordBytes(0)}},
        {L"NextBackup", {REG_BINARY, DoubleBytes(46372.75)}},
        {L"Keep", {REG_DWORD, DwordBytes(3)}},
        {L"OnSunday", {REG_DWORD, DwordBytes(0)}},
        {L"OnMonday", {REG_DWORD, DwordBytes(1)}},
        {L"OnTuesday", {REG_DWORD, DwordBytes(0)}},
        {L"OnWednesday", {REG_DWORD, DwordBytes(1)}},
        {L"OnThursday", {REG_DWORD, DwordBytes(0)}},
        {L"OnFriday", {REG_DWORD, DwordBytes(1)}},
        {L"OnSaturday", {REG_DWORD, DwordBytes(0)}},
        {L"TimeEnabled", {REG_DWORD, DwordBytes(1)}},
        {L"IntEnabled", {REG_DWORD, DwordBytes(0)}},
        {L"Time", {REG_SZ, TextBytes(L"18:30")}},
        {L"Intervall", {REG_DWORD, DwordBytes(45)}},
        {L"DayRestriction", {REG_DWORD, DwordBytes(1)}},
        {L"MonthDays", {REG_SZ, TextBytes(L"1" + std::wstring(29, L'0') + L"1")}},
    };
    ASSERT_EQ(tree.size(), 2u);
    // Whole maps are compared, so a surplus value fails just as a missing or wrongly typed one
    // does.
    EXPECT_EQ(tree.at(L""), expected);
    const std::map<std::wstring, RawValue> keys = {{L"HKEY_CURRENT_USER\\Software\\A", {REG_DWORD, DwordBytes(1)}},
                                                   {L"HKEY_USERS", {REG_DWORD, DwordBytes(0)}}};
    EXPECT_EQ(tree.at(L"\\Keys"), keys);

    std::optional<TJobRecord> loaded = jobs.store.Load(L"wochen job");
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(loaded->Keys.has_value());
    // Vector equality depends on order and registry enumeration promises none, hence the sort
    // before comparing with the record.
    std::sort(loaded->Keys->begin(), loaded->Keys->end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    EXPECT_TRUE(*loaded == record) << "loaded under its stored name, whatever case it was asked in";
    EXPECT_FALSE(jobs.store.Load(L"fehlt").has_value());

    // A job of few values loads with the others absent, and saves back only what it has.
    jobs.key.CreateSub(jobs.Job(L"knapp"));
    jobs.Text(L"knapp", L"SaveTo", L"C:\\k.reg");
    const std::optional<TJobRecord> sparse = jobs.store.Load(L"knapp");
    ASSERT_TRUE(sparse.has_value());
    EXPECT_EQ(sparse->SaveTo, u"C:\\k.reg");
    // The path was stored as REG_SZ. The record keeps this flag so that saving can choose between
    // REG_SZ and REG_EXPAND_SZ.
    EXPECT_FALSE(sparse->SaveToExpands);
    EXPECT_FALSE(sparse->Confirm || sparse->Recover || sparse->NextBackup || sparse->Keep || sparse->Intervall || sparse->Time ||
                 sparse->Keys);
    jobs.store.Save(*sparse, L"knapp");
    const KeyTree saved = CaptureKeyTree(jobs.key.Join(L"Backups\\knapp"));
    std::vector<std::wstring> names;
    for (const auto& [name, value] : saved.at(L"")) names.push_back(name);
    // Title is written although the job had none, while Mode is not, even though reading it alone
    // would give the default 2. The names come from a map and are therefore already sorted.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"SaveTo", L"Title"}));
    EXPECT_EQ(saved.count(L"\\Keys"), 1u) << "saved with an empty key list";
}

// Names that differ in letter case only are one job; the setters never make a job that has gone.
TEST(JobStore, OneJobWhateverTheCaseAndNothingMadeForAGoneJob)
{
    JobsKey jobs;
    TJobRecord record = WholeRecord();
    record.Name = u"Wochenjob";
    jobs.store.Save(record, L"");
    EXPECT_EQ(jobs.store.StoredName(L"WOCHENJOB"), L"Wochenjob");
    // A mere prefix of a stored name does not match.
    EXPECT_FALSE(jobs.store.StoredName(L"Wochen").has_value());
    record.Name = u"wochenjob";
    jobs.store.Save(record, L"");
    // The registry keeps the spelling a key was created with. Writing into the existing key would
    // have left "Wochenjob", so the new spelling shows that the job was replaced.
    EXPECT_EQ(jobs.store.JobNames(), std::vector<std::wstring>{L"wochenjob"});

    // Each value set here differs from the saved record (Confirm false, Recover 0, NextBackup
    // 46372.75), so a setter that did nothing would be noticed.
    jobs.store.SetConfirm(L"WochenJob", true);
    jobs.store.SetRecover(L"wochenjob", 1);
    jobs.store.SetNextBackup(L"wochenjob", 1.5);
    jobs.store.AddKey(L"wochenjob", L"HKEY_CURRENT_USER\\Neu", true);
    const std::optional<TJobRecord> changed = jobs.store.Load(L"wochenjob");
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->Confirm, true);
    EXPECT_EQ(changed->Recover, 1);
    EXPECT_EQ(changed->NextBackup, 1.5);
    // The two paths of the saved record plus the added one.
    EXPECT_EQ(changed->Keys->size(), 3u);

    // For a job that is gone the three setters return quietly, whereas AddKey raises. The list of
    // names at the end shows that none of these calls created a key for it.
    jobs.store.SetConfirm(L"fehlt", true);
    jobs.store.SetRecover(L"fehlt", 1);
    jobs.store.SetNextBackup(L"fehlt", 1.5);
    EXPECT_THROW(jobs.store.AddKey(L"fehlt", L"HKEY_USERS", true), Exception);
    EXPECT_THROW(jobs.store.AddKey(L"", L"HKEY_USERS", true), Exception);
    EXPECT_EQ(jobs.store.JobNames(), std::vector<std::wstring>{L"wochenjob"});
}
