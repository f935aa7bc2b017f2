/*
 * Checks how name and path lines become catalogue pairs, how these become entries with an index
 * into one key list, and how key paths are compared and stored. FakeComputer supplies file
 * contents and existing keys through the callbacks of its Source(), so LoadCatalogue runs without
 * disk or registry. A loading test fills files and keys first, then calls LoadCatalogue and
 * compares entries, keyList and failedFile.
 */
#include "wizard/Catalogue.h"

#include "common/Text.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

struct Pair {
    std::string name;
    std::string path;
    // False for a path cut at kMaxLineBytes; a pair whose path line is missing still counts as
    // complete, with an empty path.
    bool complete;
    friend bool operator==(const Pair&, const Pair&) = default;
};
std::vector<Pair> Parse(std::string_view bytes)
{
    std::vector<Pair> out;
    for (const TCataloguePair& p : ParseCatalogueFile(bytes)) out.push_back({p.name, p.path, p.complete});
    return out;
}

// Files by name, and the keys that exist.
struct FakeComputer {
    // A name absent here makes the load fail, while an empty string is a readable file without
    // entries.
    std::map<std::u16string, std::string> files;
    // Entries must be in upper case: the lookup puts only the asked path through UpperKeyText, so
    // a key stored in mixed case would not be found.
    std::set<std::u16string> keys;
    std::vector<std::u16string> asked;
    // The callbacks capture this, so the FakeComputer must outlive the returned source and stay
    // where it is.
    TCatalogueSource Source()
    {
        return {[this](std::u16string_view file) -> std::optional<std::string> {
                    const auto it = files.find(std::u16string(file));
                    if (it == files.end()) return std::nullopt;
                    return it->second;
                },
                Latin1ToUtf16,
                [this](std::u16string_view path) {
                    asked.emplace_back(path);
                    return keys.count(UpperKeyText(path)) > 0;
                }};
    }
    void AllFiles()
    {
        // operator[] adds an empty file where none is set and leaves existing text alone; without
        // this a load would stop at the first absent name.
        for (const TCatalogueCategory& c : kCatalogueFiles) files[std::u16string(c.file)];
    }
};

} // namespace

TEST(Catalogue, LinesArePairedWhateverTheLineEnds)
{
    struct Case {
        std::string_view bytes;
        std::vector<Pair> pairs;
    };
    const Case cases[] = {
        {"", {}},
        {"A\r\nHKEY_USERS\\a\r\n", {{"A", "HKEY_USERS\\a", true}}},
        {"A\nB\nC\nD", {{"A", "B", true}, {"C", "D", true}}},         // LF only, no end after the last line
        {"A\rB\r", {{"A", "B", true}}},                                 // CR only
        {"A\r\n\r\nB\r\nC\r\n", {{"A", "", true}, {"B", "C", true}}},  // a blank line shifts the pairing
        {"A\r\nB\r\nC\r\n", {{"A", "B", true}, {"C", "", true}}},      // odd number of lines: no path
        {"\n\r", {{"", "", true}}},                                     // LF then CR: two empty lines
        {std::string_view("N\0x\nP", 5), {{std::string("N\0x", 3), "P", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(Parse(c.bytes), c.pairs);
    }
    // One byte over the limit. The surplus x is dropped; were it a line of its own, it would pair
    // with B and leave C without a path, three pairs instead of two.
    const std::string longLine(kMaxLineBytes + 1, 'x');
    const auto cut = Parse("Name\n" + longLine + "\nB\nC\n");
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_FALSE(cut[0].complete) << "an over-long path is no program";
    EXPECT_EQ(cut[0].path.size(), kMaxLineBytes);
    EXPECT_TRUE(cut[1].complete);
    // Bytes past the limit of a file are not read.
    std::string big(kMaxFileBytes, 'a');
    // The long name line and the one-byte path "a" end exactly at the limit. Reading on would add
    // ZZZ and YYY as a second pair.
    big[kMaxFileBytes - 2] = '\n';
    EXPECT_EQ(Parse(big + "\nZZZ\nYYY\n").size(), 1u);
}

TEST(Catalogue, AdmitsExistingKeysWithIndicesRunningAcrossFilesInReadingOrder)
{
    FakeComputer pc;
    pc.AllFiles();
    // Gone is dropped because its key is not in pc.keys, and it uses up no index: Tweak One gets
    // 0, Tweak Two 1.
    pc.files[u"keys\\tuning.ini"] = "Tweak One\r\nHKEY_CURRENT_USER\\Software\\T1\r\nGone\r\nHKEY_CURRENT_USER\\Software\\None\r\n"
                                     "Tweak Two\r\nhkey_current_user\\Software\\T2\r\n";
    pc.files[u"keys\\system.ini"] = "Sys\r\nHKEY_LOCAL_MACHINE\\Software\\S\r\nEmpty path\r\n";
    // The literal is split after \xe4 because the c would otherwise be read as a further hex
    // digit. Latin1ToUtf16 turns the byte into ä.
    pc.files[u"keys\\backup.ini"] = "B\xe4" "ck\nHKEY_CURRENT_USER\\Software\\T1\n"; // the same key in another file
    pc.keys = {u"HKEY_CURRENT_USER\\SOFTWARE\\T1", u"HKEY_CURRENT_USER\\SOFTWARE\\T2", u"HKEY_LOCAL_MACHINE\\SOFTWARE\\S"};

    const TCatalogue cat = LoadCatalogue(pc.Source());
    EXPECT_FALSE(cat.failedFile);
    ASSERT_EQ(cat.entries.size(), 4u);
    struct Want {
        int category;
        std::u16string name;
        int index;
    };
    // The key already at slot 0 is admitted again as Bäck at slot 3, so duplicates across files
    // stay in keyList.
    const Want want[] = {{8, u"Tweak One", 0}, {8, u"Tweak Two", 1}, {7, u"Sys", 2}, {0, u"Bäck", 3}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cat.entries[i].category, want[i].category);
        EXPECT_EQ(cat.entries[i].name, want[i].name);
        EXPECT_EQ(cat.entries[i].index, want[i].index);
        EXPECT_EQ(cat.keyList[static_cast<std::size_t>(cat.entries[i].index)], cat.entries[i].path);
    }
    EXPECT_EQ(cat.keyList[1], u"hkey_current_user\\Software\\T2") << "the path as written in the file";
    EXPECT_EQ(KeyListIndexOf(cat.keyList, u"HKEY_CURRENT_USER\\software\\t1"), 0) << "the first occurrence";
    // A trailing backslash counts here, unlike in SameKeyPath.
    EXPECT_EQ(KeyListIndexOf(cat.keyList, u"HKEY_CURRENT_USER\\Software\\T1\\"), -1);
    for (const std::u16string& asked : pc.asked) EXPECT_FALSE(asked.empty()) << "an empty path is never tested";
}

TEST(Catalogue, AMissingFileStopsTheLoadingThere)
{
    FakeComputer pc;
    pc.files[u"keys\\tuning.ini"] = "T\nHKEY_USERS\\t\n";
    pc.files[u"keys\\system.ini"] = "S\nHKEY_USERS\\s\n";
    pc.files[u"keys\\office.ini"] = "O\nHKEY_USERS\\o\n"; // after the missing sicherheit.ini: never read
    pc.keys = {u"HKEY_USERS\\T", u"HKEY_USERS\\S", u"HKEY_USERS\\O"};
    const TCatalogue cat = LoadCatalogue(pc.Source());
    EXPECT_EQ(cat.failedFile, u"keys\\sicherheit.ini");
    EXPECT_EQ(cat.keyList, (std::vector<std::u16string>{u"HKEY_USERS\\t", u"HKEY_USERS\\s"}));

    FakeComputer none;
    const TCatalogue empty = LoadCatalogue(none.Source());
    EXPECT_EQ(empty.failedFile, u"keys\\tuning.ini");
    EXPECT_TRUE(empty.entries.empty());
}

TEST(Catalogue, CategoriesInDisplayAndReadingOrder)
{
    const char16_t* nodes[] = {u"Backup", u"E-Mail", u"Internet", u"Komprimierung", u"Multimedia",
                               u"Office", u"Sicherheit", u"System", u"Tuning"};
    for (int i = 0; i < kCategoryCount; ++i) {
        EXPECT_EQ(CatalogueCategory(i).nodeText, nodes[i]);
        EXPECT_EQ(kCatalogueFiles[kCategoryCount - 1 - i].index, i) << "read from the last category backwards";
    }
}

TEST(Catalogue, KeyPathsCompareWithoutCaseAndTrailingBackslash)
{
    struct Case {
        std::u16string_view a, b;
        bool same;
    };
    // One trailing backslash is ignored, not two; ä equals Ä, but ß is not expanded to SS.
    const Case cases[] = {
        {u"HKEY_USERS\\a", u"hkey_users\\A\\", true},
        {u"HKEY_USERS\\Grüße", u"HKEY_USERS\\GRÜSSE", false},
        {u"HKEY_USERS\\ä", u"HKEY_USERS\\Ä", true},
        {u"HKEY_USERS\\a", u"HKEY_USERS\\a\\\\", false},
        {u"HKEY_USERS", u"HKEY_USERS\\", true},
        {u"HKEY_USERS\\a", u"HKEY_USERS\\ab", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SameKeyPath(c.a, c.b), c.same) << Utf16ToUtf8(c.a) << " / " << Utf16ToUtf8(c.b);
}

TEST(Catalogue, EqualPathsMakeOneValueWithTheLowerRowsFlag)
{
    const std::vector<TKeyValue> rows = {
        {u"HKEY_USERS\\A", true}, {u"HKEY_USERS\\b", true}, {u"hkey_users\\a", false}, {u"HKEY_USERS\\a\\", true}};
    // Row 2 equals row 0 without case, so the first row's spelling and place stay and the flag
    // becomes false. The path ending in a backslash remains a value of its own, though SameKeyPath
    // would call it equal.
    EXPECT_EQ(KeysToStore(rows), (std::vector<TKeyValue>{
                                     {u"HKEY_USERS\\A", false}, {u"HKEY_USERS\\b", true}, {u"HKEY_USERS\\a\\", true}}));
    EXPECT_TRUE(KeysToStore({}).empty());
    EXPECT_TRUE(StoresRecursive(u"ja"));
    EXPECT_TRUE(StoresRecursive(u"JA?"));
    EXPECT_FALSE(StoresRecursive(u"nein"));
}
