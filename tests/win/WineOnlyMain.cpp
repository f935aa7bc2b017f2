// Entry point of the Windows test programs. The tests write below the program's own registry key
// and into the current user's settings, and delete what they wrote: on a real Windows machine that
// would be the user's own jobs. So they run only under Wine, in the prefix of the build tree, and
// refuse anywhere else.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

namespace {
bool RunningUnderWine()
{
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    if (!RunningUnderWine()) {
        std::fputs("Diese Tests laufen nur unter Wine: sie schreiben und löschen den Registry-Schlüssel von "
                   "Tessarel und würden auf diesem Rechner die Aufträge des Benutzers löschen.\n"
                   "These tests run only under Wine (they rewrite and delete the program's registry key and "
                   "would delete this user's backup jobs); nothing was done.\n",
                   stderr);
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
