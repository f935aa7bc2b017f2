#include "shell/RestoreOnce.h"

#include "win/ErrorReporter.h"
#include "win/Handle.h"
#include "win/Paths.h"
#include "win/WinText.h"

#include <shellapi.h>

TRestoreOnceRequest ParseRestoreOnce(const std::wstring& commandLine)
{
    TRestoreOnceRequest request;
    int count = 0;
    UniqueLocal memory(reinterpret_cast<HLOCAL>(::CommandLineToArgvW(commandLine.c_str(), &count)));
    if (!memory || count < 2) return request;
    const auto argv = reinterpret_cast<LPWSTR*>(memory.get());
    if (::lstrcmpiW(argv[1], L"/restore") != 0) return request;
    request.wanted = true;
    if (count < 3 || argv[2][0] == L'\0') return request;
    for (int i = 3; i < count; ++i) {
        if (argv[i][0] == L'\0') return request; // an empty key names nothing
        request.keys.push_back(ToU16(argv[i]));
    }
    request.file = argv[2];
    return request;
}

int RestoreOnceStatus(const TRestoreResult& result)
{
    switch (result.end) {
    case TRestoreEnd::Restored: return kRestoreOnceDone;
    case TRestoreEnd::Undone: return kRestoreOnceUndone;
    case TRestoreEnd::UndoFailed: return kRestoreOnceUndoFailed;
    case TRestoreEnd::NotChanged: break;
    }
    return result.otherRestore ? kRestoreOnceOtherRestore : kRestoreOnceNotChanged;
}

int TRestoreOnce::Run(const TRestoreOnceRequest& request) const
{
    if (!request.file) return kRestoreOnceUsage;
    try {
        const TRestore restore(Seams, ProgramFolder(), UndoFolder());
        const TRestoreResult result = restore.Run(*request.file, request.keys);
        if (!result.undoFile.empty()) WriteStandardOutput(result.undoFile);
        WriteStandardError(result.message);
        return RestoreOnceStatus(result);
    } catch (...) {
        // Unexpected: reported on standard error; whether the keys changed is not known here.
        ReportException(std::current_exception());
    }
    return kRestoreOnceNotChanged;
}
