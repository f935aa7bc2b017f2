#pragma once
// Whether a job's target can take a backup: the rule the wizard applies at "Fertig" and a run
// applies before it touches anything, so that no job is saved that every run would refuse.
#include <optional>
#include <string>

// Why `target` (variables expanded) cannot be the backup file; nullopt when it can. The reasons
// of TargetTextProblem, and a target that is an existing folder.
std::optional<std::wstring> BackupTargetProblem(const std::wstring& target);
