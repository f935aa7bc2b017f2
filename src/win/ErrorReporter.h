#pragma once
// The one place where an unexpected error reaches the user: a system-modal message box with the
// program's caption and the error's German text. The program goes on running afterwards.
// Nothing is sent anywhere and nothing is logged.
#include <windows.h>

#include <exception>
#include <functional>
#include <string>

// Message boxes go through this hook so that tests can answer them. Returns the button id.
using MessageBoxHook = std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags)>;
void SetMessageBoxHook(MessageBoxHook hook); // empty: the real MessageBoxW
int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);

// The text shown for an exception: the program's own exceptions carry German text; anything else
// is described generically.
std::wstring ExceptionText(const std::exception_ptr& error);

// Shows the error. Never throws.
void ReportException(const std::exception_ptr& error) noexcept;

// Writes the text and a line break to standard error in UTF-8, when the process has one (a run
// from the command line). Never throws.
void WriteStandardError(const std::wstring& text) noexcept;
// The same on standard output: what a command line gives its caller to use (a file's path).
void WriteStandardOutput(const std::wstring& text) noexcept;
