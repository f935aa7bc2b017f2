#include "shell/CompareOnce.h"

#include "common/Exception.h"
#include "common/Text.h"
#include "export/BackupRun.h"
#include "export/BackupTarget.h"
#include "export/CompareReport.h"
#include "export/FileStreams.h"
#include "export/KeyExport.h"
#include "export/LiveRegistry.h"
#include "export/RegBackup.h"
#include "store/JobStore.h"
#include "win/ErrorReporter.h"
#include "win/WinText.h"

#include <windows.h>

namespace {
// Standard output as the caller gave it (a file or a pipe): UTF-8, a line feed after each line,
// written in large pieces. Without one the lines go nowhere and the status alone tells.
class TStandardOutput {
public:
    TStandardOutput() : handle_(::GetStdHandle(STD_OUTPUT_HANDLE)) {}
    ~TStandardOutput() { Flush(); }
    TStandardOutput(const TStandardOutput&) = delete;
    TStandardOutput& operator=(const TStandardOutput&) = delete;

    void Line(std::u16string_view text)
    {
        if (!Usable()) return;
        buffer_ += Utf16ToUtf8(text);
        buffer_ += '\n';
        if (buffer_.size() >= (1u << 16)) Flush();
    }
    void Flush() noexcept
    {
        if (Usable() && !buffer_.empty()) {
            DWORD written = 0;
            ::WriteFile(handle_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &written, nullptr);
        }
        buffer_.clear();
    }

private:
    bool Usable() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle_;
    std::string buffer_;
};

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool LooksLikePath(const std::wstring& argument)
{
    if (argument.find_first_of(L"\\/:") != std::wstring::npos) return true;
    return argument.size() >= 4 && ::lstrcmpiW(argument.c_str() + argument.size() - 4, L".reg") == 0;
}

void Say(const std::u16string& text) { WriteStandardError(ToWide(text)); }
} // namespace

TCompareOnceRequest ParseCompareOnce(const std::wstring& commandLine)
{
    const TCommandSwitch compare = ParseCommandSwitch(commandLine, L"/compare");
    return {compare.wanted, compare.argument};
}

int TCompareOnce::Run(const std::wstring& argument)
{
    try {
        if (IsFile(argument)) return CompareFile(argument);
        const TJobStore store;
        if (const auto job = store.StoredName(argument)) {
            const auto file = LastBackupFile(store.SaveTo(*job), store.AddDate(*job));
            if (!file) {
                Say(FormatText(u"Auftrag „%s“: Es gibt noch keine Sicherung.", u"%s", ToU16(*job)));
                return kCompareUnreadable;
            }
            return CompareFile(*file);
        }
        if (LooksLikePath(argument)) {
            Say(FormatText(u"Die Datei „%s“ wurde nicht gefunden.", u"%s", ToU16(argument)));
            return kCompareUnreadable;
        }
        Say(FormatText(u"Es gibt weder eine Datei noch einen Auftrag „%s“.", u"%s", ToU16(argument)));
        return kCompareNoJob;
    } catch (const Exception& e) {
        Say(e.Message());
    } catch (...) {
        ReportException(std::current_exception());
    }
    return kCompareUnreadable;
}

int TCompareOnce::CompareFile(const std::wstring& path)
{
    TRegFileContents contents;
    {
        TFileSource source(path); // throws with a German message naming the file
        contents = ReadRegFile(source);
    }
    if (contents.error) {
        Say(FormatText(u"Die Datei „%s“ ist keine lesbare .reg-Datei: ", u"%s", ToU16(path)) + contents.error.Message());
        return kCompareUnreadable;
    }
    TWinLiveRegistry live(IsWow64(TKeyExportSeams{}));
    const TCompareOutcome outcome = CompareOfFile(contents).Compare(live);
    TStandardOutput out;
    ForEachCompareLine(outcome, [&out](const std::u16string& line) { out.Line(line); });
    out.Line(CompareSummary(outcome));
    return outcome.Same() ? kCompareSame : kCompareDiffers;
}
