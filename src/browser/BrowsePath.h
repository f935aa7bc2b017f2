#pragma once
// The rules of the browser's address box without Windows: how a typed path is taken apart for the
// navigation, how "GoTo" keeps its history, and which key a full key path names for the
// existence test. Letters a to z are compared without regard to case, every other character
// (umlauts among them) exactly.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The five root names in the order of the tree.
inline constexpr std::u16string_view kRootNames[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE",
                                                     u"HKEY_USERS", u"HKEY_CURRENT_CONFIG"};

// a to z in upper case; every other character as it is.
std::u16string UpperAZ(std::u16string_view text);
bool SameAZ(std::u16string_view a, std::u16string_view b);

// Where a navigation leads: the root (0 to 4 in the order of kRootNames) and the names below it
// to look for one after the other. No root: nothing is navigated.
struct TBrowsePlan {
    std::optional<int> root;
    std::vector<std::u16string> parts;
};
// Splits at every "\" (empty parts kept), drops a first part "Arbeitsplatz", and matches the
// next part against the root names spelled out.
TBrowsePlan PlanBrowse(std::u16string_view keyName);

// The address box's drop-down list after "GoTo" with `text`: each entry equal to it is moved to
// the top, keeping its own letter case; when there is none, `text` is put on top.
std::vector<std::u16string> HistoryAfterGoTo(std::vector<std::u16string> history, std::u16string_view text);

// The key that the existence test opens for a full key path: the first root name the path begins
// with, and the path from its first "\" on (taken from the root); the whole text when it has no
// "\" (then a subkey of that name directly below the root). Nothing when no root name begins it,
// or when the text holds a NUL.
struct TKeyExistsQuery {
    int root = 0;
    std::u16string path;
    friend bool operator==(const TKeyExistsQuery&, const TKeyExistsQuery&) = default;
};
std::optional<TKeyExistsQuery> KeyExistsQuery(std::u16string_view keyStr);
