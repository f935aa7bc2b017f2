// Restoring keys exactly from a backup under Wine, with the real registry editor on throw-away
// keys: a backup, then values changed, added and deleted and a subkey added; the restore brings
// the backup back with nothing else, and the undo file brings the changed state back. A restore
// whose import fails takes itself back; a key the backup does not hold is never touched; the real
// program's "/restore" ends with a status telling which of these happened.
#include "BackupTestSupport.h"
#include "TestKey.h"
#include "common/Text.h"
#include "export/FileStreams.h"
#include "export/LiveRegistry.h"
#include "export/RegBackup.h"
#include "export/RegCheck.h"
#include "export/RegWrite.h"
#include "export/Restore.h"
#include "export/RestoreRules.h"
#include "shell/RestoreOnce.h"
#include "win/Application.h"
#include "win/Paths.h"
#include "win/WinText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// A value in a failure's message: its type, size and first bytes.
void PrintTo(const RawValue& value, std::ostream* os)
{
    *os << "type " << value.type << ", " << value.data.size() << " bytes";
    for (std::size_t i = 0; i < value.data.size() && i < 24; ++i) *os << ' ' << std::hex << int(value.data[i]) << std::dec;
}

namespace {

Bytes TextBytes(const std::wstring& text, bool terminated = true)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    Bytes out(p, p + text.size() * sizeof(wchar_t));
    if (terminated) out.insert(out.end(), {0, 0});
    return out;
}

bool CompleteFile(const std::wstring& path)
{
    const Bytes bytes = ReadAll(path);
    return CheckRegExport(std::span<const std::uint8_t>(bytes)).complete;
}

// The real editor, hidden and waited for, as the program starts it.
int RealEditor(const std::wstring& program, const std::wstring& parameter, WORD show, const WaitPolicy& wait)
{
    return ShellExecuteAndWait(L"open", program, parameter, L"", show, true, wait);
}

bool IsExport(const std::wstring& parameter) { return parameter.rfind(L"/e ", 0) == 0; }

class Restore : public ::testing::Test {
protected:
    Restore()
    {
        // The state of the backup: values of every kind below the job key and a subkey, beside a
        // key the backup does not hold.
        keys.SetText(L"Text", L"gesichert");
        keys.SetText(L"Zeilen", L"eins\r\nzwei", REG_SZ);
        keys.SetText(L"Pfad", L"%SystemRoot%\\x", REG_EXPAND_SZ);
        keys.SetDword(L"Zahl", 42);
        keys.SetRaw(L"Bytes", REG_BINARY, std::vector<BYTE>(3000, 0xA5));
        keys.SetRaw(L"Liste", REG_MULTI_SZ, TextBytes(std::wstring(L"a\0b\0", 4)));
        // A text without its NUL: the editor's export carries it one character short.
        keys.SetRaw(L"Kaputt", REG_SZ, TextBytes(L"ohne Ende", false));
        keys.SetText(L"", L"Standard", REG_SZ, L"Job\\Sub");
        keys.SetDword(L"Tief", 7, L"Job\\Sub\\Tiefer");
        for (const wchar_t* name : {L"Text", L"Zeilen", L"Pfad", L"Zahl", L"Bytes", L"Liste", L"Kaputt"}) Move(name);
        keys.SetText(L"Fremd", L"bleibt", REG_SZ, L"Daneben");
        keys.SetText(L"Eltern", L"bleibt");

        EditorExport(backup, JobPath());
        EXPECT_TRUE(CompleteFile(backup));
        restored = CaptureKeyTree(keys.Join(L"Job"));
        // What the import of the backup stores: the text without its NUL one character short.
        restored[L""][L"Kaputt"] = RawValue{REG_SZ, TextBytes(L"ohne End")};
    }

    // Moves a value of the test key into its subkey "Job".
    void Move(const wchar_t* name)
    {
        const auto value = keys.GetRaw(name);
        keys.SetRaw(name, value->type, value->data, L"Job");
        ::RegDeleteValueW(keys.Handle(), name);
    }

    // Values changed, added and deleted, and a subkey added.
    void Change()
    {
        keys.SetText(L"Text", L"geändert", REG_SZ, L"Job");
        keys.SetDword(L"Neu", 1, L"Job");
        ::RegDeleteKeyValueW(keys.Handle(), keys.Join(L"Job").substr(keys.Path().size() + 1).c_str(), L"Zahl");
        keys.SetDword(L"Tief", 8, L"Job\\Sub\\Tiefer");
        keys.SetText(L"Hinzu", L"später", REG_SZ, L"Job\\Sub\\Hinzugekommen");
        changed = CaptureKeyTree(keys.Join(L"Job"));
        // The undo file is an export too: the text without its NUL comes back one character short.
        undone = changed;
        undone[L""][L"Kaputt"] = RawValue{REG_SZ, TextBytes(L"ohne End")};
        outside = Outside();
    }

    std::wstring JobPath() const { return L"HKEY_CURRENT_USER\\" + keys.Join(L"Job"); }
    // What lies outside the backup's key: the test key's own values and the key beside it.
    KeyTree Outside() const
    {
        KeyTree tree = CaptureKeyTree(keys.Path());
        std::erase_if(tree, [](const auto& entry) { return entry.first.rfind(L"\\Job", 0) == 0; });
        return tree;
    }
    TRestore Engine(std::function<int(const std::wstring&, const std::wstring&, WORD, const WaitPolicy&)> editor = RealEditor)
    {
        TKeyExportSeams seams;
        seams.isWow64 = [] { return false; };
        seams.startEditor = std::move(editor);
        return TRestore(seams, ProgramFolder(), undo.Path() + L"\\");
    }
    bool SameAsBackup()
    {
        TFileSource source(backup);
        TWinLiveRegistry live(false);
        return CompareOfFile(ReadRegFile(source)).Compare(live).Same();
    }

    TApplication application;
    TestKey keys{L"Restore"};
    TestFolder folder;
    TestFolder undo;
    const std::wstring backup = folder / L"Sicherung.reg";
    KeyTree restored, changed, undone, outside;
};

} // namespace

TEST_F(Restore, BringsTheBackupBackExactlyAndTheUndoFileTheChangedState)
{
    Change();
    std::vector<std::wstring> steps;
    const TRestoreResult result = Engine().Run(backup, {}, [&](const std::wstring& step) { steps.push_back(step); });
    ASSERT_EQ(result.end, TRestoreEnd::Restored) << ToU16(result.message).size() << " " << Utf16ToUtf8(ToU16(result.message));
    EXPECT_EQ(result.keys, std::vector<std::u16string>{ToU16(JobPath())});
    EXPECT_EQ(CaptureKeyTree(keys.Join(L"Job")), restored);
    EXPECT_TRUE(SameAsBackup());
    EXPECT_EQ(Outside(), outside) << "a key the backup does not hold was touched";
    EXPECT_EQ(steps, (std::vector<std::wstring>{L"Der jetzige Stand wird gesichert...", L"Die Schlüssel werden wiederhergestellt..."}));
    EXPECT_EQ(result.message, L"Die Schlüssel wurden aus „" + backup + L"“ wiederhergestellt: " + JobPath() +
                                  L". Der vorherige Stand liegt in der Rückgängig-Datei „" + result.undoFile + L"“.");

    // The undo file: complete, named by its time and key, listed, and restoring it brings the
    // changed state back exactly.
    ASSERT_TRUE(CompleteFile(result.undoFile));
    const std::vector<TUndoFile> list = ListUndoFiles(undo.Path() + L"\\");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, result.undoFile);
    EXPECT_EQ(list[0].keys, std::vector<std::u16string>{ToU16(JobPath())});
    EXPECT_EQ(list[0].name, ToWide(UndoFileName(list[0].time, ToU16(JobPath()), 0)));
    const TRestoreResult back = Engine().Run(result.undoFile, {});
    ASSERT_EQ(back.end, TRestoreEnd::Restored) << Utf16ToUtf8(ToU16(back.message));
    EXPECT_EQ(CaptureKeyTree(keys.Join(L"Job")), undone);
    EXPECT_EQ(Outside(), outside);
    EXPECT_EQ(ListUndoFiles(undo.Path() + L"\\").size(), 2u);
}

// A subkey chosen alone is restored alone; a key that did not exist when the restore began is
// deleted again by its undo file.
TEST_F(Restore, AChosenSubkeyAloneAndAKeyThatWasNotThere)
{
    Change();
    const std::wstring sub = JobPath() + L"\\Sub";
    ASSERT_EQ(Engine().Run(backup, {ToU16(sub)}).end, TRestoreEnd::Restored);
    KeyTree now = CaptureKeyTree(keys.Join(L"Job"));
    EXPECT_EQ(now[L""], changed[L""]) << "the job key's own values are not restored with its subkey";
    EXPECT_EQ(now.count(L"\\Sub\\Hinzugekommen"), 0u);
    EXPECT_EQ(now[L"\\Sub\\Tiefer"], restored[L"\\Sub\\Tiefer"]);

    ::RegDeleteTreeW(HKEY_CURRENT_USER, keys.Join(L"Job").c_str());
    const TRestoreResult result = Engine().Run(backup, {});
    ASSERT_EQ(result.end, TRestoreEnd::Restored) << Utf16ToUtf8(ToU16(result.message));
    EXPECT_EQ(CaptureKeyTree(keys.Join(L"Job")), restored);
    const Bytes undoFile = ReadAll(result.undoFile);
    EXPECT_EQ(undoFile, Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[-" + JobPath() + L"]\r\n\r\n"));
    ASSERT_EQ(Engine().Run(result.undoFile, {}).end, TRestoreEnd::Restored);
    EXPECT_FALSE(keys.HasSub(L"Job"));
}

// The .reg writer writes a key's values as the editor exports them, byte for byte: quoted texts
// with their escapes, dwords, hex data of every type wrapped at the editor's line ends.
TEST(RegWriteEditorForm, AnExportWrittenAgainIsTheSameFile)
{
    TestKey key{L"Schreiber"};
    key.SetText(L"", L"Standard");
    key.SetText(L"Text", L"Grüße \"zitiert\" C:\\Pfad\\ 中文 😀");
    key.SetText(L"leer", L"");
    key.SetText(L"Anführung \" und \\", L"x");
    key.SetDword(L"Zahl", 0x8000002A);
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(25), std::size_t(26), std::size_t(3000)}) {
        std::vector<BYTE> bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 7);
        key.SetRaw(L"Bytes " + std::to_wstring(size), REG_BINARY, bytes);
        key.SetRaw(L"Typ " + std::to_wstring(size), 0x12345678, bytes);
    }
    key.SetText(L"Pfad", L"%SystemRoot%\\system32 und noch etwas mehr, damit die Zeile umbricht", REG_EXPAND_SZ);
    key.SetRaw(L"Liste", REG_MULTI_SZ, TextBytes(std::wstring(L"eins\0zwei\0", 10)));
    key.SetRaw(L"Groß", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8});
    key.SetRaw(L"Nichts", REG_NONE, {});
    key.SetText(L"", L"unten", REG_SZ, L"Unter");
    TestFolder folder;
    const Bytes exported = EditorExport(folder / L"export.reg", L"HKEY_CURRENT_USER\\" + key.Path());
    ASSERT_FALSE(exported.empty());

    TMemorySource source(exported);
    const TRegFileContents contents = ReadRegFile(source);
    ASSERT_FALSE(contents.error) << Utf16ToUtf8(contents.error.Message());
    TMemorySink sink;
    TRegFileWriter writer(sink);
    for (const TRegKeyValues& k : contents.keys) {
        writer.Key(k.path);
        for (const TRegValue& value : k.values) writer.Value(value);
    }
    writer.Finish();
    EXPECT_EQ(sink.bytes, exported);
}

// A 32-bit program on 64-bit Windows exports and imports through the 64-bit launcher from its
// folder, and compares in the 64-bit view.
TEST_F(Restore, On64BitWindowsTheLauncherExportsAndImports)
{
    Change();
    std::vector<std::wstring> programs;
    TKeyExportSeams seams;
    seams.isWow64 = [] { return true; };
    seams.startEditor = [&](const std::wstring& program, const std::wstring& parameter, WORD show, const WaitPolicy& wait) {
        programs.push_back(program);
        EXPECT_EQ(show, SW_HIDE);
        return RealEditor(L"regedit.exe", parameter, show, wait); // what the launcher hands on
    };
    const std::wstring folderOfPrograms = folder.Path() + L"\\";
    const TRestoreResult result = TRestore(seams, folderOfPrograms, undo.Path() + L"\\").Run(backup, {});
    ASSERT_EQ(result.end, TRestoreEnd::Restored) << Utf16ToUtf8(ToU16(result.message));
    EXPECT_EQ(programs, std::vector<std::wstring>(2, folderOfPrograms + L"hivekeep64.exe"));
    EXPECT_EQ(CaptureKeyTree(keys.Join(L"Job")), restored);
}

// An import that fails in any way: the undo file is imported at once, the state before is back,
// and the message says both. When the undo's import fails too, the message names the undo file.
TEST_F(Restore, AFailedImportAppliesTheUndoAndSaysSo)
{
    Change();
    struct Case {
        const char* what;
        // The editor's import of the restore, then of the undo.
        std::function<int(const std::wstring&, const std::wstring&, WORD, const WaitPolicy&)> restore, undo;
        TRestoreEnd end;
        std::wstring why;
    };
    const auto nothing = [](const std::wstring&, const std::wstring&, WORD, const WaitPolicy&) { return 0; };
    const auto notStarted = [](const std::wstring&, const std::wstring&, WORD, const WaitPolicy&) { return -1; };
    // The deletion went through, the rest did not: the editor ended half-way.
    const auto half = [this](const std::wstring&, const std::wstring&, WORD, const WaitPolicy&) {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, keys.Join(L"Job").c_str());
        return 0;
    };
    const std::vector<Case> cases{
        {"exits without importing", nothing, RealEditor, TRestoreEnd::Undone, L"Nach dem Import weicht die Registry von der Datei ab ("},
        {"ends half-way", half, RealEditor, TRestoreEnd::Undone, L"Nach dem Import weicht die Registry von der Datei ab ("},
        {"cannot be started", notStarted, RealEditor, TRestoreEnd::Undone, L"Der Registrierungs-Editor konnte nicht gestartet werden."},
        {"ends half-way, the undo too", half, nothing, TRestoreEnd::UndoFailed, L"Nach dem Import weicht die Registry von der Datei ab ("},
    };
    for (const Case& c : cases) {
        int imports = 0;
        const TRestoreResult result =
            Engine([&](const std::wstring& program, const std::wstring& parameter, WORD show, const WaitPolicy& wait) {
                if (IsExport(parameter)) return RealEditor(program, parameter, show, wait);
                EXPECT_EQ(parameter.rfind(L"/s \"", 0), 0u) << c.what;
                return (imports++ == 0 ? c.restore : c.undo)(program, parameter, show, wait);
            }).Run(backup, {});
        EXPECT_EQ(imports, 2) << c.what;
        ASSERT_EQ(result.end, c.end) << c.what << ": " << Utf16ToUtf8(ToU16(result.message));
        const std::wstring failed = L"Die Wiederherstellung von " + JobPath() + L" aus „" + backup + L"“ ist fehlgeschlagen. ";
        EXPECT_EQ(result.message.rfind(failed + c.why, 0), 0u) << c.what << ": " << Utf16ToUtf8(ToU16(result.message));
        EXPECT_TRUE(CompleteFile(result.undoFile)) << c.what;
        if (c.end == TRestoreEnd::Undone) {
            EXPECT_NE(result.message.find(L" Der vorherige Stand wurde aus der Rückgängig-Datei „" + result.undoFile + L"“ wiederhergestellt."),
                      std::wstring::npos)
                << c.what;
            EXPECT_EQ(CaptureKeyTree(keys.Join(L"Job")), undone) << c.what;
        } else {
            EXPECT_NE(result.message.find(L" Auch der vorherige Stand konnte nicht vollständig zurückgeholt werden ("),
                      std::wstring::npos);
            EXPECT_NE(result.message.find(L"Er liegt in der Rückgängig-Datei „" + result.undoFile + L"“."), std::wstring::npos);
            // What the user is told to do: restoring the undo file brings the state back.
            ASSERT_EQ(Engine().Run(result.undoFile, {}).end, TRestoreEnd::Restored);
            EXPECT_EQ(CaptureKeyTree(keys.Join(L"Job")), undone);
        }
        EXPECT_EQ(Outside(), outside) << c.what;
    }
}

// Nothing is changed, and no undo file is left, when the file does not read, names a key it does
// not hold, or the present state cannot be saved first.
TEST_F(Restore, NothingIsChangedWhenTheRestoreCannotBeDoneExactly)
{
    Change();
    const std::wstring cut = folder / L"abgeschnitten.reg";
    Bytes bytes = ReadAll(backup);
    bytes.resize(bytes.size() / 2 / 2 * 2);
    WriteAll(cut, bytes);
    const std::wstring blocked = folder / L"Datei";
    WriteAll(blocked, {});
    struct Case {
        const char* what;
        std::wstring file;
        std::vector<std::u16string> keys;
        std::wstring undoFolder; // empty: the test's
        std::function<int(const std::wstring&, const std::wstring&, WORD, const WaitPolicy&)> editor;
        std::wstring message;
    };
    const std::wstring nothingChanged = L" Es wurde nichts geändert.";
    const std::u16string parent = ToU16(L"HKEY_CURRENT_USER\\" + keys.Path());
    const std::vector<Case> cases{
        {"no such file", folder / L"fehlt.reg", {}, {}, RealEditor, L""},
        {"a file cut off", cut, {}, {}, RealEditor, L"Die Datei „" + cut + L"“ kann nicht gelesen werden (Zeile "},
        {"the parent of the backup's key", backup, {parent}, {}, RealEditor,
         L"Aus der Datei „" + backup + L"“ kann nichts wiederhergestellt werden: Der Schlüssel „" + ToWide(parent) +
             L"“ ist nicht in der Datei enthalten." + nothingChanged},
        {"a key beside it", backup, {ToU16(JobPath()), parent + u"\\Daneben"}, {}, RealEditor,
         L"Aus der Datei „" + backup + L"“ kann nichts wiederhergestellt werden: Der Schlüssel „" + ToWide(parent) +
             L"\\Daneben“ ist nicht in der Datei enthalten." + nothingChanged},
        {"an undo folder that cannot be made", backup, {}, blocked + L"\\Restore\\", RealEditor,
         L"Der jetzige Stand von " + JobPath() + L" konnte nicht gesichert werden: Der Ordner „" + blocked +
             L"\\Restore\\“ konnte nicht angelegt werden." + nothingChanged},
        {"an export that fails", backup, {}, {},
         [](const std::wstring&, const std::wstring& parameter, WORD, const WaitPolicy&) {
             EXPECT_TRUE(IsExport(parameter));
             return 0; // writes no file
         },
         L"Der jetzige Stand von " + JobPath() +
             L" konnte nicht gesichert werden: Der Schlüssel wurde nicht exportiert (er fehlt oder ist nicht lesbar)." + nothingChanged},
    };
    for (const Case& c : cases) {
        TKeyExportSeams seams;
        seams.isWow64 = [] { return false; };
        seams.startEditor = c.editor;
        const TRestoreResult result =
            TRestore(seams, ProgramFolder(), c.undoFolder.empty() ? undo.Path() + L"\\" : c.undoFolder).Run(c.file, c.keys);
        EXPECT_EQ(result.end, TRestoreEnd::NotChanged) << c.what;
        EXPECT_TRUE(result.undoFile.empty()) << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(result.message.substr(0, c.message.size()), c.message) << c.what << ": " << Utf16ToUtf8(ToU16(result.message));
        }
        EXPECT_EQ(result.message.substr(result.message.size() - nothingChanged.size()), nothingChanged) << c.what;
        EXPECT_EQ(CaptureKeyTree(keys.Join(L"Job")), changed) << c.what;
        EXPECT_EQ(Outside(), outside) << c.what;
        EXPECT_TRUE(undo.Names().empty()) << c.what;
    }
}

// ---- The real program's "/restore" ----------------------------------------------------------------

namespace {

struct Finished {
    int status = -1;
    std::u16string out, err;
};

// Runs `exe` with the arguments and waits; standard output and error are read from files.
Finished RunProgram(const std::wstring& exe, const std::wstring& arguments, const TestFolder& folder)
{
    const std::wstring outFile = folder / L"stdout.txt", errFile = folder / L"stderr.txt";
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    Finished finished;
    {
        UniqueFile out(::CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
        UniqueFile err(::CreateFileW(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = out.get();
        si.hStdError = err.get();
        std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
        PROCESS_INFORMATION pi{};
        if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
            throw std::runtime_error("cannot start the main program");
        ::CloseHandle(pi.hThread);
        UniqueKernelHandle process(pi.hProcess);
        if (::WaitForSingleObject(process.get(), 120000) != WAIT_OBJECT_0) {
            ::TerminateProcess(process.get(), 99);
            return finished;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(process.get(), &code);
        finished.status = static_cast<int>(code);
    }
    const auto text = [](const Bytes& bytes) { return Utf8ToUtf16(std::string(bytes.begin(), bytes.end())); };
    finished.out = text(ReadAll(outFile));
    finished.err = text(ReadAll(errFile));
    return finished;
}

// The undo files the program wrote into its own folder during a test, deleted at its end.
class ProgramUndoFiles {
public:
    ProgramUndoFiles() : before_(Names()) {}
    ~ProgramUndoFiles()
    {
        for (const std::wstring& name : Added()) ::DeleteFileW((UndoFolder() + name).c_str());
    }
    std::vector<std::wstring> Added() const
    {
        std::vector<std::wstring> added;
        for (const std::wstring& name : Names())
            if (std::find(before_.begin(), before_.end(), name) == before_.end()) added.push_back(name);
        return added;
    }

private:
    static std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        for (const TUndoFile& file : ListUndoFiles(UndoFolder())) names.push_back(file.name);
        return names;
    }
    std::vector<std::wstring> before_;
};

} // namespace

TEST_F(Restore, CommandLineExitStatusTellsHowTheRestoreWent)
{
    Change();
    ProgramUndoFiles written;
    const std::wstring exe = ProgramUnderTest::ExePath();
    const auto lines = [](const std::u16string& text) { return std::count(text.begin(), text.end(), u'\n'); };

    EXPECT_EQ(RunProgram(exe, L"/restore", folder).status, kRestoreOnceUsage);
    EXPECT_EQ(RunProgram(exe, L"/RESTORE \"\"", folder).status, kRestoreOnceUsage);
    EXPECT_EQ(RunProgram(exe, L"/restore \"" + backup + L"\" \"\"", folder).status, kRestoreOnceUsage);

    // A key the backup does not hold: nothing changed, no undo file, the reason on standard error.
    Finished run = RunProgram(exe, L"/restore \"" + backup + L"\" \"HKEY_CURRENT_USER\\" + keys.Join(L"Daneben") + L"\"", folder);
    EXPECT_EQ(run.status, kRestoreOnceNotChanged);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(u"ist nicht in der Datei enthalten. Es wurde nichts geändert."), std::u16string::npos) << Utf16ToUtf8(run.err);
    EXPECT_EQ(RunProgram(exe, L"/restore \"" + (folder / L"fehlt.reg") + L"\"", folder).status, kRestoreOnceNotChanged);
    EXPECT_TRUE(written.Added().empty());
    EXPECT_EQ(CaptureKeyTree(keys.Join(L"Job")), changed);

    // Restored: the undo file's path alone on standard output, the message on standard error.
    run = RunProgram(exe, L"/restore \"" + backup + L"\" \"" + JobPath() + L"\"", folder);
    EXPECT_EQ(run.status, kRestoreOnceDone) << Utf16ToUtf8(run.err);
    EXPECT_EQ(CaptureKeyTree(keys.Join(L"Job")), restored);
    ASSERT_EQ(written.Added().size(), 1u);
    const std::wstring undoFile = UndoFolder() + written.Added()[0];
    EXPECT_EQ(run.out, ToU16(undoFile) + u"\n");
    EXPECT_EQ(lines(run.err), 1) << Utf16ToUtf8(run.err);
    EXPECT_EQ(run.err.rfind(u"Die Schlüssel wurden aus „", 0), 0u) << Utf16ToUtf8(run.err);

    // The undo file restored from the command line brings the changed state back.
    EXPECT_EQ(RunProgram(exe, L"/restore \"" + undoFile + L"\"", folder).status, kRestoreOnceDone);
    EXPECT_EQ(CaptureKeyTree(keys.Join(L"Job")), undone);

    // An editor that imports nothing: the restore fails, the undo is applied, status 9, and the
    // keys are as before. (The program itself finds the editor of the system, so it runs in
    // process here, with the editor's seam.)
    TRestoreOnce once;
    once.Seams.isWow64 = [] { return false; };
    once.Seams.startEditor = [](const std::wstring& program, const std::wstring& parameter, WORD show, const WaitPolicy& wait) {
        return IsExport(parameter) ? RealEditor(program, parameter, show, wait) : 0;
    };
    TRestoreOnceRequest request = ParseRestoreOnce(L"hivekeep.exe /restore \"" + backup + L"\"");
    ASSERT_TRUE(request.wanted && request.file);
    EXPECT_EQ(once.Run(request), kRestoreOnceUndone);
    ASSERT_EQ(written.Added().size(), 3u);
    EXPECT_EQ(CaptureKeyTree(keys.Join(L"Job")), undone);
    EXPECT_EQ(Outside(), outside);
}
