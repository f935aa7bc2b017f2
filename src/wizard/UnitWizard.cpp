/*
 * Leads the user through three pages that define a backup job and stores the job on the step after
 * them. The controls hold the job while the form is open: ShowRecord fills them from a stored
 * record, Record reads them back, and ResetFields restores the defaults. SetWizardPage moves
 * between the steps, with page_ as the current step and Tag choosing between the Easy tree and the
 * key list on step 1. Tree and list describe the same keys and are kept in step by
 * ElTreeEasyItemChecked and TickProgram. EditJob stops the host's timer, and ResetWizard starts it
 * again when the form closes.
 */
#include "wizard/UnitWizard.h"

#include "common/Text.h"
#include "export/BackupTarget.h"
#include "jobs/JobList.h"
#include "registry/RegistryEx.h"
#include "store/JobStore.h"
#include "store/SettingsStore.h"
#include "win/Dpi.h"
#include "win/ErrorReporter.h"
#include "win/Paths.h"
#include "win/Resources.h"
#include "win/Theme.h"
#include "win/WinText.h"
#include "wizard/UnitKeys.h"
#include "wizard/WizardPictures.h"
#include "wizard/WizardRules.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace {
using theme::TFontRole;

constexpr wchar_t kCaption[] = L"Tessarel";
// Monday first, in the order of CheckBoxWeek; RecordDay turns an index of this array into the
// record's day.
constexpr const wchar_t* kWeekdays[7] = {L"Montag", L"Dienstag", L"Mittwoch", L"Donnerstag",
                                         L"Freitag", L"Samstag", L"Sonntag"};
// The record's day of the weekday box `i` (Monday first): [1] Sunday .. [7] Saturday.
constexpr std::size_t RecordDay(int i) { return i == 6 ? 1 : static_cast<std::size_t>(i) + 2; }
// The page area right of the logo (96-DPI units).
constexpr int kFrameLeft = 212;
constexpr int kFrameWidth = 412;
constexpr int kInfoTop = 292;
constexpr int kInfoHeight = 78;
// Width of one tab. The month radio button is placed by it, and Create and DpiChanged scale it for
// the tab control, so all three must agree.
constexpr int kTabWidth = 100;

std::wstring W(std::u16string_view text) { return ToWide(text); }

bool DirectoryExists(const std::wstring& folder)
{
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a missing path must be
    // ruled out before that bit is tested.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

// ---- Creation

void TFormWizard::Create(HWND owner, TWizardHost& host, const TCatalogue& catalogue, int mode)
{
    // Only the address is kept, so the host must outlive this form.
    host_ = &host;
    CreateForm(L"TFormWizard", owner);
    // The page functions register hints for their buttons, so Hints has to exist before they run.
    Hints.Create(Handle());
    CreateEasyPage();
    CreateKeysPage();
    CreateExecutionPage();
    CreateFinishPage();

    ButtonBack.Create(Handle(), kButtonBack, {}, L"Abbrechen");
    Pages.Place(ButtonBack, TPageLayout::kEveryPage, BarButtonBounds(1));
    CreateDefaultButton(ButtonNext, kButtonNext, L"Weiter");
    // Frames and boxes lie below the controls they hold: the outermost at the very bottom.
    for (auto it = backdrops_.rbegin(); it != backdrops_.rend(); ++it)
        ::SetWindowPos((*it)->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SetWindowPos(FlatTabControlExecution.Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The size is in pixels and takes effect as a fixed width through TCS_FIXEDWIDTH, which
    // CreateExecutionPage sets. DpiChanged has to repeat it for a new scale.
    TabCtrl_SetItemSize(FlatTabControlExecution.Handle(), Scale(kTabWidth), Scale(20));
    Pages.Apply(Dpi());

    // FormCreate: the default mode, then the catalogue.
    Tag = mode;
    // Needs the category nodes from CreateEasyPage and comes before ResetFields, which unticks the
    // program items. Tag is set first because ResetFields shows step 1, whose view depends on it.
    LoadCatalogue(catalogue);
    ResetFields(); // the timer is the main window's to start at the program's start
}

// Adds a plain coloured rectangle that serves other controls as border or background. Create walks
// backdrops_ from last to first and sends each to the bottom, so of two nested rectangles the
// outer one must be added first to end up lowest.
TLabel& TFormWizard::AddBackdrop(int page, const TBounds& units96, COLORREF colour)
{
    auto label = std::make_unique<TLabel>();
    label->Create(Handle(), static_cast<UINT>(-1), {}, L"");
    // Painted only where no sibling above it lies.
    ::SetWindowLongPtrW(label->Handle(), GWL_STYLE, ::GetWindowLongPtrW(label->Handle(), GWL_STYLE) | WS_CLIPSIBLINGS);
    label->SetColours(colour, colour);
    Pages.Place(*label, page, units96);
    // The vector owns the labels through unique_ptr, so a returned reference stays valid when the
    // vector grows.
    backdrops_.push_back(std::move(label));
    return *backdrops_.back();
}

void TFormWizard::CreateChangeModeLink(int page, TLabel& link, UINT id, const std::wstring& caption)
{
    TLabel& change = Pages.AddLabel(page, {414, 72, 96, 14}, L"Wechseln in:", TFontRole::Bold);
    change.SetColours(theme::kOrangeInfo, theme::kWhite);
    // The link carries its own command id, by which HandleMessage finds the handler for a click.
    link.Create(Handle(), id, {}, caption, TLabelStyle{TLabelStyle::Align::Left, false, true});
    link.SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    link.SetColours(theme::kBlue, theme::kWhite);
    Pages.Place(link, page, {514, 72, 104, 14}, TFontRole::Link);
}

void TFormWizard::CreateInfoBox(int page, int y, const std::wstring& text)
{
    // Two nested rectangles make the box: for y = 292 the orange one is 412 by 78 at (212, 292)
    // and the cream one 410 by 76 at (213, 293), so an orange line one unit wide remains. The
    // outer is added first, as AddBackdrop needs.
    AddBackdrop(page, {kFrameLeft, y, kFrameWidth, kInfoHeight}, theme::kOrange);
    AddBackdrop(page, {kFrameLeft + 1, y + 1, kFrameWidth - 2, kInfoHeight - 2}, theme::kLightCream);
    TLabel& info = Pages.AddLabel(page, {kFrameLeft + 10, y + 10, 70, 30}, L"INFO", TFontRole::Title);
    info.SetColours(theme::kOrangeInfo, theme::kLightCream);
    TLabel& body = Pages.AddLabel(page, {kFrameLeft + 90, y + 10, kFrameWidth - 100, kInfoHeight - 20}, text);
    body.SetColours(theme::kBlue, theme::kLightCream);
}

namespace {
// Heading and introductory line of a page.
void AddPageTop(TPageLayout& pages, int page, const std::wstring& heading, const std::wstring& text, int textHeight)
{
    pages.AddLabel(page, {TFixedForm::kPageLeft, 12, TFixedForm::kPageWidth, 16}, heading, TFontRole::Bold)
        .SetColours(theme::kBlue, theme::kWhite);
    pages.AddLabel(page, {TFixedForm::kPageLeft, 32, TFixedForm::kPageWidth, textHeight}, text);
}
} // namespace

void TFormWizard::CreateEasyPage()
{
    AddPageTop(Pages, kPageEasy, L"Auswahl zu sichernder Programme",
               L"Wählen Sie hier Programme aus, deren Registry-Schlüssel gesichert werden sollen oder wechseln Sie "
               L"in den Advanced Mode, um andere Schlüssel hinzuzufügen.",
               40);
    CreateChangeModeLink(kPageEasy, LabelEasyChangeMode, kLabelEasyChangeMode, L"Advanced Mode");
    AddBackdrop(kPageEasy, {kFrameLeft, 90, kFrameWidth, 280}, theme::kOrange);
    ElTreeEasy.Create(Handle(), kElTreeEasy, {}, TTreeStyle{true, true, true, true, false});
    Pages.Place(ElTreeEasy, kPageEasy, {kFrameLeft + 1, 91, kFrameWidth - 2, 278});
    ElTreeEasy.SetColours(theme::kBlue, theme::kCream);
    ElTreeEasy.SetItemHeight(17);
    // This handler carries a tick made in the tree over to the key list.
    ElTreeEasy.OnItemChecked([this](HTREEITEM item, bool checked) { ElTreeEasyItemChecked(item, checked); });
    // A category opens when it is selected (it stays closed after an unreadable catalogue file).
    OnNotify(kElTreeEasy, TVN_SELCHANGEDW, [this](NMHDR* header) -> LRESULT {
        if (HTREEITEM item = TTreeView::NotifiedItem(header)) ElTreeEasy.Expand(item);
        return 0;
    });
    // Kept in a member because the tree is given only the handle.
    images_ = LoadRegistryPictures(Dpi());
    ElTreeEasy.SetImageList(images_.get());
    // Categories show the closed key and no check box; they carry no catalogue index.
    for (int i = 0; i < kCategoryCount; ++i) {
        // The item data -1 is how ElTreeEasyItemChecked tells a category from a program.
        categories_[i] = ElTreeEasy.AddItem(nullptr, W(CatalogueCategory(i).nodeText), 1, 1, -1);
        ElTreeEasy.SetHasCheckBox(categories_[i], false);
    }
}

void TFormWizard::CreateKeysPage()
{
    AddPageTop(Pages, kPageKeys, L"Auswahl zu sichernder Registry-Schlüssel",
               L"Wählen Sie hier Registry-Schlüssel aus, deren Inhalt gesichert werden soll.", 28);
    CreateChangeModeLink(kPageKeys, LabelKeysChangeMode, kLabelKeysChangeMode, L"Easy Mode");
    AddBackdrop(kPageKeys, {kFrameLeft, 90, kFrameWidth, 196}, theme::kOrange);
    AddBackdrop(kPageKeys, {kFrameLeft + 1, 91, kFrameWidth - 2, 30}, theme::kLightCream);
    FlatButtonKeysAdd.Create(Handle(), kFlatButtonKeysAdd, {}, L"+");
    Pages.Place(FlatButtonKeysAdd, kPageKeys, {kFrameLeft + 4, 94, 24, 24}, TFontRole::Bold);
    FlatButtonKeysDelete.Create(Handle(), kFlatButtonKeysDelete, {}, L"-");
    Pages.Place(FlatButtonKeysDelete, kPageKeys, {kFrameLeft + 32, 94, 24, 24}, TFontRole::Bold);
    Hints.Add(FlatButtonKeysAdd.Handle(), L"Schlüssel hinzufügen");
    Hints.Add(FlatButtonKeysDelete.Handle(), L"Schlüssel entfernen");
    ListViewKeys.Create(Handle(), kListViewKeys, {}, TListViewStyle{true, true, true, false, true});
    Pages.Place(ListViewKeys, kPageKeys, {kFrameLeft + 1, 122, kFrameWidth - 2, 163});
    ListViewKeys.AddColumn(L"Schlüssel", 310);
    ListViewKeys.AddColumn(L"Rekursiv", 74, TAlign::Centre);
    ListViewKeys.SetColours(theme::kBlue, theme::kCream);
    // Delete in the list takes the same path as the \"-\" button, with the same question.
    ListViewKeys.OnKeyDown([this](WPARAM key) { return ListViewKeysKeyDown(key); });
    OnNotify(kListViewKeys, NM_DBLCLK, [this](NMHDR*) {
        ListViewKeysDblClick();
        return 0;
    });
    CreateInfoBox(kPageKeys, kInfoTop,
                  L"Rekursive Sicherung bedeutet, dass alle enthaltenen Unterschlüssel ebenfalls gesichert werden.");
}

void TFormWizard::CreateExecutionPage()
{
    constexpr int p = kPageExecution;
    AddPageTop(Pages, p, L"Festlegung der Durchführungszeitpunkte",
               L"Geben Sie hier an, wann der Sicherungsauftrag durchgeführt werden soll.", 28);
    Pages.AddLabel(p, ColumnBounds(62, 14), L"Sicherung in vorgegebenem Zeitintervall:", TFontRole::Bold);
    CheckBoxExecutionIntervall.Create(Handle(), kCheckBoxExecutionIntervall, {}, L"");
    Pages.Place(CheckBoxExecutionIntervall, p, {kPageLeft, 80, 16, 16});
    // The check boxes for interval and time have empty captions, and their text is a separate
    // label. A click on that label arrives in HandleMessage under the label's own id.
    TLabelStyle clickable{TLabelStyle::Align::Left, false, true};
    LabelExecutionIntervallCheck.Create(Handle(), kLabelExecutionIntervallCheck, {}, L"Sicherung alle", clickable);
    Pages.Place(LabelExecutionIntervallCheck, p, {kPageLeft + 20, 82, 88, 14});
    SpinEditExecutionMinutes.Create(Handle(), kSpinEditExecutionMinutes, {}, kMinIntervall, kMaxIntervall, 5, 60, false);
    Pages.Place(SpinEditExecutionMinutes, p, {kPageLeft + 110, 79, 56, 20});
    SpinEditExecutionMinutes.SetColours(theme::kBlue, theme::kCream);
    Pages.AddLabel(p, {kPageLeft + 172, 82, 180, 14}, L"Minuten durchführen");

    Pages.AddLabel(p, ColumnBounds(106, 14), L"Sicherung zu definierter Uhrzeit:", TFontRole::Bold);
    CheckBoxExecutionTime.Create(Handle(), kCheckBoxExecutionTime, {}, L"");
    Pages.Place(CheckBoxExecutionTime, p, {kPageLeft, 124, 16, 16});
    LabelExecutionTimeCheck.Create(Handle(), kLabelExecutionTimeCheck, {}, L"Sicherung um", clickable);
    Pages.Place(LabelExecutionTimeCheck, p, {kPageLeft + 20, 126, 88, 14});
    MaskEditExecutionTime.Create(Handle(), kMaskEditExecutionTime, {}, L"18:00");
    Pages.Place(MaskEditExecutionTime, p, {kPageLeft + 110, 123, 56, 20});
    MaskEditExecutionTime.SetColours(theme::kBlue, theme::kCream);
    Pages.AddLabel(p, {kPageLeft + 172, 126, 180, 14}, L"Uhr durchführen");

    Pages.AddLabel(p, ColumnBounds(148, 14), L"Sicherung beschränken auf:", TFontRole::Bold);
    FlatTabControlExecution.Create(Handle(), kFlatTabControlExecution, {});
    Pages.Place(FlatTabControlExecution, p, {kPageLeft, 166, kPageWidth, 120});
    FlatTabControlExecution.AddTab(L".  Wochentage");
    FlatTabControlExecution.AddTab(L".  Monatstage");
    // A click on a tab has to move the radio buttons too, since Record reads the restriction from
    // them and not from the tab.
    OnNotify(kFlatTabControlExecution, TCN_SELCHANGE, [this](NMHDR*) {
        FlatTabControlExecutionTabChanged();
        return 0;
    });
    // Each radio button over the leading dot of its tab.
    RadioButtonExecutionWeek.Create(Handle(), kRadioButtonExecutionWeek, {}, L"", true);
    // The radio buttons are siblings of the tab control and lie over it; that is why Create sends
    // the tab control to the bottom of the Z-order.
    Pages.Place(RadioButtonExecutionWeek, p, {kPageLeft + 5, 169, 13, 14});
    RadioButtonExecutionMonth.Create(Handle(), kRadioButtonExecutionMonth, {}, L"", false);
    // Tabs of a fixed width, so that the second radio button knows where its dot is.
    HWND tabs = FlatTabControlExecution.Handle();
    ::SetWindowLongPtrW(tabs, GWL_STYLE, ::GetWindowLongPtrW(tabs, GWL_STYLE) | TCS_FIXEDWIDTH);
    // With a tab width of 100 this is 105 units from the page's left edge, 5 into the second tab,
    // just as the first button is 5 into the first.
    Pages.Place(RadioButtonExecutionMonth, p, {kPageLeft + kTabWidth + 5, 169, 13, 14});

    // Three columns, filled row by row: Friday (i = 4) lands in column 1, row 1, at 138 units from
    // the page's left edge and y = 222; Sunday (i = 6) stands alone in row 2 at y = 246. The seven
    // ids from kCheckBoxWeekFirst on must stay free for these boxes.
    for (int i = 0; i < 7; ++i) {
        CheckBoxWeek[i].Create(Handle(), kCheckBoxWeekFirst + static_cast<UINT>(i), {}, kWeekdays[i]);
        Pages.Place(CheckBoxWeek[i], p, {kPageLeft + 14 + (i % 3) * 124, 198 + (i / 3) * 24, 116, 17});
        // weekPanel_ and monthPanel_ hold plain pointers for ShowDayPanel, so the controls must
        // live as long as the form uses them. A control added to one of the panels must be entered
        // here as well, or it stays visible beside the other panel.
        weekPanel_.push_back(&CheckBoxWeek[i]);
    }
    TLabel& monthText = Pages.AddLabel(
        p, {kPageLeft + 14, 198, 200, 60},
        L"Wählen Sie rechts die Tage des Monats aus, an welchen eine Sicherung erfolgen soll.");
    monthPanel_.push_back(&monthText);
    CheckListBoxIntervallMonthDays.Create(Handle(), kCheckListBoxIntervallMonthDays, {});
    Pages.Place(CheckListBoxIntervallMonthDays, p, {kPageLeft + 230, 192, 150, 88});
    CheckListBoxIntervallMonthDays.SetColours(theme::kBlue, theme::kCream);
    // Day d becomes item d - 1. ShowRecord and Record rely on this when they copy items 0 to 30
    // from and to the array of days.
    for (int d = 1; d <= 31; ++d) CheckListBoxIntervallMonthDays.Add(std::to_wstring(d) + L".");
    monthPanel_.push_back(&CheckListBoxIntervallMonthDays);

    CreateInfoBox(p, kInfoTop,
                  L"Die automatische Durchführung von Sicherungsaufträgen erfolgt nur, wenn Tessarel ausgeführt wird.");
}

void TFormWizard::CreateFinishPage()
{
    constexpr int p = kPageFinish;
    AddPageTop(Pages, p, L"Abschließende Einstellungen",
               L"Nehmen Sie hier abschließende Einstellungen für diesen Sicherungsauftrag vor.", 28);
    Pages.AddLabel(p, ColumnBounds(66, 14), L"Speicherort der .reg-Datei", TFontRole::Bold);
    FileSaveEditSave.Create(Handle(), kFileSaveEditSave, {});
    Pages.Place(FileSaveEditSave, p, ColumnBounds(84, 21));
    FileSaveEditSave.SetColours(theme::kBlue, theme::kCream);
    Hints.Add(FileSaveEditSave.ButtonHandle(), L"Speicherort wählen");
    TFileDialogRequest request;
    request.kind = TFileDialogKind::Save;
    request.filters = {{L"Registry (*.reg)", L"*.reg"}};
    request.defaultExtension = L"reg";
    FileSaveEditSave.SetRequest(request);
    Pages.AddLabel(p, ColumnBounds(108, 28),
                   L"Legt fest, in welchem Ordner und unter welchem Dateinamen der Registry-Export gespeichert werden soll.");

    // The doubled ampersand shows as a single one; alone it would mark an access key.
    CheckBoxFinishDateTime.Create(Handle(), kCheckBoxFinishDateTime, {}, L"Datum && Uhrzeit anfügen");
    Pages.Place(CheckBoxFinishDateTime, p, ColumnBounds(142, 17), TFontRole::Bold);
    Pages.AddLabel(p, ColumnBounds(162, 28, kNoteIndent),
                   L"Fügt dem Dateinamen Datum und Uhrzeit des Zeitpunkts der Durchführung an "
                   L"(Beispiel: backup 2002-07-30 15-30.reg).");

    constexpr int keepLeft = kPageLeft + kNoteIndent;
    CheckBoxFinishKeep.Create(Handle(), kCheckBoxFinishKeep, {}, L"");
    Pages.Place(CheckBoxFinishKeep, p, {keepLeft, 194, 16, 16});
    LabelFinishKeepCheck.Create(Handle(), kLabelFinishKeepCheck, {}, L"Nur die neuesten", TLabelStyle{TLabelStyle::Align::Left, false, true});
    Pages.Place(LabelFinishKeepCheck, p, {keepLeft + 20, 196, 98, 14});
    // The range starts at 1 because a Keep of 0 stands for the unticked box in ShowRecord and
    // Record.
    SpinEditFinishKeep.Create(Handle(), kSpinEditFinishKeep, {}, 1, kMaxKeep, 1, 10, false);
    Pages.Place(SpinEditFinishKeep, p, {keepLeft + 120, 193, 56, 20});
    SpinEditFinishKeep.SetColours(theme::kBlue, theme::kCream);
    Pages.AddLabel(p, {keepLeft + 182, 196, 180, 14}, L"Sicherungen behalten");

    Pages.AddLabel(p, ColumnBounds(226, 14), L"Auftragsname", TFontRole::Bold);
    FlatEditFinishJobName.Create(Handle(), kFlatEditFinishJobName, {}, L"Unbenannt",
                                 TEditStyle{false, false, true, static_cast<int>(kMaxJobName)});
    Pages.Place(FlatEditFinishJobName, p, ColumnBounds(244, 21));
    FlatEditFinishJobName.SetColours(theme::kBlue, theme::kCream);
    Pages.AddLabel(p, ColumnBounds(270, 28),
                   L"Legt einen max. 50 Zeichen langen Auftragsnamen fest, unter dem dieser Auftrag abgespeichert "
                   L"werden soll.");
    Pages.AddLabel(p, ColumnBounds(330, 28),
                   L"Um die vorgenommenen Einstellungen nun zu übernehmen, klicken Sie bitte auf \"Fertig\".");
}

// ---- The catalogue

void TFormWizard::LoadCatalogue(const TCatalogue& catalogue)
{
    // Kept for later: TickProgram looks paths up in its keyList, and ElTreeEasyItemChecked reads
    // paths from it.
    catalogue_ = catalogue;
    // Only the handles are dropped here, not the tree's items, so the categories are expected to
    // hold no programs yet.
    programs_.clear();
    ElTreeEasy.BeginUpdate();
    // Three things must line up: an item's position in programs_, the entry.index stored as its
    // data, and the position of its path in keyList. ProgramItem goes from index to item and
    // ElTreeEasyItemChecked from item to path, so entries in another order would tick the wrong
    // programs.
    for (const TCatalogueEntry& entry : catalogue_.entries) {
        HTREEITEM item = ElTreeEasy.AddItem(categories_[entry.category], W(entry.name), I_IMAGENONE, I_IMAGENONE, entry.index);
        ElTreeEasy.SetHasCheckBox(item, true);
        programs_.push_back(item);
    }
    ElTreeEasy.EndUpdate();
    // As after an unreadable file (reported at the start): the tree left collapsed.
    if (catalogue_.failedFile) return;
    for (HTREEITEM category : categories_) ElTreeEasy.Expand(category);
    ElTreeEasy.EnsureVisible(categories_[0]); // expanding scrolled to the last category
}

HTREEITEM TFormWizard::ProgramItem(int catalogueIndex) const
{
    // A negative index is tested before the cast, which would turn it into a huge unsigned value.
    // Null lets callers treat a key outside the catalogue as having no program.
    if (catalogueIndex < 0 || static_cast<std::size_t>(catalogueIndex) >= programs_.size()) return nullptr;
    return programs_[static_cast<std::size_t>(catalogueIndex)];
}

void TFormWizard::TickProgram(const std::wstring& path, bool on)
{
    // A path for which ProgramItem gives no item changes nothing, so callers can pass keys that
    // belong to no program.
    if (HTREEITEM item = ProgramItem(KeyListIndexOf(catalogue_.keyList, ToU16(path)))) ElTreeEasy.SetChecked(item, on);
}

bool TFormWizard::ProgramTicked(int catalogueIndex) const
{
    HTREEITEM item = ProgramItem(catalogueIndex);
    return item && ElTreeEasy.Checked(item);
}

void TFormWizard::ElTreeEasyItemChecked(HTREEITEM item, bool checked)
{
    // The index is signed so that the -1 of a category can be recognised.
    const LPARAM index = ElTreeEasy.ItemData(item);
    if (index < 0 || static_cast<std::size_t>(index) >= catalogue_.keyList.size()) return; // a category
    const std::wstring path = W(catalogue_.keyList[static_cast<std::size_t>(index)]);
    const int row = FindKeyRow(path);
    if (checked) {
        // A program ticked in the tree is backed up with its subkeys. A row that is already there
        // keeps its own recursive setting, which the user may have changed by a double click.
        if (row < 0) AddKeyRow(path, true);
    } else if (row >= 0) {
        ListViewKeys.DeleteRow(row);
    }
}

// ---- The key list

void TFormWizard::AddKeyRow(const std::wstring& path, bool recursive)
{
    // The recursive flag exists only as the text of column 1: ListViewKeysDblClick compares and
    // swaps that text, and Record turns it back into a flag.
    ListViewKeys.AddRow({path, W(recursive ? kRecursiveYes : kRecursiveNo)});
}

int TFormWizard::FindKeyRow(const std::wstring& path) const
{
    // Paths are compared with SameKeyPath rather than as plain strings. The search runs upwards,
    // so of several equal rows the last one is returned.
    for (int row = ListViewKeys.RowCount() - 1; row >= 0; --row)
        if (SameKeyPath(ToU16(ListViewKeys.Cell(row, 0)), ToU16(path))) return row;
    return -1;
}

void TFormWizard::FlatButtonKeysAddClick()
{
    // keyPicker_ yields the form when called, so nothing is asked for until the button is used;
    // with no callable set the button does nothing.
    if (keyPicker_) keyPicker_().ShowModal();
}

void TFormWizard::FlatButtonKeysDeleteClick()
{
    const std::vector<int> rows = ListViewKeys.SelectedRows();
    if (rows.empty()) return;
    if (ShowMessageBox(Handle(), L"Ausgewählte Schlüssel aus Liste entfernen?", kCaption,
                       MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) != IDYES)
        return;
    // From the last selected row to the first, since deleting a row moves up those below it. With
    // rows 1 and 3 selected, row 3 goes first and row 1 keeps its number. This relies on
    // SelectedRows giving ascending numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // The path is read from the row, so the tick has to be removed before the row is deleted.
        TickProgram(ListViewKeys.Cell(*it, 0), false);
        ListViewKeys.DeleteRow(*it);
    }
}

bool TFormWizard::ListViewKeysKeyDown(WPARAM key)
{
    // True is returned for Delete even when the user answers no; other keys get false.
    if (key != VK_DELETE) return false;
    FlatButtonKeysDeleteClick();
    return true;
}

void TFormWizard::ListViewKeysDblClick()
{
    const std::vector<int> rows = ListViewKeys.SelectedRows();
    if (rows.empty()) return;
    // With several rows selected only the first is switched.
    const bool yes = ListViewKeys.Cell(rows.front(), 1) == W(kRecursiveYes);
    ListViewKeys.SetCell(rows.front(), 1, W(yes ? kRecursiveNo : kRecursiveYes));
}

// ---- Pages

void TFormWizard::SetWizardPage(int WizardPage)
{
    // Set before the switch so that nested calls win: a refused time sets 2 and a finished save
    // ends with 1. Steps 1 to 3 are the pages, and step 4 is the save.
    page_ = WizardPage;
    switch (WizardPage) {
    case 1:
        ButtonNext.SetText(L"Weiter");
        ButtonBack.SetText(L"Abbrechen");
        // Any Tag other than 1 shows the key list.
        Pages.ShowPage(Tag == 1 ? kPageEasy : kPageKeys);
        break;
    case 2:
        ButtonNext.SetText(L"Weiter");
        ButtonBack.SetText(L"Zurück");
        Pages.ShowPage(kPageExecution);
        // Both day panels lie in the same area of this page, so one of them must be hidden once
        // the page is shown.
        ShowDayPanel(RadioButtonExecutionWeek.Checked());
        break;
    case 3:
        // The time is tested whether or not its check box is ticked, because Record stores the
        // text in both cases.
        if (!TimeTextValid(ToU16(MaskEditExecutionTime.Time()))) {
            timeRed_ = true;
            MaskEditExecutionTime.SetColours(theme::kRed, theme::kCream);
            ::InvalidateRect(MaskEditExecutionTime.Handle(), nullptr, TRUE);
            // Goes back to the page with the red time box. The nested call also restores the
            // button texts and sets page_ to 2.
            SetWizardPage(2);
            break;
        }
        ButtonNext.SetText(L"Fertig");
        ButtonBack.SetText(L"Zurück");
        Pages.ShowPage(kPageFinish);
        break;
    case 4: {
        // Step 4 has no page of its own; the last page stays visible behind the questions SaveJob
        // may ask.
        Pages.ShowPage(kPageFinish);
        bool saved = false;
        try {
            saved = SaveJob();
        } catch (...) {
            // A save that failed part-way: the wizard stays on page 3 and the timer runs again.
            page_ = 3;
            host_->StartTimerBackup();
            throw;
        }
        // FormClose resets the fields and leaves page_ at 1. After a refused save page_ returns to
        // 3, so that the next click on \"Fertig\" leads to step 4 again.
        if (saved) FormClose();
        else page_ = 3;
        break;
    }
    default:
        break;
    }
}

void TFormWizard::ShowDayPanel(bool week)
{
    for (TControl* c : weekPanel_) c->SetVisible(week);
    for (TControl* c : monthPanel_) c->SetVisible(!week);
    // Keeps the tab in line with the panel when the switch came from a radio button.
    FlatTabControlExecution.SetSelectedIndex(week ? 0 : 1);
}

void TFormWizard::ButtonNextClick() { SetWizardPage(page_ + 1); }

void TFormWizard::ButtonBackClick()
{
    // On step 1 the button reads \"Abbrechen\" and closes the form, which discards the entries
    // through ResetWizard.
    if (page_ == 1) FormClose();
    else SetWizardPage(page_ - 1);
}

void TFormWizard::FormShow() { SetWizardPage(1); }

void TFormWizard::FlatTabControlExecutionTabChanged()
{
    // Tabs and radio buttons share one pair of handlers, so both ways of choosing leave the same
    // state.
    if (FlatTabControlExecution.SelectedIndex() == 0) RadioButtonExecutionWeekClick();
    else RadioButtonExecutionMonthClick();
}

void TFormWizard::RadioButtonExecutionWeekClick()
{
    // Both buttons are set explicitly, because this also runs for a click on a tab and from
    // ResetFields and ShowRecord.
    RadioButtonExecutionWeek.SetChecked(true);
    RadioButtonExecutionMonth.SetChecked(false);
    // Away from step 2 only the tab is switched, since showing the panel would put its controls on
    // top of another page. SetWizardPage(2) shows the right panel later from the radio button's
    // state.
    if (page_ == 2 && Visible()) ShowDayPanel(true);
    else FlatTabControlExecution.SetSelectedIndex(0);
}

void TFormWizard::RadioButtonExecutionMonthClick()
{
    RadioButtonExecutionMonth.SetChecked(true);
    RadioButtonExecutionWeek.SetChecked(false);
    if (page_ == 2 && Visible()) ShowDayPanel(false);
    else FlatTabControlExecution.SetSelectedIndex(1);
}

void TFormWizard::CheckBoxFinishDateTimeClick()
{
    // Keeping only the newest files depends on dated file names, so these controls follow the date
    // box. The keep box may stay ticked while disabled; Record counts it only together with the
    // date box.
    const bool dated = CheckBoxFinishDateTime.Checked();
    CheckBoxFinishKeep.SetEnabled(dated);
    LabelFinishKeepCheck.SetEnabled(dated);
    SpinEditFinishKeep.SetEnabled(dated);
}

void TFormWizard::MaskEditExecutionTimeChange()
{
    // Removes the red that SetWizardPage set for an invalid time at the first change, before the
    // new text is checked. Without the flag each keystroke would recolour and repaint the box.
    if (!timeRed_) return;
    timeRed_ = false;
    MaskEditExecutionTime.SetColours(theme::kBlue, theme::kCream);
    ::InvalidateRect(MaskEditExecutionTime.Handle(), nullptr, TRUE);
}

void TFormWizard::LabelEasyChangeModeClick()
{
    // Switching the view loses nothing: the key list holds all chosen keys in both modes, and the
    // tree shows only those that belong to a program.
    Tag = 2;
    if (page_ == 1) Pages.ShowPage(kPageKeys);
}

void TFormWizard::LabelKeysChangeModeClick()
{
    Tag = 1;
    if (page_ == 1) Pages.ShowPage(kPageEasy);
}

// ---- Showing, closing

void TFormWizard::NewJob() { ShowModal(); }

void TFormWizard::NewJobWithKey(const std::wstring& key, bool recursive)
{
    // The row is added to fields that the last reset left at their defaults. Mode 2 then opens the
    // key list, where the row can be seen.
    AddKeyRow(key, recursive);
    Tag = 2;
    ShowModal();
}

void TFormWizard::EditJob(const std::wstring& BackupName)
{
    if (BackupName.empty()) return;
    // Stopped before the job is read. From here on each way out has to start the timer again:
    // closing does it through ResetWizard, and so does the handler below.
    host_->StopTimerBackup();
    try {
        LoadJob(BackupName);
    } catch (...) {
        // A job that cannot be loaded leaves nothing half-loaded behind, and the timer runs again.
        ResetWizard();
        throw;
    }
    ShowModal();
}

namespace {
// A value the wizard shows that the stored job lacks: the job cannot be edited.
template <typename T>
T Required(const std::optional<T>& stored, TJobValue value)
{
    if (!stored) throw ERecordValue(JobValueText(value));
    return *stored;
}
} // namespace

void TFormWizard::LoadJob(const std::wstring& BackupName)
{
    // An empty result means the job could not be loaded and becomes an exception, which EditJob
    // passes on after its reset.
    std::optional<TJobRecord> record = TJobStore().Load(BackupName);
    if (!record) throw Exception(FormatText(u"Der Auftrag „%s“ konnte nicht geöffnet werden.", u"%s", ToU16(BackupName)));
    ShowRecord(*record);
    // Set only after ShowRecord has succeeded, so a record lacking a required value never becomes
    // the edited job. The name on the next line comes from loaded_ because record has been moved
    // from.
    loaded_ = std::move(record);
    EditingItem = W(loaded_->Name);
}

void TFormWizard::ShowRecord(const TJobRecord& record)
{
    // The job's own name, as stored: never filtered, so that a save without a change keeps it.
    SetJobNameText(W(record.Name));
    FileSaveEditSave.SetText(W(record.SaveTo));
    // A job stored without a mode opens with the key list.
    Tag = record.Mode.value_or(2);
    CheckBoxFinishDateTime.SetChecked(record.AddDate.value_or(false));
    // A Keep that is absent or 0 leaves the box clear and the number at the 10 set by ResetFields;
    // a Keep of 5 ticks the box and shows 5.
    CheckBoxFinishKeep.SetChecked(record.Keep.value_or(0) > 0);
    if (record.Keep.value_or(0) > 0) SpinEditFinishKeep.SetValue(*record.Keep);
    // Enables or disables the keep controls to match the date box just set.
    CheckBoxFinishDateTimeClick();
    // Required throws when the value is absent, with some controls already filled; EditJob clears
    // them again.
    CheckBoxExecutionIntervall.SetChecked(Required(record.IntEnabled, TJobValue::IntEnabled));
    CheckBoxExecutionTime.SetChecked(Required(record.TimeEnabled, TJobValue::TimeEnabled));
    static constexpr TJobValue kDays[7] = {TJobValue::OnMonday,   TJobValue::OnTuesday, TJobValue::OnWednesday,
                                           TJobValue::OnThursday, TJobValue::OnFriday,  TJobValue::OnSaturday,
                                           TJobValue::OnSunday};
    // Box 0 (Monday) reads OnDay[2], box 5 (Saturday) OnDay[7] and box 6 (Sunday) OnDay[1]. kDays
    // follows the order of the boxes, so an error names the right day.
    for (int i = 0; i < 7; ++i) CheckBoxWeek[i].SetChecked(Required(record.OnDay[RecordDay(i)], kDays[i]));
    SpinEditExecutionMinutes.SetValue(Required(record.Intervall, TJobValue::Intervall));
    MaskEditExecutionTime.SetTime(W(record.Time.value_or(u"")));
    const std::array<bool, 31> days = MonthDaysFromText(record.MonthDays.value_or(u""));
    for (int d = 0; d < 31; ++d) CheckListBoxIntervallMonthDays.SetChecked(d, days[static_cast<std::size_t>(d)]);
    // 0 restricts by weekday and other values by day of the month. page_ is 1 during loading, so
    // the handlers only set the radio buttons and the tab.
    if (Required(record.DayRestriction, TJobValue::DayRestriction) == 0) RadioButtonExecutionWeekClick();
    else RadioButtonExecutionMonthClick();
    for (const TJobKeyPath& key : record.Keys.value_or(std::vector<TJobKeyPath>{})) {
        // The row is added first with the stored recursive flag. If ticking runs
        // ElTreeEasyItemChecked, it finds the row and does not add one with the flag set to true.
        AddKeyRow(W(key.path), key.recursive);
        TickProgram(W(key.path), true);
    }
}

TJobRecord TFormWizard::Record() const
{
    // What the wizard does not show (variables in the target, say) stays as it was loaded.
    TJobRecord record = loaded_.value_or(TJobRecord{});
    record.Name = ToU16(FlatEditFinishJobName.Text());
    // The title always follows the name, so a renamed job gets a new title as well.
    record.Title = record.Name;
    record.SaveTo = ToU16(FileSaveEditSave.Text());
    record.Mode = Tag;
    record.AddDate = CheckBoxFinishDateTime.Checked();
    // Absent stays absent while nothing is to be deleted: such a job keeps every file, as always.
    if (CheckBoxFinishKeep.Checked() && CheckBoxFinishDateTime.Checked()) record.Keep = SpinEditFinishKeep.Value();
    else if (record.Keep) record.Keep = 0;
    // Interval, time, weekdays and days of the month are all stored, even those switched off, so
    // the user finds them again when the job is next edited.
    record.Intervall = SpinEditExecutionMinutes.Value();
    record.IntEnabled = CheckBoxExecutionIntervall.Checked();
    record.Time = ToU16(MaskEditExecutionTime.Time());
    record.TimeEnabled = CheckBoxExecutionTime.Checked();
    for (int i = 0; i < 7; ++i) record.OnDay[RecordDay(i)] = CheckBoxWeek[i].Checked();
    std::array<bool, 31> days{};
    for (int d = 0; d < 31; ++d) days[static_cast<std::size_t>(d)] = CheckListBoxIntervallMonthDays.Checked(d);
    // Item d stands for day d + 1, as filled in CreateExecutionPage.
    record.MonthDays = MonthDaysText(days);
    record.DayRestriction = RadioButtonExecutionWeek.Checked() ? 0 : 1;
    // The list alone decides which keys are stored. Ticks in the Easy tree count only through the
    // rows they created.
    std::vector<TKeyValue> rows;
    for (int r = 0; r < ListViewKeys.RowCount(); ++r)
        rows.push_back({ToU16(ListViewKeys.Cell(r, 0)), StoresRecursive(ToU16(ListViewKeys.Cell(r, 1)))});
    std::vector<TJobKeyPath> keys;
    for (const TKeyValue& value : KeysToStore(rows)) keys.push_back({value.path, value.recursive});
    // Replaces the keys that came with loaded_, so rows deleted in the list do not come back.
    record.Keys = std::move(keys);
    return record;
}

void TFormWizard::FormClose()
{
    // Reset before hiding, so the form is ready for NewJob, which only shows it.
    ResetWizard();
    Hide();
}

void TFormWizard::ResetWizard()
{
    // The timer starts last, once no job is being edited any more. Create calls ResetFields
    // directly and so leaves the timer alone.
    ResetFields();
    host_->StartTimerBackup();
}

void TFormWizard::ResetFields()
{
    // First, because RadioButtonExecutionWeekClick below looks at page_: with 2 still set in a
    // visible form it would show the day panel. Tag is left as it is, so the next new job opens in
    // the mode used last.
    page_ = 1;
    SetJobNameText(L"Unbenannt");
    FileSaveEditSave.SetText(L"");
    CheckBoxFinishDateTime.SetChecked(false);
    CheckBoxFinishKeep.SetChecked(false);
    SpinEditFinishKeep.SetValue(10);
    // Must follow the date box, from which it disables the keep controls.
    CheckBoxFinishDateTimeClick();
    SpinEditExecutionMinutes.SetValue(60);
    CheckBoxExecutionIntervall.SetChecked(false);
    MaskEditExecutionTime.SetTime(L"18:00");
    // Takes away the red of a refused time and does nothing if the box is not red.
    MaskEditExecutionTimeChange();
    CheckBoxExecutionTime.SetChecked(false);
    for (TCheckBox& day : CheckBoxWeek) day.SetChecked(true);
    for (int d = 0; d < 31; ++d) CheckListBoxIntervallMonthDays.SetChecked(d, false);
    RadioButtonExecutionWeekClick();
    // The list is emptied before the ticks are removed, so a handler run by an untick finds no row
    // to delete.
    ListViewKeys.Clear();
    for (HTREEITEM item : programs_) ElTreeEasy.SetChecked(item, false);
    SetWizardPage(1);
    EditingItem.clear();
    // Without this, Record would build the next new job on the values of the job edited last.
    loaded_.reset();
    nameBalloon_.Hide();
}

void TFormWizard::DpiChanged(int oldDpi)
{
    // Scale gives pixels for the new DPI, and the tab size is not among the bounds that Pages was
    // given.
    TabCtrl_SetItemSize(FlatTabControlExecution.Handle(), Scale(kTabWidth), Scale(20));
    TFixedForm::DpiChanged(oldDpi);
}

// Saves the mode in use at the end as the default, whether it came from a link, from an edited job
// or from NewJobWithKey.
void TFormWizard::FormDestroy() { TSettingsStore::SetDefaultMode(Tag); }

// ---- Saving

bool TFormWizard::CheckFields(const TJobRecord& record)
{
    // Shows one message and returns false, so each check can end the function in one statement.
    // The first failing check is the only one reported, and SaveJob then stores nothing.
    const auto refuse = [this](const std::wstring& text) {
        ShowMessageBox(Handle(), text, kCaption, MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL);
        return false;
    };
    // 1. The target: a folder that exists, and a file every run can write (the run's own rule).
    const std::wstring target = record.SaveToExpands ? ExpandEnvironment(W(record.SaveTo)) : W(record.SaveTo);
    // Taken from the target after its variables were expanded, if the record says they are to be;
    // the record itself keeps the text as entered.
    const std::wstring folder = W(TargetFolder(ToU16(target)));
    // An empty folder is refused before the disk is asked about it.
    if (target.empty() || folder.empty() || !DirectoryExists(folder)) return refuse(L"Bitte geben Sie einen gültigen Speicherort an!");
    if (const auto problem = BackupTargetProblem(target)) return refuse(*problem);
    // 2. The name, which becomes the job's key name: never empty, never more than the filter lets
    // through, unless it is the stored name of the job being edited.
    const std::wstring name = W(record.Name);
    // A name passes if filtering leaves it unchanged. The name of the edited job passes
    // unfiltered, so an older name with other characters can still be saved; once it is changed,
    // the filter applies in full.
    if (name.empty() || (name != EditingItem && W(FilterJobName(record.Name)) != name))
        return refuse(L"Bitte geben Sie einen Auftragsnamen an!");
    // 3. Something to back up: a job without keys would replace its backup with an empty file.
    if (record.Keys.value_or(std::vector<TJobKeyPath>{}).empty())
        return refuse(L"Bitte fügen Sie dem Auftrag mindestens einen Schlüssel hinzu!");
    return true;
}

bool TFormWizard::SaveJob()
{
    // Built once from the controls, then checked, completed and stored as the same object.
    TJobRecord record = Record();
    if (!CheckFields(record)) return false;
    const std::wstring name = W(record.Name);
    const TJobStore store;
    // A clash with another job (names differing in letter case only are one job), for a new job
    // and for a renamed one alike.
    const bool sameJob = !EditingItem.empty() && SameJobName(EditingItem, name);
    // Becomes true only after the user has agreed to overwrite another job, and then nothing is
    // taken over from that job.
    bool replacing = false;
    if (!sameJob && store.StoredName(name)) {
        if (ShowMessageBox(Handle(), W(kOverwriteQuestion), kCaption, MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) != IDYES)
            return false;
        replacing = true;
    }
    // Carried over from the job under the name being saved; a job that is replaced or renamed
    // starts afresh.
    const std::optional<TJobRecord> current = replacing ? std::nullopt : store.Load(name);
    // The wizard has no controls for Confirm and Recover, so they come from the stored job; true
    // and 2 apply to a new job or to absent values.
    record.Confirm = current ? current->Confirm.value_or(true) : true;
    record.Recover = current ? current->Recover.value_or(2) : 2;
    TJobSchedules schedules;
    // Computed last, because it is derived from the record, whose schedule Record has already
    // filled in.
    record.NextBackup = schedules.GetBackupDate(record);
    // In place of the job of that name, and of the edited job when it was renamed.
    store.Save(record, EditingItem);
    // Told only after Save has returned; an exception there skips it. EditingItem still holds the
    // old name, empty for a new job, as the reset comes later with FormClose.
    host_->JobSaved(name, EditingItem);
    return true;
}

// ---- The name box

void TFormWizard::SetJobNameText(const std::wstring& name)
{
    // SetText makes the edit box send EN_CHANGE, which arrives in JobNameChanged while this call
    // is still running. The flag keeps the new text from being filtered as if it had been typed.
    settingName_ = true;
    FlatEditFinishJobName.SetText(name);
    settingName_ = false;
    // Becomes the text with which JobNameChanged compares the next change.
    nameText_ = name;
}

void TFormWizard::JobNameChanged()
{
    // The old and new texts are compared to find what was inserted. Example: \"Job\" becomes
    // \"Joä1b\" by pasting \"ä1\"; prefix is 2 (\"Jo\"), suffix is 1 (\"b\"), and the inserted
    // part is \"ä1\". The filter keeps \"1\", so the box gets \"Jo1b\" with the caret at 3.
    const std::wstring text = FlatEditFinishJobName.Text();
    if (settingName_) return;
    // Only what was typed or pasted is filtered: the part between what stayed before and after it.
    // A stored name the filter would refuse stays as it is around it.
    std::size_t prefix = 0;
    while (prefix < text.size() && prefix < nameText_.size() && text[prefix] == nameText_[prefix]) ++prefix;
    // The suffix may not reach into the prefix in either text. From \"aa\" to \"aaa\" the prefix
    // is 2 and the suffix stays 0, so exactly one \"a\" counts as inserted.
    std::size_t suffix = 0;
    while (suffix < text.size() - prefix && suffix < nameText_.size() - prefix &&
           text[text.size() - 1 - suffix] == nameText_[nameText_.size() - 1 - suffix])
        ++suffix;
    // Empty when text was only deleted; the comparison below then accepts the change as it is.
    const std::wstring inserted = text.substr(prefix, text.size() - prefix - suffix);
    std::wstring kept;
    for (wchar_t c : inserted)
        if (JobNameCharAllowed(static_cast<char16_t>(c))) kept += c;
    // Decided before the length is cut, so the balloon appears for a refused character but not for
    // a name that is merely too long.
    const bool refused = kept.size() < inserted.size();
    // Number of characters that were there before and stay. If they already reach kMaxJobName,
    // nothing inserted is kept; that test also prevents the unsigned subtraction from wrapping
    // around.
    const std::size_t around = text.size() - inserted.size();
    kept.resize(std::min(kept.size(), around >= kMaxJobName ? 0 : kMaxJobName - around));
    // Nothing was removed, so the box is not written again and the caret stays where the user has
    // it.
    if (kept == inserted) {
        nameText_ = text;
        return;
    }
    const std::wstring filtered = text.substr(0, prefix) + kept + text.substr(text.size() - suffix);
    SetJobNameText(filtered);
    // Writing the text again loses the caret position, so the caret is put behind the characters
    // that were kept.
    const DWORD at = static_cast<DWORD>(prefix + kept.size());
    ::SendMessageW(FlatEditFinishJobName.Handle(), EM_SETSEL, at, at);
    if (refused)
        nameBalloon_.Show(FlatEditFinishJobName.Handle(), L"Unzulässiges Zeichen",
                          L"Ein Auftragsname darf nur Buchstaben ohne Umlaute (A-Z, a-z), Ziffern, Leerzeichen und die "
                          L"Zeichen - . _ enthalten.");
}

// ---- Messages

LRESULT TFormWizard::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Handles clicks and text changes of the child controls. Tree, list and tab notifications are
    // connected through OnNotify in the page functions instead.
    if (msg == WM_COMMAND) {
        const UINT id = LOWORD(wParam);
        const UINT code = HIWORD(wParam);
        const bool clicked = code == BN_CLICKED; // STN_CLICKED is 0 as well
        if (clicked) {
            switch (id) {
            case kButtonNext: ButtonNextClick(); return 0;
            case kButtonBack: ButtonBackClick(); return 0;
            case kFlatButtonKeysAdd: FlatButtonKeysAddClick(); return 0;
            case kFlatButtonKeysDelete: FlatButtonKeysDeleteClick(); return 0;
            case kLabelEasyChangeMode: LabelEasyChangeModeClick(); return 0;
            case kLabelKeysChangeMode: LabelKeysChangeModeClick(); return 0;
            case kLabelExecutionIntervallCheck: LabelExecutionIntervallCheckClick(); return 0;
            case kLabelExecutionTimeCheck: LabelExecutionTimeCheckClick(); return 0;
            case kLabelFinishKeepCheck: LabelFinishKeepCheckClick(); return 0;
            case kCheckBoxFinishDateTime: CheckBoxFinishDateTimeClick(); return 0;
            case kRadioButtonExecutionWeek: RadioButtonExecutionWeekClick(); return 0;
            case kRadioButtonExecutionMonth: RadioButtonExecutionMonthClick(); return 0;
            default: break;
            }
        }
        // Sent while the user types as well as after text is set from code, so a handler must be
        // ready for both; JobNameChanged uses settingName_ for that.
        if (code == EN_CHANGE && id == kMaskEditExecutionTime) {
            MaskEditExecutionTimeChange();
            return 0;
        }
        if (code == EN_CHANGE && id == kFlatEditFinishJobName) {
            JobNameChanged();
            return 0;
        }
    }
    // Everything not handled above goes to the base class, including commands with an unknown id.
    return TFixedForm::HandleMessage(msg, wParam, lParam);
}
