#pragma once
// The shell's registry helpers of Windows CE (regext.h there), on the desktop's registry.
#include <windows.h>

// Reads the DWORD pszValueName of hKey\pszSubKey (pszSubKey NULL or empty: hKey itself).
// S_OK with *pdwData set; HRESULT_FROM_WIN32 of the registry's error when the key or value
// is missing; E_INVALIDARG when the value is not a REG_DWORD or an argument is NULL.
HRESULT WINAPI RegistryGetDWORD(HKEY hKey, LPCWSTR pszSubKey, LPCWSTR pszValueName, DWORD* pdwData);

// Writes the DWORD, creating the key when missing.
HRESULT WINAPI RegistrySetDWORD(HKEY hKey, LPCWSTR pszSubKey, LPCWSTR pszValueName, DWORD dwData);

// Desktop only: the key under HKEY_CURRENT_USER whose values steer the services that only a
// device has (the one that ceplatform.h describes: TARVEL_DEVICE_KEY, else its default).
void CeGetDeviceKey(wchar_t* pszKey, DWORD cchKey);

// The key under HKEY_LOCAL_MACHINE whose DWORD "Count" is the device's number of network
// connections: System\State\Connections, or on the desktop the key that the environment
// variable TARVEL_CONNECTIONS_KEY names, so that test programs running at the same time in one
// prefix each steer a network of their own.
#define CE_CONNECTIONS_KEY_DEFAULT L"System\\State\\Connections"
#define CE_CONNECTIONS_KEY_ENV L"TARVEL_CONNECTIONS_KEY"
void CeGetConnectionsKey(wchar_t* pszKey, DWORD cchKey);
