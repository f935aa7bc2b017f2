/*
 * Builds the TJobSchedule snapshot of one job, asking for the values through TJobValueReader so
 * that the same rules hold wherever they are stored. ReadJobSchedule decides which values are read
 * and in which order, and returns as soon as the given use needs no more. What a missing value
 * does is left to the reader. ScheduleOf runs it on a record in memory by wrapping the record in
 * TRecordValues, which raises ERecordValue where a needed flag or number is absent.
 */
#include "store/JobRecord.h"

#include "common/Text.h"
#include "registry/RegistryRules.h"

EIntervall::EIntervall(std::int32_t intervall)
    : Exception(FormatText(u"Das Intervall von %s Minuten liegt nicht zwischen 5 und 300 Minuten.", u"%s",
                           IntToText(intervall)))
{
}

namespace {
// An absent flag is neither true nor false: both helpers answer false for it.
bool IsTrue(const std::optional<bool>& flag) { return flag.value_or(false); }
bool IsFalse(const std::optional<bool>& flag) { return flag.has_value() && !*flag; }
} // namespace

TJobSchedule ReadJobSchedule(TJobValueReader& reader, TScheduleUse use)
{
    static constexpr TJobValue kDayValues[7] = {TJobValue::OnSunday,   TJobValue::OnMonday, TJobValue::OnTuesday,
                                                TJobValue::OnWednesday, TJobValue::OnThursday, TJobValue::OnFriday,
                                                TJobValue::OnSaturday};
    // The existence test must come directly before the read of the same value: ReadBool raises for
    // a missing one, and a reader may keep the outcome of the test for the read that follows.
    auto optionalBool = [&reader](TJobValue value) -> std::optional<bool> {
        if (!reader.ValueExists(value)) return std::nullopt;
        return reader.ReadBool(value);
    };

    TJobSchedule job;
    // Day 1 takes kDayValues[0], OnSunday, and day 7 OnSaturday; slot 0 stays empty.
    for (int day = 1; day <= 7; ++day) job.OnDay[static_cast<std::size_t>(day)] = optionalBool(kDayValues[day - 1]);
    if (use == TScheduleUse::Days) return job;

    job.TimeEnabled = optionalBool(TJobValue::TimeEnabled);
    if (use == TScheduleUse::BackupDate) {
        if (IsTrue(job.TimeEnabled)) job.Time = reader.ReadString(TJobValue::Time);
        return job;
    }

    job.IntEnabled = optionalBool(TJobValue::IntEnabled);
    // Both flags must be there and false. With TimeEnabled false and IntEnabled absent the reading
    // goes on to DayRestriction.
    if (IsFalse(job.TimeEnabled) && IsFalse(job.IntEnabled)) return job; // "n/a" without further reads
    if (IsTrue(job.TimeEnabled)) job.Time = reader.ReadString(TJobValue::Time);
    if (IsTrue(job.IntEnabled)) {
        // Read without asking whether it exists, so a missing interval raises from the reader
        // instead of leaving 0. The limits themselves pass: 5 and 300 are accepted, 4 and 301
        // raise.
        job.Intervall = reader.ReadInteger(TJobValue::Intervall);
        // Outside what the wizard offers the count-down misbehaves (0 runs every minute, a
        // negative interval never, a huge one overflows): such a record is broken.
        if (job.Intervall < kMinIntervall || job.Intervall > kMaxIntervall) throw EIntervall(job.Intervall);
    }
    // An absent DayRestriction stays empty and so is not equal to 1, which leaves MonthDays unread
    // as well.
    if (reader.ValueExists(TJobValue::DayRestriction)) job.DayRestriction = reader.ReadInteger(TJobValue::DayRestriction);
    if (job.DayRestriction == 1 && reader.ValueExists(TJobValue::MonthDays))
        job.MonthDays = reader.ReadString(TJobValue::MonthDays);
    return job;
}

ERecordValue::ERecordValue(std::u16string_view valueName) : Exception(RegistryFailureText(RegistryFailure::GetData, valueName)) {}

std::u16string_view JobValueText(TJobValue value)
{
    // Each text is a literal, so the returned view stays valid and its data ends with a NUL, which
    // JobValueName relies on.
    switch (value) {
    case TJobValue::OnSunday: return u"OnSunday";
    case TJobValue::OnMonday: return u"OnMonday";
    case TJobValue::OnTuesday: return u"OnTuesday";
    case TJobValue::OnWednesday: return u"OnWednesday";
    case TJobValue::OnThursday: return u"OnThursday";
    case TJobValue::OnFriday: return u"OnFriday";
    case TJobValue::OnSaturday: return u"OnSaturday";
    case TJobValue::TimeEnabled: return u"TimeEnabled";
    case TJobValue::IntEnabled: return u"IntEnabled";
    case TJobValue::Time: return u"Time";
    case TJobValue::Intervall: return u"Intervall";
    case TJobValue::DayRestriction: return u"DayRestriction";
    case TJobValue::MonthDays: return u"MonthDays";
    }
    return u"";
}

namespace {
// The record's values through the reader's interface, so that a record and a job key give the
// same schedule.
class TRecordValues : public TJobValueReader {
public:
    explicit TRecordValues(const TJobRecord& record) : record_(record) {}

    bool ValueExists(TJobValue value) override
    {
        if (const auto* flag = Flag(value)) return flag->has_value();
        switch (value) {
        case TJobValue::Time: return record_.Time.has_value();
        case TJobValue::Intervall: return record_.Intervall.has_value();
        case TJobValue::DayRestriction: return record_.DayRestriction.has_value();
        case TJobValue::MonthDays: return record_.MonthDays.has_value();
        default: return false;
        }
    }
    bool ReadBool(TJobValue value) override
    {
        if (const auto* flag = Flag(value)) return Required(*flag, value);
        // For a number, anything but 0 is true; a text value ends in the exception of ReadInteger.
        return ReadInteger(value) != 0;
    }
    std::int32_t ReadInteger(TJobValue value) override
    {
        if (const auto* flag = Flag(value)) return Required(*flag, value) ? 1 : 0;
        if (value == TJobValue::Intervall) return Required(record_.Intervall, value);
        if (value == TJobValue::DayRestriction) return Required(record_.DayRestriction, value);
        throw ERecordValue(JobValueText(value));
    }
    std::u16string ReadString(TJobValue value) override
    {
        // As the registry's text read: an absent text is empty.
        if (value == TJobValue::Time) return record_.Time.value_or(u"");
        if (value == TJobValue::MonthDays) return record_.MonthDays.value_or(u"");
        throw ERecordValue(JobValueText(value));
    }

private:
    // A null result means that the value is no flag at all; a flag that is merely absent gives a
    // pointer to an empty optional.
    const std::optional<bool>* Flag(TJobValue value) const
    {
        switch (value) {
        case TJobValue::OnSunday: return &record_.OnDay[1];
        case TJobValue::OnMonday: return &record_.OnDay[2];
        case TJobValue::OnTuesday: return &record_.OnDay[3];
        case TJobValue::OnWednesday: return &record_.OnDay[4];
        case TJobValue::OnThursday: return &record_.OnDay[5];
        case TJobValue::OnFriday: return &record_.OnDay[6];
        case TJobValue::OnSaturday: return &record_.OnDay[7];
        case TJobValue::TimeEnabled: return &record_.TimeEnabled;
        case TJobValue::IntEnabled: return &record_.IntEnabled;
        default: return nullptr;
        }
    }
    template <typename T>
    static T Required(const std::optional<T>& stored, TJobValue value)
    {
        if (!stored) throw ERecordValue(JobValueText(value));
        return *stored;
    }

    // Only referred to, so the record must outlive this reader.
    const TJobRecord& record_;
};
} // namespace

TJobSchedule ScheduleOf(const TJobRecord& record, TScheduleUse use)
{
    TRecordValues values(record);
    return ReadJobSchedule(values, use);
}
