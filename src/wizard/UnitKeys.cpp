/*
 * Shows the registry as a tree, reads a level when its node is first expanded, and passes the
 * chosen key to the wizard's key list. Create builds the controls and connects the notifications,
 * so it must run before the other methods. Expanding below a root key takes two steps: the
 * notification refuses it and posts kMsgExpand, then HandleMessage reads the level and expands the
 * node itself. The selection decides whether ButtonApply is enabled, and ButtonApplyClick tests it
 * once more.
 */
#include "wizard/UnitKeys.h"

#include "registry/RegistryRules.h"
#include "win/Application.h"
#include "win/Theme.h"
#include "wizard/Catalogue.h"
#include "wizard/UnitWizard.h"
#include "wizard/WizardPictures.h"

void TFormKeys::Create(TFormWizard& wizard)
{
    wizard_ = &wizard;
    CreateForm(L"TFormKeys", wizard.Handle(), FormOptions{kWidth, kHeight, false, true, true, true, true});
    Pages.AddLabel(TPageLayout::kEveryPage, {10, 10, kWidth - 20, 16},
                   L"Bitte markieren Sie den Registry-Schlüssel, der in die Sicherung übernommen werden soll:");
    // One unit larger than the tree on each side (525 by 286 against 523 by 284), which leaves an
    // orange border around it.
    TLabel& frame = Pages.AddLabel(TPageLayout::kEveryPage, {9, 30, 525, 286}, L"");
    frame.SetColours(theme::kOrange, theme::kOrange);
    ::SetWindowLongPtrW(frame.Handle(), GWL_STYLE, ::GetWindowLongPtrW(frame.Handle(), GWL_STYLE) | WS_CLIPSIBLINGS);
    TreeViewReg.Create(Handle(), kTreeViewReg, {}, TTreeStyle{true, true, true, true, false});
    Pages.Place(TreeViewReg, TPageLayout::kEveryPage, {10, 31, 523, 284});
    ::SetWindowPos(frame.Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    TreeViewReg.SetColours(theme::kBlue, theme::kCream);
    TreeViewReg.SetIndent(19);
    images_ = LoadRegistryPictures(Dpi());
    TreeViewReg.SetImageList(images_.get());

    FlatCheckBoxRecursive.Create(Handle(), kFlatCheckBoxRecursive, {}, L"Unterschlüssel ebenfalls sichern");
    Pages.Place(FlatCheckBoxRecursive, TPageLayout::kEveryPage, {10, kHeight - kBarHeight + 14, 300, 18},
                theme::TFontRole::Bold);
    FlatCheckBoxRecursive.SetChecked(true);
    // A little wider than the bar's other buttons: "Übernehmen" needs 81 pixels in Tahoma 8 pt.
    constexpr int kApplyWidth = 88;
    ButtonApply.Create(Handle(), kButtonApply, {}, L"Übernehmen", true);
    Pages.Place(ButtonApply, TPageLayout::kEveryPage, {kWidth - 10 - kApplyWidth, kHeight - kBarHeight + 10, kApplyWidth, 26});
    // Nothing is selected yet; TreeViewRegChange enables the button for a node below level 0.
    ButtonApply.SetEnabled(false);
    OnCommand(kButtonApply, [this] { ButtonApplyClick(); });

    OnNotify(kTreeViewReg, TVN_ITEMEXPANDINGW, [this](NMHDR* header) -> LRESULT {
        HTREEITEM node = TTreeView::NotifiedItem(header);
        if (TTreeView::NotifiedAction(header) != TVE_EXPAND || Tree.Loaded(node) || Tree.Level(node) < 1) return FALSE;
        if (Tree.Level(node) == 1) {
            TreeViewRegExpanded(node); // a root key is read at once, without processing messages
            return FALSE;
        }
        // Deeper reads process messages: never inside the tree's own notification.
        ::PostMessageW(Handle(), kMsgExpand, reinterpret_cast<WPARAM>(node), 0);
        return TRUE;
    });
    OnNotify(kTreeViewReg, TVN_SELCHANGEDW, [this](NMHDR*) -> LRESULT {
        TreeViewRegChange();
        return 0;
    });
    // The access rule must be in place before Fill starts using the tree.
    Tree.SetAccess([this] { return RegAccess::Browsing(wizard_->Host().IsWow64()); });
    Tree.Fill();
    Pages.Apply(Dpi());
}

void TFormKeys::TreeViewRegExpanded(HTREEITEM Node)
{
    // Loaded is tested again here because two expansions of one node can be posted before the
    // first is handled.
    if (Tree.Level(Node) < 1 || Tree.Loaded(Node)) return;
    ++reads_;
    if (Tree.Level(Node) == 1) {
        Tree.Load(Node);
        return;
    }
    const auto pump = [] { TApplication::Instance().ProcessMessages(); };
    // Messages are processed while Load is still running, so other handlers of this form can run
    // before it returns.
    Tree.Load(Node, [pump](std::size_t, std::size_t) { pump(); }, pump);
}

void TFormKeys::TreeViewRegChange()
{
    HTREEITEM selected = TreeViewReg.Selected();
    ButtonApply.SetEnabled(selected && Tree.Level(selected) > 0);
}

void TFormKeys::ButtonApplyClick()
{
    HTREEITEM selected = TreeViewReg.Selected();
    if (!selected || Tree.Level(selected) < 1) return;
    const std::wstring path = Tree.KeyPath(selected);
    // A key already listed is not added again and keeps its recursive setting; the form closes
    // either way.
    if (wizard_->FindKeyRow(path) < 0) {
        // The row comes before the tick: should ticking reach ElTreeEasyItemChecked, it finds the
        // row and leaves the user's recursive choice alone.
        wizard_->AddKeyRow(path, FlatCheckBoxRecursive.Checked());
        wizard_->TickProgram(path, true);
    }
    FormClose();
}

LRESULT TFormKeys::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kMsgExpand) {
        HTREEITEM node = reinterpret_cast<HTREEITEM>(wParam);
        TreeViewRegExpanded(node);
        TreeViewReg.Expand(node);
        return 0;
    }
    return TFixedForm::HandleMessage(msg, wParam, lParam);
}
