// The scheduler's tick played through with a made-up clock, job list and record, a recording
// export and a scripted missed-run question; and the timing of the ticks against a simulated
// timer with processing delays.
#include "jobs/SchedulerTick.h"

#include "JobBuilders.h"
#include "common/Text.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using Texts = std::vector<std::u16string>;

TLocalTime At(TCivilDate date, std::u16string_view time, int second = 0, int ms = 400)
{
    const int m = MinuteOfDay(time);
    return {date, m / 60, m % 60, second, ms};
}

constexpr TCivilDate kMonday{2024, 3, 4};
constexpr TCivilDate kSunday{2024, 3, 3};

TJobSchedule SwitchedOff()
{
    TJobSchedule job;
    job.TimeEnabled = false;
    job.IntEnabled = false;
    return job;
}

struct FakeRecord {
    TJobSchedule schedule;
    std::optional<TDateTime> nextBackup;
    std::optional<std::int32_t> recover;
    std::u16string broken{}; // a value whose read fails, as the accessor reports it
};

// The job list, the records, the clock and the user of a tick, all in memory. The export records
// each run and, like the real one, stores the job's next fixed-time run at its end.
class FakeHost : public TTickHost {
public:
    std::vector<std::pair<std::u16string, std::u16string>> rows;
    std::map<std::u16string, FakeRecord> records;
    TLocalTime now = At(kMonday, u"09:00");
    std::vector<std::u16string> runs;
    std::vector<std::u16string> asked;
    std::vector<std::u16string> reports;
    std::function<TRecoverAnswer(const std::u16string&)> answer = [](const std::u16string&) { return TRecoverAnswer{}; };
    std::function<void(const std::u16string&)> duringRun;
    bool ending = false;
    int processed = 0;

    void AddJob(const std::u16string& name, FakeRecord record, std::u16string text)
    {
        records[name] = std::move(record);
        rows.emplace_back(name, std::move(text));
    }
    std::u16string Text(const std::u16string& name) const
    {
        for (const auto& row : rows)
            if (row.first == name) return row.second;
        return u"(keine Zeile)";
    }

    int RowCount() override { return static_cast<int>(rows.size()); }
    std::u16string RowCaption(int row) override { return rows.at(static_cast<std::size_t>(row)).first; }
    std::u16string RowText(int row) override { return rows.at(static_cast<std::size_t>(row)).second; }
    void SetRowText(int row, const std::u16string& text) override { rows.at(static_cast<std::size_t>(row)).second = text; }
    TLocalTime Now() override { return now; }
    std::u16string ShortDate(const TCivilDate& d) override { return GermanShortDate(d); }
    void ProcessMessages() override { ++processed; }
    bool Ending() override { return ending; }

    class Job : public TTickJob {
    public:
        explicit Job(FakeRecord& record) : r_(record) {}
        TJobSchedule Schedule(TScheduleUse) override
        {
            if (!r_.broken.empty()) throw Exception(FormatText(u"Ungültiger Datentyp für '%s'", u"%s", r_.broken));
            return r_.schedule;
        }
        std::optional<TDateTime> NextBackup() override { return r_.nextBackup; }
        std::optional<std::int32_t> Recover() override { return r_.recover; }
        void WriteNextBackup(TDateTime value) override { r_.nextBackup = value; }
        void WriteRecover(std::int32_t value) override { r_.recover = value; }

    private:
        FakeRecord& r_;
    };
    std::unique_ptr<TTickJob> OpenJob(const std::u16string& name) override { return std::make_unique<Job>(records[name]); }

    void ExecuteBackup(const std::u16string& name, bool AutoMode) override
    {
        EXPECT_FALSE(AutoMode) << "scheduled runs let the job's Confirm decide";
        EXPECT_EQ(Text(name), kRunningText) << "the row shows the run";
        runs.push_back(name);
        if (duringRun) duringRun(name);
        FakeRecord& r = records[name];
        r.nextBackup = GetBackupDate(r.schedule, now.ScheduleNow(), false);
    }
    TRecoverAnswer AskRecover(const std::u16string& name) override
    {
        asked.push_back(name);
        return answer(name);
    }
    void ReportFailure(const std::exception_ptr& failure) override { reports.push_back(ExceptionMessage(failure)); }
};

// Ticks once a minute from the current clock on: the text of `watched` after each tick.
Texts TickMinutes(FakeHost& host, TTickState& state, int ticks, const std::u16string& watched)
{
    Texts texts;
    for (int i = 0; i < ticks; ++i) {
        host.now = TLocalTime::FromMillisecondStamp(host.now.MillisecondStamp() + 60000);
        EXPECT_TRUE(state.BeginTick(host.now));
        RunTick(host, state);
        texts.push_back(host.Text(watched));
    }
    return texts;
}

std::u16string Minutes(int n) { return IntToText(n) + u" Minute(n)"; }

} // namespace

TEST(SchedulerTick, IntervalJobRunsInTheFifthTickThenCountsDownFromFiveAgain)
{
    FakeHost host;
    host.AddJob(u"Alle5", {Every(5), 0.0, 2}, Minutes(5)); // as the list shows it after the start
    TTickState state;
    const Texts texts = TickMinutes(host, state, 11, u"Alle5");
    EXPECT_EQ(texts, (Texts{Minutes(4), Minutes(3), Minutes(2), Minutes(1), Minutes(5), Minutes(4), Minutes(3), Minutes(2),
                            Minutes(1), Minutes(5), Minutes(4)}));
    EXPECT_EQ(host.runs, (Texts{u"Alle5", u"Alle5"}));
    EXPECT_TRUE(host.asked.empty());
    EXPECT_TRUE(host.reports.empty());
}

TEST(SchedulerTick, FixedTimeJobRunsInTheTickOfItsMinuteThenShowsTheNextAllowedWeekday)
{
    FakeHost host;
    TJobSchedule job = Fixed(u"18:00");
    for (int day = 1; day <= 7; ++day) job.OnDay[static_cast<std::size_t>(day)] = day == 2 || day == 4; // Mon, Wed
    host.now = At(kMonday, u"17:57");
    host.AddJob(u"Abends", {job, GetBackupDate(job, host.now.ScheduleNow(), false), 2}, u"18:00 Uhr");
    TTickState state;
    const Texts texts = TickMinutes(host, state, 5, u"Abends"); // 17:58 .. 18:02
    EXPECT_EQ(texts, (Texts{u"18:00 Uhr", u"18:00 Uhr", u"Mittwoch", u"Mittwoch", u"Mittwoch"}));
    ASSERT_EQ(host.runs, (Texts{u"Abends"}));
    EXPECT_DOUBLE_EQ(*host.records[u"Abends"].nextBackup, DateTimeOf({2024, 3, 6}, 18 * 60));
    EXPECT_TRUE(host.asked.empty()) << "a run in its minute is no missed run";
}

TEST(SchedulerTick, MissedRunByRecoverAndByTheAnswerToTheQuestion)
{
    const TDateTime yesterdayEvening = DateTimeOf(kSunday, 18 * 60);
    const TDateTime todayEvening = DateTimeOf(kMonday, 18 * 60);
    struct Case {
        const char* what;
        std::optional<TDateTime> nextBackup;
        std::optional<std::int32_t> recover;
        TRecoverDecision decision; // the user's answer when asked
        bool always;               // "Oben gewählte Aktion immer automatisch durchführen."
        bool asks, runs;
        std::optional<std::int32_t> recoverAfter;
        std::optional<TDateTime> nextBackupAfter;
    };
    using D = TRecoverDecision;
    const Case cases[] = {
        {"Recover 0: catch up without asking", yesterdayEvening, 0, D::Undecided, false, false, true, 0, todayEvening},
        {"Recover 1: never", yesterdayEvening, 1, D::Undecided, false, false, false, 1, todayEvening},
        {"Recover 7 counts as never", yesterdayEvening, 7, D::Undecided, false, false, false, 7, todayEvening},
        {"Recover absent: no handling", yesterdayEvening, std::nullopt, D::Undecided, false, false, false, std::nullopt,
         yesterdayEvening},
        {"catch up now, ask again", yesterdayEvening, 2, D::CatchUp, false, true, true, 2, todayEvening},
        {"skip now, ask again", yesterdayEvening, 2, D::DoNotCatchUp, false, true, false, 2, todayEvening},
        {"catch up now and always", yesterdayEvening, 2, D::CatchUp, true, true, true, 0, todayEvening},
        {"skip now and never ask again", yesterdayEvening, 2, D::DoNotCatchUp, true, true, false, 1, todayEvening},
        {"close box: skip this time, ask again", yesterdayEvening, 2, D::Dismissed, true, true, false, 2, todayEvening},
        {"NextBackup 0.0: no fixed time", 0.0, 2, D::CatchUp, false, false, false, 2, 0.0},
        {"NextBackup absent", std::nullopt, 0, D::CatchUp, false, false, false, 0, std::nullopt},
        {"NextBackup in the future", todayEvening, 0, D::CatchUp, false, false, false, 0, todayEvening},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        host.now = At(kMonday, u"09:00");
        host.AddJob(u"Abends", {Fixed(u"18:00"), c.nextBackup, c.recover}, u"18:00 Uhr");
        host.answer = [&](const std::u16string&) { return RecoverAnswer(c.decision, c.always); };
        TTickState state;
        TickMinutes(host, state, 1, u"Abends"); // the first tick, about 09:01
        EXPECT_EQ(host.asked, c.asks ? Texts{u"Abends"} : Texts{});
        EXPECT_EQ(host.runs, c.runs ? Texts{u"Abends"} : Texts{});
        EXPECT_EQ(host.records[u"Abends"].recover, c.recoverAfter);
        EXPECT_EQ(host.records[u"Abends"].nextBackup, c.nextBackupAfter);
        EXPECT_EQ(host.Text(u"Abends"), u"18:00 Uhr");
        EXPECT_TRUE(host.reports.empty());

        // Handled once: the next tick neither asks nor runs again.
        const std::size_t asked = host.asked.size(), runs = host.runs.size();
        TickMinutes(host, state, 1, u"Abends");
        EXPECT_EQ(host.asked.size(), asked);
        EXPECT_EQ(host.runs.size(), runs);
    }
}

TEST(SchedulerTick, TheProgramEndingDuringTheQuestionLeavesTheRecordAsItWas)
{
    FakeHost host;
    const TDateTime missed = DateTimeOf(kSunday, 18 * 60);
    host.AddJob(u"Abends", {Fixed(u"18:00"), missed, 2}, u"18:00 Uhr");
    host.AddJob(u"Danach", {Every(5), 0.0, 2}, Minutes(1));
    host.answer = [&](const std::u16string&) {
        host.ending = true;
        return RecoverAnswer(TRecoverDecision::Dismissed, false);
    };
    TTickState state;
    TickMinutes(host, state, 1, u"Abends");
    EXPECT_EQ(host.records[u"Abends"].recover, 2);
    EXPECT_EQ(host.records[u"Abends"].nextBackup, missed) << "asked again at the next start";
    EXPECT_TRUE(host.runs.empty());
    EXPECT_EQ(host.Text(u"Danach"), Minutes(1)) << "nothing more is started";
}

TEST(SchedulerTick, JobsThatCannotRunAreNeverStarted)
{
    FakeHost host;
    host.now = At(kMonday, u"23:30");
    host.AddJob(u"aus", {SwitchedOff(), 0.0, 0}, u"n/a");
    TJobSchedule noDay = Every(5);
    for (int day = 1; day <= 7; ++day) noDay.OnDay[static_cast<std::size_t>(day)] = false;
    host.AddJob(u"kein Tag", {noDay, 0.0, 0}, u"n/a");
    TJobSchedule noMonthDay = Fixed(u"23:45");
    noMonthDay.DayRestriction = 1;
    noMonthDay.MonthDays = std::u16string(31, u'0');
    host.AddJob(u"kein Monatstag", {noMonthDay, 0.0, 0}, u"n/a");
    TTickState state;
    // Across midnight and through a whole day: the texts stay "n/a" and nothing runs.
    for (int i = 0; i < 25 * 60; ++i) TickMinutes(host, state, 1, u"aus");
    for (const auto& row : host.rows) EXPECT_EQ(row.second, u"n/a") << Utf16ToUtf8(row.first);
    EXPECT_TRUE(host.runs.empty());
    EXPECT_TRUE(host.reports.empty());
}

TEST(SchedulerTick, ABrokenJobIsReportedOnceAndSkippedWhileTheOthersRun)
{
    FakeHost host;
    host.AddJob(u"A", {Every(5), 0.0, 2}, Minutes(2));
    host.AddJob(u"B kaputt", {Fixed(u"18:00"), 0.0, 2, u"TimeEnabled"}, u"18:00 Uhr"); // read every tick
    host.AddJob(u"C", {Every(5), 0.0, 2}, Minutes(1));
    host.AddJob(u"D Text", {Every(5), 0.0, 2}, u"x Minute(n)"); // a count-down that is none
    TTickState state;

    TickMinutes(host, state, 1, u"A");
    EXPECT_EQ(host.reports, (Texts{u"Ungültiger Datentyp für 'TimeEnabled'", u"'x' ist kein gültiger Integerwert"}));
    EXPECT_EQ(host.runs, (Texts{u"C"}));
    EXPECT_EQ(host.Text(u"B kaputt"), u"n/a") << "no run can be planned for it";
    EXPECT_EQ(host.Text(u"D Text"), Minutes(5)) << "the malformed text is computed anew";

    TickMinutes(host, state, 2, u"A");
    EXPECT_EQ(host.reports.size(), 2u) << "a job that stays broken is not reported every minute";
    EXPECT_EQ(host.runs, (Texts{u"C", u"A"}));

    // Mended and broken again: news again.
    host.records[u"B kaputt"].broken.clear();
    TickMinutes(host, state, 1, u"A");
    EXPECT_EQ(host.Text(u"B kaputt"), u"18:00 Uhr");
    host.records[u"B kaputt"].broken = u"Time";
    TickMinutes(host, state, 1, u"A");
    EXPECT_EQ(host.reports.size(), 3u);
    EXPECT_EQ(host.reports.back(), u"Ungültiger Datentyp für 'Time'");
}

// A fixed time that is no "hh:mm" is shown as it is but can never equal the time of a tick: the
// job would never run without a word. It is reported once, and its row says that no run is planned.
TEST(SchedulerTick, AFixedTimeThatIsNoTimeIsReportedInsteadOfNeverRunning)
{
    FakeHost host;
    host.AddJob(u"A", {Every(5), 0.0, 2}, Minutes(1));
    host.AddJob(u"kurz", {Fixed(u"9:05"), 0.0, 2}, u"9:05 Uhr");
    host.AddJob(u"leer", {Fixed(u""), 0.0, 2}, u" Uhr");
    TTickState state;
    TickMinutes(host, state, 1, u"A");
    EXPECT_EQ(host.reports, (Texts{u"'9:05' ist keine gültige Uhrzeit", u"'' ist keine gültige Uhrzeit"}));
    EXPECT_EQ(host.Text(u"kurz"), u"n/a");
    EXPECT_EQ(host.Text(u"leer"), u"n/a");
    TickMinutes(host, state, 24 * 60, u"A");
    EXPECT_EQ(host.reports.size(), 2u) << "once while it persists";
    EXPECT_EQ(std::count(host.runs.begin(), host.runs.end(), u"kurz"), 0);
    EXPECT_GT(host.runs.size(), 200u) << "the good job ran every five minutes";
}

TEST(SchedulerTick, AFailedRunIsReportedAndTheOtherJobsStillRun)
{
    FakeHost host;
    host.AddJob(u"A", {Every(5), 0.0, 2}, Minutes(1));
    host.AddJob(u"B", {Every(5), 0.0, 2}, Minutes(1));
    host.AddJob(u"C", {Fixed(u"18:00"), DateTimeOf(kSunday, 18 * 60), 0}, u"18:00 Uhr"); // missed
    host.duringRun = [](const std::u16string& name) {
        if (name != u"B") throw Exception(u"Das Verzeichnis kann nicht erstellt werden");
    };
    TTickState state;
    TickMinutes(host, state, 1, u"A");
    EXPECT_EQ(host.runs, (Texts{u"A", u"B", u"C"}));
    EXPECT_EQ(host.reports, (Texts(2, u"Das Verzeichnis kann nicht erstellt werden")));
    EXPECT_EQ(host.Text(u"A"), Minutes(5)) << "not left at " << Utf16ToUtf8(kRunningText);
    EXPECT_EQ(host.Text(u"C"), u"18:00 Uhr");
    EXPECT_DOUBLE_EQ(*host.records[u"C"].nextBackup, DateTimeOf(kMonday, 18 * 60))
        << "a failed catch-up is not offered again every minute";

    // The next failures of a run are reported again: in between the jobs were processed fine.
    TickMinutes(host, state, 5, u"A");
    EXPECT_EQ(host.reports.size(), 3u);
}

// While a run processes messages the user may delete and add rows: every job present at the start
// and still there gets its turn, a job deleted before its turn does not run, and a job added
// meanwhile waits for the next tick.
TEST(SchedulerTick, RowsChangedDuringARunNeitherHideNorAddJobs)
{
    FakeHost host;
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"}) host.AddJob(name, {Every(5), 0.0, 2}, Minutes(1));
    host.duringRun = [&](const std::u16string& name) {
        if (name != u"b") return;
        host.rows.erase(host.rows.begin() + 3); // "d", still to come
        host.rows.erase(host.rows.begin());     // "a", done: the rows after it move up
        host.AddJob(u"f", {Every(5), 0.0, 2}, Minutes(1));
    };
    TTickState state;
    TickMinutes(host, state, 1, u"b");
    EXPECT_EQ(host.runs, (Texts{u"a", u"b", u"c", u"e"}));
    EXPECT_EQ(host.Text(u"b"), Minutes(5)) << "the running row is found again";
    EXPECT_EQ(host.Text(u"f"), Minutes(1)) << "added during the tick: untouched until the next one";
    EXPECT_TRUE(host.reports.empty());
}

// A run that outlasts its minute: jobs of the same minute still run after it, and jobs whose time
// fell due while it ran run at its end; none of them is offered as a missed run, none is lost,
// and the minutes it took up are not ticked a second time.
TEST(SchedulerTick, JobsDueWhileAnotherRunsRunAtItsEnd)
{
    FakeHost host;
    host.now = At(kMonday, u"08:59");
    const auto add = [&](const char16_t* name, const char16_t* time) {
        const TJobSchedule job = Fixed(time);
        host.AddJob(name, {job, GetBackupDate(job, host.now.ScheduleNow(), false), 2}, std::u16string(time) + u" Uhr");
    };
    add(u"Dritter", u"09:01"); // its turn comes before the long run, its time during it
    add(u"Erster", u"09:00");
    add(u"Zweiter", u"09:00");
    add(u"Vierter", u"09:03");
    host.AddJob(u"Alle5", {Every(5), 0.0, 2}, Minutes(5));
    host.duringRun = [&](const std::u16string& name) {
        if (name == u"Erster") host.now = TLocalTime::FromMillisecondStamp(host.now.MillisecondStamp() + 75000); // 09:01:15
    };
    TTickState state;
    TickMinutes(host, state, 1, u"Erster"); // 09:00
    EXPECT_EQ(host.runs, (Texts{u"Erster", u"Zweiter", u"Dritter"}));
    EXPECT_TRUE(host.asked.empty()) << "runs the program itself delayed are no missed runs";
    EXPECT_EQ(host.Text(u"Alle5"), Minutes(4)) << "a count-down moves once a tick";
    for (const char16_t* name : {u"Erster", u"Zweiter", u"Dritter"}) {
        EXPECT_EQ(host.Text(name), u"Dienstag") << Utf16ToUtf8(name);
        EXPECT_GT(*host.records[name].nextBackup, DateTimeOf(kMonday, 23 * 60)) << Utf16ToUtf8(name);
    }
    EXPECT_FALSE(state.BeginTick(At(kMonday, u"09:01", 59))) << "09:01 was dealt with";

    host.now = At(kMonday, u"09:01", 59, 999);
    TickMinutes(host, state, 2, u"Erster"); // 09:02, 09:03
    EXPECT_EQ(host.runs, (Texts{u"Erster", u"Zweiter", u"Dritter", u"Vierter"}));
    EXPECT_TRUE(host.asked.empty());

    // A clock set forward by days during a run: a day of minutes is caught up, then the tick ends;
    // the rest is the missed-run question's.
    host.duringRun = [&](const std::u16string&) {
        host.now = TLocalTime::FromMillisecondStamp(host.now.MillisecondStamp() + 3 * 24 * 3600 * 1000LL);
        host.duringRun = nullptr;
    };
    const int before = host.processed;
    TickMinutes(host, state, 3, u"Erster"); // Alle5 runs in one of them
    EXPECT_LE(host.processed - before, kMaxOverrunMinutes + 20);
    EXPECT_TRUE(host.reports.empty());
}

TEST(SchedulerTickTexts, CountDownStepsAndDueTexts)
{
    struct Step { std::u16string_view text, next; };
    const Step steps[] = {{u"5 Minute(n)", u"4 Minute(n)"},     {u"1 Minute(n)", u"0 Minute(n)"},
                          {u"300 Minute(n)", u"299 Minute(n)"}, {u"0 Minute(n)", u"0 Minute(n)"},
                          {u"007 Minute(n)", u"6 Minute(n)"},   {u"999999999 Minute(n)", u"999999998 Minute(n)"}};
    for (const auto& s : steps) EXPECT_EQ(CountDownStep(s.text), s.next) << Utf16ToUtf8(s.text);

    const std::u16string_view malformed[] = {u"Minute(n)", u" Minute(n)", u"-1 Minute(n)", u"5 Minute(n) ",
                                             u"5 Minute(n)x", u"5  Minute(n)", u"1234567890 Minute(n)", u"a5 Minute(n)",
                                             u"5Minute(n)", u"Wird durchgeführt... Minute(n)"};
    for (auto text : malformed) {
        EXPECT_TRUE(IsCountDown(text));
        EXPECT_THROW(CountDownStep(text), ECountDownText) << Utf16ToUtf8(text);
    }
    try {
        CountDownStep(u"abc Minute(n)");
    } catch (const ECountDownText& e) {
        EXPECT_EQ(e.Message(), u"'abc' ist kein gültiger Integerwert");
    }

    struct Due { std::u16string_view text; bool due; };
    const Due dues[] = {{u"0 Minute(n)", true},  {u"1 Minute(n)", false}, {u"18:00 Uhr", true},  {u"18:01 Uhr", false},
                        {u"17:59 Uhr", false},   {u"18:00", false},       {u"Montag", false},    {u"n/a", false},
                        {u"00 Minute(n)", false}, {kRunningText, false}};
    for (const auto& d : dues) EXPECT_EQ(IsDue(d.text, u"18:00 Uhr"), d.due) << Utf16ToUtf8(d.text);
}

TEST(SchedulerTiming, DelaysReachShortlyAfterTheNextMinute)
{
    struct Case { int second, ms; unsigned delay; };
    const Case cases[] = {{0, 0, 60000 + kTickMarginMs},     {0, 400, 60000},
                          {30, 0, 30000 + kTickMarginMs},    {59, 999, 1 + kTickMarginMs},
                          {2, 500, 57500 + kTickMarginMs}};
    for (const auto& c : cases) {
        const TLocalTime now{kMonday, 10, 0, c.second, c.ms};
        EXPECT_EQ(NextTickDelay(now), c.delay) << c.second << "." << c.ms;
        const TLocalTime next = TLocalTime::FromMillisecondStamp(now.MillisecondStamp() + NextTickDelay(now));
        EXPECT_EQ(next.MinuteStamp(), now.MinuteStamp() + 1);
    }

    // The stamps run on across days, months and years, and back.
    for (TLocalTime t : {TLocalTime{{2024, 2, 28}, 23, 59, 59, 999}, TLocalTime{{2024, 12, 31}, 23, 59, 30, 0},
                         TLocalTime{{1899, 12, 30}, 0, 0, 0, 0}, TLocalTime{{1899, 12, 29}, 12, 0, 0, 1}}) {
        const TLocalTime back = TLocalTime::FromMillisecondStamp(t.MillisecondStamp());
        EXPECT_EQ(back.Date, t.Date);
        EXPECT_EQ(back.MillisecondStamp(), t.MillisecondStamp());
        EXPECT_DOUBLE_EQ(t.DateTime(), DateTimeOf(t.Date, t.Hour * 60 + t.Minute) +
                                           (t.Second * 1000 + t.Millisecond) / 86400000.0);
    }
    const TLocalTime leap = TLocalTime::FromMillisecondStamp(TLocalTime{{2024, 2, 28}, 23, 59, 59, 999}.MillisecondStamp() + 1);
    EXPECT_EQ(leap.Date, (TCivilDate{2024, 2, 29}));

    // One tick per minute: a timer that fires early, within the minute of the last tick, is passed over.
    TTickState state;
    EXPECT_TRUE(state.BeginTick({kMonday, 10, 0, 0, 400}));
    EXPECT_FALSE(state.BeginTick({kMonday, 10, 0, 59, 950}));
    EXPECT_TRUE(state.BeginTick({kMonday, 10, 1, 0, 0}));
    EXPECT_TRUE(state.BeginTick({kMonday, 9, 1, 0, 0})) << "the clock set back: a new minute all the same";
}

// A running clock and a timer: each tick takes up to 2 s, the timer fires up to 30 ms late or
// 20 ms early. `arm` gives the timer's delay after a tick; the minutes that got a tick are counted.
struct DriftResult {
    int ticks = 0;
    int skipped = 0; // minutes of the clock without a tick
    int doubled = 0; // minutes with two processed ticks
};

DriftResult SimulateTicks(int ticks, std::uint32_t seed, const std::function<unsigned(const TLocalTime&)>& arm)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> work(0, 2000);
    std::uniform_int_distribution<int> late(-20, 30);
    std::uniform_int_distribution<std::int64_t> start(0, 86400000);
    std::int64_t clock = TLocalTime{{2024, 3, 4}, 0, 0, 0, 0}.MillisecondStamp() + start(random);
    clock += arm(TLocalTime::FromMillisecondStamp(clock)); // the first tick after the start
    TTickState state;
    std::optional<std::int64_t> lastMinute;
    DriftResult result;
    while (result.ticks < ticks) {
        const TLocalTime now = TLocalTime::FromMillisecondStamp(clock);
        if (state.BeginTick(now)) {
            if (lastMinute) {
                const std::int64_t gap = now.MinuteStamp() - *lastMinute;
                if (gap > 1) result.skipped += static_cast<int>(gap - 1);
                if (gap == 0) ++result.doubled;
            }
            lastMinute = now.MinuteStamp();
            ++result.ticks;
            clock += work(random);
        }
        clock += arm(TLocalTime::FromMillisecondStamp(clock)) + late(random);
    }
    return result;
}

TEST(SchedulerTiming, TenThousandTicksWithProcessingDelaysNeverSkipAMinute)
{
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        const DriftResult aligned = SimulateTicks(10000, seed, NextTickDelay);
        EXPECT_EQ(aligned.ticks, 10000);
        EXPECT_EQ(aligned.skipped, 0) << "seed " << seed;
        EXPECT_EQ(aligned.doubled, 0) << "seed " << seed;

        // A fixed minute after each tick's end, on the other hand, drifts over whole minutes.
        const DriftResult fixed = SimulateTicks(10000, seed, [](const TLocalTime&) { return 60000u; });
        EXPECT_GT(fixed.skipped, 100) << "seed " << seed;
    }
}
