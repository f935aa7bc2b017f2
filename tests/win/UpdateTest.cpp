// The update window in process against a real update server on 127.0.0.1 (tools/update-run.sh
// starts it and makes the certificates and signed stand-in installers for this run): the check as
// the window shows it, the request's headers, the download with each kind of installer, cancel,
// HTTPS, and the main window's background check from the scheduler's tick and its menu command.
#include "Later.h"
#include "ProgramUnderTest.h"
#include "PumpUntil.h"
#include "shell/UnitMain.h"
#include "update/UnitUpdate.h"
#include "win/Application.h"
#include "win/Clock.h"
#include "win/ErrorReporter.h"
#include "win/Handle.h"
#include "win/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::wstring Env(const wchar_t* name)
{
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// The run's folder (a Unix path from the driver) as Wine sees it, with a trailing backslash.
std::wstring RunFolder()
{
    std::wstring path = L"Z:" + Env(L"TESSAREL_UPDATE_RUN") + L"\\";
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    std::ofstream(std::filesystem::path(path), std::ios::binary | std::ios::trunc) << bytes;
}

// One request as the server logged it: its request line and its headers.
struct Request {
    std::string line;
    std::vector<std::string> headers;
    bool Has(const std::string& header) const
    {
        for (const auto& h : headers)
            if (h == header) return true;
        return false;
    }
};

std::vector<Request> LoggedRequests()
{
    std::vector<Request> requests;
    std::istringstream log(ReadFileBytes(RunFolder() + L"requests.log"));
    std::string text;
    Request current;
    while (std::getline(log, text)) {
        if (text.empty()) {
            if (!current.line.empty()) requests.push_back(current);
            current = {};
        } else if (current.line.empty()) {
            current.line = text;
        } else {
            current.headers.push_back(text);
        }
    }
    return requests;
}

struct Box {
    std::wstring text, caption;
    UINT flags;
};

struct Started {
    std::wstring file, parameters;
};

class RecordingHost : public TUpdateHost {
public:
    bool UpdateEnabled() const override { return true; }
    TDateTime LastUpdateCheck() const override { return lastCheck; }
    void SetLastUpdateCheck(TDateTime when) override { lastCheck = when; }
    std::wstring UpdateProgramFile() const override { return ProgramFolder() + L"version2006.dll"; }
    std::wstring UpdateDataFolder() const override { return RunFolder() + L"appdata\\"; }
    void ShowUpdateBalloon(const std::wstring& title, const std::wstring&, unsigned) override { balloons.push_back(title); }
    void EndProgram() override { ++ends; }

    TDateTime lastCheck = 0;
    std::vector<std::wstring> balloons;
    int ends = 0;
};

// Runs `action` once `condition` holds, looking every 10 ms from whatever message loop runs.
class When {
public:
    When(std::function<bool()> condition, std::function<void()> action)
        : condition_(std::move(condition)), action_(std::move(action))
    {
        Arm();
    }

private:
    void Arm()
    {
        later_ = std::make_unique<Later>(10, [this] {
            if (!condition_()) return Arm();
            action_();
        });
    }
    std::function<bool()> condition_;
    std::function<void()> action_;
    std::unique_ptr<Later> later_;
};

class UpdateTest : public ::testing::Test {
protected:
    UpdateTest()
    {
        ProgramUnderTest::ResetProgramKey();
        SetProgramText(L"", L"UpdateServer", Env(L"TESSAREL_UPDATE_HTTP"));
        SetMessageBoxHook([this](HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
            boxes.push_back({text, caption, flags});
            return IDOK;
        });
        ::DeleteFileW((RunFolder() + L"requests.log").c_str());
    }
    ~UpdateTest() override
    {
        SetMessageBoxHook({});
        ProgramUnderTest::ResetProgramKey();
    }

    static void ServeAnswer(const std::string& ini) { WriteFileBytes(RunFolder() + L"www\\update.ini", ini); }
    static void ServeNewer() { ServeAnswer("[info]\nname=Tessarel\n[data full]\nversion=2.0.0.7\nsize=2345 KB\n"); }
    // One of the run's files (unsigned, publisher, other, tampered, small; empty: none) as the
    // download, sent in `mode` (see tools/update-server.py).
    static void ServeInstaller(const std::wstring& variant, const std::string& mode = "whole")
    {
        const std::wstring target = RunFolder() + L"www\\download\\hivekeepVV.exe";
        ::DeleteFileW(target.c_str());
        if (!variant.empty()) ::CopyFileW((RunFolder() + L"files\\" + variant + L".exe").c_str(), target.c_str(), FALSE);
        WriteFileBytes(RunFolder() + L"www\\download.mode", mode);
    }

    void Check(TFormUpdate& form)
    {
        form.FormShow();
        EXPECT_TRUE(form.Checking());
        PumpUntil(application, [&] { return !form.Checking(); });
    }

    TApplication application;
    std::vector<Box> boxes;
};

class Update : public UpdateTest {
protected:
    Update()
    {
        update.Create(nullptr);
        update.SetHost(&host);
    }

    struct Shown {
        std::wstring installed, available, size;
        bool download;
        bool message; // LabelUpdateDownload visible with "Derzeit ist keine neuere Version verfügbar!"
    };
    Shown Now() const
    {
        return {update.LabelUpdateCurrentVersion.Text(), update.LabelUpdateAvailableVersion.Text(),
                update.LabelUpdateAvailableSize.Text(), update.Button_Update_Download.Visible(),
                update.LabelUpdateDownload.Visible() &&
                    update.LabelUpdateDownload.Text() == L"Derzeit ist keine neuere Version verfügbar!"};
    }

    // Shows the window, checks (a newer version) and clicks "Download".
    void Download()
    {
        ServeNewer();
        update.ShowForm();
        Check(update);
        ASSERT_TRUE(update.Button_Update_Download.Visible());
        update.Button_Update_Download.Click();
    }

    RecordingHost host;
    TFormUpdate update;
};

} // namespace

// The labels keep what the last answer showed: no answer (a missing file, an empty one) changes
// nothing, not even the time of the last check.
TEST_F(Update, ShowsEachAnswerAndKeepsItWithoutAnswer)
{
    struct Case {
        const char* what;
        const char* ini; // nullptr: no file (404)
        Shown shown;
        bool answered;
    };
    const std::wstring pending = L"Wird ermittelt...";
    const std::wstring failed = L"Fehlgeschlagen.";
    const Case cases[] = {
        {"no file", nullptr, {L"", pending, pending, false, false}, false},
        {"newer", "[data full]\nversion=2.0.0.7\nsize=2345 KB\n", {L"2.006", L"2.007", L"2345 KB", true, false}, true},
        {"same", "[data full]\r\nversion=2.0.0.6\r\nsize=2345 KB\r\n", {L"2.006", L"2.006", L"2345 KB", false, true}, true},
        {"two lines", "[data full]\nversion=2.0.0.7\n", {L"2.006", L"2.006", L"0", false, true}, true},
        {"size line cut", "x\n[data full]\nversion=2.0.0.7\nsize=2345 KB", {failed, failed, failed, false, true}, true},
        {"data line last", "a\nb\n[data full]\n", {failed, failed, failed, false, true}, true},
        {"data second to last", "a\n[data full]\nversion=2.0.0.7\n", {failed, failed, failed, false, true}, true},
        {"empty file", "", {failed, failed, failed, false, true}, false},
    };
    update.ShowForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ini) {
            ServeAnswer(c.ini);
        } else {
            ::DeleteFileW((RunFolder() + L"www\\update.ini").c_str());
        }
        host.lastCheck = 0;
        const TDateTime before = ClockNow().DateTime();
        Check(update);
        const Shown s = Now();
        EXPECT_EQ(s.installed, c.shown.installed);
        EXPECT_EQ(s.available, c.shown.available);
        EXPECT_EQ(s.size, c.shown.size);
        EXPECT_EQ(s.download, c.shown.download);
        EXPECT_EQ(s.message, c.shown.message);
        if (c.answered) {
            EXPECT_GE(host.lastCheck, before);
        } else {
            EXPECT_EQ(host.lastCheck, 0.0);
        }
    }
    EXPECT_TRUE(host.balloons.empty()); // the window was visible throughout
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Update, RequestsCarryTheHeaders)
{
    ServeInstaller(L"small");
    Download();
    const std::vector<Request> requests = LoggedRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].line, "GET /update.ini HTTP/1.0");
    EXPECT_EQ(requests[1].line, "GET /download/hivekeepVV.exe HTTP/1.0");
    for (const Request& r : requests) {
        SCOPED_TRACE(r.line);
        EXPECT_TRUE(r.Has("Accept: */*"));
        EXPECT_TRUE(r.Has("User-Agent: Kestrava UpdInfo"));
        EXPECT_TRUE(r.Has("Referer: Tessarel - Update Wizard"));
        EXPECT_TRUE(r.Has("Pragma: no-cache"));
    }
}

// Only the publisher's signed installer of more than 2200 bytes runs; everything else is reported
// (system-modal warning, caption "Tessarel", the reason) and the window closes.
TEST_F(Update, DownloadStartsOnlyTheInstallerThatPassesEveryCheck)
{
    struct Case {
        const wchar_t* variant;
        const char* mode;
        const wchar_t* reason; // nullptr: started
    };
    const Case cases[] = {
        {L"unsigned", "whole", L"keine gültige digitale Signatur"},
        {L"tampered", "whole", L"keine gültige digitale Signatur"},
        {L"other", "whole", L"nicht von „Kestrava Software“ signiert"},
        {L"small", "whole", L"unvollständig"},
        {L"publisher", "cut", L"keine gültige digitale Signatur"}, // half of it arrived
        {L"", "whole", L"nicht heruntergeladen"},                  // the server has none
        {L"publisher", "whole", nullptr},
        // No length announced: the download counts as failed, but the file is whole and signed.
        {L"publisher", "nolength", nullptr},
    };
    const std::wstring target = host.UpdateDataFolder() + L"hivekeepVV.exe";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::string(c.variant, c.variant + wcslen(c.variant)));
        boxes.clear();
        host.ends = 0;
        std::vector<Started> started;
        bool heldOpen = true;
        update.Seams.startInstaller = [&](const std::wstring& file, const std::wstring& parameters) {
            started.push_back({file, parameters});
            // Nobody can change, delete or replace the checked file before it has started.
            UniqueFile writer(::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
            heldOpen = !writer && ::GetLastError() == ERROR_SHARING_VIOLATION && !::DeleteFileW(file.c_str()) &&
                       !::MoveFileExW(file.c_str(), (file + L".old").c_str(), MOVEFILE_REPLACE_EXISTING);
            return true;
        };
        ServeInstaller(c.variant, c.mode);
        Download();
        EXPECT_EQ(update.ProgressBarUpdate.Max(), 2345);
        if (c.reason) {
            EXPECT_TRUE(started.empty());
            EXPECT_EQ(host.ends, 0);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].text.find(c.reason), std::wstring::npos);
            EXPECT_EQ(boxes[0].caption, L"Tessarel");
            EXPECT_EQ(boxes[0].flags & (MB_ICONMASK | MB_SYSTEMMODAL), MB_ICONWARNING | MB_SYSTEMMODAL);
            EXPECT_FALSE(update.Visible());
            EXPECT_FALSE(update.ProgressBarUpdate.Visible());
        } else {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0].file, target);
            EXPECT_EQ(started[0].parameters, L"/SP- /silent /noicons");
            EXPECT_TRUE(heldOpen);
            EXPECT_EQ(host.ends, 1);
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(Update, AnOldDownloadThatCannotBeReplacedStopsTheDownload)
{
    ServeInstaller(L"publisher");
    const std::wstring target = host.UpdateDataFolder() + L"hivekeepVV.exe";
    ::CreateDirectoryW(host.UpdateDataFolder().c_str(), nullptr);
    UniqueFile held(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(held);
    Download();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Die folgende Datei konnte nicht ersetzt werden:\r\r" + target);
    EXPECT_EQ(boxes[0].flags & (MB_TYPEMASK | MB_ICONMASK | MB_SYSTEMMODAL), MB_RETRYCANCEL | MB_ICONWARNING | MB_SYSTEMMODAL);
    EXPECT_FALSE(update.ProgressBarUpdate.Visible());
    EXPECT_FALSE(update.Button_Update_Cancel.Visible());
    EXPECT_EQ(LoggedRequests().size(), 1u); // the check only
    EXPECT_EQ(host.ends, 0);
}

TEST_F(Update, ThePublishersInstallerRunsWithTheSilentSwitchesAndTheProgramEnds)
{
    UniqueKernelHandle startedEvent(::CreateEventW(nullptr, TRUE, FALSE, L"TessarelStandInInstallerStarted"));
    ServeInstaller(L"publisher");
    Download();
    EXPECT_EQ(host.ends, 1);
    ASSERT_EQ(::WaitForSingleObject(startedEvent.get(), 20000), WAIT_OBJECT_0);
    const std::string args = ReadFileBytes(host.UpdateDataFolder() + L"hivekeepVV.exe.args");
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(args.data()), args.size() / sizeof(wchar_t)),
              L"/SP- /silent /noicons");
}

TEST_F(Update, CancelStopsTheDownloadWithoutAMessageAndChecksAgain)
{
    ServeInstaller(L"publisher", "slow");
    bool cancelled = false;
    When cancel([&] { return update.ProgressBarUpdate.Position() > 0; },
                [&] {
                    update.Button_Update_Cancel.Click();
                    cancelled = true;
                });
    std::vector<Started> started;
    update.Seams.startInstaller = [&](const std::wstring& file, const std::wstring& parameters) {
        started.push_back({file, parameters});
        return true;
    };
    Download(); // returns once the download has ended
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(update.ProgressBarUpdate.Visible());
    EXPECT_FALSE(update.Button_Update_Cancel.Visible());
    EXPECT_TRUE(update.Visible());
    // The new check was started by the cancel, while the download was still ending.
    PumpUntil(application, [&] { return !update.Checking(); });
    const std::vector<Request> requests = LoggedRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].line, "GET /update.ini HTTP/1.0");
    EXPECT_TRUE(update.Button_Update_Download.Visible());
}

// tools/update-run.sh has put this run's test root into the prefix before the program started.
TEST_F(Update, ChecksAndDownloadsOverHttps)
{
    // A server whose certificate no trusted root vouches for gets no request.
    SetProgramText(L"", L"UpdateServer", Env(L"TESSAREL_UPDATE_HTTPS_STRANGER"));
    ServeNewer();
    update.ShowForm();
    Check(update);
    EXPECT_EQ(update.LabelUpdateAvailableVersion.Text(), L"Wird ermittelt...");
    EXPECT_EQ(host.lastCheck, 0.0);
    EXPECT_TRUE(LoggedRequests().empty());

    SetProgramText(L"", L"UpdateServer", Env(L"TESSAREL_UPDATE_HTTPS"));
    UniqueKernelHandle startedEvent(::CreateEventW(nullptr, TRUE, FALSE, L"TessarelStandInInstallerStarted"));
    ServeInstaller(L"publisher");
    Download();
    EXPECT_EQ(update.LabelUpdateAvailableVersion.Text(), L"2.007");
    EXPECT_EQ(host.ends, 1);
    EXPECT_EQ(::WaitForSingleObject(startedEvent.get(), 20000), WAIT_OBJECT_0);
    EXPECT_EQ(LoggedRequests().size(), 2u);
}

namespace {
// The main window with its update window, as the program makes them; the tray icon's calls recorded.
class MainUpdate : public UpdateTest {
protected:
    MainUpdate() : clock_([this] { return clock; })
    {
        main.Seams.trayNotify = [this](DWORD message, NOTIFYICONDATAW& data) {
            if (message == NIM_MODIFY && (data.uFlags & NIF_INFO)) balloons.push_back(data);
            return TRUE;
        };
        main.Create();
        update.Create(main.Handle());
        TFormMain::Companions companions;
        companions.Update = &update;
        main.SetCompanions(companions);
    }

    // A tick of the scheduler at `at`: starts the background check when it is due.
    void TickAt(TLocalTime at)
    {
        clock = at;
        main.Scheduler.TimerBackupTimer();
    }

    TLocalTime clock{{2024, 3, 4}, 9, 0, 0, 400};
    TClockOverride clock_;
    std::vector<NOTIFYICONDATAW> balloons;
    TFormMain main{false};
    TFormUpdate update;
};
} // namespace

TEST_F(MainUpdate, BackgroundCheckOnceADayWithABalloonAndNoWindow)
{
    ServeNewer();
    main.AutoUpdate = false;
    TickAt(clock);
    EXPECT_FALSE(update.Checking());
    EXPECT_TRUE(LoggedRequests().empty());

    main.AutoUpdate = true;
    TickAt({{2024, 3, 4}, 9, 1, 0, 400});
    EXPECT_TRUE(update.Checking());
    PumpUntil(application, [&] { return !update.Checking(); });
    EXPECT_EQ(main.UpdateCheck, clock.DateTime());
    EXPECT_FALSE(update.Visible());
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_STREQ(balloons[0].szInfoTitle, L"Neue Version verfügbar!");
    EXPECT_STREQ(balloons[0].szInfo, L"Es steht eine neue Programmversion von Tessarel zum Download bereit!");
    EXPECT_EQ(balloons[0].dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
    EXPECT_EQ(balloons[0].uTimeout, 30000u);

    // Within a day of the answer no check; more than a day later the next one.
    TickAt({{2024, 3, 5}, 9, 0, 0, 400});
    EXPECT_FALSE(update.Checking());
    TickAt({{2024, 3, 5}, 9, 2, 0, 400});
    EXPECT_TRUE(update.Checking());
    PumpUntil(application, [&] { return !update.Checking(); });
    EXPECT_EQ(LoggedRequests().size(), 2u);
    EXPECT_EQ(balloons.size(), 2u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainUpdate, MenuCommandShowsTheWindowModallyAndChecks)
{
    ServeNewer();
    main.AutoUpdate = false; // the menu checks all the same
    bool mainDisabled = false;
    When close([&] { return update.Visible() && !update.Checking() && update.Button_Update_Download.Visible(); },
               [&] {
                   mainDisabled = !::IsWindowEnabled(main.Handle());
                   update.ButtonClose.Click();
               });
    ::SendMessageW(main.Handle(), WM_COMMAND, TFormMain::kMenuAktualisierung, 0);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(::IsWindowEnabled(main.Handle()));
    EXPECT_FALSE(update.Visible());
    EXPECT_EQ(LoggedRequests().size(), 1u);
    EXPECT_TRUE(balloons.empty()); // the window was visible
}
