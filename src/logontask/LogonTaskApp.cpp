/*
 * Carries out one run of the logon task tool in a fixed order: session user and domain, settings
 * key, switch, then creating or deleting the task. RunLogonTask wraps Run, which reaches the
 * session, the folders and program starts through the functions in LogonTaskSystem, but opens the
 * settings key and checks for the task tool directly. Each failed check returns early, so the
 * steps after it do not happen. Real fills in the functions that call Windows.
 */
#include "logontask/LogonTaskApp.h"

#include "logontask/LogonTaskRules.h"
#include "logontask/TaskTemplate.h"
#include "store/RegistryNames.h"
#include "win/Handle.h"
#include "win/Paths.h"
#include "win/WinText.h"

#include <shellapi.h>
#include <wtsapi32.h>

namespace {
struct WtsMemoryTraits {
    using Type = LPWSTR;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type p) noexcept { ::WTSFreeMemory(p); }
};
using UniqueWtsText = UniqueHandle<WtsMemoryTraits>;

std::optional<std::wstring> SessionText(WTS_INFO_CLASS what)
{
    UniqueWtsText text;
    DWORD bytes = 0;
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, what, text.put(), &bytes) || !text)
        return std::nullopt;
    // The text is copied here because the session buffer is freed when its owner leaves scope.
    return std::wstring(text.get());
}

std::wstring SystemFolder()
{
    std::wstring folder(MAX_PATH, L'\0');
    UINT length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    // On success the call returns the length without the terminating null; when the buffer is too
    // small it returns the size needed, null included. A result below the buffer size therefore
    // means that the path fitted.
    if (length >= folder.size()) {
        folder.resize(length);
        length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    // A failed call (0) or a second result that still does not fit leaves an empty string, which
    // then gets no backslash.
    folder.resize(length < folder.size() ? length : 0);
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The program's settings key, created if missing.
UniqueHkey OpenSettingsKey()
{
    UniqueHkey key;
    const wchar_t* path = regnames::kProgramKey + 1; // below the root, without the leading backslash
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE | KEY_SET_VALUE,
                          nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return {};
    return key;
}

// Only a stored false forbids the task; an absent value allows it, and so does one of another
// type (its default applies, as everywhere in the program).
bool StoredFalse(HKEY key)
{
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    // Data longer than four bytes fails the query with ERROR_MORE_DATA and so does not count as
    // false; the size test rules out a REG_DWORD stored with fewer bytes.
    return ::RegQueryValueExW(key, regnames::kStartWithWindows, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
               ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof(value) && value == 0;
}

void WriteStartWithWindows(HKEY key, bool on)
{
    const DWORD value = on ? 1 : 0;
    ::RegSetValueExW(key, regnames::kStartWithWindows, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

void Run(const LogonTaskSystem& system)
{
    const auto user = system.sessionUser();
    if (!user) return;
    const auto domain = system.sessionDomain();
    if (!domain) return;
    // Opened before the switch is looked for, so even a run without a switch creates the key if it
    // was absent.
    const UniqueHkey key = OpenSettingsKey();
    if (!key) return;
    const TLogonSwitch wanted = FindLogonSwitch(ToU16(system.commandLine()));
    if (wanted == TLogonSwitch::None) return;

    const std::u16string taskName = LogonTaskName(ToU16(*user));
    const std::wstring tool = system.systemFolder() + ToWide(kTaskToolName);
    if (wanted == TLogonSwitch::Create) {
        // Only creating respects a stored false; deleting goes ahead whatever the value is.
        if (StoredFalse(key.get())) return;
        const std::wstring folder = system.programFolder();
        // A template that is missing, broken or incomplete makes no task: nothing is started and
        // StartWithWindows keeps its state.
        if (!RewriteTaskTemplate(folder + ToWide(kTaskTemplateName), TaskFields(LogonAccount(ToU16(*domain), ToU16(*user)),
                                                                                   ToU16(folder))))
            return;
        // The template has already been rewritten here, but without the tool StartWithWindows
        // stays as it was.
        if (!FileExists(tool)) return;
        // Since start gives no result, the value records what was asked for, not whether the task
        // was registered.
        WriteStartWithWindows(key.get(), true);
        system.start(tool, ToWide(CreateTaskParameters(ToU16(folder), taskName)));
        system.sleep(1000); // the task must be registered before it can run
        system.start(tool, ToWide(RunTaskParameters(taskName)));
    } else {
        if (!FileExists(tool)) return;
        WriteStartWithWindows(key.get(), false);
        system.start(tool, ToWide(DeleteTaskParameters(taskName)));
    }
}
} // namespace

LogonTaskSystem LogonTaskSystem::Real()
{
    LogonTaskSystem system;
    system.sessionUser = [] { return SessionText(WTSUserName); };
    system.sessionDomain = [] { return SessionText(WTSDomainName); };
    system.commandLine = [] { return std::wstring(::GetCommandLineW()); };
    system.programFolder = ProgramFolder;
    system.systemFolder = SystemFolder;
    system.start = [](const std::wstring& file, const std::wstring& parameters) {
        ::ShellExecuteW(nullptr, L"open", file.c_str(), parameters.c_str(), L"", SW_HIDE);
    };
    system.sleep = [](DWORD ms) { ::Sleep(ms); };
    return system;
}

void RunLogonTask(const LogonTaskSystem& system) noexcept
{
    try {
        // The enclosing function is noexcept, so an exception getting past this block would end
        // the process through std::terminate. That includes the std::bad_function_call thrown when
        // a member of the system object was left empty.
        Run(system);
    } catch (...) {
        // Out of memory, say: the tool ends as silently as on every other failure.
    }
}
