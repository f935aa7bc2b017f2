#pragma once
// The key picker: chooses one registry key from a lazily read tree and appends it to the job
// wizard's key list (ticking the program of a catalogue key in the Easy tree).
#include "registry/RegKeyTree.h"
#include "win/Controls.h"
#include "win/FixedForm.h"
#include "win/ListControls.h"

class TFormWizard;

class TFormKeys : public TFixedForm {
public:
    enum : UINT { kTreeViewReg = 100, kFlatCheckBoxRecursive, kButtonApply = IDOK };
    static constexpr int kWidth = 543; // 96-DPI units
    static constexpr int kHeight = 377;

    // Created when the wizard, whose key list it fills and which owns it, first needs it; shown
    // modally (ShowModal) in the middle of the screen.
    void Create(TFormWizard& wizard);

    void TreeViewRegExpanded(HTREEITEM Node);
    void TreeViewRegChange();
    void ButtonApplyClick();

    TTreeView TreeViewReg;
    TCheckBox FlatCheckBoxRecursive;
    TButton ButtonApply;
    TRegKeyTree Tree{TreeViewReg};

    // How many levels were read from the registry (tests: a node is read once).
    int ReadCount() const noexcept { return reads_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    static constexpr UINT kMsgExpand = WM_APP + 1;
    TFormWizard* wizard_ = nullptr;
    UniqueImageList images_;
    int reads_ = 0;
};
