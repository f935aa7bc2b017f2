#include "export/LiveRegistry.h"

#include "registry/RegistryRules.h"
#include "win/Handle.h"
#include "win/WinText.h"

#include <windows.h>

namespace {
struct TRoot {
    std::u16string_view name;
    HKEY key;
};
const TRoot kRoots[] = {{u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                        {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                        {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                        {u"HKEY_USERS", HKEY_USERS},
                        {u"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}};

// The key at `path` ("HKEY_...\\sub\\key") opened for reading; empty when it is not there or not
// readable (`status` says which).
UniqueHkey OpenPath(std::u16string_view path, bool wow64, LSTATUS* status = nullptr)
{
    const std::size_t slash = path.find(u'\\');
    const std::u16string_view root = path.substr(0, slash);
    for (const TRoot& candidate : kRoots) {
        if (!SameRegName(root, candidate.name)) continue;
        const std::wstring below = slash == std::u16string_view::npos ? std::wstring() : ToWide(path.substr(slash + 1));
        UniqueHkey key;
        const LSTATUS opened = ::RegOpenKeyExW(candidate.key, below.c_str(), 0, RegAccess::Browsing(wow64), key.put());
        if (status) *status = opened;
        if (opened != ERROR_SUCCESS) return {};
        return key;
    }
    if (status) *status = ERROR_INVALID_PARAMETER;
    return {};
}
} // namespace

std::optional<std::vector<TRegValue>> TWinLiveRegistry::Values(std::u16string_view path)
{
    const UniqueHkey key = OpenPath(path, wow64_);
    if (!key) return std::nullopt;
    DWORD count = 0, nameMax = 0, dataMax = 0;
    if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &nameMax, &dataMax,
                           nullptr, nullptr) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<TRegValue> values;
    values.reserve(count);
    std::wstring name(nameMax + 1, L'\0');
    std::vector<std::uint8_t> data(dataMax);
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD size = static_cast<DWORD>(data.size());
        DWORD type = 0;
        const LSTATUS status = ::RegEnumValueW(key.get(), i, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (status == ERROR_MORE_DATA && data.size() < (std::size_t{1} << 26)) {
            // Grown since the query: larger buffers, the same value again.
            name.resize(name.size() * 2 + 256);
            data.resize(data.size() * 2 + 4096);
            --i;
            continue;
        }
        if (status != ERROR_SUCCESS) break;
        values.push_back({ToU16(std::wstring_view(name.data(), nameLength)), type,
                          std::vector<std::uint8_t>(data.begin(), data.begin() + size)});
    }
    return values;
}

std::vector<std::u16string> TWinLiveRegistry::SubkeyNames(std::u16string_view path)
{
    std::vector<std::u16string> names;
    const UniqueHkey key = OpenPath(path, wow64_);
    if (!key) return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        if (::RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.push_back(ToU16(std::wstring_view(name, length)));
    }
    return names;
}

TKeyPresence KeyPresence(std::u16string_view path, bool wow64)
{
    LSTATUS status = ERROR_SUCCESS;
    if (OpenPath(path, wow64, &status)) return TKeyPresence::Present;
    return status == ERROR_FILE_NOT_FOUND ? TKeyPresence::Absent : TKeyPresence::Unreadable;
}
