/*
 * Plays the part of a handheld's camera using registry values under the device key, which is
 * looked up again for each read or write. A device search reads whether a camera is configured and
 * hands out a small heap object as its handle, which the caller gives back through the matching
 * close call. A capture first writes its request to the registry, then reads the scripted result,
 * and only on S_OK copies a prepared picture to a fresh file name. The two halves share no state
 * in memory, so a capture needs no search before it.
 */
#include "cecamera.h"
#include "regext.h"
#include <new>
#include <string>

const GUID CE_CAMERA_DEVICE_CLASS = { 0xcb998a05, 0x122c, 0x4166, { 0x84, 0x6a, 0x93, 0x3e, 0x4d, 0x7e, 0x3c, 0x86 } };

namespace
{

// What a search handle stands for: the desktop's device manager lists at most one device.
struct DeviceSearch
{
    // Holds kSearchMagic while the search is open; CeFindCloseDevice checks it before deleting the
    // object.
    DWORD magic;
};
const DWORD kSearchMagic = 0x43414D53;

std::wstring DeviceKey()
{
    wchar_t key[MAX_PATH];
    CeGetDeviceKey(key, MAX_PATH);
    return key;
}

std::wstring ReadString(LPCWSTR pszValue)
{
    wchar_t data[MAX_PATH * 2];
    DWORD cb = sizeof(data);
    // A value that is absent, not REG_SZ or too long for the buffer comes back as an empty string,
    // so callers treat all three as "not set".
    if (RegGetValueW(HKEY_CURRENT_USER, DeviceKey().c_str(), pszValue, RRF_RT_REG_SZ, NULL, data, &cb)
        != ERROR_SUCCESS)
        return std::wstring();
    return data;
}

DWORD ReadDword(LPCWSTR pszValue, DWORD dwDefault)
{
    DWORD value = 0;
    return SUCCEEDED(RegistryGetDWORD(HKEY_CURRENT_USER, DeviceKey().c_str(), pszValue, &value)) ? value : dwDefault;
}

void WriteString(LPCWSTR pszValue, const std::wstring& text)
{
    // The byte count includes the terminating null: "abc" is stored as 8 bytes.
    RegSetKeyValueW(HKEY_CURRENT_USER, DeviceKey().c_str(), pszValue, REG_SZ, text.c_str(),
                    (DWORD)((text.size() + 1) * sizeof(wchar_t)));
}

void Record(const SHCAMERACAPTURE& request)
{
    std::wstring key = DeviceKey();
    // An absent counter reads as 0, so the first request stores 1.
    RegistrySetDWORD(HKEY_CURRENT_USER, key.c_str(), L"CameraCalls", ReadDword(L"CameraCalls", 0) + 1);
    RegistrySetDWORD(HKEY_CURRENT_USER, key.c_str(), L"CameraStillQuality", (DWORD)request.StillQuality);
    RegistrySetDWORD(HKEY_CURRENT_USER, key.c_str(), L"CameraWidth", request.nResolutionWidth);
    RegistrySetDWORD(HKEY_CURRENT_USER, key.c_str(), L"CameraHeight", request.nResolutionHeight);
    RegistrySetDWORD(HKEY_CURRENT_USER, key.c_str(), L"CameraMode", (DWORD)request.Mode);
    RegistrySetDWORD(HKEY_CURRENT_USER, key.c_str(), L"CameraVideoTypes", (DWORD)request.VideoTypes);
    // NULL is written as an empty string, so that the folder of an earlier request doesn't linger.
    WriteString(L"CameraInitialDir", request.pszInitialDir != NULL ? request.pszInitialDir : L"");
}

// The fixture copied into the folder under a name of its own; S_OK with the new path.
HRESULT TakePicture(const std::wstring& fixture, LPCWSTR pszFolder, std::wstring& taken)
{
    std::wstring folder;
    if (pszFolder != NULL && pszFolder[0] != 0)
        folder = pszFolder;
    else
    {
        wchar_t temp[MAX_PATH];
        DWORD n = GetTempPathW(MAX_PATH, temp);
        // A result of MAX_PATH or more is the size needed, with no usable path in the buffer.
        if (n == 0 || n >= MAX_PATH)
            return E_FAIL;
        folder = temp;
    }
    // The folder can't be empty here, which back() relies on.
    if (folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    size_t slash = fixture.find_last_of(L"\\/");
    size_t dot = fixture.find_last_of(L'.');
    // A dot counts only after the last separator: "C:\a.b\pic" gives no extension,
    // "C:\a.b\pic.jpg" gives ".jpg".
    std::wstring extension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)
                                 ? fixture.substr(dot) : std::wstring();
    for (unsigned n = 1; n < 10000; n++)
    {
        std::wstring path = folder + L"CameraPicture" + std::to_wstring(n) + extension;
        // At most 259 characters pass, so the path and its null fit szFile uncut.
        if (path.size() >= MAX_PATH)
            return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
        // TRUE makes the copy fail on an existing file, so testing a name and claiming it are one
        // step; a taken name moves on to the next number, up to 9999.
        if (CopyFileW(fixture.c_str(), path.c_str(), TRUE))
        {
            taken = path;
            return S_OK;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return HRESULT_FROM_WIN32(error);
    }
    return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
}

}

HANDLE FindFirstDevice(DeviceSearchType searchType, LPCVOID pvSearchParam, PDEVMGR_DEVICE_INFORMATION pdi)
{
    if (pdi == NULL || pdi->dwSize != sizeof(DEVMGR_DEVICE_INFORMATION) || pvSearchParam == NULL)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::wstring driverKey = ReadString(L"CameraDeviceKey");
    // The type is tested first because pvSearchParam is read as a GUID only for a search by GUID.
    if (searchType != DeviceSearchByGuid || !IsEqualGUID(*(const GUID*)pvSearchParam, CE_CAMERA_DEVICE_CLASS)
        || driverKey.empty())
    {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return INVALID_HANDLE_VALUE;
    }
    DeviceSearch* search = new (std::nothrow) DeviceSearch{ kSearchMagic };
    if (search == NULL)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    // The caller's record stays untouched until the search has succeeded; the size is then kept
    // across the clearing, which leaves the parent handle and bus name empty.
    DWORD size = pdi->dwSize;
    ZeroMemory(pdi, sizeof(*pdi));
    pdi->dwSize = size;
    // Any value that is not NULL stands for the driver's handle; nobody opens it.
    pdi->hDevice = ReadDword(L"CameraNoHandle", 0) != 0 ? NULL : (HANDLE)search;
    // Five characters and the null fill the six-element field exactly.
    lstrcpynW(pdi->szLegacyName, L"CAM1:", DEVMGR_LEGACY_NAME_LENGTH);
    lstrcpynW(pdi->szDeviceKey, driverKey.c_str(), MAX_PATH);
    lstrcpynW(pdi->szDeviceName, L"$device\\CAM1", MAX_PATH);
    return (HANDLE)search;
}

BOOL CeFindCloseDevice(HANDLE hSearch)
{
    DeviceSearch* search = (DeviceSearch*)hSearch;
    if (search == NULL || hSearch == INVALID_HANDLE_VALUE || search->magic != kSearchMagic)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    search->magic = 0;
    delete search;
    return TRUE;
}

HRESULT SHCameraCapture(PSHCAMERACAPTURE pshcc)
{
    if (pshcc == NULL || pshcc->cbSize != sizeof(SHCAMERACAPTURE))
        return E_INVALIDARG;
    // Recorded before the result is read, so cancelled and failed requests count too, but a
    // malformed record doesn't.
    Record(*pshcc);
    pshcc->szFile[0] = 0;
    HRESULT hr = (HRESULT)ReadDword(L"CameraResult", (DWORD)S_OK);
    // Compared with S_OK rather than tested with SUCCEEDED, because S_FALSE (cancelled) is a
    // success code and must end here with szFile empty.
    if (hr != S_OK)
        return hr;
    std::wstring fixture = ReadString(L"CameraPicture");
    if (fixture.empty())
        return E_FAIL;
    std::wstring taken;
    hr = TakePicture(fixture, pshcc->pszInitialDir, taken);
    if (SUCCEEDED(hr))
        lstrcpynW(pshcc->szFile, taken.c_str(), MAX_PATH);
    return hr;
}
