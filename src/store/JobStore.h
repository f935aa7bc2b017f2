#pragma once
// The backup jobs as the registry holds them: one key per job below the Backups key of the
// program, named after the job, with a Keys subkey of the key paths to export. This is the only
// code that knows that layout: the wizard, the browser, the run and the tick load, save and change
// jobs through it. Every call opens the job's key through its own accessor and closes it again;
// nothing is cached. Job names are key names: names that differ in letter case only are one job.
//
// Absent values take their defaults here; a required value that is absent, and any value of
// another registry type, raises the accessor's ERegistryException.
#include "registry/RegistryRules.h"
#include "store/JobRecord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TRegistry;

class TJobStore {
public:
    // `backupsKey`: absolute path below HKEY_CURRENT_USER of the key holding the jobs; tests pass
    // a throw-away key.
    TJobStore();
    explicit TJobStore(std::wstring backupsKey);

    std::wstring JobKey(const std::wstring& BackupName) const;

    // The whole job, or nullopt when there is no job of that name. Absent values stay empty; a
    // value of another registry type raises ERegistryException.
    std::optional<TJobRecord> Load(const std::wstring& BackupName) const;
    // The stored spelling of the job `BackupName` names in any letter case; nullopt when none.
    std::optional<std::wstring> StoredName(const std::wstring& BackupName) const;
    // Saves the record as the job record.Name, in place of that job and of the job `replaces`
    // (the one it was loaded from, which goes when it was renamed; empty for a new one). Crash-
    // safe: a save cut short leaves the old job or the new one (store/JobSave.h). Throws
    // ERegistryException when a step fails.
    void Save(const TJobRecord& record, const std::wstring& replaces) const;
    // Adds one key path to the job's key list (a path it holds already gets the new flag). Throws
    // Exception when the job has gone.
    void AddKey(const std::wstring& BackupName, const std::wstring& keyPath, bool recursive) const;
    // The values a run and the tick change. A job that has gone is not written to: nothing is
    // created.
    void SetNextBackup(const std::wstring& BackupName, TDateTime value) const;
    void SetRecover(const std::wstring& BackupName, std::int32_t value) const;
    void SetConfirm(const std::wstring& BackupName, bool value) const;

    // The job names in the order the registry enumerates them; none without the Backups key.
    std::vector<std::wstring> JobNames() const;
    // Deletes the job's key with everything below it; false when the key is still there
    // afterwards. A key that is already gone is no failure.
    [[nodiscard]] bool DeleteJob(const std::wstring& BackupName) const;

    // What the schedule computations of `use` read (read-only); a missing job reads as a job
    // without values.
    TJobSchedule ReadSchedule(const std::wstring& BackupName, TScheduleUse use) const;

    // The other values of the record.
    std::wstring Title(const std::wstring& BackupName) const;           // absent: empty
    std::wstring SaveTo(const std::wstring& BackupName) const;          // absent: empty
    std::int32_t Mode(const std::wstring& BackupName) const;            // absent: 2 (key list)
    bool AddDate(const std::wstring& BackupName) const;                 // required
    bool Confirm(const std::wstring& BackupName) const;                 // required
    std::optional<std::int32_t> Recover(const std::wstring& BackupName) const;  // absent: no missed-run handling
    std::optional<TDateTime> NextBackup(const std::wstring& BackupName) const;  // absent: no missed-run handling
    std::optional<std::int32_t> Keep(const std::wstring& BackupName) const;     // absent: keep every dated backup
    // The value names of the Keys subkey in the order the registry enumerates them; nullopt when
    // the job has no Keys subkey (such a job is never run).
    std::optional<std::vector<std::wstring>> KeyPaths(const std::wstring& BackupName) const;

private:
    template <typename Write>
    void WriteValue(const std::wstring& BackupName, Write write) const;

    std::wstring backupsKey_;
};

// One job's key, opened read-only for the length of one job's processing by the scheduler's tick;
// its writes go through the store.
class TStoredJob {
public:
    TStoredJob(const TJobStore& store, std::wstring BackupName);
    TStoredJob(const TStoredJob&) = delete;
    TStoredJob& operator=(const TStoredJob&) = delete;
    ~TStoredJob();

    TJobSchedule Schedule(TScheduleUse use) const;
    std::optional<TDateTime> NextBackup() const;
    std::optional<std::int32_t> Recover() const;
    void SetNextBackup(TDateTime value) const { store_.SetNextBackup(name_, value); }
    void SetRecover(std::int32_t value) const { store_.SetRecover(name_, value); }

private:
    const TJobStore& store_;
    std::wstring name_;
    std::unique_ptr<TRegistry> reg_;
};

// Two job names naming one job: equal but for letter case, as the registry compares key names.
bool SameJobName(const std::wstring& a, const std::wstring& b);

// What the schedule computations of `use` read from the job key that `reg` has open.
TJobSchedule ReadSchedule(const TRegistry& reg, TScheduleUse use);
// An optional value of the open key: nothing when absent; the accessor's failure when present but
// unreadable.
std::optional<std::int32_t> ReadIntegerIfPresent(const TRegistry& reg, const wchar_t* name);
std::optional<TDateTime> ReadDateTimeIfPresent(const TRegistry& reg, const wchar_t* name);

// The registry value name of a schedule value.
const wchar_t* JobValueName(TJobValue value);
