#pragma once
// The device's HKEY_LOCAL_MACHINE, where installed programs leave their signs (the
// navigators' keys). On a desktop it is HKEY_LOCAL_MACHINE itself unless the device key
// (regext.h: CeGetDeviceKey) names a key of its own, so that tests running side by side
// each have theirs:
//   "MachineKey" (REG_SZ) a key under HKEY_CURRENT_USER that stands for the device's
//                HKEY_LOCAL_MACHINE.
// Sub-keys may be written as on the device, with a leading backslash.
#include <windows.h>

LONG CeRegOpenMachineKey(LPCWSTR pszSubKey, REGSAM samDesired, HKEY* phKey);
