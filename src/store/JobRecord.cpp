#include "store/JobRecord.h"

#include "common/Text.h"

EIntervall::EIntervall(std::int32_t intervall)
    : Exception(FormatText(u"Das Intervall von %s Minuten liegt nicht zwischen 5 und 300 Minuten.", u"%s",
                           IntToText(intervall)))
{
}

namespace {
bool IsTrue(const std::optional<bool>& flag) { return flag.value_or(false); }
bool IsFalse(const std::optional<bool>& flag) { return flag.has_value() && !*flag; }
} // namespace

TJobSchedule ReadJobSchedule(TJobValueReader& reader, TScheduleUse use)
{
    static constexpr TJobValue kDayValues[7] = {TJobValue::OnSunday,   TJobValue::OnMonday, TJobValue::OnTuesday,
                                                TJobValue::OnWednesday, TJobValue::OnThursday, TJobValue::OnFriday,
                                                TJobValue::OnSaturday};
    auto optionalBool = [&reader](TJobValue value) -> std::optional<bool> {
        if (!reader.ValueExists(value)) return std::nullopt;
        return reader.ReadBool(value);
    };

    TJobSchedule job;
    for (int day = 1; day <= 7; ++day) job.OnDay[static_cast<std::size_t>(day)] = optionalBool(kDayValues[day - 1]);
    if (use == TScheduleUse::Days) return job;

    job.TimeEnabled = optionalBool(TJobValue::TimeEnabled);
    if (use == TScheduleUse::BackupDate) {
        if (IsTrue(job.TimeEnabled)) job.Time = reader.ReadString(TJobValue::Time);
        return job;
    }

    job.IntEnabled = optionalBool(TJobValue::IntEnabled);
    if (IsFalse(job.TimeEnabled) && IsFalse(job.IntEnabled)) return job; // "n/a" without further reads
    if (IsTrue(job.TimeEnabled)) job.Time = reader.ReadString(TJobValue::Time);
    if (IsTrue(job.IntEnabled)) {
        job.Intervall = reader.ReadInteger(TJobValue::Intervall);
        // Outside what the wizard offers the count-down misbehaves (0 runs every minute, a
        // negative interval never, a huge one overflows): such a record is broken.
        if (job.Intervall < kMinIntervall || job.Intervall > kMaxIntervall) throw EIntervall(job.Intervall);
    }
    if (reader.ValueExists(TJobValue::DayRestriction)) job.DayRestriction = reader.ReadInteger(TJobValue::DayRestriction);
    if (job.DayRestriction == 1 && reader.ValueExists(TJobValue::MonthDays))
        job.MonthDays = reader.ReadString(TJobValue::MonthDays);
    return job;
}
