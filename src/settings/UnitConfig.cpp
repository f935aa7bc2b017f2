#include "settings/UnitConfig.h"

void TFormConfig::Create(HWND owner)
{
    CreateForm(L"TFormConfig", owner);
}
