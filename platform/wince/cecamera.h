#pragma once
// The camera of a Windows CE device: the device manager's search for a device of a class (the
// camera's driver announces itself under the camera class GUID) and the shell's camera screen,
// which takes a picture into a file.
//
// A desktop has neither. A scripted camera stands in, steered through the device key
// (regext.h: CeGetDeviceKey, under HKEY_CURRENT_USER):
//   "CameraDeviceKey"  (REG_SZ) the driver key that the device manager reports for the one
//                      device of the camera class ("Drivers\BuiltIn\NullCam" is the platform's
//                      placeholder camera); absent or empty: no device of that class.
//   "CameraNoHandle"   (REG_DWORD) non-zero: the device is listed without a device handle.
//   "CameraResult"     (REG_DWORD) the HRESULT the camera screen ends with; absent: S_OK.
//   "CameraPicture"    (REG_SZ) the file the camera screen "takes": with S_OK it is copied
//                      into the initial folder (the temporary folder when none is given) as
//                      a new file "CameraPicture<n>" with the fixture's extension, and that
//                      path is returned. Absent, the screen ends with E_FAIL; a picture that
//                      can't be copied ends it with the copy's error as an HRESULT.
// and records each request of the camera screen there:
//   "CameraCalls" (REG_DWORD, counted up), "CameraStillQuality", "CameraWidth",
//   "CameraHeight", "CameraMode", "CameraVideoTypes" (REG_DWORD) and "CameraInitialDir"
//   (REG_SZ, empty for none).
#include <windows.h>

// ---- Device manager --------------------------------------------------------------------

enum DeviceSearchType
{
    DeviceSearchByLegacyName,
    DeviceSearchByDeviceName,
    DeviceSearchByBusName,
    DeviceSearchByGuid,
    DeviceSearchByParent
};

#define DEVMGR_LEGACY_NAME_LENGTH 6

// dwSize is sizeof(DEVMGR_DEVICE_INFORMATION) of this declaration.
struct DEVMGR_DEVICE_INFORMATION
{
    DWORD dwSize;
    HANDLE hDevice;         // NULL when the device has no handle
    HANDLE hParentDevice;
    WCHAR szLegacyName[DEVMGR_LEGACY_NAME_LENGTH];
    WCHAR szDeviceKey[MAX_PATH];    // the driver's registry key
    WCHAR szDeviceName[MAX_PATH];
    WCHAR szBusName[MAX_PATH];
};
typedef DEVMGR_DEVICE_INFORMATION* PDEVMGR_DEVICE_INFORMATION;

// The camera device class.
// {CB998A05-122C-4166-846A-933E4D7E3C86}
extern const GUID CE_CAMERA_DEVICE_CLASS;

// The first device that matches (for DeviceSearchByGuid, pvSearchParam is the class's GUID),
// its record filled in; the search handle is closed with CeFindCloseDevice. A record whose
// dwSize is not its own size fails with ERROR_INVALID_PARAMETER; no match gives
// INVALID_HANDLE_VALUE with ERROR_NO_MORE_ITEMS. The desktop knows only the camera class.
HANDLE FindFirstDevice(DeviceSearchType searchType, LPCVOID pvSearchParam, PDEVMGR_DEVICE_INFORMATION pdi);
// As CE's FindClose for a device search.
BOOL CeFindCloseDevice(HANDLE hSearch);

// ---- Camera screen ---------------------------------------------------------------------

enum CAMERACAPTURE_STILLQUALITY
{
    CAMERACAPTURE_STILLQUALITY_DEFAULT = 0,
    CAMERACAPTURE_STILLQUALITY_LOW = 1,
    CAMERACAPTURE_STILLQUALITY_NORMAL = 2,
    CAMERACAPTURE_STILLQUALITY_HIGH = 3
};

enum CAMERACAPTURE_VIDEOTYPES
{
    CAMERACAPTURE_VIDEOTYPE_ALL = 0xFFFF,
    CAMERACAPTURE_VIDEOTYPE_STANDARD = 1,
    CAMERACAPTURE_VIDEOTYPE_MESSAGING = 2
};

enum CAMERACAPTURE_MODE
{
    CAMERACAPTURE_MODE_STILL = 0,
    CAMERACAPTURE_MODE_VIDEOONLY,
    CAMERACAPTURE_MODE_VIDEOWITHAUDIO
};

// cbSize is sizeof(SHCAMERACAPTURE) of this declaration.
struct SHCAMERACAPTURE
{
    DWORD cbSize;
    HWND hwndOwner;
    WCHAR szFile[MAX_PATH];         // out: the full path of the file taken
    LPCWSTR pszInitialDir;          // NULL: the camera's own folder
    LPCWSTR pszDefaultFileName;
    LPCWSTR pszTitle;
    CAMERACAPTURE_STILLQUALITY StillQuality;
    CAMERACAPTURE_VIDEOTYPES VideoTypes;
    DWORD nResolutionWidth;         // 0 by 0: the camera's default
    DWORD nResolutionHeight;
    DWORD nVideoTimeLimit;
    CAMERACAPTURE_MODE Mode;
};
typedef SHCAMERACAPTURE* PSHCAMERACAPTURE;

// Shows the camera screen. S_OK with szFile set when a picture was taken, S_FALSE when the
// user cancelled; otherwise an error (E_FAIL no camera, E_OUTOFMEMORY, E_INVALIDARG for a bad
// record, as well as others).
HRESULT SHCameraCapture(PSHCAMERACAPTURE pshcc);
