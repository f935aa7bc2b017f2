// The registry browser: tree and value list (reading only), the address box with "GoTo" and its
// history, and the existence test of key paths.
#include "browser/RegistryBrowser.h"

#include "browser/BrowsePath.h"
#include "common/Exception.h"
#include "common/Text.h"
#include "export/EditorCommand.h"
#include "export/FileStreams.h"
#include "export/ImportPreview.h"
#include "export/KeyExport.h"
#include "export/KeyPath.h"
#include "export/LiveRegistry.h"
#include "export/ProgressView.h"
#include "registry/RegistryEx.h"
#include "registry/ValueText.h"
#include "store/JobStore.h"
#include "store/SettingsStore.h"
#include "win/Application.h"
#include "win/Dpi.h"
#include "win/ErrorReporter.h"
#include "win/Resources.h"
#include "win/Theme.h"
#include "win/Wait.h"
#include "win/WinText.h"

#include <commctrl.h>

#include <algorithm>

namespace {
// 96-DPI units.
constexpr int kSplitterWidth = 4;
constexpr int kSplitterDefault = 260;
constexpr int kPaneMinimum = 50;
// The address box lies on the "GoTo" button from this far after its left edge on, so that only
// the button's picture and caption show beside it.
constexpr int kAddressOnGoTo = 67;
constexpr int kAddressWidth = 495;
constexpr int kGoToWidth = 566;
constexpr int kAddressHeight = 21;
// The "Typ" column is at least this wide, and wider where a type name needs it.
constexpr int kTypeColumnMinimum = 80;
// What a list cell keeps beside its text (both sides together).
constexpr int kCellMargin = 14;

// Deferred work of notifications (see HandleMessage): wParam the node, lParam the tree's generation.
constexpr UINT kMsgExpand = WM_APP + 0x21;
constexpr UINT kMsgSelected = WM_APP + 0x22;

// A listing processes messages at most this often, and shows its progress at most this often
// (and always at its end): enough for a responsive window, little enough not to slow it down.
constexpr ULONGLONG kPumpMs = 15;
constexpr ULONGLONG kProgressMs = 50;

const HKEY kRootKeys[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG};

constexpr wchar_t kExportFailed[] = L"Der Registry-Export konnte nicht erstellt werden!";
constexpr wchar_t kExportNotMade[] = L"Der Registry-Export konnte nicht erfolgreich erstellt werden!";
constexpr wchar_t kExportCaption[] = L"Registry-Export";
constexpr wchar_t kImportCaption[] = L"Registry-Import";

TFileDialogRequest RegDialog(const wchar_t* title)
{
    TFileDialogRequest request;
    request.title = title;
    request.filters = {{L"Registry-Exporte (*.reg)", L"*.reg"}};
    request.defaultExtension = L"reg";
    return request;
}

// The message of a failed export, with the reason below it.
void ShowExportMessage(const wchar_t* text, const std::wstring& reason = {})
{
    ShowMessageBox(nullptr, reason.empty() ? std::wstring(text) : text + (L"\r\n\r\n" + reason), kExportCaption,
                   MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

void ShowImportMessage(const std::u16string& text, UINT icon)
{
    ShowMessageBox(nullptr, ToWide(text), kImportCaption, MB_OK | icon | MB_SYSTEMMODAL);
}

// The wait cursor while the window takes no input.
class TWaitCursor {
public:
    TWaitCursor() : old_(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
    ~TWaitCursor() { ::SetCursor(old_); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    HCURSOR old_;
};

} // namespace

// --- The window ----------------------------------------------------------------------------------

std::optional<LRESULT> TAddressBox::ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == Handle() && (msg == WM_PAINT || msg == WM_PRINTCLIENT)) {
        // The box paints itself; frame and arrow are painted over it.
        const LRESULT result = CallDefault(hwnd, msg, wParam, lParam);
        if (msg == WM_PRINTCLIENT) {
            PaintFrame(reinterpret_cast<HDC>(wParam));
        } else if (HDC dc = ::GetDC(hwnd)) {
            PaintFrame(dc);
            ::ReleaseDC(hwnd, dc);
        }
        return result;
    }
    return TComboBox::ControlMessage(hwnd, msg, wParam, lParam);
}

void TAddressBox::PaintFrame(HDC dc) const
{
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetComboBoxInfo(Handle(), &info)) return;
    RECT box{};
    ::GetClientRect(Handle(), &box);
    // Between the text and the frame the box is white, the arrow's field cream.
    const HBRUSH white = theme::Brush(theme::kWhite);
    RECT inner = box;
    ::InflateRect(&inner, -1, -1);
    for (int i = 0; i < 2; ++i) {
        ::FrameRect(dc, &inner, white);
        ::InflateRect(&inner, -1, -1);
    }
    RECT arrow = info.rcButton;
    arrow.top = box.top + 1;
    arrow.bottom = box.bottom - 1;
    arrow.right = box.right - 1;
    ::FillRect(dc, &arrow, theme::Brush(theme::kLightCream));
    // The arrow: a small triangle pointing down, in the text's blue.
    const int half = std::max(2, static_cast<int>(arrow.right - arrow.left) / 4);
    const int cx = static_cast<int>(arrow.left + arrow.right) / 2;
    const int top = static_cast<int>(arrow.top + arrow.bottom) / 2 - half / 2;
    for (int row = 0; row < half; ++row) {
        RECT line{cx - half + row, top + row, cx + half - row, top + row + 1};
        ::FillRect(dc, &line, theme::Brush(theme::kBlue));
    }
    ::FrameRect(dc, &box, theme::Brush(theme::kOrange));
}

std::optional<LRESULT> TRegTreeView::ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd != Handle()) return TTreeView::ControlMessage(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_RBUTTONDOWN:
        if (HTREEITEM node = ItemAt({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}); node && rightButtonDown_)
            rightButtonDown_(node);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The menu key and Shift+F10 ask for the pop-up menu; Wine's tree passes neither on.
        if (wParam == VK_APPS || (wParam == VK_F10 && ::GetKeyState(VK_SHIFT) < 0)) {
            menuKey_ = wParam;
            ::SendMessageW(::GetParent(hwnd), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
            return 0;
        }
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (wParam == menuKey_) { // its menu is done: the system must not ask for another
            menuKey_ = 0;
            return 0;
        }
        break;
    default: break;
    }
    return TTreeView::ControlMessage(hwnd, msg, wParam, lParam);
}

void TRegistryBrowser::Create(HWND parent, UINT id)
{
    CreateHandle(L"TRegistryBrowser", WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, L"", 0, 0, 0, 0, parent,
                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
    HWND self = Handle();
    // Its pictures come with those of tree and list (LoadPictures).
    CoolBarMain.Create(self, kCoolBarMain, {0, 0, 0, Scale(kBarHeight)}, nullptr, 100, 35,
                       {{kSpeedButtonRegRefresh, L"Aktualisieren", 0, L"Aktualisiert die Anzeige der Registry-Keys.", 100},
                        {kSpeedButtonRegImport, L"Importieren", 1, L"Importiert Registry-Backups (*.reg).", 100},
                        {kSpeedButtonRegGoTo, L"GoTo", 2, L"Öffnet den ausgewählten Registry-Key.", kGoToWidth}});
    FlatComboBoxAddress.Create(self, kComboAddress, {}, TComboKind::DropDown);
    FlatComboBoxAddress.SetText(TRegKeyTree::kTopText);
    FlatComboBoxAddress.SetColours(theme::kBlue, theme::kWhite);
    FlatComboBoxAddress.OnKeyDown([this](WPARAM key) { return FlatComboBoxAddressKeyDown(key); });

    TreeViewReg.Create(self, kTreeReg, {});
    TreeViewReg.SetIndent(19);
    TreeViewReg.SetColours(theme::kBlue, theme::kWhite);
    TreeViewReg.OnRightButtonDown([this](HTREEITEM node) {
        if (node == TreeViewReg.Selected()) return; // a path typed meanwhile stays
        // The pop-up menu's commands take the address box's text: it names the node at once. The
        // listing waits until the menu has closed, so that it takes none of the menu's input.
        ++quiet_;
        TreeViewReg.Select(node);
        --quiet_;
        FlatComboBoxAddress.SetText(Tree.KeyPath(node));
        unlisted_ = node;
    });
    SplitterReg.Create(self, kSplitter, {Scale(kSplitterDefault), 0, Scale(kSplitterWidth), 10});
    SplitterReg.SetLimits(Scale(kPaneMinimum), Scale(kPaneMinimum));
    SplitterReg.OnMoved([this](int) { Layout(); });
    ListViewReg.Create(self, kListReg, {}, TListViewStyle{false});
    ListViewReg.SetColours(theme::kBlue, theme::kWhite);
    ListViewReg.AddColumn(L"Name", 150);
    ListViewReg.AddColumn(L"Typ", kTypeColumnMinimum);
    ListViewReg.AddColumn(L"Wert", 150);
    ListViewReg.SetAutoSort(true);
    LoadPictures();
    FitTypeColumn();

    OnCommand(kSpeedButtonRegRefresh, [this] { SpeedButtonRegRefreshClick(); });
    OnCommand(kSpeedButtonRegGoTo, [this] { SpeedButtonRegGoToClick(); });
    OnCommand(kMenuWerteAktualisieren, [this] { Werteaktualisieren1Click(); });
    OnCommand(kSpeedButtonRegImport, [this] { SpeedButtonRegImportClick(); });
    OnCommand(kMenuNeuerAuftrag, [this] { NeuerAuftrag1Click(); });
    OnCommand(kMenuExportieren, [this] { Exportieren1Click(); });
    popupRegistry_ = BuildPopupMenu({});
    OnNotify(kTreeReg, TVN_ITEMEXPANDINGW, [this](NMHDR* header) -> LRESULT {
        HTREEITEM node = TTreeView::NotifiedItem(header);
        if (TTreeView::NotifiedAction(header) != TVE_EXPAND || Tree.Loaded(node) || Tree.Level(node) < 1) return FALSE;
        if (Tree.Level(node) == 1) {
            // A root key is read without processing messages: here, before it opens.
            TreeViewRegExpanded(node);
            return FALSE;
        }
        // Deeper reads process messages, during which the node might be deleted: never inside the
        // tree's own notification. The node opens once it is read.
        ::PostMessageW(Handle(), kMsgExpand, reinterpret_cast<WPARAM>(node), Tree.Generation());
        return TRUE;
    });
    OnNotify(kTreeReg, TVN_SELCHANGEDW, [this](NMHDR* header) -> LRESULT {
        if (quiet_ == 0)
            ::PostMessageW(Handle(), kMsgSelected, reinterpret_cast<WPARAM>(TTreeView::NotifiedItem(header)), Tree.Generation());
        return 0;
    });

    Tree.SetAccess([this] { return BrowsingAccess(); });
    ++quiet_;
    Tree.Fill();
    --quiet_;
    Layout();
}

void TRegistryBrowser::LoadPictures()
{
    const int size = Scale(16);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const auto icon = [&](int id) {
        return UniqueIcon(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
    };
    // The controls take the new lists before the old ones are destroyed.
    UniqueImageList images = IconImageList(instance, IDI_REG_FIRST, IDI_REG_COUNT, size);
    TreeViewReg.SetImageList(images.get());
    ListViewReg.SetImageList(images.get());
    images_ = std::move(images);
    UniqueImageList bar = IconImageList(instance, IDI_BAR_FIRST, IDI_BAR_COUNT, size);
    CoolBarMain.SetImages(bar.get());
    barImages_ = std::move(bar);
    valuePicture_ = IconBitmap(icon(IDI_REG_FIRST + 3).get()); // picture 3: a value
}

void TRegistryBrowser::SetBounds(int x, int y, int width, int height)
{
    if (!PlaceChild(x, y, width, height)) Layout();
}

void TRegistryBrowser::Layout()
{
    if (!ListViewReg.Handle()) return;
    RECT client{};
    ::GetClientRect(Handle(), &client);
    const int width = client.right;
    if (width <= 0) return; // not placed yet: the splitter keeps its position
    const int bar = Scale(kBarHeight);
    const int splitter = Scale(kSplitterWidth);
    const int height = std::max(0, static_cast<int>(client.bottom) - bar);
    const int split = std::clamp(SplitterReg.Position(), 0, std::max(0, width - splitter));

    CoolBarMain.SetBounds({0, 0, width, bar});
    // "GoTo" reaches the bar's right end; the address box on it keeps its gap to the button's end.
    // Its width follows the bar both ways (never narrower than its own): wider when the window
    // grows, narrower again when the window or its DPI shrinks.
    TBounds goTo = CoolBarMain.ButtonBounds(kSpeedButtonRegGoTo);
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_SIZE;
    info.cx = static_cast<WORD>(std::max(Scale(kGoToWidth), width - goTo.x));
    if (info.cx != goTo.width) {
        ::SendMessageW(CoolBarMain.ToolBarHandle(), TB_SETBUTTONINFOW, kSpeedButtonRegGoTo, reinterpret_cast<LPARAM>(&info));
        // The band bar would keep showing the end of the wider button at its right edge.
        ::RedrawWindow(CoolBarMain.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    goTo = CoolBarMain.ButtonBounds(kSpeedButtonRegGoTo);
    const int addressHeight = Scale(kAddressHeight);
    const int addressEnd = Scale(kGoToWidth - kAddressOnGoTo - kAddressWidth);
    FlatComboBoxAddress.SetBounds({goTo.x + Scale(kAddressOnGoTo), goTo.y + (goTo.height - addressHeight) / 2,
                                   std::max(Scale(kAddressWidth), goTo.width - Scale(kAddressOnGoTo) - addressEnd),
                                   addressHeight});
    ::SetWindowPos(FlatComboBoxAddress.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    TreeViewReg.SetBounds({0, bar, split, height});
    ::MoveWindow(SplitterReg.Handle(), split, bar, splitter, height, TRUE);
    ListViewReg.SetBounds({split + splitter, bar, std::max(0, width - split - splitter), height});
}

void TRegistryBrowser::FitTypeColumn()
{
    // Every type name the list can show, in the list's font at its DPI, with the margin the list
    // keeps around a cell's text.
    int widest = 0;
    for (std::uint32_t type = REG_NONE; type <= REG_QWORD; ++type) {
        const std::wstring name = ToWide(ValueColumns(type, nullptr, 0).type);
        widest = std::max(widest, static_cast<int>(::SendMessageW(ListViewReg.Handle(), LVM_GETSTRINGWIDTHW, 0,
                                                                  reinterpret_cast<LPARAM>(name.c_str()))));
    }
    ::SendMessageW(ListViewReg.Handle(), LVM_SETCOLUMNWIDTH, 1,
                   MAKELPARAM(std::max(Scale(kTypeColumnMinimum), widest + Scale(kCellMargin)), 0));
}

void TRegistryBrowser::DpiChanged(int /*oldDpi*/)
{
    LoadPictures();
    FitTypeColumn();
    Layout();
}

LRESULT TRegistryBrowser::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (auto coloured = ControlColourMessage(msg, wParam, lParam)) return *coloured;
    switch (msg) {
    case WM_SIZE:
        Layout();
        return 0;
    case kMsgExpand:
        // Nodes are deleted only by a refresh, which changes the generation.
        if (static_cast<unsigned>(lParam) == Tree.Generation()) ExpandNode(reinterpret_cast<HTREEITEM>(wParam));
        return 0;
    case kMsgSelected: {
        HTREEITEM node = reinterpret_cast<HTREEITEM>(wParam);
        // A later selection has its own message on the way.
        if (static_cast<unsigned>(lParam) == Tree.Generation() && node && node == TreeViewReg.Selected()) TreeViewRegChange(node);
        return 0;
    }
    case WM_CONTEXTMENU: {
        const HWND from = reinterpret_cast<HWND>(wParam);
        if (from != ListViewReg.Handle() && from != TreeViewReg.Handle()) break;
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (at.x == -1 && at.y == -1) at = KeyboardMenuPoint(from);
        if (from == ListViewReg.Handle())
            ShowValuesMenu(at);
        else
            ShowTreeMenu(at);
        if (unlisted_) {
            ::PostMessageW(Handle(), kMsgSelected, reinterpret_cast<WPARAM>(unlisted_), Tree.Generation());
            unlisted_ = nullptr;
        }
        return 0;
    }
    default: break;
    }
    return TWindow::HandleMessage(msg, wParam, lParam);
}

POINT TRegistryBrowser::KeyboardMenuPoint(HWND control) const
{
    // Below the selected node's text where it is in sight, else at the control's corner.
    POINT at{0, 0};
    if (control == TreeViewReg.Handle()) {
        if (HTREEITEM node = TreeViewReg.Selected()) {
            if (const auto r = TreeViewReg.ItemRect(node)) {
                RECT client{};
                ::GetClientRect(control, &client);
                if (r->bottom > 0 && r->top < client.bottom)
                    at = {std::max(0, static_cast<int>(r->left)), std::min(r->bottom, client.bottom)};
            }
        }
    }
    ::ClientToScreen(control, &at);
    return at;
}

void TRegistryBrowser::ShowValuesMenu(POINT screen)
{
    // "PopupListViewValues"
    TMenuItem refresh{L"Werte &aktualisieren", kMenuWerteAktualisieren};
    refresh.picture = valuePicture_.get();
    const UniqueMenu menu = BuildPopupMenu({refresh});
    if (const UINT chosen = TrackMenu(Handle(), menu.get(), screen)) RunCommand(chosen);
}

// --- Listings ------------------------------------------------------------------------------------

// Reading only: a key the user may read but not change shows all the same.
DWORD TRegistryBrowser::BrowsingAccess() const { return RegAccess::Browsing(host_.IsWow64()); }

void TRegistryBrowser::Pump()
{
    if (Seams.processMessages) {
        Seams.processMessages();
        return;
    }
    const ULONGLONG now = ::GetTickCount64();
    if (now - lastPump_ < kPumpMs) return;
    lastPump_ = now;
    TApplication::Instance().ProcessMessages();
}

void TRegistryBrowser::Progress(std::size_t done, std::size_t total, const wchar_t* what)
{
    const ULONGLONG now = ::GetTickCount64();
    if (done == total || now - lastProgress_ >= kProgressMs) {
        lastProgress_ = now;
        host_.SetProgressText(std::to_wstring(done) + L" von " + std::to_wstring(total) + what);
    }
}

void TRegistryBrowser::SetClockStopped(bool stopped)
{
    if (stopped) {
        if (clockStops_++ == 0) host_.SetClockRunning(false);
    } else if (clockStops_ > 0 && --clockStops_ == 0) {
        host_.SetClockRunning(true);
    }
}

void TRegistryBrowser::TreeViewRegExpanded(HTREEITEM Node)
{
    const int level = Tree.Level(Node);
    if (level < 1 || Tree.Loaded(Node)) return;
    if (level == 1) {
        Tree.Load(Node);
        return;
    }
    SetClockStopped(true);
    struct Restart {
        TRegistryBrowser& browser;
        ~Restart() { browser.SetClockStopped(false); }
    } restart{*this};
    Tree.Load(
        Node,
        [this](std::size_t done, std::size_t total) {
            Progress(done, total, L" Keys gelesen...");
            Pump();
        },
        [this] { Pump(); });
}

void TRegistryBrowser::ExpandNode(HTREEITEM node)
{
    const unsigned generation = Tree.Generation();
    TreeViewRegExpanded(node);
    if (Tree.Generation() == generation) TreeViewReg.Expand(node);
}

void TRegistryBrowser::TreeViewRegChange(HTREEITEM Node)
{
    if (!Node) return;
    const unsigned listing = ++listing_;
    const int level = Tree.Level(Node);
    if (level <= 0) {
        ListViewReg.Clear();
        FlatComboBoxAddress.SetText(TRegKeyTree::kTopText);
    } else if (level == 1) {
        TUpdateGuard batch(ListViewReg);
        ListViewReg.Clear();
        FlatComboBoxAddress.SetText(Tree.KeyPath(Node));
    } else {
        // Everything the listing needs of the node is taken now: while it processes messages the
        // node may be deleted.
        const HKEY root = Tree.RootKeyOf(Node);
        const std::wstring path = Tree.SubPath(Node);
        TRegistry reg(BrowsingAccess());
        SetClockStopped(true);
        struct Restart {
            TRegistryBrowser& browser;
            ~Restart() { browser.SetClockStopped(false); }
        } restart{*this};
        TUpdateGuard batch(ListViewReg);
        ListViewReg.Clear();
        reg.SetRootKey(root);
        FlatComboBoxAddress.SetText(Tree.KeyPath(Node));
        // Stops when a later selection (or a refresh) has taken the list over.
        const auto keepGoing = [this, listing] {
            Pump();
            return listing_ == listing;
        };
        std::vector<TRegistry::TValue> values;
        if (reg.OpenKey(path, false)) values = reg.ReadValues(keepGoing);
        if (listing_ != listing) return;
        // The list sorts the rows by their captions.
        std::vector<TListRow> rows;
        rows.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const TRegistry::TValue& value = values[i];
            const TValueColumns columns = ValueColumns(value.Type, value.Data.data(), value.Data.size());
            rows.push_back({{value.Name.empty() ? ToWide(kDefaultValueCaption) : value.Name, ToWide(columns.type),
                             ToWide(columns.value)},
                            0,
                            TRegKeyTree::kPictureValue});
            Progress(i + 1, values.size(), L" Werten gelesen...");
            Pump();
            if (listing_ != listing) return;
        }
        ListViewReg.AddRows(std::move(rows), keepGoing);
    }
    if (listing_ != listing) return;
    TSettingsStore::SetLastKey(FlatComboBoxAddress.Text());
}

void TRegistryBrowser::SpeedButtonRegRefreshClick()
{
    ++listing_; // a listing in progress stops
    ListViewReg.Clear();
    ++quiet_;
    Tree.Reset();
    --quiet_;
}

void TRegistryBrowser::Werteaktualisieren1Click()
{
    if (HTREEITEM node = TreeViewReg.Selected()) TreeViewRegChange(node);
}

std::wstring TRegistryBrowser::ReadREG_MULTI_SZ(HKEY CurrentKey, const std::wstring& Subkey, const std::wstring& ValueName) const
{
    UniqueHkey key;
    if (::RegOpenKeyExW(CurrentKey, Subkey.c_str(), 0, KEY_READ | (BrowsingAccess() & KEY_WOW64_64KEY), key.put()) != ERROR_SUCCESS)
        return {};
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(key.get(), ValueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ)
        return {};
    std::vector<std::uint8_t> data(size);
    if (::RegQueryValueExW(key.get(), ValueName.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return {};
    return ToWide(MultiStringText(data.data(), std::min<std::size_t>(size, data.size())));
}

// --- Navigation ----------------------------------------------------------------------------------

void TRegistryBrowser::SelectAndList(HTREEITEM node)
{
    ++quiet_;
    TreeViewReg.Select(node);
    --quiet_;
    TreeViewRegChange(node);
}

void TRegistryBrowser::BrowseKey(const std::wstring& KeyName, bool SetTreeFocus)
{
    try {
        const TBrowsePlan plan = PlanBrowse(ToU16(KeyName));
        if (plan.root) {
            const unsigned generation = Tree.Generation();
            HTREEITEM current = Tree.RootNodes().at(static_cast<std::size_t>(*plan.root));
            ExpandNode(current);
            if (Tree.Generation() != generation) return;
            SelectAndList(current);
            for (const std::u16string& part : plan.parts) {
                if (Tree.Generation() != generation) return; // refreshed meanwhile: the nodes are gone
                HTREEITEM found = nullptr;
                for (HTREEITEM child : TreeViewReg.Children(current)) {
                    if (!Tree.IsPlaceholder(child) && SameAZ(ToU16(TreeViewReg.ItemText(child)), part)) {
                        found = child;
                        break;
                    }
                }
                if (!found) continue; // a part that names no subkey is skipped
                ExpandNode(found);
                if (Tree.Generation() != generation) return;
                SelectAndList(found);
                current = found;
            }
        }
    } catch (...) {
        // The navigation ends where it got to.
    }
    if (SetTreeFocus) TreeViewReg.Focus();
}

bool TRegistryBrowser::RegKeyExists(const std::wstring& KeyStr) const
{
    try {
        const auto query = KeyExistsQuery(ToU16(KeyStr));
        if (!query) return false;
        TRegistry reg(BrowsingAccess());
        reg.SetRootKey(kRootKeys[query->root]);
        return reg.OpenKey(ToWide(query->path), false);
    } catch (...) {
        return false;
    }
}

void TRegistryBrowser::SpeedButtonRegGoToClick()
{
    const std::wstring text = FlatComboBoxAddress.Text();
    BrowseKey(text, true);
    std::vector<std::u16string> history;
    for (const std::wstring& entry : AddressHistory()) history.push_back(ToU16(entry));
    history = HistoryAfterGoTo(std::move(history), ToU16(text));
    FlatComboBoxAddress.Clear();
    for (const std::u16string& entry : history) FlatComboBoxAddress.Add(ToWide(entry));
    FlatComboBoxAddress.SetText(text);
}

bool TRegistryBrowser::FlatComboBoxAddressKeyDown(WPARAM key)
{
    if (key != VK_RETURN) return false;
    SpeedButtonRegGoToClick();
    return true;
}

std::vector<std::wstring> TRegistryBrowser::AddressHistory() const
{
    std::vector<std::wstring> list;
    for (int i = 0; i < FlatComboBoxAddress.Count(); ++i) list.push_back(FlatComboBoxAddress.Item(i));
    return list;
}

void TRegistryBrowser::AddAddressHistory(const std::wstring& path) { FlatComboBoxAddress.Add(path); }

// --- Import, export and add-to-job ---------------------------------------------------------------

int TRegistryBrowser::StartEditor(const std::wstring& parameter, WORD shownDirectly, const WaitPolicy& wait)
{
    // Through the launcher the 64-bit editor is used; the launcher decides itself whether it shows.
    const bool launcher = host_.IsWow64();
    const std::wstring program = launcher ? host_.ProgramPath() + L"hivekeep64.exe" : L"regedit.exe";
    const WORD show = launcher ? SW_HIDE : shownDirectly;
    return Seams.startEditor ? Seams.startEditor(program, parameter, show, wait)
                             : ::ShellExecuteAndWait(L"open", program, parameter, L"", show, true, wait);
}

void TRegistryBrowser::SpeedButtonRegImportClick()
{
    const auto file = OpenDialogImport.Open(::GetAncestor(Handle(), GA_ROOT), RegDialog(L"Registry-Backup importieren"));
    if (!file) return;
    const std::u16string name = ToU16(*file);
    std::wstring argument;
    TWinLiveRegistry live(host_.IsWow64());
    TImportPreview preview(live);
    try {
        argument = ToWide(EditorImportText(name));
        // The whole file is read before the editor sees any of it: the editor would import a cut-off
        // or faulty file up to its fault without a word. Reading is quick (a file of 2 MB takes a
        // fraction of a second), so the window simply waits.
        const TWaitCursor waitCursor;
        TFileSource source(*file);
        const TImportRead read = ReadForImport(source, preview);
        if (read.error) {
            ShowImportMessage(ImportRefused(name, read.error.Message()), MB_ICONERROR);
            return;
        }
    } catch (const Exception& e) {
        ShowImportMessage(ImportRefused(name, e.Message()), MB_ICONERROR);
        return;
    }
    const TImportChanges changes = preview.Changes();
    if (changes.None()) {
        ShowImportMessage(ImportChangesNothing(name, changes), MB_ICONINFORMATION);
        return;
    }
    // A file that deletes keys warns, and "Nein" is the answer Enter gives.
    const UINT look = changes.keysDeleted.empty() ? MB_ICONQUESTION : MB_ICONWARNING | MB_DEFBUTTON2;
    if (ShowMessageBox(nullptr, ToWide(ImportQuestion(name, changes)), kImportCaption, MB_YESNO | look | MB_SYSTEMMODAL) != IDYES)
        return;
    // This question replaces the editor's own, so the editor imports silently ("/s"): it would only
    // ask the same again, and its report says no more than "done" or "failed" without what failed.
    // Instead the registry is read again after it and compared with what the file leaves.
    StartEditor(L"/s " + argument, SW_HIDE, ModalWaitPolicy());
    SpeedButtonRegRefreshClick();
    const std::vector<TImportItem> missing = [&] {
        const TWaitCursor waitCursor;
        TWinLiveRegistry after(host_.IsWow64());
        return preview.Missing(after);
    }();
    if (missing.empty())
        ShowImportMessage(ImportDone(name), MB_ICONINFORMATION);
    else
        ShowImportMessage(ImportIncomplete(name, missing), MB_ICONERROR);
}

void TRegistryBrowser::Exportieren1Click()
{
    const auto file = SaveDialogExport.Save(::GetAncestor(Handle(), GA_ROOT), RegDialog(L"Registry-Backup exportieren"));
    if (!file) return;
    const std::wstring key = FlatComboBoxAddress.Text();
    TProgressView* progress = host_.ProgressWindow();
    // The export goes beside the chosen file and takes its place only once it is complete: an
    // existing file that cannot be replaced, or an export that fails, leaves the old file as it
    // was, and the message tells that the export was not made.
    TKeyExportResult result;
    try {
        host_.SetExporting(true);
        struct End {
            TRegistryBrowser& browser;
            TProgressView* progress;
            ~End()
            {
                browser.host_.SetExporting(false);
                if (progress) progress->Close();
            }
        } end{*this, progress};
        if (progress) {
            progress->SetDecision(TRunDecision::Run);
            progress->ShowExportProgress();
            progress->SetStep(key);
        }
        TApplication::Instance().ProcessMessages();
        // "Abbrechen" ends a hung editor; the chosen file stays as it was.
        TKeyExportSeams seams;
        seams.isWow64 = [this] { return host_.IsWow64(); };
        seams.startEditor = Seams.startEditor;
        const TKeyExport exporter(seams, host_.ProgramPath(),
                                  [progress] { return progress && progress->Decision() == TRunDecision::Stop; });
        result = exporter.ExportReplacing(key, *file);
    } catch (const Exception& e) {
        ShowExportMessage(kExportFailed, ToWide(e.Message()));
        return;
    } catch (...) {
        ShowExportMessage(kExportFailed);
        return;
    }
    switch (result.end) {
    case TKeyExportEnd::Done:
    case TKeyExportEnd::Stopped: break;
    // A text that is no key path the editor exports exactly (typed into the address box: an empty
    // one would export the whole registry) never reached the editor.
    case TKeyExportEnd::Refused: ShowExportMessage(kExportFailed, result.reason); break;
    default: ShowExportMessage(kExportNotMade, result.reason); break;
    }
}

bool TRegistryBrowser::PopupRegistryPopup()
{
    HMENU menu = popupRegistry_.get();
    while (::GetMenuItemCount(menu) > 0) ::DeleteMenu(menu, 0, MF_BYPOSITION);
    menuJobs_.clear();
    HTREEITEM selected = TreeViewReg.Selected();
    if (!selected || selected == Tree.Top()) return false;

    std::vector<TMenuItem> jobs{{L"&Neuer Auftrag", kMenuNeuerAuftrag}, TMenuItem::Separator()};
    try {
        menuJobs_ = TJobStore().JobNames();
    } catch (...) {
        menuJobs_.clear(); // the menu still offers a new job
    }
    for (std::size_t i = 0; i < menuJobs_.size(); ++i) jobs.push_back({menuJobs_[i], static_cast<UINT>(kMenuJobFirst + i)});
    TMenuItem add{L"&Hinzufügen zu...", kMenuHinzufuegen, jobs};
    add.subMenu = true;
    AppendMenuItems(menu, {add, TMenuItem::Separator(), {L"&Exportieren...", kMenuExportieren}});
    return true;
}

void TRegistryBrowser::ShowTreeMenu(POINT screen)
{
    if (!PopupRegistryPopup()) return;
    const UINT chosen = TrackMenu(Handle(), popupRegistry_.get(), screen);
    if (chosen >= kMenuJobFirst && chosen < kMenuJobFirst + menuJobs_.size())
        PopupRegistryItemClick(menuJobs_[chosen - kMenuJobFirst]);
    else if (chosen)
        RunCommand(chosen);
}

void TRegistryBrowser::PopupRegistryItemClick(const std::wstring& BackupName)
{
    // Only a whole key path that exists goes into a job, by the rule of the export: a job must
    // never hold a key that no run can export.
    const std::wstring key = FlatComboBoxAddress.Text();
    std::optional<std::wstring> problem;
    if (const auto shape = KeyPathProblem(ToU16(key))) problem = ToWide(*shape);
    // (A root alone always exists.)
    else if (key.find(L'\\') != std::wstring::npos && !RegKeyExists(key)) problem = L"Der Schlüssel fehlt oder ist nicht lesbar.";
    if (problem) {
        ShowMessageBox(nullptr, L"Der Schlüssel konnte dem Auftrag nicht hinzugefügt werden!\r\n\r\n" + *problem, L"Tessarel",
                       MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
        return;
    }
    TJobStore().AddKey(BackupName, key, true);
    ShowMessageBox(nullptr, L"Der Schlüssel „" + key + L"“ wurde dem Auftrag „" + BackupName + L"“ erfolgreich hinzugefügt!",
                   L"Tessarel", MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL);
}

void TRegistryBrowser::NeuerAuftrag1Click() { host_.NewJobWithKey(FlatComboBoxAddress.Text()); }
