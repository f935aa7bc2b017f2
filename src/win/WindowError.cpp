#include "win/WindowError.h"

#include "common/Text.h"
#include "win/WinText.h"

namespace {
std::u16string CodeText(DWORD code)
{
    if (code <= 0xFFFF) return IntToText(code);
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string hex = u"0x";
    for (int shift = 28; shift >= 0; shift -= 4) hex += kDigits[(code >> shift) & 0xF];
    return hex;
}

std::u16string MessageOf(std::u16string_view action, const std::wstring& api, DWORD code)
{
    std::u16string text(action);
    text += u" (";
    text += ToU16(api);
    text += u", Fehler ";
    text += CodeText(code);
    text += u").";
    return text;
}
} // namespace

EWindowError::EWindowError(std::u16string_view action, std::wstring api, DWORD code)
    : Exception(MessageOf(action, api, code)), api_(std::move(api)), code_(code)
{
}

void ThrowLastWindowError(std::u16string_view action, const wchar_t* api)
{
    const DWORD code = ::GetLastError();
    throw EWindowError(action, api, code);
}
