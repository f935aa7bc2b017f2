/*
 * Runs the compare window from the chosen file to the coloured value list. ShowFile remembers the
 * file and StartCompare empties the window and starts the worker; a timer polls its counters until
 * CompareDone moves the outcome into view_ and FillTree builds the tree from it. Selecting a tree
 * item then fills the list. Tree items carry indexes into view_.Nodes(), so the tree has to be
 * rebuilt whenever view_ is replaced. SetRunning switches the buttons, the bar and the timer
 * between the two states, and a restore ends by comparing again.
 */
#include "compare/UnitCompare.h"

#include "common/Text.h"
#include "export/BackupTarget.h"
#include "export/FileStreams.h"
#include "export/LiveRegistry.h"
#include "export/RegBackup.h"
#include "export/Restore.h"
#include "export/RestoreRules.h"
#include "store/JobStore.h"
#include "win/Application.h"
#include "win/Dpi.h"
#include "win/ErrorReporter.h"
#include "win/Paths.h"
#include "win/Resources.h"
#include "win/WinText.h"

#include <algorithm>

namespace {
// 96-DPI units.
constexpr int kMargin = 10;
constexpr int kGap = 8;
constexpr int kTop = 40;          // below the file's line
constexpr int kButtonWidth = 100;
constexpr int kRestoreWidth = 120; // "Wiederherstellen"
constexpr int kButtonHeight = 26;
constexpr int kSummaryHeight = 30; // two lines of text
constexpr int kProgressWidth = 200;
constexpr int kNameColumn = 140;
constexpr int kTypeColumn = 80;
constexpr int kCellMargin = 16;      // around a cell's text
constexpr int kMaxColumnText = 600; // a longer text is cut by the list
constexpr UINT kProgressIntervalMs = 100;

// The list's text colour for each kind of difference.
COLORREF ChangeColour(TChange change)
{
    switch (change) {
    case TChange::Added: return RGB(0, 120, 0);
    case TChange::Removed: return RGB(190, 0, 0);
    case TChange::Changed: break;
    }
    return RGB(0, 0, 160);
}
} // namespace

TFormCompare::TFormCompare() = default;

TFormCompare::~TFormCompare()
{
    // Ends the thread while the controls and the queue still exist; a result already posted is
    // dropped and no longer reaches this window. work_ is null when Create was never called.
    if (work_) work_->Stop();
}

void TFormCompare::Create(HWND owner, bool wow64)
{
    wow64_ = wow64;
    const int systemDpi = dpi::SystemDpi();
    HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM));
    CreateHandle(L"TFormCompare", WS_EX_CONTROLPARENT,
                 WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CLIPCHILDREN,
                 L"Sicherung vergleichen", CW_USEDEFAULT, CW_USEDEFAULT, dpi::Scale(kClientWidth, systemDpi),
                 dpi::Scale(kClientHeight, systemDpi), owner, nullptr, icon, ::GetSysColorBrush(COLOR_BTNFACE));
    // The sizes given at creation use the system's DPI, as there is no window yet to ask; this
    // sets the client area through the window's own Scale.
    SetClientSize(Scale(kClientWidth), Scale(kClientHeight));
    SetKeyPreview(true);
    SetDialogKeys(true);
    TApplication::Instance().AddForm(this);
    queue_ = std::make_unique<TUiQueue>();
    // Takes its poster from the queue, so the queue has to exist first.
    work_ = std::make_unique<TCompareWork>(queue_->Poster());
    timerProgress_ = std::make_unique<TTimer>(*this, kTimerProgress, kProgressIntervalMs, [this] { ShowProgress(); });

    HWND self = Handle();
    LabelFile.Create(self, kLabelFile, {}, L"Sicherung:", {TLabelStyle::Align::Left, false});
    EditFile.Create(self, kEditFile, {}, L"", {true});
    TreeViewKeys.Create(self, kTreeViewKeys, {}, {true, true, true, true, true});
    ListViewValues.Create(self, kListViewValues, {}, {false, true, true, true, true});
    ListViewValues.AddColumn(L"Name", 160);
    ListViewValues.AddColumn(L"Typ", 110);
    ListViewValues.AddColumn(L"Sicherung", 200);
    ListViewValues.AddColumn(L"Jetzt", 200);
    ListViewValues.SetDrawHook([this](TCellLook& look) { ListValuesDraw(look); });
    LabelSummary.Create(self, kLabelSummary, {}, L"");
    ProgressBarCompare.Create(self, kProgressBarCompare, {});
    ProgressBarCompare.SetVisible(false);
    ButtonRefresh.Create(self, kButtonRefresh, {}, L"Aktualisieren");
    ButtonCancel.Create(self, kButtonCancel, {}, L"Abbrechen");
    ButtonClose.Create(self, kButtonClose, {}, L"Schließen");
    ButtonRestore.Create(self, kButtonRestore, {}, L"Wiederherstellen");
    ButtonUndo.Create(self, kButtonUndo, {}, L"Rückgängig...");
    ButtonCancel.SetEnabled(false);
    Layout();

    OnNotify(kListViewValues, NM_CUSTOMDRAW, [this](NMHDR* header) { return ListViewValues.HandleCustomDraw(header); });
    OnNotify(kTreeViewKeys, TVN_SELCHANGEDW, [this](NMHDR*) -> LRESULT {
        TreeViewKeysChange();
        return 0;
    });
    OnCommand(kButtonRefresh, [this] { ButtonRefreshClick(); });
    OnCommand(kButtonCancel, [this] { ButtonCancelClick(); });
    OnCommand(kButtonClose, [this] { FormClose(); });
    OnCommand(kButtonRestore, [this] { ButtonRestoreClick(); });
    OnCommand(kButtonUndo, [this] { ButtonUndoClick(); });
    OnCommand(IDCANCEL, [this] { FormClose(); }); // Esc
}

void TFormCompare::Layout()
{
    // A WM_SIZE can arrive before the controls exist, from creating the window or from
    // SetClientSize. Create calls Layout itself once they are made.
    if (!ButtonClose.Handle()) return;
    RECT client{};
    ::GetClientRect(Handle(), &client);
    const int width = client.right;
    const int height = client.bottom;
    const int margin = Scale(kMargin);
    const int gap = Scale(kGap);
    const int buttonWidth = Scale(kButtonWidth);
    const int buttonHeight = Scale(kButtonHeight);

    LabelFile.SetBounds({margin, margin + Scale(3), Scale(70), Scale(16)});
    const int fileLeft = margin + Scale(74);
    EditFile.SetBounds({fileLeft, margin, std::max(0, width - margin - fileLeft), Scale(21)});

    // The button row, then the summary line above it, then the tree and the list.
    const int buttonTop = height - margin - buttonHeight;
    // Worked upwards from the bottom edge. At 96 DPI and a client area of 800 x 500 the buttons
    // start at 500 - 10 - 26 = 464, the summary at 464 - 8 - 30 = 426, and the panes get 426 - 8 -
    // 40 = 378 in height.
    const int summaryTop = buttonTop - gap - Scale(kSummaryHeight);
    const int top = Scale(kTop);
    const int paneHeight = std::max(0, summaryTop - gap - top);
    const int panes = std::max(0, width - 2 * margin - gap);
    // Two fifths for the tree, the remainder for the list, so that rounding loses no pixel: at a
    // width of 800, panes is 772, the tree gets 308 and the list 464, ending at 790, the right
    // margin.
    const int treeWidth = panes * 2 / 5;
    TreeViewKeys.SetBounds({margin, top, treeWidth, paneHeight});
    ListViewValues.SetBounds({margin + treeWidth + gap, top, panes - treeWidth, paneHeight});
    // After the list has its new bounds, since the column widths are worked out from its client
    // width.
    SizeColumns();

    const int progressWidth = Scale(kProgressWidth);
    LabelSummary.SetBounds({margin, summaryTop, std::max(0, width - 2 * margin - progressWidth - gap), Scale(kSummaryHeight)});
    ProgressBarCompare.SetBounds({width - margin - progressWidth, summaryTop, progressWidth, Scale(16)});

    // Left: compare again, cancel, restore, undo; right: close.
    ButtonRefresh.SetBounds({margin, buttonTop, buttonWidth, buttonHeight});
    ButtonCancel.SetBounds({margin + buttonWidth + gap, buttonTop, buttonWidth, buttonHeight});
    const int restoreLeft = margin + 2 * (buttonWidth + gap);
    ButtonRestore.SetBounds({restoreLeft, buttonTop, Scale(kRestoreWidth), buttonHeight});
    ButtonUndo.SetBounds({restoreLeft + Scale(kRestoreWidth) + gap, buttonTop, buttonWidth, buttonHeight});
    ButtonClose.SetBounds({width - margin - buttonWidth, buttonTop, buttonWidth, buttonHeight});
    ::InvalidateRect(Handle(), nullptr, TRUE);
}

void TFormCompare::SizeColumns()
{
    // Name and type as wide as they need, the data columns sharing what is left of the list (its
    // scroll bar kept free); a column whose texts need more gets that, up to a limit, and the list
    // scrolls sideways.
    HWND list = ListViewValues.Handle();
    RECT client{};
    ::GetClientRect(list, &client);
    // Each measured cell costs a message to the list, so only the first 500 rows count; a longer
    // text further down does not widen its column.
    const int rows = std::min(ListViewValues.RowCount(), 500);
    const auto needed = [&](int column, int least) {
        int widest = 0;
        for (int row = 0; row < rows; ++row) {
            const std::wstring text = ListViewValues.Cell(row, column);
            widest = std::max(widest, static_cast<int>(::SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                                                                      reinterpret_cast<LPARAM>(text.c_str()))));
        }
        // The limit applies to the text, the cell margin comes on top. At 96 DPI a text 700 wide
        // gives 600 + 16 = 616, and one 50 wide in the type column gives 66, raised to the least
        // width of 80.
        return std::max(least, std::min(widest, Scale(kMaxColumnText)) + Scale(kCellMargin));
    };
    const int name = needed(0, Scale(kNameColumn));
    const int type = needed(1, Scale(kTypeColumn));
    // A few pixels spare: a list whose columns fill it exactly shows a horizontal scroll bar.
    const int rest = static_cast<int>(client.right) - name - type - Scale(4);
    const int backup = needed(2, Scale(kTypeColumn));
    const int now = needed(3, Scale(kTypeColumn));
    // With a client width of 460, name 140 and type 80, rest is 236; data columns needing 80 each
    // leave 76 spare, so both become 118. An odd pixel goes to the last column: 77 is split into
    // 38 and 39.
    const int spare = std::max(0, rest - backup - now); // shared out, else the list scrolls
    const int columns[] = {name, type, backup + spare / 2, now + spare - spare / 2};
    for (int c = 0; c < 4; ++c) ::SendMessageW(list, LVM_SETCOLUMNWIDTH, c, MAKELPARAM(columns[c], 0));
}

void TFormCompare::DpiChanged(int /*oldDpi*/) { Layout(); }

void TFormCompare::ShowBackupOfJob(const std::wstring& BackupName)
{
    const TJobStore store;
    const std::wstring saveTo = store.SaveTo(BackupName);
    // A job without a target folder counts as having no backup, without a search in an empty path.
    const std::optional<std::wstring> file = saveTo.empty() ? std::nullopt : LastBackupFile(saveTo, store.AddDate(BackupName));
    if (!file) {
        // The message belongs to the owner, since this window may still be hidden.
        ShowMessageBox(::GetWindow(Handle(), GW_OWNER),
                       L"Vom Auftrag „" + BackupName + L"“ gibt es noch keine Sicherung, die verglichen werden kann.",
                       L"Tessarel", MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL);
        return;
    }
    ShowFile(*file);
}

void TFormCompare::ShowFile(const std::wstring& file)
{
    file_ = file;
    EditFile.SetText(file);
    // Centred only when it was hidden; a window already open stays where the user put it.
    if (!Visible()) {
        CenterOver(::GetWindow(Handle(), GW_OWNER));
        Show();
    }
    BringToFront();
    StartCompare();
}

void TFormCompare::StartCompare()
{
    // A compare still running for an earlier file ends here and its result is dropped, so it
    // cannot fill the tree under the new file's name.
    work_->Stop();
    view_ = TCompareView();
    {
        TUpdateGuard tree(TreeViewKeys);
        TreeViewKeys.Clear();
    }
    ListViewValues.Clear();
    // The number of keys is known only after the whole file has been read, so the bar has no range
    // to show until then.
    ProgressBarCompare.SetMarquee(true);
    LabelSummary.SetText(ToWide(ReadingText(0)));
    SetRunning(true);
    TLiveRegistryFactory live = Seams.liveRegistry;
    // The lambda runs on the worker thread, so it takes wow64_ by value and does not reach into
    // the window.
    if (!live) live = [wow64 = wow64_]() -> std::unique_ptr<TLiveRegistry> { return std::make_unique<TWinLiveRegistry>(wow64); };
    try {
        // Capturing `this` relies on the destructor calling Stop, after which `done` is not
        // called.
        work_->Start(file_, std::move(live), [this](TCompareResult result) { CompareDone(std::move(result)); });
    } catch (...) {
        // No CompareDone will follow when the start fails; without this the buttons would stay
        // disabled and the timer would go on.
        SetRunning(false);
        LabelSummary.SetText(L"");
        throw;
    }
}

void TFormCompare::SetRunning(bool running)
{
    ProgressBarCompare.SetVisible(running);
    if (!running) ProgressBarCompare.SetMarquee(false);
    ButtonCancel.SetEnabled(running);
    ButtonRefresh.SetEnabled(!running);
    ButtonRestore.SetEnabled(!running);
    ButtonUndo.SetEnabled(!running);
    timerProgress_->SetEnabled(running);
    // The focus must not stay on a button that has just been disabled.
    if (running && ButtonRefresh.Focused()) ButtonCancel.Focus();
    // Both moves of the focus come after the enabling above, because a disabled window cannot take
    // the focus.
    if (!running && ButtonCancel.Focused()) ButtonRefresh.Focus();
}

void TFormCompare::ShowProgress()
{
    // A tick that comes after the end must not write progress over the summary or the error text.
    if (!Comparing()) return;
    const TCompareProgress progress = work_->Progress();
    if (progress.phase == TComparePhase::Reading) {
        LabelSummary.SetText(ToWide(ReadingText(progress.events)));
        return;
    }
    // The first tick that sees the comparing phase turns the marquee into a bar with a range.
    if (ProgressBarCompare.Marquee()) ProgressBarCompare.SetMarquee(false);
    // The bar counts in int: both numbers are capped at 2^30, which fits, where a larger size_t
    // could turn negative.
    ProgressBarCompare.SetRange(0, static_cast<int>(std::min<std::size_t>(progress.total, 1 << 30)));
    ProgressBarCompare.SetPosition(static_cast<int>(std::min<std::size_t>(progress.done, 1 << 30)));
    LabelSummary.SetText(ToWide(ComparingText(progress.done, progress.total)));
}

void TFormCompare::CompareDone(TCompareResult result)
{
    // Comes before the cases below, so that each of them, the rethrow included, leaves the window
    // ready for another compare.
    SetRunning(false);
    if (result.failure) {
        LabelSummary.SetText(L"Der Vergleich ist fehlgeschlagen.");
        std::rethrow_exception(result.failure); // to the general error reporter
    }
    // On this way out, as on the failure and the early cancel, view_ stays empty as StartCompare
    // left it.
    if (!result.problem.empty()) {
        LabelSummary.SetText(L"Die Sicherung kann nicht verglichen werden: " + result.problem);
        return;
    }
    if (!result.outcome) { // cancelled while the file was read
        TCompareOutcome cancelled;
        cancelled.cancelled = true;
        LabelSummary.SetText(ToWide(CompareSummary(cancelled)));
        return;
    }
    // A compare cancelled midway also comes here: it has an outcome, and the keys compared until
    // then are shown.
    view_ = TCompareView(std::move(*result.outcome));
    FillTree();
    LabelSummary.SetText(ToWide(view_.Summary()));
}

void TFormCompare::FillTree()
{
    // One slot for each node before the tree is built, because AddNodes writes by node index.
    items_.assign(view_.Nodes().size(), nullptr);
    {
        TUpdateGuard update(TreeViewKeys);
        TreeViewKeys.Clear();
        for (std::size_t root : view_.Roots()) AddNodes(nullptr, root);
    }
    // The first differing key, so that its values show at once.
    for (std::size_t node = 0; node < view_.Nodes().size(); ++node) {
        // Nodes without a key only lead to others and have no values to show; a null item is one
        // the tree did not take.
        if (!view_.Nodes()[node].key || !items_[node]) continue;
        // The change of selection notifies TreeViewKeysChange, which fills the list.
        TreeViewKeys.Select(items_[node]);
        TreeViewKeys.EnsureVisible(items_[node]);
        break;
    }
}

void TFormCompare::AddNodes(HTREEITEM parent, std::size_t node)
{
    const TCompareNode& from = view_.Nodes()[node];
    // The node's index travels as the item's data; TreeViewKeysChange, SelectedKeys and
    // ButtonRestoreClick find the node again by it.
    HTREEITEM item = TreeViewKeys.AddItem(parent, ToWide(from.text), -1, -1, static_cast<LPARAM>(node));
    items_[node] = item;
    for (std::size_t child : from.children) AddNodes(item, child);
    // Only after the children are in, since a tree item without children cannot be expanded.
    if (!from.children.empty()) TreeViewKeys.Expand(item);
}

void TFormCompare::TreeViewKeysChange()
{
    // With nothing selected the rows stay empty and the list is just cleared. Each row carries its
    // kind of change as data, from which ListValuesDraw takes the colour.
    std::vector<TListRow> rows;
    if (HTREEITEM item = TreeViewKeys.Selected()) {
        for (const TCompareRow& row : view_.Rows(static_cast<std::size_t>(TreeViewKeys.ItemData(item))))
            rows.push_back({{ToWide(row.name), ToWide(row.type), ToWide(row.backup), ToWide(row.now)},
                            static_cast<LPARAM>(row.change)});
    }
    TUpdateGuard update(ListViewValues);
    ListViewValues.Clear();
    ListViewValues.AddRows(std::move(rows));
    // After the rows are in, because the widths are measured from their texts.
    SizeColumns();
}

void TFormCompare::ListValuesDraw(TCellLook& look) const
{
    look.text = ChangeColour(static_cast<TChange>(look.data));
}

std::vector<std::wstring> TFormCompare::SelectedKeys() const
{
    std::vector<std::wstring> keys;
    if (HTREEITEM item = TreeViewKeys.Selected())
        for (const std::u16string& path : view_.KeysBelow(static_cast<std::size_t>(TreeViewKeys.ItemData(item))))
            keys.push_back(ToWide(path));
    return keys;
}

void TFormCompare::ButtonRefreshClick()
{
    if (!file_.empty() && !Comparing()) StartCompare();
}

void TFormCompare::ButtonCancelClick()
{
    // Only asks: the buttons stay in the running state until the result arrives in CompareDone.
    if (Comparing()) work_->Cancel();
}

void TFormCompare::ButtonRestoreClick()
{
    if (file_.empty() || Comparing()) return;
    // The selected key when the backup holds it (a key added since is not in it): else all.
    std::vector<std::u16string> keys;
    if (HTREEITEM item = TreeViewKeys.Selected()) {
        const std::u16string& path = view_.Nodes()[static_cast<std::size_t>(TreeViewKeys.ItemData(item))].path;
        try {
            TFileSource source(file_);
            // The plan is made only to learn whether the backup holds the key, then thrown away.
            // When it reports a problem, as for a key marked "[neu]", `keys` stays empty, which
            // Restore takes as the whole backup.
            if (!PlanKeyRestore(ReadRegFile(source), {path}).problem) keys.push_back(path);
        } catch (const Exception&) {
            // The restore reads the file again and says why it cannot.
        }
    }
    Restore(file_, keys);
}

void TFormCompare::ButtonUndoClick()
{
    if (Comparing()) return;
    TFileDialogRequest request;
    request.title = L"Rückgängig-Datei wiederherstellen";
    request.filters = {{L"Rückgängig-Dateien (*.reg)", L"*.reg"}};
    request.defaultExtension = L"reg";
    request.folder = Seams.undoFolder.empty() ? UndoFolder() : Seams.undoFolder;
    // The empty list means every key of the chosen undo file; file_ keeps naming the backup on
    // show.
    if (const std::optional<std::wstring> file = OpenDialogUndo.Open(Handle(), request)) Restore(*file, {});
}

void TFormCompare::Restore(const std::wstring& file, const std::vector<std::u16string>& keys)
{
    if (ShowMessageBox(Handle(), ToWide(RestoreQuestion(ToU16(file), keys)), L"Tessarel",
                       MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) != IDYES)
        return;
    const TRestore restore(Seams.restore, ProgramFolder(), Seams.undoFolder.empty() ? UndoFolder() : Seams.undoFolder);
    TRestoreResult result;
    {
        // The window takes no input while the editor works; its messages go on.
        ::EnableWindow(Handle(), FALSE);
        // Enables the window again on each way out of the block, also when Run throws, and before
        // the message box with the outcome opens.
        struct TEnable {
            HWND window;
            ~TEnable() { ::EnableWindow(window, TRUE); }
        } enable{Handle()};
        LabelSummary.SetText(L"Die Schlüssel werden wiederhergestellt...");
        result = restore.Run(file, keys, [this](const std::wstring& step) { LabelSummary.SetText(step); });
    }
    const UINT icon = result.end == TRestoreEnd::Restored     ? MB_ICONINFORMATION
                      : result.end == TRestoreEnd::NotChanged ? MB_ICONWARNING
                                                              : MB_ICONERROR;
    ShowMessageBox(Handle(), result.message, L"Tessarel", MB_OK | icon | MB_SYSTEMMODAL);
    // Done for each outcome, failures included, so that the tree shows the registry as it is now.
    // The compare uses file_, so after an undo it shows how the backup differs from the restored
    // state.
    StartCompare();
}

void TFormCompare::FormClose()
{
    // A compare still running ends here, its thread waited for: nothing of it comes afterwards.
    work_->Stop();
    // CompareDone does not come after Stop, so the buttons, the bar and the timer are reset here;
    // otherwise the window would reopen as if still comparing.
    SetRunning(false);
    // Hidden, not destroyed: ShowFile shows the same window again.
    Hide();
}

bool TFormCompare::PreviewKeyDown(WPARAM key)
{
    if (key == VK_F1) {
        OpenHelpFile();
        return true;
    }
    return false;
}

LRESULT TFormCompare::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_GETMINMAXINFO: {
        // The smallest client area, with the frame the window has.
        RECT frame{0, 0, Scale(kMinClientWidth), Scale(kMinClientHeight)};
        ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(Handle(), GWL_STYLE)), FALSE,
                             static_cast<DWORD>(::GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // AdjustWindowRectEx moves the left and top edges below zero, so the outer size is the
        // difference of the edges: {-8, -31, 608, 368} would give 616 x 399.
        info->ptMinTrackSize = POINT{frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    case WM_CLOSE:
        // Handled here because the default handling of WM_CLOSE would destroy the window, which is
        // kept for the next compare.
        FormClose();
        return 0;
    default:
        break;
    }
    return TWindow::HandleMessage(msg, wParam, lParam);
}
