#pragma once
// The look before an import: what importing a .reg file would change in the registry as it is now,
// and afterwards whether the registry shows what the file leaves. The file's lines are taken in
// their order, as the editor imports them: "[KEY]" creates the key (and its missing parents),
// "name"=data sets a value, "name"=- deletes one, "[-KEY]" deletes a key with all below it. An
// import merges: values there now that the file does not name stay, and are no change.
//
// What counts, measured against the registry before the import:
// - keys created: not there before (or below a key the file deletes first) and there after;
// - values added, changed (type or data by ComparableData) and deleted ("name"=- of a value that
//   is there); a value set twice counts once, by what it ends as; unchanged values are counted
//   apart;
// - keys deleted: "[-KEY]" of a key that is there now, with how many subkeys and values go with
//   it (counted up to a bound); a key below one the file deletes too counts with that one.
#include "export/RegCompare.h"
#include "export/RegParse.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A key, or a value of a key ("" is the default value).
struct TImportItem {
    std::u16string key;
    std::u16string name;
    bool isValue = false;
    bool operator==(const TImportItem&) const = default;
};

struct TDeletedKey {
    std::u16string path;
    std::size_t subkeys = 0, values = 0; // all levels below it; its own values included
    bool countCut = false;               // counting stopped at the bound: at least these many
    bool operator==(const TDeletedKey&) const = default;
};

struct TImportChanges {
    std::vector<TDeletedKey> keysDeleted;
    std::vector<std::u16string> keysCreated;
    std::vector<TImportItem> valuesAdded, valuesChanged, valuesDeleted;
    std::size_t valuesUnchanged = 0;
    bool None() const
    {
        return keysDeleted.empty() && keysCreated.empty() && valuesAdded.empty() && valuesChanged.empty() &&
               valuesDeleted.empty();
    }
};

class TImportPreview {
public:
    // `live` is the registry before the import; it is read while the file's lines are added.
    // Keys counted below deleted keys: at most `countBound` in all.
    explicit TImportPreview(TLiveRegistry& live, std::size_t countBound = 2000);

    // The next line of the file, in the file's order.
    void Add(const TRegEvent& event);

    // What the import will change.
    TImportChanges Changes() const;

    // After the import: what the registry `after` does not show as the file leaves it — keys it
    // creates that are missing, values not as written, values and keys it deletes still there.
    // Empty when the import was complete.
    std::vector<TImportItem> Missing(TLiveRegistry& after) const;

private:
    struct TTouched {
        TRegValue value; // its name as the file writes it
        bool deleted = false;
    };
    struct TKeyState {
        std::u16string path; // as the file first writes it
        std::size_t order = 0;
        bool before = false; // there before the import (and not deleted by the file since)
        bool belowDeleted = false; // created again below a key the file deleted
        std::vector<TRegValue> beforeValues;
        std::vector<TTouched> touched;
        std::unordered_map<std::u16string, std::size_t> byName; // folded name → index in touched
    };

    bool BelowDeleted(const std::u16string& held) const;
    std::vector<const TKeyState*> InOrder() const;
    TKeyState& Touch(std::u16string_view path);
    void Delete(std::u16string_view path);
    void SetValue(std::u16string_view key, std::u16string_view name, std::optional<TRegValue> value);
    TDeletedKey Counted(std::u16string path);

    TLiveRegistry& live_;
    std::size_t countLeft_;
    std::size_t order_ = 0;
    // Keys by their held path (folded, a backslash after it): those the file writes or creates;
    // parents found there now; keys the file deletes with all below them (none below another).
    std::map<std::u16string, TKeyState> keys_;
    std::set<std::u16string> existing_;
    std::map<std::u16string, std::u16string> deleted_; // → the path as written
    std::vector<TDeletedKey> deletions_; // keys there now that the file deletes, in its order
    TKeyState* current_ = nullptr;       // the key of the last value, and its path as written
    std::u16string currentPath_;
};

// Reads the file and adds each line to the preview; the first fault of the file, if any (nothing
// after it is read). `keepGoing` is asked every few thousand lines (false: stop; cancelled).
struct TImportRead {
    TRegParseError error;
    bool cancelled = false;
};
TImportRead ReadForImport(TByteSource& source, TImportPreview& preview, const std::function<bool()>& keepGoing = {});

// The German texts of the look before an import, with at most `shown` keys or values named per
// kind. The question asks whether to import (Yes/No); the file's name stands in „…“.
std::u16string ImportQuestion(std::u16string_view file, const TImportChanges& changes, std::size_t shown = 5);
// The file would change nothing.
std::u16string ImportChangesNothing(std::u16string_view file, const TImportChanges& changes);
// The file is refused before the editor sees it.
std::u16string ImportRefused(std::u16string_view file, std::u16string_view reason);
// After the import: done, or what is missing.
std::u16string ImportDone(std::u16string_view file);
std::u16string ImportIncomplete(std::u16string_view file, const std::vector<TImportItem>& missing, std::size_t shown = 5);
