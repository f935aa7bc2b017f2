#include "store/JobStore.h"

#include "common/Text.h"
#include "registry/RegistryEx.h"
#include "store/RegistryNames.h"
#include "win/Paths.h"
#include "win/WinText.h"

#include <windows.h>

#include <cmath>

namespace job = regnames::job;

const wchar_t* JobValueName(TJobValue value)
{
    switch (value) {
    case TJobValue::OnSunday: return job::kOnSunday;
    case TJobValue::OnMonday: return job::kOnMonday;
    case TJobValue::OnTuesday: return job::kOnTuesday;
    case TJobValue::OnWednesday: return job::kOnWednesday;
    case TJobValue::OnThursday: return job::kOnThursday;
    case TJobValue::OnFriday: return job::kOnFriday;
    case TJobValue::OnSaturday: return job::kOnSaturday;
    case TJobValue::TimeEnabled: return job::kTimeEnabled;
    case TJobValue::IntEnabled: return job::kIntEnabled;
    case TJobValue::Time: return job::kTime;
    case TJobValue::Intervall: return job::kIntervall;
    case TJobValue::DayRestriction: return job::kDayRestriction;
    case TJobValue::MonthDays: return job::kMonthDays;
    }
    return L"";
}

namespace {
// Values the schedule reads as texts; all the others are numbers (Booleans included).
bool IsText(TJobValue value) { return value == TJobValue::Time || value == TJobValue::MonthDays; }

// Reads an optional value with one query when it is there: the read is tried first, and only a
// failed read asks whether the value exists at all (absent: nothing; present: the read's failure).
template <typename Read>
auto ReadIfPresent(const TRegistry& reg, const wchar_t* name, Read read) -> std::optional<decltype(read())>
{
    try {
        return read();
    } catch (const ERegistryException&) {
        if (!reg.ValueExists(name)) return std::nullopt;
        throw;
    }
}

// The schedule's reads, through the accessor holding the open job key. The test whether a number
// exists reads it at once and keeps the outcome for the read that follows: a job as the wizard
// writes it has all its values, so each costs one query instead of two.
class TRegistryJobValues : public TJobValueReader {
public:
    explicit TRegistryJobValues(const TRegistry& reg) : reg_(reg) {}

    bool ValueExists(TJobValue value) override
    {
        const wchar_t* name = JobValueName(value);
        if (IsText(value)) return reg_.ValueExists(name);
        pending_.reset();
        try {
            const std::optional<std::int32_t> number = ReadIfPresent(reg_, name, [&] { return reg_.ReadInteger(name); });
            if (!number) return false;
            pending_ = Pending{value, *number, nullptr};
        } catch (const ERegistryException&) {
            pending_ = Pending{value, 0, std::current_exception()};
        }
        return true;
    }
    bool ReadBool(TJobValue value) override { return ReadInteger(value) != 0; }
    std::int32_t ReadInteger(TJobValue value) override
    {
        if (!pending_ || pending_->value != value) return reg_.ReadInteger(JobValueName(value));
        const Pending pending = *pending_;
        pending_.reset();
        if (pending.failure) std::rethrow_exception(pending.failure);
        return pending.number;
    }
    std::u16string ReadString(TJobValue value) override { return ToU16(reg_.ReadString(JobValueName(value))); }

private:
    struct Pending {
        TJobValue value;
        std::int32_t number;
        std::exception_ptr failure;
    };
    const TRegistry& reg_;
    std::optional<Pending> pending_;
};

// Runs `read` on the job's key opened read-only. A job whose key is missing reads like one without
// values: nothing exists, texts are empty and required values raise.
template <typename Read>
auto ReadJobKey(const std::wstring& jobKey, Read read)
{
    TRegistry reg;
    reg.OpenKeyReadOnly(jobKey);
    return read(reg);
}

template <typename T, typename Read>
std::optional<T> ReadOptional(const std::wstring& jobKey, const wchar_t* name, Read read)
{
    return ReadJobKey(jobKey, [&](TRegistry& reg) { return ReadIfPresent(reg, name, [&]() -> T { return read(reg, name); }); });
}
} // namespace

TJobStore::TJobStore() : TJobStore(regnames::kBackupsKey) {}

TJobStore::TJobStore(std::wstring backupsKey) : backupsKey_(std::move(backupsKey)) {}

std::wstring TJobStore::JobKey(const std::wstring& BackupName) const { return backupsKey_ + L"\\" + BackupName; }

std::vector<std::wstring> TJobStore::JobNames() const
{
    std::vector<std::wstring> names;
    TRegistry reg;
    if (!reg.KeyExists(backupsKey_) || !reg.OpenKeyReadOnly(backupsKey_)) return names;
    reg.GetKeyNames(names);
    return names;
}

bool TJobStore::DeleteJob(const std::wstring& BackupName) const
{
    // An empty name would make the path name the Backups key itself.
    if (BackupName.empty()) return false;
    TRegistry reg;
    const std::wstring key = JobKey(BackupName);
    return reg.DeleteKey(key) || !reg.KeyExists(key);
}

TJobSchedule TJobStore::ReadSchedule(const std::wstring& BackupName, TScheduleUse use) const
{
    return ReadJobKey(JobKey(BackupName), [use](TRegistry& reg) { return ::ReadSchedule(reg, use); });
}

TJobSchedule ReadSchedule(const TRegistry& reg, TScheduleUse use)
{
    TRegistryJobValues values(reg);
    return ReadJobSchedule(values, use);
}

std::optional<std::int32_t> ReadIntegerIfPresent(const TRegistry& reg, const wchar_t* name)
{
    return ReadIfPresent(reg, name, [&] { return reg.ReadInteger(name); });
}

std::optional<TDateTime> ReadDateTimeIfPresent(const TRegistry& reg, const wchar_t* name)
{
    // A date that is no finite number (NaN from outside) counts as absent: the next run writes a
    // proper one, and missed runs are noticed again.
    const std::optional<TDateTime> value = ReadIfPresent(reg, name, [&] { return reg.ReadDateTime(name); });
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::wstring TJobStore::Title(const std::wstring& BackupName) const
{
    return ReadJobKey(JobKey(BackupName), [](TRegistry& reg) { return reg.ReadString(job::kTitle); });
}

std::wstring TJobStore::SaveTo(const std::wstring& BackupName) const
{
    return ReadJobKey(JobKey(BackupName), [](TRegistry& reg) {
        std::wstring path = reg.ReadString(job::kSaveTo);
        // Stored with variables ("%SystemDrive%\\out\\a.reg"): they stand for their values.
        if (reg.ValueExists(job::kSaveTo) && reg.GetDataType(job::kSaveTo) == rdExpandString) path = ExpandEnvironment(path);
        return path;
    });
}

std::int32_t TJobStore::Mode(const std::wstring& BackupName) const
{
    return ReadOptional<std::int32_t>(JobKey(BackupName), job::kMode,
                                      [](TRegistry& reg, const wchar_t* name) { return reg.ReadInteger(name); })
        .value_or(2);
}

bool TJobStore::AddDate(const std::wstring& BackupName) const
{
    return ReadJobKey(JobKey(BackupName), [](TRegistry& reg) { return reg.ReadBool(job::kAddDate); });
}

bool TJobStore::Confirm(const std::wstring& BackupName) const
{
    return ReadJobKey(JobKey(BackupName), [](TRegistry& reg) { return reg.ReadBool(job::kConfirm); });
}

std::optional<std::int32_t> TJobStore::Recover(const std::wstring& BackupName) const
{
    return ReadOptional<std::int32_t>(JobKey(BackupName), job::kRecover,
                                      [](TRegistry& reg, const wchar_t* name) { return reg.ReadInteger(name); });
}

std::optional<TDateTime> TJobStore::NextBackup(const std::wstring& BackupName) const
{
    return ReadJobKey(JobKey(BackupName), [](TRegistry& reg) { return ReadDateTimeIfPresent(reg, job::kNextBackup); });
}

std::optional<std::vector<std::wstring>> TJobStore::KeyPaths(const std::wstring& BackupName) const
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(JobKey(BackupName) + L"\\" + job::kKeys)) return std::nullopt;
    std::vector<std::wstring> names;
    reg.GetValueNames(names);
    return names;
}
