#pragma once
// The device identity of Windows CE.
#include <windows.h>

#define GETDEVICEUNIQUEID_V1 1
#define GETDEVICEUNIQUEID_V1_OUTPUT 20

// A 20-byte identifier of this device as seen by one application: the same for the same
// application data on the same device, different for other data or another device. The
// application data must be at least 8 bytes; dwDeviceIDVersion must be 1. With no output
// buffer, or one smaller than 20 bytes, *pcbDeviceIDOutput is set to 20 and the result is
// HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER).
// On the desktop the device is the machine (the Wine prefix under Wine): the identifier is
// the SHA-1 of the machine's "MachineGuid" (HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Cryptography,
// as its UTF-16 text) followed by the application data.
HRESULT WINAPI GetDeviceUniqueID(LPBYTE pbApplicationData, DWORD cbApplicationData, DWORD dwDeviceIDVersion,
                                 LPBYTE pbDeviceIDOutput, DWORD* pcbDeviceIDOutput);
