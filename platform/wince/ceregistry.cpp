#include "ceregistry.h"
#include "regext.h"
#include <string>

LONG CeRegOpenMachineKey(LPCWSTR pszSubKey, REGSAM samDesired, HKEY* phKey)
{
    if (pszSubKey == NULL || phKey == NULL)
        return ERROR_INVALID_PARAMETER;
    // Joining adds its own backslash, so "\Software\X" must first become "Software\X".
    while (*pszSubKey == L'\\')
        pszSubKey++;
    wchar_t key[MAX_PATH];
    CeGetDeviceKey(key, MAX_PATH);
    wchar_t machine[MAX_PATH];
    DWORD cb = sizeof(machine) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, key, L"MachineKey", RRF_RT_REG_SZ, NULL, machine, &cb) == ERROR_SUCCESS
        && machine[0] != 0)
    {
        std::wstring path = machine;
        if (*pszSubKey != 0)
            path += L"\\" + std::wstring(pszSubKey);
        return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, samDesired, phKey);
    }
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, pszSubKey, 0, samDesired, phKey);
}
