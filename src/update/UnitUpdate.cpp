/*
 * Shows the update window, asks the server which version it offers, downloads the installer when
 * the user wants it and starts it. A check runs from StartCheck through HTTPGet to
 * ShowCheckResult, whether the server answered or not. A download runs from
 * Button_Update_DownloadClick through HTTPGetUpdate to CompleteDownload, which either ends the
 * program through the host or reports the problem and closes the window. Create must come before
 * the other steps, since it builds the controls and both requests. NoHTTPErr links the closing and
 * cancelling handlers with the download's error handler.
 */
#include "update/UnitUpdate.h"

#include "common/Text.h"
#include "store/SettingsStore.h"
#include "win/Clock.h"
#include "win/ErrorReporter.h"
#include "win/FileVersion.h"
#include "win/Paths.h"
#include "win/Theme.h"
#include "win/WinText.h"

#include <wininet.h>

#include <algorithm>

namespace {
constexpr int kEvery = TPageLayout::kEveryPage;
// 96-DPI units: captions left, their values in bold right of them.
constexpr int kCaptionWidth = 130;
// The values start 130 + 5 = 135 units right of the page's left edge, and the width below is what
// remains up to its right edge, so a wider caption column narrows the values by the same amount.
constexpr int kValueLeft = TFixedForm::kPageLeft + kCaptionWidth + 5;
constexpr int kValueWidth = TFixedForm::kPageLeft + TFixedForm::kPageWidth - kValueLeft;
// Three rows at a pitch of 24 stand at 120, 144 and 168; the last ends at 184, above the status
// labels at 205. A fourth row at 192 would run into them.
constexpr int kRowsTop = 120;
constexpr int kRowHeight = 24;
constexpr int kPercentWidth = 44;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr unsigned kBalloonMs = 30000;

const wchar_t* const kDownloadingText = L"Datei wird heruntergeladen...";
const wchar_t* const kNoNewerText = L"Derzeit ist keine neuere Version verfügbar!";
const wchar_t* const kPendingText = L"Wird ermittelt...";
const wchar_t* const kCheckFailedText = L"Die Suche nach einer neuen Version ist fehlgeschlagen.";
} // namespace

TFormUpdate::TFormUpdate() = default;

TFormUpdate::~TFormUpdate() = default;

void TFormUpdate::Create(HWND owner)
{
    CreateForm(L"TFormUpdate", owner);
    HWND self = Handle();
    AddHeading(kEvery, L"Update-Assistent");
    Pages.AddLabel(kEvery, ColumnBounds(64, 32),
                   L"Dieser Assistent unterstützt Sie bei der Aktualisierung von Tessarel über das Internet.");
    struct Row {
        const wchar_t* caption;
        TLabel& value;
        const wchar_t* initial;
    };
    int y = kRowsTop;
    for (const Row& row : {Row{L"Installierte Version:", LabelUpdateCurrentVersion, L""},
                           Row{L"Verfügbare Version:", LabelUpdateAvailableVersion, kPendingText},
                           Row{L"Download-Größe:", LabelUpdateAvailableSize, kPendingText}}) {
        Pages.AddLabel(kEvery, {kPageLeft, y, kCaptionWidth, 16}, row.caption);
        CreateLabel(row.value, kEvery, {kValueLeft, y, kValueWidth, 16}, theme::TFontRole::Bold);
        row.value.SetText(row.initial);
        y += kRowHeight;
    }

    CreateLabel(LabelUpdateDownload, kEvery, ColumnBounds(205, 16));
    LabelUpdateDownload.SetText(kDownloadingText);
    // Sets font and colours as well as noNewerStyle_, so the label must already exist here.
    StyleDownloadLabel(false);
    // Where the progress bar stands during a download: a failed check has no download.
    CreateLabel(LabelUpdateFailed, kEvery, ColumnBounds(205, 48), theme::TFontRole::Bold);
    LabelUpdateFailed.SetColours(theme::kRed, theme::kWhite);
    ProgressBarUpdate.Create(self, static_cast<UINT>(-1), {});
    // The bar gives up the width of the percent label plus a gap of 6 units, so that both share
    // one line within the page.
    Pages.Place(ProgressBarUpdate, kEvery, {kPageLeft, 228, kPageWidth - kPercentWidth - 6, 18});
    LabelUpdatePercent.Create(self, static_cast<UINT>(-1), {}, L"", {TLabelStyle::Align::Right, false});
    Pages.Place(LabelUpdatePercent, kEvery, {kPageLeft + kPageWidth - kPercentWidth, 229, kPercentWidth, 16});
    // Download and Abbrechen take turns at one place.
    for (auto [button, id, caption] : {std::tuple{&Button_Update_Download, kButtonDownload, L"Download"},
                                       std::tuple{&Button_Update_Cancel, kButtonCancel, L"Abbrechen"}}) {
        button->Create(self, id, {}, caption);
        Pages.Place(*button, kEvery, {kPageLeft, 262, 100, 26});
    }
    for (TControl* hidden : std::initializer_list<TControl*>{&LabelUpdateDownload, &LabelUpdateFailed, &ProgressBarUpdate,
                                                              &LabelUpdatePercent, &Button_Update_Download, &Button_Update_Cancel})
        hidden->SetVisible(false);
    Button_Update_Download.SetEnabled(false);
    CreateDefaultButton(ButtonClose, kButtonClose, L"Schließen");

    OnCommand(kButtonClose, [this] { ButtonCloseClick(); });
    OnCommand(kButtonDownload, [this] { Button_Update_DownloadClick(); });
    OnCommand(kButtonCancel, [this] { Button_Update_CancelClick(); });

    // The queue has to exist before the two requests, which get their posters from it. Check and
    // download each have a request object of their own, because one THttpGet ignores a second
    // request while its first still runs.
    queue_ = std::make_unique<TUiQueue>();
    HTTPGet = std::make_unique<THttpGet>(queue_->Poster());
    HTTPGet->OnDoneString = [this](const std::string& answer) { HTTPGetDoneString(answer); };
    HTTPGet->OnError = [this](const std::wstring& message) { HTTPGetError(message); };
    HTTPGetUpdate = std::make_unique<THttpGet>(queue_->Poster());
    HTTPGetUpdate->OnDoneFile = [this](const std::wstring& file, std::uint64_t size) { HTTPGetUpdateDoneFile(file, size); };
    HTTPGetUpdate->OnError = [this](const std::wstring& message) { HTTPGetUpdateError(message); };
    HTTPGetUpdate->OnProgress = [this](std::uint64_t bytes) { HTTPGetUpdateProgress(bytes); };
}

bool TFormUpdate::AutoCheckDue(const TUpdateHost& host)
{
    return UpdateCheckDue(host.UpdateEnabled(), ClockNow().DateTime(), host.LastUpdateCheck());
}

void TFormUpdate::AutoCheck()
{
    if (!host_ || !AutoCheckDue(*host_)) return;
    DWORD flags = 0;
    // Without a connection no request starts, so no failure is shown and the time of the last
    // check stays as it was.
    if (::InternetGetConnectedState(&flags, 0)) StartCheck();
}

void TFormUpdate::FormShow() { StartCheck(); }

void TFormUpdate::ButtonCloseClick() { FormClose(); }

void TFormUpdate::FormClose()
{
    if (Downloading()) {
        // Set before Abort, because an aborted download still delivers its error event;
        // HTTPGetUpdateError then returns without a message. Only the download is ended here: a
        // running check goes on behind the hidden window and can still announce a newer version by
        // balloon.
        NoHTTPErr = true;
        HTTPGetUpdate->Abort();
        HideDownloadControls();
    }
    // The owner first, so that it, and not another program, becomes the active window.
    if (HWND owner = ::GetWindow(Handle(), GW_OWNER)) ::EnableWindow(owner, TRUE);
    Hide();
}

void TFormUpdate::DpiChanged(int oldDpi)
{
    TFixedForm::DpiChanged(oldDpi);
    // The label's font was chosen for the former DPI. It is chosen again in the style last set, so
    // a "no newer version" text stays bold and blue.
    StyleDownloadLabel(noNewerStyle_);
}

std::wstring TFormUpdate::ServerUrl(std::u16string_view path) const
{
    std::optional<std::u16string> setting;
    // `setting` stays without a value when the store has none, which leaves the choice of the
    // built-in server to UpdateServerBase.
    if (const auto server = TSettingsStore::UpdateServer()) setting = ToU16(*server);
    return ToWide(UpdateUrl(UpdateServerBase(setting, ToU16(BuiltInUpdateServer())), path));
}

std::wstring TFormUpdate::DownloadTarget() const
{
    // Folder and file name are joined as they are, with no separator put between them. Without a
    // host the bare file name remains, which Windows resolves against the current directory.
    return (host_ ? host_->UpdateDataFolder() : std::wstring()) + ToWide(kDownloadFileName);
}

FileVersion TFormUpdate::InstalledVersion() const
{
    return host_ ? FileVersionOf(host_->UpdateProgramFile()) : FileVersion{};
}

void TFormUpdate::StartCheck()
{
    // A check under way is not started twice: it ends within its time-out. During a download the
    // window keeps showing it; Cancel checks afterwards.
    if (Checking() || Downloading()) return;
    ShowCheckRunning();
    // The time-out counts only for requests started afterwards, so it is set before GetString.
    // That call returns at once; the outcome arrives later in HTTPGetDoneString or HTTPGetError.
    HTTPGet->SetTimeout(Timeout());
    HTTPGet->GetString(ServerUrl(kUpdateInfoPath));
}

void TFormUpdate::ShowCheckRunning()
{
    // What an earlier check showed may no longer hold: nothing of it stays while this one runs.
    LabelUpdateCurrentVersion.SetText(ToWide(VersionDigits(InstalledVersion())));
    LabelUpdateAvailableVersion.SetText(kPendingText);
    LabelUpdateAvailableSize.SetText(kPendingText);
    LabelUpdateFailed.SetVisible(false);
    LabelUpdateDownload.SetVisible(false);
    // Withdrawing the offer also clears downloadOffered_, so no download can be started on the
    // strength of an earlier result while the new check runs.
    OfferDownload(false);
}

void TFormUpdate::ShowCheckResult(const TUpdateCheckResult& result)
{
    LabelUpdateCurrentVersion.SetText(ToWide(result.Installed));
    LabelUpdateAvailableVersion.SetText(ToWide(result.Available));
    LabelUpdateAvailableSize.SetText(ToWide(result.Size));
    const bool failed = result.Outcome == TUpdateOutcome::Failed;
    LabelUpdateFailed.SetText(failed ? std::wstring(kCheckFailedText) + L"\r\n" + ToWide(result.Problem) : std::wstring());
    LabelUpdateFailed.SetVisible(failed);
    // Kept for the later click on Download, where it becomes the upper end of the progress bar; it
    // must therefore come from the same result as the offer made next.
    offeredKilobytes_ = result.Kilobytes;
    OfferDownload(result.Outcome == TUpdateOutcome::Newer);
    if (result.Outcome == TUpdateOutcome::Current) {
        LabelUpdateDownload.SetText(kNoNewerText);
        StyleDownloadLabel(true);
    }
    LabelUpdateDownload.SetVisible(result.Outcome == TUpdateOutcome::Current);
}

void TFormUpdate::OfferDownload(bool offered)
{
    downloadOffered_ = offered;
    Button_Update_Download.SetEnabled(offered);
    Button_Update_Download.SetVisible(offered);
}

void TFormUpdate::StyleDownloadLabel(bool noNewer)
{
    // Remembered because DpiChanged has to apply the same style again.
    noNewerStyle_ = noNewer;
    LabelUpdateDownload.SetFont(theme::Font(noNewer ? theme::TFontRole::Bold : theme::TFontRole::Regular, Dpi()));
    LabelUpdateDownload.SetColours(noNewer ? theme::kBlue : kBlack, theme::kWhite);
}

void TFormUpdate::HTTPGetDoneString(const std::string& answer)
{
    if (!host_) return;
    // The time is stored before the answer is evaluated, so an answer that turns out to be
    // unusable counts as a check too, unlike a request that brought no answer.
    host_->SetLastUpdateCheck(ClockNow().DateTime());
    const FileVersion installed = InstalledVersion();
    const TUpdateCheckResult result = EvaluateUpdateAnswer(Utf8ToUtf16(answer), installed);
    // A failed evaluation leaves the UpdateInfo of an earlier check untouched.
    if (result.Outcome != TUpdateOutcome::Failed) UpdateInfo = GetUpdateInfo(Utf8ToUtf16(answer), installed);
    ShowCheckResult(result);
    // The balloon is for a check that ran in the background; a visible window already shows the
    // result.
    if (result.Outcome == TUpdateOutcome::Newer && !Visible())
        host_->ShowUpdateBalloon(L"Neue Version verfügbar!",
                                 L"Es steht eine neue Programmversion von Tessarel zum Download bereit!", kBalloonMs);
}

// No answer: no connection, an error status, an empty answer, or none in time. The time of the
// last check stays, so that the background check tries again at the next tick.
void TFormUpdate::HTTPGetError(const std::wstring& message)
{
    ShowCheckResult(FailedUpdateCheck(ToU16(message), InstalledVersion()));
}

void TFormUpdate::Button_Update_DownloadClick()
{
    if (!downloadOffered_ || Downloading()) return;
    OfferDownload(false);
    // The range is in kilobytes, the unit HTTPGetUpdateProgress converts to before it sets the
    // position.
    ProgressBarUpdate.SetRange(0, offeredKilobytes_);
    ProgressBarUpdate.SetPosition(0);
    LabelUpdatePercent.SetText(L"0 %");
    LabelUpdateDownload.SetText(kDownloadingText);
    StyleDownloadLabel(false);
    for (TControl* shown : std::initializer_list<TControl*>{&LabelUpdateDownload, &ProgressBarUpdate, &LabelUpdatePercent,
                                                             &Button_Update_Cancel})
        shown->SetVisible(true);
    // Must come last: the call returns only when the download has ended, so controls shown after
    // it would appear too late.
    DownloadUpdate();
}

void TFormUpdate::DownloadUpdate()
{
    // Clears what an earlier cancel or close left behind; otherwise a real failure of this
    // download would pass without a message.
    NoHTTPErr = false;
    const std::wstring target = DownloadTarget();
    // An old download still open elsewhere (an installer that has not ended, say): "Wiederholen"
    // tries again once the user has ended what holds it.
    while (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES && !::DeleteFileW(target.c_str())) {
        if (ShowMessageBox(Handle(), L"Die folgende Datei konnte nicht ersetzt werden:\r\r" + target, L"Tessarel",
                           MB_RETRYCANCEL | MB_ICONWARNING | MB_SYSTEMMODAL) == IDRETRY)
            continue;
        HideDownloadControls();
        OfferDownload(true); // the version found is still there to be fetched once the file is free
        return;
    }
    if (host_) ForceDirectories(host_->UpdateDataFolder());
    HTTPGetUpdate->SetTimeout(Timeout());
    // GetFile blocks until its last event has been handled, but messages keep flowing, so the
    // Cancel and Close handlers, CompleteDownload and even EndProgram can run inside this call.
    // Nothing after it, here or in the click handler, relies on the form's state; keep it that
    // way.
    HTTPGetUpdate->GetFile(ServerUrl(kDownloadPath), target);
}

void TFormUpdate::Button_Update_CancelClick()
{
    // Has to precede Abort, as in FormClose: the error event of the aborted download would
    // otherwise try to install the partial file.
    NoHTTPErr = true;
    HTTPGetUpdate->Abort();
    HideDownloadControls();
    StartCheck(); // shows the Download button again while the version is still newer
}

void TFormUpdate::HTTPGetUpdateProgress(std::uint64_t bytesRead)
{
    // Whole kilobytes, capped so that the value fits an int: 5,250,000 bytes give 5126.
    const int kilobytes = static_cast<int>(std::min<std::uint64_t>(bytesRead / 1024, INT32_MAX));
    ProgressBarUpdate.SetPosition(kilobytes);
    const int max = ProgressBarUpdate.Max();
    // With a range of 20480, 5126 kilobytes give 512600 / 20480 = 25 %. The product is formed in
    // 64 bits, since above about 21 million kilobytes it would overflow an int. A file larger than
    // announced stays at 100 %, and an empty range shows 0 % instead of dividing by zero.
    const int percent = max > 0 ? static_cast<int>(std::min<std::int64_t>(100, std::int64_t{kilobytes} * 100 / max)) : 0;
    LabelUpdatePercent.SetText(std::to_wstring(percent) + L" %");
}

void TFormUpdate::HTTPGetUpdateDoneFile(const std::wstring& fileName, std::uint64_t) { CompleteDownload(fileName); }

void TFormUpdate::HTTPGetUpdateError(const std::wstring&)
{
    if (NoHTTPErr) return;
    // The bytes received stay in the file: a complete, signed installer runs all the same.
    const std::wstring target = DownloadTarget();
    // THttpGet reports an error also when the server announced no length, though the file may be
    // whole. The decision is therefore left to the checks in RunDownloadedInstaller, which refuse
    // a cut-off file.
    if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        CompleteDownload(target);
    } else {
        HTTPGetUpdate->Abort();
        DownloadFailed(TInstallerProblem::Missing);
    }
}

void TFormUpdate::CompleteDownload(const std::wstring& fileName)
{
    // A starter set in Seams replaces the real one, but the file still passes the same checks
    // before it is called.
    const TInstallerStart start = Seams.startInstaller ? Seams.startInstaller : TInstallerStart(&StartInstaller);
    const TInstallerProblem problem = RunDownloadedInstaller(fileName, UpdatePublisher(), start);
    if (problem != TInstallerProblem::None) return DownloadFailed(problem);
    // Reached only once the installer has been started; after any problem the program keeps
    // running.
    if (host_) host_->EndProgram();
}

void TFormUpdate::DownloadFailed(TInstallerProblem problem)
{
    ShowMessageBox(Handle(),
                   L"Die neue Version von Tessarel konnte nicht installiert werden.\r\r" +
                       InstallerProblemText(problem, UpdatePublisher()) + L"\r\rDie installierte Version bleibt unverändert.",
                   L"Tessarel", MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
    HideDownloadControls();
    // This runs inside a download event, before GetFile has returned. FormClose also enables the
    // owner window again.
    FormClose();
}

void TFormUpdate::HideDownloadControls()
{
    // The Download button and the failure label are left out: OfferDownload and the check's own
    // display govern those.
    for (TControl* hidden :
         std::initializer_list<TControl*>{&LabelUpdateDownload, &ProgressBarUpdate, &LabelUpdatePercent, &Button_Update_Cancel})
        hidden->SetVisible(false);
}
