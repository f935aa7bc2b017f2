#include "wizard/UnitWizard.h"

void TFormWizard::Create(HWND owner)
{
    CreateForm(L"TFormWizard", owner);
}
