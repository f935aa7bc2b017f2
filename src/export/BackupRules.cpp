/*
 * Builds the file names, path checks and German messages of a backup run from text alone; it reads
 * no disk and keeps no state between calls. AddDateTarget fixes the form of a dated name.
 * OwnDatedBackups gets the job's base name by calling it with a default stamp and cutting that off
 * again, and RetentionSurplus drops the newest entries of the resulting list. TargetTextProblem
 * calls IsFullPath first, because its later steps rely on what a full path guarantees. The
 * messages that name keys or values go through OneLine last.
 */
#include "export/BackupRules.h"

#include "common/Text.h"

#include <algorithm>

namespace {
constexpr std::u16string_view kRegExtension = u".reg";

// Pads with zeros on the left and never shortens: Digits(7, 2) gives "07", while a five-digit year
// stays five digits long.
std::u16string Digits(int value, std::size_t width)
{
    std::u16string text = IntToText(value);
    if (text.size() < width) text.insert(0, width - text.size(), u'0');
    return text;
}
} // namespace

std::u16string AddDateTarget(std::u16string_view saveTo, const TRunStamp& stamp)
{
    std::u16string target(saveTo);
    // The length test comes first, as the subtraction would wrap round for a path shorter than
    // four characters.
    if (target.size() >= kRegExtension.size() &&
        std::u16string_view(target).substr(target.size() - kRegExtension.size()) == kRegExtension)
        target.resize(target.size() - kRegExtension.size());
    // With "C:\b\a.reg" and 5 March 2024, 7:09, the result is "C:\b\a 2024-03-05 07-09.reg". Fixed
    // widths with the largest unit first make text order equal to time order, which the sort in
    // OwnDatedBackups needs. The time takes a dash because a file name cannot hold a colon.
    target += u' ';
    target += Digits(stamp.Year, 4) + u"-" + Digits(stamp.Month, 2) + u"-" + Digits(stamp.Day, 2);
    target += u' ';
    target += Digits(stamp.Hour, 2) + u"-" + Digits(stamp.Minute, 2);
    target += kRegExtension;
    return target;
}

std::vector<std::u16string> OwnDatedBackups(std::u16string_view saveTo, const std::vector<std::u16string>& names)
{
    // The file part of the dated target, without its stamp and extension: what every dated file
    // of the job begins with.
    const std::u16string dated = AddDateTarget(saveTo, TRunStamp{});
    // Must change together with the format in AddDateTarget and with kShape below; the default
    // stamp has a four-digit year and so fills exactly these 16 characters.
    constexpr std::size_t kStamp = 16; // "yyyy-mm-dd hh-nn"
    const std::size_t slash = dated.find_last_of(u"\\/");
    // For "C:\b\a.reg" the dated path has 27 characters and the file part starts at 5, so 27 - 16
    // - 4 - 5 = 2 characters remain: "a ". The blank belongs to the base, which keeps the files of
    // a job "ab" out of the list of job "a".
    const std::u16string base = dated.substr(slash == std::u16string::npos ? 0 : slash + 1,
                                             dated.size() - kStamp - kRegExtension.size() -
                                                 (slash == std::u16string::npos ? 0 : slash + 1));
    // Folds ASCII letters only, so names that differ in the case of an umlaut do not match.
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
    const auto sameBase = [&](std::u16string_view name) {
        if (name.size() < base.size()) return false;
        for (std::size_t i = 0; i < base.size(); ++i)
            if (fold(name[i]) != fold(base[i])) return false;
        return true;
    };
    // Tests the shape, not the calendar: "2024-99-99 99-99" passes. It reads 16 characters without
    // a length check, so the caller must have made sure of them.
    const auto isStamp = [](std::u16string_view stamp) {
        static constexpr std::u16string_view kShape = u"dddd-dd-dd dd-dd";
        for (std::size_t i = 0; i < kShape.size(); ++i) {
            const bool digit = stamp[i] >= u'0' && stamp[i] <= u'9';
            if (kShape[i] == u'd' ? !digit : stamp[i] != kShape[i]) return false;
        }
        return true;
    };
    std::vector<std::pair<std::u16string, std::u16string>> own; // stamp, name
    for (const std::u16string& name : names) {
        // The exact length is tested first, which keeps the cuts and the index accesses below in
        // range.
        if (name.size() != base.size() + kStamp + kRegExtension.size() || !sameBase(name)) continue;
        const std::u16string_view rest = std::u16string_view(name).substr(base.size());
        if (!isStamp(rest.substr(0, kStamp)) || rest.substr(kStamp) != kRegExtension) continue;
        own.emplace_back(std::u16string(rest.substr(0, kStamp)), name);
    }
    // Descending text order is newest first. Names with the same stamp, differing only in letter
    // case, come in no fixed order.
    std::sort(own.begin(), own.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::u16string> newestFirst;
    for (auto& [stamp, name] : own) newestFirst.push_back(std::move(name));
    return newestFirst;
}

std::vector<std::u16string> RetentionSurplus(std::u16string_view saveTo, const std::vector<std::u16string>& names, int keep)
{
    // Must precede the cast below, which would turn a negative number into a huge one.
    if (keep <= 0) return {};
    std::vector<std::u16string> own = OwnDatedBackups(saveTo, names);
    // Without this return, begin() + keep could lie past the end. With five backups and keep = 3,
    // the first three are erased and the two oldest are returned.
    if (own.size() <= static_cast<std::size_t>(keep)) return {};
    own.erase(own.begin(), own.begin() + keep);
    return own;
}

std::u16string TempExportFileName(std::size_t index)
{
    return u"REGEXP" + IntToText(static_cast<std::int64_t>(index)) + u".tmp";
}

// The suffix follows the whole name, so a file left over from a dated run fails the length test in
// OwnDatedBackups and is not counted as a backup.
std::u16string NewExportPath(std::u16string_view target) { return std::u16string(target) + u".tessarel-neu"; }

std::u16string FolderOf(std::u16string_view path)
{
    // "C:\a.reg" gives "C:" without its backslash, so a caller has to put one back before adding a
    // file name.
    const auto slash = path.find_last_of(u"\\/");
    if (slash == std::u16string_view::npos) return {};
    return std::u16string(path.substr(0, slash));
}

std::u16string TrimControl(std::u16string_view text)
{
    // Both ends move inwards and stop where they meet, so a text of blanks alone gives an empty
    // string.
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && text[first] <= u' ') ++first;
    while (last > first && text[last - 1] <= u' ') --last;
    return std::u16string(text.substr(first, last - first));
}

std::optional<bool> ProgressVisibility(std::optional<int> windowState, bool mainWindowVisible)
{
    // An absent setting is treated as 1, so the progress window then follows the main window.
    switch (windowState.value_or(1)) {
    case 0: return false;
    case 1: return mainWindowVisible;
    case 2: return true;
    default: return std::nullopt;
    }
}

bool IsFullPath(std::u16string_view path)
{
    auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    // The separator after the colon is required: "C:x.reg" depends on the current folder of drive
    // C.
    if (path.size() >= 3 && letter(path[0]) && path[1] == u':' && separator(path[2])) return true;
    // \\server\share\...: a server name and a share name, neither empty.
    if (path.size() < 5 || !separator(path[0]) || !separator(path[1])) return false;
    // Finds the separator that ends the server name. For "\\s\x" it is at 3; a position of 2 would
    // mean an empty server name, and another separator right after it an empty share name.
    const std::size_t share = path.find_first_of(u"\\/", 2);
    return share != std::u16string_view::npos && share > 2 && share + 1 < path.size() && !separator(path[share + 1]);
}

namespace {
// "CON", "nul", "Com1" ...: names Windows gives its devices in every folder, with any extension
// and trailing dots or blanks.
bool IsDeviceName(std::u16string_view name)
{
    // Cuts at the first dot, so "NUL.tar.reg" is judged as "NUL"; without a dot, npos takes the
    // whole name.
    const std::size_t dot = name.find(u'.');
    std::u16string base(name.substr(0, dot));
    while (!base.empty() && (base.back() == u' ' || base.back() == u'.')) base.pop_back();
    for (char16_t& c : base)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
        if (base == device) return true;
    // The size test makes base[3] valid and limits the match to one digit: "COM1" is a device
    // here, "COM10" is not.
    return base.size() == 4 && (base.starts_with(u"COM") || base.starts_with(u"LPT")) && base[3] >= u'1' && base[3] <= u'9';
}
} // namespace

std::optional<std::u16string> TargetTextProblem(std::u16string_view target)
{
    const auto reason = [&](std::u16string_view pattern) { return FormatText(pattern, u"%s", target); };
    if (!IsFullPath(target))
        return reason(u"Das Sicherungsziel „%s“ ist kein vollständiger Pfad mit Laufwerk oder Netzwerkfreigabe.");
    // A separator is certain to be found, since IsFullPath has accepted the path.
    const std::size_t slash = target.find_last_of(u"\\/");
    const std::u16string_view file = target.substr(slash + 1);
    if (file.empty() || file.find_first_not_of(u". ") == std::u16string_view::npos)
        return reason(u"Das Sicherungsziel „%s“ nennt keinen Dateinamen.");
    // The drive's colon and the share's leading backslashes aside, no part may hold these.
    const std::u16string_view rest = target.substr(2);
    // Skipping two characters fits both forms, "C:" and "\\". The folders are checked as well as
    // the file name, and a second colon, as in "C:\a.reg:x", is refused.
    for (char16_t c : rest)
        if (c < 0x20 || c == u'*' || c == u'?' || c == u'<' || c == u'>' || c == u'|' || c == u'"' || c == u':')
            return reason(u"Das Sicherungsziel „%s“ enthält Zeichen, die ein Dateiname nicht enthalten darf "
                          u"(\\ / : * ? \" < > |).");
    if (IsDeviceName(file)) return reason(u"Das Sicherungsziel „%s“ ist ein Gerät von Windows, keine Datei.");
    return std::nullopt;
}

std::u16string MissingKeysBalloonText(std::u16string_view job, std::size_t missing, std::size_t total)
{
    std::u16string text = u"Auftrag „" + std::u16string(job) + u"“: ";
    text += IntToText(static_cast<std::int64_t>(missing)) + u" von " + IntToText(static_cast<std::int64_t>(total));
    // The verb follows the number of missing keys, not the total: "1 von 5 Schlüsseln wurde".
    text += missing == 1 ? u" Schlüsseln wurde nicht gesichert." : u" Schlüsseln wurden nicht gesichert.";
    return text;
}

namespace {
// A key or value name may hold line breaks; the report stays one line an entry.
std::u16string OneLine(std::u16string line)
{
    // Replaces one character by one, so a length measured before the call still holds after it.
    for (char16_t& c : line)
        if (c < 0x20 || c == 0x7F) c = u'\uFFFD';
    return line;
}

std::u16string ValueNameText(const TUnfaithfulValue& value) { return value.name.empty() ? u"(Standard)" : value.name; }
} // namespace

std::u16string MissingKeyLine(std::u16string_view job, const TMissingKey& key)
{
    std::u16string line = u"Auftrag „" + std::u16string(job) + u"“: Schlüssel nicht gesichert: ";
    line += key.key.empty() ? u"(leerer Name)" : key.key;
    if (!key.reason.empty()) line += u" – " + key.reason;
    // Applied to the finished line, so that breaks in the job name or the reason are caught too.
    return OneLine(std::move(line));
}

std::u16string UnfaithfulValuesBalloonText(std::u16string_view job, const std::vector<TUnfaithfulValue>& values)
{
    // A balloon holds 255 characters: the names, each after the last part of its key's path, as
    // long as they fit.
    constexpr std::size_t kFits = 250;
    std::u16string text = u"Auftrag „" + std::u16string(job) + u"“: ";
    text += IntToText(static_cast<std::int64_t>(values.size()));
    text += values.size() == 1 ? u" Wert nicht getreu gesichert: " : u" Werte nicht getreu gesichert: ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t slash = values[i].key.rfind(u'\\');
        std::u16string name = (i ? u", " : u"") + values[i].key.substr(slash == std::u16string::npos ? 0 : slash + 1) + u"\\" +
                              ValueNameText(values[i]);
        // The three characters held back are for ", …". A text of 240 takes a name of 7 and
        // reaches 247; a name of 8 is left out and the text ends at 243. The job name is not
        // shortened.
        if (text.size() + name.size() > kFits - 3) {
            text += u", …";
            break;
        }
        text += name;
    }
    return OneLine(std::move(text));
}

std::u16string UnfaithfulValueLine(std::u16string_view job, const TUnfaithfulValue& value)
{
    return OneLine(u"Auftrag „" + std::u16string(job) + u"“: Wert nicht getreu gesichert: " + value.key + u"\\" +
                   ValueNameText(value) + u" – " + UnfaithfulKindText(value.kind));
}
