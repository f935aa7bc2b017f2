#include "export/ExportFidelity.h"

#include "export/RegParse.h"

#include <algorithm>

namespace {
constexpr std::uint32_t kRegSz = 1, kRegExpandSz = 2, kRegDword = 4;
} // namespace

std::optional<TUnfaithfulKind> UnfaithfulKind(std::uint32_t type, const std::vector<std::uint8_t>& data)
{
    if (type == kRegDword) return data.size() == 4 ? std::nullopt : std::optional(TUnfaithfulKind::DwordSize);
    if (type != kRegSz && type != kRegExpandSz) return std::nullopt;
    if (data.size() % 2 != 0 || data.size() < 2) return TUnfaithfulKind::NotOneNul;
    const auto nulAt = [&data](std::size_t unit) { return data[2 * unit] == 0 && data[2 * unit + 1] == 0; };
    std::size_t units = data.size() / 2;
    if (!nulAt(units - 1)) {
        for (std::size_t i = 0; i < units; ++i)
            if (nulAt(i)) return TUnfaithfulKind::NulInside;
        return TUnfaithfulKind::NotOneNul;
    }
    std::size_t trailing = 0;
    while (units > 0 && nulAt(units - 1)) --units, ++trailing;
    for (std::size_t i = 0; i < units; ++i)
        if (nulAt(i)) return TUnfaithfulKind::NulInside;
    return trailing == 1 ? std::nullopt : std::optional(TUnfaithfulKind::NotOneNul);
}

std::vector<TUnfaithfulValue> UnfaithfulValues(TByteSource& file, TLiveRegistry& live)
{
    std::vector<TUnfaithfulValue> found;
    // The current key's live values of an unfaithful kind, each until the file has given it.
    std::vector<std::pair<TRegValue, TUnfaithfulKind>> suspects;
    std::u16string key;
    TRegReader reader(file);
    while (const TRegEvent* event = reader.Next()) {
        if (event->kind == TRegEventKind::Key) {
            suspects.clear();
            key.assign(event->key);
            for (TRegValue& value : live.Values(key).value_or(std::vector<TRegValue>{}))
                if (const auto kind = UnfaithfulKind(value.type, value.data)) suspects.emplace_back(std::move(value), *kind);
            continue;
        }
        if (event->kind != TRegEventKind::Value || suspects.empty()) continue;
        const auto suspect = std::find_if(suspects.begin(), suspects.end(),
                                          [event](const auto& s) { return SameRegName(s.first.name, event->name); });
        if (suspect == suspects.end()) continue;
        const TRegValue& now = suspect->first;
        if (now.type != event->type || !std::equal(now.data.begin(), now.data.end(), event->data.begin(), event->data.end()))
            found.push_back({key, now.name, suspect->second});
        suspects.erase(suspect);
    }
    return found;
}

std::u16string UnfaithfulKindText(TUnfaithfulKind kind)
{
    switch (kind) {
    case TUnfaithfulKind::NulInside: return u"Text mit NUL-Zeichen im Inneren";
    case TUnfaithfulKind::NotOneNul: return u"Text nicht mit genau einem NUL-Zeichen beendet";
    case TUnfaithfulKind::DwordSize: break;
    }
    return u"DWORD-Wert nicht 4 Bytes lang";
}
