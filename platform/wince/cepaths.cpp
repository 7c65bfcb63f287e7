/*
 * Maps the device's rooted paths onto a desktop folder, looked up in the registry anew for each
 * such path; special folders either go through that mapping or come from the shell.
 */
#include "cepaths.h"
#include "regext.h"
#include <shlobj.h>

namespace
{

CString DeviceRoot()
{
    wchar_t key[MAX_PATH];
    CeGetDeviceKey(key, MAX_PATH);
    wchar_t data[MAX_PATH];
    DWORD cb = sizeof(data) - sizeof(wchar_t);
    CString root;
    if (RegGetValueW(HKEY_CURRENT_USER, key, L"DeviceRoot", RRF_RT_REG_SZ, NULL, data, &cb) == ERROR_SUCCESS)
        root = data;
    if (root.IsEmpty())
    {
        wchar_t system[MAX_PATH];
        UINT n = GetSystemDirectoryW(system, MAX_PATH);
        root = (n >= 2 && system[1] == L':') ? CString(system, 2) : CString(_T("C:"));
    }
    root.TrimRight(_T('\\'));
    return root;
}

}

CString CeDevicePath(LPCTSTR pszDevicePath)
{
    if (pszDevicePath == NULL)
        return CString();
    // Two leading backslashes mark a UNC path, which names a share and not a place on the device.
    if (pszDevicePath[0] != _T('\\') || pszDevicePath[1] == _T('\\'))
        return CString(pszDevicePath);
    return DeviceRoot() + pszDevicePath;
}

CString CeGetSpecialFolder(int nFolder)
{
    if (nFolder == CSIDL_WINDOWS)
        return CeDevicePath(_T("\\Windows"));
    if (nFolder == CSIDL_PROGRAM_FILES)
        return CeDevicePath(_T("\\Program Files"));
    wchar_t path[MAX_PATH];
    if (!SHGetSpecialFolderPathW(NULL, path, nFolder, FALSE))
        return CString();
    CString folder(path);
    folder.TrimRight(_T('\\'));
    return folder;
}
