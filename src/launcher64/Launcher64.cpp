// hivekeep64: started by the 32-bit main program on 64-bit Windows so that the 64-bit registry
// editor does its exports and imports. Always ends with status 0: the caller judges an export by
// its file alone.
#include "launcher64/LauncherApp.h"

int wmain()
{
    try {
        TLauncherApp app(LauncherSystem::Real());
        app.Run();
    } catch (...) {
        // Run reports everything itself; this only covers building the application object.
    }
    return 0;
}
