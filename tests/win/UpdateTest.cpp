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

// A click of the left mouse button in the middle of where `control` sits, as a person makes it: it
// reaches whatever visible, enabled control of `form` is at that place (nothing when the control is
// hidden or disabled), and is handled by whatever message loop runs next.
void PostClickAt(HWND form, const TControl& control)
{
    RECT bounds{};
    ::GetWindowRect(control.Handle(), &bounds);
    POINT at{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    ::ScreenToClient(form, &at);
    HWND target = ::ChildWindowFromPointEx(form, at, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
    if (!target) return;
    ::MapWindowPoints(form, target, &at, 1);
    const LPARAM point = MAKELPARAM(at.x, at.y);
    ::PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, point);
    ::PostMessageW(target, WM_LBUTTONUP, 0, point);
}

// The same click, handled at once: a click on "Download" returns when the download has ended.
void ClickAt(TApplication& application, HWND form, const TControl& control)
{
    PostClickAt(form, control);
    application.ProcessMessages();
}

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
        ServeCheckMode("");
    }
    ~UpdateTest() override
    {
        SetMessageBoxHook({});
        ProgramUnderTest::ResetProgramKey();
    }

    static void ServeAnswer(const std::string& ini) { WriteFileBytes(RunFolder() + L"www\\update.ini", ini); }
    // "hang": the server takes the request for "update.ini" and never answers; "": it answers.
    static void ServeCheckMode(const std::string& mode) { WriteFileBytes(RunFolder() + L"www\\update.mode", mode); }
    static void ServeNewer() { ServeAnswer("[info]\nname=Tessarel\n[data full]\nversion=2.0.0.7\nsize=2345 KB\n"); }
    // One of the run's files (unsigned, publisher, other, selfsigned, expired, notyet, nocodesign,
    // tampered, small; empty: none) as the download, sent in `mode` (see tools/update-server.py).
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

    // What the window shows, as a person sees it.
    struct Shown {
        std::wstring installed, available, size;
        bool download;       // "Download" there to be clicked
        std::wstring note;   // the line below the values, when it shows
        std::wstring failed; // why the check failed, when it shows
    };
    static std::wstring Showing(const TControl& label) { return ::IsWindowVisible(label.Handle()) ? label.Text() : L""; }
    Shown Now() const
    {
        const HWND download = update.Button_Update_Download.Handle();
        return {Showing(update.LabelUpdateCurrentVersion), Showing(update.LabelUpdateAvailableVersion),
                Showing(update.LabelUpdateAvailableSize), ::IsWindowVisible(download) && ::IsWindowEnabled(download),
                Showing(update.LabelUpdateDownload), Showing(update.LabelUpdateFailed)};
    }
    void Click(const TControl& control) { ClickAt(application, update.Handle(), control); }

    // An old download in the data folder, held open without sharing (as a running installer holds it).
    UniqueFile HoldOldDownload(const std::wstring& target) const
    {
        ::CreateDirectoryW(host.UpdateDataFolder().c_str(), nullptr);
        return UniqueFile(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }

    // Shows the window, checks (a newer version) and clicks "Download".
    void Download()
    {
        ServeNewer();
        update.ShowForm();
        Check(update);
        ASSERT_TRUE(Now().download);
        Click(update.Button_Update_Download);
    }

    RecordingHost host;
    TFormUpdate update;
};

} // namespace

// Each check shows its own outcome and nothing of the one before: the cases run in this order, on
// one window, so that every outcome follows the others that could leave something behind. A check
// that fails (no server, an error status, an empty, cut-off or malformed answer) says so in the
// values and below them, and offers nothing to download; a click where "Download" sits then does
// nothing. Only an answer sets the time of the last check.
TEST_F(Update, EachCheckShowsItsOwnOutcomeAndNothingOfTheOneBefore)
{
    enum Serve { Refused, Missing, Answer };
    struct Case {
        const char* what;
        Serve serve;
        const char* ini;
        Shown shown;         // `failed`: a part of the reason below the first line
        bool answered;
    };
    const std::wstring failed = L"Fehlgeschlagen.";
    const std::wstring noNewer = L"Derzeit ist keine neuere Version verfügbar!";
    const char* newer = "[data full]\nversion=2.0.0.7\nsize=2345 KB\n";
    const char* same = "[data full]\r\nversion=2.0.0.6\r\nsize=2345 KB\r\n";
    const char* sizeCut = "x\n[data full]\nversion=2.0.0.7\nsize=2345 KB";
    const Shown newerShown{L"2.006", L"2.007", L"2345 KB", true, L"", L""};
    const Shown sameShown{L"2.006", L"2.006", L"2345 KB", false, noNewer, L""};
    auto failedShown = [&](const wchar_t* reason) { return Shown{L"2.006", failed, failed, false, L"", reason}; };
    const Case cases[] = {
        {"no server, the first check", Refused, nullptr, failedShown(L"Keine Verbindung zum Update-Server"), false},
        {"newer", Answer, newer, newerShown, true},
        {"no server after a newer version", Refused, nullptr, failedShown(L"Keine Verbindung zum Update-Server"), false},
        {"same", Answer, same, sameShown, true},
        {"size line cut after the same version", Answer, sizeCut, failedShown(L"unvollständig"), true},
        {"newer again", Answer, newer, newerShown, true},
        {"size line cut after a newer version", Answer, sizeCut, failedShown(L"unvollständig"), true},
        {"same again", Answer, same, sameShown, true},
        {"newer after the same version", Answer, newer, newerShown, true},
        {"no file", Missing, nullptr, failedShown(L"HTTP-Status 404"), false},
        {"two lines", Answer, "[data full]\nversion=2.0.0.7\n", {L"2.006", L"2.006", L"0", false, noNewer, L""}, true},
        {"data line last", Answer, "a\nb\n[data full]\n", failedShown(L"unvollständig"), true},
        {"data second to last", Answer, "a\n[data full]\nversion=2.0.0.7\n", failedShown(L"unvollständig"), true},
        {"two lines and a cut one", Answer, "[data full]\nversion=2.0.0.7\nsize=2345 KB", failedShown(L"unvollständig"), true},
        {"size of no number", Answer, "[data full]\nversion=2.0.0.7\nsize=viel KB\n", failedShown(L"fehlerhaft"), true},
        {"empty file", Answer, "", failedShown(L"leere Antwort"), false},
    };
    const std::wstring server = Env(L"TESSAREL_UPDATE_HTTP");
    update.ShowForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetProgramText(L"", L"UpdateServer", c.serve == Refused ? L"http://127.0.0.1:1" : server);
        if (c.ini) {
            ServeAnswer(c.ini);
        } else {
            ::DeleteFileW((RunFolder() + L"www\\update.ini").c_str());
        }
        host.lastCheck = 0;
        const TDateTime before = ClockNow().DateTime();
        Check(update);
        ASSERT_FALSE(update.Checking()) << "the check did not end";
        const Shown s = Now();
        EXPECT_EQ(s.installed, c.shown.installed);
        EXPECT_EQ(s.available, c.shown.available);
        EXPECT_EQ(s.size, c.shown.size);
        EXPECT_EQ(s.download, c.shown.download);
        EXPECT_EQ(s.note, c.shown.note);
        if (c.shown.failed.empty()) {
            EXPECT_EQ(s.failed, L"");
        } else {
            EXPECT_EQ(s.failed.rfind(L"Die Suche nach einer neuen Version ist fehlgeschlagen.\r\n", 0), 0u) << s.failed;
            EXPECT_NE(s.failed.find(c.shown.failed), std::wstring::npos) << s.failed;
        }
        if (c.answered) {
            EXPECT_GE(host.lastCheck, before);
        } else {
            EXPECT_EQ(host.lastCheck, 0.0);
        }
        if (!c.shown.download) {
            // Where "Download" sits there is nothing to click.
            const std::size_t requests = LoggedRequests().size();
            Click(update.Button_Update_Download);
            EXPECT_EQ(LoggedRequests().size(), requests);
            EXPECT_FALSE(update.ProgressBarUpdate.Visible());
            EXPECT_EQ(Now().note, c.shown.note);
        }
    }
    EXPECT_TRUE(host.balloons.empty()); // the window was visible throughout
    EXPECT_TRUE(boxes.empty());
}

// A server that takes the request and never answers fails the check within its time-out, and the
// next check runs at once although the first one's request may still be waiting.
TEST_F(Update, ASilentServerFailsTheCheckInTimeAndHoldsUpNoLaterCheck)
{
    update.Seams.timeoutMs = 1500;
    ServeNewer();
    ServeCheckMode("hang");
    update.ShowForm();
    ULONGLONG start = ::GetTickCount64();
    Check(update);
    ASSERT_FALSE(update.Checking()) << "the check did not end";
    EXPECT_LT(::GetTickCount64() - start, 6000u);
    Shown s = Now();
    EXPECT_EQ(s.available, L"Fehlgeschlagen.");
    EXPECT_FALSE(s.download);
    EXPECT_NE(s.failed.find(L"nicht rechtzeitig geantwortet"), std::wstring::npos) << s.failed;
    EXPECT_EQ(host.lastCheck, 0.0);

    ServeCheckMode("");
    Check(update);
    ASSERT_FALSE(update.Checking());
    s = Now();
    EXPECT_EQ(s.available, L"2.007");
    EXPECT_TRUE(s.download);
    EXPECT_EQ(s.failed, L"");
    EXPECT_EQ(LoggedRequests().size(), 2u);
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
// (system-modal warning, caption "Tessarel", the reason) and the window closes. A certificate in
// the publisher's name is not enough: it must lead to a trusted root (Wine's own verdict accepts a
// self-signed one), be valid now and be meant for signing code.
TEST_F(Update, DownloadStartsOnlyTheInstallerThatPassesEveryCheck)
{
    struct Case {
        const wchar_t* variant;
        const char* mode;
        const wchar_t* reason; // nullptr: started
    };
    const Case cases[] = {
        {L"selfsigned", "whole", L"geht auf kein vertrauenswürdiges Stammzertifikat zurück"},
        {L"expired", "whole", L"signiert ist, ist abgelaufen"},
        {L"notyet", "whole", L"signiert ist, ist noch nicht gültig"},
        {L"nocodesign", "whole", L"nicht zum Signieren von Programmen bestimmt"},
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
            EXPECT_NE(boxes[0].text.find(c.reason), std::wstring::npos) << boxes[0].text;
            EXPECT_EQ(boxes[0].caption, L"Tessarel");
            EXPECT_EQ(boxes[0].flags & (MB_ICONMASK | MB_SYSTEMMODAL), MB_ICONWARNING | MB_SYSTEMMODAL);
            EXPECT_FALSE(update.Visible());
            EXPECT_FALSE(update.ProgressBarUpdate.Visible());
        } else {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0].file, target);
            EXPECT_EQ(started[0].parameters, L"/SP- /silent /noicons /restart");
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
    UniqueFile held = HoldOldDownload(target);
    ASSERT_TRUE(held);
    Download();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Die folgende Datei konnte nicht ersetzt werden:\r\r" + target);
    EXPECT_EQ(boxes[0].flags & (MB_TYPEMASK | MB_ICONMASK | MB_SYSTEMMODAL), MB_RETRYCANCEL | MB_ICONWARNING | MB_SYSTEMMODAL);
    EXPECT_FALSE(update.ProgressBarUpdate.Visible());
    EXPECT_FALSE(update.Button_Update_Cancel.Visible());
    EXPECT_EQ(LoggedRequests().size(), 1u); // the check only
    EXPECT_EQ(host.ends, 0);
    EXPECT_TRUE(Now().download); // the version found can be fetched once the file is free
}

// "Wiederholen" tries to replace the old file again: while it is still held the question comes
// again, and once it is free the download runs; "Abbrechen" leaves the version to be fetched later.
TEST_F(Update, RetryReplacesTheOldDownloadOnceItIsFreeAndCancelStops)
{
    ServeInstaller(L"publisher");
    const std::wstring target = host.UpdateDataFolder() + L"hivekeepVV.exe";
    UniqueFile held = HoldOldDownload(target);
    ASSERT_TRUE(held);
    int answer = IDRETRY;
    SetMessageBoxHook([&](HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
        boxes.push_back({text, caption, flags});
        if (answer == IDRETRY && boxes.size() == 2) held.reset(); // what held the file has ended
        return answer;
    });
    std::vector<Started> started;
    update.Seams.startInstaller = [&](const std::wstring& file, const std::wstring& parameters) {
        started.push_back({file, parameters});
        return true;
    };
    Download();
    EXPECT_EQ(boxes.size(), 2u);
    for (const Box& box : boxes) EXPECT_EQ(box.text, L"Die folgende Datei konnte nicht ersetzt werden:\r\r" + target);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].file, target);
    EXPECT_EQ(host.ends, 1);
    EXPECT_EQ(LoggedRequests().size(), 2u); // the check and the download

    boxes.clear();
    host.ends = 0;
    held = HoldOldDownload(target);
    ASSERT_TRUE(held);
    answer = IDCANCEL;
    Download();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(host.ends, 0);
    EXPECT_EQ(LoggedRequests().size(), 3u); // one more check, no download
    EXPECT_TRUE(Now().download);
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
              L"/SP- /silent /noicons /restart");
}

TEST_F(Update, CancelStopsTheDownloadWithoutAMessageAndChecksAgain)
{
    ServeInstaller(L"publisher", "slow");
    bool cancelled = false;
    When cancel([&] { return update.ProgressBarUpdate.Position() > 0; },
                [&] {
                    PostClickAt(update.Handle(), update.Button_Update_Cancel);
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
    EXPECT_TRUE(Now().download);
}

// A download whose server never answers fails within the time-out, as any download that brings
// no file; one cancelled while it waits ends at once, without a message.
TEST_F(Update, ASilentDownloadServerHoldsNothingUp)
{
    update.Seams.timeoutMs = 1500;
    ServeInstaller(L"publisher", "hang");
    ULONGLONG start = ::GetTickCount64();
    Download();
    EXPECT_LT(::GetTickCount64() - start, 8000u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"nicht heruntergeladen"), std::wstring::npos);
    EXPECT_FALSE(update.Visible());

    boxes.clear();
    update.Seams.timeoutMs = 60000;
    bool cancelled = false;
    When cancel([&] { return update.Downloading(); },
                [&] {
                    PostClickAt(update.Handle(), update.Button_Update_Cancel);
                    cancelled = true;
                });
    start = ::GetTickCount64();
    Download(); // returns once the download has ended
    EXPECT_TRUE(cancelled);
    EXPECT_LT(::GetTickCount64() - start, 8000u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(update.Visible());
    EXPECT_FALSE(update.Button_Update_Cancel.Visible());
}

// tools/update-run.sh has put this run's test root into the prefix before the program started.
TEST_F(Update, ChecksAndDownloadsOverHttps)
{
    // A server whose certificate no trusted root vouches for gets no request.
    SetProgramText(L"", L"UpdateServer", Env(L"TESSAREL_UPDATE_HTTPS_STRANGER"));
    ServeNewer();
    update.ShowForm();
    Check(update);
    EXPECT_EQ(update.LabelUpdateAvailableVersion.Text(), L"Fehlgeschlagen.");
    EXPECT_TRUE(update.LabelUpdateFailed.Visible());
    EXPECT_FALSE(Now().download);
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
        update = &main.Forms.Update();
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
    TFormUpdate* update = nullptr;
};
} // namespace

TEST_F(MainUpdate, BackgroundCheckOnceADayWithABalloonAndNoWindow)
{
    ServeNewer();
    main.AutoUpdate = false;
    TickAt(clock);
    EXPECT_FALSE(update->Checking());
    EXPECT_TRUE(LoggedRequests().empty());

    main.AutoUpdate = true;
    TickAt({{2024, 3, 4}, 9, 1, 0, 400});
    EXPECT_TRUE(update->Checking());
    PumpUntil(application, [&] { return !update->Checking(); });
    EXPECT_EQ(main.UpdateCheck, clock.DateTime());
    EXPECT_FALSE(update->Visible());
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_STREQ(balloons[0].szInfoTitle, L"Neue Version verfügbar!");
    EXPECT_STREQ(balloons[0].szInfo, L"Es steht eine neue Programmversion von Tessarel zum Download bereit!");
    EXPECT_EQ(balloons[0].dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
    EXPECT_EQ(balloons[0].uTimeout, 30000u);

    // Within a day of the answer no check; more than a day later the next one.
    TickAt({{2024, 3, 5}, 9, 0, 0, 400});
    EXPECT_FALSE(update->Checking());
    TickAt({{2024, 3, 5}, 9, 2, 0, 400});
    EXPECT_TRUE(update->Checking());
    PumpUntil(application, [&] { return !update->Checking(); });
    EXPECT_EQ(LoggedRequests().size(), 2u);
    EXPECT_EQ(balloons.size(), 2u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainUpdate, MenuCommandShowsTheWindowModallyAndChecks)
{
    ServeNewer();
    main.AutoUpdate = false; // the menu checks all the same
    bool mainDisabled = false;
    When close([&] { return update->Visible() && !update->Checking() && update->Button_Update_Download.Visible(); },
               [&] {
                   mainDisabled = !::IsWindowEnabled(main.Handle());
                   PostClickAt(update->Handle(), update->ButtonClose);
               });
    ::SendMessageW(main.Handle(), WM_COMMAND, TFormMain::kMenuAktualisierung, 0);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(::IsWindowEnabled(main.Handle()));
    EXPECT_FALSE(update->Visible());
    EXPECT_EQ(LoggedRequests().size(), 1u);
    EXPECT_TRUE(balloons.empty()); // the window was visible
}
