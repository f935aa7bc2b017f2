// libFuzzer target for the address box of the registry browser. The input (UTF-8) is a typed
// address; split at bytes 0xFF (before decoding) it is also a history of earlier addresses, the
// first piece being the text of "GoTo".
//
// A navigation plan names a root only when the address holds that root's name, and its parts
// are the address's own names after the root; the history after "GoTo" keeps every entry once,
// starts with one equal to the text and grows only when none was; the existence test opens a
// path taken from the address below the root its beginning names.
#include "browser/BrowsePath.h"
#include "common/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
void Require(bool condition)
{
    if (!condition) std::abort();
}

bool EndsWith(const std::u16string& text, const std::u16string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void CheckPlan(const std::u16string& address)
{
    const TBrowsePlan plan = PlanBrowse(address);
    if (!plan.root) return;
    Require(*plan.root >= 0 && *plan.root < 5);
    Require(UpperAZ(address).find(UpperAZ(kRootNames[*plan.root])) != std::u16string::npos);
    std::u16string joined;
    for (const std::u16string& part : plan.parts) {
        Require(part.find(u'\\') == std::u16string::npos);
        joined += u'\\' + part;
    }
    Require(EndsWith(address, joined));
}

void CheckHistory(const std::vector<std::u16string>& history, const std::u16string& text)
{
    const std::vector<std::u16string> after = HistoryAfterGoTo(history, text);
    const bool known = std::any_of(history.begin(), history.end(), [&](const auto& h) { return SameAZ(h, text); });
    Require(after.size() == history.size() + (known ? 0 : 1));
    Require(!after.empty() && SameAZ(after.front(), text));
    std::vector<std::u16string> before = history, now = after;
    if (!known) before.push_back(text);
    std::sort(before.begin(), before.end());
    std::sort(now.begin(), now.end());
    Require(before == now);
}

void CheckExists(const std::u16string& address)
{
    const auto query = KeyExistsQuery(address);
    if (!query) return;
    Require(query->root >= 0 && query->root < 5);
    Require(UpperAZ(address).rfind(UpperAZ(kRootNames[query->root]), 0) == 0);
    Require(EndsWith(address, query->path));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::u16string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0xFF) {
            pieces.push_back(Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data + start), i - start)));
            start = i + 1;
        }
    }
    const std::u16string& address = pieces.front();
    CheckPlan(address);
    CheckExists(address);
    CheckHistory(std::vector<std::u16string>(pieces.begin() + 1, pieces.end()), address);
    return 0;
}
