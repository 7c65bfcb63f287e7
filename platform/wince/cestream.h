#pragma once
// Windows CE stream devices ("BCR0:", "COM1:", ...) and CE hot keys on the desktop.
//
// A CE stream device is opened with CreateFile by a name of three letters, a digit and a
// colon; the desktop has no such devices. Here such a name is looked up under the device
// key of ceplatform.h (HKEY_CURRENT_USER\Software\TarvelTest\Device, or the key that
// TARVEL_DEVICE_KEY names), subkey "Streams":
//   "<name>"          (REG_SZ) the path that stands for the device's data: a named pipe
//                     ("\\.\pipe\...") or a file. Absent: the device is not there.
//   "<name> Control"  (REG_SZ, optional) a named pipe that answers the device's
//                     DeviceIoControl requests. Absent: every control request fails.
// Every other name goes to the desktop's CreateFile unchanged.
//
// Reads of a stream device return what the device holds at the moment, as CE stream
// drivers do: 0 bytes when nothing is waiting, never blocking for data.
//
// A control request travels as one message on the control pipe: CESTREAM_REQUEST followed
// by cbIn input bytes; the answer is one message: CESTREAM_REPLY followed by cbOut output
// bytes (at most the cbOutMax asked for).
#include <windows.h>

// The hot key is reported on release as well (CE only; the desktop reports presses).
#ifndef MOD_KEYUP
#define MOD_KEYUP 0x1000
#endif

#define CE_STREAMS_SUBKEY L"Streams"
#define CE_STREAM_CONTROL_SUFFIX L" Control"

struct CESTREAM_REQUEST
{
    DWORD dwIoControlCode;
    DWORD cbIn;
    DWORD cbOutMax;
};

struct CESTREAM_REPLY
{
    DWORD bResult;
    DWORD dwError;   // the error of a failed request
    DWORD cbOut;
};

// As CE's CreateFile, ReadFile, DeviceIoControl and CloseHandle. Handles from
// CeCreateFile are closed with CeCloseHandle. Overlapped I/O is not offered for stream
// devices (CE has none).
HANDLE CeCreateFile(LPCWSTR pszName, DWORD dwAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES pSecurity,
                    DWORD dwCreation, DWORD dwFlags, HANDLE hTemplate);
BOOL CeReadFile(HANDLE hFile, LPVOID pBuffer, DWORD cbToRead, LPDWORD pcbRead, LPOVERLAPPED pOverlapped);
BOOL CeDeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID pIn, DWORD cbIn, LPVOID pOut, DWORD cbOut,
                       LPDWORD pcbReturned, LPOVERLAPPED pOverlapped);
BOOL CeCloseHandle(HANDLE hObject);

// The name has the form of a CE stream device: three letters, a digit and a colon.
BOOL CeIsStreamDeviceName(LPCWSTR pszName);

// As CE's RegisterHotKey: MOD_KEYUP, which the desktop lacks, is left out.
BOOL CeRegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk);
BOOL CeUnregisterHotKey(HWND hWnd, int id);
