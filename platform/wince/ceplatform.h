#pragma once
// Windows CE system information that the desktop does not have.
//
// CE answers two requests of SystemParametersInfo that the desktop lacks: the platform text
// and the OEM text naming the device model. CeSystemParametersInfo answers them as a Pocket
// PC would and hands every other request to the desktop's SystemParametersInfo.
//
// The answers can be steered per process through the registry, under
// HKEY_CURRENT_USER\Software\TarvelTest\Device (or the key that the environment variable
// TARVEL_DEVICE_KEY names, relative to HKEY_CURRENT_USER, so that test programs running at
// the same time keep apart):
//   "OemInfo"      (REG_SZ) the OEM text; empty or absent gives "Desktop".
//   "PlatformType" (REG_SZ) the platform text; empty or absent gives "PocketPC".
// Both are read again on every request.
#include <windows.h>

#ifndef SPI_GETPLATFORMTYPE
#define SPI_GETPLATFORMTYPE 257
#endif
#ifndef SPI_GETOEMINFO
#define SPI_GETOEMINFO 258
#endif

#define CE_DEVICE_KEY_DEFAULT L"Software\\TarvelTest\\Device"
#define CE_DEVICE_KEY_ENV L"TARVEL_DEVICE_KEY"
#define CE_DEFAULT_OEM_INFO L"Desktop"
#define CE_DEFAULT_PLATFORM_TYPE L"PocketPC"

// As CE's SystemParametersInfo. For SPI_GETPLATFORMTYPE and SPI_GETOEMINFO, pvParam is a
// wide-character buffer and uiParam its size in bytes; the text is written with its
// terminating zero. A NULL buffer fails with ERROR_INVALID_PARAMETER, one too small for the
// text with ERROR_INSUFFICIENT_BUFFER (and is left holding an empty text).
BOOL CeSystemParametersInfo(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
