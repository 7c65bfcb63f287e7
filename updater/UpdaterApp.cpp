/*
 * Carries one update from the request to the restart of the main program. InitInstance picks
 * RunQuiet or RunWithWindow by the install mode; both call FetchPackage and, only when it
 * succeeds, Install. The same CSignedFile goes through both calls, opened by the first and closed
 * by the second, so that the checked package stays held until it is installed. A null window
 * pointer tells both to work without a progress display.
 */
#include "updater/UpdaterApp.h"
#include "updater/AutoUpdateWnd.h"
#include "updater/CodeSignature.h"
#include "updater/Dpi.h"
#include "updater/HttpDownload.h"
#include "updater/Install.h"
#include "updater/MessagePump.h"
#include "updater/StartProcess.h"
#include "updater/UpdateRequest.h"
#include "updater/resource.h"
#include "aygshell.h"
#include "cepaths.h"

// MFC needs this one global application object: its constructor registers it before WinMain calls
// InitInstance.
CUpdaterApp theUpdaterApp;

namespace
{

CString LoadText(UINT nId)
{
    CString text;
    text.LoadString(nId);
    return text;
}

}

CUpdaterApp::CUpdaterApp() : m_pRequest(NULL)
{
}

CUpdaterApp::~CUpdaterApp()
{
    delete m_pRequest;
}

// The loaded text serves as the format and may hold at most one %s, since just one argument is
// passed, an empty string in place of NULL.
void CUpdaterApp::Tell(UINT nId, LPCTSTR pszArgument)
{
    CString text;
    text.Format(LoadText(nId), pszArgument != NULL ? pszArgument : _T(""));
    AfxMessageBox(text, MB_OK);
}

BOOL CUpdaterApp::InitInstance()
{
    SetRegistryKey(_T("Velmora"));
    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    CString requestPath = commandLine.m_strFileName;
    // Worked out before the request is read, so that the program can be started again even when
    // reading fails.
    CString program = GetInstalledProgramPath(requestPath);

    CUpdateRequest* pRequest = ReadUpdateRequest(m_pRequest, requestPath);
    if (pRequest == NULL)
    {
        Tell(IDS_CANNOT_OPEN, requestPath);
        StartProcess(program, NULL);
        return FALSE;
    }
    switch (pRequest->GetInstallMode())
    {
    case CUpdateRequest::InstallQuiet:
        RunQuiet(*pRequest, program);
        break;
    case CUpdateRequest::InstallSilent:
    case CUpdateRequest::InstallInteractive:
        RunWithWindow(*pRequest, program);
        break;
    // A mode outside 0 to 2 installs nothing; the clean-up and the restart below still follow.
    default:
        break;
    }
    // The request is in memory by now, so its file can go. The package may be gone already after a
    // failure, which RemoveFile merely answers with FALSE.
    RemoveFile(requestPath);
    RemoveFile(GetPackagePath());
    StartProcess(program, NULL);
    return FALSE;
}

BOOL CUpdaterApp::FetchPackage(const CUpdateRequest& request, CVKOAutoUpdateWnd* pWnd, CSignedFile& package,
                               CString& strError)
{
    CString path = CeDevicePath(GetPackagePath());
    CHttpDownload download;
    if (!download.Download(request.GetUrl(), path, strError, pWnd))
        return FALSE;
    // Downloaded code is installed only when the maker signed it.
    if (!package.Open(path))
    {
        package.Close();
        RemoveFile(GetPackagePath());
        strError = LoadText(IDS_NOT_SIGNED);
        return FALSE;
    }
    return TRUE;
}

BOOL CUpdaterApp::Install(BOOL bSilent, const CString& program, CSignedFile& package, CVKOAutoUpdateWnd* pWnd)
{
    // The installer replaces the main program's files, which must not be in use.
    WaitForProgramEnd(program, ProgramEndTimeoutMs);

    // Without a window there is no event, and StartInstall returns with the result already in the
    // job.
    HANDLE hDone = pWnd != NULL ? CreateEvent(NULL, FALSE, FALSE, NULL) : NULL;
    // The job lives in this stack frame while the installer's thread uses it, so both branches
    // below wait for hDone before the frame goes.
    CInstallJob job(GetPackagePath(), bSilent, hDone);
    job.m_pHeld = &package;
    if (pWnd != NULL && hDone == NULL)
        job.m_result = InstallNotStarted;
    else if (StartInstall(&job) && hDone != NULL)
    {
        if (bSilent)
        {
            CProgressBar& bar = pWnd->GetProgressBar();
            // The bar starts again before the text says so, so that nobody reads the text
            // beside the download's full bar.
            bar.SetPos(0);
            bar.SetStep(1);
            pWnd->SetStatusText(LoadText(IDS_INSTALLING));
            bar.ShowWindow(SW_SHOW);
            // Each 250 ms without the event moves the bar one step; messages arriving meanwhile do
            // not shorten that time.
            while (!WaitPumping(hDone, 250))
            {
                bar.StepIt();
                pWnd->UpdateWindow();
                bar.UpdateWindow();
            }
            // Fills the rest of the bar once the installer has ended: from 40 it is set 60 times,
            // up to 99.
            for (int nPos = bar.GetPos(); nPos <= 99; nPos++)
            {
                bar.SetPos(nPos);
                pWnd->UpdateWindow();
                bar.UpdateWindow();
                DispatchPendingMessages();
            }
        }
        else
            WaitPumping(hDone, 0xFFFFFFFE);
    }
    package.Close();
    if (hDone != NULL)
        CloseHandle(hDone);
    if (pWnd != NULL)
        SHFullScreen(pWnd->GetSafeHwnd(), SHFS_HIDESIPBUTTON);
    if (job.m_result == InstallDone)
        return TRUE;
    RemoveFile(GetPackagePath());
    Tell(IDS_INSTALL_FAILED);
    return FALSE;
}

void CUpdaterApp::RunQuiet(const CUpdateRequest& request, const CString& program)
{
    CSignedFile package;
    CString strError;
    // A failed download ends quietly here, with strError left unshown.
    if (FetchPackage(request, NULL, package, strError))
        Install(TRUE, program, package, NULL);
}

void CUpdaterApp::RunWithWindow(const CUpdateRequest& request, const CString& program)
{
    SHSipPreference(NULL, SIP_FORCEDOWN);
    CVKOAutoUpdateWnd* pWnd = new CVKOAutoUpdateWnd;
    CRect rect(0, ScaleY(26), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    BOOL bCreated = FALSE;
    // Create may throw as well as return FALSE; bCreated is FALSE either way, so one clean-up
    // serves both.
    try
    {
        bCreated = pWnd->Create(WS_POPUP | WS_VISIBLE | WS_BORDER, rect, NULL, 0);
    }
    catch (CException* pException)
    {
        pException->Delete();
    }
    if (!bCreated)
    {
        // A window destroys its object with itself.
        if (pWnd->GetSafeHwnd() != NULL)
            pWnd->DestroyWindow();
        else
            delete pWnd;
        pWnd = NULL;
    }
    // AfxMessageBox takes its owner from m_pMainWnd, so it must be set before Tell is called.
    m_pMainWnd = pWnd;
    if (pWnd == NULL)
    {
        // Without a window the update still goes on, as it would without one asked for.
        RunQuiet(request, program);
        return;
    }
    SHFullScreen(pWnd->GetSafeHwnd(), SHFS_HIDESIPBUTTON);

    pWnd->SetStatusText(LoadText(IDS_DOWNLOADING));
    CSignedFile package;
    CString strError;
    if (!FetchPackage(request, pWnd, package, strError))
    {
        Tell(IDS_DOWNLOAD_FAILED, strError);
        return;
    }
    Install(request.GetInstallMode() == CUpdateRequest::InstallSilent, program, package, pWnd);
    // Shown after a failed installation too, because InitInstance starts the program in either
    // case. With an empty path nothing will start, so nothing is announced.
    if (!program.IsEmpty())
        ShowStarting(request, pWnd);
}

void CUpdaterApp::ShowStarting(const CUpdateRequest& request, CVKOAutoUpdateWnd* pWnd)
{
    CString text;
    if (request.GetAppName().IsEmpty())
        text = LoadText(IDS_STARTING_PROGRAM);
    else
        text.Format(LoadText(IDS_STARTING), (LPCTSTR)request.GetAppName());
    pWnd->SetStatusText(text);
    CProgressBar& bar = pWnd->GetProgressBar();
    bar.ShowWindow(SW_SHOW);
    bar.SetPos(0);
    bar.SetStep(10);
    // Ten steps of 10 take the bar from 0 to 100 in about half a second, before InitInstance
    // starts the program.
    for (int i = 0; i < 10; i++)
    {
        bar.StepIt();
        bar.UpdateWindow();
        PausePumping(50);
    }
}
