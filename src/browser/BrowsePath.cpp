/*
 * Turns address-box text into data the browser acts on, touching neither registry nor window.
 * PlanBrowse and KeyExistsQuery both answer with an index into kRootNames, which the browser
 * applies to its own root lists, so their orders must agree. Names are compared through UpperAZ,
 * while results keep the letters as given.
 */
#include "browser/BrowsePath.h"

std::u16string UpperAZ(std::u16string_view text)
{
    std::u16string upper(text);
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return upper;
}

bool SameAZ(std::u16string_view a, std::u16string_view b) { return a.size() == b.size() && UpperAZ(a) == UpperAZ(b); }

TBrowsePlan PlanBrowse(std::u16string_view keyName)
{
    std::vector<std::u16string> parts;
    // Even empty text yields one part, so parts[0] below exists.
    for (std::size_t start = 0;;) {
        const std::size_t end = keyName.find(u'\\', start);
        parts.emplace_back(keyName.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
    std::size_t first = 0;
    if (UpperAZ(parts[0]) == u"ARBEITSPLATZ") first = 1;
    TBrowsePlan plan;
    if (first >= parts.size()) return plan;
    for (int root = 0; root < 5; ++root) {
        if (UpperAZ(parts[first]) == kRootNames[root]) {
            plan.root = root;
            // "Arbeitsplatz\HKEY_USERS\Abc" has first = 1 and gives root 3 with the single part
            // "Abc".
            plan.parts.assign(parts.begin() + static_cast<std::ptrdiff_t>(first) + 1, parts.end());
            break;
        }
    }
    return plan;
}

std::vector<std::u16string> HistoryAfterGoTo(std::vector<std::u16string> history, std::u16string_view text)
{
    bool found = false;
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (!SameAZ(history[i], text)) continue;
        std::u16string entry = std::move(history[i]);
        // Moving entry i to the front shifts only the entries before it, so the loop skips none;
        // of several equal entries the last ends on top.
        history.erase(history.begin() + static_cast<std::ptrdiff_t>(i));
        history.insert(history.begin(), std::move(entry));
        found = true;
    }
    if (!found) history.insert(history.begin(), std::u16string(text));
    return history;
}

std::optional<TKeyExistsQuery> KeyExistsQuery(std::u16string_view keyStr)
{
    // The registry would read the path only up to a NUL and test another key (a damaged catalogue
    // line would pass for the key its garbage begins with).
    if (keyStr.find(u'\0') != std::u16string_view::npos) return std::nullopt;
    const std::u16string upper = UpperAZ(keyStr);
    for (int root = 0; root < 5; ++root) {
        if (upper.compare(0, kRootNames[root].size(), kRootNames[root]) != 0) continue;
        const std::size_t slash = keyStr.find(u'\\');
        // "hkey_users\Abc" gives root 3 and "\Abc", cut from keyStr because upper has lost the
        // letter case.
        return TKeyExistsQuery{root, std::u16string(slash == std::u16string_view::npos ? keyStr : keyStr.substr(slash))};
    }
    return std::nullopt;
}
