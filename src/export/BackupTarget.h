#pragma once
// Whether a job's target can take a backup: the rule the wizard applies at "Fertig" and a run
// applies before it touches anything, so that no job is saved that every run would refuse.
#include <optional>
#include <string>
#include <vector>

// Why `target` (variables expanded) cannot be the backup file; nullopt when it can. The reasons
// of TargetTextProblem, and a target that is an existing folder.
std::optional<std::wstring> BackupTargetProblem(const std::wstring& target);

// After a successful run of a job that adds the date to its target (`saveTo`, variables expanded,
// without the date): deletes the job's own dated backups beyond the newest `keep` (RetentionSurplus)
// from the target's folder; other files are never touched. Returns the files that could not be
// deleted.
std::vector<std::wstring> DeleteSurplusBackups(const std::wstring& saveTo, int keep);

// The newest backup of a job (`saveTo` with variables expanded, without the date): its target
// when the job does not add the date, else the newest of its own dated files (OwnDatedBackups) in
// the target's folder. nullopt when there is no such file.
std::optional<std::wstring> LastBackupFile(const std::wstring& saveTo, bool addDate);
