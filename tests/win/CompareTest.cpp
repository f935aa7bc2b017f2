// The window "Sicherung vergleichen" as a user meets it: a backup of a throw-away key made by the
// real registry editor, the key changed afterwards, the window opened from the job list's pop-up
// menu (a right click on the job's row, then "Sicherung vergleichen") or from the main menu with
// the file dialog answered, and what the tree, the value list and the summary line show read
// back from the controls. Then the progress and "Abbrechen" against a slow registry, closing
// while a compare runs, a cut-off file and a job without a backup.
#include "BackupTestSupport.h"
#include "BrowserInput.h"
#include "PumpUntil.h"
#include "TestKey.h"
#include "UserInput.h"
#include "WindowLook.h"
#include "compare/UnitCompare.h"
#include "export/LiveRegistry.h"
#include "export/RestoreRules.h"
#include "shell/UnitMain.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/WinText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {
using window_look::Narrow;
const std::wstring kJob = L"Vergleich";

struct Asked {
    std::wstring text, caption;
    UINT flags;
};

// The tree as lines, two blanks per level.
std::vector<std::wstring> TreeLines(const TTreeView& tree)
{
    std::vector<std::wstring> lines;
    const auto add = [&](const auto& self, HTREEITEM item, int level) -> void {
        for (; item; item = tree.NextSibling(item)) {
            lines.push_back(std::wstring(static_cast<std::size_t>(level) * 2, L' ') + tree.ItemText(item));
            self(self, tree.FirstChild(item), level + 1);
        }
    };
    add(add, tree.FirstChild(nullptr), 0);
    return lines;
}

using Row = std::vector<std::wstring>;
// The list's rows, sorted: the registry gives values in an order of its own.
std::vector<Row> ListRows(const TListView& list)
{
    std::vector<Row> rows;
    for (int r = 0; r < list.RowCount(); ++r) {
        Row row;
        for (int c = 0; c < list.ColumnCount(); ++c) row.push_back(list.Cell(r, c));
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

HTREEITEM FindItem(const TTreeView& tree, HTREEITEM first, const std::wstring& text)
{
    for (HTREEITEM item = first; item; item = tree.NextSibling(item)) {
        if (tree.ItemText(item) == text) return item;
        if (HTREEITEM below = FindItem(tree, tree.FirstChild(item), text)) return below;
    }
    return nullptr;
}

// The registry now, each key read after a pause: a compare that takes its time.
class SlowRegistry : public TLiveRegistry {
public:
    std::optional<std::vector<TRegValue>> Values(std::u16string_view path) override
    {
        ::Sleep(100);
        return real_.Values(path);
    }
    std::vector<std::u16string> SubkeyNames(std::u16string_view path) override { return real_.SubkeyNames(path); }

private:
    TWinLiveRegistry real_{false};
};

class CompareWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramUnderTest::ResetProgramKey();
        key.SetText(L"Bleibt", L"gleich");
        key.SetDword(L"Zahl", 1);
        key.SetText(L"Weg", L"alt");
        key.CreateSub(L"Alt");
        key.SetDword(L"a", 1, L"Alt");
        key.CreateSub(L"Fest");
        ASSERT_FALSE(EditorExport(backup, root).empty()) << "the registry editor made no backup";
        WriteJob(kJob, {backup, {root}});
        SetMessageBoxHook([this](HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
            asked.push_back({text, caption, flags});
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        ProgramUnderTest::ResetProgramKey();
    }

    // A value changed, one added, one deleted, a subkey added and one deleted.
    void ChangeTheKey() const
    {
        key.SetDword(L"Zahl", 7);
        key.SetText(L"Neu", L"da");
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key.Path().c_str(), L"Weg");
        key.CreateSub(L"Neu");
        key.SetDword(L"n", 5, L"Neu");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, key.Join(L"Alt").c_str());
    }

    TFormMain& Main()
    {
        if (!main) {
            main = std::make_unique<TFormMain>(false);
            main->Create();
        }
        return *main;
    }
    TFormCompare& Compare() { return Main().Forms.Compare(); }

    // A right click on the job's row and "Sicherung vergleichen" in the menu that opens.
    void CompareFromJobList()
    {
        TListView& list = Main().JobPanel.ListViewJobs;
        const int row = list.FindRow(kJob);
        ASSERT_GE(row, 0);
        RECT r{LVIR_LABEL, 0, 0, 0};
        ::SendMessageW(list.Handle(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
        const auto menu = browser_input::WithPopupMenu(
            [&] {
                user_input::ClickIn(list.Handle(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, user_input::Button::Right);
                application.ProcessMessages();
            },
            [](HWND menu) { ::PostMessageW(menu, WM_CHAR, L'v', 1); }); // "Sicherung &vergleichen"
        ASSERT_TRUE(menu) << "no pop-up menu over the job list";
    }

    void WaitForTheCompare()
    {
        application.ProcessMessages();
        PumpUntil(application, [this] { return !Compare().Comparing(); });
        ASSERT_FALSE(Compare().Comparing()) << "the compare did not end";
        application.ProcessMessages();
    }

    void Click(const TControl& control) { user_input::ClickIn(control.Handle(), {5, 5}); }

    std::wstring Summary() { return Compare().LabelSummary.Text(); }

    TApplication application;
    TestKey key{L"Compare"};
    TestFolder folder;
    std::wstring root = L"HKEY_CURRENT_USER\\" + key.Path();
    std::wstring backup = folder / L"Sicherung.reg";
    std::unique_ptr<TFormMain> main;
    std::vector<Asked> asked;
};
} // namespace

TEST_F(CompareWindow, TheJobListsMenuShowsEachChangeOfTheKeySinceItsBackup)
{
    ChangeTheKey();
    CompareFromJobList();
    WaitForTheCompare();
    TFormCompare& compare = Compare();
    EXPECT_TRUE(compare.Visible());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(compare.EditFile.Text(), backup);
    const std::wstring name = root.substr(root.rfind(L'\\') + 1);
    EXPECT_EQ(TreeLines(compare.TreeViewKeys),
              (std::vector<std::wstring>{L"HKEY_CURRENT_USER\\Software\\TessarelTest", L"  " + name + L" [geändert]",
                                         L"    Alt [entfernt]", L"    Neu [neu]"}));
    EXPECT_EQ(Summary(), L"3 Schlüssel und 5 Werte geändert");

    // The first differing key is selected at once; then the user clicks each key.
    const std::vector<Row> changed = {{L"Neu [neu]", L"String", L"—", L"da"},
                                      {L"Weg [entfernt]", L"String", L"alt", L"—"},
                                      {L"Zahl [geändert]", L"Integer", L"1", L"7"}};
    EXPECT_EQ(ListRows(compare.ListViewValues), changed);
    EXPECT_EQ(compare.SelectedKeys(), (std::vector<std::wstring>{root, root + L"\\Alt", root + L"\\Neu"}));
    struct Case {
        std::wstring item;
        std::vector<Row> rows;
    };
    for (const Case& c : {Case{L"Alt [entfernt]", {{L"a [entfernt]", L"Integer", L"1", L"—"}}},
                          Case{L"Neu [neu]", {{L"n [neu]", L"Integer", L"—", L"5"}}},
                          Case{name + L" [geändert]", changed}}) {
        SCOPED_TRACE(Narrow(c.item));
        HWND tree = compare.TreeViewKeys.Handle();
        HTREEITEM item = FindItem(compare.TreeViewKeys, compare.TreeViewKeys.FirstChild(nullptr), c.item);
        ASSERT_TRUE(item);
        user_input::ClickIn(tree, browser_input::NodeCentre(tree, item));
        EXPECT_EQ(compare.TreeViewKeys.Selected(), item);
        EXPECT_EQ(ListRows(compare.ListViewValues), c.rows);
    }

    // Nothing was written: the registry is as the user left it.
    EXPECT_FALSE(key.HasSub(L"Alt"));
    EXPECT_EQ(key.GetRaw(L"Zahl")->data, (std::vector<BYTE>{7, 0, 0, 0}));

    // "Schließen" hides the window.
    Click(compare.ButtonClose);
    EXPECT_FALSE(compare.Visible());
}

TEST_F(CompareWindow, TheMainMenuComparesTheFileChosenAndFindsNoDifferences)
{
    std::vector<TFileDialogRequest> requests;
    Main().OpenDialogCompare.SetFunction([&](HWND, const TFileDialogRequest& request) -> std::optional<std::wstring> {
        requests.push_back(request);
        return backup;
    });
    ::PostMessageW(Main().Handle(), WM_COMMAND, TFormMain::kMenuSicherungVergleichen, 0);
    WaitForTheCompare();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, TFileDialogKind::Open);
    EXPECT_EQ(requests[0].filters.front().pattern, L"*.reg");
    EXPECT_TRUE(Compare().Visible());
    EXPECT_EQ(Summary(), L"Keine Unterschiede");
    EXPECT_TRUE(TreeLines(Compare().TreeViewKeys).empty());
    EXPECT_EQ(Compare().ListViewValues.RowCount(), 0);

    // Changed now, "Aktualisieren" compares again.
    ChangeTheKey();
    Click(Compare().ButtonRefresh);
    WaitForTheCompare();
    EXPECT_EQ(Summary(), L"3 Schlüssel und 5 Werte geändert");

    // A dialog left with "Abbrechen" starts nothing.
    Main().OpenDialogCompare.SetFunction([](HWND, const TFileDialogRequest&) { return std::optional<std::wstring>(); });
    Click(Compare().ButtonClose);
    ::PostMessageW(Main().Handle(), WM_COMMAND, TFormMain::kMenuSicherungVergleichen, 0);
    application.ProcessMessages();
    EXPECT_FALSE(Compare().Visible());
}

TEST_F(CompareWindow, ProgressShowsAndAbbrechenEndsTheCompare)
{
    for (int i = 0; i < 30; ++i) key.CreateSub(L"Teil" + std::to_wstring(i));
    ASSERT_FALSE(EditorExport(backup, root).empty());
    TFormCompare& compare = Compare();
    compare.Seams.liveRegistry = [] { return std::make_unique<SlowRegistry>(); };

    const ULONGLONG started = ::GetTickCount64();
    CompareFromJobList();
    PumpUntil(application, [&] { return Summary().rfind(L"Vergleiche… Schlüssel ", 0) == 0; });
    EXPECT_EQ(Summary().rfind(L"Vergleiche… Schlüssel ", 0), 0u) << Narrow(Summary());
    EXPECT_NE(Summary().find(L" von 33"), std::wstring::npos) << Narrow(Summary()) << ": the key, Alt, Fest and 30 more";
    EXPECT_TRUE(compare.ProgressBarCompare.Visible());
    EXPECT_TRUE(compare.ButtonCancel.Enabled());
    EXPECT_FALSE(compare.ButtonRefresh.Enabled());

    Click(compare.ButtonCancel);
    WaitForTheCompare();
    EXPECT_LT(::GetTickCount64() - started, 3000u) << "33 keys at 100 ms each were not all read";
    EXPECT_TRUE(Summary() == L"Abgebrochen" || Summary().find(L"(abgebrochen)") != std::wstring::npos) << Narrow(Summary());
    EXPECT_FALSE(compare.ProgressBarCompare.Visible());
    EXPECT_FALSE(compare.ButtonCancel.Enabled());
    EXPECT_TRUE(compare.ButtonRefresh.Enabled());

    // Closed while it runs: the compare ends at once, and nothing of it shows afterwards.
    Click(compare.ButtonRefresh);
    PumpUntil(application, [&] { return compare.Comparing() && compare.LabelSummary.Text().find(L"Vergleiche") == 0; });
    ASSERT_TRUE(compare.Comparing());
    const ULONGLONG closing = ::GetTickCount64();
    // Esc, as the application's loop hands it to the window's dialog keys.
    browser_input::PostKey(compare.ButtonCancel.Handle(), VK_ESCAPE);
    application.ProcessMessages();
    EXPECT_FALSE(compare.Visible());
    EXPECT_FALSE(compare.Comparing());
    EXPECT_LT(::GetTickCount64() - closing, 1000u);
    const std::wstring left = Summary();
    user_input::Settle(20);
    EXPECT_EQ(Summary(), left);
    EXPECT_TRUE(TreeLines(compare.TreeViewKeys).empty());
}

TEST_F(CompareWindow, AFileThatCannotBeReadShowsWhy)
{
    // Cut off inside a value's data: the fault and its line, nothing compared.
    const std::wstring cut = folder / L"Abgeschnitten.reg";
    WriteAll(cut, Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[" + root + L"]\r\n\"Zahl\"=dword:00000001\r\n"
                            L"\"b\"=hex:01,02,\\\r\n  03,0"));
    struct Case {
        std::wstring file;
        std::wstring shown;
    };
    for (const Case& c : {Case{cut, L"Die Sicherung kann nicht verglichen werden: Zeile 6: "},
                          Case{folder / L"Fehlt.reg", L"Die Sicherung kann nicht verglichen werden: Die Datei „" +
                                                          (folder / L"Fehlt.reg") + L"“ konnte nicht geöffnet werden."}}) {
        SCOPED_TRACE(Narrow(c.file));
        Compare().ShowFile(c.file);
        WaitForTheCompare();
        EXPECT_EQ(Summary().substr(0, c.shown.size()), c.shown) << Narrow(Summary());
        EXPECT_TRUE(TreeLines(Compare().TreeViewKeys).empty());
        EXPECT_TRUE(asked.empty());
    }
}

TEST_F(CompareWindow, AJobWithoutABackupSaysSo)
{
    ::DeleteFileW(backup.c_str());
    CompareFromJobList();
    application.ProcessMessages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, L"Vom Auftrag „" + kJob + L"“ gibt es noch keine Sicherung, die verglichen werden kann.");
    EXPECT_EQ(asked[0].caption, L"Tessarel");
    EXPECT_EQ(asked[0].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL));
    EXPECT_FALSE(Compare().Visible());
}

// "Wiederherstellen" with the key selected, answered "Ja": the key is as its backup again and the
// window compares again without a difference; "Nein" changes nothing. "Rückgängig..." offers the
// undo files and restores the one chosen: the changes are back. All clicked as a user clicks.
TEST_F(CompareWindow, RestoreAndUndoFromTheWindow)
{
    ChangeTheKey();
    CompareFromJobList();
    WaitForTheCompare();
    TFormCompare& compare = Compare();
    TestFolder undo;
    compare.Seams.restore.isWow64 = [] { return false; };
    compare.Seams.undoFolder = undo.Path() + L"\\";
    int answer = IDNO;
    SetMessageBoxHook([&](HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
        asked.push_back({text, caption, flags});
        return (flags & MB_TYPEMASK) == MB_YESNO ? answer : IDOK;
    });
    const auto clickAndWait = [&](const TControl& button, std::size_t boxes) {
        Click(button);
        PumpUntil(application, [&] { return asked.size() >= boxes; });
        WaitForTheCompare();
    };

    // The root key is selected, as the window selects it first.
    clickAndWait(compare.ButtonRestore, 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, ToWide(RestoreQuestion(ToU16(backup), {ToU16(root)})));
    EXPECT_EQ(asked[0].flags, UINT(MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL));
    EXPECT_TRUE(undo.Names().empty()) << "\"Nein\" restored";
    EXPECT_EQ(Summary(), L"3 Schlüssel und 5 Werte geändert");

    answer = IDYES;
    clickAndWait(compare.ButtonRestore, 3);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].text.rfind(L"Die Schlüssel wurden aus „" + backup + L"“ wiederhergestellt: " + root + L".", 0), 0u)
        << Narrow(asked[2].text);
    EXPECT_EQ(asked[2].flags, UINT(MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL));
    EXPECT_EQ(Summary(), L"Keine Unterschiede");
    EXPECT_TRUE(TreeLines(compare.TreeViewKeys).empty());
    ASSERT_EQ(undo.Names().size(), 1u);

    // "Rückgängig...": the dialog opens in the folder of undo files; the user chooses the one there.
    TFileDialogRequest offered;
    compare.OpenDialogUndo.SetFunction([&](HWND, const TFileDialogRequest& request) -> std::optional<std::wstring> {
        offered = request;
        return undo / undo.Names()[0];
    });
    const std::wstring undoFile = undo / undo.Names()[0];
    clickAndWait(compare.ButtonUndo, 5);
    EXPECT_EQ(offered.folder, undo.Path() + L"\\");
    EXPECT_EQ(offered.title, L"Rückgängig-Datei wiederherstellen");
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[3].text, ToWide(RestoreQuestion(ToU16(undoFile), {})));
    EXPECT_EQ(asked[4].text.rfind(L"Die Schlüssel wurden aus „" + undoFile + L"“ wiederhergestellt: " + root + L".", 0), 0u)
        << Narrow(asked[4].text);
    EXPECT_EQ(Summary(), L"3 Schlüssel und 5 Werte geändert");
    const std::wstring name = root.substr(root.rfind(L'\\') + 1);
    EXPECT_EQ(TreeLines(compare.TreeViewKeys),
              (std::vector<std::wstring>{root.substr(0, root.rfind(L'\\')), L"  " + name + L" [geändert]",
                                         L"    Alt [entfernt]", L"    Neu [neu]"}));
}
