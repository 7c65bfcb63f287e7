#pragma once
// The updater: started by the main program (as "\Swaprunner.exe") with the quoted path of
// its update request, it downloads the update package to "\update.cab", checks that the
// maker signed it, waits for the main program to end, installs the package with the
// platform's CAB installer (silently under its own progress display, or with the
// installer's own screens) and starts the main program again. Whatever goes wrong, the
// main program is started again, so that the device is never left without it.
//
// All the work happens in InitInstance, on the main thread (the installer runs on a thread
// of its own in the modes with a window); there is no message loop, and the program ends
// when InitInstance returns.
#include "afxwin.h"

class CSignedFile;
class CUpdateRequest;
class CVKOAutoUpdateWnd;

class CUpdaterApp : public CWinApp
{
public:
    CUpdaterApp();
    virtual ~CUpdaterApp();

    // The whole run; always FALSE.
    virtual BOOL InitInstance();

    static LPCTSTR GetPackagePath() { return _T("\\update.cab"); }
    // How long the main program may take to end before the installation goes ahead anyway.
    enum { ProgramEndTimeoutMs = 60000 };

private:
    void RunQuiet(const CUpdateRequest& request, const CString& program);
    void RunWithWindow(const CUpdateRequest& request, const CString& program);
    // Downloads the package and checks it, held in package from then on; on failure
    // strError says why and no package is left.
    BOOL FetchPackage(const CUpdateRequest& request, CVKOAutoUpdateWnd* pWnd, CSignedFile& package,
                      CString& strError);
    // Installs the held package once the main program has ended; FALSE (and the package
    // removed) when the installer could not be started or failed.
    BOOL Install(BOOL bSilent, const CString& program, CSignedFile& package, CVKOAutoUpdateWnd* pWnd);
    void ShowStarting(const CUpdateRequest& request, CVKOAutoUpdateWnd* pWnd);
    void Tell(UINT nId, LPCTSTR pszArgument = NULL);

    CUpdateRequest* m_pRequest;
};

extern CUpdaterApp theUpdaterApp;
