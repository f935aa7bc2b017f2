#include "export/BackupTarget.h"

#include "common/Text.h"
#include "export/BackupRules.h"
#include "win/WinText.h"

#include <windows.h>

std::optional<std::wstring> BackupTargetProblem(const std::wstring& target)
{
    if (const auto problem = TargetTextProblem(ToU16(target))) return ToWide(*problem);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ToWide(FormatText(u"Das Sicherungsziel „%s“ ist ein Ordner, keine Datei.", u"%s", ToU16(target)));
    return std::nullopt;
}
