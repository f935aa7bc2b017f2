/*
 * Plays a registry file's lines against an in-memory model and compares the end state with the
 * live registry, without writing to it. Add passes each event to Touch, Delete or SetValue, which
 * share the maps of written, found and deleted keys. The live registry is read only in this phase;
 * Changes then works from the stored snapshots alone, while Missing checks the same model against
 * a registry read after the import. ReadForImport feeds the events in, and the functions at the
 * end turn the results into German messages.
 */
#include "export/ImportPreview.h"

#include "common/Text.h"
#include "registry/ValueText.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace {
// The registry nests keys at most this deep; a deeper path creates no parents of its own here.
constexpr std::size_t kMaxDepth = 512;

// Keys are held by their folded path with a backslash after it, so that the keys at and below
// a key are those whose held path begins with its held path.
std::u16string Held(std::u16string_view path)
{
    // The closing backslash keeps siblings apart: without it `r\ab` would begin with `r\a` and
    // pass for a key below it.
    std::u16string held = FoldedRegName(path);
    held += u'\\';
    return held;
}

// True for `top` itself as well. A `held` shorter than `top` yields a shorter piece and so
// compares unequal.
bool Below(std::u16string_view held, std::u16string_view top) { return held.substr(0, top.size()) == top; }

// The two overloads let EraseBelow walk a set, whose element is the path, and a map, whose element
// is a pair.
const std::u16string& HeldOf(const std::u16string& held) { return held; }
template <typename T> const std::u16string& HeldOf(const std::pair<const std::u16string, T>& entry) { return entry.first; }

// Erases the entries of a set or map by held path at and below `top`.
template <typename Held> void EraseBelow(Held& held, const std::u16string& top)
{
    // In sorted order all paths beginning with `top` stand together, with `top` itself first, so
    // the loop may stop at the first one that does not match.
    auto it = held.lower_bound(top);
    while (it != held.end() && Below(HeldOf(*it), top)) it = held.erase(it);
}

// Names are not compared here: callers have already matched the two values by folded name.
bool SameData(const TRegValue& a, const TRegValue& b) { return a.type == b.type && ComparableData(a) == ComparableData(b); }

// The result points into `values`, which must outlive it and stay unchanged. Of two names that
// fold alike, the first is kept.
std::unordered_map<std::u16string, const TRegValue*> ByName(const std::vector<TRegValue>& values)
{
    std::unordered_map<std::u16string, const TRegValue*> byName;
    for (const TRegValue& value : values) byName.emplace(FoldedRegName(value.name), &value);
    return byName;
}

std::u16string Number(std::size_t n) { return IntToText(static_cast<std::int64_t>(n)); }
} // namespace

// The bound is one budget for all deletions together; it is not refilled between them.
TImportPreview::TImportPreview(TLiveRegistry& live, std::size_t countBound) : live_(live), countLeft_(countBound) {}

bool TImportPreview::BelowDeleted(const std::u16string& held) const
{
    // The deleted keys are held so that none lies below another: the one at or above `held`, if
    // any, is the greatest held path not after it.
    auto it = deleted_.upper_bound(held);
    // A key at or above `held` is a prefix of it and so sorts no later than it. If every deleted
    // path sorts after `held`, none can cover it.
    if (it == deleted_.begin()) return false;
    --it;
    // Whatever sorts between a prefix and its extension begins with that prefix too. As no deleted
    // key lies below another, nothing can stand between the covering key and `held`, and one
    // comparison is enough.
    return Below(held, it->first);
}

// The returned reference stays valid while other keys are added, since map nodes do not move; only
// erasing the key ends it. SetValue relies on this for `current_`.
TImportPreview::TKeyState& TImportPreview::Touch(std::u16string_view path)
{
    const std::u16string held = Held(path);
    // A known key keeps its first spelling, its order and its snapshot from before the import.
    if (const auto it = keys_.find(held); it != keys_.end()) return it->second;

    // The editor creates the parents a key needs: those neither there now nor created before.
    std::vector<std::size_t> missing; // ends of parent paths, nearest first
    // For `R\a\b\c` with only `R\a` present, the ends tried are 5 (`R\a\b`, missing) and 3 (`R\a`,
    // found), so `missing` holds just 5. The test for 0 keeps `end - 1` from wrapping around.
    for (std::size_t end = path.rfind(u'\\'); end != std::u16string_view::npos && missing.size() < kMaxDepth;
         end = end == 0 ? std::u16string_view::npos : path.rfind(u'\\', end - 1)) {
        const std::u16string_view parent = path.substr(0, end);
        const std::u16string parentHeld = Held(parent);
        if (keys_.count(parentHeld) || existing_.count(parentHeld)) break;
        // The live registry still holds keys the file has deleted, so a parent below a deleted key
        // must count as absent whatever the registry answers.
        if (!BelowDeleted(parentHeld) && live_.Values(parent)) {
            // Remembered so that further keys under this parent need no new read. Delete has to
            // drop such entries again.
            existing_.insert(parentHeld);
            break;
        }
        missing.push_back(end);
    }
    // A key whose parent the file creates is not there now: only the others are read (`known`).
    auto add = [this](std::u16string_view keyPath, std::u16string keyHeld, bool known) -> TKeyState& {
        TKeyState state;
        state.path = std::u16string(keyPath);
        // Missing parents are added outermost first, so a parent gets a lower number than its
        // child and is listed before it.
        state.order = order_++;
        if (BelowDeleted(keyHeld)) {
            // `before` stays false, so the key counts as created even though the live registry may
            // still show it.
            state.belowDeleted = true;
        } else if (!known) {
            if (auto values = live_.Values(keyPath)) {
                state.before = true;
                state.beforeValues = std::move(*values);
            }
        }
        return keys_.emplace(std::move(keyHeld), std::move(state)).first->second;
    };
    bool parentNew = !missing.empty();
    // With no missing parent, the direct parent may still be one the file created earlier. Then
    // the key cannot be there either, and the read is spared.
    if (missing.empty()) {
        if (const std::size_t end = path.rfind(u'\\'); end != std::u16string_view::npos) {
            const auto parent = keys_.find(Held(path.substr(0, end)));
            parentNew = parent != keys_.end() && !parent->second.before;
        }
    }
    // (The missing parents were looked for above.)
    for (auto end = missing.rbegin(); end != missing.rend(); ++end) add(path.substr(0, *end), Held(path.substr(0, *end)), true);
    return add(path, held, parentNew);
}

// Walks the tree breadth first, spending one unit of the budget on each key read, the deleted key
// included.
TDeletedKey TImportPreview::Counted(std::u16string path)
{
    TDeletedKey deleted{path, 0, 0, false};
    std::deque<std::u16string> pending{std::move(path)};
    while (!pending.empty()) {
        // Tested only while keys are waiting, so a budget that is used up exactly does not mark
        // the count as cut. A key with three childless subkeys needs 4 units; with 2 left, it
        // reports 3 subkeys, the values of two keys, and `countCut`.
        if (countLeft_ == 0) {
            deleted.countCut = true;
            break;
        }
        --countLeft_;
        const std::u16string key = std::move(pending.front());
        pending.pop_front();
        if (const auto values = live_.Values(key)) deleted.values += values->size();
        for (const std::u16string& name : live_.SubkeyNames(key)) {
            // Counted when listed, not when visited, so subkeys still waiting at a cut are
            // included.
            ++deleted.subkeys;
            pending.push_back(key + u'\\' + name);
        }
    }
    return deleted;
}

void TImportPreview::Delete(std::u16string_view path)
{
    // The erasing below may remove the very key this points to.
    current_ = nullptr;
    const std::u16string held = Held(path);
    // This also catches the same key deleted twice, so it is recorded only once.
    if (BelowDeleted(held)) {
        // Below a key already deleted: only what the file created since goes.
        EraseBelow(keys_, held);
        EraseBelow(existing_, held);
        return;
    }
    const auto entry = keys_.find(held);
    // For a key the file has touched, the snapshot decides: one that only the file created is no
    // deletion of anything there now. This has to be settled before the erasing, which invalidates
    // `entry`.
    const bool thereNow = entry != keys_.end() ? entry->second.before
                                               : existing_.count(held) > 0 || live_.Values(path).has_value();
    if (thereNow) deletions_.push_back(Counted(std::u16string(path)));
    EraseBelow(keys_, held);
    EraseBelow(existing_, held);
    // Keeps the rule that no deleted key lies below another, which BelowDeleted depends on.
    EraseBelow(deleted_, held);
    deleted_.emplace(held, std::u16string(path));
}

void TImportPreview::SetValue(std::u16string_view key, std::u16string_view name, std::optional<TRegValue> value)
{
    // The values of a key follow its key line: the key is found once for all of them.
    if (!current_ || currentPath_ != key) {
        // Another spelling of the same key merely takes this way once more; Touch finds the same
        // state by its folded path.
        current_ = &Touch(key);
        currentPath_ = key;
    }
    TKeyState& state = *current_;
    std::u16string folded = FoldedRegName(name);
    // The index is the size before the new slot is appended, so it names that slot. A repeated
    // name reuses its slot: the last line wins, at the place of the first.
    const auto [at, added] = state.byName.try_emplace(std::move(folded), state.touched.size());
    if (added) state.touched.push_back({});
    TTouched& touched = state.touched[at->second];
    touched.deleted = !value;
    // A deletion keeps its name too, because Changes and Missing look it up by that. Its type and
    // data are not used.
    touched.value = value ? std::move(*value) : TRegValue{std::u16string(name), 0, {}};
}

void TImportPreview::Add(const TRegEvent& event)
{
    switch (event.kind) {
    case TRegEventKind::Key: Touch(event.key); break;
    case TRegEventKind::KeyDeletion: Delete(event.key); break;
    case TRegEventKind::Value:
        // Name and data are copied, so the model does not depend on the event after this call.
        SetValue(event.key, event.name,
                 TRegValue{std::u16string(event.name), event.type, std::vector<std::uint8_t>(event.data.begin(), event.data.end())});
        break;
    case TRegEventKind::ValueDeletion: SetValue(event.key, event.name, std::nullopt); break;
    }
}

// The map is sorted by folded path, so the file's order has to be restored. The pointers hold
// until a key is erased from `keys_`.
std::vector<const TImportPreview::TKeyState*> TImportPreview::InOrder() const
{
    std::vector<const TKeyState*> states;
    states.reserve(keys_.size());
    for (const auto& [held, state] : keys_) states.push_back(&state);
    std::sort(states.begin(), states.end(), [](const TKeyState* a, const TKeyState* b) { return a->order < b->order; });
    return states;
}

TImportChanges TImportPreview::Changes() const
{
    TImportChanges changes;
    // A key deleted and then one above it: it goes with the one above.
    for (const TDeletedKey& deleted : deletions_)
        if (deleted_.count(Held(deleted.path))) changes.keysDeleted.push_back(deleted);
    for (const TKeyState* state : InOrder()) {
        // A key deleted and then written again appears both as deleted and as created, and its
        // values as added even where the old data was the same. Value deletions in it have nothing
        // to remove.
        if (!state->before) {
            changes.keysCreated.push_back(state->path);
            for (const TTouched& touched : state->touched)
                if (!touched.deleted) changes.valuesAdded.push_back({state->path, touched.value.name, true});
            continue;
        }
        const auto before = ByName(state->beforeValues);
        for (const TTouched& touched : state->touched) {
            const auto there = before.find(FoldedRegName(touched.value.name));
            const TImportItem item{state->path, touched.value.name, true};
            if (touched.deleted) {
                // Deleting a value that is not there is counted nowhere, not even as unchanged.
                if (there != before.end()) changes.valuesDeleted.push_back(item);
            } else if (there == before.end()) {
                changes.valuesAdded.push_back(item);
            } else if (!SameData(*there->second, touched.value)) {
                changes.valuesChanged.push_back(item);
            } else {
                ++changes.valuesUnchanged;
            }
        }
    }
    return changes;
}

std::vector<TImportItem> TImportPreview::Missing(TLiveRegistry& after) const
{
    std::vector<TImportItem> missing;
    for (const TKeyState* state : InOrder()) {
        const auto values = after.Values(state->path);
        if (!values) {
            // The missing key stands for its values, which are not reported one by one.
            missing.push_back({state->path, {}, false});
            continue;
        }
        const auto now = ByName(*values);
        for (const TTouched& touched : state->touched) {
            const auto there = now.find(FoldedRegName(touched.value.name));
            const bool right = touched.deleted ? there == now.end() : there != now.end() && SameData(*there->second, touched.value);
            if (!right) missing.push_back({state->path, touched.value.name, true});
        }
        // A key the file creates (again) holds only what the file writes into it.
        if (!state->before) {
            // Values the file names were judged above; any other one found here is left over from
            // before.
            for (const TRegValue& value : *values)
                if (!state->byName.count(FoldedRegName(value.name))) missing.push_back({state->path, value.name, true});
        }
        if (state->belowDeleted) {
            // One level is enough: a subkey the file wrote again has its own state with the same
            // flag and is checked in its own turn.
            for (const std::u16string& name : after.SubkeyNames(state->path)) {
                std::u16string sub = state->path + u'\\' + name;
                if (!keys_.count(Held(sub))) missing.push_back({std::move(sub), {}, false});
            }
        }
    }
    // A deleted key the file does not create again is gone.
    for (const auto& [held, path] : deleted_)
        if (!keys_.count(held) && after.Values(path)) missing.push_back({path, {}, false});
    return missing;
}

TImportRead ReadForImport(TByteSource& source, TImportPreview& preview, const std::function<bool()>& keepGoing)
{
    TImportRead read;
    TRegReader reader(source);
    std::size_t events = 0;
    while (const TRegEvent* event = reader.Next()) {
        // Asked at the 4096th event and each multiple, before that event is added. On a cancel the
        // preview holds only part of the file, and `error` keeps its default.
        if (++events % 4096 == 0 && keepGoing && !keepGoing()) {
            read.cancelled = true;
            return read;
        }
        preview.Add(*event);
    }
    // The loop ends the same way at the end of the file and at a fault; only this tells them
    // apart. After a fault the preview holds the lines before it.
    read.error = reader.Error();
    return read;
}

// --- Texts ---------------------------------------------------------------------------------------

namespace {
constexpr std::u16string_view kIndent = u"    ";

std::u16string ItemText(const TImportItem& item)
{
    if (!item.isValue) return item.key;
    return item.key + u": „" + (item.name.empty() ? std::u16string(kDefaultValueCaption) : item.name) + u"“";
}

std::u16string Values(std::size_t n) { return Number(n) + (n == 1 ? u" Wert" : u" Werte"); }

// The first `shown` lines of a list, then how many more there are.
template <typename List, typename Line> std::u16string Listed(const List& list, std::size_t shown, Line line)
{
    std::u16string text;
    for (std::size_t i = 0; i < list.size() && i < shown; ++i) text += std::u16string(kIndent) + line(list[i]) + u"\r\n";
    // With 7 entries and `shown` 5, five lines are followed by a remainder of 2.
    if (list.size() > shown) text += std::u16string(kIndent) + u"… und " + Number(list.size() - shown) + u" weitere\r\n";
    return text;
}

std::u16string DeletedKeyText(const TDeletedKey& key)
{
    // Zero counts mean an empty key only if counting was not cut: with the budget already spent,
    // both are 0 without the key having been read.
    if (key.subkeys == 0 && key.values == 0 && !key.countCut) return key.path + u" (leer)";
    return key.path + u" (mit " + (key.countCut ? u"mindestens " : u"") + Number(key.subkeys) +
           (key.subkeys == 1 ? u" Unterschlüssel" : u" Unterschlüsseln") + u" und " + Number(key.values) +
           (key.values == 1 ? u" Wert)" : u" Werten)");
}

std::u16string Quoted(std::u16string_view file) { return u"„" + std::u16string(file) + u"“"; }
} // namespace

std::u16string ImportQuestion(std::u16string_view file, const TImportChanges& changes, std::size_t shown)
{
    std::u16string text = u"Der Import der Datei " + Quoted(file) + u" ändert die Registry so:\r\n\r\n";
    if (!changes.keysDeleted.empty()) {
        text += u"Achtung! Die Datei löscht " + Number(changes.keysDeleted.size()) + u" Schlüssel mit allem darin:\r\n";
        text += Listed(changes.keysDeleted, shown, DeletedKeyText) + u"\r\n";
    }
    // Adds a titled section with the full count, though only `shown` entries are named; an empty
    // list leaves no trace.
    auto items = [&](std::u16string_view title, const std::vector<TImportItem>& list) {
        if (list.empty()) return;
        text += std::u16string(title) + u": " + Number(list.size()) + u"\r\n" + Listed(list, shown, ItemText);
    };
    if (!changes.keysCreated.empty())
        text += u"Neue Schlüssel: " + Number(changes.keysCreated.size()) + u"\r\n" +
                Listed(changes.keysCreated, shown, [](const std::u16string& key) { return key; });
    items(u"Neue Werte", changes.valuesAdded);
    items(u"Geänderte Werte", changes.valuesChanged);
    items(u"Gelöschte Werte", changes.valuesDeleted);
    if (changes.valuesUnchanged) text += u"Unverändert bleiben " + Values(changes.valuesUnchanged) + u".\r\n";
    text += u"\r\nSoll die Datei jetzt importiert werden?";
    return text;
}

// Does not check that nothing changes: the caller has to make sure of it, for instance with
// `None()`, which leaves unchanged values out of account.
std::u16string ImportChangesNothing(std::u16string_view file, const TImportChanges& changes)
{
    std::u16string text = u"Der Import der Datei " + Quoted(file) + u" würde nichts ändern: ";
    text += changes.valuesUnchanged ? u"die Registry enthält ihre " + Values(changes.valuesUnchanged) + u" schon so."
                                    : std::u16string(u"die Registry enthält ihre Schlüssel schon.");
    return text + u"\r\n\r\nDie Datei wurde nicht importiert.";
}

std::u16string ImportRefused(std::u16string_view file, std::u16string_view reason)
{
    return u"Die Datei " + Quoted(file) + u" kann nicht importiert werden!\r\n\r\n" + std::u16string(reason) +
           u"\r\n\r\nSie wurde nicht an den Registry-Editor übergeben; die Registry bleibt unverändert.";
}

std::u16string ImportDone(std::u16string_view file) { return u"Die Datei " + Quoted(file) + u" wurde importiert."; }

std::u16string ImportIncomplete(std::u16string_view file, const std::vector<TImportItem>& missing, std::size_t shown)
{
    // The number covers all missing items, while the list below it stops at `shown`.
    return u"Die Datei " + Quoted(file) + u" wurde nicht vollständig importiert!\r\n\r\nNicht wie in der Datei: " +
           Number(missing.size()) + u"\r\n" + Listed(missing, shown, ItemText);
}
