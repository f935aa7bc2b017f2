#include "shell/Companions.h"

#include "store/SettingsStore.h"

namespace {
// The window in `slot`, made by `make` first when there is none; a failed making leaves none.
template <class TForm, class Make>
TForm& MadeOnce(std::unique_ptr<TForm>& slot, Make make)
{
    if (!slot) {
        auto form = std::make_unique<TForm>();
        make(*form);
        slot = std::move(form);
    }
    return *slot;
}
} // namespace

TCompanions::TCompanions(const TWindow& owner, const Hosts& hosts, const TCatalogue& catalogue)
    : owner_(owner), hosts_(hosts), catalogue_(catalogue)
{
}

TCompanions::~TCompanions() = default;

TFormWizard& TCompanions::Wizard()
{
    return MadeOnce(wizard_, [this](TFormWizard& wizard) {
        wizard.Create(owner_.Handle(), hosts_.wizard, catalogue_, WizardMode());
        wizard.SetKeyPicker([this]() -> TFormKeys& { return Keys(); });
    });
}

TFormKeys& TCompanions::Keys()
{
    TFormWizard& wizard = Wizard();
    return MadeOnce(keys_, [&wizard](TFormKeys& keys) { keys.Create(wizard); });
}

TFormProgress& TCompanions::Progress()
{
    return MadeOnce(progress_, [this](TFormProgress& progress) { progress.Create(owner_.Handle()); });
}

TFormRecover& TCompanions::Recover()
{
    return MadeOnce(recover_, [this](TFormRecover& recover) { recover.Create(owner_.Handle()); });
}

TFormInfo& TCompanions::Info()
{
    return MadeOnce(info_, [this](TFormInfo& info) { info.Create(owner_.Handle()); });
}

TFormConfig& TCompanions::Config()
{
    return MadeOnce(config_, [this](TFormConfig& config) {
        config.Create(owner_.Handle());
        config.SetHost(hosts_.config);
    });
}

TFormUpdate& TCompanions::Update()
{
    return MadeOnce(update_, [this](TFormUpdate& update) {
        update.Create(owner_.Handle());
        update.SetHost(&hosts_.update);
    });
}

TFormCompare& TCompanions::Compare()
{
    return MadeOnce(compare_, [this](TFormCompare& compare) {
        compare.Create(owner_.Handle(), hosts_.isWow64 && hosts_.isWow64());
    });
}

std::vector<TWindow*> TCompanions::MadeToFront() const
{
    std::vector<TWindow*> made;
    for (TWindow* window : std::initializer_list<TWindow*>{info_.get(), config_.get(), wizard_.get(), progress_.get(),
                                                           recover_.get(), compare_.get()})
        if (window) made.push_back(window);
    return made;
}

int TCompanions::WizardMode()
{
    if (!wizardMode_) wizardMode_ = TSettingsStore::DefaultMode();
    return *wizardMode_;
}

void TCompanions::SaveSettings()
{
    if (wizard_) wizard_->FormDestroy();
    else if (wizardMode_) TSettingsStore::SetDefaultMode(*wizardMode_);
}

TFormProgress& TProgressOnDemand::Window()
{
    const bool fresh = made_() == nullptr;
    TFormProgress& window = window_();
    if (fresh) {
        if (!jobName_.empty()) window.SetJobName(jobName_);
        window.SetDecision(decision_);
        if (progressPage_) window.ShowProgressPage();
        if (!step_.empty()) window.SetStep(step_);
        if (marquee_) window.SetMarquee(true);
    }
    return window;
}

void TProgressOnDemand::SetJobName(const std::wstring& BackupName)
{
    jobName_ = BackupName;
    if (TFormProgress* window = made_()) window->SetJobName(BackupName);
}

void TProgressOnDemand::ShowConfirmation()
{
    progressPage_ = false;
    Window().ShowConfirmation();
}

void TProgressOnDemand::ShowProgressPage()
{
    progressPage_ = true;
    if (TFormProgress* window = made_()) window->ShowProgressPage();
}

void TProgressOnDemand::ShowExportProgress()
{
    progressPage_ = true;
    Window().ShowExportProgress();
}

void TProgressOnDemand::SetShown(bool shown)
{
    if (shown)
        Window().SetShown(true);
    else if (TFormProgress* window = made_())
        window->SetShown(false);
}

void TProgressOnDemand::SetStep(const std::wstring& text)
{
    step_ = text;
    if (TFormProgress* window = made_()) window->SetStep(text);
}

void TProgressOnDemand::SetMarquee(bool on)
{
    marquee_ = on;
    if (TFormProgress* window = made_()) window->SetMarquee(on);
}

TRunDecision TProgressOnDemand::Decision() const
{
    const TFormProgress* window = made_();
    return window ? window->Decision() : decision_;
}

void TProgressOnDemand::SetDecision(TRunDecision decision)
{
    decision_ = decision;
    if (TFormProgress* window = made_()) window->SetDecision(decision);
}

bool TProgressOnDemand::AlwaysRunTicked() const
{
    const TFormProgress* window = made_();
    return window && window->AlwaysRunTicked(); // never asked without the window
}

void TProgressOnDemand::Close()
{
    progressPage_ = false; // the window goes back to its question page
    if (TFormProgress* window = made_()) window->Close();
}
