#pragma once
// List view (report mode), check list, tree view and check-box tree.
//
// Notifications arrive at the parent as WM_NOTIFY: the parent registers them with
// TWindow::OnNotify and, for drawing, hands NM_CUSTOMDRAW to the list:
//     OnNotify(kIdJobs, NM_CUSTOMDRAW, [this](NMHDR* h) { return jobs_.HandleCustomDraw(h); });
// Picture lists are lent, never owned: the window keeps them (UniqueImageList) as long as the
// control lives.
#include "win/Controls.h"

#include <functional>
#include <string>
#include <vector>

enum class TAlign { Left, Centre, Right };

struct TListViewStyle {
    bool multiSelect = true;
    bool fullRowSelect = true;
    bool header = true;
    bool border = false;
    bool showSelectionAlways = true;
};

// What a draw hook may change for one cell before it is drawn. Column 0 is the row's caption.
struct TCellLook {
    int row = 0;
    int column = 0;
    LPARAM data = 0;
    COLORREF text = 0;
    COLORREF background = 0;
    bool bold = false;
};

// One row: its cells (the caption first), data and picture (-1: none).
struct TListRow {
    std::vector<std::wstring> cells;
    LPARAM data = 0;
    int image = -1;
};

// Compares texts as the user's locale sorts them, ignoring case (CompareStringEx with
// LINGUISTIC_IGNORECASE): below 0, 0 or above 0. The order of sorted lists.
int CompareUserText(const std::wstring& a, const std::wstring& b);
// Sorts texts into the order of CompareUserText (stable), through the locale's sort keys: one
// conversion per text instead of one comparison call per pair, for lists of thousands.
void SortUserText(std::vector<std::wstring>& texts);

// A real (not owner-data) list: the control keeps the rows, so selection, focus, custom draw and
// check boxes work as the control provides them. A sorted list finds the place of a new row by a
// binary search over its rows (a logarithmic number of reads instead of one per row), and
// AddRows sorts a batch in memory and inserts it in order, so filling thousands of rows costs
// a few window messages per row.
class TListView : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds, TListViewStyle style = {});

    // `width` in 96-DPI units.
    void AddColumn(const std::wstring& caption, int width, TAlign align = TAlign::Left);
    int ColumnCount() const;

    // Adds a row (the caption first, then its sub-items) and returns its index. With automatic
    // sorting the row goes to its place in the sort order (after the rows that compare equal),
    // else to the end.
    int AddRow(const std::vector<std::wstring>& cells, int image = -1, LPARAM data = 0);
    // Adds many rows at once, in their sort order with automatic sorting, else in the given order.
    // With `keepGoing`, it is asked now and then (it may process messages); false stops adding.
    void AddRows(std::vector<TListRow> rows, const std::function<bool()>& keepGoing = {});
    int InsertRow(int index, const std::vector<std::wstring>& cells, int image = -1, LPARAM data = 0);
    void DeleteRow(int row);
    void Clear();
    int RowCount() const;

    std::wstring Cell(int row, int column) const;
    // A changed cell of the sort column moves its row to its place in a list with automatic sorting.
    void SetCell(int row, int column, const std::wstring& text);
    LPARAM Data(int row) const;
    void SetData(int row, LPARAM data);
    int Image(int row) const;
    // The first row with exactly this caption, or -1.
    int FindRow(const std::wstring& caption) const;

    std::vector<int> SelectedRows() const; // in list order
    int SelectedCount() const;
    void Select(int row, bool on = true);
    void ClearSelection();
    int FocusedRow() const; // -1: none
    void SetFocusedRow(int row);

    void SetImageList(HIMAGELIST smallImages);
    void SetColours(COLORREF text, std::optional<COLORREF> background) override;

    // Keeps the rows in the sort order: by the sort column (the caption unless a click on a header
    // chose another), compared with CompareUserText.
    void SetAutoSort(bool on);
    bool AutoSort() const noexcept { return autoSort_; }
    void SortByCaption() { SortBy(0, false); }
    // Sorts by a column (stable) and makes it the sort column; the header shows its arrow.
    void SortBy(int column, bool descending);
    int SortColumn() const noexcept { return sortColumn_; }
    bool SortDescending() const noexcept { return descending_; }
    // A click on a column's header sorts by that column, a second click reverses the order.
    // LVN_COLUMNCLICK still reaches the parent.
    void SetHeaderSort(bool on) noexcept { headerSort_ = on; }
    // Stable sort with the caller's order; selection, focus, pictures and data move with their rows.
    void Sort(const std::function<bool(const TListRow& a, const TListRow& b)>& less);

    // Called before each cell is drawn; what it leaves in the look is used for that cell.
    void SetDrawHook(std::function<void(TCellLook&)> hook) { drawHook_ = std::move(hook); }
    // The answer to NM_CUSTOMDRAW of this list (forwarded by the parent).
    LRESULT HandleCustomDraw(NMHDR* header);

    // Column widths keep their share of the list at the new DPI.
    void DpiChanged(int oldDpi, int newDpi) override;

protected:
    void CreateList(HWND parent, UINT id, const TBounds& bounds, TListViewStyle style, DWORD extraExStyle);
    std::optional<LRESULT> ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void InsertColumn(const std::wstring& caption, int pixels, TAlign align);

private:
    // A row with what moves along with it when it changes place.
    struct SavedRow {
        TListRow row;
        UINT state = 0;
    };
    SavedRow ReadRow(int row, int columns) const;
    void WriteRow(int row, const SavedRow& saved);
    bool SortsBefore(const std::wstring& a, const std::wstring& b) const;
    const std::wstring& SortKey(const std::vector<std::wstring>& cells) const;
    int SortedPlace(const std::wstring& key, int from) const;
    void Reposition(int row);
    void ShowSortArrow();
    void ApplyLook(HDC dc, const TCellLook& look, NMLVCUSTOMDRAW* draw);

    bool autoSort_ = false;
    bool headerSort_ = false;
    bool clicked_ = false; // sorted by a click on a header
    int sortColumn_ = 0;
    bool descending_ = false;
    std::function<void(TCellLook&)> drawHook_;
};

// A list of texts with a check box each. LVN_ITEMCHANGED reaches the parent when a box changes.
class TCheckList : public TListView {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds);
    int Add(const std::wstring& text);
    bool Checked(int row) const;
    void SetChecked(int row, bool on);
    // The one column spans the list, whenever the list is placed or sized.
    void Placed() override;
    void DpiChanged(int oldDpi, int newDpi) override;
};

struct TTreeStyle {
    bool buttons = true;
    bool lines = true;
    bool linesAtRoot = true;
    bool showSelectionAlways = true;
    bool border = false;
};

class TTreeView : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds, TTreeStyle style = {});

    // parent nullptr: a top-level item. Images -1: none.
    HTREEITEM AddItem(HTREEITEM parent, const std::wstring& text, int image = -1, int selectedImage = -1,
                      LPARAM data = 0, HTREEITEM after = TVI_LAST);
    // An item that has children or not as the handler of OnHasChildren answers whenever the tree
    // needs to know (to draw its button, to expand it): for lazy trees whose levels are read only
    // when opened. The tree asks through TVN_GETDISPINFOW, which the wrapper answers itself when
    // its parent is a TWindow (or the parent calls TControl::Reflect).
    HTREEITEM AddLazyItem(HTREEITEM parent, const std::wstring& text, int image = -1, int selectedImage = -1,
                          LPARAM data = 0, HTREEITEM after = TVI_LAST);
    void OnHasChildren(std::function<bool(HTREEITEM item, LPARAM data)> handler) { hasChildren_ = std::move(handler); }
    void DeleteItem(HTREEITEM item);
    // Where the item is shown (its text alone, or its whole line), in the tree's client
    // coordinates; nothing when it is not shown (a collapsed parent).
    std::optional<RECT> ItemRect(HTREEITEM item, bool textOnly = true) const;
    void DeleteChildren(HTREEITEM item);
    void Clear();
    int Count() const;

    std::wstring ItemText(HTREEITEM item) const;
    void SetItemText(HTREEITEM item, const std::wstring& text);
    LPARAM ItemData(HTREEITEM item) const;
    void SetItemData(HTREEITEM item, LPARAM data);
    void SetItemImages(HTREEITEM item, int image, int selectedImage);

    HTREEITEM Parent(HTREEITEM item) const;
    HTREEITEM FirstChild(HTREEITEM item) const; // item nullptr: the first top-level item
    HTREEITEM NextSibling(HTREEITEM item) const;
    std::vector<HTREEITEM> Children(HTREEITEM item) const;
    int Level(HTREEITEM item) const; // 0 for top-level items
    // The child of `parent` (nullptr: the top level) named `text`, compared as the registry compares
    // key names (ordinal, ignoring case: CompareStringOrdinal); nullptr when there is none.
    HTREEITEM FindChild(HTREEITEM parent, const std::wstring& text) const;
    // The item whose picture, text or check box lies under a point (client coordinates of the tree,
    // or of the screen as WM_CONTEXTMENU gives them); nullptr beside and below the items.
    HTREEITEM ItemAt(POINT client) const;
    HTREEITEM ItemAtScreen(POINT screen) const;

    // An expand button although no child exists yet: expanding then sends TVN_ITEMEXPANDING, and
    // the parent adds the children there.
    void SetHasChildren(HTREEITEM item, bool on);
    void Expand(HTREEITEM item);
    void Collapse(HTREEITEM item);
    bool Expanded(HTREEITEM item) const;
    // Deletes the children and forgets that the item was ever expanded. The tree sends
    // TVN_ITEMEXPANDING for an item expanded by program only until its first expansion, so an
    // item that is filled again must be reset this way.
    void CollapseReset(HTREEITEM item);

    HTREEITEM Selected() const;
    void Select(HTREEITEM item); // sends TVN_SELCHANGED
    void EnsureVisible(HTREEITEM item);

    void SetImageList(HIMAGELIST images);
    // In 96-DPI units, kept across changes of the DPI.
    void SetIndent(int units96);
    void SetItemHeight(int units96);
    void DpiChanged(int oldDpi, int newDpi) override;
    void SetColours(COLORREF text, std::optional<COLORREF> background) override;

    // The item of TVN_ITEMEXPANDING(ED), TVN_SELCHANGING(ED) and TVN_DELETEITEM (the new one).
    static HTREEITEM NotifiedItem(const NMHDR* header);
    // TVE_EXPAND or TVE_COLLAPSE for the expansion notifications.
    static UINT NotifiedAction(const NMHDR* header);

protected:
    void CreateTree(HWND parent, UINT id, const TBounds& bounds, TTreeStyle style);
    UINT ItemState(HTREEITEM item, UINT mask) const;
    std::optional<LRESULT> ReflectedMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    HTREEITEM InsertItem(HTREEITEM parent, const std::wstring& text, int image, int selectedImage, LPARAM data,
                         HTREEITEM after, int children);

    std::function<bool(HTREEITEM, LPARAM)> hasChildren_;
    int indent_ = 0;     // 96-DPI units; 0: the tree's own
    int itemHeight_ = 0; // 96-DPI units; 0: from the font
};

// A tree whose items may carry a check box. Ticks made by the user raise OnItemChecked; ticks set
// by program never do.
class TCheckTree : public TTreeView {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds, TTreeStyle style = {});

    void SetHasCheckBox(HTREEITEM item, bool on);
    bool HasCheckBox(HTREEITEM item) const;
    bool Checked(HTREEITEM item) const;
    void SetChecked(HTREEITEM item, bool on);
    // Every ticked item, in display order (depth first).
    std::vector<HTREEITEM> CheckedItems() const;

    void OnItemChecked(std::function<void(HTREEITEM item, bool checked)> handler) { itemChecked_ = std::move(handler); }

protected:
    std::optional<LRESULT> ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void SetStateImage(HTREEITEM item, UINT index);
    void CollectChecked(HTREEITEM first, std::vector<HTREEITEM>& out) const;
    bool ItemExists(HTREEITEM item) const;

    std::function<void(HTREEITEM, bool)> itemChecked_;
};
