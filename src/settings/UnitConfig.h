#pragma once
// The settings dialog: the five settings of start-up and of the display of backup runs, and
// autostart at logon, switched through the logon task tool on Vista and later and through the
// current user's Run key before.
#include "win/Controls.h"
#include "win/FixedForm.h"

#include <functional>
#include <string>

// What the settings dialog needs of the main window; it never includes the main window itself.
class TConfigHost {
public:
    virtual ~TConfigHost() = default;
    // The program folder with a trailing backslash (TFormMain.MyPath): logontask.exe lies there.
    virtual std::wstring ProgramPath() const = 0;
    // TFormMain.AutoUpdate: the update check follows the new state without a restart.
    virtual void SetAutoUpdate(bool on) = 0;
};

class TFormConfig : public TFixedForm {
public:
    static constexpr UINT kButtonApply = IDOK;      // the default button: Enter presses it
    static constexpr UINT kButtonCancel = IDCANCEL; // hidden and without action, so Esc does nothing
    enum : UINT {
        kCheckBoxStartWithWindows = 100,
        kCheckBoxMinimizeToTray,
        kCheckBoxAutoUpdate,
        kRadioButtonHideWindow,
        kRadioButtonLikeMainWindow,
        kRadioButtonShowWindow,
        kCheckBoxPosition,
    };

    // Created when first needed, owned beside the main window; hidden until needed.
    void Create(HWND owner);
    void SetHost(TConfigHost& host) noexcept { host_ = &host; }

    // The main window's "Einstellungen": puts the stored values into the controls (a control whose
    // value is absent keeps the state it has) and shows the dialog without blocking.
    void ShowSettings();
    // Stores every value in a fixed order, switches autostart when its stored state changes, sets
    // the main window's AutoUpdate and closes the dialog. A registry error stops it where it
    // happens and leaves the dialog open.
    void ButtonApplyClick();

    TCheckBox CheckBoxStartWithWindows;
    TCheckBox CheckBoxMinimizeToTray;
    TCheckBox CheckBoxAutoUpdate;
    TRadioButton RadioButtonHideWindow;
    TRadioButton RadioButtonLikeMainWindow;
    TRadioButton RadioButtonShowWindow;
    TCheckBox CheckBoxPosition;
    TButton ButtonApply;
    TButton ButtonCancel;

    // Where tests stand in for the system: the start of logontask.exe (ShellExecuteW) and the
    // test for Windows Vista or later (RtlGetVersion).
    struct {
        std::function<void(HWND parent, const std::wstring& operation, const std::wstring& file,
                           const std::wstring& parameters, const std::wstring& directory, int show)>
            shellExecute;
        std::function<bool()> vistaOrLater;
    } Seams;

private:
    static constexpr int kPage = 0; // the dialog's one page
    bool VistaOrLater() const;
    // Starts logontask.exe from the program folder, hidden, and does not wait for it.
    void StartLogonTask(const std::wstring& parameters);

    TConfigHost* host_ = nullptr;
};
