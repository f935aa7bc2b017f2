#include "store/SettingsStore.h"

#include "common/Text.h"
#include "registry/RegistryEx.h"
#include "store/RegistryNames.h"
#include "win/ErrorReporter.h"
#include "win/WinText.h"

#include <set>

namespace {
// Writers open the program key with creation; should that fail, the write that follows raises
// the accessor's error.
void OpenForWriting(TRegistry& reg) { reg.OpenKey(regnames::kProgramKey, true); }

// A setting that cannot be read (of another registry type, say) must not end the program or a
// run: it is reported once per start, and its default applies.
void ReportBrokenSetting(const std::wstring& name, const ERegistryException& error)
{
    static std::set<std::wstring> reported;
    if (!reported.insert(name).second) return;
    ReportException(std::make_exception_ptr(Exception(
        FormatText(FormatText(u"Die Einstellung „%n“ kann nicht gelesen werden (%e). Es gilt ihr Standardwert.", u"%n",
                              ToU16(name)),
                   u"%e", error.Message()))));
}

// Reads an optional value of the open key; nothing when it is absent or broken (reported by
// `shownName`, else by its own name).
template <typename T, typename Read>
std::optional<T> ReadIfPresent(const TRegistry& reg, const std::wstring& name, Read read, const std::wstring& shownName = {})
{
    if (!reg.ValueExists(name)) return std::nullopt;
    try {
        return read(reg, name);
    } catch (const ERegistryException& e) {
        ReportBrokenSetting(shownName.empty() ? name : shownName, e);
        return std::nullopt;
    }
}

template <typename T, typename Read>
std::optional<T> ReadOptional(const wchar_t* name, Read read)
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(regnames::kProgramKey)) return std::nullopt;
    return ReadIfPresent<T>(reg, name, [&read](const TRegistry& r, const std::wstring& n) { return read(r, n.c_str()); });
}

bool ReadBoolOr(const wchar_t* name, bool fallback)
{
    return ReadOptional<bool>(name, [](const TRegistry& r, const wchar_t* n) { return r.ReadBool(n); }).value_or(fallback);
}

int ReadIntOr(const wchar_t* name, int fallback)
{
    return ReadOptional<int>(name, [](const TRegistry& r, const wchar_t* n) { return r.ReadInteger(n); }).value_or(fallback);
}

std::optional<std::wstring> ReadTextIfPresent(const wchar_t* name)
{
    return ReadOptional<std::wstring>(name, [](const TRegistry& r, const wchar_t* n) { return r.ReadString(n); });
}

void WriteBool(const wchar_t* name, bool value)
{
    TRegistry reg;
    OpenForWriting(reg);
    reg.WriteBool(name, value);
}

void WriteInt(const wchar_t* name, int value)
{
    TRegistry reg;
    OpenForWriting(reg);
    reg.WriteInteger(name, value);
}
} // namespace

bool TSettingsStore::StartWithWindows() { return ReadBoolOr(regnames::kStartWithWindows, true); }
void TSettingsStore::SetStartWithWindows(bool value) { WriteBool(regnames::kStartWithWindows, value); }
bool TSettingsStore::MinimizeToTray() { return ReadBoolOr(regnames::kMinimizeToTray, false); }
void TSettingsStore::SetMinimizeToTray(bool value) { WriteBool(regnames::kMinimizeToTray, value); }
bool TSettingsStore::AutoUpdate() { return ReadBoolOr(regnames::kAutoUpdate, true); }
void TSettingsStore::SetAutoUpdate(bool value) { WriteBool(regnames::kAutoUpdate, value); }
bool TSettingsStore::SavePosition() { return ReadBoolOr(regnames::kSavePosition, false); }
void TSettingsStore::SetSavePosition(bool value) { WriteBool(regnames::kSavePosition, value); }
int TSettingsStore::WindowState() { return ReadIntOr(regnames::kWindowState, 1); }
void TSettingsStore::SetWindowState(int value) { WriteInt(regnames::kWindowState, value); }
int TSettingsStore::DefaultMode() { return ReadIntOr(regnames::kDefaultMode, 1); }
void TSettingsStore::SetDefaultMode(int value) { WriteInt(regnames::kDefaultMode, value); }

std::optional<std::int32_t> TSettingsStore::Handle()
{
    return ReadOptional<std::int32_t>(regnames::kHandle, [](const TRegistry& r, const wchar_t* n) { return r.ReadInteger(n); });
}

void TSettingsStore::SetHandle(std::int32_t value) { WriteInt(regnames::kHandle, value); }

std::optional<std::wstring> TSettingsStore::LastKey() { return ReadTextIfPresent(regnames::kLastKey); }

std::optional<std::wstring> TSettingsStore::UpdateServer() { return ReadTextIfPresent(regnames::kUpdateServer); }

void TSettingsStore::SetLastKey(const std::wstring& value)
{
    TRegistry reg;
    OpenForWriting(reg);
    reg.WriteString(regnames::kLastKey, value);
}

namespace {
// Readers of optional Booleans and integers of one open key, for settings read together.
struct TOptionalReader {
    const TRegistry& reg;
    void Boolean(const wchar_t* name, std::optional<bool>& out) const
    {
        out = ReadIfPresent<bool>(reg, name, [](const TRegistry& r, const std::wstring& n) { return r.ReadBool(n); });
    }
    void Integer(const wchar_t* name, std::optional<int>& out) const
    {
        out = ReadIfPresent<int>(reg, name, [](const TRegistry& r, const std::wstring& n) { return r.ReadInteger(n); });
    }
};
} // namespace

StoredConfigSettings TSettingsStore::ConfigSettings()
{
    StoredConfigSettings s;
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(regnames::kProgramKey)) return s;
    const TOptionalReader read{reg};
    read.Boolean(regnames::kStartWithWindows, s.StartWithWindows);
    read.Boolean(regnames::kMinimizeToTray, s.MinimizeToTray);
    read.Integer(regnames::kWindowState, s.WindowState);
    read.Boolean(regnames::kAutoUpdate, s.AutoUpdate);
    read.Boolean(regnames::kSavePosition, s.SavePosition);
    return s;
}

void TSettingsStore::SetRunAtLogon(const std::wstring& programFile)
{
    TRegistry reg;
    reg.OpenKey(regnames::kRunKey, true);
    // Quoted: unquoted, a path with blanks ("C:\Program Files\...") would let the system try
    // "C:\Program.exe" first.
    reg.WriteString(regnames::kRunValue, L"\"" + programFile + L"\"");
}

void TSettingsStore::DeleteRunAtLogon()
{
    TRegistry reg;
    if (reg.OpenKey(regnames::kRunKey, false)) reg.DeleteValue(regnames::kRunValue);
}

StoredWindowSettings TSettingsStore::WindowSettings()
{
    StoredWindowSettings s;
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(regnames::kProgramKey)) return s;
    const TOptionalReader read{reg};
    read.Boolean(regnames::kSavePosition, s.SavePosition);
    read.Boolean(regnames::kMaximized, s.Maximized);
    read.Boolean(regnames::kMinimizeToTray, s.MinimizeToTray);
    read.Integer(regnames::kLeft, s.Left);
    read.Integer(regnames::kTop, s.Top);
    read.Integer(regnames::kWidth, s.Width);
    read.Integer(regnames::kHeight, s.Height);
    return s;
}

void TSettingsStore::SaveWindowBounds(int left, int top, int width, int height, bool maximized)
{
    TRegistry reg;
    OpenForWriting(reg);
    reg.WriteInteger(regnames::kLeft, left);
    reg.WriteInteger(regnames::kTop, top);
    reg.WriteInteger(regnames::kWidth, width);
    reg.WriteInteger(regnames::kHeight, height);
    reg.WriteBool(regnames::kMaximized, maximized);
}

std::vector<std::wstring> TSettingsStore::History()
{
    TRegistry reg;
    std::vector<std::wstring> list;
    if (!reg.OpenKeyReadOnly(regnames::kHistoryKey)) return list;
    for (const auto& entry : LoadHistory([&](const std::u16string& name) -> std::optional<std::u16string> {
             // A broken entry is reported with its key: "0" alone would tell the user nothing.
             const auto text = ReadIfPresent<std::wstring>(
                 reg, ToWide(name), [](const TRegistry& r, const std::wstring& n) { return r.ReadString(n); },
                 L"History\\" + ToWide(name));
             if (!text) return std::nullopt;
             return ToU16(*text);
         }))
        list.push_back(ToWide(entry));
    return list;
}

void TSettingsStore::SaveHistory(const std::vector<std::wstring>& list)
{
    TRegistry reg;
    reg.DeleteKey(regnames::kHistoryKey);
    reg.OpenKey(regnames::kHistoryKey, true);
    std::vector<std::u16string> entries;
    for (const auto& e : list) entries.push_back(ToU16(e));
    for (const auto& [name, value] : HistoryToStore(entries)) reg.WriteString(ToWide(name), ToWide(value));
}
