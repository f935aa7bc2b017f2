#pragma once
// A throw-away key HKEY_CURRENT_USER\Software\TessarelTest\<name>-<process>-<counter> for tests
// that need real registry data: created on construction, deleted with everything below it on
// destruction. Raw helpers write and read values without the code under test; two small helpers
// for what registry tests compare (name lists in any order, the message of a raised exception).
#include "common/Exception.h"
#include "win/Handle.h"

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using Names = std::vector<std::wstring>;

// The registry enumerates in an order of its own (Wine sorts, Windows does not): compare sorted.
inline Names SortedNames(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The message of the exception of type E that `action` raises; a marker text when none is raised.
template <typename E = Exception>
std::u16string RaisedMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return u"(nichts ausgelöst)";
}

struct RawValue {
    DWORD type = 0;
    std::vector<BYTE> data;
    bool operator==(const RawValue&) const = default;
};

// Every value of a key below HKEY_CURRENT_USER and of its subkeys, by the path below that key
// ("" for the key itself, "\\Keys" for a subkey) and the value name; empty when there is no key.
using KeyTree = std::map<std::wstring, std::map<std::wstring, RawValue>>;
inline void CaptureKeyTree(const std::wstring& path, const std::wstring& below, KeyTree& into)
{
    UniqueHkey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
    auto& values = into[below];
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD nameLength = 16384;
        DWORD type = 0;
        DWORD size = 0;
        if (::RegEnumValueW(key.get(), i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        RawValue& value = values[name];
        value.type = type;
        value.data.resize(size);
        ::RegQueryValueExW(key.get(), name, nullptr, nullptr, value.data.data(), &size);
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (::RegEnumKeyExW(key.get(), i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        CaptureKeyTree(path + L"\\" + name, below + L"\\" + name, into);
    }
}
inline KeyTree CaptureKeyTree(const std::wstring& path)
{
    KeyTree tree;
    CaptureKeyTree(path, L"", tree);
    return tree;
}

class TestKey {
public:
    explicit TestKey(const std::wstring& name)
    {
        static std::atomic<unsigned> counter{0};
        path_ = L"Software\\TessarelTest\\" + name + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); // a leftover of a crashed run
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              key_.put(), nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot create the test key");
    }
    ~TestKey()
    {
        key_.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    // Below HKEY_CURRENT_USER, without a leading backslash.
    const std::wstring& Path() const { return path_; }
    // The same with a leading backslash, as an absolute key argument.
    std::wstring Abs(const std::wstring& sub = L"") const { return L"\\" + Join(sub); }
    std::wstring Join(const std::wstring& sub) const { return sub.empty() ? path_ : path_ + L"\\" + sub; }
    HKEY Handle() const { return key_.get(); }

    void CreateSub(const std::wstring& sub) const
    {
        UniqueHkey k;
        if (::RegCreateKeyExW(key_.get(), sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, k.put(),
                              nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot create a test subkey");
    }
    bool HasSub(const std::wstring& sub) const
    {
        UniqueHkey k;
        return ::RegOpenKeyExW(key_.get(), sub.c_str(), 0, KEY_READ, k.put()) == ERROR_SUCCESS;
    }

    void SetRaw(const std::wstring& value, DWORD type, const std::vector<BYTE>& data, const std::wstring& sub = L"") const
    {
        if (::RegSetKeyValueW(key_.get(), sub.empty() ? nullptr : sub.c_str(), value.c_str(), type, data.data(),
                              static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
            throw std::runtime_error("cannot write a test value");
    }
    void SetDword(const std::wstring& value, DWORD number, const std::wstring& sub = L"") const
    {
        SetRaw(value, REG_DWORD, {BYTE(number), BYTE(number >> 8), BYTE(number >> 16), BYTE(number >> 24)}, sub);
    }
    void SetText(const std::wstring& value, const std::wstring& text, DWORD type = REG_SZ, const std::wstring& sub = L"") const
    {
        const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
        SetRaw(value, type, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t)), sub);
    }

    // Type and bytes exactly as stored (RegGetValueW would add terminators to texts).
    std::optional<RawValue> GetRaw(const std::wstring& value, const std::wstring& sub = L"") const
    {
        UniqueHkey k;
        if (::RegOpenKeyExW(key_.get(), sub.c_str(), 0, KEY_QUERY_VALUE, k.put()) != ERROR_SUCCESS) return std::nullopt;
        RawValue raw;
        DWORD size = 0;
        if (::RegQueryValueExW(k.get(), value.c_str(), nullptr, &raw.type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
        raw.data.resize(size);
        if (::RegQueryValueExW(k.get(), value.c_str(), nullptr, &raw.type, raw.data.data(), &size) != ERROR_SUCCESS)
            return std::nullopt;
        raw.data.resize(size);
        return raw;
    }

private:
    std::wstring path_;
    UniqueHkey key_;
};

// Makes a subkey of a test key readable by everyone and changeable by no one for the guard's life
// (a key of the system or of another user, as a user meets it), then gives everyone full access
// again so that the test key can be deleted.
class ReadOnlyKey {
public:
    ReadOnlyKey(const TestKey& key, const std::wstring& sub)
    {
        if (::RegOpenKeyExW(key.Handle(), sub.c_str(), 0, READ_CONTROL | WRITE_DAC, key_.put()) != ERROR_SUCCESS)
            throw std::runtime_error("cannot open the key for its permissions");
        Set(L"D:P(A;;KR;;;WD)");
    }
    ~ReadOnlyKey() { Set(L"D:P(A;;KA;;;WD)"); }
    ReadOnlyKey(const ReadOnlyKey&) = delete;
    ReadOnlyKey& operator=(const ReadOnlyKey&) = delete;

private:
    void Set(const wchar_t* sddl) noexcept
    {
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) return;
        ::RegSetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, sd);
        ::LocalFree(sd);
    }
    UniqueHkey key_;
};
