#pragma once
// The schedule values of a job record without Windows: which values there are, how a reader of
// one job key answers, and the snapshot the schedule computations work on.
#include "common/Exception.h"

#include "common/DateTime.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// One key path of a job and whether its subkeys are exported with it.
struct TJobKeyPath {
    std::u16string path;
    bool recursive = true;
    bool operator==(const TJobKeyPath&) const = default;
};

// A whole job as it is stored: one value type that the wizard fills and reads, a run takes as its
// snapshot and the store loads and saves. Values that may be absent in a stored job are optional
// and stay empty when absent; a save writes what is there.
struct TJobRecord {
    std::u16string Name;   // the job key's name: the job's identity (letter case aside)
    std::u16string Title;  // absent: empty
    std::u16string SaveTo; // as stored, variables included
    bool SaveToExpands = false; // stored with variables to expand (REG_EXPAND_SZ)
    std::optional<std::int32_t> Mode; // absent: Advanced mode
    std::optional<bool> AddDate;
    std::optional<bool> Confirm;
    std::optional<std::int32_t> Recover;    // absent: no missed-run handling
    std::optional<TDateTime> NextBackup;    // absent: no missed-run handling
    std::optional<std::int32_t> Keep;       // dated backups kept after a run; absent or 0: all
    // The schedule's values as stored.
    std::array<std::optional<bool>, 8> OnDay; // [1] OnSunday .. [7] OnSaturday; [0] unused
    std::optional<bool> TimeEnabled;
    std::optional<bool> IntEnabled;
    std::optional<std::u16string> Time;
    std::optional<std::int32_t> Intervall;
    std::optional<std::int32_t> DayRestriction;
    std::optional<std::u16string> MonthDays;
    // The Keys subkey in the order the registry enumerates it; nullopt when the job has none
    // (such a job is never run).
    std::optional<std::vector<TJobKeyPath>> Keys;

    bool operator==(const TJobRecord&) const = default;
};

// The schedule computations' view of a record, with the reader's rules: a value `use` needs that
// the record lacks raises as a read of the registry would (ERecordValue).
TJobSchedule ScheduleOf(const TJobRecord& record, TScheduleUse use);

// A value a use of the record needs and the stored job lacks.
class ERecordValue : public Exception {
public:
    explicit ERecordValue(std::u16string_view valueName);
};

// The value name of a schedule value, as the job key holds it.
std::u16string_view JobValueText(TJobValue value);

// A job whose interval lies outside kMinIntervall..kMaxIntervall.
class EIntervall : public Exception {
public:
    explicit EIntervall(std::int32_t intervall);
};

// Reads the values `use` needs in the order the computation meets them. Defaults are applied by
// the computations, not here; failures of the reader pass through, and an interval outside
// kMinIntervall..kMaxIntervall raises EIntervall.
TJobSchedule ReadJobSchedule(TJobValueReader& reader, TScheduleUse use);

