// Broken stored data must not stop the program: every value of a job record missing or of another
// type beside a good job in a scheduler tick, every setting of another type at a start, a broken
// address history, and damaged catalogue files. The good job runs, the broken thing is reported in
// German once (or, where the record defines a default, used as that), and the timer runs on.
#include "BackupTestSupport.h"
#include "MainWindowFixture.h"
#include "TestKey.h"
#include "common/Text.h"
#include "jobs/UnitRecover.h"
#include "shell/UnitMain.h"
#include "store/SettingsStore.h"
#include "win/Application.h"
#include "win/Clock.h"
#include "win/ErrorReporter.h"
#include "win/WinText.h"
#include "wizard/UnitKeys.h"
#include "wizard/UnitWizard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

struct ExposedMain : TFormMain {
    ExposedMain() : TFormMain(false) {}
};

constexpr TCivilDate kMonday{2024, 3, 4};
constexpr TCivilDate kSunday{2024, 3, 3};

TLocalTime At(int hour, int minute, int second = 0, int ms = 400) { return {kMonday, hour, minute, second, ms}; }

std::string Narrow(const std::wstring& text) { return Utf16ToUtf8(ToU16(text)); }

const std::wstring kProgramKey = L"Software\\Kestrava\\Tessarel\\";

void SetRaw(const std::wstring& sub, const std::wstring& name, DWORD type, const Bytes& data)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, (kProgramKey + sub).c_str(), name.c_str(), type, data.data(),
                      static_cast<DWORD>(data.size()));
}

void DeleteValue(const std::wstring& sub, const std::wstring& name)
{
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, (kProgramKey + sub).c_str(), name.c_str());
}

Bytes DoubleBytes(double value)
{
    Bytes out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

// How a test spoils one job record (`sub` is the job's key below the program key).
using Spoil = std::function<void(const std::wstring& sub)>;
Spoil Missing(const wchar_t* name)
{
    return [name](const std::wstring& sub) { DeleteValue(sub, name); };
}
Spoil AsText(const wchar_t* name, const wchar_t* text)
{
    return [name, text](const std::wstring& sub) { SetProgramText(sub, name, text); };
}
Spoil AsDword(const wchar_t* name, DWORD value)
{
    return [name, value](const std::wstring& sub) { SetProgramDword(sub, name, value); };
}
Spoil AsRaw(const wchar_t* name, DWORD type, Bytes data)
{
    return [name, type, data](const std::wstring& sub) { SetRaw(sub, name, type, data); };
}
Spoil Both(Spoil a, Spoil b)
{
    return [a, b](const std::wstring& sub) {
        a(sub);
        b(sub);
    };
}

// What the tick does with the broken job.
enum class TBroken {
    Runs,     // the value is not needed for this or has a default: the job runs as if intact
    Reported, // the tick reports the failure (once) and the job does not run
    NotRun,   // the record defines this as "never run" (no Keys subkey, no day, nothing enabled)
};

struct JobCase {
    const char* what;
    Spoil spoil;
    TBroken outcome;
    std::wstring message; // Reported: the message box text
};

std::wstring TypeError(const wchar_t* name) { return std::wstring(L"Ungültiger Datentyp für '") + name + L"'"; }
std::wstring MissingError(const wchar_t* name) { return std::wstring(L"Fehler beim Holen der Daten für '") + name + L"'"; }

// Everything of the program that a tick needs, made afresh for each case.
struct Program {
    ExposedMain main;

    void Create()
    {
        main.Create();
        main.AutoUpdate = false; // no background update check: the ticks reach no update server
        // The editor's stand-in writes a complete export of the key named.
        main.Backup.Seams.startEditor = [](const std::wstring&, const std::wstring& parameter, WORD, const WaitPolicy&) {
            const std::size_t a = parameter.find(L'"');
            const std::size_t b = parameter.find(L'"', a + 1);
            const std::size_t c = parameter.find(L'"', b + 1);
            const std::wstring file = parameter.substr(a + 1, b - a - 1);
            const std::wstring key = parameter.substr(c + 1, parameter.size() - c - 2);
            WriteAll(file, Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[" + key + L"]\r\n\r\n"));
            return 0;
        };
    }
    std::wstring Text(const std::wstring& job) const
    {
        const int row = main.JobPanel.ListViewJobs.FindRow(job);
        return row < 0 ? L"(keine Zeile)" : main.JobPanel.ListViewJobs.Cell(row, 1);
    }
};

class BadData : public ::testing::Test {
protected:
    BadData()
    {
        ProgramUnderTest::ResetProgramKey();
        RecordMessageBoxes(boxes);
    }
    ~BadData() override
    {
        SetClock(nullptr);
        SetMessageBoxHook({});
        ProgramUnderTest::ResetProgramKey();
    }

    std::wstring Key(const std::wstring& sub) const { return L"HKEY_CURRENT_USER\\" + keys.Join(sub); }

    // A job as the wizard writes it, with every value, due at 10:01 on every day; it never asks.
    void WriteWholeJob(const std::wstring& name, const std::wstring& target)
    {
        const std::wstring sub = JobSub(name);
        SetProgramText(sub, L"Title", name);
        SetProgramText(sub, L"SaveTo", target);
        SetProgramDword(sub, L"Mode", 2);
        SetProgramDword(sub, L"AddDate", 0);
        SetProgramDword(sub, L"Intervall", 60);
        SetProgramDword(sub, L"IntEnabled", 0);
        SetProgramText(sub, L"Time", L"10:01");
        SetProgramDword(sub, L"TimeEnabled", 1);
        for (const wchar_t* day : {L"OnMonday", L"OnTuesday", L"OnWednesday", L"OnThursday", L"OnFriday", L"OnSaturday", L"OnSunday"})
            SetProgramDword(sub, day, 1);
        SetProgramText(sub, L"MonthDays", std::wstring(31, L'1'));
        SetProgramDword(sub, L"DayRestriction", 0);
        SetProgramDword(sub, L"Confirm", 0);
        SetProgramDword(sub, L"Recover", 1);
        SetJobNextBackup(name, DateTimeOf(kMonday, 10 * 60 + 1));
        WriteJob(name, {target, {Key(L"K")}});
    }

    TApplication application;
    TestKey keys{L"BadData"};
    TestFolder folder;
    std::vector<Box> boxes;
};

} // namespace

TEST_F(BadData, ABrokenJobBesideAGoodOneIsReportedOnceAndTheGoodOneRunsOnTime)
{
    keys.SetDword(L"x", 1, L"K");
    // Due at 18:00, and yesterday's run at 18:00 was missed: the tick at 10:01 reads Recover.
    const Spoil missedAtSix = Both(AsText(L"Time", L"18:00"),
                                   AsRaw(L"NextBackup", REG_BINARY, DoubleBytes(DateTimeOf(kSunday, 18 * 60))));
    const JobCase cases[] = {
        {"intact", [](const std::wstring&) {}, TBroken::Runs, L""},
        // Values with a default, and values a run does not read.
        {"Title missing", Missing(L"Title"), TBroken::Runs, L""},
        {"Title a number", AsDword(L"Title", 5), TBroken::Runs, L""},
        {"Mode missing", Missing(L"Mode"), TBroken::Runs, L""},
        {"Mode a text", AsText(L"Mode", L"2"), TBroken::Runs, L""},
        {"Intervall a text, interval off", AsText(L"Intervall", L"60"), TBroken::Runs, L""},
        {"IntEnabled missing", Missing(L"IntEnabled"), TBroken::Runs, L""},
        {"OnMonday missing", Missing(L"OnMonday"), TBroken::Runs, L""},
        {"MonthDays a number, weekdays apply", AsDword(L"MonthDays", 1), TBroken::Runs, L""},
        {"DayRestriction missing", Missing(L"DayRestriction"), TBroken::Runs, L""},
        {"DayRestriction 7", AsDword(L"DayRestriction", 7), TBroken::Runs, L""},
        {"Recover missing", Missing(L"Recover"), TBroken::Runs, L""},
        {"Recover 9, run missed yesterday", Both(missedAtSix, AsDword(L"Recover", 9)), TBroken::NotRun, L""}, // as 1: never
        {"NextBackup a number, due now", AsDword(L"NextBackup", 1), TBroken::Runs, L""}, // the run writes it anew
        {"NextBackup of 4 bytes, due now", AsRaw(L"NextBackup", REG_BINARY, Bytes{1, 2, 3, 4}), TBroken::Runs, L""},
        {"NextBackup missing", Missing(L"NextBackup"), TBroken::Runs, L""},
        {"NextBackup NaN", AsRaw(L"NextBackup", REG_BINARY, DoubleBytes(std::numeric_limits<double>::quiet_NaN())),
         TBroken::Runs, L""},
        {"NextBackup far ahead", AsRaw(L"NextBackup", REG_BINARY, DoubleBytes(1e300)), TBroken::Runs, L""},
        {"a Keys value of another type", [this](const std::wstring& sub) { SetProgramText(sub + L"\\Keys", Key(L"K"), L"ja"); },
         TBroken::Runs, L""},
        // Values whose absence or type the record defines as "no run".
        {"TimeEnabled missing", Missing(L"TimeEnabled"), TBroken::NotRun, L""},
        {"MonthDays all 0, weekdays apply", AsText(L"MonthDays", L"0000000000000000000000000000000"), TBroken::Runs, L""},
        {"Keys subkey missing", [](const std::wstring& sub) { ::RegDeleteTreeW(HKEY_CURRENT_USER, (kProgramKey + sub + L"\\Keys").c_str()); },
         TBroken::NotRun, L""},
        // Values of another type, and required values that are missing.
        {"TimeEnabled a text", AsText(L"TimeEnabled", L"1"), TBroken::Reported, TypeError(L"TimeEnabled")},
        {"IntEnabled a text", AsText(L"IntEnabled", L"0"), TBroken::Reported, TypeError(L"IntEnabled")},
        {"OnMonday a text", AsText(L"OnMonday", L"1"), TBroken::Reported, TypeError(L"OnMonday")},
        {"OnSunday binary", AsRaw(L"OnSunday", REG_BINARY, Bytes{1, 0, 0, 0}), TBroken::Reported, TypeError(L"OnSunday")},
        {"Time a number", AsDword(L"Time", 1001), TBroken::Reported, TypeError(L"Time")},
        {"Time 25:00", AsText(L"Time", L"25:00"), TBroken::Reported, L"'25:00' ist keine gültige Uhrzeit"},
        {"Time 1:01", AsText(L"Time", L"1:01"), TBroken::Reported, L"'1:01' ist keine gültige Uhrzeit"},
        {"Time missing", Missing(L"Time"), TBroken::Reported, L"'' ist keine gültige Uhrzeit"},
        {"Time 1:01, nothing missed", Both(AsText(L"Time", L"1:01"), AsRaw(L"NextBackup", REG_BINARY, DoubleBytes(0.0))),
         TBroken::Reported, L"'1:01' ist keine gültige Uhrzeit"},
        {"Time missing, nothing missed", Both(Missing(L"Time"), AsRaw(L"NextBackup", REG_BINARY, DoubleBytes(0.0))),
         TBroken::Reported, L"'' ist keine gültige Uhrzeit"},
        {"Intervall a text, interval on", Both(AsText(L"Intervall", L"60"), AsDword(L"IntEnabled", 1)), TBroken::Reported,
         TypeError(L"Intervall")},
        {"Intervall missing, interval on", Both(Missing(L"Intervall"), AsDword(L"IntEnabled", 1)), TBroken::Reported,
         MissingError(L"Intervall")},
        {"Intervall 0, interval on", Both(AsDword(L"Intervall", 0), AsDword(L"IntEnabled", 1)), TBroken::Reported,
         L"Das Intervall von 0 Minuten liegt nicht zwischen 5 und 300 Minuten."},
        {"DayRestriction a text", AsText(L"DayRestriction", L"1"), TBroken::Reported, TypeError(L"DayRestriction")},
        {"MonthDays a number, month days apply", Both(AsDword(L"MonthDays", 1), AsDword(L"DayRestriction", 1)),
         TBroken::Reported, TypeError(L"MonthDays")},
        {"SaveTo missing", Missing(L"SaveTo"), TBroken::Reported,
         L"Das Sicherungsziel „“ ist kein vollständiger Pfad mit Laufwerk oder Netzwerkfreigabe. Die Sicherung wurde nicht "
         L"durchgeführt."},
        {"SaveTo a number", AsDword(L"SaveTo", 1), TBroken::Reported, TypeError(L"SaveTo")},
        {"AddDate missing", Missing(L"AddDate"), TBroken::Reported, MissingError(L"AddDate")},
        {"AddDate a text", AsText(L"AddDate", L"0"), TBroken::Reported, TypeError(L"AddDate")},
        {"Confirm missing", Missing(L"Confirm"), TBroken::Reported, MissingError(L"Confirm")},
        {"Confirm a text", AsText(L"Confirm", L"0"), TBroken::Reported, TypeError(L"Confirm")},
        {"Recover a text, run missed yesterday", Both(missedAtSix, AsText(L"Recover", L"1")), TBroken::Reported,
         TypeError(L"Recover")},
        {"NextBackup a number, not due", Both(AsText(L"Time", L"18:00"), AsDword(L"NextBackup", 1)), TBroken::Reported,
         TypeError(L"NextBackup")},
        {"NextBackup of 4 bytes, not due", Both(AsText(L"Time", L"18:00"), AsRaw(L"NextBackup", REG_BINARY, Bytes{1, 2, 3, 4})),
         TBroken::Reported, L"Ungültiger Datentyp für 'NextBackup'"},
        {"Keys a value, not a subkey",
         Both([](const std::wstring& sub) { ::RegDeleteTreeW(HKEY_CURRENT_USER, (kProgramKey + sub + L"\\Keys").c_str()); },
              AsText(L"Keys", L"HKEY_CURRENT_USER\\Software")),
         TBroken::NotRun, L""},
        {"a Keys value that is no key path", [](const std::wstring& sub) {
             ::RegDeleteTreeW(HKEY_CURRENT_USER, (kProgramKey + sub + L"\\Keys").c_str());
             SetProgramDword(sub + L"\\Keys", L"Unsinn", 1);
         },
         TBroken::Reported,
         L"Der Registry-Export konnte nicht erstellt werden!\r\n\r\nDer Schlüsselpfad „Unsinn“ beginnt nicht mit dem vollen "
         L"Namen eines Stammschlüssels (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS oder "
         L"HKEY_CURRENT_CONFIG)."},
    };
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramUnderTest::ResetProgramKey();
        const std::wstring good = folder / L"gut.reg";
        const std::wstring broken = folder / L"kaputt.reg";
        ::DeleteFileW(good.c_str());
        ::DeleteFileW(broken.c_str());
        // The good job counts down and is due at 10:01, as the broken one is by its fixed time.
        WriteJob(L"Gut", {good, {Key(L"K")}});
        SetProgramDword(JobSub(L"Gut"), L"IntEnabled", 1);
        SetProgramDword(JobSub(L"Gut"), L"Intervall", 5);
        WriteWholeJob(L"Kaputt", broken);
        c.spoil(JobSub(L"Kaputt"));

        TLocalTime clock = At(10, 0, 30);
        SetClock([&clock] { return clock; });
        auto program = std::make_unique<Program>();
        program->Create();
        const std::size_t atStart = boxes.size();
        TListView& list = program->main.JobPanel.ListViewJobs;
        list.SetCell(list.FindRow(L"Gut"), 1, L"1 Minute(n)");
        boxes.clear();

        clock = At(10, 1);
        program->main.Scheduler.TimerBackupTimer();
        EXPECT_TRUE(Exists(good)) << "the good job ran";
        EXPECT_EQ(program->Text(L"Gut"), L"5 Minute(n)");
        EXPECT_TRUE(program->main.Scheduler.Enabled()) << "the timer runs on";
        EXPECT_EQ(Exists(broken), c.outcome == TBroken::Runs);
        if (c.outcome == TBroken::Reported) {
            EXPECT_EQ(boxes.size(), 1u);
            if (!boxes.empty() && !c.message.empty()) {
                EXPECT_EQ(boxes[0].text, c.message);
            }
            for (const Box& box : boxes) std::printf("  %-40s -> %s\n", c.what, Narrow(box.text).c_str());
        } else {
            EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : Narrow(boxes[0].text));
        }
        std::printf("  %-40s start %zu, row \"%s\"\n", c.what, atStart, Narrow(program->Text(L"Kaputt")).c_str());

        // The next minute: the good job counts on, the broken one is not reported again.
        const std::size_t reported = boxes.size();
        clock = At(10, 2);
        program->main.Scheduler.TimerBackupTimer();
        EXPECT_EQ(program->Text(L"Gut"), L"4 Minute(n)");
        EXPECT_EQ(boxes.size(), reported) << "reported once while it persists";
        program.reset();
        SetClock(nullptr);
        boxes.clear();
    }
}

// Every setting stored with another type, and entries of the address history of another type: the
// start goes on, each is reported once in German naming where it is stored, and its default applies.
TEST_F(BadData, SettingsAndHistoryOfAnotherTypeAreReportedOnceAndTheirDefaultsApply)
{
    const wchar_t* numbers[] = {L"StartWithWindows", L"MinimizeToTray", L"AutoUpdate", L"WindowState", L"SavePosition", L"Left",
                                L"Top",              L"Width",          L"Height",     L"Maximized",   L"Handle",       L"DefaultMode"};
    for (const wchar_t* name : numbers) SetProgramText(L"", name, L"1");
    SetRaw(L"", L"LastKey", REG_DWORD, Bytes{1, 0, 0, 0});
    SetRaw(L"", L"UpdateServer", REG_BINARY, Bytes{'h', 't', 't', 'p'});
    SetRaw(L"History", L"0", REG_DWORD, Bytes{1, 0, 0, 0});
    SetRaw(L"History", L"1", REG_MULTI_SZ, Bytes{'a', 0, 0, 0, 0, 0});
    SetProgramText(L"History", L"2", L"HKEY_CURRENT_USER\\Software");

    EXPECT_EQ(TSettingsStore::Handle(), std::nullopt) << "a second start wakes nobody"; // the start below writes it anew
    ExposedMain main;
    main.Create();                                 // reads DefaultMode
    main.ReadCatalogue(folder.Path() + L"\\");     // its catalogue files are missing
    main.Forms.Wizard();                           // reads no setting again
    // What the other readers read at their time: the settings dialog, a run, a second start, the update check.
    const StoredConfigSettings config = TSettingsStore::ConfigSettings();
    EXPECT_FALSE(config.StartWithWindows || config.MinimizeToTray || config.AutoUpdate || config.SavePosition || config.WindowState);
    EXPECT_EQ(TSettingsStore::WindowState(), 1);
    EXPECT_EQ(TSettingsStore::UpdateServer(), std::nullopt);
    EXPECT_TRUE(TSettingsStore::StartWithWindows());
    EXPECT_TRUE(main.AutoUpdate);
    EXPECT_EQ(main.AddressHistory(), std::vector<std::wstring>{L"HKEY_CURRENT_USER\\Software"});
    EXPECT_NE(main.Handle(), nullptr);

    std::vector<std::wstring> texts;
    for (const Box& box : boxes) texts.push_back(box.text);
    auto expect = [&](const std::wstring& where, const std::wstring& name) {
        const std::wstring text = L"Die Einstellung „" + where + L"“ kann nicht gelesen werden (Ungültiger Datentyp für '" + name +
                                  L"'). Es gilt ihr Standardwert.";
        EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 1) << Narrow(text);
    };
    for (const wchar_t* name : numbers) expect(name, name);
    expect(L"LastKey", L"LastKey");
    expect(L"UpdateServer", L"UpdateServer");
    expect(L"History\\0", L"0");
    expect(L"History\\1", L"1");
    // And nothing else: one message each, the catalogue's missing file besides.
    EXPECT_EQ(texts.size(), std::size(numbers) + 4 + 1);
    for (const std::wstring& text : texts) std::printf("  %s\n", Narrow(text).c_str());
}

// Catalogue files with an odd number of lines and with binary garbage: the start goes on, the good
// programs are there, and nothing that is no key path of an existing key is admitted.
TEST_F(BadData, DamagedCatalogueFilesCostProgramsNeverTheStart)
{
    keys.SetDword(L"x", 1, L"A");
    const std::string keyA = Narrow(Key(L"A"));
    std::string garbage;
    std::uint32_t seed = 7;
    for (int i = 0; i < 8192; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage += static_cast<char>(seed >> 16);
    }
    // The same bytes as one line, so that the pairs after it are known.
    std::string oneLine = garbage;
    std::replace(oneLine.begin(), oneLine.end(), '\r', 'x');
    std::replace(oneLine.begin(), oneLine.end(), '\n', 'x');
    // A name, then a path that names an existing key up to a NUL and garbage after it.
    const std::string truncated = "Abgeschnitten\r\n" + keyA + std::string(1, '\0') + "\x01\xff M\xfcll\r\n";
    ::CreateDirectoryW((folder / L"keys").c_str(), nullptr);
    const std::vector<std::pair<std::wstring, std::string>> files = {
        {L"tuning.ini", "Eins\r\n" + keyA + "\r\nOhne Pfad"},             // odd number of lines
        {L"system.ini", oneLine + "\r\nkein Pfad\r\n" + truncated + "Zwei\r\n" + keyA}, // garbage, then pairs again
        {L"sicherheit.ini", std::string("\0\0\0\r\n\0", 6)},
        {L"office.ini", garbage},
        {L"multimedia.ini", std::string(3000, '\n')},
        {L"komprimierung.ini", std::string(5000, 'x') + "\r\n" + keyA},  // an over-long name
        {L"internet.ini", ""},
        {L"e-mail.ini", "Drei\n" + keyA + "\n"},
        {L"backup.ini", "\r"},
    };
    for (const auto& [name, text] : files) WriteAll(folder / (L"keys\\" + name), Bytes(text.begin(), text.end()));

    ExposedMain main;
    main.Create();
    main.ReadCatalogue(folder.Path() + L"\\");
    EXPECT_TRUE(boxes.empty()) << Narrow(boxes.empty() ? L"" : boxes[0].text);

    std::vector<std::wstring> names;
    for (const TCatalogueEntry& entry : main.Catalogue().entries) {
        names.push_back(ToWide(entry.name));
        // Every admitted path names its key exactly: no control character cut it short.
        EXPECT_EQ(std::find_if(entry.path.begin(), entry.path.end(), [](char16_t c) { return c < 0x20; }), entry.path.end())
            << Narrow(ToWide(entry.name));
    }
    for (const wchar_t* name : {L"Eins", L"Zwei", L"Drei"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << Narrow(name);
    EXPECT_EQ(std::find(names.begin(), names.end(), L"Abgeschnitten"), names.end());
    EXPECT_EQ(main.Catalogue().keyList.size(), names.size());
    std::printf("  %zu programs admitted from the damaged files\n", names.size());
}
