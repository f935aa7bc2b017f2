#pragma once
// The key paths of backup jobs: which of them the registry editor exports exactly. A job key is
// handed to the editor as it is, so a path the editor would read differently (an abbreviated or
// unknown root, an empty key name, a character its command line cannot carry) is refused before
// it becomes part of a job; an empty path would export the whole registry.
#include <optional>
#include <string>
#include <string_view>

// One of the five root key names spelled out in full (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG), the letters a to z in either case.
bool IsRootKeyName(std::u16string_view name);

// Nullopt for a path the editor exports exactly: a full root name, then optionally "\" and key
// names separated by single backslashes, each name of 1 to 255 characters, no control character
// and nothing the editor's command line cannot carry (EditorPathProblem). Otherwise a short
// German message naming the path. A "/" is part of a key name, so "HKEY_CURRENT_USER/Software"
// names no root.
std::optional<std::u16string> KeyPathProblem(std::u16string_view keyPath);
