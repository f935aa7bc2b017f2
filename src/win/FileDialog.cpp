#include "win/FileDialog.h"

#include "win/Com.h"
#include "win/WindowError.h"

#include <shobjidl.h>

namespace {
void Check(HRESULT result, const wchar_t* api)
{
    if (FAILED(result)) throw EWindowError(window_action::kFileDialog, api, static_cast<DWORD>(result));
}

// Folder (without the final backslash; "C:\" keeps it) and name of a path in the field.
std::pair<std::wstring, std::wstring> SplitPath(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {{}, path};
    std::wstring folder = path.substr(0, slash);
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    return {folder, path.substr(slash + 1)};
}
} // namespace

std::optional<std::wstring> ShowSystemFileDialog(HWND owner, const TFileDialogRequest& request)
{
    const TComApartment apartment; // the dialogs need a single-threaded apartment
    const bool save = request.kind == TFileDialogKind::Save;
    UniqueCom<IFileDialog> dialog;
    Check(::CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IFileDialog, reinterpret_cast<void**>(dialog.put())),
          L"CoCreateInstance");

    FILEOPENDIALOGOPTIONS options = 0;
    Check(dialog.get()->GetOptions(&options), L"IFileDialog::GetOptions");
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
    if (save) {
        options = request.overwritePrompt ? options | FOS_OVERWRITEPROMPT : options & ~FOS_OVERWRITEPROMPT;
    } else if (request.mustExist) {
        options |= FOS_FILEMUSTEXIST;
    }
    Check(dialog.get()->SetOptions(options), L"IFileDialog::SetOptions");
    if (!request.title.empty()) Check(dialog.get()->SetTitle(request.title.c_str()), L"IFileDialog::SetTitle");
    if (!request.filters.empty()) {
        std::vector<COMDLG_FILTERSPEC> specs;
        for (const TFileFilter& f : request.filters) specs.push_back({f.name.c_str(), f.pattern.c_str()});
        Check(dialog.get()->SetFileTypes(static_cast<UINT>(specs.size()), specs.data()), L"IFileDialog::SetFileTypes");
        const int index = request.filterIndex >= 0 && request.filterIndex < static_cast<int>(specs.size()) ? request.filterIndex : 0;
        Check(dialog.get()->SetFileTypeIndex(static_cast<UINT>(index) + 1), L"IFileDialog::SetFileTypeIndex"); // 1-based
    }
    if (!request.defaultExtension.empty())
        Check(dialog.get()->SetDefaultExtension(request.defaultExtension.c_str()), L"IFileDialog::SetDefaultExtension");
    if (!request.folder.empty()) {
        // A folder that is gone is no error: the dialog then opens where it would anyway.
        UniqueCom<IShellItem> folder;
        if (SUCCEEDED(::SHCreateItemFromParsingName(request.folder.c_str(), nullptr, IID_IShellItem,
                                                    reinterpret_cast<void**>(folder.put()))))
            dialog.get()->SetFolder(folder.get());
    }
    if (!request.fileName.empty()) Check(dialog.get()->SetFileName(request.fileName.c_str()), L"IFileDialog::SetFileName");

    const HRESULT shown = dialog.get()->Show(owner);
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
    Check(shown, L"IFileDialog::Show");
    UniqueCom<IShellItem> result;
    Check(dialog.get()->GetResult(result.put()), L"IFileDialog::GetResult");
    UniqueCoTaskText path;
    Check(result.get()->GetDisplayName(SIGDN_FILESYSPATH, path.put()), L"IShellItem::GetDisplayName");
    return std::wstring(path.get());
}

// --- Dialog ---------------------------------------------------------------------------------------

void TFileDialog::SetFunction(TFileDialogFunction show)
{
    show_ = show ? std::move(show) : TFileDialogFunction(&ShowSystemFileDialog);
}

std::optional<std::wstring> TFileDialog::Open(HWND owner, TFileDialogRequest request) const
{
    request.kind = TFileDialogKind::Open;
    return show_(owner, request);
}

std::optional<std::wstring> TFileDialog::Save(HWND owner, TFileDialogRequest request) const
{
    request.kind = TFileDialogKind::Save;
    return show_(owner, request);
}

// --- File name field ------------------------------------------------------------------------------

void TFileNameEdit::Create(HWND parent, UINT id, const TBounds& bounds, const std::wstring& text)
{
    CreateControl(parent, id, WC_EDITW, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, bounds, text);
    button_ = ::CreateWindowExW(0, WC_BUTTONW, L"...", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
                                parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ::GetModuleHandleW(nullptr),
                                nullptr);
    if (!button_) ThrowLastWindowError(window_action::kCreateControl, L"CreateWindowExW");
    Subclass(button_, true);
    SetFont(reinterpret_cast<HFONT>(::SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    SetBounds(bounds);
}

void TFileNameEdit::SetBounds(const TBounds& bounds)
{
    const int button = Scale(kButtonWidth);
    const int gap = Scale(kGap);
    const int field = std::max(bounds.width - button - gap, 0);
    ::SetWindowPos(Handle(), nullptr, bounds.x, bounds.y, field, bounds.height, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(button_, nullptr, bounds.x + field + gap, bounds.y, button, bounds.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

TBounds TFileNameEdit::Bounds() const
{
    TBounds field = TControl::Bounds();
    field.width += Scale(kGap) + Scale(kButtonWidth);
    return field;
}

void TFileNameEdit::Browse()
{
    TFileDialogRequest request = request_;
    const auto [folder, name] = SplitPath(Text());
    if (!folder.empty()) {
        request.folder = folder;
    } else if (!lastFolder_.empty()) {
        request.folder = lastFolder_;
    }
    if (!name.empty()) request.fileName = name;
    if (auto path = dialog_.Save(::GetAncestor(Handle(), GA_ROOT), request)) {
        lastFolder_ = SplitPath(*path).first;
        SetText(*path);
        ::SendMessageW(Handle(), EM_SETSEL, path->size(), path->size());
    }
}

std::optional<LRESULT> TFileNameEdit::ReflectedMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM)
{
    if (hwnd != button_ || msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return std::nullopt;
    Browse();
    return 0;
}
