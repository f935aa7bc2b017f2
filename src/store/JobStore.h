#pragma once
// The backup jobs as the registry holds them: one key per job below the Backups key of the
// program, named after the job, with a Keys subkey of the key paths to export. Every call opens
// the job's key through its own accessor, reads or deletes, and closes; nothing is cached.
//
// Absent values take their defaults here; a required value that is absent, and any value of
// another registry type, raises the accessor's ERegistryException.
#include "registry/RegistryRules.h"
#include "store/JobRecord.h"

#include <cstdint>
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
    // The value names of the Keys subkey in the order the registry enumerates them; nullopt when
    // the job has no Keys subkey (such a job is never run).
    std::optional<std::vector<std::wstring>> KeyPaths(const std::wstring& BackupName) const;

private:
    std::wstring backupsKey_;
};

// What the schedule computations of `use` read from the job key that `reg` has open.
TJobSchedule ReadSchedule(const TRegistry& reg, TScheduleUse use);
// An optional value of the open key: nothing when absent; the accessor's failure when present but
// unreadable.
std::optional<std::int32_t> ReadIntegerIfPresent(const TRegistry& reg, const wchar_t* name);
std::optional<TDateTime> ReadDateTimeIfPresent(const TRegistry& reg, const wchar_t* name);

// The registry value name of a schedule value.
const wchar_t* JobValueName(TJobValue value);
