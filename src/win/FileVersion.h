#pragma once
// The fixed version number of a program file's version resource.
#include "common/Version.h"

#include <string>

// The four 16-bit parts of a file's version, most significant first; left unchanged when the file
// has no version resource.
void GetFileVersion(const std::wstring& FileName, int& Major1, int& Major2, int& Minor1, int& Minor2);
// The same as one value; all parts 0 when the file has no version resource.
FileVersion FileVersionOf(const std::wstring& FileName);
