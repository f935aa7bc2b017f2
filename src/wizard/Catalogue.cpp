#include "wizard/Catalogue.h"

const TCatalogueCategory& CatalogueCategory(int index)
{
    for (const TCatalogueCategory& c : kCatalogueFiles)
        if (c.index == index) return c;
    return kCatalogueFiles[0];
}

std::vector<TCataloguePair> ParseCatalogueFile(std::string_view bytes)
{
    if (bytes.size() > kMaxFileBytes) bytes = bytes.substr(0, kMaxFileBytes);
    std::vector<TCataloguePair> pairs;
    std::size_t at = 0;
    bool nameLine = true;
    while (at < bytes.size()) {
        std::size_t end = at;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        const std::string_view line = bytes.substr(at, end - at);
        const bool cut = line.size() > kMaxLineBytes;
        const std::string text(line.substr(0, kMaxLineBytes));
        if (nameLine) {
            pairs.push_back({text, {}, !cut});
        } else {
            pairs.back().path = text;
            pairs.back().complete = pairs.back().complete && !cut;
        }
        nameLine = !nameLine;
        at = end;
        if (at < bytes.size() && bytes[at] == '\r') ++at;
        if (at < bytes.size() && bytes[at] == '\n' && (at == end || bytes[at - 1] == '\r')) ++at;
    }
    return pairs;
}

TCatalogue LoadCatalogue(const TCatalogueSource& source)
{
    TCatalogue catalogue;
    int counter = 0;
    for (const TCatalogueCategory& category : kCatalogueFiles) {
        const std::optional<std::string> bytes = source.read(category.file);
        if (!bytes) {
            catalogue.failedFile = std::u16string(category.file);
            break;
        }
        for (const TCataloguePair& pair : ParseCatalogueFile(*bytes)) {
            if (!pair.complete || pair.path.empty()) continue;
            std::u16string path = source.decode(pair.path);
            if (!source.keyExists(path)) continue;
            catalogue.entries.push_back({category.index, source.decode(pair.name), path, counter});
            catalogue.keyList.push_back(std::move(path));
            ++counter;
        }
    }
    return catalogue;
}

std::u16string Latin1ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
}

std::u16string UpperKeyText(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out) {
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 0x20);
    }
    return out;
}

namespace {
std::u16string KeyPathForm(std::u16string_view path)
{
    std::u16string out = UpperKeyText(path);
    if (out.empty() || out.back() != u'\\') out += u'\\';
    return out;
}
} // namespace

bool SameKeyPath(std::u16string_view a, std::u16string_view b) { return KeyPathForm(a) == KeyPathForm(b); }

int KeyListIndexOf(const std::vector<std::u16string>& keyList, std::u16string_view path)
{
    const std::u16string wanted = UpperKeyText(path);
    for (std::size_t i = 0; i < keyList.size(); ++i)
        if (UpperKeyText(keyList[i]) == wanted) return static_cast<int>(i);
    return -1;
}

std::vector<TKeyValue> KeysToStore(const std::vector<TKeyValue>& rows)
{
    std::vector<TKeyValue> values;
    std::vector<std::u16string> upper;
    for (const TKeyValue& row : rows) {
        const std::u16string key = UpperKeyText(row.path);
        std::size_t i = 0;
        while (i < upper.size() && upper[i] != key) ++i;
        if (i == upper.size()) {
            values.push_back(row);
            upper.push_back(key);
        } else {
            values[i].recursive = row.recursive;
        }
    }
    return values;
}
