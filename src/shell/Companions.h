#pragma once
// The windows beside the main window, each made the first time it is needed and kept until the
// program ends: a normal start makes none of them, a run of one job from the command line the
// progress window alone. The main window owns them all (the key picker is owned by the wizard).
#include "compare/UnitCompare.h"
#include "export/ProgressView.h"
#include "export/UnitProgress.h"
#include "jobs/UnitRecover.h"
#include "settings/UnitConfig.h"
#include "settings/UnitInfo.h"
#include "update/UnitUpdate.h"
#include "wizard/Catalogue.h"
#include "wizard/UnitKeys.h"
#include "wizard/UnitWizard.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TCompanions {
public:
    struct Hosts {
        TWizardHost& wizard;
        TConfigHost& config;
        TUpdateHost& update;
        // Whether the registry is read in the 64-bit view (the browser's): for the compare.
        std::function<bool()> isWow64;
    };
    // `owner`: the main window, made before any companion; `catalogue`: what the wizard's Easy tree
    // shows (the catalogue read at the start). Both must outlive this object.
    TCompanions(const TWindow& owner, const Hosts& hosts, const TCatalogue& catalogue);
    ~TCompanions();
    TCompanions(const TCompanions&) = delete;
    TCompanions& operator=(const TCompanions&) = delete;

    // Each window, made now when it has not been. A window whose making failed is gone again, and
    // the next use tries anew.
    TFormWizard& Wizard();
    TFormKeys& Keys();
    TFormProgress& Progress();
    TFormRecover& Recover();
    TFormInfo& Info();
    TFormConfig& Config();
    TFormUpdate& Update();
    TFormCompare& Compare();

    // The windows made so far that "Anzeigen" brings to the front with the main window.
    std::vector<TWindow*> MadeToFront() const;
    // The progress window if it has been made.
    TFormProgress* MadeProgress() const noexcept { return progress_.get(); }

    // The mode a new job starts in: read from the settings once (a normal start reads it at once,
    // so that a damaged value is reported there) and stored again at the program's end.
    int WizardMode();
    // The program's end: the default mode, the wizard's when it was made, else the one read.
    void SaveSettings();

private:
    const TWindow& owner_;
    Hosts hosts_;
    const TCatalogue& catalogue_;
    std::optional<int> wizardMode_;
    // Destroyed from the last up: the key picker before the wizard that owns it.
    std::unique_ptr<TFormWizard> wizard_;
    std::unique_ptr<TFormKeys> keys_;
    std::unique_ptr<TFormProgress> progress_;
    std::unique_ptr<TFormRecover> recover_;
    std::unique_ptr<TFormInfo> info_;
    std::unique_ptr<TFormConfig> config_;
    std::unique_ptr<TFormUpdate> update_;
    std::unique_ptr<TFormCompare> compare_;
};

// The progress window as a backup run and the browser's export see it, made when it is first shown:
// work that shows nothing (the main window in the tray, the setting WindowState) makes no window.
// What the work told the view before is given to the window when it is made.
class TProgressOnDemand : public TProgressView {
public:
    // `window` makes the progress window (or gives the one made), `made` gives it if it exists.
    TProgressOnDemand(std::function<TFormProgress&()> window, std::function<TFormProgress*()> made)
        : window_(std::move(window)), made_(std::move(made))
    {
    }

    void SetJobName(const std::wstring& BackupName) override;
    void ShowConfirmation() override;
    void ShowProgressPage() override;
    void ShowExportProgress() override;
    void SetShown(bool shown) override;
    void SetStep(const std::wstring& text) override;
    void SetMarquee(bool on) override;
    TRunDecision Decision() const override;
    void SetDecision(TRunDecision decision) override;
    bool AlwaysRunTicked() const override;
    void Close() override;

private:
    TFormProgress& Window(); // made now if need be, with what was told before

    std::function<TFormProgress&()> window_;
    std::function<TFormProgress*()> made_;
    std::wstring jobName_;
    std::wstring step_;
    bool progressPage_ = false;
    bool marquee_ = false;
    TRunDecision decision_ = TRunDecision::Undecided;
};
