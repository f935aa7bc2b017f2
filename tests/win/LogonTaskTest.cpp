// The logon task tool. In process: its main run with a made-up session, recorded starts and
// pause, and a real template, folders and program key. The real logontask.exe: copied with the
// shipped template into a folder whose name holds "&", with a recording stand-in for schtasks.exe
// in the test prefix's system folder.
#include "ProgramUnderTest.h"
#include "StandInTaskTool.h"
#include "common/Text.h"
#include "logontask/LogonTaskApp.h"
#include "logontask/LogonTaskRules.h"
#include "win/Com.h"
#include "win/Handle.h"
#include "win/Paths.h"
#include "win/WinText.h"

#include <gtest/gtest.h>

#include <msxml2.h>
#include <tlhelp32.h>
#include <wtsapi32.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {
namespace fs = std::filesystem;

// ---- Files ---------------------------------------------------------------------------------

// The build passes the Linux path of the built program; Wine maps "/" to drive Z:.
std::wstring BuiltTool()
{
    // "/build/logontask.exe" becomes "Z:\build\logontask.exe"; BuiltFolder relies on the
    // backslashes.
    std::wstring path = L"Z:" + ToWide(Utf8ToUtf16(TK_LOGONTASK_FILE));
    for (auto& c : path)
        if (c == L'/') c = L'\\';
    return path;
}
// Keeps the trailing backslash, so file names can be appended directly.
std::wstring BuiltFolder() { return BuiltTool().substr(0, BuiltTool().find_last_of(L'\\') + 1); }

// A file that cannot be opened gives nullopt and an empty file an empty string, so tests can tell
// the two apart. Binary mode keeps CR LF and the byte-order mark as they are. Callers that need
// the file use value(), which throws when it is missing.
std::optional<std::string> ReadBytes(const std::wstring& path)
{
    std::ifstream in(fs::path(path), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    // Replaces earlier content. Binary mode matters, as text mode would turn each LF into CR LF
    // and alter the templates.
    std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The shipped template: ASCII with CR LF.
std::wstring TemplateText()
{
    const std::string bytes = ReadBytes(BuiltFolder() + L"regtask.xml").value();
    return ToWide(Utf8ToUtf16(bytes));
}

// A UTF-16 LE file after its byte-order mark; empty when the mark is missing.
std::wstring Utf16Text(const std::string& bytes)
{
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return {};
    std::wstring text;
    // Low byte first: 41 01 becomes 0x0141. An odd byte at the end is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

// Checks both directions: an LF needs a CR before it and a CR needs an LF after it. "a\r\n"
// passes; "a\n", and a CR as the last character, fail. An empty text passes.
bool OnlyCrLfLineEnds(const std::wstring& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) return false;
        if (text[i] == L'\r' && (i + 1 == text.size() || text[i + 1] != L'\n')) return false;
    }
    return true;
}

// Works character by character on the plain text, so the "&" of an entity just written is not
// escaped again. Quotes stay as they are, which element text allows; the command with its quotes
// depends on that.
std::wstring EscapedXmlText(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'&') out += L"&amp;";
        else if (c == L'<') out += L"&lt;";
        else if (c == L'>') out += L"&gt;";
        else out += c;
    }
    return out;
}

// The template with the texts of its author, both user ids and the command replaced: what the
// tool must write, all else unchanged.
std::wstring ExpectedRewrite(const std::wstring& account, const std::wstring& command)
{
    std::wstring text = TemplateText();
    // Replaces every element of this name, which is how one call covers both user ids. The pattern
    // stops at the next "<", so it matches elements holding text alone. The value becomes part of
    // a regex format, where "&" stands for itself but "$" would begin a reference, so it must hold
    // none.
    const auto replace = [&text](const wchar_t* element, const std::wstring& value) {
        const std::wstring name = element;
        text = std::regex_replace(text, std::wregex(L"<" + name + L">[^<]*</" + name + L">"),
                                  L"<" + name + L">" + EscapedXmlText(value) + L"</" + name + L">");
    };
    replace(L"Author", account);
    replace(L"UserId", account);
    replace(L"Command", command);
    return text;
}

// The texts of the elements of this name, as the system's parser reads the document; nullopt
// when it does not parse.
std::optional<std::vector<std::wstring>> ParsedTexts(const std::wstring& xml, const wchar_t* element)
{
    // Declared first and so destroyed last: the COM pointers below are released while the
    // apartment still exists.
    TComApartment apartment;
    constexpr CLSID kDomDocument60 = {0x88d96a05, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};
    UniqueCom<IXMLDOMDocument> document;
    if (FAILED(::CoCreateInstance(kDomDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                  reinterpret_cast<void**>(document.put()))))
        throw std::runtime_error("no MSXML 6.0");
    UniqueBstr source(::SysAllocString(xml.c_str()));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // Text that is not well-formed yields S_FALSE, which is no failure code, hence the comparison
    // with S_OK and the check of `loaded`. A document that parses but lacks the element gives an
    // empty list, not nullopt.
    if (document.get()->loadXML(source.get(), &loaded) != S_OK || loaded != VARIANT_TRUE) return std::nullopt;
    UniqueBstr name(::SysAllocString(element));
    UniqueCom<IXMLDOMNodeList> list;
    // The list is in document order and the returned texts keep it.
    document.get()->getElementsByTagName(name.get(), list.put());
    std::vector<std::wstring> texts;
    long count = 0;
    list.get()->get_length(&count);
    for (long i = 0; i < count; ++i) {
        UniqueCom<IXMLDOMNode> node;
        list.get()->get_item(i, node.put());
        UniqueBstr text;
        node.get()->get_text(text.put());
        // An empty BSTR may be a null pointer, from which no std::wstring can be made.
        texts.emplace_back(text.get() ? text.get() : L"");
    }
    return texts;
}

// A folder of its own below the test program, emptied before and removed after.
class TestFolder {
public:
    // Clears what an earlier, interrupted run left behind. The stored path ends in a backslash, so
    // callers append file names directly. Errors throw here and stop the test before it works in a
    // wrong folder.
    explicit TestFolder(const std::wstring& name) : path_(ProgramFolder() + name + L"\\")
    {
        fs::remove_all(fs::path(path_));
        fs::create_directories(fs::path(path_));
    }
    ~TestFolder()
    {
        // A destructor must not throw, so errors of the removal go into this variable.
        std::error_code ignored;
        fs::remove_all(fs::path(path_), ignored);
    }
    // A copy would remove the folder while the first object still uses it.
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

bool ProgramKeyExists()
{
    UniqueHkey key;
    // Opens without creating, so the check itself does not bring the key into being.
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Kestrava\\Tessarel", 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

std::optional<DWORD> StoredStartWithWindows()
{
    // Asked first because a missing value and a stored 0 are different starting states for the
    // tool.
    if (!ProgramValueExists(L"", L"StartWithWindows")) return std::nullopt;
    return ProgramDword(L"", L"StartWithWindows");
}

// Templates that make no task.
std::string WithoutElement(const char* element)
{
    // Removes just the first match: with "UserId", which the template holds twice, one remains,
    // and that is the "one UserId" case.
    std::string text = Utf16ToUtf8(ToU16(TemplateText()));
    const std::string name = element;
    return std::regex_replace(text, std::regex("<" + name + ">[^<]*</" + name + ">"), "", std::regex_constants::format_first_only);
}

// ---- In process ----------------------------------------------------------------------------

// Names outside any ANSI code page ("\u0141" and "\u65E5"): only the wide calls keep them.
const std::wstring kUser = L"Erika & <Co> \u0141uk \u65E5";
const std::wstring kDomain = L"OFFICE";
// The user name with each blank turned into an underscore; "&", "<" and ">" stay, and the domain
// does not appear.
const std::wstring kTaskName = L"Tessarel_Task-Erika_&_<Co>_\u0141uk_\u65E5";

// One simulated run with two folders of its own. The functions given to the tool append to
// `events` in the order they are called, so one comparison covers which calls were made, their
// parameters and their sequence.
struct InProcessRun {
    TestFolder program{L"Tessarel & Co #1 %20 \u65E5"}; // "#" and "%" would break a path taken as a URL
    TestFolder system{L"system-folder"};
    // Grows over several calls of Run; a test that calls Run twice has to clear it between them.
    std::vector<std::wstring> events;
    bool userKnown = true;
    bool domainKnown = true;

    std::wstring Tool() const { return system.Path() + L"schtasks.exe"; }
    std::wstring TemplateFile() const { return program.Path() + L"regtask.xml"; }

    void Run(const std::wstring& arguments)
    {
        LogonTaskSystem s;
        s.sessionUser = [this]() -> std::optional<std::wstring> {
            events.push_back(L"user");
            return userKnown ? std::optional(kUser) : std::nullopt;
        };
        s.sessionDomain = [this]() -> std::optional<std::wstring> {
            events.push_back(L"domain");
            return domainKnown ? std::optional(kDomain) : std::nullopt;
        };
        // The program path is quoted because it holds blanks; otherwise parts of the folder name
        // would look like arguments.
        const std::wstring commandLine = L"\"" + program.Path() + L"logontask.exe\" " + arguments;
        s.commandLine = [commandLine] { return commandLine; };
        s.programFolder = [this] { return program.Path(); };
        s.systemFolder = [this] { return system.Path(); };
        // Starts no process; file and parameters are joined with a blank into a single entry.
        s.start = [this](const std::wstring& file, const std::wstring& parameters) {
            events.push_back(L"start " + file + L" " + parameters);
        };
        // Records the length and returns at once, so the tests lose no time to the pause.
        s.sleep = [this](DWORD ms) { events.push_back(L"sleep " + std::to_wstring(ms)); };
        RunLogonTask(s);
    }
};

// For failure messages: one event per line, in UTF-8.
std::string Narrow(const std::vector<std::wstring>& lines)
{
    std::string all;
    for (const auto& line : lines) all += Utf16ToUtf8(ToU16(line)) + "\n";
    return all;
}

} // namespace

TEST(LogonTask, ASessionThatCannotTellEndsTheRunBeforeAnythingElse)
{
    // The two passes stop at different points. With the user unknown the domain is not asked for;
    // with the user known, the unknown domain ends the run.
    for (const bool userKnown : {false, true}) {
        for (const wchar_t* arguments : {L"/create", L"/delete"}) {
            SCOPED_TRACE(userKnown ? "domain unknown" : "user unknown");
            ProgramUnderTest::ResetProgramKey();
            InProcessRun run;
            run.userKnown = userKnown;
            run.domainKnown = false;
            // Tool and template are both in place, so a missing file cannot be the reason that the
            // run does nothing.
            WriteBytes(run.Tool(), "");
            WriteBytes(run.TemplateFile(), Utf16ToUtf8(ToU16(TemplateText())));
            run.Run(arguments);
            std::vector<std::wstring> asked = {L"user"};
            if (userKnown) asked.push_back(L"domain");
            EXPECT_EQ(run.events, asked);
            EXPECT_FALSE(ProgramKeyExists()); // not even opened
            // The template is still the ASCII text without a byte-order mark, for which Utf16Text
            // returns an empty string.
            EXPECT_EQ(Utf16Text(ReadBytes(run.TemplateFile()).value()), L"");
        }
    }
}

// The account and the folder hold "&", "<", "#" and "%"; the second run meets its own output.
TEST(LogonTask, CreateWritesTheTemplateForTheSessionThenCreatesPausesAndRunsTheTask)
{
    // The absent value and a stored 1 must lead to the same result; a stored 0 is left to the
    // table test below.
    for (const std::optional<DWORD> stored : {std::optional<DWORD>(), std::optional<DWORD>(1)}) {
        SCOPED_TRACE(stored ? "stored 1" : "absent");
        ProgramUnderTest::ResetProgramKey();
        if (stored) SetProgramDword(L"", L"StartWithWindows", *stored);
        InProcessRun run;
        WriteBytes(run.Tool(), "");
        WriteBytes(run.TemplateFile(), Utf16ToUtf8(ToU16(TemplateText())));
        const std::wstring account = kDomain + L"\\" + kUser;
        const std::wstring command = L"\"" + run.program.Path() + L"hivekeep.exe\"";
        // The order matters: the task has to exist before it can be run, and the pause lies
        // between the two starts.
        const std::vector<std::wstring> expected = {
            L"user", L"domain",
            L"start " + run.Tool() + L" /create /xml \"" + run.TemplateFile() + L"\" /tn " + kTaskName,
            L"sleep 1000",
            L"start " + run.Tool() + L" /run /tn " + kTaskName,
        };
        std::optional<std::string> first;
        // The first pass reads the ASCII template, the second the UTF-16 file written by the
        // first.
        for (int pass = 0; pass < 2; ++pass) {
            run.events.clear();
            run.Run(L"/create");
            EXPECT_EQ(run.events, expected) << Narrow(run.events);
            // Also holds where the value was absent before: a successful create stores 1.
            EXPECT_EQ(StoredStartWithWindows(), std::optional<DWORD>(1));
            const std::string bytes = ReadBytes(run.TemplateFile()).value();
            const std::wstring text = Utf16Text(bytes);
            EXPECT_EQ(text, ExpectedRewrite(account, command));
            EXPECT_TRUE(OnlyCrLfLineEnds(text));
            const auto ids = ParsedTexts(text, L"UserId");
            ASSERT_TRUE(ids.has_value());
            EXPECT_EQ(*ids, (std::vector<std::wstring>{account, account}));
            EXPECT_EQ(ParsedTexts(text, L"Command").value(), std::vector<std::wstring>{command});
            if (first) {
                // Equal bytes rule out a second byte-order mark or an "&" escaped twice.
                EXPECT_EQ(bytes, *first); // the same file again
            }
            first = bytes;
        }
    }
}

TEST(LogonTask, WhatTheRunDoesForEachSwitchStoredStateToolAndTemplate)
{
    // The starts expected: none, create followed by pause and run, or a single delete.
    enum class Does { Nothing, Create, Delete };
    struct Case {
        const char* what;
        std::wstring arguments;
        std::optional<DWORD> stored;        // StartWithWindows before; nullopt: absent
        bool tool;                          // schtasks.exe is in the system folder
        std::optional<std::string> file;    // the template; nullopt: missing, "" below: the shipped one
        Does does;
        std::optional<DWORD> storedAfter;
        // Whether the template must end up as the UTF-16 rewrite; otherwise it must keep its
        // bytes, or stay missing.
        bool rewritten;
    };
    const std::string shipped; // marker for the shipped template
    // Each case differs in one condition, and the outcomes are separate. A missing tool still
    // leaves a rewritten template, but no start and no changed value. With both switches create
    // wins, although it comes second. Delete stores 0 even where no value was, but not when the
    // tool is missing. A template that makes no task changes neither file nor value.
    const Case cases[] = {
        {"create, stored 0", L"/create", 0u, true, shipped, Does::Nothing, 0u, false},
        {"create, tool missing", L"/create", std::nullopt, false, shipped, Does::Nothing, std::nullopt, true},
        {"create, tool missing, stored 1", L"/create", 1u, false, shipped, Does::Nothing, 1u, true},
        {"both switches", L"/delete /create", std::nullopt, true, shipped, Does::Create, 1u, true},
        {"delete, stored 1", L"/delete", 1u, true, shipped, Does::Delete, 0u, false},
        {"delete, absent", L"/delete", std::nullopt, true, shipped, Does::Delete, 0u, false},
        {"delete, tool missing", L"/delete", 1u, false, shipped, Does::Nothing, 1u, false},
        {"no switch", L"", 1u, true, shipped, Does::Nothing, 1u, false},
        {"other letter case", L"/Create", std::nullopt, true, shipped, Does::Nothing, std::nullopt, false},
        {"template missing", L"/create", std::nullopt, true, std::nullopt, Does::Nothing, std::nullopt, false},
        {"template empty", L"/create", 1u, true, std::string("\r\n"), Does::Nothing, 1u, false},
        {"template cut off", L"/create", std::nullopt, true, std::string("<?xml version=\"1.0\"?>\r\n<Task>\r\n  <Actions>"),
         Does::Nothing, std::nullopt, false},
        {"no Author", L"/create", std::nullopt, true, WithoutElement("Author"), Does::Nothing, std::nullopt, false},
        {"one UserId", L"/create", std::nullopt, true, WithoutElement("UserId"), Does::Nothing, std::nullopt, false},
        {"no Command", L"/create", std::nullopt, true, WithoutElement("Command"), Does::Nothing, std::nullopt, false},
        {"other root", L"/create", std::nullopt, true,
         std::regex_replace(Utf16ToUtf8(ToU16(TemplateText())), std::regex("Task"), "Job"), Does::Nothing, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramUnderTest::ResetProgramKey();
        if (c.stored) SetProgramDword(L"", L"StartWithWindows", *c.stored);
        InProcessRun run;
        if (c.tool) WriteBytes(run.Tool(), "");
        const std::string before = c.file && c.file->empty() ? Utf16ToUtf8(ToU16(TemplateText())) : c.file.value_or("");
        if (c.file) WriteBytes(run.TemplateFile(), before);
        run.Run(c.arguments);

        // The session is asked for user and domain in every case, even when no switch is given.
        std::vector<std::wstring> expected = {L"user", L"domain"};
        if (c.does == Does::Create) {
            expected.push_back(L"start " + run.Tool() + L" /create /xml \"" + run.TemplateFile() + L"\" /tn " + kTaskName);
            expected.push_back(L"sleep 1000");
            expected.push_back(L"start " + run.Tool() + L" /run /tn " + kTaskName);
        } else if (c.does == Does::Delete) {
            // The /f makes schtasks delete without asking for confirmation. No pause or second
            // start follows.
            expected.push_back(L"start " + run.Tool() + L" /delete /tn " + kTaskName + L" /f");
        }
        EXPECT_EQ(run.events, expected) << Narrow(run.events);
        EXPECT_TRUE(ProgramKeyExists()); // opened with creation in every case
        EXPECT_EQ(StoredStartWithWindows(), c.storedAfter);
        const std::optional<std::string> after = ReadBytes(run.TemplateFile());
        if (c.rewritten) {
            EXPECT_EQ(Utf16Text(after.value()),
                      ExpectedRewrite(kDomain + L"\\" + kUser, L"\"" + run.program.Path() + L"hivekeep.exe\""));
        } else {
            // A missing template must stay missing; the tool may not make one.
            EXPECT_EQ(after.has_value(), c.file.has_value());
            if (after) {
                EXPECT_EQ(*after, before); // untouched
            }
        }
        // Holds for rewritten and untouched templates alike.
        EXPECT_FALSE(fs::exists(fs::path(run.TemplateFile() + L".tmp")));
    }
    // The last case has left a program key, which must not reach later tests.
    ProgramUnderTest::ResetProgramKey();
}

// ---- The real program ------------------------------------------------------------------------

namespace {

// The session's account as the system tells it: what the tool must write.
struct WtsMemoryTraits {
    using Type = LPWSTR;
    // Memory from WTSQuerySessionInformationW has to be released with WTSFreeMemory, which is why
    // this buffer needs traits of its own.
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type p) noexcept { ::WTSFreeMemory(p); }
};

std::wstring SessionText(WTS_INFO_CLASS what)
{
    UniqueHandle<WtsMemoryTraits> buffer;
    DWORD bytes = 0;
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, what, buffer.put(), &bytes))
        throw std::runtime_error("no session information");
    // Copies the zero-terminated text into the returned string before `buffer` releases its
    // memory.
    return buffer.get();
}

ULONGLONG CreationTime(HANDLE process)
{
    // Zeroed, so a failed query gives the time 0. RunTool then takes such a process as older than
    // the tool and does not wait for it.
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetProcessTimes(process, &created, &exited, &kernel, &user);
    // Joins the halves into one number that can be compared: high 1 and low 2 give 4294967298.
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Runs the tool with these arguments, waits for it and then for the programs it started (they
// are not waited for by the tool).
void RunTool(const std::wstring& exe, const std::wstring& arguments)
{
    const TStartedProcess tool = StartProcess(exe, arguments);
    const UniqueKernelHandle& process = tool.process;
    if (::WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), 1);
        throw std::runtime_error("logontask.exe did not end");
    }
    // A parent id alone proves little, because ids are reused: an older process may name an
    // earlier owner of the same id. A real child cannot have been created before the tool.
    const ULONGLONG created = CreationTime(process.get());
    // Taken after the tool has ended, so no further children can appear. Those still running are
    // listed under its id; those already gone need no wait.
    UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is set.
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID != tool.id) continue;
        // SYNCHRONIZE is needed for the wait, the query right for the creation time. A child that
        // has ended since the snapshot may fail to open and is passed over.
        UniqueKernelHandle child(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        if (child && CreationTime(child.get()) >= created) ::WaitForSingleObject(child.get(), 30000);
    }
}

// logontask.exe and the shipped template in a folder whose name holds "&" and a character of no
// ANSI code page.
struct ToolInFolder {
    // Has to stay the first member: `exe` and `templateFile` are built from its path, and members
    // are initialised in the order of declaration.
    TestFolder folder{L"Tessarel & Co \u0141\u65E5"};
    std::wstring exe = folder.Path() + L"logontask.exe";
    std::wstring templateFile = folder.Path() + L"regtask.xml";
    ToolInFolder()
    {
        // The tool rewrites the template beside it, so each test works on a copy and the built one
        // stays as shipped. If copying fails, the exception still lets `folder` remove itself.
        if (!::CopyFileW(BuiltTool().c_str(), exe.c_str(), FALSE) ||
            !::CopyFileW((BuiltFolder() + L"regtask.xml").c_str(), templateFile.c_str(), FALSE))
            throw std::runtime_error("cannot copy the tool");
    }
};

} // namespace

TEST(LogonTask, RealToolCreatesTheTaskForTheSessionUserFromItsFolder)
{
    ProgramUnderTest::ResetProgramKey();
    // Must exist before the tool runs, so that the starts reach the recorder.
    StandInTaskTool schtasks;
    ToolInFolder tool;
    RunTool(tool.exe, L"/create");

    const std::wstring user = SessionText(WTSUserName);
    const std::wstring account = SessionText(WTSDomainName) + L"\\" + user;
    const std::wstring command = L"\"" + tool.folder.Path() + L"hivekeep.exe\"";
    const std::string bytes = ReadBytes(tool.templateFile).value();
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::wstring text = Utf16Text(bytes);
    EXPECT_TRUE(OnlyCrLfLineEnds(text));
    EXPECT_EQ(text, ExpectedRewrite(account, command));
    // The comparison above looks at the escaped text; this one shows that a real parser turns it
    // back into the plain account.
    const auto authors = ParsedTexts(text, L"Author");
    ASSERT_TRUE(authors.has_value()) << "the file does not parse";
    EXPECT_EQ(*authors, std::vector<std::wstring>{account});
    EXPECT_EQ(ParsedTexts(text, L"UserId").value(), (std::vector<std::wstring>{account, account}));
    EXPECT_EQ(ParsedTexts(text, L"Command").value(), std::vector<std::wstring>{command});

    // Appends the name unchanged, which fits a session user without blanks; kTaskName shows what
    // becomes of blanks.
    const std::wstring task = L"Tessarel_Task-" + user;
    // Complete by now, because RunTool has also waited for the programs the tool started.
    const auto starts = schtasks.Starts();
    // Both entries are read by index below, so a different count has to end the test here.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].parameters, L"/create /xml \"" + tool.templateFile + L"\" /tn " + task);
    EXPECT_EQ(starts[1].parameters, L"/run /tn " + task);
    // The pause between the two starts (each start's own delay blurs it a little).
    EXPECT_GE(starts[1].tick - starts[0].tick, 700u);
    EXPECT_EQ(StoredStartWithWindows(), std::optional<DWORD>(1));
    schtasks.Clear();
    ProgramUnderTest::ResetProgramKey();
}

TEST(LogonTask, RealToolSwitches)
{
    struct Case {
        const char* what;
        std::wstring arguments;
        std::optional<DWORD> stored;
        std::optional<std::string> brokenTemplate;
        std::vector<std::wstring> starts; // "<task>" stands for the task name
        std::optional<DWORD> storedAfter;
    };
    const Case cases[] = {
        {"/create with StartWithWindows 0", L"/create", 0u, std::nullopt, {}, 0u},
        {"/delete", L"/delete", 1u, std::nullopt, {L"/delete /tn <task> /f"}, 0u},
        {"both switches", L"/delete /create", std::nullopt, std::nullopt, {L"/create", L"/run /tn <task>"}, 1u},
        {"/Create", L"/Create", std::nullopt, std::nullopt, {}, std::nullopt},
        {"broken template", L"/create", std::nullopt, std::string("<Task><Actions>"), {}, std::nullopt},
    };
    const std::wstring task = L"Tessarel_Task-" + SessionText(WTSUserName);
    // One recorder serves the whole table; it is cleared at the start of each case so that starts
    // do not add up.
    StandInTaskTool schtasks;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramUnderTest::ResetProgramKey();
        schtasks.Clear();
        if (c.stored) SetProgramDword(L"", L"StartWithWindows", *c.stored);
        // New for each case: a create rewrites the template, and the next case needs the shipped
        // one again.
        ToolInFolder tool;
        if (c.brokenTemplate) WriteBytes(tool.templateFile, *c.brokenTemplate);
        const std::string before = ReadBytes(tool.templateFile).value();
        RunTool(tool.exe, c.arguments);

        const auto starts = schtasks.Starts();
        ASSERT_EQ(starts.size(), c.starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const std::wstring wanted = std::regex_replace(c.starts[i], std::wregex(L"<task>"), task);
            // "/create" alone stands for a start whose parameters hold the folder's path, so only
            // the fixed beginning is compared: "/create /xml " has 7 + 1 + 4 + 1 = 13 characters.
            // The full text is checked in the test above.
            if (wanted == L"/create")
                EXPECT_EQ(starts[i].parameters.substr(0, 13), L"/create /xml ");
            else
                EXPECT_EQ(starts[i].parameters, wanted);
        }
        EXPECT_EQ(StoredStartWithWindows(), c.storedAfter);
        // In this table the recorder always stands in for schtasks.exe, so a case without starts
        // is one where the template must keep its bytes. The missing tool, which does leave a
        // rewritten template, appears only in the in-process table.
        if (c.starts.empty()) {
            EXPECT_EQ(ReadBytes(tool.templateFile).value(), before);
        }
    }
    schtasks.Clear();
    ProgramUnderTest::ResetProgramKey();
}
