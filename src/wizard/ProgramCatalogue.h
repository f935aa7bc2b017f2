#pragma once
// The program catalogue as this computer has it: read once at the program's normal start from the
// files in "keys" beside the program, before the main window shows. The main window's menu
// "&Key-Assistent" is made from it, and the job wizard's Easy tree when the wizard is first needed.
#include "win/Bars.h"
#include "wizard/Catalogue.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Commands of the catalogue's menu items in the main window: kMenuProgramFirst + catalogue index.
inline constexpr UINT kMenuProgramFirst = 2000;
inline constexpr UINT kMenuProgramLimit = 12000;

// The nine files below `programFolder` (with its trailing "\"), in the system's ANSI code page;
// a program is admitted when `keyExists` finds its key.
TCatalogue ReadProgramCatalogue(const std::wstring& programFolder,
                                const std::function<bool(const std::wstring& path)>& keyExists);

// The items of "&Key-Assistent": a submenu per category, each with its greyed heading and a
// separator above its programs.
std::vector<TMenuItem> CatalogueMenuItems(const TCatalogue& catalogue);

// Tells the user which file could not be read (nothing when every file was read).
void ReportCatalogueFailure(HWND owner, const std::wstring& programFolder, const TCatalogue& catalogue);
