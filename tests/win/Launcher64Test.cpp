/*
 * Checks the launcher on two levels. In process, TLauncherApp runs against a LauncherSystem whose
 * functions write into a Recorded, so the tests compare what would have been started and printed.
 * When TK_HIVEKEEP64_FILE is defined, the built program is also started as a process:
 * LauncherFixture provides a registry key and a folder, RunLauncher starts the program and waits
 * for it, and the test then looks at the exit code, the exported file, the registry or the
 * captured output. The key and folder must exist before the start, and results are read after the
 * process has ended.
 */
#include "launcher64/LauncherApp.h"

#include "common/Text.h"
#include "win/Handle.h"
#include "win/WinText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

// ---- In-process: the launcher with a recording starter and captured output -----------------

const std::wstring kExe = L"C:\\Program Files\\Tessarel\\hivekeep64.exe";

// Filled through references held by the functions of RecordingSystem, so it has to outlive the
// LauncherSystem and the app that owns it.
struct Recorded {
    std::vector<EditorStart> starts;
    std::wstring output;
};

// The command line is captured by value and may be a temporary; `rec` is captured by reference and
// may not. A test can replace single functions afterwards and keep the rest.
LauncherSystem RecordingSystem(Recorded& rec, const std::wstring& commandLine)
{
    LauncherSystem system;
    system.commandLine = [commandLine] { return commandLine; };
    system.exeName = [] { return kExe; };
    // Starts nothing: it keeps a copy of the request and returns 0 as its result.
    system.start = [&rec](const EditorStart& s) {
        rec.starts.push_back(s);
        return 0;
    };
    system.writeOutput = [&rec](std::wstring_view text) { rec.output += text; };
    return system;
}

// `rec` is declared before `app`, so the app and the functions pointing into `rec` are destroyed
// first. Terminated() is checked here, which makes every in-process run prove that the loop has
// come to its end.
Recorded RunInProcess(const std::wstring& commandLine)
{
    Recorded rec;
    TLauncherApp app(RecordingSystem(rec, commandLine));
    app.Run();
    EXPECT_TRUE(app.Terminated());
    return rec;
}

} // namespace

// The cut itself is tested with the portable rules; here: what reaches the starter, and once.
TEST(Launcher64, StartsTheEditorOnceWithTheRestOfTheCommandLine)
{
    // `parameter` is the command line after the program name, with its leading blank kept. `show`
    // depends on a lower-case "/e" in that rest: the key name ending in "x/e" also gives SW_HIDE,
    // while "/E" gives SW_SHOW.
    struct Case { const char* what; std::wstring commandLine; std::wstring parameter; WORD show; };
    // The leading blank belongs to the expected value: the same string is appended to the quoted
    // program name and compared with what the starter received.
    const std::wstring exportArgs = L" /e \"C:\\Temp\\a.reg\" \"HKEY_CURRENT_USER\\Software\\Test\"";
    const Case cases[] = {
        {"export, quoted path", L"\"" + kExe + L"\"" + exportArgs, exportArgs, SW_HIDE},
        {"/e inside a key name", L"\"" + kExe + L"\" \"C:\\a.reg\" \"HKEY_CURRENT_USER\\x/e\"",
         L" \"C:\\a.reg\" \"HKEY_CURRENT_USER\\x/e\"", SW_HIDE},
        {"/E is no export", L"\"" + kExe + L"\" /E \"C:\\a.reg\" \"HKEY_USERS\"", L" /E \"C:\\a.reg\" \"HKEY_USERS\"", SW_SHOW},
        {"import", L"\"" + kExe + L"\" \"C:\\Temp\\a.reg\"", L" \"C:\\Temp\\a.reg\"", SW_SHOW},
        {"no arguments", L"\"" + kExe + L"\"", L"", SW_SHOW},
    };
    for (const auto& c : cases) {
        const Recorded rec = RunInProcess(c.commandLine);
        // Has to be an ASSERT, because starts[0] is read next and would not exist after a run
        // without a start.
        ASSERT_EQ(rec.starts.size(), 1u) << c.what;
        const EditorStart& s = rec.starts[0];
        EXPECT_EQ(s.operation, L"open") << c.what;
        EXPECT_EQ(s.fileName, L"c:\\windows\\regedit.exe") << c.what;
        EXPECT_EQ(s.parameter, c.parameter) << c.what;
        EXPECT_EQ(s.directory, L"") << c.what;
        EXPECT_EQ(s.show, c.show) << c.what;
        EXPECT_TRUE(s.wait) << c.what;
        EXPECT_EQ(rec.output, L"") << c.what;
    }
}

TEST(Launcher64, HelpAndBadOptionsStartNothing)
{
    // `args` is put after the quoted program name and one blank; `output` is the complete text
    // expected, line ends included.
    struct Case { std::wstring args; std::wstring output; };
    const std::wstring report = L"exception at 0000000000000000:\r\n";
    // Positions count from 1 and leave out the program name: in the line with /e, the file and the
    // key, "-x" is the fourth argument and is reported at position 4. "-H" is refused, so letter
    // case counts, and "-h" behind a complete export still prints only the usage.
    const Case cases[] = {
        {L"-h", L"Usage: " + kExe + L" -h\r\n"},
        {L"--help", L"Usage: " + kExe + L" -h\r\n"},
        {L"/e \"C:\\a.reg\" \"HKEY_USERS\" -h", L"Usage: " + kExe + L" -h\r\n"},
        {L"-x", report + L"Invalid option at position 1: \"x\".\r\n"},
        {L"-H", report + L"Invalid option at position 1: \"H\".\r\n"},
        {L"--help=1", report + L"Option at position 1 does not allow an argument: help.\r\n"},
        {L"/e \"C:\\a.reg\" \"HKEY_USERS\" -x", report + L"Invalid option at position 4: \"x\".\r\n"},
    };
    for (const auto& c : cases) {
        const Recorded rec = RunInProcess(L"\"" + kExe + L"\" " + c.args);
        EXPECT_TRUE(rec.starts.empty()) << Utf16ToUtf8(ToU16(c.args));
        EXPECT_EQ(rec.output, c.output);
    }
}

TEST(Launcher64, UnexpectedExceptionIsReportedAndEndsTheRun)
{
    // Still receives the output, since only the starter is replaced below.
    Recorded rec;
    LauncherSystem system = RecordingSystem(rec, L"\"" + kExe + L"\" \"C:\\a.reg\"");
    int calls = 0;
    // The return type is written out because a body that only throws would be deduced as void.
    // `calls` is captured by reference, so it can be read after the system has been moved into the
    // app.
    system.start = [&calls](const EditorStart&) -> int {
        ++calls;
        throw std::runtime_error("Zugriff verweigert");
    };
    TLauncherApp app(std::move(system));
    app.Run();
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(calls, 1); // the loop does not try again
    // The message thrown has no full stop; the report adds one and the line end.
    EXPECT_EQ(rec.output, L"exception at 0000000000000000:\r\nZugriff verweigert.\r\n");
}

#ifdef TK_HIVEKEEP64_FILE
// ---- The real hivekeep64.exe, started by its full path, with the real registry editor -------

namespace {

// The build passes the Linux path of the built program; Wine maps "/" to drive Z:.
std::wstring LauncherPath()
{
    // For example, "/build/hivekeep64.exe" becomes "Z:\build\hivekeep64.exe". The backslashes
    // matter to the tests that cut the folder off at the last one.
    std::wstring path = L"Z:" + ToWide(Utf8ToUtf16(TK_HIVEKEEP64_FILE));
    for (auto& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

struct LauncherRun {
    // Starts at a value no test expects, so an exit code that could not be read does not pass as
    // 0.
    DWORD exitCode = 0xFFFFFFFF;
    std::u16string output;
};

// Starts the launcher with exactly this command line and waits for its process alone. With
// `capture` its standard output comes through a pipe; without, nothing is inherited, so that
// nothing but the launcher's own end (and not a pipe kept open by the editor) ends the wait.
LauncherRun RunLauncher(const std::wstring& commandLine, const std::wstring& directory, bool capture)
{
    // Makes both pipe ends inheritable. The read end loses that again below, so the child gets the
    // write end alone.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    UniqueKernelHandle readEnd, writeEnd;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (capture) {
        if (!::CreatePipe(readEnd.put(), writeEnd.put(), &inherit, 0)) throw std::runtime_error("CreatePipe");
        ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd.get();
        // STARTF_USESTDHANDLES applies to the standard handles together, so the error handle is
        // set too. It is the test's own, which keeps error text out of the captured output.
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::wstring mutableLine = commandLine;
    // The program is named by its full path apart from the command line. The command line can
    // therefore spell the name in any way without changing which file is started.
    if (!::CreateProcessW(LauncherPath().c_str(), mutableLine.data(), nullptr, nullptr, capture, CREATE_NO_WINDOW, nullptr,
                          directory.c_str(), &startup, &info))
        throw std::runtime_error("CreateProcessW failed: " + std::to_string(::GetLastError()));
    // Taken over at once, so both handles are closed on the exceptions below as well.
    UniqueKernelHandle process(info.hProcess), thread(info.hThread);

    std::string bytes;
    if (capture) {
        // Must come after CreateProcessW, which hands the child its copy, and before the read
        // loop, which would otherwise wait for this process's own write end.
        writeEnd.reset(); // the pipe ends when every holder of the write end has ended
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(readEnd.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
    }
    LauncherRun run;
    if (::WaitForSingleObject(process.get(), 120000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), 1);
        throw std::runtime_error("the launcher did not end");
    }
    ::GetExitCodeProcess(process.get(), &run.exitCode);
    // The captured bytes are taken as UTF-8, whereas the exported files are UTF-16.
    run.output = Utf8ToUtf16(bytes);
    return run;
}

// True for a folder too; a path whose attributes cannot be read counts as missing.
bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The export as the merge reads it: BOM FF FE, then UTF-16LE text.
struct RegFile {
    std::string head;      // the first two bytes
    std::u16string text;   // after the BOM
    std::u16string firstLine;
};

RegFile ReadRegFile(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RegFile file;
    file.head = bytes.substr(0, 2);
    // Joins pairs with the low byte first: AC 20 becomes 0x20AC. The casts to unsigned char stop
    // bytes from 0x80 up from being sign-extended. A single byte left at the end is dropped, and a
    // file of two bytes or fewer gives an empty text.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        file.text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    // Without a CR LF, find returns npos and the whole text becomes the first line.
    file.firstLine = file.text.substr(0, file.text.find(u"\r\n"));
    return file;
}

// Wine reuses process ids quickly, so the id alone does not keep names apart between runs.
std::wstring Unique(const wchar_t* stem)
{
    // Shared by all calls, so two names made within the same clock tick still differ in their last
    // number.
    static std::atomic<unsigned> counter{0};
    return stem + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount64()) + L"-" +
           std::to_wstring(++counter);
}

// A throw-away key below HKCU\Software\TessarelTest and a throw-away folder in the temporary
// folder, both removed with everything in them.
class LauncherFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        keyBelowHkcu_ = L"Software\\TessarelTest\\" + Unique(L"Launcher64-");
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, keyBelowHkcu_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    key_.put(), nullptr),
                  ERROR_SUCCESS);
        wchar_t temp[MAX_PATH + 1];
        const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
        ASSERT_GT(n, 0u);
        // GetTempPathW returns the length without the terminator, and the path ends in a
        // backslash, so the folder name follows directly.
        folder_ = std::wstring(temp, n) + Unique(L"TessarelLauncher-");
        ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr));
    }
    void TearDown() override
    {
        // Closed before the tree is deleted: a key with an open handle would stay marked for
        // deletion until the handle is gone.
        key_.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, keyBelowHkcu_.c_str());
        // The folder was the working directory of the processes just started; the system may
        // hold it for a moment after they have ended.
        for (int i = 0; i < 50; ++i) {
            // With an error code, remove_all does not throw when a file is still held; the loop
            // tries again, up to 50 times with 100 ms between, about 5 seconds.
            std::error_code error;
            std::filesystem::remove_all(std::filesystem::path(folder_), error);
            if (!std::filesystem::exists(std::filesystem::path(folder_), error)) break;
            ::Sleep(100);
        }
    }

    std::wstring KeyPath(const std::wstring& sub = L"") const
    {
        // With "Sub" the result ends in "\Sub"; with an empty name it is the test key itself,
        // without a trailing backslash.
        return L"HKEY_CURRENT_USER\\" + keyBelowHkcu_ + (sub.empty() ? L"" : L"\\" + sub);
    }
    void SetText(const std::wstring& sub, const std::wstring& name, const std::wstring& value) const
    {
        // An empty `sub` writes into the test key itself; otherwise a missing subkey is created.
        // The size is in bytes with the terminator: "eins" gives (4 + 1) * 2 = 10. A failing
        // ASSERT leaves only this helper, not the calling test.
        ASSERT_EQ(::RegSetKeyValueW(key_.get(), sub.empty() ? nullptr : sub.c_str(), name.c_str(), REG_SZ, value.c_str(),
                                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    std::wstring File(const std::wstring& name) const { return folder_ + L"\\" + name; }

    static std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }
    // "<launcher>" args, with the launcher's path quoted or not.
    static std::wstring CommandLine(const std::wstring& args, bool quoted = true)
    {
        return (quoted ? Quoted(LauncherPath()) : LauncherPath()) + L" " + args;
    }
    LauncherRun Run(const std::wstring& commandLine) const { return RunLauncher(commandLine, folder_, false); }
    LauncherRun RunCapturing(const std::wstring& commandLine) const { return RunLauncher(commandLine, folder_, true); }

    std::wstring keyBelowHkcu_;
    UniqueHkey key_;
    std::wstring folder_;
};

} // namespace

TEST_F(LauncherFixture, ExportIsCompleteWhenTheLauncherHasEnded)
{
    SetText(L"Sub", L"Wert", L"eins");
    for (const bool quoted : {true, false}) {
        // Two names, so the second pass cannot succeed on the file of the first.
        const std::wstring target = File(quoted ? L"quoted.reg" : L"unquoted.reg");
        const LauncherRun run = Run(CommandLine(L"/e " + Quoted(target) + L" " + Quoted(KeyPath()), quoted));
        EXPECT_EQ(run.exitCode, 0u);
        ASSERT_TRUE(FileExists(target)) << "quoted=" << quoted;
        const RegFile reg = ReadRegFile(target);
        EXPECT_EQ(reg.head, "\xFF\xFE");
        EXPECT_EQ(reg.firstLine, u"Windows Registry Editor Version 5.00");
        EXPECT_NE(reg.text.find(u"[" + ToU16(KeyPath(L"Sub")) + u"]"), std::u16string::npos); // subkeys come along
        EXPECT_NE(reg.text.find(u"\"Wert\"=\"eins\""), std::u16string::npos);
    }
}

// Whatever spelling of its own name the launcher was started by, the editor gets the rest of the
// line and the export is made. The relative names are started in the launcher's own folder.
TEST_F(LauncherFixture, ExportsWhateverSpellingOfItsNameStartedIt)
{
    SetText(L"", L"Wert", L"eins");
    const std::wstring full = LauncherPath();
    const std::wstring folder = full.substr(0, full.rfind(L'\\'));
    // `folder` has no trailing backslash, hence the + 1 to step over it.
    const std::wstring name = full.substr(folder.size() + 1);
    std::wstring upper = full;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(::towupper(c));
    wchar_t shortPath[MAX_PATH] = {};
    ASSERT_GT(::GetShortPathNameW(full.c_str(), shortPath, MAX_PATH), 0u);
    // If the volume gave no separate short name, the "short name" case would only repeat the full
    // path.
    ASSERT_NE(std::wstring(shortPath), full);
    struct Case { const char* what; std::wstring spelling; };
    const Case cases[] = {
        {"relative", name},
        {"relative, quoted", Quoted(name)},
        {"relative with a folder", L".\\" + name},
        {"other case", upper},
        {"other case, quoted", Quoted(upper)},
        {"short name", shortPath},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring target = File(L"spelling" + std::to_wstring(++n) + L".reg");
        // The launcher's own folder is the working directory here, so the relative spellings fit
        // it. The target is an absolute path and still lands in the temporary folder.
        const LauncherRun run =
            RunLauncher(c.spelling + L" /e " + Quoted(target) + L" " + Quoted(KeyPath()), folder, false);
        EXPECT_EQ(run.exitCode, 0u);
        ASSERT_TRUE(FileExists(target));
        EXPECT_NE(ReadRegFile(target).text.find(u"\"Wert\"=\"eins\""), std::u16string::npos);
    }
}

TEST_F(LauncherFixture, NonAsciiFileAndKeyNamesReachTheEditorIntact)
{
    // Used as key, folder and file name at once, so one damaged character on the way to the editor
    // breaks the export or the lookup.
    const std::wstring name = L"Größe_€";
    SetText(name, L"Maß", L"Ä");
    ASSERT_TRUE(::CreateDirectoryW(File(name).c_str(), nullptr));
    const std::wstring target = File(name + L"\\" + name + L".reg");
    const LauncherRun run = Run(CommandLine(L"/e " + Quoted(target) + L" " + Quoted(KeyPath(name))));
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(FileExists(target));
    const RegFile reg = ReadRegFile(target);
    EXPECT_EQ(reg.firstLine, u"Windows Registry Editor Version 5.00");
    EXPECT_NE(reg.text.find(u"[" + ToU16(KeyPath(name)) + u"]"), std::u16string::npos);
    EXPECT_NE(reg.text.find(u"\"Maß\"=\"Ä\""), std::u16string::npos);
}

// Options are checked before anything is started. The cases with the option after a complete
// export would make the editor write the file if they reached it.
TEST_F(LauncherFixture, HelpAndBadOptionsPrintAndStartNothing)
{
    const std::u16string usage = u"Usage: " + ToU16(LauncherPath()) + u" -h\r\n";
    const std::u16string report = u"exception at 0000000000000000:\r\n";
    const std::wstring target = File(L"never.reg");
    const std::wstring exportArgs = L"/e " + Quoted(target) + L" " + Quoted(KeyPath());
    struct Case { std::wstring args; std::u16string output; };
    const Case cases[] = {
        {L"-h", usage},
        {L"--help", usage},
        {L"-x", report + u"Invalid option at position 1: \"x\".\r\n"},
        {L"-H", report + u"Invalid option at position 1: \"H\".\r\n"},
        {L"--help=1", report + u"Option at position 1 does not allow an argument: help.\r\n"},
        {exportArgs + L" -h", usage},
        {exportArgs + L" -x", report + u"Invalid option at position 4: \"x\".\r\n"},
        {exportArgs + L" --help=1", report + u"Option at position 4 does not allow an argument: help.\r\n"},
    };
    for (const auto& c : cases) {
        // No editor is expected to start, so the launcher is the one holder of the pipe's write
        // end and reading stops when it ends.
        const LauncherRun run = RunCapturing(CommandLine(c.args));
        const std::string label = Utf16ToUtf8(ToU16(c.args));
        EXPECT_EQ(run.exitCode, 0u) << label;
        EXPECT_EQ(run.output, c.output) << label;
        EXPECT_FALSE(FileExists(target)) << label;
        EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(folder_))) << label; // no stray output file
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder_)))
            std::filesystem::remove_all(entry.path()); // one failure must not spill into the next case
    }
}

TEST_F(LauncherFixture, MissingKeyLeavesNoFileAndStillEndsWithZero)
{
    const std::wstring target = File(L"missing.reg");
    // The key is not created by the fixture or the test. The exit code is 0 as after a good
    // export, so only the file tells the two apart.
    const LauncherRun run = Run(CommandLine(L"/e " + Quoted(target) + L" " + Quoted(KeyPath(L"gibt es nicht"))));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(FileExists(target));
}

// Without arguments the editor opens its window, and the launcher stays until the user has
// closed it.
TEST_F(LauncherFixture, NoArgumentsShowsTheEditorAndWaitsUntilItIsClosed)
{
    // The window is looked up by class alone; one that was already open would be mistaken for the
    // launcher's and closed below.
    ASSERT_EQ(::FindWindowW(L"RegEdit_RegEdit", nullptr), nullptr) << "an editor window is already open";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::wstring commandLine = Quoted(LauncherPath());
    // Not started through RunLauncher, which returns only after the launcher has ended, and that
    // takes the WM_CLOSE sent further down.
    ASSERT_TRUE(::CreateProcessW(LauncherPath().c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                 nullptr, folder_.c_str(), &startup, &info));
    UniqueKernelHandle launcher(info.hProcess), thread(info.hThread);

    // Shown, not merely created: the window exists a moment before it becomes visible.
    HWND editor = nullptr;
    for (int i = 0; i < 300; ++i) {
        editor = ::FindWindowW(L"RegEdit_RegEdit", nullptr);
        if (editor && ::IsWindowVisible(editor)) break;
        ::Sleep(100);
    }
    // The ASSERT that follows leaves the test, so the waiting launcher is ended first.
    if (!editor) ::TerminateProcess(launcher.get(), 1);
    ASSERT_NE(editor, nullptr) << "no editor window within 30 s";
    EXPECT_TRUE(::IsWindowVisible(editor));
    ::Sleep(300);
    // A timeout of 0 only asks for the state: WAIT_TIMEOUT means the process is still running.
    EXPECT_EQ(::WaitForSingleObject(launcher.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "ended before the editor";

    ::PostMessageW(editor, WM_CLOSE, 0, 0);
    ASSERT_EQ(::WaitForSingleObject(launcher.get(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD exitCode = 1;
    ::GetExitCodeProcess(launcher.get(), &exitCode);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(::FindWindowW(L"RegEdit_RegEdit", nullptr), nullptr);
}

TEST_F(LauncherFixture, ImportCommandLineImportsTheFile)
{
    const std::wstring source = File(L"Import äö.reg");
    const std::u16string content = u"Windows Registry Editor Version 5.00\r\n\r\n[" + ToU16(KeyPath(L"Importiert")) +
                                   u"]\r\n\"Name\"=\"Wert äöü €\"\r\n\"Zahl\"=dword:0000002a\r\n\r\n";
    {
        // The inner block closes the stream, so the file is completely written before the launcher
        // starts.
        std::ofstream out(std::filesystem::path(source), std::ios::binary);
        out.write("\xFF\xFE", 2);
        for (const char16_t c : content) {
            // Low byte first, as ReadRegFile expects it: the euro sign 0x20AC is written as AC 20.
            const char pair[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
            out.write(pair, 2);
        }
    }
    const LauncherRun run = Run(CommandLine(Quoted(source)));
    EXPECT_EQ(run.exitCode, 0u);

    wchar_t text[64] = {};
    DWORD size = sizeof(text);
    ASSERT_EQ(::RegGetValueW(key_.get(), L"Importiert", L"Name", RRF_RT_REG_SZ, nullptr, text, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(text), L"Wert äöü €");
    DWORD number = 0;
    // RegGetValueW stored the length of the text here, so the room for the number has to be set
    // anew.
    size = sizeof(number);
    ASSERT_EQ(::RegGetValueW(key_.get(), L"Importiert", L"Zahl", RRF_RT_REG_DWORD, nullptr, &number, &size), ERROR_SUCCESS);
    // The file gives the number in hexadecimal: 0x2a is 2 * 16 + 10 = 42.
    EXPECT_EQ(number, 42u);
}
#endif
