/*
 * Supplies registry key names and reads or writes single DWORD values. A key name comes from an
 * environment variable or else a fixed default, so each process can be pointed at a key of its
 * own; the registry functions open the key, do one operation and close it again.
 */
#include "regext.h"
#include "ceplatform.h"

void CeGetDeviceKey(wchar_t* pszKey, DWORD cchKey)
{
    DWORD n = GetEnvironmentVariableW(CE_DEVICE_KEY_ENV, pszKey, cchKey);
    // An unset variable gives 0, and a name that does not fit gives the size needed. With cchKey
    // 260, a 259-character name is kept; one of 260 returns 261 and is replaced by the default.
    if (n == 0 || n >= cchKey)
        lstrcpynW(pszKey, CE_DEVICE_KEY_DEFAULT, (int)cchKey);
}

void CeGetConnectionsKey(wchar_t* pszKey, DWORD cchKey)
{
    DWORD n = GetEnvironmentVariableW(CE_CONNECTIONS_KEY_ENV, pszKey, cchKey);
    if (n == 0 || n >= cchKey)
        lstrcpynW(pszKey, CE_CONNECTIONS_KEY_DEFAULT, (int)cchKey);
}

HRESULT WINAPI RegistryGetDWORD(HKEY hKey, LPCWSTR pszSubKey, LPCWSTR pszValueName, DWORD* pdwData)
{
    if (hKey == NULL || pdwData == NULL)
        return E_INVALIDARG;
    HKEY hOpened = hKey;
    if (pszSubKey != NULL && pszSubKey[0] != 0)
    {
        LONG rc = RegOpenKeyExW(hKey, pszSubKey, 0, KEY_QUERY_VALUE, &hOpened);
        if (rc != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(rc);
    }
    DWORD type = 0;
    DWORD data = 0;
    DWORD cb = sizeof(data);
    LONG rc = RegQueryValueExW(hOpened, pszValueName, NULL, &type, (LPBYTE)&data, &cb);
    // Without a subkey hOpened is still the caller's key, which must stay open.
    if (hOpened != hKey)
        RegCloseKey(hOpened);
    // More than four bytes of data cannot be a DWORD.
    if (rc == ERROR_MORE_DATA)
        return E_INVALIDARG;
    if (rc != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(rc);
    if (type != REG_DWORD || cb != sizeof(data))
        return E_INVALIDARG;
    *pdwData = data;
    return S_OK;
}

HRESULT WINAPI RegistrySetDWORD(HKEY hKey, LPCWSTR pszSubKey, LPCWSTR pszValueName, DWORD dwData)
{
    if (hKey == NULL)
        return E_INVALIDARG;
    HKEY hOpened = hKey;
    if (pszSubKey != NULL && pszSubKey[0] != 0)
    {
        LONG rc = RegCreateKeyExW(hKey, pszSubKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &hOpened, NULL);
        if (rc != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(rc);
    }
    LONG rc = RegSetValueExW(hOpened, pszValueName, 0, REG_DWORD, (const BYTE*)&dwData, sizeof(dwData));
    if (hOpened != hKey)
        RegCloseKey(hOpened);
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}
