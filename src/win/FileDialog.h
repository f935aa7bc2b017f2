#pragma once
// File open and save dialogs, and a file name field with a browse button.
//
// The dialogs are the platform's common item dialogs (IFileOpenDialog / IFileSaveDialog). Every
// caller goes through a TFileDialog, whose function can be replaced: tests (and callers that know
// the answer, such as a command line) stand in for the user there.
#include "win/Controls.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One entry of the dialog's type list, e.g. {L"Registrierungsdateien (*.reg)", L"*.reg"}.
struct TFileFilter {
    std::wstring name;
    std::wstring pattern; // several separated by ';'
};

enum class TFileDialogKind { Open, Save };

struct TFileDialogRequest {
    TFileDialogKind kind = TFileDialogKind::Open;
    std::wstring title; // empty: the system's
    std::vector<TFileFilter> filters;
    int filterIndex = 0;          // the entry of `filters` chosen at the start
    std::wstring defaultExtension; // without the dot ("reg"): added to a typed name that has none
    std::wstring folder;          // where the dialog opens; empty (or gone): where the system would
    std::wstring fileName;        // the name proposed, without a folder
    bool overwritePrompt = true;  // saving: ask before an existing file is replaced
    bool mustExist = true;        // opening: only existing files
};

// Shows a dialog and returns the chosen path, or nothing when the user cancelled.
using TFileDialogFunction = std::function<std::optional<std::wstring>(HWND owner, const TFileDialogRequest& request)>;

// The system's dialog, modal to `owner`. Throws EWindowError when it cannot be shown.
std::optional<std::wstring> ShowSystemFileDialog(HWND owner, const TFileDialogRequest& request);

class TFileDialog {
public:
    // Empty: the system's dialog.
    explicit TFileDialog(TFileDialogFunction show = {}) { SetFunction(std::move(show)); }
    void SetFunction(TFileDialogFunction show);

    std::optional<std::wstring> Open(HWND owner, TFileDialogRequest request) const;
    std::optional<std::wstring> Save(HWND owner, TFileDialogRequest request) const;

private:
    TFileDialogFunction show_;
};

// A file name field with a small "..." button at its right: the button opens the save dialog at
// the folder and name in the field (a field without a folder: at the folder chosen last through
// this field, if any, else at the request's), and the chosen path replaces the field's text (the parent
// then gets EN_CHANGE as for typing). Text() and SetText() are the field's. The button's click is
// taken through TControl::Reflect, so the parent is a TWindow or reflects its WM_COMMAND.
class TFileNameEdit : public TControl {
public:
    static constexpr int kButtonWidth = 23; // 96-DPI units
    static constexpr int kGap = 2;

    // `bounds` covers the field and the button.
    void Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& text = {});
    // Title, filters, default extension and overwrite prompt of the dialog; the kind, folder and
    // name come from the field when the button is pressed.
    void SetRequest(TFileDialogRequest request) { request_ = std::move(request); }
    TFileDialog& Dialog() noexcept { return dialog_; }
    HWND ButtonHandle() const noexcept { return button_; }
    // What a click on the button does.
    void Browse();

    void SetBounds(const TBounds& bounds) override;
    TBounds Bounds() const override;

protected:
    std::optional<LRESULT> ReflectedMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    HWND button_ = nullptr;
    TFileDialogRequest request_;
    std::wstring lastFolder_; // of the path chosen last in the dialog
    TFileDialog dialog_;
};
