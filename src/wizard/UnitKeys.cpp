#include "wizard/UnitKeys.h"

void TFormKeys::Create(HWND owner)
{
    CreateForm(L"TFormKeys", owner, FormOptions{543, 377, false, false, true, true});
}
