#pragma once
// The compare of a backup with the registry now from the command line ("hivekeep.exe /compare
// <file.reg | job name>"): the differences as lines on standard output (export/CompareReport.h),
// then the summary line, and an exit status. No window, no catalogue, no lock (it works beside a
// running copy), and nothing is changed. Faults go to standard error in German.
//
// The argument is a file when a file of that name exists, else a job when a job of that name
// exists, else a file when it looks like a path (ends in ".reg" or holds "\", "/" or ":"), else an
// unknown job. A job's file is its newest backup (LastBackupFile).
#include <optional>
#include <string>

enum TCompareOnceStatus : int {
    kCompareSame = 0,       // the registry holds what the backup holds
    kCompareUnreadable = 1, // the file is missing, cannot be read or is no .reg file; or the job has no backup yet
    kCompareNoJob = 3,      // no such job (and no such file)
    kCompareUsage = 5,      // "/compare" without exactly one argument
    kCompareDiffers = 8,    // the registry differs from the backup (the lines say how)
};

struct TCompareOnceRequest {
    bool wanted = false;                 // the command line asks for a compare
    std::optional<std::wstring> argument; // empty when the command line is malformed
};
TCompareOnceRequest ParseCompareOnce(const std::wstring& commandLine);

class TCompareOnce {
public:
    // Compares and gives the exit status (TCompareOnceStatus).
    int Run(const std::wstring& argument);

private:
    int CompareFile(const std::wstring& path);
};
