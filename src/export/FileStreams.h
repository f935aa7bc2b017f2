#pragma once
// Files of a backup run on the Windows file API: an export read by the merge, the merged file
// written by it, and the steps that put a finished export in place of the previous backup.
#include "export/RegMerge.h"
#include "win/Handle.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

class TFileSource : public TByteSource {
public:
    // Throws Exception (German message naming the file) when the file cannot be opened.
    // `besideItsWriter`: the file is read while the one who writes it still holds it open
    // (a TFileSink that has written everything and is flushing it to the disk).
    explicit TFileSource(const std::wstring& path, bool besideItsWriter = false);
    std::size_t Read(std::uint8_t* buffer, std::size_t size) override;

private:
    std::wstring path_;
    UniqueFile file_;
};

class TFileSink : public TByteSink {
public:
    // Creates the file, replacing one of that name; throws Exception when it cannot. It may be read
    // meanwhile (TFileSource beside its writer), never written by another.
    explicit TFileSink(const std::wstring& path);
    void Write(const std::uint8_t* data, std::size_t size) override;
    // Writes the file through to the disk and closes it.
    void Commit();

private:
    std::wstring path_;
    UniqueFile file_;
};

bool FileExists(const std::wstring& path);
// Deletes the file; one that does not exist, or cannot be deleted, is left as it is.
void DeleteFileQuietly(const std::wstring& path);
// Deletes the file when it ends, unless it was kept: a new export that was not put in place.
class TUnkeptFile {
public:
    explicit TUnkeptFile(std::wstring path) : path_(std::move(path)) {}
    ~TUnkeptFile()
    {
        if (!kept_) DeleteFileQuietly(path_);
    }
    TUnkeptFile(const TUnkeptFile&) = delete;
    TUnkeptFile& operator=(const TUnkeptFile&) = delete;
    void Keep() { kept_ = true; }

private:
    std::wstring path_;
    bool kept_ = false;
};
// Puts a complete new export in place of the target in one step: the target is either the old
// file or the new one, never a part of either. The new file is written through to the disk first.
bool ReplaceTarget(const std::wstring& newFile, const std::wstring& target);

// An export counts only when it is complete: the editor exits 0 even after a write it could not
// finish (a full drive), leaving a file cut off anywhere. Nothing when the export is complete; an
// empty text when there is no file (the editor found no such key or could not read it); else why
// it does not count (German; ExportFaultText).
std::optional<std::wstring> ExportFileProblem(const std::wstring& path);

// The user's temporary folder with a trailing delimiter: %temp% expanded, trimmed, in its long
// form, if that is an existing folder; otherwise "c:\".
std::wstring TempFolder();
