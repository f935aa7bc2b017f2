#include "update/UpdateRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {
constexpr FileVersion k2006{2, 0, 0, 6};
const std::u16string F(kUpdateFailedText);

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
} // namespace

// What the window shows for each kind of "update.ini", installed version 2.0.0.6. A failed check
// still shows the installed version (it is the program's own) and says what was wrong; a version
// is offered only with a size the download can use.
TEST(UpdateRules, AnswersAsTheWindowShowsThem)
{
    using O = TUpdateOutcome;
    const std::u16string cut(kUpdateIncompleteText), bad(kUpdateMalformedText);
    struct Case {
        const char16_t* what;
        std::u16string answer;
        O outcome;
        std::u16string available, size;
        std::u16string problem; // Failed only
        int kilobytes;
    };
    const Case cases[] = {
        {u"newer", u"[info]\nname=x\n[data full]\nversion=2.0.0.7\nsize=2345 KB\n", O::Newer, u"2.007", u"2345 KB", u"", 2345},
        {u"CR ignored, data first", u"[data full]\r\nversion=2.0.0.7\r\nsize=12 KB\r\n", O::Newer, u"2.007", u"12 KB", u"", 12},
        {u"keys of any name", u"[data full]\nxxxxxxx=3.1.0.0\nxxxx=1 MB\n", O::Newer, u"3.100", u"1 MB", u"", 1},
        {u"the first data line counts", u"[data full]\nversion=2.0.0.7\nsize=1 KB\n[data full]\nversion=9.9.9.9\nsize=2 KB\n",
         O::Newer, u"2.007", u"1 KB", u"", 1},
        {u"same version", u"[data full]\nversion=2.0.0.6\nsize=2345 KB\n", O::Current, u"2.006", u"2345 KB", u"", 2345},
        {u"older version", u"[data full]\nversion=1.9.9.9\nsize=2345 KB\n", O::Current, u"1.999", u"2345 KB", u"", 2345},
        // At most two lines read: no data, the installed version stands for the available one.
        {u"two lines", u"[data full]\nversion=2.0.0.7\n", O::Current, u"2.006", u"0", u"", 0},
        {u"no data line", u"a\nb\nc\nd\n", O::Current, u"2.006", u"0", u"", 0},
        {u"an HTML page", u"<html>\n<body>Not found</body>\n</html>\n", O::Current, u"2.006", u"0", u"", 0},
        // A whole data block counts even when an unread, cut-off line follows it.
        {u"cut line after the data", u"[data full]\nversion=2.0.0.7\nsize=2345 KB\n[mo", O::Newer, u"2.007", u"2345 KB", u"", 2345},
        // The data line among the last two read, or a cut-off answer without data: the check fails.
        {u"cut size line", u"x\n[data full]\nversion=2.0.0.7\nsize=2345 KB", O::Failed, F, F, cut, 0},
        {u"two lines and a cut one", u"[data full]\nversion=2.0.0.7\nsize=2345 KB", O::Failed, F, F, cut, 0},
        {u"cut in the data line", u"[info]\nname=x\n[data fu", O::Failed, F, F, cut, 0},
        {u"cut, CR after the cut", u"[info]\nname=x\n[data fu\r", O::Failed, F, F, cut, 0},
        {u"one line without its end", u"<html>", O::Failed, F, F, cut, 0},
        {u"data last", u"a\nb\n[data full]\n", O::Failed, F, F, cut, 0},
        {u"data second to last", u"a\n[data full]\nversion=2.0.0.7\n", O::Failed, F, F, cut, 0},
        {u"version too short", u"[data full]\nversion=2.0.0\nsize=1 KB\n", O::Failed, F, F, bad, 0},
        {u"version of no digits", u"[data full]\nversion=2.a.0.7\nsize=1 KB\n", O::Failed, F, F, bad, 0},
        {u"a sign is no digit", u"[data full]\nversion=-.0.0.7\nsize=1 KB\n", O::Failed, F, F, bad, 0},
        {u"no version line key", u"[data full]\n2.0.0.7\nsize=1 KB\n", O::Failed, F, F, bad, 0},
        // A size the download could not use fails the check instead of the Download click.
        {u"size of no number", u"[data full]\nversion=2.0.0.7\nsize=viel KB\n", O::Failed, F, F, bad, 0},
        {u"size without its unit", u"[data full]\nversion=2.0.0.7\nsize=12\n", O::Failed, F, F, bad, 0},
        {u"empty size line", u"[data full]\nversion=2.0.0.6\n\n", O::Failed, F, F, bad, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.what));
        const TUpdateCheckResult r = EvaluateUpdateAnswer(c.answer, k2006);
        EXPECT_EQ(r.Outcome, c.outcome);
        EXPECT_EQ(r.Installed, u"2.006");
        EXPECT_EQ(r.Available, c.available);
        EXPECT_EQ(r.Size, c.size);
        EXPECT_EQ(r.Problem, c.problem);
        EXPECT_EQ(r.Kilobytes, c.kilobytes);
    }
    const TUpdateCheckResult none = FailedUpdateCheck(u"Keine Verbindung zum Update-Server.", k2006);
    EXPECT_EQ(none.Outcome, O::Failed);
    EXPECT_EQ(none.Installed, u"2.006");
    EXPECT_EQ(none.Available, F);
    EXPECT_EQ(none.Size, F);
    EXPECT_EQ(none.Problem, u"Keine Verbindung zum Update-Server.");
}

TEST(UpdateRules, UpdateInfoHoldsTheTextsAsRead)
{
    const TUpdateInfo info = GetUpdateInfo(u"[data full]\nversion=2.0.0.7\nsize=2345 KB\n", k2006);
    EXPECT_EQ(info.ThisVersion, u"2.006");
    EXPECT_EQ(info.NetVersion, u"2.0.0.7");
    EXPECT_EQ(info.NetVersionSize, u"2345 KB");
    const TUpdateInfo none = GetUpdateInfo(u"", {});
    EXPECT_EQ(none.NetVersion, u"0.000");
    EXPECT_EQ(none.NetVersionSize, u"0");
    EXPECT_THROW(GetUpdateInfo(u"a\nb\n[data full]\n", k2006), EUpdateInfo);
}

TEST(UpdateRules, LinesEndWithLineFeedsOnly)
{
    using L = std::vector<std::u16string>;
    EXPECT_EQ(UpdateLines(u""), L{});
    EXPECT_EQ(UpdateLines(u"a"), L{});
    EXPECT_EQ(UpdateLines(u"a\n\nb\r\nc"), (L{u"a", u"", u"b"}));
    EXPECT_EQ(UpdateLines(u"a\rb\n\r\n"), (L{u"ab", u""}));
}

TEST(UpdateRules, DownloadKilobytesOrTheConversionError)
{
    EXPECT_EQ(DownloadKilobytes(u"2345 KB"), 2345);
    EXPECT_EQ(DownloadKilobytes(u"0 KB"), 0);
    EXPECT_EQ(DownloadKilobytes(u"7MiB"), 7);
    for (const char16_t* bad : {u"", u"KB", u" KB", u"abc KB", u"-5 KB", u"+5 KB", u"1234567890 KB", u"1 K"}) {
        SCOPED_TRACE(Narrow(bad));
        EXPECT_THROW(DownloadKilobytes(bad), Exception);
    }
    std::u16string message;
    try {
        DownloadKilobytes(u"2x45 KB");
    } catch (const Exception& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, u"'2x45' ist kein gültiger Integerwert");
}

TEST(UpdateRules, BackgroundCheckAtMostOnceADay)
{
    const TDateTime now = 45000.5;
    EXPECT_TRUE(UpdateCheckDue(true, now, 0.0)); // the first tick after start
    EXPECT_TRUE(UpdateCheckDue(true, now, now - 1.01));
    EXPECT_FALSE(UpdateCheckDue(true, now, now - 1.0));
    EXPECT_FALSE(UpdateCheckDue(true, now, now - 0.5));
    EXPECT_FALSE(UpdateCheckDue(false, now, 0.0));
}

TEST(UpdateRules, UpdateServerIsTheSettingWhenItIsAnHttpAddress)
{
    const std::u16string builtIn = u"https://update.example";
    struct Case {
        std::optional<std::u16string> setting;
        std::u16string base;
    };
    const Case cases[] = {
        {std::nullopt, builtIn},
        {u"http://127.0.0.1:8080", u"http://127.0.0.1:8080"},
        {u"HTTPS://mirror.intern/tessarel/", u"HTTPS://mirror.intern/tessarel"},
        {u"", builtIn},
        {u"ftp://mirror", builtIn},
        {u"mirror.intern", builtIn},
        {u"https://", builtIn},
        {u"https:///path", builtIn},
        {u"https://mirror intern", builtIn},
        {u"https://mirror\n", builtIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.setting.value_or(u"(absent)")));
        EXPECT_EQ(UpdateServerBase(c.setting, builtIn), c.base);
    }
    EXPECT_EQ(UpdateUrl(u"http://127.0.0.1:8080", kDownloadPath), u"http://127.0.0.1:8080/download/hivekeepVV.exe");
}

TEST(UpdateRules, InstallersAreLargerThan2200Bytes)
{
    EXPECT_FALSE(InstallerSizeAcceptable(0));
    EXPECT_FALSE(InstallerSizeAcceptable(2200));
    EXPECT_TRUE(InstallerSizeAcceptable(2201));
}
