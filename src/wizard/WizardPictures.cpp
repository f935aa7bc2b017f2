#include "wizard/WizardPictures.h"

#include "win/Dpi.h"
#include "win/Resources.h"

#include <commctrl.h>

UniqueImageList LoadRegistryPictures(int dpi)
{
    const int size = dpi::Scale(16, dpi);
    UniqueImageList images(::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, IDI_REG_COUNT, 0));
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    for (int i = 0; i < IDI_REG_COUNT; ++i) {
        UniqueIcon icon(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDI_REG_FIRST + i), IMAGE_ICON, size, size, 0)));
        if (icon) ::ImageList_AddIcon(images.get(), icon.get());
    }
    return images;
}
