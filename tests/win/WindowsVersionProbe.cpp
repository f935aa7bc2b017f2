// windows_version_probe OUT: writes "<real major>.<minor> <GetVersionExW major>.<minor> <Vista test>"
// into the file OUT. It has no manifest, so GetVersionExW lowers what it reports as for any such
// program; the tests give it other Windows versions through the prefix's AppDefaults.
#include "settings/ConfigRules.h"
#include "win/WindowsVersion.h"

#include <windows.h>

#include <filesystem>
#include <fstream>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) return 2;
    const TWindowsVersion real = RealWindowsVersion();
    OSVERSIONINFOW reported{};
    reported.dwOSVersionInfoSize = sizeof(reported);
    ::GetVersionExW(&reported);
    std::ofstream out{std::filesystem::path(argv[1])};
    out << real.major << '.' << real.minor << ' ' << reported.dwMajorVersion << '.' << reported.dwMinorVersion << ' '
        << (IsVistaOrLater(real.platformId, real.major) ? 1 : 0);
    return 0;
}
