#pragma once
// The schedule values of a job record without Windows: which values there are, how a reader of
// one job key answers, and the snapshot the schedule computations work on.
#include "common/Exception.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The values of a job key the schedule reads.
enum class TJobValue {
    OnSunday, OnMonday, OnTuesday, OnWednesday, OnThursday, OnFriday, OnSaturday,
    TimeEnabled, IntEnabled, Time, Intervall, DayRestriction, MonthDays,
};

// Reading one job key, with the registry accessor's rules: ReadBool and ReadInteger raise for a
// missing value and for one of another type; ReadString gives the empty text for a missing value
// and raises for another type.
class TJobValueReader {
public:
    virtual ~TJobValueReader() = default;
    virtual bool ValueExists(TJobValue value) = 0;
    virtual bool ReadBool(TJobValue value) = 0;
    virtual std::int32_t ReadInteger(TJobValue value) = 0;
    virtual std::u16string ReadString(TJobValue value) = 0;
};

// What a job's values were read for; each use reads only what its computation looks at, so a
// broken value that the computation never reaches fails nothing.
enum class TScheduleUse {
    Days,        // FillDaysArray: the weekday flags
    BackupDate,  // GetBackupDate: and TimeEnabled, Time
    NextRunText, // SetMinutesText: and IntEnabled, Intervall, DayRestriction, MonthDays
};

// A snapshot of the job's schedule values. An optional stays empty when the value is absent or
// was not read.
struct TJobSchedule {
    std::array<std::optional<bool>, 8> OnDay; // [1] OnSunday .. [7] OnSaturday; [0] unused
    std::optional<bool> TimeEnabled;
    std::optional<bool> IntEnabled;
    std::u16string Time;          // read when TimeEnabled is true; absent reads as empty
    std::int32_t Intervall = 0;   // read, and required, when IntEnabled is true
    std::optional<std::int32_t> DayRestriction;
    std::optional<std::u16string> MonthDays; // read when DayRestriction is 1
};

// The interval of a job in minutes, as the wizard offers it.
inline constexpr std::int32_t kMinIntervall = 5;
inline constexpr std::int32_t kMaxIntervall = 300;

// A job whose interval lies outside kMinIntervall..kMaxIntervall.
class EIntervall : public Exception {
public:
    explicit EIntervall(std::int32_t intervall);
};

// Reads the values `use` needs in the order the computation meets them. Defaults are applied by
// the computations, not here; failures of the reader pass through, and an interval outside
// kMinIntervall..kMaxIntervall raises EIntervall.
TJobSchedule ReadJobSchedule(TJobValueReader& reader, TScheduleUse use);

