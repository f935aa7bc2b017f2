// The look before an import, against a registry made of a map: what a file's lines create,
// change and delete in their order, what an import that merges leaves alone, the count of what
// goes with a deleted key, the check after the import, and the texts with their bounds.
#include "export/ImportPreview.h"

#include "MapRegistry.h"
#include "RegBytes.h"

#include "common/Text.h"

#include <gtest/gtest.h>

namespace {
const std::u16string kKey = u"HKEY_CURRENT_USER\\Software\\Test";
const std::u16string kHeader = u"Windows Registry Editor Version 5.00\r\n\r\n";

// The registry with the root and the parent of the test's key.
MapRegistry Registry(std::map<std::u16string, std::vector<TRegValue>> keys)
{
    MapRegistry live;
    live.keys = std::move(keys);
    live.keys[u"HKEY_CURRENT_USER"];
    live.keys[u"HKEY_CURRENT_USER\\Software"];
    return live;
}

// The file's lines after the header, every key below kKey written "~".
TImportChanges ChangesOf(MapRegistry& live, std::u16string lines, std::size_t countBound = 2000)
{
    for (std::size_t at; (at = lines.find(u'~')) != std::u16string::npos;) lines.replace(at, 1, kKey);
    TImportPreview preview(live, countBound);
    const Bytes bytes = Utf16Le(kHeader + lines);
    TMemorySource source(bytes);
    const TImportRead read = ReadForImport(source, preview);
    EXPECT_FALSE(read.error) << Utf16ToUtf8(read.error.Message());
    return preview.Changes();
}

std::vector<std::u16string> Named(const std::vector<TImportItem>& items)
{
    std::vector<std::u16string> names;
    for (const TImportItem& item : items) names.push_back(item.key.substr(kKey.size()) + u":" + item.name);
    return names;
}
std::vector<std::u16string> Paths(const std::vector<std::u16string>& keys)
{
    std::vector<std::u16string> paths;
    for (const std::u16string& key : keys) paths.push_back(key.size() >= kKey.size() ? key.substr(kKey.size()) : u"!" + key);
    return paths;
}
} // namespace

// Each file against the same registry: the keys created, values added, changed and deleted, keys
// deleted with what goes with them, and the values it leaves as they are.
TEST(ImportPreview, WhatAFileChanges)
{
    using List = std::vector<std::u16string>;
    struct Case {
        const char* what;
        std::u16string lines;
        List created, added, changed, deletedValues;
        std::vector<TDeletedKey> deletedKeys;
        std::size_t unchanged;
    };
    const TDeletedKey whole{kKey, 3, 6, false};
    const Case cases[] = {
        {"an import merges: values there now and not in the file stay",
         u"[~]\r\n\"Zahl\"=dword:00000001\r\n", {}, {}, {}, {}, {}, 1},
        {"letter case of keys and names, a text without its NUL as with it",
         u"[HKEY_CURRENT_USER\\SOFTWARE\\TEST]\r\n\"ZAHL\"=dword:00000001\r\n\"Text\"=\"alt\"\r\n", {}, {}, {}, {}, {}, 2},
        {"other data, another type, a new value",
         u"[~]\r\n\"Zahl\"=dword:00000002\r\n\"Text\"=hex(2):61,00,6c,00,74,00,00,00\r\n\"Neu\"=\"x\"\r\n", {}, {u":Neu"},
         {u":Zahl", u":Text"}, {}, {}, 0},
        {"new keys with their missing parents, in the file's order",
         u"[~\\Neu\\Tief]\r\n@=\"d\"\r\n[~\\Sub]\r\n\"Neu\"=\"1\"\r\n", {u"\\Neu", u"\\Neu\\Tief"},
         {u"\\Neu\\Tief:", u"\\Sub:Neu"}, {}, {}, {}, 0},
        {"a value deleted that is there; one that is not there is no change",
         u"[~]\r\n\"Zahl\"=-\r\n\"Fehlt\"=-\r\n", {}, {}, {}, {u":Zahl"}, {}, 0},
        {"a value written twice counts once, by what it ends as",
         u"[~]\r\n\"Zahl\"=dword:00000005\r\n\"Zahl\"=dword:00000001\r\n[~]\r\n\"X\"=\"1\"\r\n\"X\"=-\r\n", {}, {}, {}, {}, {}, 1},
        {"a key deleted with all below it; a key that is not there is no change",
         u"[-~]\r\n[-~\\Fehlt]\r\n[-HKEY_CURRENT_USER\\Software\\Fehlt]\r\n", {}, {}, {}, {}, {whole}, 0},
        {"a key deleted and then one above it: it goes with the one above",
         u"[-~\\Sub\\Tief]\r\n[-~]\r\n", {}, {}, {}, {}, {whole}, 0},
        {"deleted and written again: created afresh, every value new",
         u"[-~]\r\n[~]\r\n\"Zahl\"=dword:00000001\r\n[~\\Sub\\Tief]\r\n", {u"", u"\\Sub", u"\\Sub\\Tief"}, {u":Zahl"}, {}, {},
         {whole}, 0},
        {"a key the file creates and deletes again changes nothing",
         u"[~\\Neu]\r\n\"a\"=\"b\"\r\n[-~\\Neu]\r\n", {}, {}, {}, {}, {}, 0},
        {"below a key deleted before, a deletion is no change of its own",
         u"[-~]\r\n[-~\\Sub]\r\n", {}, {}, {}, {}, {whole}, 0},
    };
    for (const Case& c : cases) {
        MapRegistry live = Registry({{kKey, {Dword(u"Zahl", 1), Text(u"Text", u"alt", false), Text(u"", u"d")}},
                                     {kKey + u"\\Sub", {Dword(u"a", 1)}},
                                     {kKey + u"\\Sub\\Tief", {Dword(u"b", 1), Dword(u"c", 1)}},
                                     {kKey + u"\\Sub2", {}}});
        const TImportChanges changes = ChangesOf(live, c.lines);
        EXPECT_EQ(Paths(changes.keysCreated), c.created) << c.what;
        EXPECT_EQ(Named(changes.valuesAdded), c.added) << c.what;
        EXPECT_EQ(Named(changes.valuesChanged), c.changed) << c.what;
        EXPECT_EQ(Named(changes.valuesDeleted), c.deletedValues) << c.what;
        EXPECT_EQ(changes.keysDeleted, c.deletedKeys) << c.what;
        EXPECT_EQ(changes.valuesUnchanged, c.unchanged) << c.what;
        EXPECT_EQ(changes.None(), c.created.empty() && c.added.empty() && c.changed.empty() && c.deletedValues.empty() &&
                                      c.deletedKeys.empty())
            << c.what;
    }
}

// What goes with a deleted key is counted up to the bound, over all deleted keys of the file.
TEST(ImportPreview, CountsBelowADeletedKeyStopAtTheBound)
{
    MapRegistry live = Registry({{kKey, {Dword(u"a", 1)}}});
    for (int i = 0; i < 10; ++i) live.keys[kKey + u"\\K" + IntToText(i)] = {Dword(u"a", 1)};
    const TImportChanges changes = ChangesOf(live, u"[-~]\r\n", 4);
    ASSERT_EQ(changes.keysDeleted.size(), 1u);
    EXPECT_TRUE(changes.keysDeleted[0].countCut);
    EXPECT_EQ(changes.keysDeleted[0].subkeys, 10u); // the key's own subkeys are all seen at once
    EXPECT_EQ(changes.keysDeleted[0].values, 4u);
}

// After the import: nothing missing when the registry shows what the file leaves; each key and
// value that is not as the file leaves it is named.
TEST(ImportPreview, TheCheckAfterTheImport)
{
    MapRegistry before = Registry({{kKey, {Dword(u"Zahl", 1), Dword(u"Alt", 1)}}, {kKey + u"\\Weg", {Dword(u"x", 1)}},
                                   {kKey + u"\\Neu", {Dword(u"x", 1)}}, {kKey + u"\\Neu\\Sub", {}}});
    TImportPreview preview(before);
    const Bytes bytes = Utf16Le(kHeader + u"[" + kKey + u"]\r\n\"Zahl\"=dword:00000002\r\n\"Alt\"=-\r\n[-" + kKey +
                                u"\\Weg]\r\n[-" + kKey + u"\\Neu]\r\n[" + kKey + u"\\Neu]\r\n@=\"d\"\r\n");
    TMemorySource source(bytes);
    ASSERT_FALSE(ReadForImport(source, preview).error);

    MapRegistry complete = Registry({{kKey, {Dword(u"zahl", 2)}}, {kKey + u"\\Neu", {Text(u"", u"d")}}});
    EXPECT_TRUE(preview.Missing(complete).empty());

    MapRegistry partial = Registry({{kKey, {Dword(u"Zahl", 1), Dword(u"Alt", 1)}},
                                    {kKey + u"\\Weg", {}},
                                    {kKey + u"\\Neu", {Text(u"", u"d"), Dword(u"x", 1)}},
                                    {kKey + u"\\Neu\\Sub", {}}});
    const std::vector<TImportItem> expected = {{kKey, u"Zahl", true},
                                               {kKey, u"Alt", true},
                                               {kKey + u"\\Neu", u"x", true},
                                               {kKey + u"\\Neu\\Sub", u"", false},
                                               {kKey + u"\\Weg", u"", false}};
    EXPECT_EQ(preview.Missing(partial), expected);

    MapRegistry none = Registry({});
    EXPECT_EQ(preview.Missing(none), (std::vector<TImportItem>{{kKey, u"", false}, {kKey + u"\\Neu", u"", false}}));
}

// A file cut off inside a value: the fault with its line; nothing after it is read.
TEST(ImportPreview, ACutFileGivesItsLine)
{
    MapRegistry live = Registry({});
    TImportPreview preview(live);
    const Bytes bytes = Utf16Le(kHeader + u"[" + kKey + u"]\r\n\"a\"=\"1\"\r\n\"b\"=hex:01,02,\\\r\n  03,0");
    TMemorySource source(bytes);
    const TImportRead read = ReadForImport(source, preview);
    ASSERT_TRUE(read.error);
    EXPECT_EQ(read.error.line, 6u); // where the data are cut
    EXPECT_EQ(preview.Changes().valuesAdded.size(), 1u);
}

// The question names the deleted keys first, lists at most the given number per kind with how
// many more there are, and names the default value as the browser does; the other texts.
TEST(ImportPreview, Texts)
{
    TImportChanges changes;
    changes.keysDeleted = {{u"HKCU\\A", 3, 12, false}, {u"HKCU\\B", 1, 1, true}, {u"HKCU\\C", 0, 0, false}};
    changes.keysCreated = {u"HKCU\\N1", u"HKCU\\N2", u"HKCU\\N3"};
    changes.valuesAdded = {{u"HKCU\\N1", u"", true}};
    changes.valuesChanged = {{u"HKCU\\X", u"Zahl", true}};
    changes.valuesUnchanged = 1;
    EXPECT_EQ(ImportQuestion(u"C:\\t\\a.reg", changes, 2),
              u"Der Import der Datei „C:\\t\\a.reg“ ändert die Registry so:\r\n\r\n"
              u"Achtung! Die Datei löscht 3 Schlüssel mit allem darin:\r\n"
              u"    HKCU\\A (mit 3 Unterschlüsseln und 12 Werten)\r\n"
              u"    HKCU\\B (mit mindestens 1 Unterschlüssel und 1 Wert)\r\n"
              u"    … und 1 weitere\r\n\r\n"
              u"Neue Schlüssel: 3\r\n    HKCU\\N1\r\n    HKCU\\N2\r\n    … und 1 weitere\r\n"
              u"Neue Werte: 1\r\n    HKCU\\N1: „(Standard)“\r\n"
              u"Geänderte Werte: 1\r\n    HKCU\\X: „Zahl“\r\n"
              u"Unverändert bleiben 1 Wert.\r\n\r\n"
              u"Soll die Datei jetzt importiert werden?");

    // A file of 100,000 new values gives a question of a few lines.
    TImportChanges many;
    many.valuesAdded.assign(100000, {u"HKCU\\K", u"v", true});
    const std::u16string question = ImportQuestion(u"x.reg", many);
    EXPECT_LT(question.size(), 400u);
    EXPECT_NE(question.find(u"Neue Werte: 100000\r\n"), std::u16string::npos);
    EXPECT_NE(question.find(u"… und 99995 weitere"), std::u16string::npos);

    TImportChanges none;
    none.valuesUnchanged = 2;
    EXPECT_EQ(ImportChangesNothing(u"x.reg", none),
              u"Der Import der Datei „x.reg“ würde nichts ändern: die Registry enthält ihre 2 Werte schon so.\r\n\r\n"
              u"Die Datei wurde nicht importiert.");
    EXPECT_EQ(ImportRefused(u"x.reg", u"Zeile 5: unvollständige Hex-Daten"),
              u"Die Datei „x.reg“ kann nicht importiert werden!\r\n\r\nZeile 5: unvollständige Hex-Daten\r\n\r\n"
              u"Sie wurde nicht an den Registry-Editor übergeben; die Registry bleibt unverändert.");
    EXPECT_EQ(ImportIncomplete(u"x.reg", {{u"HKCU\\A", u"", false}, {u"HKCU\\A", u"n", true}}),
              u"Die Datei „x.reg“ wurde nicht vollständig importiert!\r\n\r\nNicht wie in der Datei: 2\r\n"
              u"    HKCU\\A\r\n    HKCU\\A: „n“\r\n");
}
