#include "export/EditorCommand.h"

#include "common/Text.h"

namespace {

constexpr std::u16string_view kQuoteMessage =
    u"Der Pfad „%s“ enthält ein Anführungszeichen und kann dem Registrierungs-Editor nicht übergeben werden.";
constexpr std::u16string_view kControlMessage =
    u"Der Pfad „%s“ enthält einen Zeilenumbruch oder ein Nullzeichen und kann dem Registrierungs-Editor nicht "
    u"übergeben werden.";
constexpr std::u16string_view kBackslashMessage =
    u"Der Pfad „%s“ endet mit einem umgekehrten Schrägstrich und kann dem Registrierungs-Editor nicht übergeben "
    u"werden.";

// The message names the path; NUL and line breaks are shown as their visible symbols so that a
// message box neither cuts the text nor breaks the line there.
std::u16string Visible(std::u16string_view path)
{
    std::u16string out(path);
    for (auto& c : out) {
        if (c == u'\0') c = u'\u2400';
        else if (c == u'\r') c = u'\u240D';
        else if (c == u'\n') c = u'\u240A';
    }
    return out;
}

std::u16string Refusal(std::u16string_view message, std::u16string_view path)
{
    return FormatText(message, u"%s", Visible(path));
}

void RequireCarriable(std::u16string_view path)
{
    if (auto problem = EditorPathProblem(path)) throw EEditorCommand(*problem);
}

std::u16string Quoted(std::u16string_view path)
{
    std::u16string out;
    out.reserve(path.size() + 2);
    out += u'"';
    out += path;
    out += u'"';
    return out;
}

} // namespace

// A path goes between two double quotes without escaping. A quote inside it would end the
// argument early; NUL ends the whole command line and a line break cannot be carried; a trailing
// backslash turns the closing quote into a literal one under the usual argument-splitting rules.
std::optional<std::u16string> EditorPathProblem(std::u16string_view path)
{
    if (path.find(u'"') != std::u16string_view::npos) return Refusal(kQuoteMessage, path);
    if (path.find_first_of(std::u16string_view(u"\0\r\n", 3)) != std::u16string_view::npos)
        return Refusal(kControlMessage, path);
    if (!path.empty() && path.back() == u'\\') return Refusal(kBackslashMessage, path);
    return std::nullopt;
}

std::u16string EditorExportText(std::u16string_view filePath, std::u16string_view keyPath)
{
    RequireCarriable(filePath);
    RequireCarriable(keyPath);
    return u"/e " + Quoted(filePath) + u" " + Quoted(keyPath);
}

std::u16string EditorImportText(std::u16string_view filePath)
{
    RequireCarriable(filePath);
    return Quoted(filePath);
}
