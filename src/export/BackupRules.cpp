#include "export/BackupRules.h"

#include "common/Text.h"

namespace {
constexpr std::u16string_view kRegExtension = u".reg";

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
    if (target.size() >= kRegExtension.size() &&
        std::u16string_view(target).substr(target.size() - kRegExtension.size()) == kRegExtension)
        target.resize(target.size() - kRegExtension.size());
    target += u' ';
    target += Digits(stamp.Year, 4) + u"-" + Digits(stamp.Month, 2) + u"-" + Digits(stamp.Day, 2);
    target += u' ';
    target += Digits(stamp.Hour, 2) + u"-" + Digits(stamp.Minute, 2);
    target += kRegExtension;
    return target;
}

std::u16string TempExportFileName(std::size_t index)
{
    return u"REGEXP" + IntToText(static_cast<std::int64_t>(index)) + u".tmp";
}

std::u16string NewExportPath(std::u16string_view target) { return std::u16string(target) + u".tessarel-neu"; }

std::u16string FolderOf(std::u16string_view path)
{
    const auto slash = path.find_last_of(u"\\/");
    if (slash == std::u16string_view::npos) return {};
    return std::u16string(path.substr(0, slash));
}

std::u16string TrimControl(std::u16string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && text[first] <= u' ') ++first;
    while (last > first && text[last - 1] <= u' ') --last;
    return std::u16string(text.substr(first, last - first));
}

std::optional<bool> ProgressVisibility(std::optional<int> windowState, bool mainWindowVisible)
{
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
    if (path.size() >= 3 && letter(path[0]) && path[1] == u':' && separator(path[2])) return true;
    // \\server\share\...: a server name and a share name, neither empty.
    if (path.size() < 5 || !separator(path[0]) || !separator(path[1])) return false;
    const std::size_t share = path.find_first_of(u"\\/", 2);
    return share != std::u16string_view::npos && share > 2 && share + 1 < path.size() && !separator(path[share + 1]);
}

std::u16string MissingKeysBalloonText(std::u16string_view job, std::size_t missing, std::size_t total)
{
    std::u16string text = u"Auftrag „" + std::u16string(job) + u"“: ";
    text += IntToText(static_cast<std::int64_t>(missing)) + u" von " + IntToText(static_cast<std::int64_t>(total));
    text += missing == 1 ? u" Schlüsseln wurde nicht gesichert." : u" Schlüsseln wurden nicht gesichert.";
    return text;
}

std::u16string MissingKeyLine(std::u16string_view job, const TMissingKey& key)
{
    std::u16string line = u"Auftrag „" + std::u16string(job) + u"“: Schlüssel nicht gesichert: ";
    line += key.key.empty() ? u"(leerer Name)" : key.key;
    if (!key.reason.empty()) line += u" – " + key.reason;
    // A value name may hold line breaks; the report stays one line a key.
    for (char16_t& c : line)
        if (c < 0x20 || c == 0x7F) c = u'\uFFFD';
    return line;
}
