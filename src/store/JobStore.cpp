/*
 * Keeps jobs in the registry, one subkey per job below backupsKey_, with the exported key paths in
 * its Keys subkey. The single-value readers open the job's key anew for each call, Load collects
 * everything into a TJobRecord, and TStoredJob holds one key open for several reads. Save writes a
 * whole record into a staging key and lets TJobSave put it in the job's place, while AddKey and
 * the setters change the live job directly. ReadIfPresent carries the common rule for numbers and
 * dates: an absent value gives an empty optional, a present but unreadable one raises.
 */
#include "store/JobStore.h"

#include "common/Text.h"
#include "registry/RegistryEx.h"
#include "store/JobSave.h"
#include "store/RegistryNames.h"
#include "win/Paths.h"
#include "win/WinText.h"

#include <windows.h>

#include <cmath>

namespace job = regnames::job;

// The cast relies on wchar_t being 16 bits wide on Windows, like char16_t, so the characters keep
// their layout.
const wchar_t* JobValueName(TJobValue value)
{
    // The names are literals: their texts end with a NUL.
    return reinterpret_cast<const wchar_t*>(JobValueText(value).data());
}

namespace {
// Values the schedule reads as texts; all the others are numbers (Booleans included).
bool IsText(TJobValue value) { return value == TJobValue::Time || value == TJobValue::MonthDays; }

// Reads an optional value with one query when it is there: the read is tried first, and only a
// failed read asks whether the value exists at all (absent: nothing; present: the read's failure).
template <typename Read>
auto ReadIfPresent(const TRegistry& reg, const wchar_t* name, Read read) -> std::optional<decltype(read())>
{
    // Works only with reads that raise for a missing value. ReadString gives an empty text
    // instead, so text values have to be tested with ValueExists first.
    try {
        return read();
    } catch (const ERegistryException&) {
        if (!reg.ValueExists(name)) return std::nullopt;
        // Passes on the original exception, so the caller learns why a value that is there could
        // not be read.
        throw;
    }
}

// The schedule's reads, through the accessor holding the open job key. The test whether a number
// exists reads it at once and keeps the outcome for the read that follows: a job as the wizard
// writes it has all its values, so each costs one query instead of two.
class TRegistryJobValues : public TJobValueReader {
public:
    // The accessor is not owned: it must stay alive, with the job key open, as long as this reader
    // is used.
    explicit TRegistryJobValues(const TRegistry& reg) : reg_(reg) {}

    bool ValueExists(TJobValue value) override
    {
        const wchar_t* name = JobValueName(value);
        if (IsText(value)) return reg_.ValueExists(name);
        // Drops an outcome that was never fetched, so that it cannot be taken for the value asked
        // about now.
        pending_.reset();
        try {
            const std::optional<std::int32_t> number = ReadIfPresent(reg_, name, [&] { return reg_.ReadInteger(name); });
            if (!number) return false;
            pending_ = Pending{value, *number, nullptr};
        } catch (const ERegistryException&) {
            // The value is not known to be absent, so the answer is still true and the failure
            // waits for the read. Answering false would make a broken value look like a missing
            // one.
            pending_ = Pending{value, 0, std::current_exception()};
        }
        return true;
    }
    // Goes through ReadInteger to use the kept outcome: for a stored 1, ValueExists keeps the 1
    // and this returns true without a second query.
    bool ReadBool(TJobValue value) override { return ReadInteger(value) != 0; }
    std::int32_t ReadInteger(TJobValue value) override
    {
        // Without a kept outcome for this very value the registry is asked directly. The schedule
        // reads Intervall this way, so a missing interval raises here.
        if (!pending_ || pending_->value != value) return reg_.ReadInteger(JobValueName(value));
        // Copied and cleared before it is returned or raised: an outcome serves one read, and a
        // further read asks the registry again.
        const Pending pending = *pending_;
        pending_.reset();
        if (pending.failure) std::rethrow_exception(pending.failure);
        return pending.number;
    }
    std::u16string ReadString(TJobValue value) override { return ToU16(reg_.ReadString(JobValueName(value))); }

private:
    // While failure is set, number is only a filler and must not be used.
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
    // The accessor lives only for this call, so `read` must return finished values and nothing
    // that still refers to it.
    TRegistry reg;
    reg.OpenKeyReadOnly(jobKey);
    return read(reg);
}

// Joins ReadJobKey and ReadIfPresent for one value of one job. The result is empty when the value
// or the whole job is missing; a value of another type raises.
template <typename T, typename Read>
std::optional<T> ReadOptional(const std::wstring& jobKey, const wchar_t* name, Read read)
{
    return ReadJobKey(jobKey, [&](TRegistry& reg) { return ReadIfPresent(reg, name, [&]() -> T { return read(reg, name); }); });
}
} // namespace

TJobStore::TJobStore() : TJobStore(regnames::kBackupsKey) {}

TJobStore::TJobStore(std::wstring backupsKey) : backupsKey_(std::move(backupsKey)) {}

// Joins the parts without a check. An empty name would give the Backups path with a trailing
// backslash, which is why DeleteJob, Load, AddKey and WriteValue test for it first.
std::wstring TJobStore::JobKey(const std::wstring& BackupName) const { return backupsKey_ + L"\\" + BackupName; }

std::vector<std::wstring> TJobStore::JobNames() const
{
    std::vector<std::wstring> names;
    TRegistry reg;
    // A missing Backups key means that there are no jobs yet: the list is empty and nothing
    // raises.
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
    // A job that is already gone counts as deleted, so a second call succeeds too. False means
    // that the key is still there.
    return reg.DeleteKey(key) || !reg.KeyExists(key);
}

TJobSchedule TJobStore::ReadSchedule(const std::wstring& BackupName, TScheduleUse use) const
{
    // The leading :: is needed: inside the class the plain name would find this member instead of
    // the free function.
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
    // Infinite values are dropped together with NaN.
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
        // The type is asked only when the value exists. A text stored as plain REG_SZ is returned
        // as it stands, percent signs included; Load never expands and notes the type in
        // SaveToExpands instead.
        std::wstring path = reg.ReadString(job::kSaveTo);
        // Stored with variables ("%SystemDrive%\\out\\a.reg"): they stand for their values.
        if (reg.ValueExists(job::kSaveTo) && reg.GetDataType(job::kSaveTo) == rdExpandString) path = ExpandEnvironment(path);
        return path;
    });
}

std::int32_t TJobStore::Mode(const std::wstring& BackupName) const
{
    // An absent mode becomes 2 here, whereas Load leaves the record's Mode empty.
    return ReadOptional<std::int32_t>(JobKey(BackupName), job::kMode,
                                      [](TRegistry& reg, const wchar_t* name) { return reg.ReadInteger(name); })
        .value_or(2);
}

bool TJobStore::AddDate(const std::wstring& BackupName) const
{
    // A required value: its absence raises here, while Load would only leave the flag empty.
    return ReadJobKey(JobKey(BackupName), [](TRegistry& reg) { return reg.ReadBool(job::kAddDate); });
}

bool TJobStore::Confirm(const std::wstring& BackupName) const
{
    // TJobSave copies this value last, so a job whose copy was cut short raises here instead of
    // passing for a whole one.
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

std::optional<std::int32_t> TJobStore::Keep(const std::wstring& BackupName) const
{
    return ReadOptional<std::int32_t>(JobKey(BackupName), job::kKeep,
                                      [](TRegistry& reg, const wchar_t* name) { return reg.ReadInteger(name); });
}

std::optional<std::vector<std::wstring>> TJobStore::KeyPaths(const std::wstring& BackupName) const
{
    TRegistry reg;
    // No Keys subkey gives nullopt, an empty one gives an empty list; the two must stay
    // distinguishable.
    if (!reg.OpenKeyReadOnly(JobKey(BackupName) + L"\\" + job::kKeys)) return std::nullopt;
    std::vector<std::wstring> names;
    // The value names are the key paths. Their data, the recursive flag, is read only by Load.
    reg.GetValueNames(names);
    return names;
}

bool SameJobName(const std::wstring& a, const std::wstring& b)
{
    // An ordinal comparison that ignores letter case and does not depend on the user's locale, so
    // "Daily" and "DAILY" name the same job.
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

namespace {
// \A\B\Backups gives \A\B. Without any backslash rfind finds nothing and the whole text comes
// back.
std::wstring ParentOf(const std::wstring& key) { return key.substr(0, key.rfind(L'\\')); }

// The job's values from its open key, absent ones left empty.
TJobRecord ReadRecord(const TRegistry& reg, const std::wstring& name)
{
    const auto integer = [&](const wchar_t* value) { return ReadIntegerIfPresent(reg, value); };
    // Read as a number so that an absent flag stays empty, where ReadBool would raise; anything
    // but 0 is true.
    const auto flag = [&](const wchar_t* value) -> std::optional<bool> {
        const std::optional<std::int32_t> number = integer(value);
        if (!number) return std::nullopt;
        return *number != 0;
    };
    // The accessor reads an absent text as empty: asked first.
    const auto text = [&](const wchar_t* value) -> std::optional<std::u16string> {
        if (!reg.ValueExists(value)) return std::nullopt;
        return ToU16(reg.ReadString(value));
    };
    TJobRecord record;
    record.Name = ToU16(name);
    record.Title = text(job::kTitle).value_or(u"");
    record.SaveTo = text(job::kSaveTo).value_or(u"");
    // The text keeps its variables and the type is noted beside it, so that WriteRecord can store
    // the value in the same form.
    record.SaveToExpands = reg.ValueExists(job::kSaveTo) && reg.GetDataType(job::kSaveTo) == rdExpandString;
    record.Mode = integer(job::kMode);
    record.AddDate = flag(job::kAddDate);
    record.Confirm = flag(job::kConfirm);
    record.Recover = integer(job::kRecover);
    record.NextBackup = ReadDateTimeIfPresent(reg, job::kNextBackup);
    record.Keep = integer(job::kKeep);
    // Relies on TJobValue beginning with OnSunday to OnSaturday in this order: day 1 becomes value
    // 0, OnSunday. Reordering the enumeration would mix up the days here and in WriteRecord.
    for (int day = 1; day <= 7; ++day)
        record.OnDay[static_cast<std::size_t>(day)] = flag(JobValueName(static_cast<TJobValue>(day - 1)));
    record.TimeEnabled = flag(job::kTimeEnabled);
    record.IntEnabled = flag(job::kIntEnabled);
    // Unlike Title, an absent text stays apart from an empty one, so a later save does not create
    // the value.
    record.Time = text(job::kTime);
    record.Intervall = integer(job::kIntervall);
    record.DayRestriction = integer(job::kDayRestriction);
    record.MonthDays = text(job::kMonthDays);
    return record;
}

// Skipping an absent value is enough to leave it out of the job, because Save passes a staging key
// that Begin has just made and that holds no older values.
void WriteRecord(TRegistry& reg, const TJobRecord& record)
{
    const auto flag = [&](const wchar_t* value, const std::optional<bool>& stored) {
        if (stored) reg.WriteBool(value, *stored);
    };
    // Only an empty optional is skipped; a stored 0 is written.
    const auto integer = [&](const wchar_t* value, const std::optional<std::int32_t>& stored) {
        if (stored) reg.WriteInteger(value, *stored);
    };
    const auto text = [&](const wchar_t* value, const std::optional<std::u16string>& stored) {
        if (stored) reg.WriteString(value, ToWide(*stored));
    };
    reg.WriteString(job::kTitle, ToWide(record.Title));
    if (record.SaveToExpands) reg.WriteExpandString(job::kSaveTo, ToWide(record.SaveTo));
    else reg.WriteString(job::kSaveTo, ToWide(record.SaveTo));
    integer(job::kMode, record.Mode);
    flag(job::kAddDate, record.AddDate);
    integer(job::kIntervall, record.Intervall);
    flag(job::kIntEnabled, record.IntEnabled);
    text(job::kTime, record.Time);
    flag(job::kTimeEnabled, record.TimeEnabled);
    for (int day = 1; day <= 7; ++day)
        flag(JobValueName(static_cast<TJobValue>(day - 1)), record.OnDay[static_cast<std::size_t>(day)]);
    text(job::kMonthDays, record.MonthDays);
    integer(job::kDayRestriction, record.DayRestriction);
    flag(job::kConfirm, record.Confirm);
    integer(job::kRecover, record.Recover);
    // A date that was not finite was loaded as absent, so it is not written back.
    if (record.NextBackup) reg.WriteDateTime(job::kNextBackup, *record.NextBackup);
    integer(job::kKeep, record.Keep);
}
} // namespace

std::optional<TJobRecord> TJobStore::Load(const std::wstring& BackupName) const
{
    if (BackupName.empty()) return std::nullopt;
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(JobKey(BackupName))) return std::nullopt;
    // The registry ignores letter case in key names, so the spelling of the key itself is
    // preferred: asking for "daily" loads a job named "Daily" if its key is spelled so.
    TJobRecord record = ReadRecord(reg, StoredName(BackupName).value_or(BackupName));
    reg.CloseKey();
    // The same accessor moves on to the subkey, after the job key was closed. When the subkey is
    // missing, Keys stays nullopt.
    if (reg.OpenKeyReadOnly(JobKey(BackupName) + L"\\" + job::kKeys)) {
        std::vector<std::wstring> names;
        reg.GetValueNames(names);
        std::vector<TJobKeyPath> keys;
        keys.reserve(names.size());
        // Keeps the order of enumeration. A value that is no number raises and so fails the whole
        // load.
        for (const std::wstring& name : names) keys.push_back({ToU16(name), reg.ReadInteger(name) != 0});
        record.Keys = std::move(keys);
    }
    return record;
}

std::optional<std::wstring> TJobStore::StoredName(const std::wstring& BackupName) const
{
    if (BackupName.empty()) return std::nullopt;
    // Returns the spelling found in the registry, not the one passed in.
    for (const std::wstring& name : JobNames())
        if (SameJobName(name, BackupName)) return name;
    return std::nullopt;
}

void TJobStore::Save(const TJobRecord& record, const std::wstring& replaces) const
{
    // The staging key lies beside the Backups key, not below it, so JobNames never lists it as a
    // job: \A\Backups stages in \A\JobSaving. Whatever finishes an interrupted save must be given
    // this same path.
    const TJobSave save(backupsKey_, ParentOf(backupsKey_) + L"\\JobSaving");
    // Settles what an earlier save left before the new one starts. Until Commit sets its mark, an
    // exception below leaves the stored job untouched, and the next Begin drops the unfinished
    // staging key.
    const std::wstring staged = save.Begin();
    TRegistry reg;
    if (!reg.OpenKey(staged, true)) throw ERegistryException(RegistryFailureText(RegistryFailure::CreateKey, ToU16(staged)));
    WriteRecord(reg, record);
    reg.CloseKey();
    // The subkey is made even for a record without Keys, so such a job loads back with an empty
    // list instead of nullopt.
    if (!reg.OpenKey(staged + L"\\" + job::kKeys, true))
        throw ERegistryException(RegistryFailureText(RegistryFailure::CreateKey, ToU16(staged + L"\\" + job::kKeys)));
    for (const TJobKeyPath& key : record.Keys.value_or(std::vector<TJobKeyPath>{}))
        reg.WriteInteger(ToWide(key.path), key.recursive ? 1 : 0);
    // Closed before Commit, which copies the staging key and then deletes it.
    reg.CloseKey();
    // Commit refuses a name that is empty, longer than 255 characters or contains a backslash,
    // before it touches any stored job. The job `replaces` is removed separately only if its name
    // differs in more than letter case.
    save.Commit(ToWide(record.Name), replaces);
}

void TJobStore::AddKey(const std::wstring& BackupName, const std::wstring& keyPath, bool recursive) const
{
    TRegistry reg;
    // The job must be there; only its Keys subkey may be made.
    if (BackupName.empty() || !reg.KeyExists(JobKey(BackupName)) || !reg.OpenKey(JobKey(BackupName) + L"\\" + job::kKeys, true))
        throw Exception(FormatText(u"Der Auftrag „%s“ konnte nicht geöffnet werden.", u"%s", ToU16(BackupName)));
    // The path is the value's name, so adding a path that is already listed only replaces its
    // flag.
    reg.WriteInteger(keyPath, recursive ? 1 : 0);
}

template <typename Write>
void TJobStore::WriteValue(const std::wstring& BackupName, Write write) const
{
    if (BackupName.empty()) return;
    TRegistry reg;
    // The key is opened without being created: for a job deleted in the meantime nothing is
    // written, and no key with a single stray value appears in the job list.
    if (reg.OpenKey(JobKey(BackupName), false)) write(reg);
}

void TJobStore::SetNextBackup(const std::wstring& BackupName, TDateTime value) const
{
    WriteValue(BackupName, [value](TRegistry& reg) { reg.WriteDateTime(job::kNextBackup, value); });
}

void TJobStore::SetRecover(const std::wstring& BackupName, std::int32_t value) const
{
    WriteValue(BackupName, [value](TRegistry& reg) { reg.WriteInteger(job::kRecover, value); });
}

void TJobStore::SetConfirm(const std::wstring& BackupName, bool value) const
{
    WriteValue(BackupName, [value](TRegistry& reg) { reg.WriteBool(job::kConfirm, value); });
}

// --- One job's key for the tick ------------------------------------------------------------------

TStoredJob::TStoredJob(const TJobStore& store, std::wstring BackupName)
    : store_(store), name_(std::move(BackupName)), reg_(std::make_unique<TRegistry>())
{
    // Uses name_ because the parameter has been moved from. The result of opening is not checked:
    // a missing job reads like one without values. The key stays open for later calls, each of
    // which reads the current values.
    reg_->OpenKeyReadOnly(store_.JobKey(name_));
}

// Defined here, where TRegistry is a complete type, as the unique_ptr needs it to delete the
// accessor.
TStoredJob::~TStoredJob() = default;

TJobSchedule TStoredJob::Schedule(TScheduleUse use) const { return ReadSchedule(*reg_, use); }

// Follows the same rules as TJobStore::NextBackup, but on the key already open.
std::optional<TDateTime> TStoredJob::NextBackup() const { return ReadDateTimeIfPresent(*reg_, job::kNextBackup); }

std::optional<std::int32_t> TStoredJob::Recover() const { return ReadIntegerIfPresent(*reg_, job::kRecover); }
