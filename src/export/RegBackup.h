#pragma once
// A .reg file read whole into what it holds, for the compare, the restore and the look before an
// import: its keys with their values in the order of the file, and the keys and values it deletes.
// The file is read by the .reg parser (outside input: bounded, refused with its line at the first
// fault); a key that comes again keeps one entry, its later values added to it.
#include "export/RegCompare.h"
#include "export/RegParse.h"

#include <functional>
#include <string>
#include <vector>

struct TRegValueDeletion {
    std::u16string key;
    std::u16string name; // "" for the default value
};

struct TRegFileContents {
    std::vector<TRegKeyValues> keys;           // "[KEY]" lines with the values after them
    std::vector<std::u16string> deletedKeys;   // "[-KEY]" lines
    std::vector<TRegValueDeletion> deletedValues; // "name"=- lines
    std::size_t valueCount = 0;
    TRegParseError error; // the first fault; nothing after it is read
    bool cancelled = false;
};

// Reads the whole file. `keepGoing` is asked every few thousand events (false: stop, the contents
// say cancelled); `progress` hears the events read so far at the same times.
TRegFileContents ReadRegFile(TByteSource& source, const std::function<bool()>& keepGoing = {},
                             const std::function<void(std::size_t events)>& progress = {});

// The compare of the file's keys (its deletions play no part: a backup holds none).
TRegCompare CompareOfFile(const TRegFileContents& contents);
