#pragma once
// The program's windows in process, made as the program makes them, for tests that look at every
// window (its DPI, its layout).
#include "export/UnitProgress.h"
#include "jobs/UnitRecover.h"
#include "settings/UnitConfig.h"
#include "settings/UnitInfo.h"
#include "shell/UnitMain.h"
#include "update/UnitUpdate.h"
#include "win/Application.h"
#include "win/Paths.h"
#include "wizard/UnitKeys.h"
#include "wizard/UnitWizard.h"

#include <vector>

// The program's windows, made as the program makes them: the catalogue beside this program read
// first, the main window shown, then every other window.
struct ProgramWindows {
    TApplication application;
    TFormMain main{false};
    bool mainShown = ShowMain(main);
    TFormWizard& wizard = main.Forms.Wizard();
    TFormKeys& keys = main.Forms.Keys();
    TFormProgress& progress = main.Forms.Progress();
    TFormRecover& recover = main.Forms.Recover();
    TFormInfo& info = main.Forms.Info();
    TFormConfig& config = main.Forms.Config();
    TFormUpdate& update = main.Forms.Update();

    ProgramWindows()
    {
        // Texts as long as in a real run.
        progress.SetJobName(L"Benutzereinstellungen und Programme");
        recover.LabelWelcomeInfo.SetText(L"Auftrag 'Benutzereinstellungen und Programme' konnte beim letzten "
                                         L"Sicherungszeitpunkt nicht durchgeführt werden.");
        progress.SetStep(L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer");
        // The update window's longest texts: the bold answer that nothing is newer, a full percentage.
        update.HTTPGetDoneString("[data full]\nversion=0.0.0.0\nsize=2345 KB\n");
        update.LabelUpdatePercent.SetText(L"100 %");
    }

    static bool ShowMain(TFormMain& main)
    {
        main.ReadCatalogue(ProgramFolder());
        main.Create();
        return true;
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

