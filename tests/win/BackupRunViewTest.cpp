// A backup run without any window: the run talks to a stand-in for its progress view and its host,
// and a stand-in editor writes each export at once. What the view is told, in which order, and
// how the user's decisions at each point end the run (the window tests click the real window).
#include "BackupTestSupport.h"
#include "TestKey.h"
#include "export/BackupRun.h"
#include "export/ProgressView.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class FakeView : public TProgressView {
public:
    std::vector<std::wstring> calls;
    TRunDecision decision = TRunDecision::Undecided;
    bool ticked = false;
    std::function<void(FakeView&)> onConfirmation;
    std::function<void(FakeView&, const std::wstring&)> onStep;

    void SetJobName(const std::wstring& name) override { calls.push_back(L"job " + name); }
    void ShowConfirmation() override
    {
        calls.push_back(L"question");
        if (onConfirmation) onConfirmation(*this);
    }
    void ShowProgressPage() override { calls.push_back(L"progress page"); }
    void ShowExportProgress() override { calls.push_back(L"export page"); }
    void SetShown(bool shown) override { calls.push_back(shown ? L"shown" : L"hidden"); }
    void SetStep(const std::wstring& text) override
    {
        calls.push_back(L"step " + text);
        if (onStep) onStep(*this, text);
    }
    void SetMarquee(bool on) override { calls.push_back(on ? L"marquee on" : L"marquee off"); }
    TRunDecision Decision() const override { return decision; }
    void SetDecision(TRunDecision d) override { decision = d; }
    bool AlwaysRunTicked() const override { return ticked; }
    void Close() override { calls.push_back(L"close"); }
};

class FakeHost : public TBackupHost {
public:
    std::vector<std::wstring> calls;
    HWND OwnerWindow() const override { return nullptr; }
    void SetBusy(bool busy) override { calls.push_back(busy ? L"busy" : L"idle"); }
    void SetTrayAnimation(bool on) override { calls.push_back(on ? L"tray on" : L"tray off"); }
    TDateTime NextBackupDate(const std::wstring&) override { return 0.0; }
    std::wstring ProgramPath() const override { return L"C:\\Programme\\Tessarel\\"; }
    void ReportMissingKeys(const std::wstring&, const std::vector<TMissingKey>&, std::size_t) noexcept override {}
    void ReportUnfaithfulValues(const std::wstring&, const std::vector<TUnfaithfulValue>&) noexcept override {}
};

// Stands in for the editor: writes a complete export of the key named at once (/e "<file>" "<key>"),
// unless the stop rule has ended it; counts its starts and keeps the keys it exported.
struct StandInEditor {
    std::size_t starts = 0;
    std::vector<std::wstring> keys;
    void Use(TBackupRun& run)
    {
        run.Seams.startEditor = [this](const std::wstring&, const std::wstring& parameter, WORD, const WaitPolicy& wait) {
            ++starts;
            if (wait.stop && wait.stop()) return -1;
            const std::size_t a = parameter.find(L'"');
            const std::size_t b = parameter.find(L'"', a + 1);
            const std::size_t c = parameter.find(L'"', b + 1);
            const std::wstring key = parameter.substr(c + 1, parameter.size() - c - 2);
            keys.push_back(key);
            WriteAll(parameter.substr(a + 1, b - a - 1),
                     Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[" + key + L"]\r\n\"x\"=\"1\"\r\n\r\n"));
            return 0;
        };
    }
};

} // namespace

TEST(BackupRunView, TheViewFollowsTheRunAndItsDecisions)
{
    ProgramUnderTest::ResetProgramKey();
    TApplication application;
    std::vector<std::wstring> boxes;
    SetMessageBoxHook([&](HWND, const std::wstring& text, const std::wstring&, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    const std::wstring a = L"HKEY_CURRENT_USER\\Software\\A";
    const std::wstring b = L"HKEY_CURRENT_USER\\Software\\B";
    const std::wstring merging = L"step Exporte werden zusammengefügt...";
    const Bytes old = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[alt]\r\n\r\n");
    struct Case {
        const char* what;
        bool asks;                      // a scheduled run of a job with Confirm
        TRunDecision answer;            // to the question
        bool tick;                      // "immer automatisch durchführen"
        const wchar_t* stopAtStep;      // "Abbrechen" when the view shows this step
        TBackupOutcome outcome;
        std::vector<std::wstring> view; // after "job Sicht"
        bool replaced;
        DWORD confirmAfter;
        std::size_t editorStarts; // a stop asked before an export starts no editor for it
    };
    const Case cases[] = {
        {"started by the user", false, {}, false, nullptr, TBackupOutcome::Done,
         {L"progress page", L"hidden", L"marquee on", L"step " + a, L"step " + b, merging, L"close", L"marquee off"}, true, 1, 2},
        {"asked, and run", true, TRunDecision::Run, false, nullptr, TBackupOutcome::Done,
         {L"question", L"progress page", L"marquee on", L"step " + a, L"step " + b, merging, L"close", L"marquee off"}, true, 1, 2},
        {"asked, not run, always automatic", true, TRunDecision::Stop, true, nullptr, TBackupOutcome::Declined,
         {L"question", L"close", L"marquee off"}, false, 0, 0},
        {"stopped during the second export", false, {}, false, L"step HKEY_CURRENT_USER\\Software\\B", TBackupOutcome::Cancelled,
         {L"progress page", L"hidden", L"marquee on", L"step " + a, L"step " + b, L"close", L"marquee off"}, false, 1, 1},
        {"stopped while merging", false, {}, false, L"step Exporte werden zusammengefügt...", TBackupOutcome::Cancelled,
         {L"progress page", L"hidden", L"marquee on", L"step " + a, L"step " + b, merging, L"close", L"marquee off"}, false, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        const std::wstring target = folder / L"sicht.reg";
        WriteAll(target, old);
        ProgramUnderTest::ResetProgramKey();
        WriteJob(L"Sicht", {target, {a, b}, 0u, 1u});
        FakeHost host;
        FakeView view;
        view.ticked = c.tick;
        view.onConfirmation = [&c](FakeView& v) { v.decision = c.answer; };
        view.onStep = [&c](FakeView& v, const std::wstring& step) {
            if (c.stopAtStep && L"step " + step == c.stopAtStep) v.decision = TRunDecision::Stop;
        };
        TBackupRun run(host);
        run.SetProgressView(&view);
        StandInEditor editor;
        editor.Use(run);
        boxes.clear();

        EXPECT_EQ(run.Run(L"Sicht", !c.asks), c.outcome);
        std::vector<std::wstring> expected{L"job Sicht"};
        expected.insert(expected.end(), c.view.begin(), c.view.end());
        EXPECT_EQ(view.calls, expected);
        const bool exported = c.outcome != TBackupOutcome::Declined;
        const std::vector<std::wstring> hostCalls =
            exported ? std::vector<std::wstring>{L"busy", L"tray on", L"idle", L"tray off"} : std::vector<std::wstring>{L"idle", L"tray off"};
        EXPECT_EQ(host.calls, hostCalls);
        EXPECT_EQ(editor.starts, c.editorStarts);
        EXPECT_EQ(ReadAll(target) != old, c.replaced);
        EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"sicht.reg"}) << "nothing of the run is left beside the target";
        EXPECT_EQ(ProgramDword(JobSub(L"Sicht"), L"Confirm"), c.confirmAfter);
        EXPECT_TRUE(boxes.empty());
    }
    SetMessageBoxHook({});
    ProgramUnderTest::ResetProgramKey();
}

// The run reads its job once, at its start: a job edited while the question waits (another
// target, the date added, another key) is run as it was when the question was asked.
TEST(BackupRunView, AJobEditedWhileTheQuestionWaitsRunsAsAsked)
{
    ProgramUnderTest::ResetProgramKey();
    {
        TApplication application;
        TestFolder folder;
        const std::wstring asked = L"HKEY_CURRENT_USER\\Software\\A";
        WriteJob(L"Frage", {folder / L"gefragt.reg", {asked}, 0u, 1u});
        FakeHost host;
        FakeView view;
        view.onConfirmation = [&](FakeView& v) {
            ::RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Kestrava\\Tessarel\\" + JobSub(L"Frage") + L"\\Keys").c_str());
            WriteJob(L"Frage", {folder / L"bearbeitet.reg", {L"HKEY_CURRENT_USER\\Software\\B"}, 1u, 1u});
            v.decision = TRunDecision::Run;
        };
        TBackupRun run(host);
        run.SetProgressView(&view);
        StandInEditor editor;
        editor.Use(run);

        EXPECT_EQ(run.Run(L"Frage", false), TBackupOutcome::Done);
        EXPECT_EQ(editor.keys, std::vector<std::wstring>{asked});
        EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"gefragt.reg"});
    }
    ProgramUnderTest::ResetProgramKey();
}
