/*
 * Drives the Win32 list view and tree view, and a check-box form of each, through window messages.
 * Rows, items, texts and ticks live in the controls themselves; the objects keep settings beside
 * them, such as the sort column and direction, the unscaled tree sizes and the callbacks. In an
 * auto-sorted list, new and changed rows find their place by halving, which works as long as the
 * rows already follow the current sort column and direction, so a change of either goes through
 * SortBy. Notifications and input arrive through the message overrides, which let the control act
 * first where its result matters and then sort or report a changed tick.
 */
#include "win/ListControls.h"

#include "win/Dpi.h"
#include "win/Theme.h"

#include <algorithm>
#include <cstring>

// Orders two texts as the user's language does, ignoring case, and gives a negative, zero or
// positive number like wcscmp. CompareStringEx answers 1, 2 or 3 for less, equal and greater, so
// taking away CSTR_EQUAL (2) turns them into -1, 0 and 1.
int CompareUserText(const std::wstring& a, const std::wstring& b)
{
    const int result = ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, LINGUISTIC_IGNORECASE, a.c_str(),
                                         static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), nullptr,
                                         nullptr, 0);
    return result == 0 ? a.compare(b) : result - CSTR_EQUAL; // 0: refused, which it is not for these flags
}

namespace {
// The stable order of the texts by CompareUserText (descending when asked), as indices.
std::vector<std::size_t> UserTextOrder(const std::vector<const std::wstring*>& texts, bool descending)
{
    // Starts as 0, 1, 2 and so on; the stable sorts below then leave equal texts in the order in
    // which they came.
    std::vector<std::size_t> order(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sort keys are made once for each text, so that the sort compares plain bytes instead of
    // asking the locale for each pair. std::string compares its characters as unsigned bytes,
    // which is the order the keys are made for.
    std::vector<std::string> keys(texts.size());
    bool keyed = true;
    for (std::size_t i = 0; i < texts.size() && keyed; ++i) {
        const std::wstring& text = *texts[i];
        // With no buffer the call tells the size of the key, counted in bytes and not in wide
        // characters because of LCMAP_SORTKEY. That is why a byte string holds it and its pointer
        // is cast for the second call.
        const int size = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY | LINGUISTIC_IGNORECASE, text.c_str(),
                                         static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr, 0);
        // One text without a key, as an empty one is because a source length of 0 is refused,
        // sends the whole batch to the comparison by pairs: keys and texts cannot be mixed in one
        // sort.
        keyed = size > 0;
        if (!keyed) break;
        keys[i].resize(static_cast<std::size_t>(size));
        ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY | LINGUISTIC_IGNORECASE, text.c_str(),
                        static_cast<int>(text.size()), reinterpret_cast<wchar_t*>(keys[i].data()), size, nullptr, nullptr, 0);
    }
    // Descending swaps the two sides instead of reversing the finished order, so texts that
    // compare equal keep their given order in both directions.
    if (keyed) {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
    } else { // the locale gives no keys: compare pair by pair
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return descending ? CompareUserText(*texts[b], *texts[a]) < 0 : CompareUserText(*texts[a], *texts[b]) < 0;
        });
    }
    return order;
}

// Puts items into the given order, where order[i] is the old index of the item that goes to place
// i: {b, c, a} with {2, 0, 1} becomes {a, b, c}. An index must not occur twice, as its item has
// been moved away after the first use.
template <typename T>
void Permute(std::vector<T>& items, const std::vector<std::size_t>& order)
{
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}
} // namespace

// The pointers lead into the vector itself, so the order must be complete before Permute moves the
// strings. UserTextOrder has returned by then and the pointers are not used again.
void SortUserText(std::vector<std::wstring>& texts)
{
    std::vector<const std::wstring*> pointers;
    pointers.reserve(texts.size());
    for (const std::wstring& text : texts) pointers.push_back(&text);
    Permute(texts, UserTextOrder(pointers, false));
}

namespace {
int FormatOf(TAlign align)
{
    switch (align) {
    case TAlign::Centre:
        return LVCFMT_CENTER;
    case TAlign::Right:
        return LVCFMT_RIGHT;
    default:
        return LVCFMT_LEFT;
    }
}

// The number of the state picture sits in the item state from bit 12 up. A ticked box is picture
// 2, held as 0x2000, and 0x2000 >> 12 gives 2 again.
constexpr UINT kStateImageShift = 12;
} // namespace

// --- List view ------------------------------------------------------------------------------------

void TListView::Create(HWND parent, UINT id, const TBounds& bounds, TListViewStyle style)
{
    CreateList(parent, id, bounds, style, 0);
}

// Shared creation step of the plain list and the check list; the latter passes its check-box style
// in extraExStyle.
void TListView::CreateList(HWND parent, UINT id, const TBounds& bounds, TListViewStyle style, DWORD extraExStyle)
{
    // LVS_SHAREIMAGELISTS keeps the list from destroying its picture list along with itself. The
    // owner frees the pictures, and must keep them while the list shows them.
    DWORD s = WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHAREIMAGELISTS;
    if (!style.multiSelect) s |= LVS_SINGLESEL;
    if (!style.header) s |= LVS_NOCOLUMNHEADER;
    if (style.showSelectionAlways) s |= LVS_SHOWSELALWAYS;
    CreateControl(parent, id, WC_LISTVIEWW, s, style.border ? WS_EX_CLIENTEDGE : 0, bounds);
    // These bits are sent both as mask and as value, so the message switches them on and leaves
    // other extended styles as they are.
    DWORD ex = extraExStyle;
    if (style.fullRowSelect) ex |= LVS_EX_FULLROWSELECT;
    ::SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
}

void TListView::AddColumn(const std::wstring& caption, int width, TAlign align)
{
    InsertColumn(caption, Scale(width), align);
}

// Scales the present widths, so columns the user has dragged keep their proportions: 100 pixels at
// 96 dpi become 150 at 144.
void TListView::DpiChanged(int oldDpi, int newDpi)
{
    for (int c = 0; c < ColumnCount(); ++c) {
        const int width = static_cast<int>(::SendMessageW(Handle(), LVM_GETCOLUMNWIDTH, c, 0));
        ::SendMessageW(Handle(), LVM_SETCOLUMNWIDTH, c, MAKELPARAM(::MulDiv(width, newDpi, oldDpi), 0));
    }
}

// Adds the column after the last one, with the width in real pixels; AddColumn is the way in for a
// width still to be scaled. The sub-item number equals the column index, so cell numbers and
// column numbers agree.
void TListView::InsertColumn(const std::wstring& caption, int pixels, TAlign align)
{
    const int index = ColumnCount();
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = FormatOf(align);
    column.cx = pixels;
    column.pszText = const_cast<wchar_t*>(caption.c_str());
    column.iSubItem = index;
    ::SendMessageW(Handle(), LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

// Counts the items of the header window, and gives 0 when the list has none. Code that reads whole
// rows therefore asks for at least one column, to get the caption.
int TListView::ColumnCount() const
{
    HWND header = reinterpret_cast<HWND>(::SendMessageW(Handle(), LVM_GETHEADER, 0, 0));
    return header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

// The strict order of the current direction. Descending swaps the operands; negating the ascending
// answer would make equal texts each come before the other, which std::stable_sort does not allow.
bool TListView::SortsBefore(const std::wstring& a, const std::wstring& b) const
{
    return descending_ ? CompareUserText(b, a) < 0 : CompareUserText(a, b) < 0;
}

// A row with too few cells sorts as if its text were empty. The result is a reference, so the
// empty text has to be static to outlive the call.
const std::wstring& TListView::SortKey(const std::vector<std::wstring>& cells) const
{
    static const std::wstring kNone;
    const auto column = static_cast<size_t>(sortColumn_);
    return column < cells.size() ? cells[column] : kNone;
}

// Rows above `from` are not looked at, so the caller must know that the key does not belong among
// them. For key c in the rows a, c, c, e the search tries row 2 (equal, go on below), then row 3
// (e, stop above) and returns 3.
int TListView::SortedPlace(const std::wstring& key, int from) const
{
    // After the rows that sort equal; the rows are in order, so halving finds the place.
    int low = from;
    int high = RowCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (SortsBefore(key, Cell(middle, sortColumn_))) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// Returns the row's real index, which under auto-sort is seldom the end, or a negative number when
// the list refuses it. Indices held for rows below the new one move up by one.
int TListView::AddRow(const std::vector<std::wstring>& cells, int image, LPARAM data)
{
    return InsertRow(autoSort_ ? SortedPlace(SortKey(cells), 0) : RowCount(), cells, image, data);
}

// Adds many rows with one redraw. Under auto-sort the batch is first put in order by itself and
// then merged into the rows already there.
void TListView::AddRows(std::vector<TListRow> rows, const std::function<bool()>& keepGoing)
{
    if (rows.empty()) return;
    if (autoSort_) {
        std::vector<const std::wstring*> keys;
        keys.reserve(rows.size());
        // SortKey returns references into these rows, so they must stay where they are until the
        // order is known; Permute moves them only after that.
        for (const TListRow& row : rows) keys.push_back(&SortKey(row.cells));
        Permute(rows, UserTextOrder(keys, descending_));
    }
    BeginUpdate();
    // The message below takes the total, old rows plus new ones. For a list that stores its own
    // items it is a hint to reserve memory and adds no rows.
    const int before = RowCount();
    ::SendMessageW(Handle(), LVM_SETITEMCOUNT, static_cast<WPARAM>(before) + rows.size(), LVSICF_NOINVALIDATEALL);
    // Each sorted row goes after the one before it: the search starts there, and into an empty
    // list every row goes to the end without any search.
    int place = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TListRow& row = rows[i];
        // The count at the start decides, not the present one: if the list was empty, all its rows
        // come from this sorted batch and the end is the right place. If an insertion fails, -1 +
        // 1 makes the next search start at row 0 again.
        const int at = !autoSort_ || before == 0 ? RowCount() : SortedPlace(SortKey(row.cells), place);
        place = InsertRow(at, row.cells, row.image, row.data) + 1;
        // Asked after rows 128, 256 and so on, not for each row. A refusal keeps the rows added so
        // far, and leaving by break still reaches EndUpdate.
        if (keepGoing && i % 128 == 127 && !keepGoing()) break;
    }
    EndUpdate();
}

// Inserts exactly where told and does not look at the sort order; choosing a fitting place is the
// caller's part. A row without cells gets an empty caption.
int TListView::InsertRow(int index, const std::vector<std::wstring>& cells, int image, LPARAM data)
{
    const std::wstring caption = cells.empty() ? std::wstring() : cells.front();
    LVITEMW item{};
    // A negative image leaves the flag out, so the list ignores iImage.
    item.mask = LVIF_TEXT | LVIF_PARAM | (image >= 0 ? LVIF_IMAGE : 0);
    item.iItem = std::clamp(index, 0, RowCount());
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    item.lParam = data;
    item.iImage = image;
    const int row = static_cast<int>(::SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // Without a row there is nothing to hold the other cells; the caller gets the negative number.
    if (row < 0) return row;
    // LVM_INSERTITEMW takes the caption alone, so the remaining cells follow one by one.
    for (size_t column = 1; column < cells.size(); ++column) {
        LVITEMW sub{};
        sub.iSubItem = static_cast<int>(column);
        sub.pszText = const_cast<wchar_t*>(cells[column].c_str());
        ::SendMessageW(Handle(), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&sub));
    }
    return row;
}

void TListView::DeleteRow(int row) { ::SendMessageW(Handle(), LVM_DELETEITEM, row, 0); }

void TListView::Clear() { ::SendMessageW(Handle(), LVM_DELETEALLITEMS, 0, 0); }

int TListView::RowCount() const { return static_cast<int>(::SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0)); }

// Gives an empty text for a cell that is empty, for a failed request and for a text too long for
// the largest buffer; the caller cannot tell these apart.
std::wstring TListView::Cell(int row, int column) const
{
    // The list tells no length: grow the buffer until the text fits.
    for (size_t size = 256; size <= 65536; size *= 4) {
        std::wstring text(size, L'\0');
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(size);
        const LRESULT got = ::SendMessageW(Handle(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        if (got < 0) return {};
        // A text that fills the buffer up to its terminator may have been cut. At size 256 a
        // length of up to 254 is accepted, while 255 leads to another try with 1024.
        if (static_cast<size_t>(got) < size - 1) {
            text.resize(static_cast<size_t>(got));
            return text;
        }
    }
    return {};
}

// Changing the sort column's text under auto-sort may move the row, so its index can be out of
// date when this returns.
void TListView::SetCell(int row, int column, const std::wstring& text)
{
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    ::SendMessageW(Handle(), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    if (autoSort_ && column == sortColumn_) Reposition(row);
}

// Brings one changed row back into order, relying on the others still being sorted.
void TListView::Reposition(int row)
{
    const int count = RowCount();
    const std::wstring key = Cell(row, sortColumn_);
    // Comparing with the two neighbours is enough, as the rest is in order. A row equal to a
    // neighbour counts as in place and does not jump about among its equals.
    const bool inPlace = (row == 0 || !SortsBefore(key, Cell(row - 1, sortColumn_))) &&
                         (row + 1 >= count || !SortsBefore(Cell(row + 1, sortColumn_), key));
    if (inPlace) return;
    // All that belongs to the row must be read before it is deleted.
    const SavedRow saved = ReadRow(row, std::max(ColumnCount(), 1));
    BeginUpdate();
    DeleteRow(row);
    // The search runs after the deletion, because the misplaced row would break the order that
    // halving depends on. InsertRow carries no state, so WriteRow then brings back selection,
    // focus and state picture.
    const int place = InsertRow(SortedPlace(key, 0), saved.row.cells, saved.row.image, saved.row.data);
    if (place >= 0) WriteRow(place, saved);
    EndUpdate();
}

// Gives 0 also for a row that cannot be read, so a stored 0 looks the same as a missing row.
LPARAM TListView::Data(int row) const
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    return ::SendMessageW(Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : 0;
}

void TListView::SetData(int row, LPARAM data)
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = data;
    ::SendMessageW(Handle(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

int TListView::Image(int row) const
{
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    return ::SendMessageW(Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? item.iImage : -1;
}

// Finds the first row whose caption matches exactly, case included, unlike the sort order, which
// ignores case. It reads row by row, so its cost grows with the list.
int TListView::FindRow(const std::wstring& caption) const
{
    const int count = RowCount();
    for (int i = 0; i < count; ++i) {
        if (Cell(i, 0) == caption) return i;
    }
    return -1;
}

// The search begins after the index it is given: -1 starts at the top, and each row found is the
// start for the next. The indices therefore come out in ascending order.
std::vector<int> TListView::SelectedRows() const
{
    std::vector<int> rows;
    int row = -1;
    while ((row = static_cast<int>(::SendMessageW(Handle(), LVM_GETNEXTITEM, row, LVNI_SELECTED))) >= 0) rows.push_back(row);
    return rows;
}

int TListView::SelectedCount() const { return static_cast<int>(::SendMessageW(Handle(), LVM_GETSELECTEDCOUNT, 0, 0)); }

// The mask names the selected bit alone, so focus and tick stay. Other rows are not deselected
// here.
void TListView::Select(int row, bool on)
{
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = on ? LVIS_SELECTED : 0;
    ::SendMessageW(Handle(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

void TListView::ClearSelection() { Select(-1, false); } // -1: every row

int TListView::FocusedRow() const { return static_cast<int>(::SendMessageW(Handle(), LVM_GETNEXTITEM, -1, LVNI_FOCUSED)); }

// Moves the focus mark without selecting the row or scrolling to it.
void TListView::SetFocusedRow(int row)
{
    LVITEMW item{};
    item.stateMask = LVIS_FOCUSED;
    item.state = LVIS_FOCUSED;
    ::SendMessageW(Handle(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

void TListView::SetImageList(HIMAGELIST smallImages)
{
    ::SendMessageW(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(smallImages));
}

// The list keeps one colour for its empty area and another behind the texts, so both are set.
// Without a background the present ones stay.
void TListView::SetColours(COLORREF text, std::optional<COLORREF> background)
{
    ::SendMessageW(Handle(), LVM_SETTEXTCOLOR, 0, text);
    if (background) {
        ::SendMessageW(Handle(), LVM_SETBKCOLOR, 0, *background);
        ::SendMessageW(Handle(), LVM_SETTEXTBKCOLOR, 0, *background);
    }
    ::InvalidateRect(Handle(), nullptr, TRUE);
}

// Switching on sorts at once, since later insertions search by halving and need rows in order.
// Switching off leaves the rows where they are.
void TListView::SetAutoSort(bool on)
{
    autoSort_ = on;
    if (on) SortBy(sortColumn_, descending_);
}

// Column and direction are stored first because SortKey, SortsBefore and ShowSortArrow read them.
// A negative column becomes 0.
void TListView::SortBy(int column, bool descending)
{
    sortColumn_ = std::max(column, 0);
    descending_ = descending;
    Sort([this](const TListRow& a, const TListRow& b) { return SortsBefore(SortKey(a.cells), SortKey(b.cells)); });
    ShowSortArrow();
}

void TListView::ShowSortArrow()
{
    HWND header = reinterpret_cast<HWND>(::SendMessageW(Handle(), LVM_GETHEADER, 0, 0));
    if (!header) return;
    const int count = static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        if (!::SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item))) continue;
        // The format is read and written back so that the column's alignment survives. Both arrow
        // bits are cleared on each column, which removes the arrow from the one sorted before.
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        // Only a list the user has sorted by a click shows where it is sorted.
        if (clicked_ && i == sortColumn_) item.fmt |= descending_ ? HDF_SORTDOWN : HDF_SORTUP;
        ::SendMessageW(header, HDM_SETITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
}

// Takes everything WriteRow needs to rebuild the row elsewhere. `columns` must be at least 1, as
// WriteRow reads the first cell without checking.
TListView::SavedRow TListView::ReadRow(int row, int columns) const
{
    // The states that belong to the row's content and travel with it: selection, focus and the
    // state picture that shows the tick.
    constexpr UINT kMovingState = LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK;
    SavedRow saved{{{}, Data(row), Image(row)},
                   static_cast<UINT>(::SendMessageW(Handle(), LVM_GETITEMSTATE, row, kMovingState))};
    for (int c = 0; c < columns; ++c) saved.row.cells.push_back(Cell(row, c));
    return saved;
}

// Overwrites a row that already exists. The full state mask also clears bits, so a selected place
// that receives an unselected row loses its selection.
void TListView::WriteRow(int row, const SavedRow& saved)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE | LVIF_STATE;
    item.iItem = row;
    item.pszText = const_cast<wchar_t*>(saved.row.cells[0].c_str());
    item.lParam = saved.row.data;
    item.iImage = saved.row.image;
    item.state = saved.state;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK;
    ::SendMessageW(Handle(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    for (size_t c = 1; c < saved.row.cells.size(); ++c) {
        LVITEMW sub{};
        sub.iSubItem = static_cast<int>(c);
        sub.pszText = const_cast<wchar_t*>(saved.row.cells[c].c_str());
        ::SendMessageW(Handle(), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&sub));
    }
}

void TListView::Sort(const std::function<bool(const TListRow& a, const TListRow& b)>& less)
{
    // Rewrites the rows in their new order instead of LVM_SORTITEMSEX, whose item indices shift
    // while it sorts.
    const int count = RowCount();
    const int columns = std::max(ColumnCount(), 1);
    std::vector<SavedRow> rows;
    rows.reserve(static_cast<size_t>(count));
    // All rows are copied before the first is written, since writing row 0 would destroy content
    // that another place may still need.
    for (int i = 0; i < count; ++i) rows.push_back(ReadRow(i, columns));
    std::stable_sort(rows.begin(), rows.end(), [&](const SavedRow& a, const SavedRow& b) { return less(a.row, b.row); });
    BeginUpdate();
    for (int i = 0; i < count; ++i) WriteRow(i, rows[static_cast<size_t>(i)]);
    EndUpdate();
}

// The header reports its clicks to its parent window, which is the list, so they arrive here as
// WM_NOTIFY.
std::optional<LRESULT> TListView::ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_NOTIFY || !headerSort_ || hwnd != Handle()) return std::nullopt;
    const auto* header = reinterpret_cast<const NMHEADERW*>(lParam);
    if (header->hdr.code != HDN_ITEMCLICKW && header->hdr.code != HDN_ITEMCLICKA) return std::nullopt;
    const int column = header->iItem;
    // The list tells its parent (LVN_COLUMNCLICK) first, then the rows are sorted.
    const LRESULT result = CallDefault(hwnd, msg, wParam, lParam);
    // Checked after the parent has been told, since its handler may have changed the columns by
    // then.
    if (column >= 0 && column < ColumnCount()) {
        // A click on the column the rows are known to be sorted by reverses the order.
        const bool again = column == sortColumn_ && (autoSort_ || clicked_);
        // Must be set before SortBy, which draws the arrow only when this is true. In a list
        // without auto-sort, repeated clicks on one column give ascending, descending, ascending;
        // with auto-sort already ascending by it, the first click gives descending.
        clicked_ = true;
        SortBy(column, again ? !descending_ : false);
    }
    return result;
}

// The font is selected for cells that are not bold too, since the device context may still hold
// the bold one of the cell drawn before.
void TListView::ApplyLook(HDC dc, const TCellLook& look, NMLVCUSTOMDRAW* draw)
{
    draw->clrText = look.text;
    draw->clrTextBk = look.background;
    HFONT regular = reinterpret_cast<HFONT>(::SendMessageW(Handle(), WM_GETFONT, 0, 0));
    ::SelectObject(dc, look.bold ? theme::Font(theme::TFontRole::Bold, Dpi())
                                 : (regular ? regular : theme::Font(theme::TFontRole::Regular, Dpi())));
}

// Answers the list's custom-draw notification. The first stage asks for a call per row, the row
// stage asks for one per cell, and in both of these the hook may change the look.
LRESULT TListView::HandleCustomDraw(NMHDR* header)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    if (!drawHook_ || header->hwndFrom != Handle()) return CDRF_DODEFAULT;
    const DWORD stage = draw->nmcd.dwDrawStage;
    if (stage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (stage != CDDS_ITEMPREPAINT && stage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) return CDRF_DODEFAULT;

    TCellLook look;
    look.row = static_cast<int>(draw->nmcd.dwItemSpec);
    // The row stage stands for the caption; some list versions send no sub-item stage for it.
    look.column = (stage & CDDS_SUBITEM) ? draw->iSubItem : 0;
    look.data = draw->nmcd.lItemlParam;
    // The look starts with the list's own colours, so a hook that changes nothing leaves them as
    // they are.
    look.text = static_cast<COLORREF>(::SendMessageW(Handle(), LVM_GETTEXTCOLOR, 0, 0));
    look.background = static_cast<COLORREF>(::SendMessageW(Handle(), LVM_GETTEXTBKCOLOR, 0, 0));
    // The copy keeps the callable alive if the hook replaces drawHook_ while it runs. The hook may
    // be called twice for column 0 of a row, at the row stage and at its sub-item stage, so it
    // should give the same answer both times.
    auto hook = drawHook_;
    hook(look);
    ApplyLook(draw->nmcd.hdc, look, draw);
    return (stage & CDDS_SUBITEM) ? CDRF_NEWFONT : (CDRF_NEWFONT | CDRF_NOTIFYSUBITEMDRAW);
}

// --- Check list -----------------------------------------------------------------------------------

void TCheckList::Create(HWND parent, UINT id, const TBounds& bounds)
{
    TListViewStyle style;
    style.multiSelect = false;
    style.header = false;
    style.border = true;
    style.showSelectionAlways = false;
    CreateList(parent, id, bounds, style, LVS_EX_CHECKBOXES);
    // The single column starts with no width; Placed gives it the real one from the client area.
    InsertColumn(L"", 0, TAlign::Left);
    Placed();
}

// The base class scales the old width, then Placed measures again, as the client area and the
// scroll bar need not grow by the same ratio.
void TCheckList::DpiChanged(int oldDpi, int newDpi)
{
    TListView::DpiChanged(oldDpi, newDpi);
    Placed();
}

void TCheckList::Placed()
{
    RECT client{};
    ::GetClientRect(Handle(), &client);
    // Room for the scroll bar that a longer list shows, so that no horizontal one appears.
    const bool scrolls = (::GetWindowLongPtrW(Handle(), GWL_STYLE) & WS_VSCROLL) != 0;
    // A visible scroll bar is already missing from the client area, so it is taken off only while
    // hidden. With a bar of 17 pixels, a client width of 200 gives 183, and once the bar shows the
    // client width is itself 183: the column does not change.
    const int width = client.right - (scrolls ? 0 : dpi::SystemMetric(SM_CXVSCROLL, Dpi()));
    ::SendMessageW(Handle(), LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(std::max(width, Scale(16)), 0));
}

// Adds at the end whatever the sort setting, and sets the empty box explicitly.
int TCheckList::Add(const std::wstring& text)
{
    const int row = InsertRow(RowCount(), {text});
    if (row >= 0) SetChecked(row, false);
    return row;
}

bool TCheckList::Checked(int row) const
{
    const auto state = static_cast<UINT>(::SendMessageW(Handle(), LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
    return (state >> kStateImageShift) == 2;
}

// Unticked is picture 1, not 0, which would take the box away.
void TCheckList::SetChecked(int row, bool on)
{
    LVITEMW item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
    ::SendMessageW(Handle(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// --- Tree view ------------------------------------------------------------------------------------

std::optional<RECT> TTreeView::ItemRect(HTREEITEM item, bool textOnly) const
{
    RECT r{};
    std::memcpy(&r, &item, sizeof item); // the message takes the item in the rectangle
    // The rectangle is in client coordinates. The tree refuses items that are not shown, such as
    // those under a collapsed parent, and that becomes nullopt.
    if (!::SendMessageW(Handle(), TVM_GETITEMRECT, textOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(&r))) return std::nullopt;
    return r;
}

void TTreeView::Create(HWND parent, UINT id, const TBounds& bounds, TTreeStyle style) { CreateTree(parent, id, bounds, style); }

void TTreeView::CreateTree(HWND parent, UINT id, const TBounds& bounds, TTreeStyle style)
{
    DWORD s = WS_VISIBLE | WS_TABSTOP;
    if (style.buttons) s |= TVS_HASBUTTONS;
    if (style.lines) s |= TVS_HASLINES;
    if (style.linesAtRoot) s |= TVS_LINESATROOT;
    if (style.showSelectionAlways) s |= TVS_SHOWSELALWAYS;
    CreateControl(parent, id, WC_TREEVIEWW, s, style.border ? WS_EX_CLIENTEDGE : 0, bounds);
}

HTREEITEM TTreeView::AddItem(HTREEITEM parent, const std::wstring& text, int image, int selectedImage, LPARAM data,
                             HTREEITEM after)
{
    return InsertItem(parent, text, image, selectedImage, data, after, 0);
}

// The tree does not store whether this item has children but asks each time it needs to know, and
// ReflectedMessage passes the question to hasChildren_. The expand button can thus appear before
// any child is inserted.
HTREEITEM TTreeView::AddLazyItem(HTREEITEM parent, const std::wstring& text, int image, int selectedImage, LPARAM data,
                                 HTREEITEM after)
{
    return InsertItem(parent, text, image, selectedImage, data, after, I_CHILDRENCALLBACK);
}

// A null parent means the top level. `children` 0 leaves the field out, and the tree then goes by
// the children actually inserted.
HTREEITEM TTreeView::InsertItem(HTREEITEM parent, const std::wstring& text, int image, int selectedImage, LPARAM data,
                                HTREEITEM after, int children)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | (children ? TVIF_CHILDREN : 0);
    insert.item.cChildren = children;
    insert.item.pszText = const_cast<wchar_t*>(text.c_str());
    insert.item.lParam = data;
    insert.item.iImage = image;
    // A negative selected picture means the same picture in both states.
    insert.item.iSelectedImage = selectedImage < 0 ? image : selectedImage;
    return reinterpret_cast<HTREEITEM>(::SendMessageW(Handle(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void TTreeView::DeleteItem(HTREEITEM item) { ::SendMessageW(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)); }

// The first child is asked for anew each round, because a deleted item can no longer lead to its
// sibling. A null item empties the whole tree, as FirstChild(nullptr) gives the top-level items.
void TTreeView::DeleteChildren(HTREEITEM item)
{
    while (HTREEITEM child = FirstChild(item)) DeleteItem(child);
}

void TTreeView::Clear() { ::SendMessageW(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)); }

int TTreeView::Count() const { return static_cast<int>(::SendMessageW(Handle(), TVM_GETCOUNT, 0, 0)); }

std::wstring TTreeView::ItemText(HTREEITEM item) const
{
    for (size_t size = 256; size <= 65536; size *= 4) {
        std::wstring text(size, L'\0');
        TVITEMW tv{};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = text.data();
        tv.cchTextMax = static_cast<int>(size);
        if (!::SendMessageW(Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return {};
        // This message reports success and no length, so the text is measured here. A full buffer
        // may hold a cut text and leads to the next size, as in TListView::Cell.
        const size_t length = wcsnlen(text.c_str(), size);
        if (length < size - 1) {
            text.resize(length);
            return text;
        }
    }
    return {};
}

void TTreeView::SetItemText(HTREEITEM item, const std::wstring& text)
{
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = const_cast<wchar_t*>(text.c_str());
    ::SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

LPARAM TTreeView::ItemData(HTREEITEM item) const
{
    TVITEMW tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    return ::SendMessageW(Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)) ? tv.lParam : 0;
}

void TTreeView::SetItemData(HTREEITEM item, LPARAM data)
{
    TVITEMW tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    tv.lParam = data;
    ::SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

// Both pictures are taken as given: unlike on insertion, a negative selected one is not replaced
// by `image`.
void TTreeView::SetItemImages(HTREEITEM item, int image, int selectedImage)
{
    TVITEMW tv{};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    tv.hItem = item;
    tv.iImage = image;
    tv.iSelectedImage = selectedImage;
    ::SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

HTREEITEM TTreeView::Parent(HTREEITEM item) const
{
    return reinterpret_cast<HTREEITEM>(::SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
}

// Null stands for the invisible root. Children, FindChild and CheckedItems rely on this to treat
// the top level like any other.
HTREEITEM TTreeView::FirstChild(HTREEITEM item) const
{
    if (!item) return reinterpret_cast<HTREEITEM>(::SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_ROOT, 0));
    return reinterpret_cast<HTREEITEM>(::SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM TTreeView::NextSibling(HTREEITEM item) const
{
    return reinterpret_cast<HTREEITEM>(::SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
}

// The handles are collected first, so the caller may delete or move items while going through the
// result.
std::vector<HTREEITEM> TTreeView::Children(HTREEITEM item) const
{
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = FirstChild(item); child; child = NextSibling(child)) children.push_back(child);
    return children;
}

// A top-level item has level 0, its children 1.
int TTreeView::Level(HTREEITEM item) const
{
    int level = 0;
    for (HTREEITEM p = Parent(item); p; p = Parent(p)) ++level;
    return level;
}

// Looks at direct children only and returns the first match or null. Case is ignored by a fixed
// rule, not by the user's language as in CompareUserText.
HTREEITEM TTreeView::FindChild(HTREEITEM parent, const std::wstring& text) const
{
    for (HTREEITEM child = FirstChild(parent); child; child = NextSibling(child)) {
        const std::wstring name = ItemText(child);
        if (::CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), text.c_str(),
                                   static_cast<int>(text.size()), TRUE) == CSTR_EQUAL)
            return child;
    }
    return nullptr;
}

HTREEITEM TTreeView::ItemAt(POINT client) const
{
    TVHITTESTINFO hit{};
    hit.pt = client;
    auto* item = reinterpret_cast<HTREEITEM>(::SendMessageW(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // The hit test also names an item for a point on its indent, its button or the space to its
    // right. These do not count here; picture, label and state picture do.
    return (hit.flags & TVHT_ONITEM) ? item : nullptr;
}

HTREEITEM TTreeView::ItemAtScreen(POINT screen) const
{
    ::ScreenToClient(Handle(), &screen);
    return ItemAt(screen);
}

// Handles the tree's own notification that its parent sends back to it, and answers whether an
// item has children.
std::optional<LRESULT> TTreeView::ReflectedMessage(HWND /*hwnd*/, UINT msg, WPARAM /*wParam*/, LPARAM lParam)
{
    if (msg != WM_NOTIFY || !hasChildren_) return std::nullopt;
    auto* info = reinterpret_cast<NMTVDISPINFOW*>(lParam);
    if (info->hdr.code != TVN_GETDISPINFOW || !(info->item.mask & TVIF_CHILDREN)) return std::nullopt;
    // Called through a copy, so that the callable survives if it replaces hasChildren_ while it
    // runs.
    auto handler = hasChildren_;
    info->item.cChildren = handler(info->item.hItem, info->item.lParam) ? 1 : 0;
    // Whatever else the tree asks for (text, pictures given by callback) is the parent's to answer.
    if (info->item.mask & ~static_cast<UINT>(TVIF_CHILDREN | TVIF_HANDLE)) return std::nullopt;
    return 0;
}

// For an item from AddLazyItem this replaces the question by a fixed answer, so hasChildren_ is no
// longer asked about it.
void TTreeView::SetHasChildren(HTREEITEM item, bool on)
{
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tv.hItem = item;
    tv.cChildren = on ? 1 : 0;
    ::SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

void TTreeView::Expand(HTREEITEM item) { ::SendMessageW(Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)); }

void TTreeView::Collapse(HTREEITEM item) { ::SendMessageW(Handle(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item)); }

bool TTreeView::Expanded(HTREEITEM item) const { return (ItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }

// The reset removes the children and the mark that the item was once expanded, so the next
// expansion notifies the parent again and it can fill the item afresh.
void TTreeView::CollapseReset(HTREEITEM item)
{
    ::SendMessageW(Handle(), TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(item));
    DeleteChildren(item); // in case the tree kept any
}

UINT TTreeView::ItemState(HTREEITEM item, UINT mask) const
{
    return static_cast<UINT>(::SendMessageW(Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
}

HTREEITEM TTreeView::Selected() const
{
    return reinterpret_cast<HTREEITEM>(::SendMessageW(Handle(), TVM_GETNEXTITEM, TVGN_CARET, 0));
}

void TTreeView::Select(HTREEITEM item) { ::SendMessageW(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }

void TTreeView::EnsureVisible(HTREEITEM item) { ::SendMessageW(Handle(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)); }

void TTreeView::SetImageList(HIMAGELIST images)
{
    ::SendMessageW(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
}

// The unscaled value is kept so that each change of dpi starts from it and rounding errors do not
// add up.
void TTreeView::SetIndent(int units96)
{
    indent_ = units96;
    ::SendMessageW(Handle(), TVM_SETINDENT, static_cast<WPARAM>(Scale(units96)), 0);
}

void TTreeView::SetItemHeight(int units96)
{
    itemHeight_ = units96;
    ::SendMessageW(Handle(), TVM_SETITEMHEIGHT, static_cast<WPARAM>(Scale(units96)), 0);
}

// A stored value of 0 or less counts as not set; such an indent is left as it is.
void TTreeView::DpiChanged(int /*oldDpi*/, int /*newDpi*/)
{
    if (indent_ > 0) SetIndent(indent_);
    // -1 lets the tree take the height from its new font.
    ::SendMessageW(Handle(), TVM_SETITEMHEIGHT, itemHeight_ > 0 ? static_cast<WPARAM>(Scale(itemHeight_)) : static_cast<WPARAM>(-1), 0);
}

void TTreeView::SetColours(COLORREF text, std::optional<COLORREF> background)
{
    ::SendMessageW(Handle(), TVM_SETTEXTCOLOR, 0, text);
    if (background) ::SendMessageW(Handle(), TVM_SETBKCOLOR, 0, *background);
    ::InvalidateRect(Handle(), nullptr, TRUE);
}

// A deletion fills in the old item and leaves the new one empty; for other notifications the new
// one is read.
HTREEITEM TTreeView::NotifiedItem(const NMHDR* header)
{
    const auto* tv = reinterpret_cast<const NMTREEVIEWW*>(header);
    return header->code == TVN_DELETEITEMW ? tv->itemOld.hItem : tv->itemNew.hItem;
}

UINT TTreeView::NotifiedAction(const NMHDR* header) { return reinterpret_cast<const NMTREEVIEWW*>(header)->action; }

// --- Check-box tree -------------------------------------------------------------------------------

void TCheckTree::Create(HWND parent, UINT id, const TBounds& bounds, TTreeStyle style)
{
    CreateTree(parent, id, bounds, style);
    // The check boxes must be switched on after creation, before any item exists.
    const LONG_PTR s = ::GetWindowLongPtrW(Handle(), GWL_STYLE);
    ::SetWindowLongPtrW(Handle(), GWL_STYLE, s | TVS_CHECKBOXES);
}

// State picture 0: no box, 1: empty box, 2: ticked box.
void TCheckTree::SetStateImage(HTREEITEM item, UINT index)
{
    TVITEMW tv{};
    tv.mask = TVIF_STATE | TVIF_HANDLE;
    tv.hItem = item;
    tv.stateMask = TVIS_STATEIMAGEMASK;
    tv.state = INDEXTOSTATEIMAGEMASK(index);
    ::SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

// Switching on gives an empty box, so an item that was ticked loses its tick.
void TCheckTree::SetHasCheckBox(HTREEITEM item, bool on) { SetStateImage(item, on ? 1 : 0); }

bool TCheckTree::HasCheckBox(HTREEITEM item) const { return (ItemState(item, TVIS_STATEIMAGEMASK) >> kStateImageShift) != 0; }

// An item without a box counts as not ticked.
bool TCheckTree::Checked(HTREEITEM item) const { return (ItemState(item, TVIS_STATEIMAGEMASK) >> kStateImageShift) == 2; }

// Gives a box to an item that had none. itemChecked_ is not called for this: it reports changes
// made by mouse or key, which ControlMessage sees.
void TCheckTree::SetChecked(HTREEITEM item, bool on) { SetStateImage(item, on ? 2 : 1); }

std::vector<HTREEITEM> TCheckTree::CheckedItems() const
{
    std::vector<HTREEITEM> items;
    CollectChecked(FirstChild(nullptr), items);
    return items;
}

// Goes through the siblings and down into each, so a parent comes before its children and
// collapsed branches are included. The recursion is as deep as the tree.
void TCheckTree::CollectChecked(HTREEITEM first, std::vector<HTREEITEM>& out) const
{
    for (HTREEITEM item = first; item; item = NextSibling(item)) {
        if (Checked(item)) out.push_back(item);
        CollectChecked(FirstChild(item), out);
    }
}

// The tree's refusal to describe the handle counts as the item being gone.
bool TCheckTree::ItemExists(HTREEITEM item) const
{
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_STATE;
    tv.hItem = item;
    tv.stateMask = TVIS_STATEIMAGEMASK;
    return ::SendMessageW(Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)) != 0;
}

std::optional<LRESULT> TCheckTree::ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The tree toggles a box on a click on it or on the space key, at different moments in
    // different comctl32 versions: compare the box of the item concerned before and after the
    // message instead of guessing when it happens.
    HTREEITEM item = nullptr;
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: {
        TVHITTESTINFO hit{};
        // The casts to short keep the sign: a low word of 0xFFFB is -5, a point left of the client
        // area, and not 65531.
        hit.pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        item = reinterpret_cast<HTREEITEM>(::SendMessageW(hwnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        // A click elsewhere on the item does not concern the box and takes the usual way.
        if (!(hit.flags & TVHT_ONITEMSTATEICON)) item = nullptr;
        break;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        if (wParam == VK_SPACE) {
            item = Selected();
            // Space on an item without a box would give it one.
            if (item && !HasCheckBox(item)) return 0;
        }
        break;
    default:
        break;
    }
    if (!item) return std::nullopt;
    // The comparison reports one change once: if the press of the button ticks the box, before and
    // after differ there, while at the release both are ticked and nothing is reported.
    const bool before = Checked(item);
    const LRESULT result = CallDefault(hwnd, msg, wParam, lParam);
    // The default handling notifies the parent, which may delete the item, so its box is read
    // again only if it still exists.
    if (ItemExists(item)) {
        const bool after = Checked(item);
        if (after != before && itemChecked_) {
            auto handler = itemChecked_;
            handler(item, after);
        }
    }
    return result;
}
