#include "jobs/SchedulerTick.h"

#include "common/Text.h"

#include <algorithm>
#include <vector>

namespace {
constexpr std::int64_t kMsPerMinute = 60 * 1000;

bool Contains(std::u16string_view text, std::u16string_view part) { return text.find(part) != std::u16string_view::npos; }

// One job's steps of a tick. The job's record stays open throughout, as the run and the question
// in between may change it.
//
// The list is only touched where needed (each access is a window message): the row's text is
// written only when it changes, and the row is looked up again only after messages have been
// processed, when rows may have been added, removed or re-sorted.
//
// All decisions of a pass are taken for the pass's minute (`now`), not for the moment the job's
// turn comes: a run of an earlier job may have taken minutes meanwhile, and a job due in the
// pass's minute is due all the same, not a missed run.
class TJobTick {
public:
    TJobTick(TTickHost& host, int row, std::u16string name, const TLocalTime& now)
        : host_(host), row_(row), name_(std::move(name)), now_(now), job_(host.OpenJob(name_))
    {
    }

    void Process(TTickPass pass)
    {
        const std::u16string tickTime = now_.ScheduleNow().NowText() + std::u16string(kTimeSuffix);
        shown_ = host_.RowText(row_);
        // A count-down moves once a tick; in the passes for minutes that a long run took up, it
        // waits for the next tick.
        if (pass == TTickPass::Overrun && IsCountDown(*shown_)) return;
        // The count-down lives only in the row text; every other text is computed anew, with
        // the current minute counting as not yet passed so that a time of this minute is due.
        const std::u16string text = IsCountDown(*shown_) ? CountDownStep(*shown_) : NextRunText(true);
        Show(text);
        if (IsDue(text, tickTime)) {
            Run();
            Show(NextRunText(false));
        } else if (!IsCountDown(text)) {
            Show(NextRunText(false));
        }
        CatchUpMissedRun();
    }

    // After a failure: the row shows what can still be computed, never a stale "running".
    void ShowAfterFailure() noexcept
    {
        try {
            messagesProcessed_ = true; // the report did
            shown_.reset();
            std::u16string text(kNoRunText);
            try {
                schedule_.reset();
                text = NextRunText(false);
            } catch (...) {
                // The record itself is broken: no run can be planned.
            }
            Show(text);
        } catch (...) {
            // The list itself failed; the next tick tries again.
        }
    }

    // Whether the list may have changed meanwhile.
    bool MessagesProcessed() const { return messagesProcessed_; }

private:
    // The schedule is read once per job and tick, and again only after the record may have changed.
    std::u16string NextRunText(bool nowIsValid)
    {
        if (!schedule_) {
            schedule_ = job_->Schedule(TScheduleUse::NextRunText);
            // A fixed time that is no "hh:mm" is shown as it is, but never equals the tick's time:
            // the job would silently never run. Such a record is broken.
            if (schedule_->TimeEnabled.value_or(false)) MinuteOfDay(schedule_->Time);
        }
        return SetMinutesText(*schedule_, now_.ScheduleNow(), nowIsValid,
                              [this](const TCivilDate& date) { return host_.ShortDate(date); });
    }

    void Show(std::u16string_view text)
    {
        if (shown_ && *shown_ == text) return;
        if (messagesProcessed_) row_ = FindRow();
        if (row_ < 0) return; // the row has gone
        host_.SetRowText(row_, std::u16string(text));
        shown_ = text;
    }

    // -1 when the job's row has gone.
    int FindRow()
    {
        const int count = host_.RowCount();
        if (row_ >= 0 && row_ < count && host_.RowCaption(row_) == name_) return row_;
        for (int row = 0; row < count; ++row)
            if (host_.RowCaption(row) == name_) return row;
        return -1;
    }

    void WillProcessMessages()
    {
        messagesProcessed_ = true;
        shown_.reset();
    }

    void Run()
    {
        Show(kRunningText);
        WillProcessMessages();
        host_.ProcessMessages();
        host_.ExecuteBackup(name_, false);
        schedule_.reset();
    }

    void CatchUpMissedRun()
    {
        const std::optional<TDateTime> next = job_->NextBackup();
        if (!next || *next == 0.0 || !(*next < now_.DateTime())) return;
        const std::optional<std::int32_t> recover = job_->Recover();
        if (!recover) return;
        bool catchUp = *recover == 0;
        if (*recover == 2) {
            WillProcessMessages();
            const TRecoverAnswer answer = host_.AskRecover(name_);
            if (host_.Ending()) return; // undecided: asked again at the next start
            job_->WriteRecover(answer.Recover);
            catchUp = answer.CatchUp;
        }
        if (catchUp) {
            try {
                Run();
            } catch (...) {
                // Even after a failed run the missed time is dealt with; else it would be offered
                // again every minute.
                try {
                    Reschedule();
                } catch (...) {
                }
                throw;
            }
        }
        Reschedule();
        Show(NextRunText(false));
    }

    void Reschedule()
    {
        const TJobSchedule schedule = job_->Schedule(TScheduleUse::BackupDate);
        job_->WriteNextBackup(GetBackupDate(schedule, now_.ScheduleNow(), false));
    }

    TTickHost& host_;
    int row_;
    std::u16string name_;
    TLocalTime now_;
    std::unique_ptr<TTickJob> job_;
    std::optional<TJobSchedule> schedule_;
    std::optional<std::u16string> shown_; // the row's text, while no messages have been processed
    bool messagesProcessed_ = false;
};
} // namespace

// --- The clock ----------------------------------------------------------------------------------

unsigned NextTickDelay(const TLocalTime& now)
{
    const int intoMinute = now.Second * 1000 + now.Millisecond;
    return static_cast<unsigned>(kMsPerMinute - intoMinute + kTickMarginMs);
}

// --- Row texts ----------------------------------------------------------------------------------

ECountDownText::ECountDownText(std::u16string_view text)
    : Exception(FormatText(u"'%s' ist kein gültiger Integerwert", u"%s", text))
{
}

bool IsCountDown(std::u16string_view rowText) { return Contains(rowText, kCountDownMark); }

std::u16string CountDownStep(std::u16string_view rowText)
{
    const std::u16string_view suffix = kMinutesSuffix;
    const bool marked = rowText.size() > suffix.size() && rowText.substr(rowText.size() - suffix.size()) == suffix;
    const std::u16string_view number = marked ? rowText.substr(0, rowText.size() - suffix.size()) : std::u16string_view{};
    // Nine digits always fit; the texts the program writes have at most three.
    if (number.empty() || number.size() > 9) throw ECountDownText(number.empty() ? rowText : number);
    std::int32_t minutes = 0;
    for (char16_t c : number) {
        if (c < u'0' || c > u'9') throw ECountDownText(number);
        minutes = minutes * 10 + (c - u'0');
    }
    // A count-down that is already at 0 (its run did not happen) stays due instead of running
    // on below zero, where it would never be due again.
    return IntToText(minutes > 0 ? minutes - 1 : 0) + std::u16string(suffix);
}

bool IsDue(std::u16string_view rowText, std::u16string_view timeText)
{
    return rowText == u"0 Minute(n)" || (Contains(rowText, u"Uhr") && rowText == timeText);
}

// --- Missed runs --------------------------------------------------------------------------------

TRecoverAnswer RecoverAnswer(TRecoverDecision decision, bool always)
{
    switch (decision) {
    case TRecoverDecision::CatchUp: return {true, always ? 0 : 2};
    case TRecoverDecision::DoNotCatchUp: return {false, always ? 1 : 2};
    case TRecoverDecision::Undecided:
    case TRecoverDecision::Dismissed: break;
    }
    return {false, 2};
}

// --- The tick -----------------------------------------------------------------------------------

bool TTickState::BeginTick(const TLocalTime& now)
{
    const std::int64_t minute = now.MinuteStamp();
    if (lastMinute_ == minute) return false;
    lastMinute_ = minute;
    return true;
}

bool TTickState::FirstReport(const std::u16string& job, const std::u16string& message)
{
    auto [it, added] = reported_.try_emplace(job, message);
    if (added) return true;
    if (it->second == message) return false;
    it->second = message;
    return true;
}

namespace {
// The row of `name` among `captions` (the list as last read), looked for from `hint` on first;
// -1 when it has gone.
int RowOf(const std::vector<std::u16string>& captions, const std::u16string& name, std::size_t hint)
{
    if (hint < captions.size() && captions[hint] == name) return static_cast<int>(hint);
    for (std::size_t row = 0; row < captions.size(); ++row)
        if (captions[row] == name) return static_cast<int>(row);
    return -1;
}

std::vector<std::u16string> ReadCaptions(TTickHost& host)
{
    std::vector<std::u16string> captions;
    const int count = host.RowCount();
    captions.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int row = 0; row < count; ++row) captions.push_back(host.RowCaption(row));
    return captions;
}
} // namespace

namespace {
// One pass over the jobs of the rows present at its start, for the minute of `now`. While a run or
// a question processes messages, the user may add, delete or rename rows: each job is then looked
// up again by its name, so that no job after a removed row is passed over and none is counted
// down twice.
void RunPass(TTickHost& host, TTickState& state, const TLocalTime& now, TTickPass pass)
{
    host.ProcessMessages();
    const std::vector<std::u16string> jobs = ReadCaptions(host);
    std::vector<std::u16string> captions = jobs;
    std::size_t hint = 0;
    for (const std::u16string& name : jobs) {
        if (host.Ending()) break;
        const int row = RowOf(captions, name, hint);
        if (row < 0) continue; // deleted meanwhile
        hint = static_cast<std::size_t>(row) + 1;
        bool listMayHaveChanged = false;
        std::unique_ptr<TJobTick> job;
        try {
            job = std::make_unique<TJobTick>(host, row, name, now);
            job->Process(pass);
            state.Succeeded(name);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (state.FirstReport(name, ExceptionMessage(failure))) host.ReportFailure(failure);
            listMayHaveChanged = true;
            if (job) job->ShowAfterFailure();
        }
        if (job && job->MessagesProcessed()) listMayHaveChanged = true;
        if (listMayHaveChanged) captions = ReadCaptions(host);
    }
}
} // namespace

void RunTick(TTickHost& host, TTickState& state)
{
    const TLocalTime start = host.Now();
    RunPass(host, state, start, TTickPass::Tick);
    // Runs that outlast the minute: the minutes they took up get their passes now, so that a job
    // whose time fell due meanwhile runs at the end of the run before it, instead of being lost or
    // offered as a missed run. A clock set forward by days is left to the missed-run question.
    std::int64_t covered = start.MinuteStamp();
    for (int passes = 0; passes < kMaxOverrunMinutes && !host.Ending(); ++passes) {
        if (host.Now().MinuteStamp() <= covered) break;
        ++covered;
        RunPass(host, state, TLocalTime::FromMillisecondStamp(covered * kMsPerMinute), TTickPass::Overrun);
    }
    state.Covered(covered);
}
