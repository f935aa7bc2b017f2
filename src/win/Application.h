#pragma once
// The application object: owns the message loop, knows the program's top-level windows (for key
// preview and dialog keys) and takes the request to terminate. Long operations call
// ProcessMessages() in their loops so that the windows stay alive.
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
    void RemoveForm(TWindow* form);

    // Runs the message loop until Terminate().
    void Run();
    // Handles every pending message, then returns.
    void ProcessMessages();
    // Asks the message loop to end; a loop in ProcessMessages returns first.
    void Terminate();
    bool Terminated() const noexcept { return terminated_; }

private:
    bool Dispatch(MSG& msg); // false on WM_QUIT
    bool PreTranslate(MSG& msg);

    std::vector<TWindow*> forms_;
    bool terminated_ = false;
};
