/*
 * Works out, from a parsed .reg file alone, which keys a restore deletes and what the registry
 * must hold afterwards, and builds the names and texts around it. PlanKeyRestore checks the chosen
 * keys, or those of RestoreTopKeys when none is chosen, and makes a plan that serves both as
 * content of the import file and as measure for the comparison after it. Sets of folded paths do
 * the lookups, while the plan keeps the paths as spelled. UndoFileName and UndoFileTime must
 * change together, as one reads the pattern the other writes.
 */
#include "export/RestoreRules.h"

#include "common/Text.h"
#include "export/KeyPath.h"

#include <unordered_set>

namespace {

// Upper-cases a to z and the Latin-1 letters E0 to FE, so "é" (E9) becomes "É" (C9). F7 is the
// division sign, which has no capital; other characters stay as they are.
std::u16string Folded(std::u16string_view text)
{
    std::u16string folded(text);
    for (char16_t& c : folded) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c = static_cast<char16_t>(c - 0x20);
    }
    return folded;
}

std::u16string_view Parent(std::u16string_view path)
{
    const std::size_t slash = path.rfind(u'\\');
    return slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash);
}

// A key below a restored one goes to the editor inside "[...]": no empty name, which would make
// the editor read another path.
bool WellFormedBelow(std::u16string_view path)
{
    return !path.empty() && path.back() != u'\\' && path.find(u"\\\\") == std::u16string_view::npos;
}

void AppendTwoDigits(std::u16string& out, int n)
{
    out += static_cast<char16_t>(u'0' + n / 10 % 10);
    out += static_cast<char16_t>(u'0' + n % 10);
}

} // namespace

bool IsAtOrBelow(std::u16string_view path, std::u16string_view top)
{
    if (path.size() < top.size() || !SameRegName(path.substr(0, top.size()), top)) return false;
    // The name must end where top ends: "HKEY_CURRENT_USER\Software" starts with
    // "HKEY_CURRENT_USER\Soft" but has a "w" there instead of a backslash, so it is not below it.
    return path.size() == top.size() || path[top.size()] == u'\\';
}

std::vector<std::u16string> RestoreTopKeys(const TRegFileContents& contents)
{
    // Held and deleted keys in the order of the file cannot be told from the contents (they are
    // kept apart): held keys first, then the deleted ones.
    std::unordered_set<std::u16string> all;
    for (const TRegKeyValues& key : contents.keys) all.insert(Folded(key.path));
    for (const std::u16string& key : contents.deletedKeys) all.insert(Folded(key));
    const auto top = [&](std::u16string_view path) {
        // Looks at all ancestors, not just the direct parent: with A and A\B\C in the file but not
        // A\B, the key A\B\C still belongs to A.
        for (std::u16string_view up = Parent(path); !up.empty(); up = Parent(up))
            if (all.count(Folded(up))) return false;
        return true;
    };
    std::vector<std::u16string> tops;
    std::unordered_set<std::u16string> seen;
    for (const TRegKeyValues& key : contents.keys)
        if (top(key.path) && seen.insert(Folded(key.path)).second) tops.push_back(key.path);
    for (const std::u16string& key : contents.deletedKeys)
        if (top(key) && seen.insert(Folded(key)).second) tops.push_back(key);
    return tops;
}

TKeyRestorePlan PlanKeyRestore(const TRegFileContents& contents, const std::vector<std::u16string>& chosen)
{
    TKeyRestorePlan plan;
    // Clears what was planned so far, so a problem never comes with half a plan.
    const auto refuse = [&plan](std::u16string problem) {
        plan = {};
        plan.problem = std::move(problem);
        return plan;
    };
    std::unordered_set<std::u16string> held, deleted;
    for (const TRegKeyValues& key : contents.keys) held.insert(Folded(key.path));
    for (const std::u16string& key : contents.deletedKeys) deleted.insert(Folded(key));

    std::vector<std::u16string> wanted = chosen.empty() ? RestoreTopKeys(contents) : chosen;
    if (wanted.empty()) return refuse(u"Die Datei enthält keine Schlüssel.");
    for (const std::u16string& key : wanted) {
        if (const auto problem = KeyPathProblem(key)) return refuse(*problem);
        if (!held.count(Folded(key)) && !deleted.count(Folded(key)))
            return refuse(FormatText(u"Der Schlüssel „%s“ ist nicht in der Datei enthalten.", u"%s", key));
    }
    // A key below another chosen one is restored with it.
    for (const std::u16string& key : wanted) {
        bool covered = false;
        // The length test keeps a key from covering itself or a repeat in other case; repeats are
        // dropped by the check after it. From A\b, A and a\B only A is left.
        for (const std::u16string& other : wanted)
            covered = covered || (other.size() < key.size() && IsAtOrBelow(key, other));
        bool twice = false;
        for (const std::u16string& done : plan.keys) twice = twice || SameRegName(done, key);
        if (!covered && !twice) plan.keys.push_back(key);
    }

    std::unordered_set<std::u16string> written;
    for (const std::u16string& top : plan.keys) {
        const std::size_t first = plan.written.size();
        for (const TRegKeyValues& key : contents.keys) {
            if (!IsAtOrBelow(key.path, top)) continue;
            if (!WellFormedBelow(key.path))
                return refuse(FormatText(u"Der Schlüsselpfad „%s“ enthält einen leeren Schlüsselnamen.", u"%s", key.path));
            plan.written.push_back(key);
            written.insert(Folded(key.path));
        }
        // The file holds nothing at or below this key, so it only deletes it. With "[-A]" and
        // "[A\B]" something was written, so A does not come here but is added below as a key on
        // the way.
        if (plan.written.size() == first) {
            plan.deleted.push_back(top);
            continue;
        }
        // The keys on the way that the import creates without the file naming them.
        const std::size_t end = plan.written.size();
        // end is fixed beforehand, so added parents are not walked themselves. For the top A and a
        // file with A\x\y and A\x\z, the first adds A\x and A; the second finds A\x in the set and
        // stops, as the way up from there is covered. With these entries the comparison expects
        // the keys the import creates.
        for (std::size_t i = first; i < end; ++i) {
            for (std::u16string_view up = Parent(plan.written[i].path); up.size() >= top.size(); up = Parent(up)) {
                if (!written.insert(Folded(up)).second) break;
                plan.written.push_back({std::u16string(up), {}});
            }
        }
    }
    return plan;
}

std::u16string UndoFileName(const TLocalTime& time, std::u16string_view firstKey, std::size_t moreKeys)
{
    std::u16string name = IntToText(time.Date.Year) + u"-";
    AppendTwoDigits(name, time.Date.Month);
    name += u'-';
    AppendTwoDigits(name, time.Date.Day);
    name += u' ';
    AppendTwoDigits(name, time.Hour);
    name += u'-';
    AppendTwoDigits(name, time.Minute);
    name += u'-';
    AppendTwoDigits(name, time.Second);
    name += u' ';
    constexpr std::size_t kKeyUnits = 120;
    std::u16string key;
    for (char16_t c : firstKey) {
        // A pair that starts as the 120th unit is kept whole, so the key part can reach 121 units.
        if (key.size() >= kKeyUnits && !(c >= 0xDC00 && c <= 0xDFFF)) break; // never half a surrogate pair
        key += (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) ? u'_' : c;
    }
    name += key;
    if (moreKeys > 0) name += u" (+" + IntToText(static_cast<std::int64_t>(moreKeys)) + u")";
    return name + u".reg";
}

std::optional<TLocalTime> UndoFileTime(std::u16string_view name)
{
    // "yyyy-mm-dd hh-nn-ss " and at least one character before ".reg".
    constexpr std::u16string_view kPattern = u"0000-00-00 00-00-00 ";
    // 20 characters of pattern, at least one of the key and 4 of ".reg" make 25 the shortest name;
    // the index accesses below rely on it.
    if (name.size() < kPattern.size() + 5) return std::nullopt;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        // A 0 in the pattern stands for any digit; the other characters must match exactly.
        const bool digit = kPattern[i] == u'0';
        if (digit ? !(name[i] >= u'0' && name[i] <= u'9') : name[i] != kPattern[i]) return std::nullopt;
    }
    if (!SameRegName(name.substr(name.size() - 4), u".reg")) return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t digits) {
        int n = 0;
        for (std::size_t i = 0; i < digits; ++i) n = n * 10 + (name[at + i] - u'0');
        return n;
    };
    TLocalTime time;
    time.Date = {number(0, 4), number(5, 2), number(8, 2)};
    time.Hour = number(11, 2);
    time.Minute = number(14, 2);
    time.Second = number(17, 2);
    // The month is tested first, so DaysInMonth only gets 1 to 12. A name with 2023-02-30 fits the
    // pattern but is refused here.
    if (time.Date.Month < 1 || time.Date.Month > 12 || time.Date.Day < 1 ||
        time.Date.Day > DaysInMonth(time.Date.Year, time.Date.Month) || time.Hour > 23 || time.Minute > 59 || time.Second > 59)
        return std::nullopt;
    return time;
}

std::u16string KeysText(const std::vector<std::u16string>& keys)
{
    if (keys.size() == 1) return keys.front();
    std::u16string text = IntToText(static_cast<std::int64_t>(keys.size())) + u" Schlüssel";
    if (keys.empty()) return text;
    text += u" (" + keys.front();
    if (keys.size() > 1) text += u", …";
    return text + u")";
}

std::u16string RestoreQuestion(std::u16string_view file, const std::vector<std::u16string>& keys)
{
    // No keys means all top keys, as in PlanKeyRestore; KeysText would say "0 Schlüssel".
    const std::u16string what = keys.empty() ? std::u16string(u"alle Schlüssel") : KeysText(keys);
    return u"Sollen " + what + u" genau so wiederhergestellt werden, wie „" + std::u16string(file) +
           u"“ sie enthält? Was seitdem hinzugekommen ist, wird dabei entfernt. Der jetzige Stand wird vorher in "
           u"einer Rückgängig-Datei gesichert.";
}
