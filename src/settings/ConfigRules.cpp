#include "settings/ConfigRules.h"

bool IsVistaOrLater(unsigned long platformId, unsigned long major) { return platformId == kPlatformNt && major >= 6; }

TAutostartSwitch AutostartSwitch(bool stored, bool checked, bool vistaOrLater)
{
    if (stored == checked) return TAutostartSwitch::None;
    if (vistaOrLater) return checked ? TAutostartSwitch::CreateTask : TAutostartSwitch::DeleteTask;
    return checked ? TAutostartSwitch::WriteRunValue : TAutostartSwitch::DeleteRunValue;
}
