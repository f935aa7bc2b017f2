/*
 * Pins down, with GoogleTest, the text rules around a backup's target: how a dated file name is
 * built, which targets are refused and why, which older files are surplus, and how unsaved keys
 * are reported. Paths, stamps and folder listings go in as plain values, and the returned text or
 * list is compared exactly, German wording included. The tests share no state and can run in any
 * order. Two of them meet in one name format: the stamp that dating puts behind the base name is
 * what retention looks for in a folder listing, so a change to one side must be made on the other.
 */
#include "export/BackupRules.h"

#include "common/Text.h"

#include <gtest/gtest.h>

TEST(BackupRules, AddDateTargetTakesRegOffOnlyAtTheEnd)
{
    const TRunStamp stamp{2026, 12, 16, 9, 30};
    struct Case {
        std::u16string saveTo, target;
    };
    const Case cases[] = {
        {u"C:\\Sicherung\\backup.reg", u"C:\\Sicherung\\backup 2026-12-16 09-30.reg"},
        {u"C:\\Sicherung\\backup", u"C:\\Sicherung\\backup 2026-12-16 09-30.reg"},
        // A folder whose name holds ".reg" stays the folder it is.
        {u"C:\\x.reg.d\\backup.reg", u"C:\\x.reg.d\\backup 2026-12-16 09-30.reg"},
        {u"C:\\x.reg\\a.region", u"C:\\x.reg\\a.region 2026-12-16 09-30.reg"},
        // Only one ".reg" is taken off, and only in its exact case.
        {u"C:\\b.reg.reg", u"C:\\b.reg 2026-12-16 09-30.reg"},
        {u"C:\\b.REG", u"C:\\b.REG 2026-12-16 09-30.reg"},
        {u"", u" 2026-12-16 09-30.reg"},
    };
    // One assertion serves the whole table, so the input is streamed into the message to tell
    // which row failed.
    for (const auto& c : cases) EXPECT_EQ(AddDateTarget(c.saveTo, stamp), c.target) << Utf16ToUtf8(c.saveTo);
    // Each field is padded with zeros, the year to four digits: 987 becomes 0987 and minute 5
    // becomes 05. The fixed width makes the order of the names as text the order in time.
    EXPECT_EQ(AddDateTarget(u"a.reg", TRunStamp{987, 1, 2, 23, 5}), u"a 0987-01-02 23-05.reg");
}

TEST(BackupRules, NamesOfTheFilesARunWrites)
{
    EXPECT_EQ(TempExportFileName(0), u"REGEXP0.tmp");
    EXPECT_EQ(TempExportFileName(12), u"REGEXP12.tmp");
    // The suffix follows the complete name, so the new export lies in the same folder as its
    // target and no longer ends in ".reg".
    EXPECT_EQ(NewExportPath(u"C:\\a\\b.reg"), u"C:\\a\\b.reg.tessarel-neu");
    // The separator before the file name goes too, and either kind of slash counts; a bare name
    // gives an empty folder.
    EXPECT_EQ(FolderOf(u"C:\\a\\b.reg"), u"C:\\a");
    EXPECT_EQ(FolderOf(u"C:/a/b.reg"), u"C:/a");
    EXPECT_EQ(FolderOf(u"b.reg"), u"");
}

TEST(BackupRules, TrimControlTakesBlanksAndControlCharactersOffBothEnds)
{
    EXPECT_EQ(TrimControl(u" \t\r\nC:\\Temp \x01"), u"C:\\Temp");
    // Blanks inside the path must survive, as only the two ends are trimmed.
    EXPECT_EQ(TrimControl(u"C:\\Mein Temp"), u"C:\\Mein Temp");
    EXPECT_EQ(TrimControl(u" \x1F "), u"");
}

TEST(BackupRules, ProgressVisibilityFollowsWindowState)
{
    struct Case {
        std::optional<int> state;
        bool mainVisible;
        std::optional<bool> shown;
    };
    // State 0 hides, 2 shows even with the main window hidden, and 1 follows the main window, as
    // does an absent state. Other numbers such as 7 or -1 give no answer at all, which is not the
    // same as false.
    const Case cases[] = {
        {0, true, false},  {1, true, true},  {1, false, false},          {2, false, true},
        {7, true, std::nullopt}, {-1, false, std::nullopt}, {std::nullopt, true, true}, {std::nullopt, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressVisibility(c.state, c.mainVisible), c.shown)
            << (c.state ? std::to_string(*c.state) : "absent") << (c.mainVisible ? ", main visible" : ", main hidden");
}

TEST(BackupRules, OnlyPathsWithADriveOrAShareAreFullPaths)
{
    struct Case {
        std::u16string_view path;
        bool full;
    };
    // A drive needs a letter, a colon and a slash: "C:a.reg" depends on the current folder of that
    // drive and "\a.reg" on the current drive. A share needs both a server and a share name, so
    // three leading backslashes, an empty server, fail.
    const Case cases[] = {
        {u"C:\\Sicherung\\a.reg", true}, {u"z:/out/a.reg", true},     {u"\\\\server\\share\\a.reg", true},
        {u"a.reg", false},                 {u"Sicherung\\a.reg", false}, {u"C:a.reg", false},
        {u"\\a.reg", false},               {u"\\\\server", false},       {u"\\\\server\\", false},
        {u"\\\\\\share\\a.reg", false},      {u"", false},                 {u"1:\\a.reg", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFullPath(c.path), c.full) << Utf16ToUtf8(c.path);
}

// The targets a job may have: the wizard refuses and a run refuses the same, for one reason each.
TEST(BackupRules, TargetsNoRunCanWriteAreNamedWithTheirReason)
{
    struct Case {
        std::u16string_view target;
        std::u16string_view reason; // empty: a target a run can write
    };
    const std::u16string_view notFull = u"ist kein vollständiger Pfad mit Laufwerk oder Netzwerkfreigabe.";
    const std::u16string_view noName = u"nennt keinen Dateinamen.";
    const std::u16string_view device = u"ist ein Gerät von Windows, keine Datei.";
    const std::u16string_view chars = u"enthält Zeichen, die ein Dateiname nicht enthalten darf (\\ / : * ? \" < > |).";
    // Each target gets a single reason: "C:" lacks a file name as well but is reported as not
    // full. Device names count in either case and with an extension, even after a blank ("AUX
    // .reg"), yet not as the start of a longer name such as COM10 or in the folder "con.d". A tab
    // is refused like the listed characters.
    const Case cases[] = {
        {u"C:\\Sicherung\\a.reg", u""},      {u"\\\\server\\share\\a.reg", u""}, {u"C:\\con.d\\a.reg", u""},
        {u"C:\\Sicherung\\console.reg", u""}, {u"C:\\COM10.reg", u""},               {u"C:\\a b.c.reg", u""},
        {u"C:", notFull},                    {u"C:x.reg", notFull},                 {u"x.reg", notFull},
        {u"C:\\", noName},                   {u"C:\\Sicherung\\", noName},          {u"C:\\Sicherung\\..", noName},
        {u"C:\\CON", device},                {u"C:\\x\\nul.reg", device},           {u"C:\\Com1.txt", device},
        {u"C:\\LPT9", device},               {u"C:\\AUX .reg", device},              {u"C:\\PRN", device},
        {u"C:\\x*.reg", chars},              {u"C:\\a?.reg", chars},                 {u"C:\\a|b.reg", chars},
        {u"C:\\a<b>.reg", chars},            {u"C:\\a\"b.reg", chars},               {u"C:\\a:b.reg", chars},
        {u"C:\\a\tb.reg", chars},
    };
    for (const Case& c : cases) {
        const auto problem = TargetTextProblem(c.target);
        if (c.reason.empty()) {
            EXPECT_FALSE(problem.has_value()) << Utf16ToUtf8(c.target);
        } else {
            // ASSERT ends the test here, because reading an empty optional in the next check would
            // be undefined.
            ASSERT_TRUE(problem.has_value()) << Utf16ToUtf8(c.target);
            EXPECT_EQ(*problem, u"Das Sicherungsziel „" + std::u16string(c.target) + u"“ " + std::u16string(c.reason))
                << Utf16ToUtf8(c.target);
        }
    }
}

// Which files a dated job keeps no longer: only its own names, beyond the newest `keep`.
TEST(BackupRules, RetentionTakesOnlyTheJobsOwnOlderFiles)
{
    const std::vector<std::u16string> folder = {
        u"backup 2026-12-01 10-00.reg", u"backup 2026-12-03 09-15.reg", u"BACKUP 2026-12-02 23-59.reg",
        u"backup 2026-11-30 08-00.reg", u"backup 2026-12-04 00-00.reg",
        // not the job's: another base, no blank, a stamp of another shape, another extension, a copy
        u"backup2 2026-11-01 10-00.reg", u"backup2026-11-01 10-00.reg", u"backup 2026-11-01 1000.reg",
        u"backup 2026-11-01 10-00.reg.bak", u"backup 2026-11-01 10-00 (2).reg", u"backup 2026-1a-01 10-00.reg",
        u"backup.reg", u"notizen.txt", u"Kopie von backup 2026-11-01 10-00.reg",
    };
    struct Case {
        std::u16string_view saveTo;
        int keep;
        std::vector<std::u16string> surplus;
    };
    // Surplus is listed newest first, by the stamp in the name. Five files are the job's own, so
    // keep 3 leaves the two oldest and keep 5 leaves none. A keep of 0 or less means no limit, not
    // that everything goes. Base names match without regard to case.
    const Case cases[] = {
        {u"C:\\S\\backup.reg", 0, {}},
        {u"C:\\S\\backup.reg", -1, {}},
        {u"C:\\S\\backup.reg", 5, {}},
        {u"C:\\S\\backup.reg", 3, {u"backup 2026-12-01 10-00.reg", u"backup 2026-11-30 08-00.reg"}},
        {u"C:\\S\\Backup.reg", 1,
         {u"backup 2026-12-03 09-15.reg", u"BACKUP 2026-12-02 23-59.reg", u"backup 2026-12-01 10-00.reg",
          u"backup 2026-11-30 08-00.reg"}},
        // Without ".reg" the dated names are the same: "backup 2026-12-04 00-00.reg".
        {u"\\\\server\\share\\backup", 4, {u"backup 2026-11-30 08-00.reg"}},
        {u"C:\\S\\andere.reg", 1, {}},
        {u"C:\\S\\backup 2026-12-04 00-00.reg", 1, {}}, // its own dated names are longer
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RetentionSurplus(c.saveTo, folder, c.keep), c.surplus) << Utf16ToUtf8(c.saveTo) << " keep " << c.keep;
    }
    // The last backup of the job is the newest of its own names, whatever else the folder holds.
    const std::vector<std::u16string> own = OwnDatedBackups(u"C:\\S\\backup.reg", folder);
    // front() and back() need a non-empty list, hence ASSERT.
    ASSERT_EQ(own.size(), 5u);
    EXPECT_EQ(own.front(), u"backup 2026-12-04 00-00.reg");
    EXPECT_EQ(own.back(), u"backup 2026-11-30 08-00.reg");
}

TEST(BackupRules, ReportOfMissingKeys)
{
    // The verb follows the first number: "wurde" for 1, "wurden" for 2.
    EXPECT_EQ(MissingKeysBalloonText(u"Täglich", 1, 3), u"Auftrag „Täglich“: 1 von 3 Schlüsseln wurde nicht gesichert.");
    EXPECT_EQ(MissingKeysBalloonText(u"Täglich", 2, 3), u"Auftrag „Täglich“: 2 von 3 Schlüsseln wurden nicht gesichert.");
    // The pair holds the key's name and the reason. CR and LF are replaced one for one, so
    // "a\r\nb" shows two U+FFFD, and an empty reason drops the dash as well.
    EXPECT_EQ(MissingKeyLine(u"J", {u"HKEY_USERS\\x", u"fehlt"}), u"Auftrag „J“: Schlüssel nicht gesichert: HKEY_USERS\\x – fehlt");
    // One line a key, whatever the value name holds.
    EXPECT_EQ(MissingKeyLine(u"J", {u"a\r\nb", u""}), u"Auftrag „J“: Schlüssel nicht gesichert: a\uFFFD\uFFFDb");
    EXPECT_EQ(MissingKeyLine(u"J", {u"", u"leer"}), u"Auftrag „J“: Schlüssel nicht gesichert: (leerer Name) – leer");
}
