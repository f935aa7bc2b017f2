#include "export/RegCompare.h"

#include "common/Text.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;

char16_t Fold(char16_t c)
{
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
    // Latin-1 small letters à..þ but ÷ fold to À..Þ; ÿ and ß stay.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    return c;
}

std::u16string Folded(std::u16string_view text)
{
    std::u16string folded(text);
    for (char16_t& c : folded) c = Fold(c);
    return folded;
}

std::u16string Join(std::u16string_view path, std::u16string_view name)
{
    std::u16string joined(path);
    joined += u'\\';
    joined += name;
    return joined;
}

// The values of one key by folded name.
std::unordered_map<std::u16string, const TRegValue*> ByName(const std::vector<TRegValue>& values)
{
    std::unordered_map<std::u16string, const TRegValue*> byName;
    byName.reserve(values.size());
    for (const TRegValue& value : values) byName.emplace(Folded(value.name), &value);
    return byName;
}

void Count(TCompareOutcome& outcome, const TKeyDifference& key)
{
    switch (key.change) {
    case TChange::Added: ++outcome.keysAdded; break;
    case TChange::Removed: ++outcome.keysRemoved; break;
    case TChange::Changed: ++outcome.keysChanged; break;
    }
    for (const TValueDifference& value : key.values) {
        switch (value.change) {
        case TChange::Added: ++outcome.valuesAdded; break;
        case TChange::Removed: ++outcome.valuesRemoved; break;
        case TChange::Changed: ++outcome.valuesChanged; break;
        }
    }
}

// A key only one side has: it and every value of it count the same way.
TKeyDifference WholeKey(std::u16string path, const std::vector<TRegValue>& values, TChange change)
{
    TKeyDifference key{std::move(path), change, {}};
    for (const TRegValue& value : values) {
        TValueDifference difference{value.name, change, {}, {}};
        (change == TChange::Added ? difference.now : difference.backup) = value;
        key.values.push_back(std::move(difference));
    }
    return key;
}
} // namespace

bool SameRegName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

std::u16string FoldedRegName(std::u16string_view name) { return Folded(name); }

std::vector<std::uint8_t> ComparableData(const TRegValue& value)
{
    if (value.type != kRegSz && value.type != kRegExpandSz) return value.data;
    std::vector<std::uint8_t> text;
    for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
        if (value.data[i] == 0 && value.data[i + 1] == 0) break;
        text.push_back(value.data[i]);
        text.push_back(value.data[i + 1]);
    }
    text.push_back(0);
    text.push_back(0);
    return text;
}

void TRegCompare::AddBackupKey(TRegKeyValues key) { keys_.push_back(std::move(key)); }

TCompareOutcome TRegCompare::Compare(TLiveRegistry& live, const std::function<bool()>& keepGoing,
                                     const std::function<void(std::size_t, std::size_t)>& progress) const
{
    TCompareOutcome outcome;
    // The backup's keys by folded path; a key that comes again joins the first.
    std::unordered_map<std::u16string, std::size_t> index;
    std::vector<TRegKeyValues> keys;
    index.reserve(keys_.size());
    for (const TRegKeyValues& key : keys_) {
        const auto [at, fresh] = index.emplace(Folded(key.path), keys.size());
        if (fresh) keys.push_back(key);
        else keys[at->second].values.insert(keys[at->second].values.end(), key.values.begin(), key.values.end());
    }

    const auto add = [&outcome](TKeyDifference key) {
        Count(outcome, key);
        outcome.keys.push_back(std::move(key));
    };
    // Asked before each key read, the backup's and those added below them alike: a large subtree
    // added since the backup stops a cancelled compare as soon as one of the backup's keys would.
    const auto stopped = [&] {
        if (!outcome.cancelled && keepGoing && !keepGoing()) outcome.cancelled = true;
        return outcome.cancelled;
    };
    for (std::size_t k = 0; k < keys.size() && !stopped(); ++k) {
        if (progress) progress(k, keys.size());
        const TRegKeyValues& backup = keys[k];
        outcome.valuesCompared += backup.values.size();
        const std::optional<std::vector<TRegValue>> now = live.Values(backup.path);
        if (!now) {
            add(WholeKey(backup.path, backup.values, TChange::Removed));
            continue;
        }
        // The values: those of the backup in its order, then those only there now.
        TKeyDifference key{backup.path, TChange::Changed, {}};
        const auto nowByName = ByName(*now);
        std::unordered_set<std::u16string> seen;
        for (const TRegValue& value : backup.values) {
            const std::u16string name = Folded(value.name);
            if (!seen.insert(name).second) continue; // a value written twice: the registry keeps one
            const auto there = nowByName.find(name);
            if (there == nowByName.end()) {
                key.values.push_back({value.name, TChange::Removed, value, std::nullopt});
            } else if (there->second->type != value.type || ComparableData(*there->second) != ComparableData(value)) {
                key.values.push_back({value.name, TChange::Changed, value, *there->second});
            }
        }
        for (const TRegValue& value : *now)
            if (!seen.count(Folded(value.name))) key.values.push_back({value.name, TChange::Added, std::nullopt, value});
        if (!key.values.empty()) add(std::move(key));

        // Subkeys there now that the backup does not hold: added, with all below them.
        std::vector<std::u16string> pending;
        for (const std::u16string& name : live.SubkeyNames(backup.path)) {
            std::u16string path = Join(backup.path, name);
            if (!index.count(Folded(path))) pending.push_back(std::move(path));
        }
        while (!pending.empty() && !stopped()) {
            std::u16string path = std::move(pending.back());
            pending.pop_back();
            add(WholeKey(path, live.Values(path).value_or(std::vector<TRegValue>{}), TChange::Added));
            for (const std::u16string& name : live.SubkeyNames(path)) {
                std::u16string below = Join(path, name);
                if (!index.count(Folded(below))) pending.push_back(std::move(below)); // else compared as a key of its own
            }
        }
    }
    if (progress && !outcome.cancelled) progress(keys.size(), keys.size());
    return outcome;
}

std::u16string CompareSummary(const TCompareOutcome& outcome)
{
    const std::size_t keys = outcome.keys.size();
    const std::size_t values = outcome.valuesAdded + outcome.valuesRemoved + outcome.valuesChanged;
    if (keys == 0) return outcome.cancelled ? u"Abgebrochen" : u"Keine Unterschiede";
    std::u16string text = IntToText(static_cast<std::int64_t>(keys)) + u" Schlüssel";
    text += u" und " + IntToText(static_cast<std::int64_t>(values)) + (values == 1 ? u" Wert" : u" Werte") + u" geändert";
    if (outcome.cancelled) text += u" (abgebrochen)";
    return text;
}
