/*
 * Turns key and value requests into Win32 registry calls. Key texts are resolved into a path and a
 * base handle, which is either the root or the current key, and typed values travel through byte
 * buffers converted by helpers from the registry rules. Methods that work on a value or list names
 * use the current key, so OpenKey or OpenKeyReadOnly has to come first; most methods that take a
 * key path open a temporary handle and leave the current key alone. Typed readers meet in
 * FetchData and writers in StoreData, which raise ERegistryException on failure. FAccess is shared
 * state: it decides the rights of later opens, recursive copies and deletions.
 */
#include "registry/RegistryEx.h"

#include "win/WinText.h"

#include <algorithm>
#include <limits>

namespace {

// Value names are at most 16383 characters; a larger figure from the key is not believed.
constexpr DWORD kMaxValueNameChars = 32767;
// Long listings ask their caller whether to go on after this many entries.
constexpr DWORD kAskEvery = 128;
// Key names are at most 255 characters; the listing buffer is generous and fixed.
constexpr DWORD kKeyNameListChars = 1023;

// Doubles but stops at the largest DWORD instead of wrapping: 20 gives 40, while 0x80000000 gives
// 0xFFFFFFFF. A wrapped result would size a buffer far too small.
DWORD Doubled(DWORD n) noexcept
{
    return n > std::numeric_limits<DWORD>::max() / 2 ? std::numeric_limits<DWORD>::max() : n * 2;
}

// Fills `info` in one query and zeroes it again on failure, so a caller sees either a full answer
// or zeros. With no open key the handle is null, the query fails and the result is false.
bool QueryKeyInfo(HKEY key, TRegKeyInfo& info) noexcept
{
    info = TRegKeyInfo{};
    const LONG rc = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &info.NumSubKeys, &info.MaxSubKeyLen, nullptr,
                                       &info.NumValues, &info.MaxValueLen, &info.MaxDataLen, nullptr, &info.FileTime);
    if (rc != ERROR_SUCCESS) {
        info = TRegKeyInfo{};
        return false;
    }
    // The system reports lengths without the terminating null, so callers still add 1. Doubling
    // leaves room for a longer name that appears between this query and the enumeration.
    info.MaxSubKeyLen = Doubled(info.MaxSubKeyLen);
    info.MaxValueLen = Doubled(info.MaxValueLen);
    return true;
}

// Name of the subkey at `index`, or false when that index cannot be enumerated.
bool EnumKeyName(HKEY key, DWORD index, std::vector<wchar_t>& buffer, std::wstring& name)
{
    // The length goes in as the buffer's capacity and comes back as the name's length without the
    // terminator. It therefore has to be set afresh for each call, or a short name would shrink
    // the room for the next one.
    DWORD len = static_cast<DWORD>(buffer.size());
    if (::RegEnumKeyExW(key, index, buffer.data(), &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
    name.assign(buffer.data(), std::min<std::size_t>(len, buffer.size()));
    return true;
}

bool EnumValueName(HKEY key, DWORD index, std::vector<wchar_t>& buffer, std::wstring& name)
{
    DWORD len = static_cast<DWORD>(buffer.size());
    if (::RegEnumValueW(key, index, buffer.data(), &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
    name.assign(buffer.data(), std::min<std::size_t>(len, buffer.size()));
    return true;
}

std::vector<wchar_t> ValueNameBuffer(const TRegKeyInfo& info)
{
    // The limit is applied before 1 is added for the terminator, so the sum cannot overflow: a
    // figure of 40 gives 41 characters, 0xFFFFFFFF gives 32767, and 0 still gives one.
    return std::vector<wchar_t>(std::min(info.MaxValueLen, kMaxValueNameChars - 1) + 1);
}

// The whole data of a value with its registry type; retries when the value grows meanwhile.
LONG QueryRawValue(HKEY key, const std::wstring& name, DWORD& type, std::vector<std::uint8_t>& data)
{
    // Each attempt asks for the size and then reads into a buffer of that size. Growth between the
    // two calls shows as ERROR_MORE_DATA and starts over; after four attempts that code goes to
    // the caller.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        LONG rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS) return rc;
        data.assign(size, 0);
        rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
        if (rc == ERROR_MORE_DATA) continue;
        // The value may also have shrunk: if 100 bytes were announced and 60 arrive, the
        // zero-filled rest is cut off.
        if (rc == ERROR_SUCCESS) data.resize(std::min<std::size_t>(size, data.size()));
        return rc;
    }
    return ERROR_MORE_DATA;
}

using RegDeleteKeyExWFn = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);

// Windows XP has no RegDeleteKeyExW, so it is looked up instead of imported.
RegDeleteKeyExWFn FindRegDeleteKeyExW() noexcept
{
    // Only looks up the module already in the process and takes no reference, so there is nothing
    // to free. A null result makes DeleteKeyItself fall back to RegDeleteKeyW.
    const HMODULE advapi = ::GetModuleHandleW(L"advapi32.dll");
    if (!advapi) return nullptr;
    return reinterpret_cast<RegDeleteKeyExWFn>(reinterpret_cast<void*>(::GetProcAddress(advapi, "RegDeleteKeyExW")));
}

} // namespace

TRegistry::TRegistry()
{
    // No root and no current key exist yet, so this call closes nothing and just stores the
    // handle.
    SetRootKey(HKEY_CURRENT_USER);
    FAccess = KEY_ALL_ACCESS;
    FLazyWrite = true;
}

// The delegated constructor opens no key, so replacing the access afterwards still covers every
// open this accessor makes.
TRegistry::TRegistry(DWORD AAccess) : TRegistry()
{
    FAccess = AAccess;
}

TRegistry::~TRegistry()
{
    // The current key goes first, with its flush when LazyWrite is off, while the root it was
    // opened below is still open.
    CloseKey();
    // A root from RegistryConnect belongs to this accessor.
    if (FCloseRootKey) ::RegCloseKey(FRootKey);
}

void TRegistry::SetRootKey(HKEY value)
{
    if (value == FRootKey) return;
    if (FCloseRootKey) {
        ::RegCloseKey(FRootKey);
        // Ownership ends together with the handle. If the flag stayed set, the destructor would
        // close the new root, which this accessor may not own.
        FCloseRootKey = false;
    }
    FRootKey = value;
    // The current key and its path belong to the old root, and relative paths would otherwise go
    // on resolving below it.
    CloseKey();
}

void TRegistry::CloseKey()
{
    if (!FCurrentKey) return;
    // The flush needs the handle, so it comes before the reset. With LazyWrite on, the system
    // decides when changes reach the disk.
    if (!FLazyWrite) ::RegFlushKey(FCurrentKey.get());
    FCurrentKey.reset();
    FCurrentPath.clear();
}

// Picks the handle that a resolved path is applied to. A relative path without a current key falls
// back to the root, so callers need not treat that case separately.
HKEY TRegistry::BaseKey(const KeyPathArg& arg) const noexcept
{
    return arg.relative && FCurrentKey ? FCurrentKey.get() : FRootKey;
}

// Worked out from texts and from whether a key is open, without asking the registry. It depends on
// FCurrentPath and so must run before ChangeKey replaces that.
std::wstring TRegistry::FullPath(const std::wstring& Key) const
{
    return ToWide(CurrentPathAfterOpen(ToU16(FCurrentPath), static_cast<bool>(FCurrentKey), ResolveKeyPath(ToU16(Key))));
}

// Takes handle and path by value, because CloseKey clears FCurrentPath before the new path is
// stored.
void TRegistry::ChangeKey(UniqueHkey key, std::wstring path)
{
    CloseKey();
    FCurrentKey = std::move(key);
    FCurrentPath = std::move(path);
}

// The new key is opened into a local handle first, and ChangeKey runs only on success. A failed
// open therefore leaves the current key and its path as they were.
bool TRegistry::OpenKey(const std::wstring& Key, bool CanCreate)
{
    const KeyPathArg arg = ResolveKeyPath(ToU16(Key));
    const std::wstring path = ToWide(arg.path);
    UniqueHkey key;
    LONG rc;
    // An empty path means the base key itself, which already exists, so it is opened rather than
    // created even with CanCreate. For other paths the create call also opens a key that is
    // already there.
    if (CanCreate && !path.empty()) {
        DWORD disposition = 0;
        rc = ::RegCreateKeyExW(BaseKey(arg), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess, nullptr, key.put(),
                               &disposition);
    } else {
        rc = ::RegOpenKeyExW(BaseKey(arg), path.c_str(), 0, FAccess, key.put());
    }
    if (rc != ERROR_SUCCESS) return false;
    // FullPath is evaluated before ChangeKey starts, while FCurrentPath still names the old key
    // that a relative path builds on.
    ChangeKey(std::move(key), FullPath(Key));
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::wstring& Key)
{
    const KeyPathArg arg = ResolveKeyPath(ToU16(Key));
    const std::wstring path = ToWide(arg.path);
    for (const std::uint32_t mask : RegAccess::ReadOnlyMasks) {
        UniqueHkey key;
        if (::RegOpenKeyExW(BaseKey(arg), path.c_str(), 0, mask, key.put()) != ERROR_SUCCESS) continue;
        // The granted mask stays in force for later calls such as OpenHandle and SubKeyHasSubKeys.
        // When no mask is granted, FAccess and the current key remain unchanged.
        FAccess = mask;
        ChangeKey(std::move(key), FullPath(Key));
        return true;
    }
    return false;
}

// Opens a second handle, owned by the caller, without touching the current key. Failure shows only
// as an empty handle; the error code is dropped.
UniqueHkey TRegistry::OpenHandle(const std::wstring& Key) const
{
    const KeyPathArg arg = ResolveKeyPath(ToU16(Key));
    UniqueHkey key;
    ::RegOpenKeyExW(BaseKey(arg), ToWide(arg.path).c_str(), 0, FAccess, key.put());
    return key;
}

bool TRegistry::KeyExists(const std::wstring& Key)
{
    // OpenHandle uses FAccess, so it is swapped for query and enumerate rights during the test and
    // then put back. A key that exists but refuses these rights counts as missing.
    const DWORD saved = FAccess;
    FAccess = RegAccess::QueryAndEnum;
    const bool exists = static_cast<bool>(OpenHandle(Key));
    FAccess = saved;
    return exists;
}

// Asks for full access whatever FAccess says, and closes the new handle at once without making it
// current. A key that already exists is a success too; the result is never false, since failure
// raises.
bool TRegistry::CreateKey(const std::wstring& Key)
{
    const KeyPathArg arg = ResolveKeyPath(ToU16(Key));
    UniqueHkey key;
    DWORD disposition = 0;
    if (::RegCreateKeyExW(BaseKey(arg), ToWide(arg.path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          key.put(), &disposition) != ERROR_SUCCESS) {
        throw ERegistryException(RegistryFailureText(RegistryFailure::CreateKey, ToU16(Key)));
    }
    return true;
}

// Works depth first, because RegDeleteKeyW refuses a key that still has subkeys. Subkeys that
// cannot be listed, opened or deleted are passed over here; what remains then makes the deletion
// of the parent fail.
void TRegistry::DeleteSubKeysOf(HKEY key)
{
    TRegKeyInfo info;
    if (!QueryKeyInfo(key, info)) return;
    std::vector<wchar_t> buffer(static_cast<std::size_t>(info.MaxSubKeyLen) + 1);
    std::wstring name;
    // From the last index down, so that deleting one subkey does not move the ones still to come.
    for (DWORD index = info.NumSubKeys; index-- > 0;) {
        if (!EnumKeyName(key, index, buffer, name)) continue;
        UniqueHkey child;
        if (::RegOpenKeyExW(key, name.c_str(), 0, FAccess, child.put()) == ERROR_SUCCESS) DeleteSubKeysOf(child.get());
        // A deleted key lingers until its last handle is closed, so this one is closed before the
        // deletion.
        child.reset();
        ::RegDeleteKeyW(key, name.c_str());
    }
}

bool TRegistry::DeleteKeyItself(const std::wstring& Key, bool Is64Bit)
{
    const KeyPathArg arg = ResolveKeyPath(ToU16(Key));
    const std::wstring path = ToWide(arg.path);
    if (Is64Bit) {
        // KEY_WOW64_64KEY selects the 64-bit view of the registry. Where the function is not
        // found, control falls through to the plain deletion below.
        if (const RegDeleteKeyExWFn deleteKeyEx = FindRegDeleteKeyExW())
            return deleteKeyEx(BaseKey(arg), path.c_str(), KEY_WOW64_64KEY, 0) == ERROR_SUCCESS;
    }
    return ::RegDeleteKeyW(BaseKey(arg), path.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::DeleteKey(const std::wstring& Key)
{
    return DeleteKeyEx(Key, false);
}

bool TRegistry::DeleteKeyEx(const std::wstring& Key, bool Is64Bit)
{
    // An empty path names the root or the current key itself: emptying a whole root (or the key
    // a caller is working in) by accident is never what is meant.
    if (ResolveKeyPath(ToU16(Key)).path.empty()) return false;
    // The handle lives only as long as this statement and is closed before the key itself is
    // deleted. If the open fails the deletion is still tried, and the result reflects that last
    // step alone.
    if (UniqueHkey key = OpenHandle(Key)) DeleteSubKeysOf(key.get());
    return DeleteKeyItself(Key, Is64Bit);
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& Value) const
{
    return QueryKeyInfo(FCurrentKey.get(), Value);
}

bool TRegistry::HasSubKeys() const
{
    TRegKeyInfo info;
    return GetKeyInfo(info) && info.NumSubKeys > 0;
}

bool TRegistry::SubKeyHasSubKeys(const std::wstring& Name) const
{
    if (!FCurrentKey) return false;
    UniqueHkey key;
    // A subkey that cannot be opened is answered like one without subkeys.
    if (::RegOpenKeyExW(FCurrentKey.get(), Name.c_str(), 0, FAccess, key.put()) != ERROR_SUCCESS) return false;
    DWORD subKeys = 0;
    return ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr) == ERROR_SUCCESS &&
           subKeys > 0;
}

std::vector<TRegistry::TValue> TRegistry::ReadValues(const std::function<bool()>& keepGoing) const
{
    std::vector<TValue> values;
    if (!FCurrentKey) return values;
    DWORD count = 0, maxName = 0, maxData = 0;
    if (::RegQueryInfoKeyW(FCurrentKey.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName,
                           &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return values;
    values.reserve(count);
    // Room for the terminator is added after the limit. The extra elements also keep both buffers
    // from being empty, so the enumeration gets real pointers even for a key whose values hold no
    // data.
    std::vector<wchar_t> name(std::min(maxName, kMaxValueNameChars) + 2);
    std::vector<std::uint8_t> data(maxData + 2);
    // The count is taken once at the start, so values added during the listing may not appear.
    for (DWORD index = 0; index < count; ++index) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            // Both sizes are overwritten by the call and must be set back to the full capacity
            // before each attempt.
            DWORD nameChars = static_cast<DWORD>(name.size());
            DWORD dataSize = static_cast<DWORD>(data.size());
            DWORD type = REG_NONE;
            const LONG result =
                ::RegEnumValueW(FCurrentKey.get(), index, name.data(), &nameChars, nullptr, &type, data.data(), &dataSize);
            if (result == ERROR_MORE_DATA) {
                // Grown since the key was asked: ask again.
                DWORD newName = 0, newData = 0;
                if (::RegQueryInfoKeyW(FCurrentKey.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       &newName, &newData, nullptr, nullptr) != ERROR_SUCCESS)
                    break;
                // Buffers only grow, so entries already handled cannot cause a second shortage.
                // With a data buffer of 102 bytes and a largest value of now 300, the next attempt
                // has at least 302.
                name.resize(std::max<std::size_t>(name.size(), std::min(newName, kMaxValueNameChars) + 2));
                data.resize(std::max<std::size_t>({data.size(), newData + 2, dataSize}));
                continue;
            }
            if (result == ERROR_SUCCESS)
                values.push_back({std::wstring(name.data(), nameChars), type, std::vector<std::uint8_t>(data.data(), data.data() + dataSize)});
            // Success and any error other than ERROR_MORE_DATA end the attempts. An entry that
            // failed, or outgrew the buffer four times, is left out and the listing goes on.
            break;
        }
        // True at index 127, 255 and so on, that is after every 128 entries; shorter listings
        // never ask.
        if (keepGoing && index % kAskEvery == kAskEvery - 1 && !keepGoing()) break;
    }
    return values;
}

void TRegistry::GetKeyNames(std::vector<std::wstring>& Strings, const std::function<bool()>& keepGoing) const
{
    Strings.clear();
    TRegKeyInfo info;
    if (!GetKeyInfo(info)) return;
    // A fixed size does not depend on the earlier query, so a longer name created during the
    // listing still fits: 255 characters and a terminator need 256.
    std::vector<wchar_t> buffer(kKeyNameListChars);
    std::wstring name;
    for (DWORD index = 0; index < info.NumSubKeys; ++index) {
        // An index that cannot be read is skipped, so the list may be shorter than NumSubKeys.
        if (EnumKeyName(FCurrentKey.get(), index, buffer, name)) Strings.push_back(name);
        if (keepGoing && index % kAskEvery == kAskEvery - 1 && !keepGoing()) return;
    }
}

void TRegistry::GetValueNames(std::vector<std::wstring>& Strings) const
{
    Strings.clear();
    TRegKeyInfo info;
    if (!GetKeyInfo(info)) return;
    std::vector<wchar_t> buffer = ValueNameBuffer(info);
    std::wstring name;
    for (DWORD index = 0; index < info.NumValues; ++index)
        if (EnumValueName(FCurrentKey.get(), index, buffer, name)) Strings.push_back(name);
}

// Passes no data buffer, so only type and size are fetched. The result is cleared first, and a
// missing value leaves rdUnknown and 0 behind.
bool TRegistry::GetDataInfo(const std::wstring& ValueName, TRegDataInfo& Value) const
{
    Value = TRegDataInfo{};
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(FCurrentKey.get(), ValueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    Value.RegData = DataTypeFromRegType(type);
    Value.DataSize = size;
    return true;
}

bool TRegistry::ValueExists(const std::wstring& Name) const
{
    TRegDataInfo info;
    return GetDataInfo(Name, info);
}

// Gives -1 for a value that cannot be queried and 0 for one without data. Sizes beyond the signed
// range are capped at 2147483647 instead of turning negative.
std::int32_t TRegistry::GetDataSize(const std::wstring& ValueName) const
{
    TRegDataInfo info;
    if (!GetDataInfo(ValueName, info)) return -1;
    return static_cast<std::int32_t>(std::min<DWORD>(info.DataSize, std::numeric_limits<std::int32_t>::max()));
}

// A missing value and one whose type maps to rdUnknown look the same here; ValueExists tells them
// apart.
TRegDataType TRegistry::GetDataType(const std::wstring& ValueName) const
{
    TRegDataInfo info;
    return GetDataInfo(ValueName, info) ? info.RegData : rdUnknown;
}

bool TRegistry::DeleteValue(const std::wstring& Name)
{
    return ::RegDeleteValueW(FCurrentKey.get(), Name.c_str()) == ERROR_SUCCESS;
}

// Does not return, so code after a failed check can rely on the condition it tested.
void TRegistry::Fail(RegistryFailure failure, const std::wstring& name)
{
    throw ERegistryException(RegistryFailureText(failure, ToU16(name)));
}

// Returns the type found and the bytes read. A value that fits is handed back even when its type
// differs from `expected`, so the typed readers check the type again themselves.
TRegistry::Fetched TRegistry::FetchData(const std::wstring& Name, void* Buffer, DWORD BufSize, TRegDataType expected) const
{
    DWORD type = 0;
    DWORD size = BufSize;
    const LONG rc = ::RegQueryValueExW(FCurrentKey.get(), Name.c_str(), nullptr, &type, static_cast<BYTE*>(Buffer), &size);
    // Reading a 20-byte string as an integer overflows the 4-byte buffer, but the real mistake is
    // the type, so that is what gets reported. With rdUnknown the overflow counts as a read
    // failure.
    if (rc == ERROR_MORE_DATA && expected != rdUnknown && DataTypeFromRegType(type) != expected)
        Fail(RegistryFailure::InvalidType, Name);
    // Without a buffer the call succeeds and only reports the size: that is no data either.
    if (rc != ERROR_SUCCESS || size > BufSize) Fail(RegistryFailure::GetData, Name);
    return Fetched{DataTypeFromRegType(type), size};
}

void TRegistry::StoreData(const std::wstring& Name, const void* Buffer, DWORD BufSize, DWORD regType)
{
    if (::RegSetValueExW(FCurrentKey.get(), Name.c_str(), 0, regType, static_cast<const BYTE*>(Buffer), BufSize) != ERROR_SUCCESS)
        Fail(RegistryFailure::SetData, Name);
}

std::wstring TRegistry::ReadString(const std::wstring& Name) const
{
    const std::int32_t size = GetDataSize(Name);
    // A missing value and an empty one both give an empty text without an exception, unlike
    // ReadInteger, which raises for a missing value.
    if (size <= 0) return {};
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    // Two types are acceptable and `expected` can name only one, so the type is left open here and
    // checked on the next line.
    const Fetched fetched = FetchData(Name, data.data(), static_cast<DWORD>(data.size()), rdUnknown);
    if (fetched.RegData != rdString && fetched.RegData != rdExpandString) Fail(RegistryFailure::InvalidType, Name);
    // Only the bytes actually fetched are converted, since the value may have become shorter after
    // its size was asked.
    return ToWide(TextFromBytes(std::span(data).first(fetched.Size)));
}

void TRegistry::WriteString(const std::wstring& Name, const std::wstring& Value)
{
    const std::vector<std::uint8_t> data = TextToBytes(ToU16(Value));
    StoreData(Name, data.data(), static_cast<DWORD>(data.size()), RegTypeFromDataType(rdString));
}

void TRegistry::WriteExpandString(const std::wstring& Name, const std::wstring& Value)
{
    const std::vector<std::uint8_t> data = TextToBytes(ToU16(Value));
    StoreData(Name, data.data(), static_cast<DWORD>(data.size()), RegTypeFromDataType(rdExpandString));
}

std::int32_t TRegistry::ReadInteger(const std::wstring& Name) const
{
    std::array<std::uint8_t, 4> data{};
    const Fetched fetched = FetchData(Name, data.data(), static_cast<DWORD>(data.size()), rdInteger);
    if (fetched.RegData != rdInteger) Fail(RegistryFailure::InvalidType, Name);
    // A value stored with fewer than four bytes is passed on with its real length, not as a full
    // four-byte number.
    return Int32FromBytes(std::span(data).first(fetched.Size));
}

void TRegistry::WriteInteger(const std::wstring& Name, std::int32_t Value)
{
    const auto data = Int32ToBytes(Value);
    StoreData(Name, data.data(), static_cast<DWORD>(data.size()), RegTypeFromDataType(rdInteger));
}

bool TRegistry::ReadBool(const std::wstring& Name) const
{
    // Any number other than 0 counts as true. A missing value or one of another type raises in
    // ReadInteger.
    return ReadInteger(Name) != 0;
}

void TRegistry::WriteBool(const std::wstring& Name, bool Value)
{
    WriteInteger(Name, Value ? 1 : 0);
}

// Accepts binary data of exactly eight bytes. Four bytes fit the buffer but fail the length check
// as InvalidType; twelve do not fit and already fail in FetchData as GetData.
std::array<std::uint8_t, 8> TRegistry::ReadEightBytes(const std::wstring& Name) const
{
    std::array<std::uint8_t, 8> data{};
    const Fetched fetched = FetchData(Name, data.data(), static_cast<DWORD>(data.size()), rdBinary);
    if (fetched.RegData != rdBinary || fetched.Size != data.size()) Fail(RegistryFailure::InvalidType, Name);
    return data;
}

double TRegistry::ReadFloat(const std::wstring& Name) const
{
    return DoubleFromBytes(ReadEightBytes(Name));
}

void TRegistry::WriteFloat(const std::wstring& Name, double Value)
{
    // Stored under the binary type, as WriteCurrency does. The registry keeps no mark of which one
    // wrote the value, so reading with the wrong reader raises no error.
    const auto data = DoubleToBytes(Value);
    StoreData(Name, data.data(), static_cast<DWORD>(data.size()), RegTypeFromDataType(rdBinary));
}

TDateTime TRegistry::ReadDateTime(const std::wstring& Name) const
{
    // Dates and times share the eight-byte form of ReadFloat. ReadDate and ReadTime do the same
    // and cut off neither the time nor the date part.
    return ReadFloat(Name);
}

void TRegistry::WriteDateTime(const std::wstring& Name, TDateTime Value)
{
    WriteFloat(Name, Value);
}

TDateTime TRegistry::ReadDate(const std::wstring& Name) const
{
    return ReadFloat(Name);
}

void TRegistry::WriteDate(const std::wstring& Name, TDateTime Value)
{
    WriteFloat(Name, Value);
}

TDateTime TRegistry::ReadTime(const std::wstring& Name) const
{
    return ReadFloat(Name);
}

void TRegistry::WriteTime(const std::wstring& Name, TDateTime Value)
{
    WriteFloat(Name, Value);
}

Currency TRegistry::ReadCurrency(const std::wstring& Name) const
{
    return CurrencyFromBytes(ReadEightBytes(Name));
}

void TRegistry::WriteCurrency(const std::wstring& Name, Currency Value)
{
    const auto data = CurrencyToBytes(Value);
    StoreData(Name, data.data(), static_cast<DWORD>(data.size()), RegTypeFromDataType(rdBinary));
}

// Returns the number of bytes read, or 0 when the value does not exist. The rest of a larger
// buffer is not filled in by this method.
std::int32_t TRegistry::ReadBinaryData(const std::wstring& Name, void* Buffer, std::int32_t BufSize) const
{
    TRegDataInfo info;
    if (!GetDataInfo(Name, info)) return 0;
    // The negative test precedes the cast, which would turn -1 into 4294967295 and let any size
    // pass. A 20-byte value with a 16-byte buffer is reported as InvalidType.
    if ((info.RegData != rdBinary && info.RegData != rdUnknown) || BufSize < 0 || info.DataSize > static_cast<DWORD>(BufSize))
        Fail(RegistryFailure::InvalidType, Name);
    // The type was settled above and may be rdUnknown, so FetchData is told to accept any.
    return static_cast<std::int32_t>(FetchData(Name, Buffer, static_cast<DWORD>(BufSize), rdUnknown).Size);
}

void TRegistry::WriteBinaryData(const std::wstring& Name, const void* Buffer, std::int32_t BufSize)
{
    // A null buffer is allowed only together with size 0, which stores a value without data.
    if (BufSize < 0 || (!Buffer && BufSize > 0)) Fail(RegistryFailure::SetData, Name);
    StoreData(Name, Buffer, static_cast<DWORD>(BufSize), RegTypeFromDataType(rdBinary));
}

std::wstring TRegistry::GetDataAsString(const std::wstring& ValueName, bool PrefixType) const
{
    TRegDataInfo info;
    // A missing value and an empty one both give an empty text. The readers below query again, so
    // a value that changes in between can still make them raise.
    if (!GetDataInfo(ValueName, info) || info.DataSize == 0) return {};
    switch (info.RegData) {
    case rdBinary:
    case rdUnknown: {
        // Capped because ReadBinaryData takes a signed 32-bit size.
        std::vector<std::uint8_t> data(std::min<DWORD>(info.DataSize, std::numeric_limits<std::int32_t>::max()));
        const std::int32_t size = ReadBinaryData(ValueName, data.data(), static_cast<std::int32_t>(data.size()));
        return ToWide(HexPairsText(std::span(data).first(static_cast<std::size_t>(size)), PrefixType));
    }
    case rdString:
    case rdExpandString: return ReadString(ValueName);
    case rdInteger: return ToWide(DwordText(ReadInteger(ValueName), PrefixType));
    default: return {};
    }
}

void TRegistry::RenameValue(const std::wstring& OldName, const std::wstring& NewName)
{
    TRegDataInfo info;
    // Does nothing if the old value is missing or has no data, or if the new name is taken. Value
    // names ignore case, so a new name that differs only in case counts as taken.
    if (!GetDataInfo(OldName, info) || ValueExists(NewName) || info.DataSize == 0) return;
    // The registry's own type number is carried over instead of TRegDataType, so types that map to
    // rdUnknown survive the renaming.
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    if (QueryRawValue(FCurrentKey.get(), OldName, type, data) != ERROR_SUCCESS) Fail(RegistryFailure::GetData, OldName);
    // The copy is written before the original is deleted. StoreData raises on failure, and the old
    // value then stays in place.
    StoreData(NewName, data.data(), static_cast<DWORD>(data.size()), type);
    DeleteValue(OldName);
}

// Copies values first, then subkeys recursively, and carries on after a failure. The result is
// true only if every step succeeded, which MoveKey needs before it deletes the source.
bool TRegistry::CopyKeyContent(HKEY source, HKEY target) const
{
    TRegKeyInfo info;
    if (!QueryKeyInfo(source, info)) return false;
    bool complete = true;

    std::vector<wchar_t> valueBuffer = ValueNameBuffer(info);
    std::wstring name;
    std::vector<std::uint8_t> data;
    for (DWORD index = 0; index < info.NumValues; ++index) {
        DWORD type = 0;
        // The three steps run in order and stop at the first failure, so a value is written only
        // after its name and data were read.
        if (!EnumValueName(source, index, valueBuffer, name) || QueryRawValue(source, name, type, data) != ERROR_SUCCESS ||
            ::RegSetValueExW(target, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())) != ERROR_SUCCESS) {
            complete = false;
        }
    }

    std::vector<wchar_t> keyBuffer(static_cast<std::size_t>(info.MaxSubKeyLen) + 1);
    for (DWORD index = 0; index < info.NumSubKeys; ++index) {
        UniqueHkey from;
        UniqueHkey to;
        DWORD disposition = 0;
        if (!EnumKeyName(source, index, keyBuffer, name)) {
            complete = false;
            continue;
        }
        // The source subkey is opened before the target is created, so an unreadable source leaves
        // no empty key behind. An existing target subkey is opened and added to.
        if (::RegOpenKeyExW(source, name.c_str(), 0, FAccess, from.put()) != ERROR_SUCCESS ||
            ::RegCreateKeyExW(target, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess, nullptr, to.put(),
                              &disposition) != ERROR_SUCCESS) {
            complete = false;
            continue;
        }
        // The recursive call stands first on purpose: with `complete` in front, one earlier
        // failure would skip the remaining subkeys.
        complete = CopyKeyContent(from.get(), to.get()) && complete;
    }
    return complete;
}

void TRegistry::MoveKey(const std::wstring& OldName, const std::wstring& NewName, bool Delete)
{
    // All refusals in this method are silent; only CreateKey raises.
    if (!KeyExists(OldName) || KeyExists(NewName)) return;
    // A target inside the source would be copied into itself again and again.
    const std::wstring from = FullPath(OldName);
    // Moving "A\B" to "A\B\C" is refused, since the first three characters match and the next is a
    // backslash; "A\BC" is allowed. The length test keeps the index in range, the comparison
    // ignores case, and an empty source path, the root itself, is refused as well.
    const std::wstring to = FullPath(NewName);
    if (from.empty() ||
        (to.size() >= from.size() && (to.size() == from.size() || to[from.size()] == L'\\') &&
         ::CompareStringOrdinal(to.c_str(), static_cast<int>(from.size()), from.c_str(), static_cast<int>(from.size()), TRUE) ==
             CSTR_EQUAL)) {
        return;
    }
    UniqueHkey source = OpenHandle(OldName);
    if (!source) return;
    CreateKey(NewName);
    // CreateKey has closed its own handle, so the target is opened again, this time with FAccess.
    UniqueHkey target = OpenHandle(NewName);
    if (!target) return;
    const bool complete = CopyKeyContent(source.get(), target.get());
    // Both handles are released before the source is deleted, so that no open handle keeps the
    // deleted key alive.
    source.reset();
    target.reset();
    // Only a complete copy may replace the original.
    if (Delete && complete) DeleteKey(OldName);
}

bool TRegistry::SaveKey(const std::wstring& Key, const std::wstring& FileName)
{
    const UniqueHkey key = OpenHandle(Key);
    // RegSaveKeyW does not overwrite: the call fails when the file already exists.
    return key && ::RegSaveKeyW(key.get(), FileName.c_str(), nullptr) == ERROR_SUCCESS;
}

// Replaces the content of an existing key with that of the file; a key that cannot be opened gives
// false.
bool TRegistry::RestoreKey(const std::wstring& Key, const std::wstring& FileName)
{
    const UniqueHkey key = OpenHandle(Key);
    return key && ::RegRestoreKeyW(key.get(), FileName.c_str(), 0) == ERROR_SUCCESS;
}

// Applied to the root even when a key is open: only the path part of the resolved text is used, so
// "\A" and "A" mean the same here.
bool TRegistry::LoadKey(const std::wstring& Key, const std::wstring& FileName)
{
    const std::wstring path = ToWide(ResolveKeyPath(ToU16(Key)).path);
    return ::RegLoadKeyW(FRootKey, path.c_str(), FileName.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::UnLoadKey(const std::wstring& Key)
{
    // Same spelling as LoadKey accepts, so that a loaded key can be unloaded by the same text.
    const std::wstring path = ToWide(ResolveKeyPath(ToU16(Key)).path);
    return ::RegUnLoadKeyW(FRootKey, path.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::ReplaceKey(const std::wstring& Key, const std::wstring& FileName, const std::wstring& BackUpFileName)
{
    const KeyPathArg arg = ResolveKeyPath(ToU16(Key));
    // Unlike LoadKey, a relative path is taken below the current key when one is open.
    return ::RegReplaceKeyW(BaseKey(arg), ToWide(arg.path).c_str(), FileName.c_str(), BackUpFileName.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::RegistryConnect(const std::wstring& UNCName)
{
    HKEY connected = nullptr;
    // An empty name becomes a null pointer, which means the local machine. The present root tells
    // which predefined key to connect to, and on failure it stays in use.
    if (::RegConnectRegistryW(UNCName.empty() ? nullptr : UNCName.c_str(), FRootKey, &connected) != ERROR_SUCCESS) return false;
    // The local registry may hand back the very root handle: nothing new to own then.
    if (connected == FRootKey) return true;
    // Must come before the flag is set: SetRootKey closes the old root if that was owned, and with
    // the flag already set it would close one that was not. It also closes the current key.
    SetRootKey(connected);
    FCloseRootKey = true;
    return true;
}
