#include "store/SettingsRules.h"

#include "common/Text.h"

#include <algorithm>

std::vector<std::u16string> LoadHistory(const std::function<std::optional<std::u16string>(const std::u16string&)>& lookup)
{
    std::vector<std::u16string> list;
    for (int i = 0; i < kHistoryMax; ++i) {
        if (auto value = lookup(IntToText(i))) list.push_back(std::move(*value));
    }
    return list;
}

std::vector<std::pair<std::u16string, std::u16string>> HistoryToStore(const std::vector<std::u16string>& list)
{
    std::vector<std::pair<std::u16string, std::u16string>> values;
    const std::size_t count = std::min<std::size_t>(list.size(), kHistoryMax);
    for (std::size_t i = 0; i < count; ++i) values.emplace_back(IntToText(static_cast<std::int64_t>(i)), list[i]);
    return values;
}
