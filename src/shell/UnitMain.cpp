#include "shell/UnitMain.h"

#include "shell/Clock.h"
#include "shell/ShellRules.h"
#include "store/SettingsStore.h"
#include "update/UnitUpdate.h"
#include "win/Application.h"
#include "win/Dpi.h"
#include "win/ErrorReporter.h"
#include "win/FileVersion.h"
#include "win/MessageFilter.h"
#include "win/Paths.h"
#include "win/Resources.h"
#include "win/Theme.h"
#include "win/TrayIcon.h"
#include "win/WinText.h"
#include "wizard/ProgramCatalogue.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace {
// 96-DPI units.
constexpr int kClientWidth = 784;
constexpr int kClientHeight = 562;
constexpr int kMinWidth = 800;
constexpr int kMinHeight = 600;

// "&Key-Assistent" holds the programs of the catalogue, when one was read.
std::vector<TMenuItem> MainMenu(const TCatalogue* catalogue)
{
    TMenuItem assistant{L"&Key-Assistent", TFormMain::kMenuKeyAssistent};
    assistant.subMenu = true;
    if (catalogue) assistant.items = CatalogueMenuItems(*catalogue);
    return {
        {L"&Programm", 0,
         {{L"Sicherung &vergleichen...", TFormMain::kMenuSicherungVergleichen},
          TMenuItem::Separator(),
          {L"&Minimieren", TFormMain::kMenuProgrammMinimieren},
          {L"&Beenden", TFormMain::kMenuProgrammBeenden}}},
        {L"&Einstellungen", 0, {{L"&Einstellungen", TFormMain::kMenuEinstellungen}}},
        assistant,
        {L"&Aktualisierung", TFormMain::kMenuAktualisierung},
        {L"&Hilfe", 0, {{L"&Hilfe", TFormMain::kMenuHilfeHilfe}, {L"&Info", TFormMain::kMenuHilfeInfo}}},
    };
}
} // namespace

TFormMain::TFormMain(bool alreadyRunning) : alreadyRunning_(alreadyRunning)
{
    Backup.SetProgressView(&ProgressView);
    Scheduler.SetRecoverDialog([this]() -> TFormRecover& { return Forms.Recover(); });
    // The update window is made for the background check only when one is due.
    Scheduler.OnTickStart = [this] {
        if (TFormUpdate::AutoCheckDue(*this)) Forms.Update().AutoCheck();
    };
}

TFormMain::~TFormMain() = default;

void TFormMain::Create(bool restore)
{
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM));
    // About the size it will have, so that the menu bar does not start out wrapped; the exact size
    // follows from the DPI the window got.
    const int systemDpi = dpi::SystemDpi();
    CreateHandle(L"TFormMain", 0, style, L"Tessarel", CW_USEDEFAULT, CW_USEDEFAULT, dpi::Scale(kClientWidth, systemDpi),
                 dpi::Scale(kClientHeight, systemDpi), nullptr,
                 BuildMenuBar(MainMenu(catalogueRead_ ? &catalogue_ : nullptr)).release(), icon);
    SetClientSize(Scale(kClientWidth), Scale(kClientHeight));
    CenterOver(nullptr);
    SetKeyPreview(true);
    // Tab and Shift+Tab go round the address box, the key tree, the value list and the job list;
    // the menu commands have shortcuts.
    SetTabNavigation(true);
    SetShortcuts({{VK_F1, kMenuHilfeHilfe},
                  {'M', kMenuProgrammMinimieren, true},
                  {'Q', kMenuProgrammBeenden, true},
                  {'I', kMenuHilfeInfo, true}});
    TApplication::Instance().AddForm(this);
    TimerTime = std::make_unique<TTimer>(*this, kTimerTime, 1000, [this] { TimerTimeTimer(); });
    CreateControls();
    CreateTrayIcon();

    OnCommand(kMenuProgrammMinimieren, [this] { MenuProgrammMinimierenExecute(); });
    OnCommand(kMenuProgrammBeenden, [this] { MenuProgrammBeendenExecute(); });
    OnCommand(kMenuEinstellungen, [this] { MenuEinstellungenEinstellungenExecute(); });
    OnCommand(kMenuHilfeHilfe, [this] { MenuHilfeHilfeExecute(); });
    OnCommand(kMenuHilfeInfo, [this] { MenuHilfeInfoExecute(); });
    OnCommand(kMenuAktualisierung, [this] { MenuAktualisierungExecute(); });
    OnCommand(kMenuSicherungVergleichen, [this] { MenuSicherungVergleichenExecute(); });

    hidden_ = !restore;
    FormCreate();
    if (restore && !TApplication::Instance().Terminated()) {
        ActionMainMenuBarMainControlCreated();
        StartTimerBackup();
    }
    if (catalogueRead_ && !TApplication::Instance().Terminated()) ReportCatalogueFailure();
}

void TFormMain::ReadCatalogue(const std::wstring& programFolder)
{
    catalogue_ = ReadProgramCatalogue(programFolder, [this](const std::wstring& path) { return RegKeyExists(path); });
    catalogueFolder_ = programFolder;
    catalogueRead_ = true;
    if (!Handle()) return; // the menu is made with the window
    HMENU menu = ::GetSubMenu(::GetMenu(Handle()), 2);
    while (::GetMenuItemCount(menu) > 0) ::DeleteMenu(menu, 0, MF_BYPOSITION);
    AppendMenuItems(menu, CatalogueMenuItems(catalogue_));
    ::DrawMenuBar(Handle());
    ReportCatalogueFailure();
}

void TFormMain::ReportCatalogueFailure() { ::ReportCatalogueFailure(Handle(), catalogueFolder_, catalogue_); }

void TFormMain::CreateControls()
{
    HWND self = Handle();
    Browser.Create(self, kBrowser);
    JobPanel.Create(self, kJobPanel);
    StatusBar.Create(self, kStatusBar);
    StatusBar.SetPanels({250, -1});
    LayoutControls();
}

void TFormMain::CreateTrayIcon()
{
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // The notification area shows small icons at the screen's DPI.
    const int size = ::GetSystemMetrics(SM_CXSMICON);
    CoolTrayIconMain = std::make_unique<TTrayIcon>(Seams.trayNotify);
    CoolTrayIconMain->SetIcon(static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, size, size, LR_SHARED)));
    CoolTrayIconMain->SetHint(L"Tessarel");
    // The animation's pictures wait for the first run (SetTrayAnimation): most starts show none.
    CoolTrayIconMain->SetMenu({{L"&Anzeigen", kTrayAnzeigen},
                               {L"&Minimieren", kTrayMinimieren},
                               TMenuItem::Separator(),
                               {L"&Beenden", kTrayBeenden},
                               TMenuItem::Separator(),
                               {L"&Info", kTrayInfo}});
    CoolTrayIconMain->OnMenuCommand([this](UINT id) {
        switch (id) {
        case kTrayAnzeigen: Anzeigen1Click(); break;
        case kTrayMinimieren: Minimieren1Click(); break;
        case kTrayBeenden: Beenden1Click(); break;
        case kTrayInfo: Info1Click(); break;
        default: break;
        }
    });
    CoolTrayIconMain->OnClick([this] { CoolTrayIconMainClick(); });
}

void TFormMain::LayoutControls()
{
    if (!StatusBar.Handle()) return;
    RECT client{};
    ::GetClientRect(Handle(), &client);
    if (client.right == laidOut_.width && client.bottom == laidOut_.height && Dpi() == laidOut_.dpi) return;
    laidOut_ = {client.right, client.bottom, Dpi()};
    StatusBar.Resize();
    const int width = client.right;
    const int jobPanel = Scale(TJobListPanel::kHeight);
    const int jobTop = std::max(0, static_cast<int>(client.bottom) - StatusBar.Bounds().height - jobPanel);
    Browser.SetBounds(0, 0, width, jobTop);
    JobPanel.SetBounds(0, jobTop, width, jobPanel);
}

void TFormMain::SetProgressText(const std::wstring& text) { StatusBar.SetPanelText(1, text); }

void TFormMain::SetClockRunning(bool on) { TimerTime->SetEnabled(on); }

void TFormMain::SetExporting(bool on)
{
    if (on) {
        ::EnableWindow(Handle(), FALSE);
        Scheduler.StopTimerBackup();
        IsBackup = true;
        SetTrayAnimation(true);
    } else {
        IsBackup = false;
        SetTrayAnimation(false);
        ::EnableWindow(Handle(), TRUE);
        StartTimerBackup();
    }
}

TProgressView* TFormMain::ProgressWindow() { return &ProgressView; }

void TFormMain::NewJobWithKey(const std::wstring& key) { Forms.Wizard().NewJobWithKey(key, true); }

void TFormMain::DpiChanged(int /*oldDpi*/) { LayoutControls(); }

TJobListActions TFormMain::JobListActions()
{
    return {[this](const std::vector<std::wstring>& names) { Scheduler.ExecuteNow(names); },
            [this] { Forms.Wizard().NewJob(); },
            [this](const std::wstring& BackupName) { Forms.Wizard().EditJob(BackupName); },
            [this](const std::wstring& BackupName) { Forms.Compare().ShowBackupOfJob(BackupName); }};
}

void TFormMain::BrowseProgram(int catalogueIndex)
{
    if (catalogueIndex >= 0 && static_cast<std::size_t>(catalogueIndex) < catalogue_.keyList.size())
        BrowseKey(ToWide(catalogue_.keyList[static_cast<std::size_t>(catalogueIndex)]), true);
}

bool TFormMain::TrayAnimating() const { return CoolTrayIconMain && CoolTrayIconMain->Animating(); }

void TFormMain::SetTrayAnimation(bool on)
{
    if (on && !trayFramesLoaded_) {
        trayFramesLoaded_ = true;
        HINSTANCE instance = ::GetModuleHandleW(nullptr);
        const int size = ::GetSystemMetrics(SM_CXSMICON); // as the program's icon in CreateTrayIcon
        std::vector<HICON> frames;
        for (int i = 0; i < IDI_TRAY_COUNT; ++i) {
            if (HICON frame = static_cast<HICON>(
                    ::LoadImageW(instance, MAKEINTRESOURCEW(IDI_TRAY_FIRST + i), IMAGE_ICON, size, size, LR_SHARED)))
                frames.push_back(frame);
        }
        CoolTrayIconMain->SetAnimation(std::move(frames));
    }
    if (on)
        CoolTrayIconMain->StartAnimation();
    else
        CoolTrayIconMain->StopAnimation();
}

void TFormMain::ReportMissingKeys(const std::wstring& BackupName, const std::vector<TMissingKey>& missing,
                                  std::size_t keyCount) noexcept
{
    try {
        if (CoolTrayIconMain)
            CoolTrayIconMain->ShowBalloon(L"Sicherung unvollständig",
                                          ToWide(MissingKeysBalloonText(ToU16(BackupName), missing.size(), keyCount)),
                                          TBalloonIcon::Warning, 10000);
    } catch (...) {
        // Out of memory: the run's outcome stands all the same.
    }
}

void TFormMain::ReportUnfaithfulValues(const std::wstring& BackupName, const std::vector<TUnfaithfulValue>& values) noexcept
{
    try {
        if (CoolTrayIconMain)
            CoolTrayIconMain->ShowBalloon(L"Sicherung nicht getreu", ToWide(UnfaithfulValuesBalloonText(ToU16(BackupName), values)),
                                          TBalloonIcon::Warning, 10000);
    } catch (...) {
        // Out of memory: the run's outcome stands all the same.
    }
}

void TFormMain::FormCreate()
{
    // A second copy wakes the first one and ends.
    if (alreadyRunning_) {
        if (auto handle = TSettingsStore::Handle())
            ::PostMessageW(reinterpret_cast<HWND>(static_cast<INT_PTR>(*handle)), WM_TESSAREL_WAKEUP, 0, 0);
        TApplication::Instance().Terminate();
        return;
    }

    // Let the wake-up message through the privilege filter (an elevated copy would drop it);
    // absent on older Windows, and any failure does not matter.
    AllowMessageThroughFilter(WM_TESSAREL_WAKEUP);

    AppDataDir = ProgramDataFolder();
    ForceDirectories(AppDataDir + L"Restore\\");

    StatusBar.SetPanelText(0, ToWide(StatusVersionText(FileVersionOf(ProgramFile()))));

    UpdateCheck = 0;
    MyPath = ProgramFolder();
    TimerTimeTimer();
    TimerTime->SetEnabled(true);

    // A listing that fails as a whole does not end the start.
    try {
        GetJobs();
    } catch (...) {
        ReportException(std::current_exception());
    }

    if (!hidden_) {
        AutoUpdate = TSettingsStore::AutoUpdate();
        Forms.WizardMode();
    }
    // A hidden window is no copy for a second start to wake, and shows
    // no tray icon that would bring up its hidden window.
    if (!hidden_) TSettingsStore::SetHandle(static_cast<std::int32_t>(reinterpret_cast<INT_PTR>(Handle())));

    if (!hidden_) {
        // Back where the user was: a key that has gone takes the browser as far as it still exists.
        if (const auto lastKey = TSettingsStore::LastKey()) Browser.BrowseKey(*lastKey, false);
        for (const auto& entry : TSettingsStore::History()) Browser.AddAddressHistory(entry);
    }

    if (!hidden_) CoolTrayIconMain->SetVisible(true);
}

void TFormMain::ActionMainMenuBarMainControlCreated()
{
    const RestorePlan plan = PlanRestore(TSettingsStore::WindowSettings());
    if (plan.Maximize) {
        ::ShowWindow(Handle(), plan.Show ? SW_SHOWMAXIMIZED : SW_HIDE);
        if (!plan.Show) {
            WINDOWPLACEMENT wp{};
            wp.length = sizeof(wp);
            ::GetWindowPlacement(Handle(), &wp);
            wp.showCmd = SW_HIDE;
            wp.flags |= WPF_RESTORETOMAXIMIZED;
            ::SetWindowPlacement(Handle(), &wp);
        }
    } else if (plan.ApplyBounds) {
        RECT r{};
        ::GetWindowRect(Handle(), &r);
        const int left = plan.Left.value_or(r.left);
        const int top = plan.Top.value_or(r.top);
        const int width = plan.Width.value_or(r.right - r.left);
        const int height = plan.Height.value_or(r.bottom - r.top);
        ::SetWindowPos(Handle(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (plan.Show && !plan.Maximize) ::ShowWindow(Handle(), SW_SHOW);
}

bool TFormMain::FormCloseQuery()
{
    if (MayClose) return true;
    MenuProgrammMinimierenExecute();
    return false;
}

void TFormMain::FormDestroy()
{
    if (destroyed_ || alreadyRunning_) return;
    destroyed_ = true;
    TSettingsStore::SaveHistory(AddressHistory());
    Forms.SaveSettings(); // the default mode
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    ::GetWindowPlacement(Handle(), &wp);
    RECT r{};
    ::GetWindowRect(Handle(), &r);
    const bool maximized = ::IsZoomed(Handle()) != FALSE;
    if (maximized || !::IsWindowVisible(Handle())) r = wp.rcNormalPosition; // the bounds the user set
    TSettingsStore::SaveWindowBounds(r.left, r.top, r.right - r.left, r.bottom - r.top, maximized);
}

void TFormMain::TimerTimeTimer() { StatusBar.SetPanelText(1, LocalClockText()); }

void TFormMain::MenuProgrammMinimierenExecute() { ::SendMessageW(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0); }

void TFormMain::MenuProgrammBeendenExecute() { TApplication::Instance().Terminate(); }

void TFormMain::MenuEinstellungenEinstellungenExecute() { Forms.Config().ShowSettings(); }

void TFormMain::MenuHilfeHilfeExecute() { OpenHelpFile(); }

void TFormMain::MenuHilfeInfoExecute() { Forms.Info().ShowForm(); }

void TFormMain::MenuAktualisierungExecute() { Forms.Update().ShowModal(); }

void TFormMain::MenuSicherungVergleichenExecute()
{
    TFileDialogRequest request;
    request.title = L"Sicherung vergleichen";
    request.filters = {{L"Registry-Exporte (*.reg)", L"*.reg"}, {L"Alle Dateien (*.*)", L"*.*"}};
    request.defaultExtension = L"reg";
    if (const std::optional<std::wstring> file = OpenDialogCompare.Open(Handle(), request)) Forms.Compare().ShowFile(*file);
}

std::wstring TFormMain::UpdateProgramFile() const { return ProgramFile(); }

void TFormMain::ShowUpdateBalloon(const std::wstring& title, const std::wstring& text, unsigned timeoutMs)
{
    if (CoolTrayIconMain) CoolTrayIconMain->ShowBalloon(title, text, TBalloonIcon::Info, timeoutMs);
}

void TFormMain::CoolTrayIconMainClick() { Anzeigen1Click(); }

void TFormMain::Anzeigen1Click()
{
    ::ShowWindow(Handle(), ::IsZoomed(Handle()) ? SW_SHOWMAXIMIZED : SW_SHOW);
    if (::IsIconic(Handle())) ::ShowWindow(Handle(), SW_RESTORE);
    BringToFront();
    for (TWindow* w : Forms.MadeToFront())
        if (w->Visible()) w->BringToFront();
    if (CoolTrayIconMain->Animating()) {
        ProgressView.SetShown(true); // made now when the run has not shown it yet
        Forms.Progress().BringToFront();
    }
}

void TFormMain::Minimieren1Click() { MenuProgrammMinimierenExecute(); }

void TFormMain::Beenden1Click() { MenuProgrammBeendenExecute(); }

void TFormMain::Info1Click() { MenuHilfeInfoExecute(); }

LRESULT TFormMain::MessageReceiver()
{
    try {
        Anzeigen1Click();
    } catch (...) {
        // Waking up must not fail the second start's request.
    }
    return 1;
}

LRESULT TFormMain::WMQueryEndSession()
{
    if (!IsBackup) {
        MayClose = true;
        return TRUE;
    }
    const int answer = ShowMessageBox(Handle(),
                                      L"Tessarel führt momentan eine Sicherung durch.\r\rMöchten Sie den Vorgang abbrechen "
                                      L"und Tessarel\rbeenden?",
                                      L"Tessarel", MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL);
    MayClose = answer == IDYES;
    return MayClose ? TRUE : FALSE;
}

std::wstring TFormMain::StatusText(int panel) const { return StatusBar.PanelText(panel); }

LRESULT TFormMain::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TESSAREL_WAKEUP) return MessageReceiver();
    if (auto coloured = ControlColourMessage(msg, wParam, lParam)) return *coloured;
    if (msg == WM_COMMAND && HIWORD(wParam) == 0 && LOWORD(wParam) >= kMenuProgramFirst &&
        LOWORD(wParam) < kMenuProgramLimit) {
        BrowseProgram(static_cast<int>(LOWORD(wParam) - kMenuProgramFirst));
        return 0;
    }
    switch (msg) {
    case WM_SIZE:
        LayoutControls();
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT{Scale(kMinWidth), Scale(kMinHeight)};
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            // Minimised means: only the tray icon is left.
            ::ShowWindow(Handle(), SW_HIDE);
            return 0;
        }
        break;
    case WM_CLOSE:
        if (FormCloseQuery()) ::DestroyWindow(Handle());
        return 0;
    case WM_QUERYENDSESSION:
        return WMQueryEndSession();
    case WM_ENDSESSION:
        // The session ends when this returns: save now.
        if (wParam) {
            FormDestroy();
            TApplication::Instance().Terminate();
        }
        return 0;
    case WM_DESTROY:
        TApplication::Instance().Terminate();
        return 0;
    default:
        break;
    }
    return TWindow::HandleMessage(msg, wParam, lParam);
}
