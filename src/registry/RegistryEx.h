#pragma once
// TRegistry: one root key and at most one open ("current") key below it. Every registry read and
// write of the program goes through a short-lived accessor: set the root, open a key by its path,
// read or write values of that key, close, destroy.
//
// Opening, existence tests, deletion and the hive/remote calls report failure by their result;
// the typed readers and writers and CreateKey raise ERegistryException. Either way the accessor
// stays usable and its current key stays open.
#include "common/Exception.h"
#include "registry/RegistryRules.h"
#include "win/Handle.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

struct TRegKeyInfo {
    DWORD NumSubKeys = 0;
    DWORD MaxSubKeyLen = 0; // twice what the system reports: only ever used to size name buffers
    DWORD NumValues = 0;
    DWORD MaxValueLen = 0;  // twice what the system reports, as above
    DWORD MaxDataLen = 0;
    FILETIME FileTime{};
};

struct TRegDataInfo {
    TRegDataType RegData = rdUnknown;
    DWORD DataSize = 0;
};

class TRegistry {
public:
    // Root HKEY_CURRENT_USER, Access KEY_ALL_ACCESS, LazyWrite true, no key open.
    TRegistry();
    explicit TRegistry(DWORD AAccess);
    virtual ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Properties.
    HKEY CurrentKey() const noexcept { return FCurrentKey.get(); }
    const std::wstring& CurrentPath() const noexcept { return FCurrentPath; }
    bool LazyWrite() const noexcept { return FLazyWrite; }
    void SetLazyWrite(bool value) noexcept { FLazyWrite = value; }
    HKEY RootKey() const noexcept { return FRootKey; }
    // Assigning the root it already has keeps the current key open; another root closes it.
    void SetRootKey(HKEY value);
    DWORD Access() const noexcept { return FAccess; }
    void SetAccess(DWORD value) noexcept { FAccess = value; }

    // Key paths: "\A\B" is taken from the root; "A\B" (and "") below the current key when one is
    // open, else from the root.
    void CloseKey();
    bool OpenKey(const std::wstring& Key, bool CanCreate);
    // Tries KEY_READ, then STANDARD_RIGHTS_READ | QUERY_VALUE | ENUMERATE_SUB_KEYS, then
    // KEY_QUERY_VALUE; Access becomes the mask that was granted.
    bool OpenKeyReadOnly(const std::wstring& Key);
    bool CreateKey(const std::wstring& Key);
    bool KeyExists(const std::wstring& Key);
    bool DeleteKey(const std::wstring& Key);
    bool DeleteKeyEx(const std::wstring& Key, bool Is64Bit);
    bool GetKeyInfo(TRegKeyInfo& Value) const;
    bool HasSubKeys() const;
    // Whether the subkey `Name` of the current key can be opened with the accessor's access and
    // has subkeys of its own (one open and one key-information query, as a lazily read tree asks
    // for each new node).
    bool SubKeyHasSubKeys(const std::wstring& Name) const;
    // With `keepGoing`, it is asked now and then during a long listing (it may process messages);
    // false ends the listing with the names so far.
    void GetKeyNames(std::vector<std::wstring>& Strings, const std::function<bool()>& keepGoing = {}) const;
    void GetValueNames(std::vector<std::wstring>& Strings) const;
    // Every value of the current key with its type and data, in one pass (empty when no key is
    // open). A value that changes while it is read is read again; one that goes meanwhile is left out.
    struct TValue {
        std::wstring Name;
        DWORD Type = REG_NONE;
        std::vector<std::uint8_t> Data;
    };
    // `keepGoing` as for GetKeyNames.
    std::vector<TValue> ReadValues(const std::function<bool()>& keepGoing = {}) const;

    // Values of the current key; the empty name is the key's default value.
    bool ValueExists(const std::wstring& Name) const;
    bool GetDataInfo(const std::wstring& ValueName, TRegDataInfo& Value) const;
    std::int32_t GetDataSize(const std::wstring& ValueName) const;
    TRegDataType GetDataType(const std::wstring& ValueName) const;
    bool DeleteValue(const std::wstring& Name);

    std::wstring ReadString(const std::wstring& Name) const;
    void WriteString(const std::wstring& Name, const std::wstring& Value);
    void WriteExpandString(const std::wstring& Name, const std::wstring& Value);
    std::int32_t ReadInteger(const std::wstring& Name) const;
    void WriteInteger(const std::wstring& Name, std::int32_t Value);
    bool ReadBool(const std::wstring& Name) const;
    void WriteBool(const std::wstring& Name, bool Value);
    double ReadFloat(const std::wstring& Name) const;
    void WriteFloat(const std::wstring& Name, double Value);
    TDateTime ReadDateTime(const std::wstring& Name) const;
    void WriteDateTime(const std::wstring& Name, TDateTime Value);
    TDateTime ReadDate(const std::wstring& Name) const;
    void WriteDate(const std::wstring& Name, TDateTime Value);
    TDateTime ReadTime(const std::wstring& Name) const;
    void WriteTime(const std::wstring& Name, TDateTime Value);
    Currency ReadCurrency(const std::wstring& Name) const;
    void WriteCurrency(const std::wstring& Name, Currency Value);
    std::int32_t ReadBinaryData(const std::wstring& Name, void* Buffer, std::int32_t BufSize) const;
    void WriteBinaryData(const std::wstring& Name, const void* Buffer, std::int32_t BufSize);
    std::wstring GetDataAsString(const std::wstring& ValueName, bool PrefixType) const;

    void RenameValue(const std::wstring& OldName, const std::wstring& NewName);
    void MoveKey(const std::wstring& OldName, const std::wstring& NewName, bool Delete);

    // Hive files and remote registries: single platform calls, with the platform's privileges.
    bool SaveKey(const std::wstring& Key, const std::wstring& FileName);
    bool RestoreKey(const std::wstring& Key, const std::wstring& FileName);
    bool LoadKey(const std::wstring& Key, const std::wstring& FileName);
    bool UnLoadKey(const std::wstring& Key);
    bool ReplaceKey(const std::wstring& Key, const std::wstring& FileName, const std::wstring& BackUpFileName);
    bool RegistryConnect(const std::wstring& UNCName);

private:
    struct Fetched {
        TRegDataType RegData;
        DWORD Size;
    };

    HKEY BaseKey(const KeyPathArg& arg) const noexcept;
    UniqueHkey OpenHandle(const std::wstring& Key) const;
    void ChangeKey(UniqueHkey key, std::wstring path);
    bool DeleteKeyItself(const std::wstring& Key, bool Is64Bit);
    void DeleteSubKeysOf(HKEY key);
    // `expected` names the one type the reader accepts (rdUnknown: any); a value of another type
    // is reported as the wrong type even when its data would not fit the buffer.
    Fetched FetchData(const std::wstring& Name, void* Buffer, DWORD BufSize, TRegDataType expected) const;
    void StoreData(const std::wstring& Name, const void* Buffer, DWORD BufSize, DWORD regType);
    std::array<std::uint8_t, 8> ReadEightBytes(const std::wstring& Name) const;
    bool CopyKeyContent(HKEY source, HKEY target) const;
    std::wstring FullPath(const std::wstring& Key) const;
    [[noreturn]] static void Fail(RegistryFailure failure, const std::wstring& name);

    UniqueHkey FCurrentKey;
    HKEY FRootKey = nullptr;
    bool FLazyWrite = true;
    std::wstring FCurrentPath;
    bool FCloseRootKey = false;
    DWORD FAccess = KEY_ALL_ACCESS;
};
