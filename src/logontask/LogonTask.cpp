// logontask: creates and runs ("/create") or deletes ("/delete") the scheduled task that starts
// Tessarel at the user's logon. Started hidden by the settings dialog; has no window and no
// messages, and its exit status is not used.
#include "logontask/LogonTaskApp.h"

#include "win/Com.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    TComApartment apartment; // the XML parser and the shell's start of a program
    RunLogonTask(LogonTaskSystem::Real());
    return 0;
}
