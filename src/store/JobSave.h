#pragma once
// Saving a whole job so that a save cut short (the process killed, the power gone) leaves the
// previous job or the new one, never a job cut off or a mixture of both. The registry has no
// transactions, so the new job is written in full into a staging key outside the Backups key
// first, marked complete by one value, and only then copied over the old job. A start that finds
// a marked staging key finishes the copy; an unmarked one is dropped and the old job stands.
//
// The job keys keep their layout; the staging key exists only during a save (or after one that
// was cut short, until the next start).

#include <string>

class TJobSave {
public:
    // The subkey of the staging key holding the new job.
    static constexpr const wchar_t* kStagedName = L"Job";

    TJobSave();
    // Absolute paths below HKEY_CURRENT_USER; tests pass throw-away keys.
    TJobSave(std::wstring backupsKey, std::wstring savingKey);

    // Ends what an earlier save left (FinishInterrupted) and returns the key to write the new job
    // into (created). Throws ERegistryException when it cannot be created.
    std::wstring Begin() const;

    // Puts the staged job in place as the job `name`; `replaces` names the job it was loaded from
    // (empty for a new one), which goes when the job was renamed. Throws ERegistryException when a
    // step fails: a save marked complete is finished by the next FinishInterrupted().
    void Commit(const std::wstring& name, const std::wstring& replaces) const;

    // What a save cut short left: a complete staged job is put in place, an incomplete one
    // dropped. Only while no other copy of the program can be saving (the single-instance lock
    // held). True when there was something to finish or drop.
    bool FinishInterrupted() const;

private:
    void Apply(const std::wstring& name, const std::wstring& replaces) const;
    std::wstring JobKey(const std::wstring& name) const { return backupsKey_ + L"\\" + name; }

    std::wstring backupsKey_;
    std::wstring savingKey_;
};
