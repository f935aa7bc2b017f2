#include "store/JobSave.h"

#include "common/Text.h"
#include "registry/RegistryEx.h"
#include "store/RegistryNames.h"
#include "win/Handle.h"
#include "win/WinText.h"

#include <windows.h>

#include <vector>

namespace {
namespace saving = regnames::saving;

// Below HKEY_CURRENT_USER without the leading backslash of the store's absolute paths.
std::wstring Relative(const std::wstring& key) { return key.starts_with(L'\\') ? key.substr(1) : key; }

[[noreturn]] void Fail(RegistryFailure failure, const std::wstring& name)
{
    throw ERegistryException(RegistryFailureText(failure, ToU16(name)));
}

void DeleteTree(const std::wstring& key)
{
    const std::wstring relative = Relative(key);
    const LSTATUS status = ::RegDeleteTreeW(HKEY_CURRENT_USER, relative.c_str());
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) {
        // RegDeleteTreeW empties the key; the key itself goes with its parent's handle.
        const LSTATUS gone = ::RegDeleteKeyW(HKEY_CURRENT_USER, relative.c_str());
        if (gone == ERROR_SUCCESS || gone == ERROR_FILE_NOT_FOUND) return;
    }
    throw ERegistryException(FormatText(u"Der Schlüssel „%s“ konnte nicht gelöscht werden.", u"%s", ToU16(key)));
}

UniqueHkey CreateKey(const std::wstring& key)
{
    UniqueHkey handle;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, Relative(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                          nullptr, handle.put(), nullptr) != ERROR_SUCCESS)
        Fail(RegistryFailure::CreateKey, key);
    return handle;
}

void WriteRaw(HKEY key, const TRegistry::TValue& value)
{
    if (::RegSetValueExW(key, value.Name.c_str(), 0, value.Type, value.Data.data(), static_cast<DWORD>(value.Data.size())) !=
        ERROR_SUCCESS)
        Fail(RegistryFailure::SetData, value.Name);
}

// Copies the key `from` with its subkeys into `to`, which must not exist yet. The subkeys come
// first and the value `last` (if there) at the very end: a copy cut short lacks it and so never
// reads as a whole job.
void CopyTree(const std::wstring& from, const std::wstring& to, const wchar_t* last)
{
    TRegistry source;
    if (!source.OpenKeyReadOnly(from)) Fail(RegistryFailure::CreateKey, from);
    std::vector<std::wstring> subkeys;
    source.GetKeyNames(subkeys);
    const std::vector<TRegistry::TValue> values = source.ReadValues();
    source.CloseKey();

    const UniqueHkey target = CreateKey(to);
    for (const std::wstring& sub : subkeys) CopyTree(from + L"\\" + sub, to + L"\\" + sub, nullptr);
    const TRegistry::TValue* held = nullptr;
    for (const TRegistry::TValue& value : values) {
        if (last && ::CompareStringOrdinal(value.Name.c_str(), -1, last, -1, TRUE) == CSTR_EQUAL) held = &value;
        else WriteRaw(target.get(), value);
    }
    if (held) WriteRaw(target.get(), *held);
}

// A job name read back from the staging key is data from outside: one that is no single key
// name would make the path name another key than a job's.
bool IsJobKeyName(const std::wstring& name) { return !name.empty() && name.size() <= 255 && name.find(L'\\') == std::wstring::npos; }
} // namespace

TJobSave::TJobSave() : TJobSave(regnames::kBackupsKey, regnames::kJobSavingKey) {}

TJobSave::TJobSave(std::wstring backupsKey, std::wstring savingKey)
    : backupsKey_(std::move(backupsKey)), savingKey_(std::move(savingKey))
{
}

std::wstring TJobSave::Begin() const
{
    FinishInterrupted();
    const std::wstring staged = savingKey_ + L"\\" + kStagedName;
    CreateKey(staged);
    return staged;
}

void TJobSave::Commit(const std::wstring& name, const std::wstring& replaces) const
{
    if (!IsJobKeyName(name) || (!replaces.empty() && !IsJobKeyName(replaces))) Fail(RegistryFailure::CreateKey, name);
    {
        const UniqueHkey saving = CreateKey(savingKey_);
        const auto text = [](const std::wstring& s) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.c_str());
            return std::vector<std::uint8_t>(bytes, bytes + (s.size() + 1) * sizeof(wchar_t));
        };
        WriteRaw(saving.get(), {saving::kReplaces, REG_SZ, text(replaces)});
        // From this value on the save counts as made: whatever cuts it short, the next start ends it.
        WriteRaw(saving.get(), {saving::kName, REG_SZ, text(name)});
    }
    Apply(name, replaces);
}

void TJobSave::Apply(const std::wstring& name, const std::wstring& replaces) const
{
    if (!replaces.empty() && ::CompareStringOrdinal(replaces.c_str(), -1, name.c_str(), -1, TRUE) != CSTR_EQUAL)
        DeleteTree(JobKey(replaces));
    DeleteTree(JobKey(name));
    // Confirm is a value every job has and every reader requires: it comes last.
    CopyTree(savingKey_ + L"\\" + kStagedName, JobKey(name), regnames::job::kConfirm);
    // The mark goes first: a staging key cut short while it is deleted must never be copied again.
    {
        const UniqueHkey saving = CreateKey(savingKey_);
        const LSTATUS status = ::RegDeleteValueW(saving.get(), saving::kName);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) Fail(RegistryFailure::SetData, saving::kName);
    }
    DeleteTree(savingKey_);
}

bool TJobSave::FinishInterrupted() const
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(savingKey_)) return false;
    const auto text = [&](const wchar_t* value) {
        return reg.ValueExists(value) && reg.GetDataType(value) == rdString ? reg.ReadString(value) : std::wstring();
    };
    const std::wstring name = text(saving::kName);
    const std::wstring replaces = text(saving::kReplaces);
    const bool staged = reg.KeyExists(savingKey_ + L"\\" + kStagedName);
    reg.CloseKey();
    if (staged && IsJobKeyName(name) && (replaces.empty() || IsJobKeyName(replaces))) Apply(name, replaces);
    else DeleteTree(savingKey_); // never marked complete: the previous job stands
    return true;
}
