#include "export/RegBackup.h"

#include <unordered_map>
#include <utility>

TRegFileContents ReadRegFile(TByteSource& source, const std::function<bool()>& keepGoing,
                             const std::function<void(std::size_t)>& progress)
{
    TRegFileContents contents;
    std::unordered_map<std::u16string, std::size_t> index;
    TRegReader reader(source);
    std::size_t events = 0;
    std::size_t current = SIZE_MAX; // the key the values belong to
    while (const TRegEvent* event = reader.Next()) {
        if (++events % 4096 == 0) {
            if (progress) progress(events);
            if (keepGoing && !keepGoing()) {
                contents.cancelled = true;
                return contents;
            }
        }
        switch (event->kind) {
        case TRegEventKind::Key: {
            auto [at, added] = index.try_emplace(FoldedRegName(event->key), contents.keys.size());
            if (added) contents.keys.push_back({std::u16string(event->key), {}});
            current = at->second;
            break;
        }
        case TRegEventKind::KeyDeletion:
            contents.deletedKeys.emplace_back(event->key);
            current = SIZE_MAX;
            break;
        case TRegEventKind::Value:
            if (current == SIZE_MAX) break; // the parser refuses a value without a key
            contents.keys[current].values.push_back(
                {std::u16string(event->name), event->type, std::vector<std::uint8_t>(event->data.begin(), event->data.end())});
            ++contents.valueCount;
            break;
        case TRegEventKind::ValueDeletion:
            contents.deletedValues.push_back({std::u16string(event->key), std::u16string(event->name)});
            break;
        }
    }
    contents.error = reader.Error();
    if (progress) progress(events);
    return contents;
}

TRegCompare CompareOfFile(const TRegFileContents& contents)
{
    TRegCompare compare;
    for (const TRegKeyValues& key : contents.keys) compare.AddBackupKey(key);
    return compare;
}
