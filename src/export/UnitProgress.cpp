#include "export/UnitProgress.h"

#include "win/Theme.h"

namespace {
constexpr int kLeft = TFixedForm::kLogoWidth + 20;
constexpr int kWidth = TFixedForm::kClientWidth - kLeft - 20;
constexpr int kNoteIndent = 18;
} // namespace

TLabel& TFormProgress::AddLabel(const TBounds& bounds, const std::wstring& text, HFONT font, bool progressPage)
{
    labels_.push_back(std::make_unique<TLabel>());
    TLabel& label = *labels_.back();
    label.Create(Handle(), static_cast<UINT>(-1), bounds, text);
    label.SetFont(font);
    (progressPage ? progress_ : welcome_).push_back(&label);
    return label;
}

void TFormProgress::Create(HWND owner)
{
    CreateForm(L"TFormProgress", owner, FormOptions{kClientWidth, kClientHeight, true, true, false, false});
    HWND self = Handle();

    // Confirmation page.
    AddLabel({kLeft, 20, kWidth, 30}, L"Sicherungszeitpunkt erreicht!", theme::TitleFont(), false);
    LabelConfirmInfo.Create(self, static_cast<UINT>(-1), {kLeft, 64, kWidth, 44}, L"");
    RadioButtonConfirmExecute.Create(self, kRadioButtonConfirmExecute, {kLeft, 130, kWidth, 18}, L"Backup durchführen", true);
    RadioButtonConfirmExecute.SetFont(theme::BoldFont());
    AddLabel({kLeft + kNoteIndent, 150, kWidth - kNoteIndent, 16}, L"Startet die Durchführung des Backup-Auftrags.",
             theme::DefaultFont(), false);
    RadioButtonConfirmCancel.Create(self, kRadioButtonConfirmCancel, {kLeft, 180, kWidth, 18}, L"Backup nicht durchführen", false);
    RadioButtonConfirmCancel.SetFont(theme::BoldFont());
    AddLabel({kLeft + kNoteIndent, 200, kWidth - kNoteIndent, 16},
             L"Schließt diesen Assistent, ohne das Backup durchzuführen.", theme::DefaultFont(), false);
    CheckBoxConfirmExecution.Create(self, kCheckBoxConfirmExecution, {kLeft, 345, kWidth, 18},
                                    L"Diesen Backup-Auftrag immer automatisch durchführen.");
    welcome_.insert(welcome_.end(), {&LabelConfirmInfo, &RadioButtonConfirmExecute, &RadioButtonConfirmCancel,
                                     &CheckBoxConfirmExecution});

    // Progress page, hidden at first.
    AddLabel({kLeft, 20, kWidth, 30}, L"Backup wird durchgeführt...", theme::TitleFont(), true);
    LabelProgressInfo.Create(self, static_cast<UINT>(-1), {kLeft, 64, kWidth, 44}, L"");
    AddLabel({kLeft, 130, kWidth, 16}, L"Aktueller Schlüssel:", theme::BoldFont(), true);
    LabelProgressTotal.Create(self, static_cast<UINT>(-1), {kLeft, 150, kWidth, 44}, L"");
    ProgressBarTotal.Create(self, kProgressBarTotal, {kLeft, 205, kWidth, 18});
    progress_.insert(progress_.end(), {&LabelProgressInfo, &LabelProgressTotal, &ProgressBarTotal});

    const RECT bar = BarRect();
    ButtonCancel.Create(self, kButtonCancel, {bar.right - 90, bar.top + (kBarHeight - 26) / 2, 80, 26}, L"OK", true);
    OnCommand(kButtonCancel, [this] { ButtonCancelClick(); });
    OnCommand(IDCANCEL, [this] { Close(); });

    RadioButtonConfirmExecute.SetChecked(true);
    ShowPage(true);
}

void TFormProgress::SetJobName(const std::wstring& BackupName)
{
    LabelConfirmInfo.SetText(L"Der Backup-Auftrag '" + BackupName +
                             L"' hat den Sicherungszeitpunkt erreicht. Soll das Backup nun durchgeführt werden?");
    LabelProgressInfo.SetText(L"Der Backup-Auftrag '" + BackupName +
                              L"' wird soeben durchgeführt. Bitte haben Sie einen Moment Geduld.");
}

void TFormProgress::ShowPage(bool confirmation)
{
    for (TControl* c : welcome_) c->SetVisible(confirmation);
    for (TControl* c : progress_) c->SetVisible(!confirmation);
}

void TFormProgress::ShowConfirmation()
{
    ShowPage(true);
    ShowForm();
    ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(Handle());
    ButtonCancel.Focus();
}

void TFormProgress::ShowProgressPage()
{
    ShowPage(false);
    ButtonCancel.SetText(L"Abbrechen");
}

void TFormProgress::ButtonCancelClick()
{
    if (Tag == 0 && RadioButtonConfirmExecute.Checked()) {
        Tag = 2;
        return;
    }
    Tag = 1;
    Close();
}

void TFormProgress::FormShow()
{
    if (HWND main = MainWindow()) ::EnableWindow(main, FALSE);
}

bool TFormProgress::FormCloseQuery() const
{
    // During a run the main window is disabled: the window stays until the run has ended.
    HWND main = MainWindow();
    return !main || ::IsWindowEnabled(main);
}

void TFormProgress::Close()
{
    if (FormCloseQuery()) FormClose();
}

void TFormProgress::FormClose()
{
    Hide();
    ShowPage(true);
    RadioButtonConfirmExecute.SetChecked(true);
    ButtonCancel.SetText(L"OK");
    if (HWND main = MainWindow()) ::EnableWindow(main, TRUE);
}

LRESULT TFormProgress::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SHOWWINDOW:
        if (wParam && lParam == 0) FormShow(); // shown by the program, not with its owner
        break;
    case WM_CLOSE:
        Close();
        return 0;
    default:
        break;
    }
    return TFixedForm::HandleMessage(msg, wParam, lParam);
}
