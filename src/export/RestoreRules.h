#pragma once
// The rules of restoring keys from a .reg file exactly, without Windows: which keys of a file can
// be restored and what the registry must hold afterwards, the names of the undo files and the
// German texts of the outcome.
//
// A file restores at the granularity of its keys. Its top keys are the keys it holds ("[KEY]") or
// deletes ("[-KEY]") whose parent it neither holds nor deletes: a backup's job keys, an undo
// file's keys. A restore of a key deletes it with everything below it and writes back every key
// of the file at or below it, with the values the file holds and nothing else; a key the file only
// deletes is left deleted. So only keys the file holds or deletes are ever deleted, and the keys
// below a restored key are afterwards those of the file: one added since is gone.
#include "common/DateTime.h"
#include "export/RegBackup.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// True when `path` is `top` or a key below it (names compared as the registry compares them).
bool IsAtOrBelow(std::u16string_view path, std::u16string_view top);

// The file's top keys: those it holds in the order of the file, then those it only deletes.
std::vector<std::u16string> RestoreTopKeys(const TRegFileContents& contents);

struct TKeyRestorePlan {
    // The keys restored, in the order of the file: the chosen ones (all top keys when none is
    // chosen), a key below another chosen one left out as it is restored with it.
    std::vector<std::u16string> keys;
    // What the registry holds afterwards below those keys: the keys of the file at or below them
    // with their values, in the order of the file, and a key without values for each key on the
    // way that the file creates without naming it.
    std::vector<TRegKeyValues> written;
    // The chosen keys the file only deletes: absent afterwards.
    std::vector<std::u16string> deleted;
    // Why the keys cannot be restored (German); nothing else is then set.
    std::optional<std::u16string> problem;
};

// The plan of restoring `chosen` (empty: every top key) from the file's contents. A chosen key
// the file neither holds nor deletes, or a key path the editor could not be given exactly, is a
// problem: nothing is restored then.
TKeyRestorePlan PlanKeyRestore(const TRegFileContents& contents, const std::vector<std::u16string>& chosen);

// The name of the undo file of a restore started at `time`: "yyyy-mm-dd hh-nn-ss <key>.reg", the
// key path with every character a file name cannot hold as "_" and cut to 120 characters; with
// more keys than the first, " (+N)" after it.
std::u16string UndoFileName(const TLocalTime& time, std::u16string_view firstKey, std::size_t moreKeys);
// The time in the name of an undo file; nothing for a name of another pattern.
std::optional<TLocalTime> UndoFileTime(std::u16string_view name);

// The question before a restore (caption "Tessarel", Yes/No): what goes and what is kept.
std::u16string RestoreQuestion(std::u16string_view file, const std::vector<std::u16string>& keys);

// "HKEY_CURRENT_USER\\a" or "3 Schlüssel (HKEY_CURRENT_USER\\a, …)" for messages.
std::u16string KeysText(const std::vector<std::u16string>& keys);
