#include "export/KeyPath.h"

#include "common/Text.h"
#include "export/EditorCommand.h"

#include <algorithm>

namespace {

constexpr std::u16string_view kRootKeyNames[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE",
                                                 u"HKEY_USERS", u"HKEY_CURRENT_CONFIG"};
// The registry's limit for the name of one key.
constexpr std::size_t kMaxKeyNameLength = 255;

constexpr std::u16string_view kEmptyMessage = u"Der Schlüsselpfad ist leer.";
constexpr std::u16string_view kControlMessage = u"Der Schlüsselpfad „%s“ enthält ein Steuerzeichen.";
constexpr std::u16string_view kRootMessage =
    u"Der Schlüsselpfad „%s“ beginnt nicht mit dem vollen Namen eines Stammschlüssels (HKEY_CLASSES_ROOT, "
    u"HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS oder HKEY_CURRENT_CONFIG).";
constexpr std::u16string_view kEmptyNameMessage =
    u"Der Schlüsselpfad „%s“ enthält zwei umgekehrte Schrägstriche hintereinander.";
constexpr std::u16string_view kLongNameMessage =
    u"Der Schlüsselpfad „%s“ enthält einen Schlüsselnamen mit mehr als 255 Zeichen.";

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c; }

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace

bool IsRootKeyName(std::u16string_view name)
{
    return std::any_of(std::begin(kRootKeyNames), std::end(kRootKeyNames), [&](std::u16string_view root) {
        return std::equal(name.begin(), name.end(), root.begin(), root.end(),
                          [](char16_t a, char16_t b) { return UpperAscii(a) == b; });
    });
}

std::optional<std::u16string> KeyPathProblem(std::u16string_view keyPath)
{
    if (keyPath.empty()) return std::u16string(kEmptyMessage);
    if (auto problem = EditorPathProblem(keyPath)) return problem;
    auto refuse = [&](std::u16string_view message) { return FormatText(message, u"%s", keyPath); };
    if (std::any_of(keyPath.begin(), keyPath.end(), IsControl)) return refuse(kControlMessage);

    std::size_t end = keyPath.find(u'\\');
    if (!IsRootKeyName(keyPath.substr(0, end))) return refuse(kRootMessage);
    // The key names below the root; the trailing backslash is the editor rule's already.
    while (end != std::u16string_view::npos) {
        const std::size_t begin = end + 1;
        end = keyPath.find(u'\\', begin);
        const std::size_t length = (end == std::u16string_view::npos ? keyPath.size() : end) - begin;
        if (length == 0) return refuse(kEmptyNameMessage);
        if (length > kMaxKeyNameLength) return refuse(kLongNameMessage);
    }
    return std::nullopt;
}
