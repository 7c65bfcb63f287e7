#include "ceplatform.h"
#include <wchar.h>

namespace
{

// The device key of this process: the environment's choice, else the default.
void GetDeviceKey(wchar_t* pszKey, DWORD cchKey)
{
    DWORD n = GetEnvironmentVariableW(CE_DEVICE_KEY_ENV, pszKey, cchKey);
    if (n == 0 || n >= cchKey)
        lstrcpynW(pszKey, CE_DEVICE_KEY_DEFAULT, (int)cchKey);
}

// A REG_SZ value of the device key into pszText; the default when it is absent, empty, of
// another type or too long for the buffer.
void ReadDeviceText(LPCWSTR pszValue, LPCWSTR pszDefault, wchar_t* pszText, DWORD cchText)
{
    wchar_t key[MAX_PATH];
    GetDeviceKey(key, MAX_PATH);
    pszText[0] = 0;
    HKEY hKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &hKey) == ERROR_SUCCESS)
    {
        DWORD type = 0;
        DWORD cb = (cchText - 1) * sizeof(wchar_t);
        LONG rc = RegQueryValueExW(hKey, pszValue, NULL, &type, (LPBYTE)pszText, &cb);
        RegCloseKey(hKey);
        if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ))
            pszText[cb / sizeof(wchar_t)] = 0;   // the stored value need not end in a zero
        else
            pszText[0] = 0;
    }
    if (pszText[0] == 0)
        lstrcpynW(pszText, pszDefault, (int)cchText);
}

BOOL CopyAnswer(LPCWSTR pszText, UINT cbBuffer, PVOID pvBuffer)
{
    if (pvBuffer == NULL)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t cchBuffer = cbBuffer / sizeof(wchar_t);
    size_t cchText = wcslen(pszText);
    wchar_t* pszBuffer = (wchar_t*)pvBuffer;
    if (cchText + 1 > cchBuffer)
    {
        if (cchBuffer > 0)
            pszBuffer[0] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    wmemcpy(pszBuffer, pszText, cchText + 1);
    return TRUE;
}

}

BOOL CeSystemParametersInfo(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni)
{
    // Room for any text a registry value can sensibly hold; longer values fall back.
    wchar_t text[512];
    switch (uiAction)
    {
    case SPI_GETPLATFORMTYPE:
        ReadDeviceText(L"PlatformType", CE_DEFAULT_PLATFORM_TYPE, text, 512);
        return CopyAnswer(text, uiParam, pvParam);
    case SPI_GETOEMINFO:
        ReadDeviceText(L"OemInfo", CE_DEFAULT_OEM_INFO, text, 512);
        return CopyAnswer(text, uiParam, pvParam);
    default:
        return SystemParametersInfoW(uiAction, uiParam, pvParam, fWinIni);
    }
}
