#pragma once
// The registry pictures (computer, closed key, open key, value) as a picture list for a DPI: the
// category nodes of the Easy tree and the key picker's tree show them.
#include "win/Gdi.h"

UniqueImageList LoadRegistryPictures(int dpi);
