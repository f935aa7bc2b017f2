#pragma once
// The program's windows in process, made as the program makes them, for tests that look at every
// window (its DPI, its layout).
#include "export/UnitProgress.h"
#include "jobs/UnitRecover.h"
#include "settings/UnitConfig.h"
#include "settings/UnitInfo.h"
#include "shell/UnitMain.h"
#include "update/UnitUpdate.h"
#include "store/SettingsStore.h"
#include "win/Application.h"
#include "win/Paths.h"
#include "wizard/UnitKeys.h"
#include "wizard/UnitWizard.h"

#include <vector>

// The program's windows, made as the program makes them.
struct ProgramWindows {
    TApplication application;
    TFormMain main{false};
    TFormWizard wizard;
    TFormKeys keys;
    TFormProgress progress;
    TFormRecover recover;
    TFormInfo info;
    TFormConfig config;
    TFormUpdate update;

    ProgramWindows()
    {
        main.ReadCatalogue(ProgramFolder());
        main.Create();
        wizard.Create(main.Handle(), main.WizardHost(), main.Catalogue(), TSettingsStore::DefaultMode());
        keys.Create(wizard);
        progress.Create(main.Handle());
        recover.Create(main.Handle());
        info.Create(main.Handle());
        config.Create(main.Handle());
        update.Create(main.Handle());
        main.SetCompanions({&wizard, &keys, &progress, &recover, &info, &config, &update});
        // Texts as long as in a real run.
        progress.SetJobName(L"Benutzereinstellungen und Programme");
        recover.LabelWelcomeInfo.SetText(L"Auftrag 'Benutzereinstellungen und Programme' konnte beim letzten "
                                         L"Sicherungszeitpunkt nicht durchgeführt werden.");
        progress.SetStep(L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer");
        // The update window's longest texts: the bold answer that nothing is newer, a full percentage.
        update.HTTPGetDoneString("[data full]\nversion=0.0.0.0\nsize=2345 KB\n");
        update.LabelUpdatePercent.SetText(L"100 %");
    }

    struct Named {
        const char* name;
        TWindow* window;
    };
    std::vector<Named> All()
    {
        return {{"main", &main},         {"wizard", &wizard}, {"keys", &keys},     {"progress", &progress},
                {"recover", &recover}, {"info", &info},     {"config", &config}, {"update", &update}};
    }
};

