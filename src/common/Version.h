#pragma once
// The program's version as its file version resource holds it, and the texts made of it.
#include <string>

struct FileVersion {
    int Major1 = 0, Major2 = 0, Minor1 = 0, Minor2 = 0;
};

// "2.006" for file version 2.0.0.6: the first number, a dot, the last three run together.
std::u16string VersionDigits(const FileVersion& v);
std::u16string StatusVersionText(const FileVersion& v); // "Tessarel v2.006"
std::u16string AboutVersionText(const FileVersion& v);  // "v2.006"
