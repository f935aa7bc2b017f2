#include "settings/UnitConfig.h"

#include "settings/ConfigRules.h"
#include "store/SettingsStore.h"
#include "win/Paths.h"
#include "win/Theme.h"
#include "win/WindowsVersion.h"

#include <shellapi.h>

namespace {
// 96-DPI units: a group heading, then its controls one below the other.
constexpr int kLine = 22;
constexpr int kGroupGap = 14;
// "Übernehmen" needs a few pixels more than the 80 units of a bar button at 96 DPI.
constexpr int kApplyExtraWidth = 10;
} // namespace

void TFormConfig::Create(HWND owner)
{
    CreateForm(L"TFormConfig", owner);
    HWND self = Handle();
    AddHeading(kPage, L"Einstellungen");
    int y = 64;
    const auto group = [&](const wchar_t* heading) {
        Pages.AddLabel(kPage, ColumnBounds(y, 16), heading, theme::TFontRole::Bold);
        y += kLine;
    };
    const auto place = [&](TControl& control) {
        Pages.Place(control, kPage, ColumnBounds(y, 18, kNoteIndent));
        y += kLine;
    };
    const auto checkBox = [&](TCheckBox& box, UINT id, const wchar_t* caption, bool checked) {
        box.Create(self, id, {}, caption);
        box.SetChecked(checked);
        place(box);
    };
    const auto radioButton = [&](TRadioButton& button, UINT id, const wchar_t* caption, bool first) {
        button.Create(self, id, {}, caption, first);
        place(button);
    };

    group(L"Startverhalten von Tessarel");
    checkBox(CheckBoxStartWithWindows, kCheckBoxStartWithWindows, L"Automatisch mit Windows starten", true);
    checkBox(CheckBoxMinimizeToTray, kCheckBoxMinimizeToTray, L"Beim Start in Traybar minimieren", false);
    checkBox(CheckBoxAutoUpdate, kCheckBoxAutoUpdate, L"Beim Start auf neue Version prüfen", true);
    y += kGroupGap;
    group(L"Backup-Vorgang anzeigen");
    radioButton(RadioButtonHideWindow, kRadioButtonHideWindow, L"Fenster nicht anzeigen", true);
    radioButton(RadioButtonLikeMainWindow, kRadioButtonLikeMainWindow, L"Sichtbarkeit wie Hauptfenster", false);
    radioButton(RadioButtonShowWindow, kRadioButtonShowWindow, L"Fenster immer anzeigen", false);
    RadioButtonLikeMainWindow.SetChecked(true);
    y += kGroupGap;
    group(L"Position/Größe des Hauptfensters");
    checkBox(CheckBoxPosition, kCheckBoxPosition, L"Position/Größe der letzten Session verwenden", true);
    // The radio buttons' group ends here: the arrow keys stay among them.
    ::SetWindowLongPtrW(CheckBoxPosition.Handle(), GWL_STYLE,
                        ::GetWindowLongPtrW(CheckBoxPosition.Handle(), GWL_STYLE) | WS_GROUP);

    ButtonApply.Create(self, kButtonApply, {}, L"Übernehmen", true);
    TBounds apply = BarButtonBounds();
    apply.x -= kApplyExtraWidth;
    apply.width += kApplyExtraWidth;
    Pages.Place(ButtonApply, TPageLayout::kEveryPage, apply);
    ButtonCancel.Create(self, kButtonCancel, {}, L"Abbrechen");
    Pages.Place(ButtonCancel, TPageLayout::kEveryPage, BarButtonBounds(1));
    ButtonCancel.SetVisible(false);
    OnCommand(kButtonApply, [this] { ButtonApplyClick(); });
    OnCommand(kButtonCancel, [] {});
}

void TFormConfig::ShowSettings()
{
    const StoredConfigSettings stored = TSettingsStore::ConfigSettings();
    if (stored.StartWithWindows) CheckBoxStartWithWindows.SetChecked(*stored.StartWithWindows);
    if (stored.MinimizeToTray) CheckBoxMinimizeToTray.SetChecked(*stored.MinimizeToTray);
    if (stored.WindowState) {
        TRadioButton* buttons[] = {&RadioButtonHideWindow, &RadioButtonLikeMainWindow, &RadioButtonShowWindow};
        if (*stored.WindowState >= 0 && *stored.WindowState <= 2) buttons[*stored.WindowState]->SetChecked(true);
    }
    if (stored.AutoUpdate) CheckBoxAutoUpdate.SetChecked(*stored.AutoUpdate);
    if (stored.SavePosition) CheckBoxPosition.SetChecked(*stored.SavePosition);
    ShowForm();
}

void TFormConfig::ButtonApplyClick()
{
    const bool stored = TSettingsStore::StartWithWindows(); // true when absent
    const bool checked = CheckBoxStartWithWindows.Checked();
    TSettingsStore::SetStartWithWindows(checked);
    switch (AutostartSwitch(stored, checked, VistaOrLater())) {
    case TAutostartSwitch::None: break;
    case TAutostartSwitch::CreateTask: StartLogonTask(L"/create"); break;
    case TAutostartSwitch::DeleteTask: StartLogonTask(L"/delete"); break;
    case TAutostartSwitch::WriteRunValue: TSettingsStore::SetRunAtLogon(ProgramFile()); break;
    case TAutostartSwitch::DeleteRunValue: TSettingsStore::DeleteRunAtLogon(); break;
    }
    TSettingsStore::SetMinimizeToTray(CheckBoxMinimizeToTray.Checked());
    if (RadioButtonHideWindow.Checked())
        TSettingsStore::SetWindowState(0);
    else if (RadioButtonLikeMainWindow.Checked())
        TSettingsStore::SetWindowState(1);
    else if (RadioButtonShowWindow.Checked())
        TSettingsStore::SetWindowState(2);
    TSettingsStore::SetSavePosition(CheckBoxPosition.Checked());
    const bool autoUpdate = CheckBoxAutoUpdate.Checked();
    TSettingsStore::SetAutoUpdate(autoUpdate);
    if (host_) host_->SetAutoUpdate(autoUpdate);
    FormClose();
}

bool TFormConfig::VistaOrLater() const
{
    if (Seams.vistaOrLater) return Seams.vistaOrLater();
    const TWindowsVersion version = RealWindowsVersion();
    return IsVistaOrLater(version.platformId, version.major);
}

void TFormConfig::StartLogonTask(const std::wstring& parameters)
{
    const std::wstring file = (host_ ? host_->ProgramPath() : ProgramFolder()) + L"logontask.exe";
    if (Seams.shellExecute) {
        Seams.shellExecute(Handle(), L"open", file, parameters, L"", SW_HIDE);
        return;
    }
    // Not waited for, and its result not looked at: the tool reports nothing either.
    ::ShellExecuteW(Handle(), L"open", file.c_str(), parameters.c_str(), L"", SW_HIDE);
}
