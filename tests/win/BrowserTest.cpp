// The registry browser in process under Wine, on a throw-away tree in the real registry: the key
// tree read lazily, the value list, navigation by path with its history, the existence test, and
// re-entry while a listing processes messages.
#include "BackupTestSupport.h"
#include "BrowserInput.h"
#include "ControlsTestForm.h"
#include "TestKey.h"
#include "browser/RegistryBrowser.h"
#include "common/Text.h"
#include "win/Application.h"
#include "win/WinText.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <sddl.h>

#include <functional>

namespace {

class FakeHost : public TBrowserHost {
public:
    std::vector<std::wstring> progress;
    std::vector<bool> clock; // each switch of the clock
    bool wow64 = false;
    void SetProgressText(const std::wstring& text) override { progress.push_back(text); }
    void SetClockRunning(bool on) override { clock.push_back(on); }
    bool IsWow64() const override { return wow64; }
    std::wstring ProgramPath() const override { return L"C:\\Programme\\Tessarel\\"; }
    void SetExporting(bool on) override { exporting.push_back(on); }
    TProgressView* ProgressWindow() override { return progress_; }
    void NewJobWithKey(const std::wstring& key) override { newJobs.push_back(key); }

    std::vector<bool> exporting;
    std::vector<std::wstring> newJobs;
    TProgressView* progress_ = nullptr;
};

using Row = std::vector<std::wstring>;

using browser_input::PostClick;
using browser_input::PostKey;

class Browser : public ::testing::Test {
protected:
    Browser()
    {
        ProgramUnderTest::ResetProgramKey();
        browser.Create(form.Handle(), 1);
        browser.SetBounds(0, 0, 800, 500);
    }
    ~Browser() override { ProgramUnderTest::ResetProgramKey(); }

    std::wstring Path(const std::wstring& sub = L"") const { return L"HKEY_CURRENT_USER\\" + keys.Join(sub); }
    // Browses to the key and returns its node (the deepest one reached).
    HTREEITEM Node(const std::wstring& keyPath)
    {
        browser.BrowseKey(keyPath, false);
        return tree().Selected();
    }
    TTreeView& tree() { return browser.TreeViewReg; }
    std::vector<std::wstring> Children(HTREEITEM node)
    {
        std::vector<std::wstring> texts;
        for (HTREEITEM child : tree().Children(node)) texts.push_back(tree().ItemText(child));
        return texts;
    }
    std::vector<Row> Rows()
    {
        std::vector<Row> rows;
        TListView& list = browser.ListViewReg;
        for (int r = 0; r < list.RowCount(); ++r) rows.push_back({list.Cell(r, 0), list.Cell(r, 1), list.Cell(r, 2)});
        return rows;
    }
    std::wstring Address() { return browser.FlatComboBoxAddress.Text(); }
    // A click on a button of the browser's toolbar.
    void PostButtonClick(UINT id)
    {
        const TBounds b = browser.CoolBarMain.ButtonBounds(id);
        POINT at{b.x + b.width / 2, b.y + b.height / 2};
        ::MapWindowPoints(browser.Handle(), browser.CoolBarMain.ToolBarHandle(), &at, 1);
        PostClick(browser.CoolBarMain.ToolBarHandle(), at);
    }
    static std::wstring LastKey() { return ProgramText(L"", L"LastKey"); }

    TApplication application;
    TTestForm form;
    FakeHost host;
    TRegistryBrowser browser{host};
    TestKey keys{L"Browser"};
};

} // namespace

TEST_F(Browser, StartsWithTheFiveRootKeysEachWithAPlaceholder)
{
    const HTREEITEM top = browser.Tree.Top();
    EXPECT_EQ(tree().ItemText(top), L"Arbeitsplatz");
    EXPECT_TRUE(tree().Expanded(top));
    EXPECT_EQ(Children(top), (std::vector<std::wstring>{L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE",
                                                        L"HKEY_USERS", L"HKEY_CURRENT_CONFIG"}));
    for (HTREEITEM root : browser.Tree.RootNodes()) {
        EXPECT_EQ(Children(root), std::vector<std::wstring>{L"..."});
        EXPECT_FALSE(browser.Tree.Loaded(root));
    }
    EXPECT_EQ(tree().Count(), 11);
    // Created before it had a size, placed afterwards: the tree keeps its share beside the list.
    EXPECT_EQ(tree().Bounds().width, 260);
    EXPECT_EQ(browser.ListViewReg.Bounds().x, 264);
}

// Subkeys sorted without regard to case, a placeholder exactly under those with subkeys of their
// own, read once only; the progress of a deeper read in panel 1 with the clock stopped meanwhile,
// none for a root key.
TEST_F(Browser, ExpansionSortsMarksAndReadsOnce)
{
    for (const wchar_t* name : {L"b", L"A", L"c", L"a2", L"Äpfel", L"B1\\unten", L"x\\y\\z", L"K1", L"k2", L"L", L"m", L"N"})
        keys.CreateSub(std::wstring(L"T\\") + name);
    // Browsing opens the nodes on the way; "T" below is not read yet.
    HTREEITEM node = tree().FindChild(Node(Path()), L"T");
    ASSERT_TRUE(node);
    EXPECT_FALSE(browser.Tree.Loaded(node));
    EXPECT_EQ(Children(node), std::vector<std::wstring>{L"..."});
    host.progress.clear();
    host.clock.clear();
    browser.TreeViewRegExpanded(node);
    EXPECT_EQ(Children(node), (std::vector<std::wstring>{L"A", L"a2", L"Äpfel", L"b", L"B1", L"c", L"K1", L"k2", L"L", L"m",
                                                         L"N", L"x"}));
    for (HTREEITEM child : tree().Children(node)) {
        const std::wstring name = tree().ItemText(child);
        EXPECT_EQ(Children(child), name == L"B1" || name == L"x" ? std::vector<std::wstring>{L"..."} : std::vector<std::wstring>{})
            << Utf16ToUtf8(ToU16(name));
    }
    EXPECT_TRUE(browser.Tree.Loaded(node));
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.back(), L"12 von 12 Keys gelesen...");
    EXPECT_EQ(host.clock, (std::vector<bool>{false, true}));

    // Read once: a key made afterwards shows only after "Aktualisieren".
    keys.CreateSub(L"neu");
    tree().Collapse(node);
    browser.TreeViewRegExpanded(node);
    tree().Expand(node);
    application.ProcessMessages();
    EXPECT_EQ(Children(node).size(), 12u);

    // A root key: no progress text, the clock left alone.
    host.progress.clear();
    host.clock.clear();
    browser.SpeedButtonRegRefreshClick();
    browser.TreeViewRegExpanded(browser.Tree.RootNodes()[3]);
    EXPECT_TRUE(browser.Tree.Loaded(browser.Tree.RootNodes()[3]));
    EXPECT_TRUE(host.progress.empty());
    EXPECT_TRUE(host.clock.empty());
}

// A click on a node's button: the node is read, then opens.
TEST_F(Browser, TheUsersExpansionReadsTheNodeThenOpensIt)
{
    keys.CreateSub(L"eins\\zwei");
    HTREEITEM node = Node(Path());
    tree().Collapse(node);
    HTREEITEM eins = tree().FindChild(node, L"eins");
    ASSERT_TRUE(eins);
    tree().Expand(node);
    ::SendMessageW(tree().Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(eins));
    application.ProcessMessages();
    EXPECT_EQ(Children(eins), std::vector<std::wstring>{L"zwei"});
    EXPECT_TRUE(tree().Expanded(eins));
}

TEST_F(Browser, ValueRowsForEveryType)
{
    keys.SetText(L"", L"Standardtext");
    keys.SetText(L"Text", L"Grüße");
    keys.SetText(L"Pfad", L"%TEMP%\\x", REG_EXPAND_SZ);
    keys.SetDword(L"Zahl", 0xFFFFFFFF);
    keys.SetRaw(L"Bytes", REG_BINARY, {1, 2, 0xAB});
    keys.SetRaw(L"Liste", REG_MULTI_SZ, {'e', 0, 'i', 0, 'n', 0, 's', 0, 0, 0, 'z', 0, 'w', 0, 'e', 0, 'i', 0, 0, 0, 0, 0});
    keys.SetRaw(L"Groß", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    keys.SetRaw(L"acht", REG_DWORD, {1, 2, 3, 4, 5, 6, 7, 8}); // does not fit its type
    keys.SetRaw(L"leer", REG_BINARY, {});

    host.progress.clear();
    host.clock.clear();
    Node(Path());
    const std::vector<Row> expected = {
        {L"(Standard)", L"String", L"Standardtext"}, {L"acht", L"Integer", L"01,02,03,04,05,06,07,08"},
        {L"Bytes", L"Binary", L"01,02,AB"},         {L"Groß", L"", L""},
        {L"leer", L"Binary", L""},                  {L"Liste", L"Multi String", L"eins | zwei"},
        {L"Pfad", L"Expand String", L"%TEMP%\\x"},  {L"Text", L"String", L"Grüße"},
        {L"Zahl", L"Integer", L"-1"},
    };
    EXPECT_EQ(Rows(), expected);
    for (int r = 0; r < browser.ListViewReg.RowCount(); ++r) EXPECT_EQ(browser.ListViewReg.Image(r), 3);
    EXPECT_EQ(Address(), Path());
    EXPECT_EQ(LastKey(), Path());
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.back(), L"9 von 9 Werten gelesen...");
    EXPECT_EQ(host.clock.front(), false);
    EXPECT_EQ(host.clock.back(), true);

    // The same read through the method the value list names for multi-strings.
    EXPECT_EQ(browser.ReadREG_MULTI_SZ(HKEY_CURRENT_USER, keys.Path(), L"Liste"), L"eins | zwei");
    EXPECT_EQ(browser.ReadREG_MULTI_SZ(HKEY_CURRENT_USER, keys.Path(), L"Text"), L"");
    EXPECT_EQ(browser.ReadREG_MULTI_SZ(HKEY_CURRENT_USER, keys.Join(L"fehlt"), L"Liste"), L"");

    // "Werte aktualisieren" lists the selected key again.
    keys.SetText(L"Neu", L"n");
    browser.Werteaktualisieren1Click();
    EXPECT_EQ(Rows().size(), expected.size() + 1);
}

TEST_F(Browser, SelectingTheTopNodeOrARootKeyListsNothing)
{
    keys.SetText(L"Text", L"x");
    Node(Path());
    ASSERT_FALSE(Rows().empty());
    struct Case {
        HTREEITEM node;
        const wchar_t* text;
    };
    const Case cases[] = {{browser.Tree.RootNodes()[2], L"HKEY_LOCAL_MACHINE"}, {browser.Tree.Top(), L"Arbeitsplatz"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(ToU16(c.text)));
        Node(Path());
        tree().Select(c.node); // as the user would
        application.ProcessMessages();
        EXPECT_TRUE(Rows().empty());
        EXPECT_EQ(Address(), c.text);
        EXPECT_EQ(LastKey(), c.text);
    }
}

TEST_F(Browser, RefreshCollapsesEveryRootKeyNode)
{
    keys.CreateSub(L"tief\\tiefer");
    keys.SetText(L"v", L"1", REG_SZ, L"tief");
    Node(Path(L"tief"));
    ASSERT_EQ(Rows().size(), 1u);
    browser.SpeedButtonRegRefreshClick();
    application.ProcessMessages();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(tree().Count(), 11);
    for (HTREEITEM root : browser.Tree.RootNodes()) {
        EXPECT_EQ(Children(root), std::vector<std::wstring>{L"..."});
        EXPECT_FALSE(browser.Tree.Loaded(root));
        EXPECT_FALSE(tree().Expanded(root));
    }
    // The next expansion reads again.
    EXPECT_EQ(browser.Tree.KeyPath(Node(Path(L"tief"))), Path(L"tief"));
}

TEST_F(Browser, BrowseKeyFollowsThePath)
{
    keys.CreateSub(L"Software\\Größe");
    keys.CreateSub(L"Nebenan");
    keys.SetText(L"v", L"1", REG_SZ, L"Software");
    const std::wstring base = L"HKEY_CURRENT_USER\\" + keys.Path();
    std::wstring lower = base;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(::towlower(c));
    struct Case {
        std::wstring path;
        std::wstring reached; // empty: the selection stays as it was
    };
    const Case cases[] = {
        {base + L"\\Software", base + L"\\Software"},
        {L"arbeitsplatz\\" + lower + L"\\software", base + L"\\Software"},
        {base + L"\\Fehlt\\Software", base + L"\\Software"},      // the missing part is skipped
        {base + L"\\Software\\größe", base + L"\\Software\\Größe"}, // only a to z without case
        {base + L"\\Software\\GRÖSSE", base + L"\\Software"},
        {L"HKEY_USERS\\", L"HKEY_USERS"}, // a trailing backslash: the root key only
        {L"HKLM\\Software", L""},
        {L"Arbeitsplatz", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(ToU16(c.path)));
        Node(base + L"\\Nebenan");
        browser.BrowseKey(c.path, false);
        const std::wstring reached = c.reached.empty() ? base + L"\\Nebenan" : c.reached;
        EXPECT_EQ(browser.Tree.KeyPath(tree().Selected()), reached);
        EXPECT_EQ(Address(), reached);
        EXPECT_EQ(LastKey(), reached);
        EXPECT_TRUE(tree().Expanded(browser.Tree.RootNodes()[1]));
    }
    // Each node on the way is listed in turn: the deepest one's values are shown.
    browser.BrowseKey(base + L"\\Software", true);
    EXPECT_EQ(Rows(), (std::vector<Row>{{L"v", L"String", L"1"}}));
    EXPECT_TRUE(tree().Focused());
}

TEST_F(Browser, RegKeyExists)
{
    keys.CreateSub(L"da");
    struct Case {
        std::wstring key;
        bool exists;
    };
    const Case cases[] = {
        {L"hkey_local_machine\\SOFTWARE", true},
        {L"HKLM\\SOFTWARE", false},
        {L"HKEY_CURRENT_USER", false}, // a subkey of that very name below HKEY_CURRENT_USER
        {L"HKEY_CURRENT_USER\\", true},
        {Path(L"da"), true},
        {Path(L"fehlt"), false},
        {L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(browser.RegKeyExists(c.key), c.exists) << Utf16ToUtf8(ToU16(c.key));
}

// "GoTo" and Enter in the address box: the typed text stays in the box and goes to the top of
// the history (an entry there in other letter case moves up as it is stored), LastKey names the
// deepest node reached.
TEST_F(Browser, GoToKeepsTheTypedTextAndItsHistory)
{
    keys.CreateSub(L"Ziel");
    browser.AddAddressHistory(L"HKEY_USERS");
    browser.AddAddressHistory(Path(L"Ziel"));
    std::wstring typed = Path(L"Ziel\\fehlt");
    browser.FlatComboBoxAddress.SetText(typed);
    browser.SpeedButtonRegGoToClick();
    EXPECT_EQ(Address(), typed);
    EXPECT_EQ(LastKey(), Path(L"Ziel"));
    EXPECT_EQ(browser.AddressHistory(), (std::vector<std::wstring>{typed, L"HKEY_USERS", Path(L"Ziel")}));

    std::wstring upper = Path(L"Ziel");
    for (wchar_t& c : upper) c = static_cast<wchar_t>(::towupper(c));
    browser.FlatComboBoxAddress.SetText(upper);
    browser.FlatComboBoxAddress.Focus();
    ::SendMessageW(browser.FlatComboBoxAddress.EditHandle(), WM_KEYDOWN, VK_RETURN, 1); // Enter
    EXPECT_EQ(browser.AddressHistory(), (std::vector<std::wstring>{Path(L"Ziel"), typed, L"HKEY_USERS"}));
    EXPECT_EQ(Address(), upper);
    EXPECT_EQ(LastKey(), Path(L"Ziel"));

    browser.FlatComboBoxAddress.SetText(L"");
    browser.SpeedButtonRegGoToClick();
    EXPECT_EQ(browser.AddressHistory().front(), L"");
    EXPECT_EQ(browser.AddressHistory().size(), 4u);
}

// While a listing processes messages the user may select another node, refresh, expand or
// collapse: the list ends with the values of the node selected last, and nothing deleted by a
// refresh is used again.
TEST_F(Browser, ReentryWhileAListingProcessesMessages)
{
    for (int i = 0; i < 20; ++i) {
        keys.SetDword(L"a" + std::to_wstring(i), static_cast<DWORD>(i), L"Viele");
        keys.CreateSub(L"Zweige\\z" + std::to_wstring(i) + L"\\unten");
    }
    keys.SetText(L"nur", L"b", REG_SZ, L"Andere");
    // The nodes of the current round (each round begins with a refresh, which makes new ones).
    HTREEITEM andere = nullptr, viele = nullptr, zweige = nullptr;

    enum class Kind { Values, Expansion };
    struct Case {
        const char* what;
        Kind kind;                       // the listing that gets interrupted
        std::function<void()> meanwhile; // what the user does at its third step
        std::vector<Row> rows;           // the value list at the end
        bool refreshed;
    };
    const Case cases[] = {
        {"another selection during a value listing", Kind::Values,
         [&] {
             tree().Select(andere);
             application.ProcessMessages();
         },
         {{L"nur", L"String", L"b"}}, false},
        {"refresh during a value listing", Kind::Values, [&] { browser.SpeedButtonRegRefreshClick(); }, {}, true},
        {"refresh during an expansion", Kind::Expansion, [&] { browser.SpeedButtonRegRefreshClick(); }, {}, true},
        {"collapse and expand during an expansion", Kind::Expansion,
         [&] {
             tree().Collapse(tree().Parent(zweige));
             browser.TreeViewRegExpanded(zweige); // being read: not read twice
             tree().Expand(tree().Parent(zweige));
         },
         {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        browser.SpeedButtonRegRefreshClick();
        andere = Node(Path(L"Andere"));
        viele = Node(Path(L"Viele"));
        zweige = tree().FindChild(tree().Parent(viele), L"Zweige");
        ASSERT_TRUE(andere && viele && zweige);
        browser.ListViewReg.Clear();
        int steps = 0;
        browser.Seams.processMessages = [&] {
            if (++steps == 3) c.meanwhile();
        };
        if (c.kind == Kind::Values)
            browser.TreeViewRegChange(viele);
        else
            browser.TreeViewRegExpanded(zweige);
        browser.Seams.processMessages = nullptr;
        application.ProcessMessages();
        EXPECT_GE(steps, 3);
        EXPECT_EQ(Rows(), c.rows);
        if (c.refreshed) {
            EXPECT_EQ(tree().Count(), 11);
        } else if (c.kind == Kind::Expansion) {
            EXPECT_EQ(Children(zweige).size(), 20u) << "read once";
        }
        ASSERT_FALSE(host.clock.empty());
        EXPECT_TRUE(host.clock.back()) << "the clock runs again";
    }
}

// "Aktualisieren" clicked while the tree is scrolled down into an opened key: the tree is back at
// its start, the program goes on, and the address box keeps its history.
TEST_F(Browser, RefreshByClickWithAScrolledTree)
{
    for (int i = 0; i < 40; ++i) keys.CreateSub(L"Dutzende\\k" + std::to_wstring(100 + i) + L"\\unten");
    {
        UniqueHkey many;
        ASSERT_EQ(::RegCreateKeyExW(keys.Handle(), L"Tausende", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, many.put(), nullptr), 0);
        for (int i = 0; i < 20000; ++i) {
            UniqueHkey k;
            ::RegCreateKeyExW(many.get(), (L"k" + std::to_wstring(i)).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, k.put(), nullptr);
        }
    }
    ::ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
    browser.AddAddressHistory(L"HKEY_USERS");
    browser.AddAddressHistory(Path());
    const HWND treeWindow = tree().Handle();
    struct Case {
        const char* what;
        std::function<void()> before;   // brings the tree where the user has it
        std::function<void()> duringRead; // set: the click comes while this key is being read
    };
    const Case cases[] = {
        {"a key of a few dozen subkeys selected far down",
         [&] {
             Node(Path(L"Dutzende\\k139"));
             PostKey(treeWindow, VK_NEXT);
         },
         {}},
        {"HKEY_CLASSES_ROOT open and one page down",
         [&] {
             tree().Select(browser.Tree.RootNodes()[0]);
             PostKey(treeWindow, VK_RIGHT);
             application.ProcessMessages();
             PostKey(treeWindow, VK_NEXT);
             PostKey(treeWindow, VK_NEXT);
         },
         {}},
        {"while a key of 20,000 subkeys is still being read", [] {},
         [&] {
             HTREEITEM node = tree().FindChild(Node(Path()), L"Tausende");
             ASSERT_TRUE(node);
             tree().Select(node);
             PostKey(treeWindow, VK_RIGHT);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        application.ProcessMessages();
        if (c.duringRead) {
            int steps = 0;
            browser.Seams.processMessages = [&] {
                if (++steps == 5) {
                    PostButtonClick(TRegistryBrowser::kSpeedButtonRegRefresh);
                }
                application.ProcessMessages();
            };
            c.duringRead();
            application.ProcessMessages();
            browser.Seams.processMessages = nullptr;
            EXPECT_GE(steps, 5);
        } else {
            PostButtonClick(TRegistryBrowser::kSpeedButtonRegRefresh);
        }
        application.ProcessMessages();
        ::UpdateWindow(treeWindow);
        EXPECT_EQ(tree().Count(), 11);
        for (HTREEITEM root : browser.Tree.RootNodes()) EXPECT_FALSE(tree().Expanded(root));
        EXPECT_TRUE(Rows().empty());
        EXPECT_EQ(browser.AddressHistory(), (std::vector<std::wstring>{L"HKEY_USERS", Path()}));
        // The tree is used again as before.
        EXPECT_EQ(browser.Tree.KeyPath(Node(Path(L"Dutzende\\k120"))), Path(L"Dutzende\\k120"));
    }
}

// The toolbar as the user sees it: "GoTo" reaches the bar's right end, the address box lies on it
// up to 4 pixels before its end, framed in orange, white inside, its arrow on cream.
TEST_F(Browser, AddressBoxAndGoToAsShown)
{
    ::ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
    for (const int width : {800, 1000}) {
        SCOPED_TRACE(width);
        ::MoveWindow(form.Handle(), 0, 0, width + 50, 600, TRUE); // the whole bar on the screen
        browser.SetBounds(0, 0, width, 500);
        const TBounds goTo = browser.CoolBarMain.ButtonBounds(TRegistryBrowser::kSpeedButtonRegGoTo);
        EXPECT_EQ(goTo.x + goTo.width, width);
        const TBounds box = browser.FlatComboBoxAddress.Bounds();
        EXPECT_EQ(box.x, goTo.x + 67);
        EXPECT_EQ(box.x + box.width, goTo.x + goTo.width - 4);
        EXPECT_EQ(box.height, 21);

        const HWND combo = browser.FlatComboBoxAddress.Handle();
        ::RedrawWindow(combo, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(::GetComboBoxInfo(combo, &info));
        RECT client{};
        ::GetClientRect(combo, &client);
        HDC dc = ::GetDC(combo);
        const int middle = client.bottom / 2;
        EXPECT_EQ(::GetPixel(dc, 0, middle), RGB(242, 197, 13)) << "frame left";
        EXPECT_EQ(::GetPixel(dc, client.right - 1, middle), RGB(242, 197, 13)) << "frame right";
        EXPECT_EQ(::GetPixel(dc, client.right / 2, 0), RGB(242, 197, 13)) << "frame top";
        EXPECT_EQ(::GetPixel(dc, 1, middle), RGB(255, 255, 255)) << "inside the frame";
        EXPECT_EQ(::GetPixel(dc, info.rcButton.left + 1, 2), RGB(255, 245, 223)) << "the arrow's field";
        ::ReleaseDC(combo, dc);
    }
}

// Every type name fits the "Typ" column at 96, 144 and 192 DPI: the column is at least as wide as
// the list itself makes it when asked to fit its content, and never narrower than 80 (scaled).
TEST_F(Browser, EveryTypeNameFitsItsColumnAtEachDpi)
{
    for (const DWORD type : {REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_BINARY, REG_LINK, REG_RESOURCE_LIST, REG_NONE})
        keys.SetRaw(L"t" + std::to_wstring(type), type, {0, 0, 0, 0});
    Node(Path());
    ASSERT_EQ(Rows().size(), 8u);
    const HWND list = browser.ListViewReg.Handle();
    for (const int dpi : {96, 144, 192, 96}) {
        SCOPED_TRACE(dpi);
        RECT outer{};
        ::GetWindowRect(form.Handle(), &outer);
        ::SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&outer));
        browser.SetBounds(0, 0, 800, 500);
        const int shown = static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE, 0));
        const int needed = static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(shown, 0));
        EXPECT_GE(shown, needed);
        EXPECT_GE(shown, ::MulDiv(80, dpi, 96));
    }
}

// A key the user may read but not change: its values, its subkeys and its existence show.
TEST_F(Browser, AKeyThatMayOnlyBeReadShowsItsContent)
{
    keys.SetText(L"v", L"lesbar", REG_SZ, L"Nur lesen");
    keys.CreateSub(L"Nur lesen\\unten");
    const ReadOnlyKey readOnly(keys, L"Nur lesen");
    UniqueHkey writable;
    ASSERT_EQ(::RegOpenKeyExW(keys.Handle(), L"Nur lesen", 0, KEY_ALL_ACCESS, writable.put()), ERROR_ACCESS_DENIED);

    HTREEITEM node = Node(Path(L"Nur lesen"));
    EXPECT_EQ(browser.Tree.KeyPath(node), Path(L"Nur lesen"));
    EXPECT_EQ(Rows(), (std::vector<Row>{{L"v", L"String", L"lesbar"}}));
    browser.TreeViewRegExpanded(node);
    EXPECT_EQ(Children(node), std::vector<std::wstring>{L"unten"});
    EXPECT_TRUE(browser.RegKeyExists(Path(L"Nur lesen")));
}

// Under WOW64 every accessor of the browser asks for the 64-bit view; browsing works either way.
TEST_F(Browser, TheSixtyFourBitViewUnderWow64)
{
    keys.SetText(L"v", L"1");
    for (const bool wow64 : {false, true}) {
        host.wow64 = wow64;
        EXPECT_EQ(browser.BrowsingAccess(), wow64 ? 0x20119u : 0x20019u);
        EXPECT_EQ(browser.Tree.Access(), browser.BrowsingAccess());
        browser.SpeedButtonRegRefreshClick();
        Node(Path());
        EXPECT_EQ(Rows(), (std::vector<Row>{{L"v", L"String", L"1"}}));
        EXPECT_TRUE(browser.RegKeyExists(Path()));
    }
}
