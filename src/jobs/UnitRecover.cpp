#include "jobs/UnitRecover.h"

void TFormRecover::Create(HWND owner)
{
    CreateForm(L"TFormRecover", owner);
}
