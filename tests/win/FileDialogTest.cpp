// File dialogs: the file name field through the dialog's stand-in, and the system's dialog under
// a real display, answered by the test as a user would.
#include "ControlsTestForm.h"

#include "win/FileDialog.h"
#include "win/Handle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {
constexpr UINT kId = 50;

struct Asked {
    HWND owner = nullptr;
    TFileDialogRequest request;
};

TFileDialogRequest BackupRequest()
{
    TFileDialogRequest request;
    request.title = L"Sicherung speichern unter";
    request.filters = {{L"Registrierungsdateien (*.reg)", L"*.reg"}, {L"Alle Dateien (*.*)", L"*.*"}};
    request.defaultExtension = L"reg";
    request.folder = L"C:\\users\\Public";
    request.fileName = L"Backup.reg";
    return request;
}
} // namespace

TEST(FileNameEdit, TheButtonAsksTheDialogAtTheFieldsOrTheLastFolderAndPutsTheChoiceIntoTheField)
{
    TTestForm form;
    TFileNameEdit field;
    field.Create(form.Handle(), kId, {10, 10, 300, 21});
    field.SetRequest(BackupRequest());
    std::vector<Asked> asked;
    std::optional<std::wstring> answer;
    field.Dialog().SetFunction([&](HWND owner, const TFileDialogRequest& request) {
        asked.push_back({owner, request});
        return answer;
    });

    // The field and the button share the bounds, the button at the right.
    const TBounds all = field.Bounds();
    EXPECT_EQ(all.x, 10);
    EXPECT_EQ(all.width, 300);
    RECT button{};
    ::GetWindowRect(field.ButtonHandle(), &button);
    ::MapWindowPoints(HWND_DESKTOP, form.Handle(), reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(button.right, 310);
    EXPECT_EQ(button.right - button.left, TFileNameEdit::kButtonWidth);

    struct Case {
        const wchar_t* text;
        std::optional<std::wstring> answer;
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* textAfter;
    };
    const Case cases[] = {
        // Nothing chosen yet, no folder in the field: the request's folder.
        {L"", std::nullopt, L"C:\\users\\Public", L"Backup.reg", L""},
        {L"C:\\Sicherungen\\Firefox.reg", L"D:\\Neu\\Mail.reg", L"C:\\Sicherungen", L"Firefox.reg", L"D:\\Neu\\Mail.reg"},
        {L"C:\\Firefox.reg", L"C:\\Firefox2.reg", L"C:\\", L"Firefox.reg", L"C:\\Firefox2.reg"},
        // Without a folder in the field: the folder chosen last (in the case before).
        {L"Firefox.reg", L"C:\\users\\Public\\Firefox.reg", L"C:\\", L"Firefox.reg", L"C:\\users\\Public\\Firefox.reg"},
        {L"", L"C:\\x.reg", L"C:\\users\\Public", L"Backup.reg", L"C:\\x.reg"},
        {L"", std::nullopt, L"C:\\", L"Backup.reg", L""},
        {L"C:\\Sicherungen\\Firefox.reg", std::nullopt, L"C:\\Sicherungen", L"Firefox.reg", L"C:\\Sicherungen\\Firefox.reg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        field.SetText(c.text);
        asked.clear();
        form.commands.clear();
        answer = c.answer;
        ::SendMessageW(field.ButtonHandle(), BM_CLICK, 0, 0); // the user's click
        ASSERT_EQ(asked.size(), 1u);
        const TFileDialogRequest& r = asked[0].request;
        EXPECT_EQ(asked[0].owner, form.Handle());
        EXPECT_EQ(r.kind, TFileDialogKind::Save);
        EXPECT_EQ(r.folder, c.folder);
        EXPECT_EQ(r.fileName, c.name);
        EXPECT_EQ(r.title, L"Sicherung speichern unter");
        EXPECT_EQ(r.defaultExtension, L"reg");
        ASSERT_EQ(r.filters.size(), 2u);
        EXPECT_EQ(r.filters[0].pattern, L"*.reg");
        EXPECT_TRUE(r.overwritePrompt);
        EXPECT_EQ(field.Text(), c.textAfter);
        // The owner hears of a new path as of typing.
        EXPECT_EQ(form.Received(kId, EN_CHANGE), c.answer.has_value());
    }
}

TEST(FileDialog, OpenAndSaveTellTheFunctionWhichDialogIsWanted)
{
    std::vector<TFileDialogKind> kinds;
    TFileDialog dialog([&](HWND, const TFileDialogRequest& request) {
        kinds.push_back(request.kind);
        return std::optional<std::wstring>(L"C:\\a.reg");
    });
    TFileDialogRequest request;
    request.kind = TFileDialogKind::Save;
    EXPECT_EQ(dialog.Open(nullptr, request), L"C:\\a.reg");
    request.kind = TFileDialogKind::Open;
    EXPECT_EQ(dialog.Save(nullptr, request), L"C:\\a.reg");
    EXPECT_EQ(kinds, (std::vector<TFileDialogKind>{TFileDialogKind::Open, TFileDialogKind::Save}));
}

// --- The system's dialog --------------------------------------------------------------------------

namespace {
// Acts on the dialog with the given caption as soon as it shows: from a thread timer, which the
// dialog's own message loop runs. Gives up (and cancels whatever dialog the thread has) after a
// while, so that a dialog that looks different cannot hang the test.
class DialogAnswer {
public:
    DialogAnswer(std::wstring caption, std::function<void(HWND dialog)> act)
    {
        Current() = this;
        caption_ = std::move(caption);
        act_ = std::move(act);
        timer_ = ::SetTimer(nullptr, 0, 100, &DialogAnswer::Poll);
    }
    ~DialogAnswer()
    {
        ::KillTimer(nullptr, timer_);
        Current() = nullptr;
    }
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;
    bool Found() const noexcept { return found_; }

private:
    static DialogAnswer*& Current()
    {
        static DialogAnswer* current = nullptr;
        return current;
    }
    static BOOL CALLBACK CancelDialog(HWND hwnd, LPARAM)
    {
        wchar_t cls[16]{};
        ::GetClassNameW(hwnd, cls, 16);
        if (std::wstring(cls) == L"#32770") ::PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    static void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD)
    {
        DialogAnswer* self = Current();
        if (!self || self->found_) return;
        if (HWND dialog = ::FindWindowW(L"#32770", self->caption_.c_str())) {
            self->found_ = true;
            self->act_(dialog);
        } else if (++self->polls_ > 150) {
            ::EnumThreadWindows(::GetCurrentThreadId(), &DialogAnswer::CancelDialog, 0);
        }
    }

    std::wstring caption_;
    std::function<void(HWND)> act_;
    UINT_PTR timer_ = 0;
    int polls_ = 0;
    bool found_ = false;
};

std::wstring TempFolder()
{
    wchar_t path[MAX_PATH]{};
    ::GetTempPathW(MAX_PATH, path);
    std::wstring folder = path;
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}
} // namespace

TEST(FileDialog, TheSystemsSaveDialogShowsAndCanBeCancelledOrConfirmed)
{
    TTestForm form;
    TFileDialogRequest request = BackupRequest();
    request.title = L"Tessarel-Test: Speichern";
    request.folder = TempFolder();
    request.fileName = L"Tessarel-Dialogtest"; // no extension: the default one is added
    const std::wstring expected = request.folder + L"\\Tessarel-Dialogtest.reg";
    std::filesystem::remove(expected);
    TFileDialog dialog;

    {
        DialogAnswer cancel(request.title, [](HWND d) { ::PostMessageW(d, WM_COMMAND, IDCANCEL, 0); });
        EXPECT_EQ(dialog.Save(form.Handle(), request), std::nullopt);
        EXPECT_TRUE(cancel.Found());
    }
    {
        DialogAnswer confirm(request.title, [](HWND d) { ::PostMessageW(d, WM_COMMAND, IDOK, 0); });
        const std::optional<std::wstring> chosen = dialog.Save(form.Handle(), request);
        EXPECT_TRUE(confirm.Found());
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(::CompareStringOrdinal(chosen->c_str(), -1, expected.c_str(), -1, TRUE), CSTR_EQUAL)
            << std::filesystem::path(*chosen).string();
    }
}
