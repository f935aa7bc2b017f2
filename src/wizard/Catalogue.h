#pragma once
// The program catalogue without Windows: the nine category files beside the program, how one
// file is read into pairs of display name and key path, how the files are admitted into one
// running catalogue, and how key paths of the key list are compared.
//
// The files are untrusted input (anyone may edit them): every read is bounds-checked, an
// over-long line only leaves its program out, and a file is read up to kMaxFileBytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One category: its file (relative to the program folder), its index in the tree and the menu,
// the text of its tree node and the caption of its submenu.
struct TCatalogueCategory {
    std::u16string_view file;
    int index;
    std::u16string_view nodeText;
    std::u16string_view menuCaption;
};

inline constexpr int kCategoryCount = 9;
// In reading order: from the last category to the first.
inline constexpr TCatalogueCategory kCatalogueFiles[kCategoryCount] = {
    {u"keys\\tuning.ini", 8, u"Tuning", u"&Tuning"},
    {u"keys\\system.ini", 7, u"System", u"S&ystem"},
    {u"keys\\sicherheit.ini", 6, u"Sicherheit", u"&Sicherheit"},
    {u"keys\\office.ini", 5, u"Office", u"&Office"},
    {u"keys\\multimedia.ini", 4, u"Multimedia", u"M&ultimedia"},
    {u"keys\\komprimierung.ini", 3, u"Komprimierung", u"&Komprimierung"},
    {u"keys\\internet.ini", 2, u"Internet", u"&Internet"},
    {u"keys\\e-mail.ini", 1, u"E-Mail", u"&E-Mail"},
    {u"keys\\backup.ini", 0, u"Backup", u"&Backup"},
};
// The category with index i (display order).
const TCatalogueCategory& CatalogueCategory(int index);

// Limits of one file: more bytes are not read, a longer line is no program.
inline constexpr std::size_t kMaxFileBytes = 1 << 20;
inline constexpr std::size_t kMaxLineBytes = 1024;

// One pair of lines of a file, still in the file's 8-bit characters. `complete`: neither line was
// cut at kMaxLineBytes.
struct TCataloguePair {
    std::string name;
    std::string path; // empty when the file ends after the name
    bool complete = true;
};

// The lines of a file, paired: odd lines are names, even lines paths. A line ends at CR, LF or
// CR LF; a last line without an end counts; an end of line at the end of the file opens no further
// line. Every line is data (a blank line shifts the pairing).
std::vector<TCataloguePair> ParseCatalogueFile(std::string_view bytes);

// One admitted program.
struct TCatalogueEntry {
    int category;         // display index 0..8
    std::u16string name;  // shown unchanged
    std::u16string path;  // as written in the file
    int index;            // catalogue index: its path's position in the key list
};

// What loading the nine files gives. `failedFile`: the file that could not be read; loading stopped
// there, the entries before it are kept.
struct TCatalogue {
    std::vector<TCatalogueEntry> entries; // in reading order
    std::vector<std::u16string> keyList;  // position = catalogue index
    std::optional<std::u16string> failedFile;
};

struct TCatalogueSource {
    // The file's bytes (at most kMaxFileBytes), or nothing when it is missing or cannot be read.
    std::function<std::optional<std::string>(std::u16string_view file)> read;
    // The file's 8-bit text as UTF-16 (the system's ANSI code page on Windows).
    std::function<std::u16string(std::string_view text)> decode;
    // Whether the key of a full key path exists on this computer.
    std::function<bool(std::u16string_view path)> keyExists;
};

// Reads the nine files in reading order and admits every pair whose key exists, numbering the
// admitted entries from 0 across all files.
TCatalogue LoadCatalogue(const TCatalogueSource& source);

// Latin-1: each byte its own code point (the portable stand-in for the ANSI code page).
std::u16string Latin1ToUtf16(std::string_view text);

// Upper case as the key list compares: a to z and the Latin-1 letters (registry names ignore case).
std::u16string UpperKeyText(std::u16string_view text);
// Two key paths are the same when equal in upper case, each with a trailing "\" added if it lacks one.
bool SameKeyPath(std::u16string_view a, std::u16string_view b);
// The first position of `path` in `keyList`, letter case ignored, or -1.
int KeyListIndexOf(const std::vector<std::u16string>& keyList, std::u16string_view path);

// The recursive flag as the key list shows it, and what a row's "Rekursiv" text stores.
inline constexpr std::u16string_view kRecursiveYes = u"ja";
inline constexpr std::u16string_view kRecursiveNo = u"nein";
inline bool StoresRecursive(std::u16string_view text) { return text != kRecursiveNo; }

// The values of a job's Keys subkey from the key list's rows, top to bottom: paths equal without
// regard to case make one value (registry value names ignore case) at the place of the first, and
// the lower row's flag wins.
struct TKeyValue {
    std::u16string path;
    bool recursive;
    friend bool operator==(const TKeyValue&, const TKeyValue&) = default;
};
std::vector<TKeyValue> KeysToStore(const std::vector<TKeyValue>& rows);
