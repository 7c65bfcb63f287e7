#pragma once
// Pictures from the platform's own camera screen: whether the device has a usable camera,
// the capture that shows the camera screen and turns its outcome into a picture or an error
// text, and the taker with which a registration takes a picture into its folder under a new
// name. Short-lived objects on the caller's stack; user-interface thread.
//
//     CPictureTaker taker;
//     taker.SetFolder(folder);
//     CPicture* picture = taker.TakePicture();   // NULL: none taken
#include "afx.h"

class CPicture;

// The device has a camera other than the platform's placeholder.
BOOL IsCameraPresent();

// What takes pictures.
class CPictureCapture
{
public:
    virtual ~CPictureCapture() {}
    // A new picture (count 1, the caller's) or NULL; pResult, when not NULL, gets the outcome.
    virtual CPicture* Capture(BYTE* pResult, int nQuality) = 0;
    virtual BOOL IsAvailable() = 0;
};

class CCameraCapture : public CPictureCapture
{
public:
    // The outcomes of Capture.
    enum
    {
        ResultTaken = 0,
        ResultCancelled = 1,
        ResultNoCamera = 2,
        ResultOutOfMemory = 3,
        ResultFailed = 4    // invalid arguments or any other error
    };

    CCameraCapture();
    virtual ~CCameraCapture();

    // Shows the camera screen with quality 0 (low), 1 (normal) or 2 (high), any other value
    // leaving the choice to the platform. The scanner is stopped while it shows, when it runs,
    // and started again afterwards, whatever the outcome.
    virtual CPicture* Capture(BYTE* pResult, int nQuality);
    virtual BOOL IsAvailable() { return TRUE; }

    // The folder the camera screen saves into; empty leaves it to the platform.
    void SetInitialFolder(LPCTSTR pszFolder) { m_strInitialFolder = pszFolder != NULL ? pszFolder : _T(""); }
    // The text of the last failure; empty after a picture or a cancel.
    const CString& GetErrorText() const { return m_strErrorText; }

private:
    CString m_strInitialFolder;
    CString m_strErrorText;
};

class CPictureTaker
{
public:
    CPictureTaker();
    virtual ~CPictureTaker();

    void SetFolder(LPCTSTR pszFolder) { m_strFolder = pszFolder != NULL ? pszFolder : _T(""); }
    void SetQuality(int nQuality) { m_nQuality = nQuality; }

    // Takes a picture and moves its file into the folder under a new GUID text with the
    // extension of its type; the picture (the caller's) or NULL when none was taken. A file
    // that can't be moved throws the framework's CFileException; the camera's file then stays
    // where the camera put it.
    CPicture* TakePicture();

    // The extension a picture file gets: the one the camera gave it, else ".jpg", the camera
    // screen's format.
    static CString GetPictureExtension(LPCTSTR pszCameraPath);

private:
    CString m_strFolder;
    int m_nQuality;
};
