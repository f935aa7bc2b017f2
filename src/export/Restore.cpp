/*
 * Brings registry keys back to exactly what a .reg file holds, and takes a failed restore back.
 * Run takes a named mutex, parses the file into a plan, lets WriteUndo save the present state, and
 * only then calls Apply, which imports a generated file through the editor and compares the live
 * registry with the plan. WriteUndo hands back a second plan of the same form, so the undo runs
 * through Apply too. Before the first Apply a failure can still report that nothing was changed.
 * ListUndoFiles finds the undo files again by their names.
 */
#include "export/Restore.h"

#include "common/Exception.h"
#include "common/Text.h"
#include "export/BackupRules.h"
#include "export/EditorCommand.h"
#include "export/FileStreams.h"
#include "export/LiveRegistry.h"
#include "export/RegBackup.h"
#include "export/RegWrite.h"
#include "export/RestoreRules.h"
#include "win/Clock.h"
#include "win/ErrorReporter.h"
#include "win/Handle.h"
#include "win/Paths.h"
#include "win/Wait.h"
#include "win/WinText.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr wchar_t kRestoreMutex[] = L"Tessarel.Restore";
constexpr wchar_t kRestoreFile[] = L"REGRESTORE.tmp";

// One restore at a time: held for the length of Run.
class TRestoreLock {
public:
    // Windows gives first ownership only to the caller that creates the mutex; a later one gets a
    // handle to the existing mutex and ERROR_ALREADY_EXISTS. That handle is dropped at once, so
    // the destructor never releases a mutex it does not own. A failed creation leaves no handle
    // either, and Held is false then too.
    TRestoreLock() : mutex_(::CreateMutexW(nullptr, TRUE, kRestoreMutex))
    {
        if (::GetLastError() == ERROR_ALREADY_EXISTS) mutex_.reset(); // another restore owns it
    }
    ~TRestoreLock()
    {
        if (mutex_) ::ReleaseMutex(mutex_.get());
    }
    TRestoreLock(const TRestoreLock&) = delete;
    TRestoreLock& operator=(const TRestoreLock&) = delete;
    bool Held() const { return static_cast<bool>(mutex_); }

private:
    UniqueKernelHandle mutex_;
};

std::wstring Quote(const std::wstring& text) { return L"„" + text + L"“"; }

// A German sentence ends with its full stop once.
std::wstring Sentence(std::wstring text)
{
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    // "Fehler 5\r\n" has lost its line end by now and becomes "Fehler 5."; an empty text stays
    // empty instead of becoming a lone full stop.
    if (!text.empty() && text.back() != L'.' && text.back() != L'!' && text.back() != L'?') text += L'.';
    return text;
}

TRegFileContents ReadFile(const std::wstring& path)
{
    TFileSource source(path); // throws with a German message when it cannot be opened
    return ReadRegFile(source);
}

// The .reg file that deletes each key of the plan and writes it back as the plan holds it.
void WriteRestoreFile(const TKeyRestorePlan& plan, const std::wstring& path)
{
    TFileSink sink(path);
    TRegFileWriter writer(sink);
    // All deletions come before the first key written: the editor applies a file from top to
    // bottom, so a "[-KEY]" after "[KEY]" would remove what was just written. The deletion is what
    // removes values and subkeys added since, because an import by itself only merges.
    for (const std::u16string& key : plan.keys) writer.KeyDeletion(key);
    for (const TRegKeyValues& key : plan.written) {
        writer.Key(key.path);
        for (const TRegValue& value : key.values) writer.Value(value);
    }
    writer.Finish();
    sink.Commit();
}

// The plan's keys now against what the plan says they hold.
TCompareOutcome Differences(const TKeyRestorePlan& plan, bool wow64)
{
    TRegCompare compare;
    for (const TRegKeyValues& key : plan.written) compare.AddBackupKey(key);
    TWinLiveRegistry live(wow64);
    TCompareOutcome outcome = compare.Compare(live);
    // compare knows only the keys that should be there; those that must be gone are looked at
    // here. A key still present, or one whose presence cannot be read, is reported as added, so an
    // unreadable key counts against the restore.
    for (const std::u16string& key : plan.deleted) {
        if (KeyPresence(key, wow64) == TKeyPresence::Absent) continue;
        TKeyDifference added{key, TChange::Added, {}};
        for (const TRegValue& value : live.Values(key).value_or(std::vector<TRegValue>{})) {
            added.values.push_back({value.name, TChange::Added, std::nullopt, value});
            ++outcome.valuesAdded;
        }
        ++outcome.keysAdded;
        outcome.keys.push_back(std::move(added));
    }
    return outcome;
}

// A key's export, or its deletion when it is not there, for the undo file.
struct TUndoPart {
    std::u16string key;
    std::optional<std::wstring> exportFile; // nothing: "[-KEY]"
};

// The export form of a file that only deletes `key`, for the merge.
std::vector<std::uint8_t> DeletionExport(std::u16string_view key)
{
    TMemorySink sink;
    TRegFileWriter writer(sink);
    writer.KeyDeletion(key);
    writer.Finish();
    return sink.bytes;
}

} // namespace

TRestore::TRestore(TKeyExportSeams seams, std::wstring programPath, std::wstring undoFolder)
    : seams_(std::move(seams)), programPath_(std::move(programPath)), undoFolder_(std::move(undoFolder))
{
}

TRestoreResult TRestore::Run(const std::wstring& file, const std::vector<std::u16string>& keys,
                             const std::function<void(const std::wstring&)>& step) const
{
    TRestoreResult result;
    result.keys = keys;
    const auto tell = [&step](const wchar_t* text) {
        if (step) step(text);
    };
    // Fits only the exits before the first Apply, as its text promises that nothing was changed.
    // It returns a copy of result, so fields set earlier, such as otherRestore, go out with it.
    const auto unchanged = [&result](std::wstring message) {
        result.end = TRestoreEnd::NotChanged;
        result.message = Sentence(std::move(message)) + L" Es wurde nichts geändert.";
        return result;
    };

    // Held until Run returns, the undo included. The temporary files have fixed names
    // (REGRESTORE.tmp, REGUNDO0.tmp and so on), so two runs at once would overwrite each other's.
    const TRestoreLock lock;
    if (!lock.Held()) {
        result.otherRestore = true;
        return unchanged(L"Es läuft bereits eine Wiederherstellung");
    }

    // 1. The file and the keys.
    TRegFileContents contents;
    try {
        contents = ReadFile(file);
    } catch (...) {
        return unchanged(ExceptionText(std::current_exception()));
    }
    if (contents.error)
        return unchanged(L"Die Datei " + Quote(file) + L" kann nicht gelesen werden (" + ToWide(contents.error.Message()) + L")");
    const TKeyRestorePlan plan = PlanKeyRestore(contents, keys);
    if (plan.problem) return unchanged(L"Aus der Datei " + Quote(file) + L" kann nichts wiederhergestellt werden: " + ToWide(*plan.problem));
    result.keys = plan.keys;
    const std::wstring keysText = ToWide(KeysText(plan.keys));
    const bool wow64 = IsWow64(seams_);

    // 2. The undo file.
    tell(L"Der jetzige Stand wird gesichert...");
    // Filled by WriteUndo from the undo file as read back, so an undo restores what that file
    // really holds.
    TKeyRestorePlan undoPlan;
    try {
        std::wstring problem;
        if (!WriteUndo(plan, wow64, result.undoFile, undoPlan, problem))
            return unchanged(L"Der jetzige Stand von " + keysText + L" konnte nicht gesichert werden: " + Sentence(problem));
    } catch (...) {
        result.undoFile.clear();
        return unchanged(L"Der jetzige Stand von " + keysText + L" konnte nicht gesichert werden: " +
                         Sentence(ExceptionText(std::current_exception())));
    }

    // 3. and 4. The restore and its check; the undo when it fails.
    tell(L"Die Schlüssel werden wiederhergestellt...");
    std::wstring why;
    try {
        const auto [started, differences] = Apply(plan, wow64);
        // Both are needed: an editor that never started is a failure even if the registry happens
        // to match, and a started one proves little, since "/s" suppresses its messages. Only the
        // comparison shows whether the import took.
        if (started && differences.Same()) {
            result.end = TRestoreEnd::Restored;
            result.message = L"Die Schlüssel wurden aus " + Quote(file) + L" wiederhergestellt: " + keysText +
                             L". Der vorherige Stand liegt in der Rückgängig-Datei " + Quote(result.undoFile) + L".";
            return result;
        }
        result.differences = differences;
        why = !started ? L"Der Registrierungs-Editor konnte nicht gestartet werden."
                       : L"Nach dem Import weicht die Registry von der Datei ab (" + ToWide(CompareSummary(differences)) + L").";
    } catch (...) {
        why = Sentence(ExceptionText(std::current_exception()));
    }
    tell(L"Der vorherige Stand wird zurückgeholt...");
    const std::wstring failed = L"Die Wiederherstellung von " + keysText + L" aus " + Quote(file) + L" ist fehlgeschlagen. " + why;
    std::wstring undoWhy;
    try {
        const auto [started, differences] = Apply(undoPlan, wow64);
        // Whether the editor started does not count here: if the first import never ran, the
        // registry is normally still as the undo file holds it, and the comparison alone can tell
        // that the previous state is there.
        if (differences.Same()) {
            result.end = TRestoreEnd::Undone;
            result.message = failed + L" Der vorherige Stand wurde aus der Rückgängig-Datei " + Quote(result.undoFile) +
                             L" wiederhergestellt.";
            return result;
        }
        undoWhy = ToWide(CompareSummary(differences));
    } catch (...) {
        undoWhy = ExceptionText(std::current_exception());
    }
    result.end = TRestoreEnd::UndoFailed;
    result.message = failed + L" Auch der vorherige Stand konnte nicht vollständig zurückgeholt werden (" + undoWhy +
                     L"). Er liegt in der Rückgängig-Datei " + Quote(result.undoFile) + L".";
    return result;
}

// Exports each present key to its own temporary file, merges these and the deletions beside the
// final name, checks the result by reading it as a restore would, and moves it into place.
// undoFile is set last, so a return of false leaves it untouched.
bool TRestore::WriteUndo(const TKeyRestorePlan& plan, bool wow64, std::wstring& undoFile, TKeyRestorePlan& undoPlan,
                         std::wstring& problem) const
{
    if (!ForceDirectories(undoFolder_)) {
        problem = L"Der Ordner " + Quote(undoFolder_) + L" konnte nicht angelegt werden.";
        return false;
    }
    // The present state of each key, exported by the editor as a backup run exports.
    std::vector<TUndoPart> parts;
    // Declared before the exports so that each way out, exceptions included, deletes the temporary
    // files. A path is added before its export starts, so a half-written file goes too.
    struct TTempFiles {
        std::vector<std::wstring> paths;
        ~TTempFiles()
        {
            for (const std::wstring& path : paths) DeleteFileQuietly(path);
        }
    } temps;
    const TKeyExport exporter(seams_, programPath_, {});
    for (std::size_t i = 0; i < plan.keys.size(); ++i) {
        const std::u16string& key = plan.keys[i];
        // An absent key has no export but stays in the list, because the undo must delete it again
        // if the restore creates it. An unreadable key ends the whole attempt: its state could not
        // be brought back.
        switch (KeyPresence(key, wow64)) {
        case TKeyPresence::Absent: parts.push_back({key, std::nullopt}); continue;
        case TKeyPresence::Unreadable:
            problem = L"Der Schlüssel " + Quote(ToWide(key)) + L" kann nicht gelesen werden.";
            return false;
        case TKeyPresence::Present: break;
        }
        const std::wstring temp = TempFolder() + L"REGUNDO" + std::to_wstring(i) + L".tmp";
        temps.paths.push_back(temp);
        const TKeyExportResult exported = exporter.Export(ToWide(key), temp);
        if (exported.end != TKeyExportEnd::Done) {
            problem = exported.reason.empty() ? L"Der Export wurde abgebrochen." : exported.reason;
            return false;
        }
        parts.push_back({key, temp});
    }

    // The undo file's name: the time of the restore and its first key, made unique in the folder.
    const std::wstring base = ToWide(UndoFileName(ClockNow(), plan.keys.front(), plan.keys.size() - 1));
    std::wstring target = undoFolder_ + base;
    // Two restores within one second can have the same first key, so a number goes before the
    // extension, whose four characters are cut off: "... a.reg", then "... a (2).reg".
    // UndoFileTime checks only the start and the extension, so numbered names are still listed.
    for (int n = 2; FileExists(target) || FileExists(ToWide(NewExportPath(ToU16(target)))); ++n)
        target = undoFolder_ + base.substr(0, base.size() - 4) + L" (" + std::to_wstring(n) + L").reg";

    // Merged beside its name and put in place only when it is complete and reads back whole.
    const std::wstring newFile = ToWide(NewExportPath(ToU16(target)));
    // Outlives the sink in the block below, so the file is closed before the checks read it and
    // before an early return drops it.
    TUnkeptFile unkept(newFile);
    {
        TFileSink sink(newFile);
        TRegMergeWriter writer(sink);
        for (const TUndoPart& part : parts) {
            if (part.exportFile) {
                TFileSource source(*part.exportFile);
                writer.AppendExport(source);
            } else {
                const std::vector<std::uint8_t> deletion = DeletionExport(part.key);
                TMemorySource source(deletion);
                writer.AppendExport(source);
            }
        }
        writer.Flush();
        sink.Commit();
    }
    if (const auto incomplete = ExportFileProblem(newFile)) {
        problem = incomplete->empty() ? L"Die Rückgängig-Datei wurde nicht geschrieben." : *incomplete;
        return false;
    }
    // It must read as an import reads it, or it could not bring the state back.
    const TRegFileContents undo = ReadFile(newFile);
    if (undo.error) {
        problem = L"Der jetzige Stand lässt sich nicht als .reg-Datei wiederherstellen (" + ToWide(undo.error.Message()) + L").";
        return false;
    }
    // Planning with the same keys also proves that the undo file holds or deletes each of them: a
    // key lost in the merge is refused here, before anything is changed.
    undoPlan = PlanKeyRestore(undo, plan.keys);
    if (undoPlan.problem) {
        problem = ToWide(*undoPlan.problem);
        return false;
    }
    if (!ReplaceTarget(newFile, target)) {
        problem = L"Die Rückgängig-Datei " + Quote(target) + L" konnte nicht angelegt werden.";
        return false;
    }
    unkept.Keep();
    undoFile = target;
    return true;
}

std::pair<bool, TCompareOutcome> TRestore::Apply(const TKeyRestorePlan& plan, bool wow64) const
{
    const std::wstring path = TempFolder() + kRestoreFile;
    // Keep is not called on it, so the import file goes when Apply ends, by return or by
    // exception.
    const TUnkeptFile unkept(path);
    WriteRestoreFile(plan, path);
    const std::wstring parameter = L"/s " + ToWide(EditorImportText(ToU16(path)));
    const int status = RunEditor(seams_, programPath_, parameter, ModalWaitPolicy());
    // -1 means that the editor could not be started; any other status is left to the comparison to
    // judge. The comparison runs even after -1, because Run relies on it when undoing.
    return {status != -1, Differences(plan, wow64)};
}

std::wstring UndoFolder() { return ProgramDataFolder() + L"Restore\\"; }

std::vector<TUndoFile> ListUndoFiles(const std::wstring& undoFolder)
{
    std::vector<TUndoFile> files;
    WIN32_FIND_DATAW found{};
    const UniqueFind find(::FindFirstFileW((undoFolder + L"*").c_str(), &found));
    if (!find) return files;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const auto time = UndoFileTime(ToU16(found.cFileName));
        if (!time) continue;
        TUndoFile file{found.cFileName, undoFolder + found.cFileName, *time, {}};
        try {
            const TRegFileContents contents = ReadFile(file.path);
            if (!contents.error) file.keys = RestoreTopKeys(contents);
        } catch (const Exception&) {
            // Listed without keys: it can be seen and deleted, not restored.
        }
        files.push_back(std::move(file));
    } while (::FindNextFileW(find.get(), &found));
    // The names carry whole seconds, so files can tie; the name then settles the order, as
    // std::sort does not keep equal entries in place.
    std::sort(files.begin(), files.end(), [](const TUndoFile& a, const TUndoFile& b) {
        const auto sa = a.time.MillisecondStamp(), sb = b.time.MillisecondStamp();
        return sa != sb ? sa > sb : a.name > b.name;
    });
    return files;
}
