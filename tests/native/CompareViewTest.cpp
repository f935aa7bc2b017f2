// What the window "Sicherung vergleichen" shows for the outcome of a compare: the tree of the
// differing keys (chains of unchanged keys joined, children by name, letter case ignored), the
// rows of one key with the browser's texts and "—" for the side that has no value, the keys a
// selection stands for, and the progress texts.
#include "compare/CompareView.h"

#include "common/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
const std::u16string kBase = u"HKEY_CURRENT_USER\\Software\\Test";

// Type 4 with the low byte first, so the number equals low and stays within 0 to 255.
TRegValue Dword(std::u16string name, std::uint8_t low) { return {std::move(name), 4, {low, 0, 0, 0}}; }
TRegValue Text(std::u16string name, std::u16string_view text)
{
    TRegValue value{std::move(name), 1, {}};
    // UTF-16 with the low byte first: the letter a gives 61 00. The two zero bytes added after the
    // loop are the closing NUL.
    for (char16_t c : text) value.data.insert(value.data.end(), {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8)});
    value.data.insert(value.data.end(), {0, 0});
    return value;
}

TKeyDifference Key(std::u16string path, TChange change, std::vector<TValueDifference> values = {})
{
    return {std::move(path), change, std::move(values)};
}

TCompareOutcome Outcome(std::vector<TKeyDifference> keys)
{
    TCompareOutcome outcome;
    // Only keys is filled; the counters keep their defaults, which matters to Summary but not to
    // the tree or the rows.
    outcome.keys = std::move(keys);
    return outcome;
}

// The tree as text: one line per node, indented by two blanks per level.
std::string TreeText(const TCompareView& view)
{
    std::string text;
    // A lambda cannot name itself, so it is passed in as self. The written return type is needed
    // because the recursive call comes before any type could be deduced.
    const auto add = [&](const auto& self, std::size_t node, int level) -> void {
        text += std::string(static_cast<std::size_t>(level) * 2, ' ') + Utf16ToUtf8(view.Nodes()[node].text) + "\n";
        for (std::size_t child : view.Nodes()[node].children) self(self, child, level + 1);
    };
    for (std::size_t root : view.Roots()) add(add, root, 0);
    return text;
}

// Compares exactly, letter case included. On a miss the test is marked failed but goes on with
// index 0, so later failures may only follow from this one.
std::size_t NodeOf(const TCompareView& view, std::u16string_view path)
{
    for (std::size_t i = 0; i < view.Nodes().size(); ++i)
        if (view.Nodes()[i].path == path) return i;
    ADD_FAILURE() << "no node " << Utf16ToUtf8(path);
    return 0;
}
} // namespace

TEST(CompareView, TheTreeStartsWhereTheDifferencesAreAndMarksEachKey)
{
    struct Case {
        const char* what;
        std::vector<TKeyDifference> keys;
        std::string tree;
    };
    // Only the unchanged chain above the first branch or differing key is joined into one root
    // line. In the first case K itself differs, so the root ends at Test; in the second K is
    // unchanged and joins it. Tief is unchanged too but lies below K and keeps its own line
    // without a mark.
    const std::u16string k = kBase + u"\\K";
    const Case cases[] = {
        {"a changed key with keys added and removed below it, one two levels down",
         {Key(k, TChange::Changed), Key(k + u"\\Neu", TChange::Added), Key(k + u"\\Alt", TChange::Removed),
          Key(k + u"\\Tief\\Unter", TChange::Added)},
         "HKEY_CURRENT_USER\\Software\\Test\n  K [geändert]\n    Alt [entfernt]\n    Neu [neu]\n    Tief\n      Unter [neu]\n"},
        {"unchanged keys shown for the two keys below them",
         {Key(k + u"\\b", TChange::Removed), Key(k + u"\\A", TChange::Changed)},
         "HKEY_CURRENT_USER\\Software\\Test\\K\n  A [geändert]\n  b [entfernt]\n"},
        {"keys of two roots",
         {Key(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\X", TChange::Changed), Key(k, TChange::Added)},
         "HKEY_CURRENT_USER\\Software\\Test\n  K [neu]\nHKEY_LOCAL_MACHINE\\SOFTWARE\n  X [geändert]\n"},
        {"one path in two letter cases is one key",
         {Key(k + u"\\Sub", TChange::Changed), Key(k + u"\\SUB\\Unter", TChange::Added)},
         "HKEY_CURRENT_USER\\Software\\Test\\K\n  Sub [geändert]\n    Unter [neu]\n"},
        {"no differences", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TCompareView view(Outcome(c.keys));
        EXPECT_EQ(TreeText(view), c.tree);
        // Every differing key has its node, and its node knows it.
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            bool found = false;
            // node.key is the position in the list as given, although the nodes are sorted by
            // name. The paths are compared without case because a node may spell a parent
            // differently: SUB\Unter hangs below Sub.
            for (const TCompareNode& node : view.Nodes())
                if (node.key == i) found = SameRegName(node.path, c.keys[i].path) && node.change == c.keys[i].change;
            EXPECT_TRUE(found) << "key " << i;
        }
    }
}

TEST(CompareView, RowsShowBothSidesInTheBrowsersTexts)
{
    const std::u16string k = kBase + u"\\K";
    // An eight-byte number is listed byte by byte, so the lowest byte, the one that differs, comes
    // first.
    TRegValue qwordBefore{u"Groß", 11, {1, 0, 0, 0, 0, 0, 0, 0}};
    TRegValue qwordNow{u"Groß", 11, {2, 0, 0, 0, 0, 0, 0, 0}};
    // The outcome is a temporary, gone after this statement, so the view must hold its own data
    // for the later Rows calls.
    const TCompareView view(Outcome({Key(k, TChange::Changed,
                                         {{u"Zahl", TChange::Changed, Dword(u"Zahl", 1), Dword(u"Zahl", 7)},
                                          {u"", TChange::Changed, Text(u"", u"alt"), Text(u"", u"neu")},
                                          {u"Art", TChange::Changed, Dword(u"Art", 1), Text(u"Art", u"1")},
                                          {u"Weg", TChange::Removed, Text(u"Weg", u"x"), std::nullopt},
                                          {u"Dazu", TChange::Added, std::nullopt, Text(u"Dazu", u"")},
                                          {u"Groß", TChange::Changed, qwordBefore, qwordNow}}),
                                     Key(k + u"\\Leer", TChange::Added)}));
    // Rows keep the order of the differences. For Art both data cells read 1, and only the type
    // column shows the change. Dazu now has an empty text, which must stay distinct from the dash
    // of an absent value.
    const std::vector<TCompareRow> expected = {
        {u"Zahl [geändert]", u"Integer", u"1", u"7", TChange::Changed},
        {u"(Standard) [geändert]", u"String", u"alt", u"neu", TChange::Changed},
        {u"Art [geändert]", u"Integer → String", u"1", u"1", TChange::Changed},
        {u"Weg [entfernt]", u"String", u"x", u"—", TChange::Removed},
        {u"Dazu [neu]", u"String", u"—", u"", TChange::Added},
        {u"Groß [geändert]", u"QWord", u"01,00,00,00,00,00,00,00", u"02,00,00,00,00,00,00,00", TChange::Changed},
    };
    EXPECT_EQ(view.Rows(NodeOf(view, k)), expected);
    EXPECT_TRUE(view.Rows(NodeOf(view, k + u"\\Leer")).empty()) << "an added key without values";
    EXPECT_TRUE(view.Rows(view.Nodes().size()).empty()) << "no such node";
}

TEST(CompareView, AKeyShownForWhatIsBelowItListsNoValues)
{
    const std::u16string k = kBase + u"\\K";
    const TCompareView view(Outcome({Key(k + u"\\A", TChange::Added, {{u"v", TChange::Added, std::nullopt, Dword(u"v", 1)}}),
                                     Key(k + u"\\B", TChange::Removed)}));
    // K has a node only because A and B differ; it carries no difference of its own and so no
    // rows.
    EXPECT_TRUE(view.Rows(NodeOf(view, k)).empty());
    EXPECT_EQ(view.Rows(NodeOf(view, k + u"\\A")).size(), 1u);
}

TEST(CompareView, ASelectionStandsForTheDifferingKeysAtAndBelowIt)
{
    const std::u16string k = kBase + u"\\K";
    const TCompareView view(Outcome({Key(k + u"\\B", TChange::Changed), Key(k + u"\\A\\X", TChange::Added),
                                     Key(k + u"\\A", TChange::Changed), Key(u"HKEY_USERS\\Z", TChange::Removed)}));
    // Sorted as in the tree, parent before child, although B was given first and A after its own
    // subkey. K is unchanged and left out, and so is Z under the other root.
    EXPECT_EQ(view.KeysBelow(NodeOf(view, k)), (std::vector<std::u16string>{k + u"\\A", k + u"\\A\\X", k + u"\\B"}));
    EXPECT_EQ(view.KeysBelow(NodeOf(view, k + u"\\A\\X")), (std::vector<std::u16string>{k + u"\\A\\X"}));
    EXPECT_TRUE(view.KeysBelow(view.Nodes().size()).empty());
}

TEST(CompareView, LongDataIsCutAndTypesWithoutATextShowTheirBytes)
{
    TRegValue binary{u"b", 3, std::vector<std::uint8_t>(5000, 0xAB)};
    const TValueCells cells = CompareValueCells(binary);
    EXPECT_EQ(cells.type, u"Binary");
    // 5000 bytes at two digits each with commas between would make 14999 characters; 2000 are kept
    // and the ellipsis is the last.
    EXPECT_EQ(cells.data.size(), 2001u);
    EXPECT_EQ(cells.data.back(), u'…');
    EXPECT_EQ(CompareValueCells({u"n", 0, {1, 2}}).data, u"01,02") << "REG_NONE with data";
    EXPECT_EQ(CompareValueCells({u"u", 99, {0xFF}}).type, u"Typ 99");
    EXPECT_EQ(CompareValueCells(Text(u"t", u"")).data, u"") << "an empty text stays empty";
}

TEST(CompareView, ProgressAndSummaryTexts)
{
    // Dots go in from the right after every three digits, so 999 stays bare and 1000 is the first
    // to get one.
    const std::pair<std::size_t, std::u16string> numbers[] = {{0, u"0"}, {999, u"999"}, {1000, u"1.000"}, {12288, u"12.288"},
                                                             {1234567, u"1.234.567"}};
    for (const auto& [value, text] : numbers) EXPECT_EQ(GroupedNumber(value), text);
    EXPECT_EQ(ReadingText(12288), u"Lese Sicherung… 12.288 Einträge");
    EXPECT_EQ(ComparingText(12, 1040), u"Vergleiche… Schlüssel 12 von 1.040");
    TCompareOutcome outcome = Outcome({Key(kBase, TChange::Changed)});
    // Summary reads the counters: the key here lists no value differences, and still 2 Werte
    // appear.
    outcome.keysChanged = 1;
    outcome.valuesChanged = 2;
    EXPECT_EQ(TCompareView(outcome).Summary(), u"1 Schlüssel und 2 Werte geändert");
    EXPECT_EQ(TCompareView(TCompareOutcome{}).Summary(), u"Keine Unterschiede");
}
