#include "common/Version.h"

#include "common/Text.h"

std::u16string VersionDigits(const FileVersion& v)
{
    return IntToText(v.Major1) + u"." + IntToText(v.Major2) + IntToText(v.Minor1) + IntToText(v.Minor2);
}

std::u16string StatusVersionText(const FileVersion& v) { return u"Tessarel v" + VersionDigits(v); }

std::u16string AboutVersionText(const FileVersion& v) { return u"v" + VersionDigits(v); }
