#pragma once
// Comparing a backup with the registry as it is now, without Windows: the keys and values a .reg
// file holds against what a reader of the live registry gives for the same keys, key by key below
// the keys the file holds. The outcome lists the keys added and removed and, for every key in
// both, the values added, removed and changed (in type or data), with counts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One value as the registry holds it: name ("" for the default value), type number and bytes.
struct TRegValue {
    std::u16string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const TRegValue&) const = default;
};

// One key of a backup with its values, its path spelled out from the root ("HKEY_CURRENT_USER\\x").
struct TRegKeyValues {
    std::u16string path;
    std::vector<TRegValue> values;
};

// The registry as it is now, read with the rules of the browser (the same 32/64-bit view).
class TLiveRegistry {
public:
    virtual ~TLiveRegistry() = default;
    // The values of the key at `path`; nullopt when there is no such key (or it cannot be read).
    virtual std::optional<std::vector<TRegValue>> Values(std::u16string_view path) = 0;
    // The names of its subkeys; empty when it has none or is not there.
    virtual std::vector<std::u16string> SubkeyNames(std::u16string_view path) = 0;
};

enum class TChange : std::uint8_t {
    Added,   // there now, not in the backup
    Removed, // in the backup, not there now
    Changed, // in both, with another type or other data
};

struct TValueDifference {
    std::u16string name;
    TChange change = TChange::Changed;
    std::optional<TRegValue> backup; // absent for Added
    std::optional<TRegValue> now;    // absent for Removed
};

struct TKeyDifference {
    std::u16string path;
    // Added or Removed for a key that only one side has (every value of it then counts the same
    // way); Changed for a key in both whose values differ.
    TChange change = TChange::Changed;
    std::vector<TValueDifference> values;
};

struct TCompareOutcome {
    std::vector<TKeyDifference> keys; // in the order the backup holds its keys, added keys after their parent
    std::size_t keysAdded = 0, keysRemoved = 0, keysChanged = 0;
    std::size_t valuesAdded = 0, valuesRemoved = 0, valuesChanged = 0;
    std::size_t valuesCompared = 0;
    bool cancelled = false;
    bool Same() const { return keys.empty() && !cancelled; }
};

// Two names of keys or values naming the same thing: the registry compares them without regard to
// letter case (folded here for ASCII and Latin-1 letters, which is what key and value names of
// programs use).
bool SameRegName(std::u16string_view a, std::u16string_view b);
// The name with its letters folded as SameRegName folds them: two names are the same exactly when
// their folded forms are equal (for maps and sets of names).
std::u16string FoldedRegName(std::u16string_view name);

// The data a value carries in a .reg file: a text value (REG_SZ, REG_EXPAND_SZ) ends at its first
// NUL and always has one; everything else as it is. Compares what a restore would bring back.
std::vector<std::uint8_t> ComparableData(const TRegValue& value);

class TRegCompare {
public:
    // The backup's keys in the order of the file; a key that comes again adds its values to the
    // first one's.
    void AddBackupKey(TRegKeyValues key);

    // Compares every backup key with the registry now. `keepGoing` is asked between keys (false:
    // stop, the outcome says cancelled); `progress` hears how many of the backup's keys are done.
    TCompareOutcome Compare(TLiveRegistry& live, const std::function<bool()>& keepGoing = {},
                            const std::function<void(std::size_t done, std::size_t total)>& progress = {}) const;

private:
    std::vector<TRegKeyValues> keys_;
};

// The summary line: "3 Schlüssel und 12 Werte geändert", "Keine Unterschiede".
std::u16string CompareSummary(const TCompareOutcome& outcome);
