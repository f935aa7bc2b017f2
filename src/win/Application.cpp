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

void TApplication::AddForm(TWindow* form) { forms_.push_back(form); }

void TApplication::RemoveForm(TWindow* form) { forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end()); }

bool TApplication::PreTranslate(MSG& msg)
{
    for (TWindow* form : forms_) {
        HWND h = form->Handle();
        if (!h || (msg.hwnd != h && !::IsChild(h, msg.hwnd))) continue;
        if (msg.message == WM_KEYDOWN && form->WantsKeyPreview()) {
            try {
                if (form->PreviewKeyDown(msg.wParam)) return true;
            } catch (...) {
                ReportException(std::current_exception());
                return true;
            }
        }
        if (form->WantsDialogKeys() && ::IsDialogMessageW(h, &msg)) return true;
        return false;
    }
    return false;
}

bool TApplication::Dispatch(MSG& msg)
{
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
