#pragma once
// The application object: owns the message loop, knows the program's forms (for key preview,
// shortcuts and keyboard navigation) and takes the request to terminate. Long operations call
// ProcessMessages() in their loops so that the windows stay alive.
//
// Before a message of a form or one of its controls is dispatched, the innermost registered form
// holding it sees it: key preview first, then the form's shortcuts (TranslateAcceleratorW), then
// Tab navigation or the dialog keys. A form leaves the list by itself when its window is destroyed
// or its object goes.
#include <windows.h>

#include <vector>

class TWindow;

class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The one application object of the process (created by the program's entry point).
    static TApplication& Instance();

    void AddForm(TWindow* form);
    void RemoveForm(TWindow* form) noexcept;
    bool HasForm(const TWindow* form) const noexcept;
    // Called by the window base when a form's window or object goes; nothing without an application.
    static void FormGone(TWindow* form) noexcept;

    // Runs the message loop until Terminate().
    void Run();
    // Handles every pending message, then returns.
    void ProcessMessages();
    // Asks the message loop to end; a loop in ProcessMessages returns first.
    void Terminate();
    bool Terminated() const noexcept { return terminated_; }

    // A process that has made no window yet and may never make one (a run from the command line
    // that shows nothing): ProcessMessages and the modal wait leave the message queue alone, so
    // that the system's window machinery is never started for nothing. Switched off before the
    // first window is made.
    void SetWindowless(bool on) noexcept { windowless_ = on; }
    bool Windowless() const noexcept { return windowless_; }

private:
    bool Dispatch(MSG& msg); // false on WM_QUIT
    bool PreTranslate(MSG& msg);
    TWindow* FormOf(HWND hwnd) const noexcept;

    std::vector<TWindow*> forms_;
    bool terminated_ = false;
    bool windowless_ = false;
};
