#pragma once
// For in-process tests of the main window: the window with its progress window as the program
// creates them (hidden, as for a run from the command line), and message boxes recorded instead
// of shown.
#include "export/UnitProgress.h"
#include "shell/UnitMain.h"
#include "win/ErrorReporter.h"

#include <string>
#include <vector>

struct Box {
    std::wstring text, caption;
    UINT flags;
};

inline void CreateMainWithProgress(TFormMain& main, TFormProgress& progress)
{
    main.Create(false);
    progress.Create(main.Handle());
    TFormMain::Companions companions;
    companions.Progress = &progress;
    main.SetCompanions(companions);
}

// Until the hook is set anew, each message box is answered with OK and kept in `boxes`.
inline void RecordMessageBoxes(std::vector<Box>& boxes)
{
    SetMessageBoxHook([&boxes](HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
        boxes.push_back({text, caption, flags});
        return IDOK;
    });
}
