/*
 * Checks when a backup job runs next, from time texts and calendar arithmetic up to the text and
 * date computed for the next run. ReadJobSchedule fills a TJobSchedule from a job key and
 * ScheduleOf from a record, each for one TScheduleUse; FillDaysArray, SetMinutesText and
 * GetBackupDate then compute from that schedule alone. The current moment is passed in, so no
 * result depends on the clock of the machine. Weekdays count from 1 for Sunday to 7 for Saturday.
 * The nowIsValid flag runs through the time functions and decides whether a time equal to now is
 * still ahead.
 */
#include "jobs/Schedule.h"
#include "store/JobRecord.h"
#include "registry/RegistryRules.h"

#include "JobBuilders.h"
#include "common/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <variant>
#include <vector>

namespace {

// Builds the fixed "now" of a test. The time text goes through MinuteOfDay, so "17:30" becomes
// 1050 and then hour 17 and minute 30, and a mistyped time in a table raises an error where it is
// built.
TScheduleNow At(int year, int month, int day, std::u16string_view time)
{
    const int m = MinuteOfDay(time);
    return {{year, month, day}, m / 60, m % 60};
}

// 2024-03-04 is a Monday.
TScheduleNow Monday(std::u16string_view time) { return At(2024, 3, 4, time); }

// A month-day text with exactly the given days selected.
std::u16string Selected(std::initializer_list<int> days)
{
    // Day d sits at index d - 1, so Selected({3}) has its only '1' at index 2. Days must lie
    // between 1 and 31.
    std::u16string text(31, u'0');
    for (int d : days) text[static_cast<std::size_t>(d - 1)] = u'1';
    return text;
}

// Returns the message of the exception an action raises, so that a test can compare the exact
// wording.
std::u16string RaisedMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    // A marker that differs from the messages expected here, so a missing exception shows up as a
    // plain text mismatch. ARecordReadsAsItsJobKey also uses it to recognise success.
    return u"(nichts ausgelöst)";
}

} // namespace

// The schedule's date arithmetic rests on these four functions, so the rows sit on leap days and
// on the ends of months and years.
TEST(Calendar, WeekdaysMonthLengthsAndDayCounts)
{
    // Day 0 is 1899-12-30. 1900-02-28 is day 60 and 1900-03-01 is day 61, since 1900 was not a
    // leap year.
    struct Day { TCivilDate date; int weekday; double days; };
    const Day days[] = {
        {{1899, 12, 30}, 7, 0},     {{1900, 2, 28}, 4, 60},     {{1900, 3, 1}, 5, 61},
        {{2000, 1, 1}, 7, 36526},   {{2023, 12, 31}, 1, 45291}, {{2024, 2, 29}, 5, 45351},
        {{2024, 3, 4}, 2, 45355},   {{2024, 3, 9}, 7, 45360},   {{2025, 1, 31}, 6, 45688},
    };
    for (const auto& d : days) {
        EXPECT_EQ(WeekdayNumber(d.date), d.weekday) << d.date.Year << "-" << d.date.Month << "-" << d.date.Day;
        EXPECT_DOUBLE_EQ(DateTimeOf(d.date, 0), d.days);
    }
    // The minute of the day becomes a fraction: 18 * 60 = 1080, and 1080 / 1440 = 0.75.
    EXPECT_DOUBLE_EQ(DateTimeOf({2024, 3, 4}, 18 * 60), 45355.75);
    EXPECT_DOUBLE_EQ(DateTimeOf({2024, 3, 4}, 23 * 60 + 59), 45355 + 1439.0 / 1440);

    // Century years need care: 1900 has 28 days in February, 2000 has 29. A month of 13 gives 0
    // days and does not fail.
    struct Month { int year, month, days; };
    const Month months[] = {{2023, 2, 28}, {2024, 2, 29}, {1900, 2, 28}, {2000, 2, 29}, {2025, 1, 31},
                            {2025, 4, 30}, {2025, 12, 31}, {2025, 13, 0}};
    for (const auto& m : months) EXPECT_EQ(DaysInMonth(m.year, m.month), m.days) << m.year << "-" << m.month;

    // Steps may cross several months or go backwards. From 2025-01-31, 28 days lead to 28 February
    // and the other 31 of the 59 to 31 March.
    struct Step { TCivilDate from; int days; TCivilDate to; };
    const Step steps[] = {
        {{2024, 2, 28}, 1, {2024, 2, 29}}, {{2023, 2, 28}, 1, {2023, 3, 1}},  {{2024, 12, 31}, 1, {2025, 1, 1}},
        {{2025, 1, 31}, 59, {2025, 3, 31}}, {{2024, 3, 1}, -1, {2024, 2, 29}}, {{2024, 3, 4}, 7, {2024, 3, 11}},
    };
    for (const auto& s : steps) EXPECT_EQ(AddDays(s.from, s.days), s.to) << s.days;
}

// The result is 1 when the instant has passed today and 0 while it is still ahead. Only equality
// depends on nowIsValid: 18:00 at 18:00 has passed without the flag and is still ahead with it.
TEST(ScheduleTimes, GetDateOver)
{
    struct Case { std::u16string_view instant, act; bool nowIsValid; int expected; };
    const Case cases[] = {
        {u"18:00", u"17:59", false, 0}, {u"18:00", u"18:00", false, 1}, {u"18:00", u"18:00", true, 0},
        {u"18:00", u"18:01", true, 1},  {u"00:00", u"00:00", false, 1}, {u"00:00", u"00:00", true, 0},
        {u"00:00", u"23:59", false, 1}, {u"23:59", u"00:00", false, 0}, {u"23:59", u"23:59", true, 0},
        // Texts of another length are tolerated: never passed.
        {u"", u"12:00", false, 0},      {u"7:00", u"12:00", false, 0},  {u"12:00", u"12:000", false, 0},
        {u"12:00 Uhr", u"13:00", false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDateOver(c.instant, c.act, c.nowIsValid), c.expected)
            << Utf16ToUtf8(c.instant) << " at " << Utf16ToUtf8(c.act) << (c.nowIsValid ? " (NowIsValid)" : "");
}

// Counts the minutes forward to the next time the clock shows the instant, across midnight if
// needed. 18:00 seen from 18:30 is 1080 - 1110 = -30, and adding 1440 gives 1410. At equal times
// the flag decides between 0 and 1439.
TEST(ScheduleTimes, GetMinutes)
{
    struct Case { std::u16string_view instant, act; bool nowIsValid; int expected; };
    const Case cases[] = {
        {u"10:00", u"09:59", false, 1},   {u"09:59", u"10:00", false, 1439}, {u"10:09", u"10:09", false, 1439},
        {u"10:09", u"10:09", true, 0},    {u"18:00", u"17:30", false, 30},   {u"18:00", u"16:00", false, 120},
        {u"00:00", u"23:59", false, 1},   {u"23:59", u"00:00", false, 1439}, {u"00:00", u"00:00", false, 1439},
        {u"00:00", u"00:00", true, 0},    {u"18:00", u"18:30", true, 1410},  {u"23:59", u"23:58", true, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMinutes(c.instant, c.act, c.nowIsValid), c.expected)
            << Utf16ToUtf8(c.instant) << " at " << Utf16ToUtf8(c.act) << (c.nowIsValid ? " (NowIsValid)" : "");
}

// Several of these texts have the right length of five and fail for another reason: letters, a
// wrong separator, a colon in the wrong place, a leading blank, or hours and minutes out of range.
TEST(ScheduleTimes, TimesThatAreNotHhMmRaiseAConversionError)
{
    for (std::u16string_view bad : {u"7:00", u"", u"ab:cd", u"12-30", u"24:00", u"12:60", u"1:000", u" 7:00"}) {
        SCOPED_TRACE(Utf16ToUtf8(bad));
        // The bad text is tried as the instant and then as the current time, since both are
        // converted.
        EXPECT_THROW(GetMinutes(bad, u"12:00", false), EConvertError);
        EXPECT_THROW(GetMinutes(u"12:00", bad, false), EConvertError);
    }
    // GetDateOver only converts texts of the right length.
    EXPECT_THROW(GetDateOver(u"ab:cd", u"12:00", false), EConvertError);
    // The current time is checked as strictly as the instant, so hour 25 raises here too.
    EXPECT_THROW(GetDateOver(u"12:00", u"25:00", false), EConvertError);
    EXPECT_EQ(RaisedMessage([] { MinuteOfDay(u"7:00"); }), u"'7:00' ist keine gültige Uhrzeit");
    EXPECT_EQ(TimeText(0), u"00:00");
    EXPECT_EQ(TimeText(1439), u"23:59");
    // Minutes outside one day wrap around: 1450 is shown as minute 10.
    EXPECT_EQ(TimeText(1440 + 10), u"00:10");
    // Negative minutes count back from midnight, so -5 is minute 1435.
    EXPECT_EQ(TimeText(-5), u"23:55");
}

// --- Reading the job's values -------------------------------------------------------------------

namespace {
using Stored = std::variant<std::int32_t, std::u16string>;

// A job key as the registry accessor shows it: DWORDs and texts, with the accessor's failures.
class FakeJobKey : public TJobValueReader {
public:
    // A value without an entry here counts as absent from the key. The variant keeps the stored
    // type, so a test can store a text where a number is expected.
    std::map<TJobValue, Stored> values;
    std::vector<TJobValue> read; // every typed read, in order

    // Asking whether a value exists is not logged in read, so a test can require that nothing was
    // read even if the reader looked for values first.
    bool ValueExists(TJobValue v) override { return values.count(v) != 0; }
    // Goes through ReadInteger, so flags share its log entry and its failures, and any number but
    // 0 counts as true.
    bool ReadBool(TJobValue v) override { return ReadInteger(v) != 0; }
    // A number has no default: an absent value raises the GetData failure, and a stored text
    // raises InvalidType.
    std::int32_t ReadInteger(TJobValue v) override
    {
        // Logged before the lookup, so a read that fails is recorded as well.
        read.push_back(v);
        const auto it = values.find(v);
        if (it == values.end()) throw Exception(RegistryFailureText(RegistryFailure::GetData, Name(v)));
        if (!std::holds_alternative<std::int32_t>(it->second))
            throw Exception(RegistryFailureText(RegistryFailure::InvalidType, Name(v)));
        return std::get<std::int32_t>(it->second);
    }
    // Unlike a number, an absent text reads as empty without a failure; only a stored number
    // raises. AbsentTimeReadsEmptyAndFailsOnlyWhereItIsConverted depends on this difference.
    std::u16string ReadString(TJobValue v) override
    {
        read.push_back(v);
        const auto it = values.find(v);
        if (it == values.end()) return {};
        if (!std::holds_alternative<std::u16string>(it->second))
            throw Exception(RegistryFailureText(RegistryFailure::InvalidType, Name(v)));
        return std::get<std::u16string>(it->second);
    }

    // Gives the value names that appear in the failure messages.
    static std::u16string Name(TJobValue v)
    {
        // A TJobValue missing from this table makes at() throw std::out_of_range, which would hide
        // the failure a test wants to see, so the table has to grow with the values used here.
        static const std::map<TJobValue, std::u16string> names = {
            {TJobValue::OnSunday, u"OnSunday"},     {TJobValue::OnMonday, u"OnMonday"},
            {TJobValue::OnTuesday, u"OnTuesday"},   {TJobValue::OnWednesday, u"OnWednesday"},
            {TJobValue::OnThursday, u"OnThursday"}, {TJobValue::OnFriday, u"OnFriday"},
            {TJobValue::OnSaturday, u"OnSaturday"}, {TJobValue::TimeEnabled, u"TimeEnabled"},
            {TJobValue::IntEnabled, u"IntEnabled"}, {TJobValue::Time, u"Time"},
            {TJobValue::Intervall, u"Intervall"},   {TJobValue::DayRestriction, u"DayRestriction"},
            {TJobValue::MonthDays, u"MonthDays"},
        };
        return names.at(v);
    }
};

// Written out by hand for the loops below, so a new use is tested only once it is added here.
constexpr TScheduleUse kAllUses[] = {TScheduleUse::Days, TScheduleUse::BackupDate, TScheduleUse::NextRunText};
} // namespace

// An empty key must give a usable schedule for each use, although reading an absent number raises.
// The reader therefore has to know that a number exists, or that it is not needed, before it reads
// it.
TEST(JobValues, EmptyKeyReadsNothingAndTakesEveryDefault)
{
    for (TScheduleUse use : kAllUses) {
        // A new key for each use, so the log of one round does not carry over into the next.
        FakeJobKey key;
        const TJobSchedule job = ReadJobSchedule(key, use);
        EXPECT_TRUE(key.read.empty()) << "nothing required is read from an empty key";
        // Absent flags stay unset here and are not turned into true or false; FillDaysArray gives
        // them their meaning further down. Index 1 is Sunday.
        for (int d = 1; d <= 7; ++d) EXPECT_FALSE(job.OnDay[static_cast<std::size_t>(d)].has_value());
        EXPECT_FALSE(job.TimeEnabled || job.IntEnabled || job.DayRestriction || job.MonthDays);
        const TBackupDays days = FillDaysArray(job);
        for (int d = 1; d <= 7; ++d) EXPECT_TRUE(days[static_cast<std::size_t>(d)]) << "absent weekday flags allow the day";
        EXPECT_EQ(SetMinutesText(job, Monday(u"12:00"), false, GermanShortDate), u"n/a");
        // 0.0 is how GetBackupDate says that there is no next run.
        EXPECT_EQ(GetBackupDate(job, Monday(u"12:00"), false), 0.0);
    }
}

// Each use reads only what its computation needs: Days the weekday flags, BackupDate also the
// fixed time, and NextRunText also the interval and the days of the month.
TEST(JobValues, WeekdayFlagsTimeAndIntervalAreReadWhereTheComputationNeedsThem)
{
    FakeJobKey key;
    // The key holds a value of each kind, so a field left unset in a result shows that the use did
    // not ask for it, not that the value was absent.
    key.values = {{TJobValue::OnSunday, 0},         {TJobValue::OnMonday, 1},   {TJobValue::OnSaturday, 7},
                  {TJobValue::TimeEnabled, 1},      {TJobValue::Time, u"18:00"}, {TJobValue::IntEnabled, 1},
                  {TJobValue::Intervall, 45},       {TJobValue::DayRestriction, 1},
                  {TJobValue::MonthDays, Selected({3})}};

    const TJobSchedule days = ReadJobSchedule(key, TScheduleUse::Days);
    // Comparing the optional with false also requires that it is set, so a stored 0 is told apart
    // from an absent flag.
    EXPECT_EQ(days.OnDay[1], false);
    EXPECT_EQ(days.OnDay[2], true);
    EXPECT_EQ(days.OnDay[7], true) << "a non-zero DWORD is true";
    EXPECT_FALSE(days.TimeEnabled.has_value());

    const TJobSchedule date = ReadJobSchedule(key, TScheduleUse::BackupDate);
    EXPECT_EQ(date.TimeEnabled, true);
    EXPECT_EQ(date.Time, u"18:00");
    EXPECT_FALSE(date.IntEnabled.has_value());
    // The key holds 45, but this use leaves the field at its default of 0.
    EXPECT_EQ(date.Intervall, 0);

    const TJobSchedule text = ReadJobSchedule(key, TScheduleUse::NextRunText);
    EXPECT_EQ(text.IntEnabled, true);
    EXPECT_EQ(text.Intervall, 45);
    EXPECT_EQ(text.DayRestriction, 1);
    EXPECT_EQ(text.MonthDays, Selected({3}));
}

// A fault in a stored value may only be reported by a use that needs that value, so a damaged
// interval does not disturb a computation without one.
TEST(JobValues, RequiredOrWrongTypedValuesRaiseTheAccessorsErrorOnlyWhereRead)
{
    struct Case {
        const char* what;
        std::map<TJobValue, Stored> values;
        TScheduleUse use;
        std::u16string raised; // empty: nothing raised
    };
    // Rows that expect no failure often plant a value of the wrong type. FakeJobKey would raise on
    // reading it, so silence shows that it was skipped. With both switches off, for example, the
    // texts under Intervall and DayRestriction go unnoticed.
    const Case cases[] = {
        {"interval on, Intervall absent", {{TJobValue::IntEnabled, 1}}, TScheduleUse::NextRunText,
         u"Fehler beim Holen der Daten für 'Intervall'"},
        {"interval on, Intervall a text", {{TJobValue::IntEnabled, 1}, {TJobValue::Intervall, u"60"}},
         TScheduleUse::NextRunText, u"Ungültiger Datentyp für 'Intervall'"},
        {"interval absent: Intervall not read", {{TJobValue::Intervall, u"60"}}, TScheduleUse::NextRunText, u""},
        {"interval off: Intervall not read", {{TJobValue::IntEnabled, 0}}, TScheduleUse::NextRunText, u""},
        {"next-run date never reads Intervall", {{TJobValue::IntEnabled, 1}, {TJobValue::TimeEnabled, 1}},
         TScheduleUse::BackupDate, u""},
        {"a weekday flag stored as text", {{TJobValue::OnFriday, u"1"}}, TScheduleUse::Days,
         u"Ungültiger Datentyp für 'OnFriday'"},
        {"TimeEnabled stored as text", {{TJobValue::TimeEnabled, u"1"}}, TScheduleUse::BackupDate,
         u"Ungültiger Datentyp für 'TimeEnabled'"},
        {"Time stored as a DWORD", {{TJobValue::TimeEnabled, 1}, {TJobValue::Time, 1800}}, TScheduleUse::NextRunText,
         u"Ungültiger Datentyp für 'Time'"},
        {"time off: Time not read", {{TJobValue::TimeEnabled, 0}, {TJobValue::IntEnabled, 1}, {TJobValue::Intervall, 5},
                                     {TJobValue::Time, 1800}}, TScheduleUse::NextRunText, u""},
        {"DayRestriction stored as text", {{TJobValue::IntEnabled, 1}, {TJobValue::Intervall, 5},
                                           {TJobValue::DayRestriction, u"1"}}, TScheduleUse::NextRunText,
         u"Ungültiger Datentyp für 'DayRestriction'"},
        {"both off: nothing after them is read", {{TJobValue::TimeEnabled, 0}, {TJobValue::IntEnabled, 0},
                                                  {TJobValue::Intervall, u"x"}, {TJobValue::DayRestriction, u"x"}},
         TScheduleUse::NextRunText, u""},
        {"MonthDays stored as a DWORD", {{TJobValue::IntEnabled, 1}, {TJobValue::Intervall, 5},
                                         {TJobValue::DayRestriction, 1}, {TJobValue::MonthDays, 1}},
         TScheduleUse::NextRunText, u"Ungültiger Datentyp für 'MonthDays'"},
        {"weekdays restrict: MonthDays not read", {{TJobValue::IntEnabled, 1}, {TJobValue::Intervall, 5},
                                                   {TJobValue::DayRestriction, 0}, {TJobValue::MonthDays, 1}},
         TScheduleUse::NextRunText, u""},
    };
    for (const auto& c : cases) {
        FakeJobKey key;
        key.values = c.values;
        // The empty text marks rows without a failure, which are checked for not throwing at all.
        if (c.raised.empty())
            EXPECT_NO_THROW(ReadJobSchedule(key, c.use)) << c.what;
        else
            EXPECT_EQ(RaisedMessage([&] { ReadJobSchedule(key, c.use); }), c.raised) << c.what;
    }
}

// A job record gives the schedule computations what its job key gives them: the same values
// read, the same defaults, the same failure for a value a use needs and the record lacks.
TEST(JobValues, ARecordReadsAsItsJobKey)
{
    // Builds the record from the same map that feeds the fake key. Only fields with an entry are
    // set; the others keep the defaults of a new record, which stand for absent values.
    const auto recordOf = [](const std::map<TJobValue, Stored>& values) {
        TJobRecord record;
        for (const auto& [value, stored] : values) {
            // A lambda, so the number is taken out only in the branches that need one. For the
            // text values std::get would throw std::bad_variant_access.
            const auto number = [&] { return std::get<std::int32_t>(stored); };
            switch (value) {
            case TJobValue::TimeEnabled: record.TimeEnabled = number() != 0; break;
            case TJobValue::IntEnabled: record.IntEnabled = number() != 0; break;
            case TJobValue::Time: record.Time = std::get<std::u16string>(stored); break;
            case TJobValue::Intervall: record.Intervall = number(); break;
            case TJobValue::DayRestriction: record.DayRestriction = number(); break;
            case TJobValue::MonthDays: record.MonthDays = std::get<std::u16string>(stored); break;
            // Weekdays reach the default branch, and their slot comes from the enumerator:
            // OnSunday is 0 and goes to index 1, OnSaturday goes to index 7. This holds only while
            // the weekdays are the first seven enumerators in that order.
            default: record.OnDay[static_cast<std::size_t>(value) + 1] = number() != 0; break; // OnSunday = 0
            }
        }
        return record;
    };
    // The rows cover an empty job, a full one, the two interval failures, an absent time and a job
    // with both switches off.
    const std::map<TJobValue, Stored> cases[] = {
        {},
        {{TJobValue::OnSunday, 0}, {TJobValue::OnMonday, 1}, {TJobValue::OnSaturday, 7}, {TJobValue::TimeEnabled, 1},
         {TJobValue::Time, u"18:00"}, {TJobValue::IntEnabled, 1}, {TJobValue::Intervall, 45},
         {TJobValue::DayRestriction, 1}, {TJobValue::MonthDays, Selected({3})}},
        {{TJobValue::IntEnabled, 1}},                             // Intervall required and absent
        {{TJobValue::IntEnabled, 1}, {TJobValue::Intervall, 0}},  // outside 5..300
        {{TJobValue::TimeEnabled, 1}, {TJobValue::IntEnabled, 0}}, // an absent time reads empty
        {{TJobValue::TimeEnabled, 0}, {TJobValue::IntEnabled, 0}, {TJobValue::DayRestriction, 1}},
    };
    for (const auto& values : cases) {
        for (TScheduleUse use : kAllUses) {
            FakeJobKey key;
            key.values = values;
            const TJobRecord record = recordOf(values);
            // The key's outcome is the standard. Whether it raised and with which words is
            // compared first, because a failed read leaves no schedule to compare.
            const std::u16string fromKey = RaisedMessage([&] { ReadJobSchedule(key, use); });
            EXPECT_EQ(RaisedMessage([&] { ScheduleOf(record, use); }), fromKey);
            // Both sides failed alike, so this use has nothing more to check.
            if (fromKey != u"(nichts ausgelöst)") continue;
            // A second key with the same values, so the schedule does not come from one that has
            // already been read.
            FakeJobKey again;
            again.values = values;
            const TJobSchedule a = ReadJobSchedule(again, use);
            const TJobSchedule b = ScheduleOf(record, use);
            // The fields are compared one by one, so a mismatch names the field. A field added to
            // TJobSchedule needs its own line here.
            EXPECT_EQ(a.OnDay, b.OnDay);
            EXPECT_EQ(a.TimeEnabled, b.TimeEnabled);
            EXPECT_EQ(a.IntEnabled, b.IntEnabled);
            EXPECT_EQ(a.Time, b.Time);
            EXPECT_EQ(a.Intervall, b.Intervall);
            EXPECT_EQ(a.DayRestriction, b.DayRestriction);
            EXPECT_EQ(a.MonthDays, b.MonthDays);
        }
    }
}

// An interval outside what the wizard offers makes the record broken where it is read: 0 would
// run every minute, a negative one never, a huge one overflows the count-down.
TEST(JobValues, IntervalsOutsideFiveToThreeHundredMinutesAreBroken)
{
    // The rows lie on both sides of each limit: 4 and 5, 300 and 301, and then the extreme
    // numbers.
    struct Case {
        std::int32_t intervall;
        bool broken;
    };
    const Case cases[] = {{5, false}, {45, false}, {300, false}, {0, true},   {-5, true},
                          {4, true},  {301, true}, {0x7FFFFFFF, true}, {INT32_MIN, true}};
    for (const Case& c : cases) {
        FakeJobKey key;
        // The fixed time is switched off, so the interval alone decides the outcome.
        key.values = {{TJobValue::IntEnabled, 1}, {TJobValue::Intervall, c.intervall}, {TJobValue::TimeEnabled, 0}};
        if (c.broken) {
            EXPECT_EQ(RaisedMessage([&] { ReadJobSchedule(key, TScheduleUse::NextRunText); }),
                      u"Das Intervall von " + IntToText(c.intervall) + u" Minuten liegt nicht zwischen 5 und 300 Minuten.");
        } else {
            EXPECT_EQ(ReadJobSchedule(key, TScheduleUse::NextRunText).Intervall, c.intervall);
        }
        // The same broken value does no harm here, so the date of a job's fixed time is still
        // available.
        EXPECT_NO_THROW(ReadJobSchedule(key, TScheduleUse::BackupDate)) << "the date does not read the interval";
    }
}

TEST(JobValues, AbsentTimeReadsEmptyAndFailsOnlyWhereItIsConverted)
{
    // The job's time is switched on but no time is stored, which is not yet an error when the job
    // is read.
    FakeJobKey key;
    key.values = {{TJobValue::TimeEnabled, 1}};
    const TJobSchedule job = ReadJobSchedule(key, TScheduleUse::NextRunText);
    EXPECT_EQ(job.Time, u"");
    // Shown as it is (GetDateOver tolerates the length) ...
    EXPECT_EQ(SetMinutesText(job, Monday(u"12:00"), false, GermanShortDate), u" Uhr");
    // ... but a date cannot be made of it.
    EXPECT_EQ(RaisedMessage([&] { GetBackupDate(job, Monday(u"12:00"), false); }), u"'' ist keine gültige Uhrzeit");
    // With an interval set as well, the time has to be converted to find out which of the two
    // comes first, so a text that would be shown as it is now raises.
    EXPECT_THROW(SetMinutesText(Both(u"", 60), Monday(u"12:00"), false, GermanShortDate), EConvertError);
    EXPECT_THROW(SetMinutesText(Both(u"7:00", 60), Monday(u"12:00"), false, GermanShortDate), EConvertError);
}

// --- Next-run texts -----------------------------------------------------------------------------

TEST(Schedule, SetMinutesTextOnWeekdays)
{
    // A schedule with no field set: the weekdays are allowed, but there is neither a time nor an
    // interval to run by.
    TJobSchedule noValues;
    TJobSchedule unsetTimeIntervalOff; // TimeEnabled absent, IntEnabled stored 0
    unsetTimeIntervalOff.IntEnabled = false;
    // The time and the interval stay filled in and only the switches are off, so "n/a" shows that
    // the switches decide and not the values behind them.
    TJobSchedule bothOff = Both(u"18:00", 60);
    bothOff.TimeEnabled = false;
    bothOff.IntEnabled = false;

    // The seven-digit masks run from Sunday to Saturday: "0100000" allows only Monday and
    // "0000001" only Saturday.
    struct Case { const char* what; TJobSchedule job; TScheduleNow now; bool nowIsValid; std::u16string text; };
    // A run still due today is shown as a time or an interval, a later one as a weekday. With a
    // time of 18:00 and an interval of 60, the distance at 17:00 is 60 and the interval is shown;
    // at 17:01 it is 59 and the time is shown. An interval has to end before midnight: 23:39 plus
    // 20 minutes is 23:59 and stays today, while 23:50 plus 20 moves on to Tuesday. The search
    // goes round the whole week, so a job only for Mondays that has passed names Monday again.
    const Case cases[] = {
        {"interval only", Every(60), Monday(u"12:00"), false, u"60 Minute(n)"},
        {"time ahead", Fixed(u"18:00"), Monday(u"17:00"), false, u"18:00 Uhr"},
        {"time now counts as passed", Fixed(u"18:00"), Monday(u"18:00"), false, u"Dienstag"},
        {"time now with NowIsValid", Fixed(u"18:00"), Monday(u"18:00"), true, u"18:00 Uhr"},
        {"time passed with NowIsValid", Fixed(u"18:00"), Monday(u"18:01"), true, u"Dienstag"},
        {"time at 00:00", Fixed(u"00:00"), Monday(u"00:00"), false, u"Dienstag"},
        {"time at 00:00 with NowIsValid", Fixed(u"00:00"), Monday(u"00:00"), true, u"00:00 Uhr"},
        {"time 23:59 a minute ahead", Fixed(u"23:59"), Monday(u"23:58"), false, u"23:59 Uhr"},
        {"time 23:59 at 23:59", Fixed(u"23:59"), Monday(u"23:59"), false, u"Dienstag"},
        {"both, time nearer", Both(u"18:00", 60), Monday(u"17:30"), false, u"18:00 Uhr"},
        {"both, interval nearer", Both(u"18:00", 60), Monday(u"16:00"), false, u"60 Minute(n)"},
        {"both, exactly one interval away", Both(u"18:00", 60), Monday(u"17:00"), false, u"60 Minute(n)"},
        {"both, a minute inside", Both(u"18:00", 60), Monday(u"17:01"), false, u"18:00 Uhr"},
        {"both, time passed today", Both(u"18:00", 60), Monday(u"18:30"), false, u"60 Minute(n)"},
        {"both, interval past midnight", Both(u"18:00", 60), Monday(u"23:30"), false, u"Dienstag"},
        {"interval past midnight", Every(20), Monday(u"23:50"), false, u"Dienstag"},
        {"interval to 23:59", Every(20), Monday(u"23:39"), false, u"20 Minute(n)"},
        {"interval to 00:00", Every(1), Monday(u"23:59"), false, u"Dienstag"},
        {"interval from 00:00", Every(5), Monday(u"00:00"), false, u"5 Minute(n)"},
        {"only Mondays, time passed", OnWeekdays(Fixed(u"18:00"), "0100000"), Monday(u"19:00"), false, u"Montag"},
        {"only Mondays, interval past midnight", OnWeekdays(Every(60), "0100000"), Monday(u"23:30"), false, u"Montag"},
        {"today off, Thursday next", OnWeekdays(Every(60), "0000100"), Monday(u"08:00"), false, u"Donnerstag"},
        {"Saturday to Sunday", OnWeekdays(Fixed(u"09:00"), "1000000"), At(2024, 3, 9, u"10:00"), false, u"Sonntag"},
        {"Saturday passed, Saturday next", OnWeekdays(Fixed(u"09:00"), "0000001"), At(2024, 3, 9, u"10:00"), false,
         u"Samstag"},
        {"Sunday to Monday", Fixed(u"09:00"), At(2023, 12, 31, u"10:00"), false, u"Montag"},
        {"all weekdays off, time", OnWeekdays(Fixed(u"18:00"), "0000000"), Monday(u"12:00"), false, u"n/a"},
        {"all weekdays off, interval", OnWeekdays(Every(60), "0000000"), Monday(u"12:00"), false, u"n/a"},
        {"both switched off", bothOff, Monday(u"12:00"), false, u"n/a"},
        {"no values at all", noValues, Monday(u"12:00"), false, u"n/a"},
        {"nothing on, today allowed", unsetTimeIntervalOff, Monday(u"12:00"), false, u"n/a"},
        // Without a planned time the day search still runs and names the next allowed day.
        {"nothing on, today not allowed", OnWeekdays(unsetTimeIntervalOff, "0010000"), Monday(u"12:00"), false,
         u"Dienstag"},
        {"time of the wrong length is shown", Fixed(u"7:00"), Monday(u"12:00"), false, u"7:00 Uhr"},
        {"DayRestriction 0 uses weekdays", [] { auto j = OnWeekdays(Every(30), "0010000"); j.DayRestriction = 0;
                                                // A stored 0 behaves like an absent DayRestriction:
                                                // only Tuesday is allowed, so Monday's interval is
                                                // not shown.
                                                return j; }(), Monday(u"12:00"), false, u"Dienstag"},
        {"DayRestriction 2 uses weekdays", [] { auto j = OnMonthDays(Every(30), std::nullopt); j.DayRestriction = 2;
                                                // Only 1 selects days of the month. With 2 the
                                                // absent MonthDays do not matter, and the unset
                                                // weekday flags allow today.
                                                return j; }(), Monday(u"12:00"), false, u"30 Minute(n)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetMinutesText(c.job, c.now, c.nowIsValid, GermanShortDate), c.text) << c.what;
}

// With DayRestriction at 1 a later run is shown as a date and no longer as a weekday, because it
// may be weeks away.
TEST(Schedule, SetMinutesTextOnDaysOfTheMonth)
{
    struct Case { const char* what; TJobSchedule job; TScheduleNow now; std::u16string text; };
    // The search skips months that lack the selected day. On April 30 with only the 31st selected,
    // April has no such day and the result is May 31. An interval that crosses midnight rules
    // today out as well: on March 31 at 23:59 one minute leads into April, which has no 31st, so
    // May 31 comes next. A text of 30 characters says nothing about the 31st, so on March 31 the
    // next run is April 1.
    const Case cases[] = {
        {"today selected, interval", OnMonthDays(Every(60), Selected({4})), Monday(u"12:00"), u"60 Minute(n)"},
        {"today selected, time ahead", OnMonthDays(Fixed(u"18:00"), Selected({4})), Monday(u"12:00"), u"18:00 Uhr"},
        {"today passed, later this month", OnMonthDays(Fixed(u"18:00"), Selected({4, 15})), Monday(u"19:00"),
         u"15.03.2024"},
        {"today passed, earlier day next month", OnMonthDays(Fixed(u"18:00"), Selected({2, 4})), Monday(u"19:00"),
         u"02.04.2024"},
        {"only the 31st on April 30", OnMonthDays(Every(60), Selected({31})), At(2024, 4, 30, u"12:00"), u"31.05.2024"},
        {"year end", OnMonthDays(Fixed(u"08:00"), Selected({1})), At(2024, 12, 31, u"09:00"), u"01.01.2025"},
        {"29 February, selected, ahead", OnMonthDays(Fixed(u"18:00"), Selected({29})), At(2024, 2, 28, u"19:00"),
         u"29.02.2024"},
        {"29 February passed", OnMonthDays(Fixed(u"18:00"), Selected({29})), At(2024, 2, 29, u"19:00"), u"29.03.2024"},
        {"29th in a common year's February", OnMonthDays(Every(60), Selected({29})), At(2025, 1, 30, u"12:00"),
         u"29.03.2025"},
        {"29th in a leap year's February", OnMonthDays(Every(60), Selected({29})), At(2024, 1, 30, u"12:00"),
         u"29.02.2024"},
        // The next selected day that exists: February has no 30th, so March 30, not March 2.
        {"only the 30th on January 31", OnMonthDays(Every(60), Selected({30})), At(2025, 1, 31, u"12:00"),
         u"30.03.2025"},
        {"30th and 31st on January 31, passed", OnMonthDays(Every(20), Selected({30, 31})), At(2025, 1, 31, u"23:50"),
         u"30.03.2025"},
        {"only the 31st on January 31, passed", OnMonthDays(Fixed(u"00:00"), Selected({31})), At(2025, 1, 31, u"00:00"),
         u"31.03.2025"},
        {"only the 31st on March 31 at 23:59", OnMonthDays(Every(1), Selected({31})), At(2025, 3, 31, u"23:59"),
         u"31.05.2025"},
        {"no day selected", OnMonthDays(Every(60), Selected({})), Monday(u"12:00"), u"n/a"},
        {"MonthDays absent", OnMonthDays(Every(60), std::nullopt), Monday(u"12:00"), u"n/a"},
        {"weekday flags are not consulted", OnMonthDays(OnWeekdays(Every(60), "0000000"), Selected({4})),
         Monday(u"12:00"), u"60 Minute(n)"},
        // Texts shorter than 31 characters: the missing days are not selected.
        {"empty text", OnMonthDays(Every(60), u""), Monday(u"12:00"), u"n/a"},
        {"one character", OnMonthDays(Every(60), u"1"), Monday(u"12:00"), u"01.04.2024"},
        {"30 characters on the 31st", OnMonthDays(Every(60), std::u16string(30, u'1')), At(2024, 3, 31, u"12:00"),
         u"01.04.2024"},
        {"ends before today", OnMonthDays(Every(60), u"0001"), At(2024, 3, 10, u"12:00"), u"04.04.2024"},
        {"characters after the 31st are ignored", OnMonthDays(Every(60), Selected({}) + u"1111"), Monday(u"12:00"),
         u"n/a"},
        {"only \"1\" selects", OnMonthDays(Every(60), std::u16string(31, u'x')), Monday(u"12:00"), u"n/a"},
    };
    // nowIsValid stays false throughout, so a time equal to now has passed: 00:00 on January 31 at
    // 00:00 moves on to March 31.
    for (const auto& c : cases)
        EXPECT_EQ(SetMinutesText(c.job, c.now, false, GermanShortDate), c.text) << c.what;
}

// The date format is the caller's choice, so the schedule must pass on a plain date and return the
// text it gets back unchanged.
TEST(Schedule, SetMinutesTextHandsTheDateToTheFormatter)
{
    // Records each date the formatter is asked for.
    std::vector<TCivilDate> asked;
    const auto text = SetMinutesText(OnMonthDays(Every(60), Selected({31})), At(2024, 4, 30, u"12:00"), false,
                                     [&](const TCivilDate& d) {
                                         asked.push_back(d);
                                         // Slashes instead of the dots of GermanShortDate, so the
                                         // result can only have come from this function.
                                         return std::u16string(u"31/05/2024");
                                     });
    EXPECT_EQ(text, u"31/05/2024");
    // The vector has one entry, so the formatter is called exactly once, and only with the final
    // date, not with days tried along the way.
    EXPECT_EQ(asked, (std::vector<TCivilDate>{{2024, 5, 31}}));
}

// --- Next fixed-time run ------------------------------------------------------------------------

TEST(Schedule, GetBackupDate)
{
    // Both variants keep the 18:00 text. One has the switch stored as off, the other has no switch
    // at all, and both must give no date.
    TJobSchedule timeOff = Fixed(u"18:00");
    timeOff.TimeEnabled = false;
    TJobSchedule timeAbsent = Fixed(u"18:00");
    timeAbsent.TimeEnabled.reset();

    // The expected moment is given as a day and a minute, so the rows stay readable; the loop
    // turns them into a day number.
    struct Case {
        const char* what;
        TJobSchedule job;
        TScheduleNow now;
        bool nowIsValid;
        std::optional<TCivilDate> day; // nullopt: 0.0
        int minute;
    };
    // Only the fixed time and the weekday flags count here. At 18:00 sharp the run moves to the
    // next day unless nowIsValid is set. A job only for Mondays that has passed on March 4 finds
    // its own weekday again after seven days, on March 11. An empty selection of month days and an
    // interval of 5 minutes both leave today's 18:00 in place, although SetMinutesText takes such
    // values into account.
    const Case cases[] = {
        {"today, ahead", Fixed(u"18:00"), Monday(u"17:00"), false, TCivilDate{2024, 3, 4}, 18 * 60},
        {"at the minute: tomorrow", Fixed(u"18:00"), Monday(u"18:00"), false, TCivilDate{2024, 3, 5}, 18 * 60},
        {"at the minute with NowIsValid: today", Fixed(u"18:00"), Monday(u"18:00"), true, TCivilDate{2024, 3, 4}, 18 * 60},
        {"only Mondays, passed: next Monday", OnWeekdays(Fixed(u"18:00"), "0100000"), Monday(u"19:00"), false,
         TCivilDate{2024, 3, 11}, 18 * 60},
        {"only Wednesdays from Monday", OnWeekdays(Fixed(u"06:30"), "0001000"), Monday(u"05:00"), false,
         TCivilDate{2024, 3, 6}, 6 * 60 + 30},
        {"Saturday passed: Sunday", Fixed(u"09:00"), At(2024, 3, 9, u"10:00"), false, TCivilDate{2024, 3, 10}, 9 * 60},
        {"year end at 23:59", Fixed(u"23:59"), At(2024, 12, 31, u"23:59"), false, TCivilDate{2025, 1, 1}, 1439},
        {"00:00 at 00:00", Fixed(u"00:00"), Monday(u"00:00"), false, TCivilDate{2024, 3, 5}, 0},
        {"to 29 February", Fixed(u"18:00"), At(2024, 2, 28, u"19:00"), false, TCivilDate{2024, 2, 29}, 18 * 60},
        {"common year to 1 March", Fixed(u"18:00"), At(2023, 2, 28, u"19:00"), false, TCivilDate{2023, 3, 1}, 18 * 60},
        {"month days do not count", OnMonthDays(Fixed(u"18:00"), Selected({})), Monday(u"12:00"), false,
         TCivilDate{2024, 3, 4}, 18 * 60},
        {"interval does not count", Both(u"18:00", 5), Monday(u"12:00"), false, TCivilDate{2024, 3, 4}, 18 * 60},
        {"all weekdays off", OnWeekdays(Fixed(u"18:00"), "0000000"), Monday(u"12:00"), false, std::nullopt, 0},
        {"TimeEnabled off", timeOff, Monday(u"12:00"), false, std::nullopt, 0},
        {"TimeEnabled absent", timeAbsent, Monday(u"12:00"), false, std::nullopt, 0},
        {"interval only", Every(60), Monday(u"12:00"), false, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // A row without a day expects exactly 0.0, the value for no run.
        const TDateTime expected = c.day ? DateTimeOf(*c.day, c.minute) : 0.0;
        EXPECT_DOUBLE_EQ(GetBackupDate(c.job, c.now, c.nowIsValid), expected) << c.what;
    }
    // The rows above get their expected value from DateTimeOf. This literal ties the result to a
    // fixed number: day 45355 is 2024-03-04, and 0.75 is 18:00.
    EXPECT_DOUBLE_EQ(GetBackupDate(Fixed(u"18:00"), Monday(u"17:00"), false), 45355.75);
}
