#pragma once
// The settings dialog's choices that need no Windows: which Windows switches autostart through
// the logon task tool, and what applying does to autostart.

// Windows Vista or later: of the NT family (platform id 2) with a major version of 6 or more.
constexpr unsigned long kPlatformNt = 2;
bool IsVistaOrLater(unsigned long platformId, unsigned long major);

enum class TAutostartSwitch {
    None,           // the stored state stays: nothing is started and the Run key is not touched
    CreateTask,     // logontask.exe /create
    DeleteTask,     // logontask.exe /delete
    WriteRunValue,  // the value "Tessarel" under the Run key, before Vista
    DeleteRunValue,
};
// `stored`: StartWithWindows as stored (true when absent); `checked`: the check box. Only the
// stored state counts, never whether the task or the Run value really exists.
TAutostartSwitch AutostartSwitch(bool stored, bool checked, bool vistaOrLater);
