/*
 * Runs the message loop and gives the registered form around a message's window the first look at
 * each key. Run and ProcessMessages both take messages from the queue and hand them to Dispatch,
 * which tries PreTranslate before the normal translating and dispatching. The form list holds
 * plain pointers it does not own, so a form must be taken out before it goes; FormGone does this
 * and also works when no application object is left.
 */
#include "win/Application.h"

#include "win/ErrorReporter.h"
#include "win/Window.h"

#include <algorithm>
#include <stdexcept>

namespace {
TApplication* g_instance = nullptr;
}

TApplication::TApplication()
{
    if (g_instance) throw std::logic_error("one application object per process");
    g_instance = this;
}

TApplication::~TApplication() { g_instance = nullptr; }

TApplication& TApplication::Instance()
{
    if (!g_instance) throw std::logic_error("no application object");
    return *g_instance;
}

void TApplication::AddForm(TWindow* form)
{
    if (!HasForm(form)) forms_.push_back(form);
}

void TApplication::RemoveForm(TWindow* form) noexcept
{
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
}

bool TApplication::HasForm(const TWindow* form) const noexcept
{
    return std::find(forms_.begin(), forms_.end(), form) != forms_.end();
}

void TApplication::FormGone(TWindow* form) noexcept
{
    if (g_instance) g_instance->RemoveForm(form);
}

TWindow* TApplication::FormOf(HWND hwnd) const noexcept
{
    // From the window up through its parents: the innermost registered form wins.
    for (HWND w = hwnd; w; w = ::GetParent(w)) {
        for (TWindow* form : forms_) {
            if (form->Handle() == w) return form;
        }
        // A window without WS_CHILD ends the climb, so a key pressed in an owned dialog does not
        // trigger the shortcuts of the window that owns it.
        if (!(::GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD)) break; // GetParent would give the owner
    }
    return nullptr;
}

bool TApplication::PreTranslate(MSG& msg)
{
    // The range test spares mouse, paint and timer messages the walk through the forms.
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
    TWindow* form = FormOf(msg.hwnd);
    if (!form) return false;
    try {
        if (msg.message == WM_KEYDOWN && form->WantsKeyPreview()) {
            if (form->PreviewKeyDown(msg.wParam)) return true;
            // The handler may have closed its form; the key then goes where it was sent, if anywhere.
            if (!HasForm(form)) return false;
        }
        if (HACCEL shortcuts = form->Accelerators()) {
            if (::TranslateAcceleratorW(form->Handle(), shortcuts, &msg)) return true;
        }
        if (form->WantsTabNavigation() && form->NavigateTab(msg)) return true;
        if (form->WantsDialogKeys() && ::IsDialogMessageW(form->Handle(), &msg)) return true;
    } catch (...) {
        // An exception from a form's key handling is reported and the key counts as used, so it
        // neither ends the message loop nor reaches the control.
        ReportException(std::current_exception());
        return true;
    }
    return false;
}

bool TApplication::Dispatch(MSG& msg)
{
    // Run sees WM_QUIT as the 0 from GetMessageW; this branch serves ProcessMessages, because
    // PeekMessageW delivers WM_QUIT like any other message.
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return false;
    }
    if (!PreTranslate(msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return true;
}

void TApplication::Run()
{
    MSG msg;
    while (!terminated_) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // -1 is an error, after which msg holds nothing that could be dispatched.
        if (got == -1) break;
        if (got == 0) {
            terminated_ = true;
            break;
        }
        Dispatch(msg);
    }
}

void TApplication::ProcessMessages()
{
    if (windowless_) return; // no window, so no message for one
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!Dispatch(msg)) {
            // Keep the quit request for the main loop, which ends after the caller has returned.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
    }
}

void TApplication::Terminate()
{
    terminated_ = true;
    ::PostQuitMessage(0);
}
