#include "update/UnitUpdate.h"

void TFormUpdate::Create(HWND owner)
{
    CreateForm(L"TFormUpdate", owner);
}
