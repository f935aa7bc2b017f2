// The rules of an exact restore: which keys a file restores, what the registry holds afterwards,
// and the names of the undo files.
#include "export/RestoreRules.h"

#include "RegBytes.h"
#include "common/Text.h"

#include <gtest/gtest.h>

namespace {

// Parses a .reg text given as a literal. A parse error is reported with EXPECT, since ASSERT
// cannot be used in a function that returns a value, so the caller still goes on with whatever was
// read.
TRegFileContents Read(std::u16string_view text)
{
    const Bytes bytes = Utf16Le(text);
    // The bytes are a local declared before the source, so they outlive it while the parser reads.
    TMemorySource source(bytes);
    TRegFileContents contents = ReadRegFile(source);
    EXPECT_FALSE(contents.error) << Utf16ToUtf8(contents.error.Message());
    return contents;
}

// Keeps the order of the keys, so comparisons against the result also check the sequence in which
// a plan lists them.
std::vector<std::u16string> Paths(const std::vector<TRegKeyValues>& keys)
{
    std::vector<std::u16string> paths;
    for (const auto& key : keys) paths.push_back(key.path);
    return paths;
}

using Keys = std::vector<std::u16string>;

// A backup of two job keys, the second with a subkey, and a key of another backup's below a third
// root that is never touched.
const std::u16string kBackup = u"Windows Registry Editor Version 5.00\r\n\r\n"
                               u"[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"1\"\r\n\r\n"
                               u"[HKEY_CURRENT_USER\\A\\Sub]\r\n\"y\"=dword:00000002\r\n\r\n"
                               u"[HKEY_CURRENT_USER\\B\\C]\r\n\r\n"
                               u"[HKEY_CURRENT_USER\\B\\C\\D\\E]\r\n@=\"tief\"\r\n\r\n";

} // namespace

// A top key is one with no other key of the file above it. A\Sub lies below A and drops out, while
// B\C stays because the file has no entry for B itself.
TEST(RestoreRules, TheTopKeysOfAFileAreRestoredWithEverythingTheFileHoldsBelowThem)
{
    const TRegFileContents contents = Read(kBackup);
    EXPECT_EQ(RestoreTopKeys(contents), (Keys{u"HKEY_CURRENT_USER\\A", u"HKEY_CURRENT_USER\\B\\C"}));

    // An empty choice stands for all top keys of the file.
    const TKeyRestorePlan all = PlanKeyRestore(contents, {});
    // A refused plan has empty lists, so the test stops here before it reaches written.back() and
    // written[0].
    ASSERT_FALSE(all.problem);
    EXPECT_EQ(all.keys, (Keys{u"HKEY_CURRENT_USER\\A", u"HKEY_CURRENT_USER\\B\\C"}));
    // The key on the way to E that the file does not name is created by the import, without values.
    EXPECT_EQ(Paths(all.written), (Keys{u"HKEY_CURRENT_USER\\A", u"HKEY_CURRENT_USER\\A\\Sub", u"HKEY_CURRENT_USER\\B\\C",
                                        u"HKEY_CURRENT_USER\\B\\C\\D\\E", u"HKEY_CURRENT_USER\\B\\C\\D"}));
    // The last entry is B\C\D, which comes after the four keys the file names and not in path
    // order.
    EXPECT_TRUE(all.written.back().values.empty());
    // Only "x" belongs to A; "y" is listed with the separate entry for A\Sub.
    EXPECT_EQ(all.written[0].values.size(), 1u);
    EXPECT_TRUE(all.deleted.empty());

    // Chosen keys in any letter case: a subkey alone, and a key below another chosen one that is
    // restored with it.
    const TKeyRestorePlan sub = PlanKeyRestore(contents, {u"hkey_current_user\\a\\SUB"});
    ASSERT_FALSE(sub.problem);
    // The plan's keys keep the caller's spelling, while the written keys below take the spelling
    // of the file.
    EXPECT_EQ(sub.keys, Keys{u"hkey_current_user\\a\\SUB"});
    EXPECT_EQ(Paths(sub.written), Keys{u"HKEY_CURRENT_USER\\A\\Sub"});
    const TKeyRestorePlan nested = PlanKeyRestore(contents, {u"HKEY_CURRENT_USER\\A\\Sub", u"HKEY_CURRENT_USER\\A", u"HKEY_CURRENT_USER\\a"});
    // Three choices shrink to one: A\Sub is covered by A, and the second A differs only in letter
    // case. The written list then holds A and A\Sub once each.
    EXPECT_EQ(nested.keys, Keys{u"HKEY_CURRENT_USER\\A"});
    EXPECT_EQ(nested.written.size(), 2u);
}

// Two kinds of refusal are told apart by their messages: a path the file has no entry for, and a
// path whose form is not accepted, such as one with a trailing backslash or a shortened root name.
TEST(RestoreRules, OnlyKeysTheFileHoldsOrDeletesAreRestored)
{
    const TRegFileContents contents = Read(kBackup);
    struct Refusal {
        std::u16string key;
        std::u16string message;
    };
    for (const Refusal& r : std::vector<Refusal>{
             // The parent of a backup's key, a key beside it, one the file creates on the way only.
             {u"HKEY_CURRENT_USER", u"Der Schlüssel „HKEY_CURRENT_USER“ ist nicht in der Datei enthalten."},
             {u"HKEY_CURRENT_USER\\B", u"Der Schlüssel „HKEY_CURRENT_USER\\B“ ist nicht in der Datei enthalten."},
             {u"HKEY_CURRENT_USER\\B\\C\\D", u"Der Schlüssel „HKEY_CURRENT_USER\\B\\C\\D“ ist nicht in der Datei enthalten."},
             {u"HKEY_CURRENT_USER\\A\\", u"Der Pfad „HKEY_CURRENT_USER\\A\\“ endet mit einem umgekehrten Schrägstrich und kann dem "
                                        u"Registrierungs-Editor nicht übergeben werden."},
             {u"HKCU\\A", u"Der Schlüsselpfad „HKCU\\A“ beginnt nicht mit dem vollen Namen eines Stammschlüssels (HKEY_CLASSES_ROOT, "
                          u"HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS oder HKEY_CURRENT_CONFIG)."},
         }) {
        // Each bad key is asked for together with A, which could be restored alone. One bad key
        // refuses the whole request.
        const TKeyRestorePlan plan = PlanKeyRestore(contents, {u"HKEY_CURRENT_USER\\A", r.key});
        // The message is dereferenced next, so a plan without a problem has to end the test here.
        ASSERT_TRUE(plan.problem) << Utf16ToUtf8(r.key);
        EXPECT_EQ(*plan.problem, r.message);
        // All three lists stay empty, so a caller cannot carry out half of a refused plan.
        EXPECT_TRUE(plan.keys.empty() && plan.written.empty() && plan.deleted.empty());
    }
    // A file with only the header line has no top keys, and asking for everything is then a
    // problem and not an empty plan.
    EXPECT_EQ(*PlanKeyRestore(Read(u"Windows Registry Editor Version 5.00\r\n\r\n"), {}).problem, u"Die Datei enthält keine Schlüssel.");
}

// An undo file holds the keys that existed as exports and those that did not as deletions.
TEST(RestoreRules, AKeyTheFileOnlyDeletesIsLeftDeleted)
{
    // Neu stands alone as a deletion and counts as a top key. A\Weg is a deletion below A, so it
    // is no top key of its own.
    const TRegFileContents contents = Read(u"Windows Registry Editor Version 5.00\r\n\r\n"
                                           u"[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"1\"\r\n\r\n"
                                           u"[-HKEY_CURRENT_USER\\Neu]\r\n\r\n"
                                           u"[-HKEY_CURRENT_USER\\A\\Weg]\r\n\r\n");
    EXPECT_EQ(RestoreTopKeys(contents), (Keys{u"HKEY_CURRENT_USER\\A", u"HKEY_CURRENT_USER\\Neu"}));
    const TKeyRestorePlan plan = PlanKeyRestore(contents, {});
    EXPECT_EQ(plan.keys, (Keys{u"HKEY_CURRENT_USER\\A", u"HKEY_CURRENT_USER\\Neu"}));
    // A\Weg appears neither here nor among the deletions: it belongs to the restore of A, and the
    // file holds no content for it.
    EXPECT_EQ(Paths(plan.written), Keys{u"HKEY_CURRENT_USER\\A"});
    EXPECT_EQ(plan.deleted, Keys{u"HKEY_CURRENT_USER\\Neu"});
}

// Names are built and then parsed back, so the writer and the reader of the time stamp are held to
// the same format.
TEST(RestoreRules, UndoFilesAreNamedByTheirTimeAndFirstKey)
{
    // Hour, minute and second have one digit each, which shows that they are padded: 09-05-07.
    TLocalTime time;
    time.Date = {2026, 12, 8};
    time.Hour = 9;
    time.Minute = 5;
    time.Second = 7;
    struct Case {
        std::u16string key;
        std::size_t more;
        std::u16string name;
    };
    // Characters not allowed in file names, and the tab, become underscores, and further keys are
    // counted as "(+2)". The key part is cut at 120 units: HKEY_CURRENT_USER_ takes 18, which
    // leaves 102 of the 200 x. In the last row the emoji begins at unit 120 and is kept whole, so
    // that part has 121 units and only the z is lost.
    for (const Case& c : std::vector<Case>{
             {u"HKEY_CURRENT_USER\\Software\\Beispiel", 0, u"2026-12-08 09-05-07 HKEY_CURRENT_USER_Software_Beispiel.reg"},
             {u"HKEY_CURRENT_USER\\a/b:c*d?e\"f<g>h|i\tj", 2, u"2026-12-08 09-05-07 HKEY_CURRENT_USER_a_b_c_d_e_f_g_h_i_j (+2).reg"},
             {u"HKEY_CURRENT_USER\\" + std::u16string(200, u'x'), 0,
              u"2026-12-08 09-05-07 HKEY_CURRENT_USER_" + std::u16string(102, u'x') + u".reg"},
             // A cut never splits a surrogate pair.
             {std::u16string(119, u'k') + u"😀z", 0, u"2026-12-08 09-05-07 " + std::u16string(119, u'k') + u"😀.reg"},
         }) {
        EXPECT_EQ(UndoFileName(time, c.key, c.more), c.name);
        const auto back = UndoFileTime(c.name);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Date, time.Date);
        // The time is compared as seconds of the day, here 32707, which covers all three fields in
        // one check.
        EXPECT_EQ(back->Hour * 3600 + back->Minute * 60 + back->Second, 9 * 3600 + 5 * 60 + 7);
    }
    // Each name breaks one part of the format: no time stamp, no seconds, month 13, 30 February,
    // nothing after the time, and another extension.
    for (const char16_t* other : {u"Sicherung.reg", u"2026-12-08 09-05 x.reg", u"2026-13-08 09-05-07 x.reg",
                                  u"2026-02-30 09-05-07 x.reg", u"2026-12-08 09-05-07 .reg", u"2026-12-08 09-05-07 x.txt"})
        EXPECT_FALSE(UndoFileTime(other)) << Utf16ToUtf8(other);
    // The hour ends at 23. The next line has the same name with a valid hour, which shows that the
    // upper-case extension is not what is refused here.
    EXPECT_TRUE(UndoFileTime(u"2026-12-08 24-05-07 x.REG") == std::nullopt);
    EXPECT_TRUE(UndoFileTime(u"2026-12-08 23-05-07 x.REG"));
}

// An empty key list asks about all keys, in line with PlanKeyRestore, which restores every top key
// for an empty choice.
TEST(RestoreRules, TheQuestionBeforeARestoreNamesTheKeysAndTheFile)
{
    EXPECT_EQ(RestoreQuestion(u"C:\\S.reg", {}),
              u"Sollen alle Schlüssel genau so wiederhergestellt werden, wie „C:\\S.reg“ sie enthält? Was seitdem "
              u"hinzugekommen ist, wird dabei entfernt. Der jetzige Stand wird vorher in einer Rückgängig-Datei gesichert.");
    // The first 35 characters reach just past the key name, so only the part that differs from the
    // question about all keys is compared.
    EXPECT_EQ(RestoreQuestion(u"x.reg", {u"HKEY_CURRENT_USER\\A"}).substr(0, 35), u"Sollen HKEY_CURRENT_USER\\A genau so");
    // Several keys are shortened to their number and the first path, with an ellipsis for the
    // rest.
    EXPECT_EQ(KeysText({u"HKEY_CURRENT_USER\\A", u"HKEY_CURRENT_USER\\B"}), u"2 Schlüssel (HKEY_CURRENT_USER\\A, …)");
}
