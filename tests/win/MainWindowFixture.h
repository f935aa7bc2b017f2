#pragma once
// For in-process tests of the main window: the window with its progress window as the program
// makes them (hidden, as for a run from the command line), the progress window's controls used
// as a user would, and message boxes recorded instead of shown.
#include "export/UnitProgress.h"
#include "shell/UnitMain.h"
#include "win/ErrorReporter.h"

#include <string>
#include <vector>

struct Box {
    std::wstring text, caption;
    UINT flags;
};

inline TFormProgress* CreateMainWithProgress(TFormMain& main)
{
    main.Create(false);
    return &main.Forms.Progress();
}

// A control of the progress window used as a user would: clicked, or its tick box set.
inline void ClickProgress(const TFormProgress& progress, UINT id)
{
    ::SendMessageW(::GetDlgItem(progress.Handle(), static_cast<int>(id)), BM_CLICK, 0, 0);
}
inline void SetProgressTick(const TFormProgress& progress, UINT id, bool on)
{
    ::SendMessageW(::GetDlgItem(progress.Handle(), static_cast<int>(id)), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
inline bool ProgressTicked(const TFormProgress& progress, UINT id)
{
    return ::SendMessageW(::GetDlgItem(progress.Handle(), static_cast<int>(id)), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Until the hook is set anew, each message box is answered with OK and kept in `boxes`.
inline void RecordMessageBoxes(std::vector<Box>& boxes)
{
    SetMessageBoxHook([&boxes](HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
        boxes.push_back({text, caption, flags});
        return IDOK;
    });
}
