#pragma once
// The registry browser of the main window: the key tree, the value list and the address box with
// its history. It reaches the main window only through TBrowserHost.
#include <string>

// What the browser needs of the main window.
class TBrowserHost {
public:
    virtual ~TBrowserHost() = default;
};
