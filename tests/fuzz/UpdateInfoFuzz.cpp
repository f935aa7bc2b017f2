// libFuzzer target for the reading of "update.ini". The first byte chooses the installed version
// (its low bits) and whether the rest is a whole answer (bit 7 clear) or the lines of an answer
// built around a data block whose version and size come from the input (bit 7 set).
//
// Whatever the answer: the result is one of the three outcomes and its labels agree with it (the
// installed version always shown, a failure with its reason), a newer version really has the
// greater number, and an answer with data that does not fail has a size that is a number of
// kilobytes. A built data block is read back exactly as it was written. The same text as an
// update server address gives either the built-in address or an http(s) address without trailing
// slashes.
#include "common/Text.h"
#include "update/UpdateRules.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void Require(bool condition)
{
    if (!condition) std::abort();
}

bool IsVersionText(const std::u16string& text)
{
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    return text.size() == 5 && digit(text[0]) && text[1] == u'.' && digit(text[2]) && digit(text[3]) && digit(text[4]);
}

void CheckResult(const std::u16string& answer, const FileVersion& installed)
{
    const TUpdateCheckResult r = EvaluateUpdateAnswer(answer, installed);
    const std::u16string failed(kUpdateFailedText);
    Require(r.Installed == VersionDigits(installed));
    if (r.Outcome == TUpdateOutcome::Failed) {
        Require(r.Available == failed && r.Size == failed && r.Kilobytes == 0);
        Require(r.Problem == kUpdateIncompleteText || r.Problem == kUpdateMalformedText);
        return;
    }
    Require(r.Problem.empty());
    Require(IsVersionText(r.Available));
    const TUpdateInfo info = GetUpdateInfo(answer, installed); // no failure where the check did not fail
    Require(r.Size == info.NetVersionSize);
    if (!HasUpdateData(answer)) {
        Require(r.Outcome == TUpdateOutcome::Current && r.Available == r.Installed && r.Size == u"0");
        return;
    }
    const auto mine = InstalledVersionNumber(info.ThisVersion);
    const auto theirs = AvailableVersionNumber(info.NetVersion);
    Require(mine && theirs);
    Require((r.Outcome == TUpdateOutcome::Newer) == (*mine < *theirs));
    // A version is offered only with a size the download can use.
    Require(r.Kilobytes == DownloadKilobytes(r.Size));
    Require(r.Kilobytes >= 0 && IntToText(r.Kilobytes).size() <= r.Size.size());
}

void CheckServer(const std::u16string& setting)
{
    const std::u16string builtIn = u"https://update.example";
    const std::u16string base = UpdateServerBase(setting, builtIn);
    Require(!base.empty() && base.back() != u'/');
    if (base == builtIn) return;
    std::u16string lower = base.substr(0, 8);
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    const std::size_t scheme = lower.rfind(u"https://", 0) == 0 ? 8 : lower.rfind(u"http://", 0) == 0 ? 7 : 0;
    Require(scheme != 0 && base.size() > scheme && base[scheme] != u'/');
    for (char16_t c : base) Require(c > u' ' && c != 0x7F);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const FileVersion installed{(mode >> 4) & 7, mode & 1, (mode >> 1) & 1, (mode >> 2) & 3};
    const std::u16string text = Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    if (!(mode & 0x80)) {
        CheckResult(text, installed);
        CheckServer(text);
        return 0;
    }
    // Built: the input's first four characters as version digits, the rest up to a line break as
    // the size text, around lines of the input before the data.
    std::u16string version;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!version.empty()) version += u'.';
        version += i < text.size() && text[i] >= u'0' && text[i] <= u'9' ? text[i] : u'0';
    }
    std::u16string sizeText = text.size() > 4 ? text.substr(4) : u"";
    sizeText = sizeText.substr(0, sizeText.find_first_of(u"\r\n"));
    const std::u16string answer = u"[info]\nx\n[data full]\nversion=" + version + u"\nsize=" + sizeText + u"\n";
    const TUpdateInfo info = GetUpdateInfo(answer, installed);
    Require(info.NetVersion == version && info.NetVersionSize == sizeText);
    CheckResult(answer, installed);
    return 0;
}
