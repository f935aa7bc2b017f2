#include "export/RegCheck.h"

#include "common/Text.h"

#include <vector>

namespace {

constexpr std::size_t kSourceBuffer = std::size_t(64) << 10;

TRegParseOptions ExportForm()
{
    TRegParseOptions options;
    options.editorExport = true;
    options.keepData = false;
    return options;
}

} // namespace

TRegExportCheck::TRegExportCheck() : parser_(ExportForm()) {}

void TRegExportCheck::Feed(const std::uint8_t* data, std::size_t size) { parser_.Feed(data, size); }

bool TRegExportCheck::Failed() const noexcept { return parser_.Failed(); }

TRegCheckResult TRegExportCheck::Finish()
{
    const TRegParseError error = parser_.Finish();
    TRegCheckResult result;
    result.complete = !error;
    result.line = error.line;
    result.reason = error.Message();
    result.brokenKey = error.brokenKey;
    return result;
}

std::u16string ExportFaultText(const TRegCheckResult& result)
{
    if (!result.brokenKey.empty())
        return FormatText(u"Der Schlüssel „%s“ enthält einen Zeilenumbruch (⏎) im Namen. Der Registrierungs-Editor schreibt "
                          u"ihn so, dass die Exportdatei nicht wieder importiert werden kann. Sichern Sie statt des "
                          u"übergeordneten Schlüssels dessen übrige Unterschlüssel einzeln.",
                          u"%s", result.brokenKey);
    return FormatText(u"Die Exportdatei ist unvollständig (%s).", u"%s", result.reason);
}

TRegCheckResult CheckRegExport(std::span<const std::uint8_t> bytes)
{
    TRegExportCheck check;
    check.Feed(bytes);
    return check.Finish();
}

TRegCheckResult CheckRegExport(TByteSource& source)
{
    TRegExportCheck check;
    std::vector<std::uint8_t> buffer(kSourceBuffer);
    while (!check.Failed()) {
        const std::size_t got = source.Read(buffer.data(), buffer.size());
        if (got == 0) break;
        check.Feed(buffer.data(), got);
    }
    return check.Finish();
}
