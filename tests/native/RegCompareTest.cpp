// The compare of a backup with the registry now, against a registry made of a map: which keys
// and values count as added, removed and changed, letter case, text values as a .reg file carries
// them, keys added below, the counts and the summary line.
#include "export/RegBackup.h"
#include "export/RegCompare.h"

#include "MapRegistry.h"
#include "RegBytes.h"

#include "common/Text.h"

#include <gtest/gtest.h>

#include <map>

namespace {
struct Line {
    std::u16string path;
    TChange change;
    std::vector<std::pair<std::u16string, TChange>> values;
    bool operator==(const Line&) const = default;
};

std::vector<Line> Lines(const TCompareOutcome& outcome)
{
    std::vector<Line> lines;
    for (const TKeyDifference& key : outcome.keys) {
        Line line{key.path, key.change, {}};
        for (const TValueDifference& value : key.values) line.values.emplace_back(value.name, value.change);
        lines.push_back(std::move(line));
    }
    return lines;
}

const std::u16string kRoot = u"HKEY_CURRENT_USER\\Software\\Test";
} // namespace

TEST(RegCompare, AnUnchangedRegistryMatchesItsBackup)
{
    MapRegistry live;
    live.keys[kRoot] = {Dword(u"Zahl", 1), Text(u"", u"Standard")};
    live.keys[kRoot + u"\\Sub"] = {};
    TRegCompare compare;
    compare.AddBackupKey({kRoot, {Text(u"", u"Standard"), Dword(u"zahl", 1)}}); // another order, another case
    compare.AddBackupKey({u"hkey_current_user\\software\\test\\SUB", {}});
    const TCompareOutcome outcome = compare.Compare(live);
    EXPECT_TRUE(outcome.Same());
    EXPECT_EQ(outcome.valuesCompared, 2u);
    EXPECT_EQ(CompareSummary(outcome), u"Keine Unterschiede");
}

TEST(RegCompare, EachKindOfDifferenceIsFoundOnce)
{
    MapRegistry live;
    live.keys[kRoot] = {Dword(u"Gleich", 1), Dword(u"Anders", 2), Text(u"Typ", u"1"), Dword(u"Neu", 5)};
    live.keys[kRoot + u"\\Geblieben"] = {Text(u"T", u"x")};
    live.keys[kRoot + u"\\Dazu"] = {Dword(u"D", 1)};
    live.keys[kRoot + u"\\Dazu\\Tiefer"] = {};
    TRegCompare compare;
    compare.AddBackupKey({kRoot, {Dword(u"Gleich", 1), Dword(u"Anders", 1), Dword(u"Typ", 1), Dword(u"Weg", 3)}});
    compare.AddBackupKey({kRoot + u"\\Geblieben", {Text(u"T", u"x")}});
    compare.AddBackupKey({kRoot + u"\\Entfernt", {Dword(u"E", 1), Dword(u"F", 2)}});
    const TCompareOutcome outcome = compare.Compare(live);
    const std::vector<Line> expected = {
        {kRoot, TChange::Changed,
         {{u"Anders", TChange::Changed}, {u"Typ", TChange::Changed}, {u"Weg", TChange::Removed}, {u"Neu", TChange::Added}}},
        {kRoot + u"\\Dazu", TChange::Added, {{u"D", TChange::Added}}},
        {kRoot + u"\\Dazu\\Tiefer", TChange::Added, {}},
        {kRoot + u"\\Entfernt", TChange::Removed, {{u"E", TChange::Removed}, {u"F", TChange::Removed}}},
    };
    EXPECT_EQ(Lines(outcome), expected);
    EXPECT_EQ(outcome.keysAdded, 2u);
    EXPECT_EQ(outcome.keysRemoved, 1u);
    EXPECT_EQ(outcome.keysChanged, 1u);
    EXPECT_EQ(outcome.valuesAdded, 2u);
    EXPECT_EQ(outcome.valuesRemoved, 3u);
    EXPECT_EQ(outcome.valuesChanged, 2u);
    EXPECT_EQ(CompareSummary(outcome), u"4 Schlüssel und 7 Werte geändert");
    // Both sides of a changed value are at hand for showing them side by side.
    const TValueDifference& changed = outcome.keys[0].values[0];
    EXPECT_EQ(changed.backup, Dword(u"Anders", 1));
    EXPECT_EQ(changed.now, Dword(u"Anders", 2));
}

// A text value is compared as a .reg file carries it: up to its first NUL, with one NUL.
TEST(RegCompare, TextValuesAreComparedAsTheFileCarriesThem)
{
    struct Case {
        const char* what;
        TRegValue now;
        bool differs;
    };
    const TRegValue backup = Text(u"T", u"abc");
    TRegValue inner = Text(u"T", u"abc\0xyz");
    TRegValue expand = Text(u"T", u"abc");
    expand.type = 2;
    const Case cases[] = {
        {"without its final NUL", Text(u"T", u"abc", false), false},
        {"a NUL inside", inner, false},
        {"other text", Text(u"T", u"abd"), true},
        {"an expandable text", expand, true},
        {"more NULs after", [] { TRegValue v = Text(u"T", u"abc"); v.data.insert(v.data.end(), {0, 0, 0, 0}); return v; }(), false},
    };
    for (const Case& c : cases) {
        MapRegistry live;
        live.keys[kRoot] = {c.now};
        TRegCompare compare;
        compare.AddBackupKey({kRoot, {backup}});
        EXPECT_EQ(!compare.Compare(live).Same(), c.differs) << c.what;
    }
}

TEST(RegCompare, CancelledAndProgress)
{
    MapRegistry live;
    TRegCompare compare;
    for (int i = 0; i < 5; ++i) {
        const std::u16string path = kRoot + u"\\" + IntToText(i);
        live.keys[path] = {Dword(u"v", 1)};
        compare.AddBackupKey({path, {Dword(u"v", 1)}});
    }
    std::vector<std::size_t> done;
    int asked = 0;
    const TCompareOutcome outcome =
        compare.Compare(live, [&] { return ++asked <= 3; }, [&](std::size_t d, std::size_t total) {
            EXPECT_EQ(total, 5u);
            done.push_back(d);
        });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.Same());
    EXPECT_EQ(done, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(CompareSummary(outcome), u"Abgebrochen");

    // A cancel also stops the reading of a large subtree added since the backup.
    MapRegistry grown;
    grown.keys[kRoot] = {};
    for (int i = 0; i < 50; ++i) grown.keys[kRoot + u"\\Neu" + IntToText(i)] = {Dword(u"v", 1)};
    TRegCompare one;
    one.AddBackupKey({kRoot, {}});
    asked = 0;
    const TCompareOutcome stopped = one.Compare(grown, [&] { return ++asked <= 10; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_LT(stopped.keys.size(), 10u);
}

// A file read whole: a key that comes again is one key, deletions are kept apart, a cut file is
// refused with its line and keeps what came before.
TEST(RegFile, KeysValuesAndDeletionsOfAFile)
{
    const Bytes file = Utf16Le(u"Windows Registry Editor Version 5.00\r\n\r\n"
                               u"[HKEY_CURRENT_USER\\Software\\Test]\r\n\"A\"=dword:00000001\r\n\r\n"
                               u"[-HKEY_CURRENT_USER\\Software\\Test\\Alt]\r\n\r\n"
                               u"[hkey_current_user\\software\\TEST]\r\n\"B\"=\"x\"\r\n\"C\"=-\r\n\r\n");
    TMemorySource source(file, 7);
    const TRegFileContents contents = ReadRegFile(source);
    ASSERT_FALSE(contents.error) << Utf16ToUtf8(contents.error.Message());
    ASSERT_EQ(contents.keys.size(), 1u);
    EXPECT_EQ(contents.keys[0].path, u"HKEY_CURRENT_USER\\Software\\Test");
    EXPECT_EQ(contents.keys[0].values, (std::vector<TRegValue>{Dword(u"A", 1), Text(u"B", u"x")}));
    EXPECT_EQ(contents.valueCount, 2u);
    EXPECT_EQ(contents.deletedKeys, std::vector<std::u16string>{u"HKEY_CURRENT_USER\\Software\\Test\\Alt"});
    ASSERT_EQ(contents.deletedValues.size(), 1u);
    EXPECT_EQ(contents.deletedValues[0].name, u"C");

    const Bytes cut = Utf16Le(u"Windows Registry Editor Version 5.00\r\n\r\n"
                              u"[HKEY_CURRENT_USER\\Software\\Test]\r\n\"A\"=dword:00000001\r\n\"B\"=hex:01,02,\\\r\n  03,");
    TMemorySource cutSource(cut);
    const TRegFileContents partial = ReadRegFile(cutSource);
    EXPECT_TRUE(partial.error);
    EXPECT_EQ(partial.error.line, 6u);
    EXPECT_EQ(partial.valueCount, 1u);
}
