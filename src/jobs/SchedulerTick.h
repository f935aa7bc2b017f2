#pragma once
// The scheduler's tick without Windows: counting interval jobs down in their row texts, finding
// due jobs, handing them to the export, and catching up missed fixed-time runs. The job list, the
// job records, the clock, the export and the missed-run question are reached through TTickHost,
// so every case can be played through with a made-up clock and a recording export.
//
// Also the timing of the ticks: each tick is armed for shortly after the start of the next
// minute of the clock, so that no minute is skipped however long the previous tick took (as long
// as it took less than a minute), and a timer that fires a little early does not give one minute
// two ticks.
#include "jobs/Schedule.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// --- The clock ----------------------------------------------------------------------------------

// How long after the start of a minute a tick is due: enough that a timer firing a little early
// still lands in the new minute.
inline constexpr int kTickMarginMs = 400;

// Milliseconds from `now` until kTickMarginMs after the start of the next minute (at least the
// margin, at most a minute and the margin).
unsigned NextTickDelay(const TLocalTime& now);

// --- Row texts ----------------------------------------------------------------------------------

inline constexpr std::u16string_view kCountDownMark = u"Minute(n)";
inline constexpr std::u16string_view kRunningText = u"Wird durchgeführt...";

// A row text that does not read as a count-down although it is marked as one.
class ECountDownText : public Exception {
public:
    explicit ECountDownText(std::u16string_view text);
};

bool IsCountDown(std::u16string_view rowText);
// The next step of a count-down text "<n> Minute(n)": "<n-1> Minute(n)". Raises ECountDownText
// for anything but a non-negative decimal number before " Minute(n)".
std::u16string CountDownStep(std::u16string_view rowText);
// A row whose text is now "0 Minute(n)", or a time text equal to `timeText` ("hh:mm Uhr" of the
// tick), is due.
bool IsDue(std::u16string_view rowText, std::u16string_view timeText);

// --- Missed runs --------------------------------------------------------------------------------

// What the user did with the missed-run dialog. Dismissed: closed with its close box (or Esc).
enum class TRecoverDecision { Undecided, CatchUp, DoNotCatchUp, Dismissed };

// The outcome of asking: whether to catch up now, and the job's new `Recover`.
struct TRecoverAnswer {
    bool CatchUp = false;
    std::int32_t Recover = 2;
    friend bool operator==(const TRecoverAnswer&, const TRecoverAnswer&) = default;
};

// "Oben gewählte Aktion immer automatisch durchführen." (`always`) makes the choice stick:
// Recover 0 (always catch up) or 1 (never); otherwise, and after the close box, Recover stays 2.
TRecoverAnswer RecoverAnswer(TRecoverDecision decision, bool always);

// --- The tick -----------------------------------------------------------------------------------

// One job's record, open for the length of its processing in a tick.
class TTickJob {
public:
    virtual ~TTickJob() = default;
    virtual TJobSchedule Schedule(TScheduleUse use) = 0;
    virtual std::optional<TDateTime> NextBackup() = 0;  // absent: no missed-run handling
    virtual std::optional<std::int32_t> Recover() = 0;  // absent: no missed-run handling
    virtual void WriteNextBackup(TDateTime value) = 0;
    virtual void WriteRecover(std::int32_t value) = 0;
};

class TTickHost {
public:
    virtual ~TTickHost() = default;
    // The job list: rows by index, caption = job name.
    virtual int RowCount() = 0;
    virtual std::u16string RowCaption(int row) = 0;
    virtual std::u16string RowText(int row) = 0;
    virtual void SetRowText(int row, const std::u16string& text) = 0;

    virtual TLocalTime Now() = 0;
    virtual std::u16string ShortDate(const TCivilDate& date) = 0;
    virtual void ProcessMessages() = 0;
    // True once the program is ending: the tick starts nothing more.
    virtual bool Ending() = 0;

    virtual std::unique_ptr<TTickJob> OpenJob(const std::u16string& name) = 0;
    // The run of one job (AutoMode false: the job's Confirm decides whether the user is asked).
    virtual void ExecuteBackup(const std::u16string& name, bool AutoMode) = 0;
    // Shows the missed-run dialog for the job and waits for the answer.
    virtual TRecoverAnswer AskRecover(const std::u16string& name) = 0;
    // The program's general error reporting.
    virtual void ReportFailure(const std::exception_ptr& failure) = 0;
};

// What the scheduler remembers between ticks: the minute of the last tick, and the failures
// already reported, so that a job that stays broken is reported once and not every minute.
class TTickState {
public:
    // False when `now` lies in the minute of the last tick (a timer that fired early): that
    // tick is not processed. Otherwise the minute counts as ticked.
    bool BeginTick(const TLocalTime& now);

    // True when this failure of the job is new (and then remembers it).
    bool FirstReport(const std::u16string& job, const std::u16string& message);
    // The job was processed without failure: a later failure is news again.
    void Succeeded(const std::u16string& job) { reported_.erase(job); }
    // The tick has dealt with every minute up to `minuteStamp` (a long run took up several): a
    // timer firing in one of them starts no second tick.
    void Covered(std::int64_t minuteStamp)
    {
        if (!lastMinute_ || *lastMinute_ < minuteStamp) lastMinute_ = minuteStamp;
    }

private:
    std::optional<std::int64_t> lastMinute_;
    std::map<std::u16string, std::u16string> reported_;
};

// A tick's first pass counts down and runs what is due in the tick's minute; a run that outlasts
// the minute is followed by a pass for each minute it took up, in which fixed times of those
// minutes are due (count-downs wait for the next tick).
enum class TTickPass { Tick, Overrun };
// At most a day of minutes is caught up after a run this way.
inline constexpr int kMaxOverrunMinutes = 24 * 60;

// Steps 3 and 4 of a tick (the caller stops and re-arms the timer): walks the rows present at its
// start. A failure while one job is processed is reported (once while it persists), that job is
// skipped and the others are processed.
void RunTick(TTickHost& host, TTickState& state);
