// libFuzzer target for the catalogue files. The input is split at bytes 0xFF into up to nine
// files (missing when fewer); a key "exists" when its path has an even length. The pairing must
// account for every line, no line may hold a line end or exceed the limit, and the admitted
// entries must number the key list exactly. The key list's merging into Keys values is checked
// on the same paths.
#include "wizard/Catalogue.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

std::size_t CountLines(std::string_view bytes)
{
    std::size_t lines = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        if (bytes[i] == '\r' || bytes[i] == '\n') ++lines;
    }
    const char last = bytes.empty() ? '\n' : bytes.back();
    return lines + (last != '\r' && last != '\n' ? 1 : 0);
}

void CheckFile(std::string_view bytes)
{
    const std::vector<TCataloguePair> pairs = ParseCatalogueFile(bytes);
    const std::size_t lines = CountLines(bytes.substr(0, kMaxFileBytes));
    Require(pairs.size() == (lines + 1) / 2);
    for (const TCataloguePair& p : pairs) {
        for (const std::string* s : {&p.name, &p.path}) {
            Require(s->size() <= kMaxLineBytes);
            Require(s->find_first_of("\r\n") == std::string::npos);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::map<std::u16string, std::string> files;
    std::size_t at = 0;
    for (const TCatalogueCategory& c : kCatalogueFiles) {
        if (at > input.size()) break;
        std::size_t end = input.find('\xff', at);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view file = input.substr(at, end - at);
        CheckFile(file);
        files[std::u16string(c.file)] = std::string(file);
        at = end + 1;
    }

    TCatalogueSource source{[&](std::u16string_view file) -> std::optional<std::string> {
                                const auto it = files.find(std::u16string(file));
                                if (it == files.end()) return std::nullopt;
                                return it->second;
                            },
                            Latin1ToUtf16, [](std::u16string_view path) { return !path.empty() && path.size() % 2 == 0; }};
    const TCatalogue cat = LoadCatalogue(source);
    Require(cat.entries.size() == cat.keyList.size());
    Require(cat.failedFile.has_value() == (files.size() < 9));
    int previousCategory = 9;
    std::vector<TKeyValue> rows;
    for (std::size_t i = 0; i < cat.entries.size(); ++i) {
        const TCatalogueEntry& e = cat.entries[i];
        Require(e.index == static_cast<int>(i) && cat.keyList[i] == e.path && !e.path.empty());
        Require(e.category <= previousCategory && e.category >= 0);
        previousCategory = e.category;
        const int found = KeyListIndexOf(cat.keyList, e.path);
        Require(found >= 0 && found <= e.index && SameKeyPath(cat.keyList[static_cast<std::size_t>(found)], e.path));
        rows.push_back({e.path, e.path.size() % 4 == 0});
    }
    const std::vector<TKeyValue> values = KeysToStore(rows);
    Require(values.size() <= rows.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = i + 1; j < values.size(); ++j) Require(UpperKeyText(values[i].path) != UpperKeyText(values[j].path));
    return 0;
}
