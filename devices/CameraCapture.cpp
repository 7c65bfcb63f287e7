/*
 * Runs the platform's camera screen and files the picture it yields. The taker hands its folder to
 * a capture, which fills in a request, shows the screen with the scanner held off, and turns the
 * returned HRESULT into an outcome byte, an error text, and a picture or NULL. The taker then
 * moves the camera's file to a fresh name in the folder and points the picture at the new path.
 * The check for a camera stands apart: neither class calls it.
 */
#include "devices/CameraCapture.h"
#include "afxwin.h"
#include "cecamera.h"
#include "devices/Picture.h"
#include "devices/ScannerWindow.h"
#include "foundation/DeviceModel.h"
#include "foundation/Utils.h"
#include "messaging/FileElement.h"
#include "messaging/GuidText.h"
#include "resources/resource.h"

namespace
{

// The platform's placeholder driver of devices without a camera; compared exactly.
const wchar_t kNullCameraKey[] = L"Drivers\\BuiltIn\\NullCam";
// The one model whose camera screen is asked for a resolution of its own.
const wchar_t kFixedResolutionModel[] = L"Intermec CN50";
const DWORD kFixedResolutionWidth = 1280;
const DWORD kFixedResolutionHeight = 1024;
const wchar_t kDefaultPictureExtension[] = L".jpg";

CAMERACAPTURE_STILLQUALITY StillQualityFor(int nQuality)
{
    switch (nQuality)
    {
    case 0: return CAMERACAPTURE_STILLQUALITY_LOW;
    case 1: return CAMERACAPTURE_STILLQUALITY_NORMAL;
    case 2: return CAMERACAPTURE_STILLQUALITY_HIGH;
    default: return CAMERACAPTURE_STILLQUALITY_DEFAULT;
    }
}

// Stops the running scanner for one scope and starts it again at the end.
class CScannerPause
{
public:
    // The state is read once, so the destructor restarts only a scanner that this object stopped;
    // one that was already off stays off.
    CScannerPause() : m_bWasActive(CScannerWindow::IsActive())
    {
        if (m_bWasActive)
            CScannerWindow::GetInstance()->Stop();
    }
    ~CScannerPause()
    {
        if (m_bWasActive)
            CScannerWindow::GetInstance()->Start();
    }

private:
    BOOL m_bWasActive;
};

}

BOOL IsCameraPresent()
{
    DEVMGR_DEVICE_INFORMATION info;
    ZeroMemory(&info, sizeof(info));
    info.dwSize = sizeof(info);
    HANDLE hSearch = FindFirstDevice(DeviceSearchByGuid, &CE_CAMERA_DEVICE_CLASS, &info);
    if (hSearch == INVALID_HANDLE_VALUE || hSearch == NULL)
        return FALSE;
    // The search call itself filled info, so the handle can go before the fields are read, and no
    // later return has to close it.
    CeFindCloseDevice(hSearch);
    if (info.hDevice == NULL)
        return FALSE;
    // Ends the text inside the buffer, so that wcscmp cannot run past it when the key fills all
    // MAX_PATH characters.
    info.szDeviceKey[MAX_PATH - 1] = 0;
    return wcscmp(info.szDeviceKey, kNullCameraKey) != 0;
}

// ---------------------------------------------------------------------------------------

CCameraCapture::CCameraCapture()
{
}

CCameraCapture::~CCameraCapture()
{
}

CPicture* CCameraCapture::Capture(BYTE* pResult, int nQuality)
{
    // Lives until the method returns, so the scanner comes back after the outcome is stored, and
    // also when an exception leaves the method.
    CScannerPause pause;

    SHCAMERACAPTURE request;
    ZeroMemory(&request, sizeof(request));
    request.cbSize = sizeof(request);
    CWnd* pMain = AfxGetMainWnd();
    request.hwndOwner = pMain != NULL ? pMain->GetSafeHwnd() : NULL;
    // The request holds only a pointer into the member string, which must stay unchanged until
    // SHCameraCapture returns.
    request.pszInitialDir = m_strInitialFolder.IsEmpty() ? NULL : (LPCTSTR)m_strInitialFolder;
    request.StillQuality = StillQualityFor(nQuality);
    request.VideoTypes = (CAMERACAPTURE_VIDEOTYPES)0;
    // On other models both sizes keep the 0 from ZeroMemory.
    if (GetOemInfo() == kFixedResolutionModel)
    {
        request.nResolutionWidth = kFixedResolutionWidth;
        request.nResolutionHeight = kFixedResolutionHeight;
    }
    request.Mode = CAMERACAPTURE_MODE_STILL;

    HRESULT hr = SHCameraCapture(&request);
    CPicture* pPicture = NULL;
    BYTE result = ResultFailed;
    // Cleared before the switch, because the cases for a picture and for a cancel set no text and
    // would otherwise leave that of an earlier failure.
    m_strErrorText.Empty();
    switch (hr)
    {
    case S_OK:
        request.szFile[MAX_PATH - 1] = 0;
        pPicture = new CPicture(request.szFile);
        result = ResultTaken;
        break;
    // S_FALSE is a success code too, so SUCCEEDED could not tell a cancel from a picture; hence
    // the switch on exact values.
    case S_FALSE:
        result = ResultCancelled;
        break;
    case E_FAIL:
        m_strErrorText = LoadText(IDS_CAMERA_NO_SUPPORT);
        result = ResultNoCamera;
        break;
    case E_OUTOFMEMORY:
        m_strErrorText = LoadText(IDS_CAMERA_OUT_OF_MEMORY);
        result = ResultOutOfMemory;
        break;
    case E_INVALIDARG:
        m_strErrorText = LoadText(IDS_CAMERA_INVALID_ARGS);
        result = ResultFailed;
        break;
    default:
        // The text resource serves as the format string, with hr as its one argument.
        m_strErrorText.Format(LoadText(IDS_CAMERA_UNKNOWN_ERROR), (int)hr);
        result = ResultFailed;
        break;
    }
    if (pResult != NULL)
        *pResult = result;
    return pPicture;
}

// ---------------------------------------------------------------------------------------

CPictureTaker::CPictureTaker()
    : m_nQuality(0)
{
}

CPictureTaker::~CPictureTaker()
{
}

CString CPictureTaker::GetPictureExtension(LPCTSTR pszCameraPath)
{
    // The helper's result is used as an extension without its dot, which is put back below: "JPG"
    // becomes ".jpg".
    CString extension = CFileElement::GetExtension(pszCameraPath);
    if (extension.IsEmpty())
        return kDefaultPictureExtension;
    extension.MakeLower();
    return _T(".") + extension;
}

CPicture* CPictureTaker::TakePicture()
{
    CCameraCapture capture;
    capture.SetInitialFolder(m_strFolder);
    CPicture* pPicture = capture.Capture(NULL, m_nQuality);
    // No outcome was asked for, so a cancel and a failure both end here as NULL.
    if (pPicture == NULL)
        return NULL;

    CString name;
    NewGuidText(name);
    CString path = m_strFolder;
    // Adds the separator only where it is missing: "\Pics" and "\Pics\" both lead to "\Pics\" plus
    // the name. The test for an empty folder also keeps the index from becoming -1.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != _T('\\'))
        path += _T('\\');
    path += name + GetPictureExtension(pPicture->GetPath());
    if (!MoveFile(pPicture->GetPath(), path))
    {
        // Read at once, since the string copy and the release that follow may change the thread's
        // last error.
        LONG error = (LONG)GetLastError();
        // Copied because the release may free the picture that owns the path, while the exception
        // still needs it. The release itself comes before the throw, as the caller gets no pointer
        // to release.
        CString source = pPicture->GetPath();
        pPicture->Release();
        AfxThrowFileException(CFileException::OsErrorToException(error), error, source);
    }
    pPicture->SetPath(path);
    return pPicture;
}
