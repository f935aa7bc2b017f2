#include "wizard/WizardPictures.h"

#include "win/Dpi.h"
#include "win/Resources.h"

UniqueImageList LoadRegistryPictures(int dpi)
{
    return IconImageList(::GetModuleHandleW(nullptr), IDI_REG_FIRST, IDI_REG_COUNT, dpi::Scale(16, dpi));
}
