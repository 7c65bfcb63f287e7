#pragma once
// The device clock as Windows CE's GetSystemTime reads it (UTC). On a desktop it is the
// desktop's clock unless the device key (regext.h: CeGetDeviceKey) sets another, so that
// tests can start a program on a device whose clock is wrong:
//   "ClockSeconds" (REG_SZ) seconds since 1970-01-01 00:00:00 UTC as decimal text, possibly
//                  negative; the clock then stands at that moment. Read on every call.
#include <windows.h>

void CeGetSystemTime(LPSYSTEMTIME lpSystemTime);
