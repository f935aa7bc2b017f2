#include "export/UnitProgress.h"

void TFormProgress::Create(HWND owner)
{
    CreateForm(L"TFormProgress", owner, FormOptions{kClientWidth, kClientHeight, true, true, false, false});
}
