#include "update/UpdateRules.h"

#include "common/Text.h"

#include <algorithm>

namespace {
constexpr std::u16string_view kDataMark = u"[data full]";
constexpr std::size_t kVersionKeyLength = 8; // "version=" or any other key of 7 characters and "="
constexpr std::size_t kSizeKeyLength = 5;    // "size=" or the like

std::u16string From(const std::u16string& line, std::size_t skip) { return skip < line.size() ? line.substr(skip) : u""; }

// The first line with the data mark, when the file has more than two lines.
std::optional<std::size_t> DataLine(const std::vector<std::u16string>& lines)
{
    if (lines.size() <= 2) return std::nullopt;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(kDataMark) != std::u16string::npos) return i;
    return std::nullopt;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The number of the digits at the given 0-based places; nothing when one is missing or no digit.
template <std::size_t N>
std::optional<int> DigitsAt(std::u16string_view text, const std::size_t (&places)[N])
{
    int number = 0;
    for (std::size_t place : places) {
        if (place >= text.size() || !IsDigit(text[place])) return std::nullopt;
        number = number * 10 + (text[place] - u'0');
    }
    return number;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != prefix[i]) return false;
    }
    return true;
}
} // namespace

std::vector<std::u16string> UpdateLines(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    std::u16string line;
    for (char16_t c : text) {
        if (c == u'\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else if (c != u'\r') {
            line.push_back(c);
        }
    }
    return lines; // what follows the last LF is not read
}

EUpdateInfo::EUpdateInfo() : Exception(u"Die Versionsinformation ist unvollständig.") {}

TUpdateInfo GetUpdateInfo(std::u16string_view answer, const FileVersion& installed)
{
    TUpdateInfo info{VersionDigits(installed), {}, u"0"};
    info.NetVersion = info.ThisVersion;
    const std::vector<std::u16string> lines = UpdateLines(answer);
    if (const auto data = DataLine(lines)) {
        if (*data + 2 >= lines.size()) throw EUpdateInfo();
        info.NetVersion = From(lines[*data + 1], kVersionKeyLength);
        info.NetVersionSize = From(lines[*data + 2], kSizeKeyLength);
    }
    return info;
}

bool HasUpdateData(std::u16string_view answer) { return DataLine(UpdateLines(answer)).has_value(); }

std::optional<int> InstalledVersionNumber(std::u16string_view thisVersion)
{
    static constexpr std::size_t places[] = {0, 2, 3, 4};
    return DigitsAt(thisVersion, places);
}

std::optional<int> AvailableVersionNumber(std::u16string_view netVersion)
{
    static constexpr std::size_t places[] = {0, 2, 4, 6};
    return DigitsAt(netVersion, places);
}

std::optional<std::u16string> AvailableVersionText(std::u16string_view netVersion)
{
    if (!AvailableVersionNumber(netVersion)) return std::nullopt;
    return std::u16string{netVersion[0], u'.', netVersion[2], netVersion[4], netVersion[6]};
}

TUpdateCheckResult EvaluateUpdateAnswer(std::u16string_view answer, const FileVersion& installed)
{
    TUpdateInfo info;
    try {
        info = GetUpdateInfo(answer, installed);
    } catch (const EUpdateInfo&) {
        return FailedUpdateCheck(kUpdateIncompleteText, installed);
    }
    TUpdateCheckResult result{TUpdateOutcome::Current, info.ThisVersion, info.ThisVersion, info.NetVersionSize, {}, 0};
    if (!HasUpdateData(answer)) {
        // A file ends with a line break: text after the last one is a cut-off answer, whose data
        // may have been in what is missing.
        const std::size_t end = answer.find_last_not_of(u'\r');
        if (end != std::u16string_view::npos && answer[end] != u'\n')
            return FailedUpdateCheck(kUpdateIncompleteText, installed);
        // A whole file without data: the available version is the installed one, shown as such.
        return result;
    }
    const auto available = AvailableVersionText(info.NetVersion);
    const auto mine = InstalledVersionNumber(info.ThisVersion);
    const auto theirs = AvailableVersionNumber(info.NetVersion);
    if (!available || !mine || !theirs) return FailedUpdateCheck(kUpdateMalformedText, installed);
    try {
        result.Kilobytes = DownloadKilobytes(info.NetVersionSize);
    } catch (const Exception&) {
        return FailedUpdateCheck(kUpdateMalformedText, installed);
    }
    result.Available = *available;
    if (*mine < *theirs) result.Outcome = TUpdateOutcome::Newer;
    return result;
}

TUpdateCheckResult FailedUpdateCheck(std::u16string_view problem, const FileVersion& installed)
{
    return {TUpdateOutcome::Failed, VersionDigits(installed), std::u16string(kUpdateFailedText),
            std::u16string(kUpdateFailedText), std::u16string(problem), 0};
}

int DownloadKilobytes(std::u16string_view sizeText)
{
    const std::u16string_view number = sizeText.substr(0, sizeText.size() >= 3 ? sizeText.size() - 3 : 0);
    // Nine digits always fit; no sign: a size is never negative.
    const bool valid = !number.empty() && number.size() <= 9 && std::all_of(number.begin(), number.end(), IsDigit);
    if (!valid) throw Exception(FormatText(u"'%s' ist kein gültiger Integerwert", u"%s", number));
    int kilobytes = 0;
    for (char16_t c : number) kilobytes = kilobytes * 10 + (c - u'0');
    return kilobytes;
}

bool UpdateCheckDue(bool autoUpdate, TDateTime now, TDateTime lastCheck) { return autoUpdate && now - lastCheck > 1.0; }

std::u16string UpdateServerBase(const std::optional<std::u16string>& setting, std::u16string_view builtIn)
{
    std::u16string base(builtIn);
    if (setting) {
        const std::u16string& s = *setting;
        const std::size_t scheme = StartsWithNoCase(s, u"https://") ? 8 : StartsWithNoCase(s, u"http://") ? 7 : 0;
        // An address of one piece: a host after the scheme, no blanks or control characters.
        const bool whole = std::none_of(s.begin(), s.end(), [](char16_t c) { return c <= u' ' || c == 0x7F; });
        if (scheme && whole && s.size() > scheme && s[scheme] != u'/') base = s;
    }
    while (!base.empty() && base.back() == u'/') base.pop_back();
    return base;
}

std::u16string UpdateUrl(std::u16string_view base, std::u16string_view path) { return std::u16string(base) + std::u16string(path); }
