#pragma once
// The program's windows in process, made as the program makes them, for tests that look at every
// window (its DPI, its layout).
#include "compare/UnitCompare.h"
#include "export/UnitProgress.h"
#include "jobs/UnitRecover.h"
#include "settings/UnitConfig.h"
#include "settings/UnitInfo.h"
#include "shell/UnitMain.h"
#include "update/UnitUpdate.h"
#include "win/Application.h"
#include "win/Paths.h"
#include "win/Handle.h"
#include "wizard/UnitKeys.h"
#include "wizard/UnitWizard.h"

#include <string>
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
    TFormCompare& compare = main.Forms.Compare();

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
        ShowCompare();
    }

    // The compare window with the backup of a key that is gone: a marked key, values of several
    // types, the summary line.
    void ShowCompare()
    {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        const std::wstring file = std::wstring(temp) + L"TessarelVergleich.reg";
        {
            const std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\TessarelTest\\Vergleich-Beispiel-Fehlt]\r\n"
                   "\"Pfad\"=\"C:\\\\Programme\\\\Beispiel\"\r\n\"Anzahl\"=dword:00000400\r\n\"Daten\"=hex:01,02,03\r\n\r\n";
            UniqueFile out(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            DWORD written = 0;
            ::WriteFile(out.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
        compare.ShowFile(file);
        const ULONGLONG end = ::GetTickCount64() + 20000;
        while (compare.Comparing() && ::GetTickCount64() < end) {
            application.ProcessMessages();
            ::Sleep(1);
        }
        ::DeleteFileW(file.c_str());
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
                {"recover", &recover}, {"info", &info},     {"config", &config}, {"update", &update},
                {"compare", &compare}};
    }
};

