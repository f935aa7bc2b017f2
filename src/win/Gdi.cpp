#include "win/Gdi.h"

#include <commctrl.h>

void ImageListTraits::Close(Type h) noexcept { ::ImageList_Destroy(h); }
