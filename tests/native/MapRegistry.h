#pragma once
// A registry made of a map, for the portable readers of the registry now (compare, look before
// an import).
#include "export/RegCompare.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Values as the registry holds them.
inline TRegValue Dword(std::u16string name, std::uint8_t low) { return {std::move(name), 4, {low, 0, 0, 0}}; }
inline TRegValue Text(std::u16string name, std::u16string_view text, bool nul = true)
{
    TRegValue value{std::move(name), 1, {}};
    for (char16_t c : text) {
        value.data.push_back(static_cast<std::uint8_t>(c & 0xFF));
        value.data.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (nul) value.data.insert(value.data.end(), {0, 0});
    return value;
}

// Keys by path as the registry would name them; lookups ignore letter case as the registry does.
class MapRegistry : public TLiveRegistry {
public:
    std::map<std::u16string, std::vector<TRegValue>> keys;

    std::optional<std::vector<TRegValue>> Values(std::u16string_view path) override
    {
        for (const auto& [p, values] : keys)
            if (SameRegName(p, path)) return values;
        return std::nullopt;
    }
    std::vector<std::u16string> SubkeyNames(std::u16string_view path) override
    {
        std::vector<std::u16string> names;
        for (const auto& [p, values] : keys) {
            if (p.size() <= path.size() + 1 || !SameRegName(std::u16string_view(p).substr(0, path.size()), path) ||
                p[path.size()] != u'\\')
                continue;
            const std::u16string rest = p.substr(path.size() + 1);
            if (rest.find(u'\\') == std::u16string::npos) names.push_back(rest);
        }
        return names;
    }
};
