#pragma once
// Power management of Windows CE that the desktop lacks.
#include <windows.h>

// Restarts the device's idle timer, so that a long transfer does not let it suspend. On the
// desktop the system is kept from sleeping for the same reason.
void WINAPI SystemIdleTimerReset();
