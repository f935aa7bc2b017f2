#pragma once
// Whether a backup holds the registry's values as they are: the values the .reg format cannot
// carry faithfully, found by reading the written file against the live registry. No Windows here.
//
// Measured with the registry editor (docs/reliability.md): a REG_SZ is written as quoted text,
// so a NUL inside cuts it and a text not ended by exactly one NUL comes back changed; a REG_DWORD
// not 4 bytes long is written as "dword:" and comes back as 4 bytes. A value is reported only when
// it is of such a kind now AND its bytes in the file differ from the live bytes: a value that the
// editor wrote in hexadecimal form (REG_EXPAND_SZ, a REG_DWORD of no bytes) comes back unchanged
// and is not reported, and a value changed between the export and the check to an ordinary one is
// a change, not a loss.
#include "export/RegCompare.h"
#include "export/RegMerge.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TUnfaithfulKind : std::uint8_t {
    NulInside,    // a text (REG_SZ, REG_EXPAND_SZ) with a NUL before its end
    NotOneNul,    // a text not ended by exactly one NUL: no bytes, no NUL, two NULs, odd size
    DwordSize,    // a REG_DWORD not 4 bytes long
};

// The kind of loss the .reg format may bring to this value; nullopt when it carries it as it is.
std::optional<TUnfaithfulKind> UnfaithfulKind(std::uint32_t type, const std::vector<std::uint8_t>& data);

struct TUnfaithfulValue {
    std::u16string key;  // the key's path as the file gives it
    std::u16string name; // "" for the default value
    TUnfaithfulKind kind = TUnfaithfulKind::NulInside;
    bool operator==(const TUnfaithfulValue&) const = default;
};

// Reads the file once, key by key: the live values of each key, and of those of an unfaithful
// kind the ones whose type or bytes in the file differ, in the order of the file. A file that
// cannot be parsed yields what was found up to its fault.
std::vector<TUnfaithfulValue> UnfaithfulValues(TByteSource& file, TLiveRegistry& live);

// German, for the run's report: "Text mit NUL-Zeichen im Inneren".
std::u16string UnfaithfulKindText(TUnfaithfulKind kind);
