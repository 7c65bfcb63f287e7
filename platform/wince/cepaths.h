#pragma once
// Paths that the device writes from the root of its file system ("\Swaprunner.exe",
// "\update.cab", "\windows\iexplore.exe"). A desktop has drives: such a path is taken below
// the device's root folder, which is the system drive's root ("C:\", in a Wine prefix its
// drive_c) unless the device key (regext.h: CeGetDeviceKey) names another:
//   "DeviceRoot" (REG_SZ) the folder that stands for "\".
#include "afx.h"

// A path that begins with one backslash, below the device's root folder; any other path
// (with a drive, a UNC path, a relative one) as it is.
CString CeDevicePath(LPCTSTR pszDevicePath);

// The device's special folder (a CSIDL value) without a trailing backslash: the Windows
// folder "\Windows" and the Program Files folder "\Program Files" below the device's root
// folder, any other through the shell. Empty when the shell has none.
CString CeGetSpecialFolder(int nFolder);
