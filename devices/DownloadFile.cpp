/*
 * Fetches one URL into a local file over a Connection Manager link, with a limit on the wait for
 * the server's answer. DownloadFile makes sure that the caller's connection is up, then lets a
 * second thread open the URL while it waits. Session, file, address and error sit in a counted job
 * that both threads share, and the caller touches the opened file only once the thread has ended.
 * The body of a 200 answer is then saved on the calling thread through CHttpDownload.
 */
#include "devices/DownloadFile.h"
#include "connmgr.h"

namespace
{

// {436EF144-B4FB-4863-A041-8F905A62C572}, the Internet.
const GUID kDestNetInternet = { 0x436ef144, 0xb4fb, 0x4863, { 0xa0, 0x41, 0x8f, 0x90, 0x5a, 0x62, 0xc5, 0x72 } };
// {A1182988-0D73-439E-87AD-2A5B369F808B}, work.
const GUID kDestNetCorp = { 0xa1182988, 0x0d73, 0x439e, { 0x87, 0xad, 0x2a, 0x5b, 0x36, 0x9f, 0x80, 0x8b } };

const DWORD kConnectTimeoutMs = 20000;

BOOL IsConnectedStatus(DWORD dwStatus)
{
    return dwStatus == CONNMGR_STATUS_CONNECTED || dwStatus == CONNMGR_STATUS_SUSPENDED
        || dwStatus == CONNMGR_STATUS_EXCLUSIVECONFLICT;
}

// What the caller and the opening thread share. Whichever of them lets go last frees it, so
// a caller that gave up on a hanging server leaves the thread all it still uses.
struct OpenJob
{
    // Both references, the caller's and the thread's, are counted before the thread exists, so
    // neither side can free the job before the other has its share.
    OpenJob() : nRefs(2), pSession(NULL), pFile(NULL), dwError(0) {}
    ~OpenJob()
    {
        // The file goes before the session it was opened from. Either may still be NULL, which
        // delete ignores.
        delete pFile;
        delete pSession;
    }

    void Release()
    {
        // Interlocked because both threads may let go at the same moment; only the one that takes
        // the count from 1 to 0 deletes.
        if (InterlockedDecrement(&nRefs) == 0)
            delete this;
    }

    LONG nRefs;
    CTimeoutInternetSession* pSession;
    CInternetFile* pFile;
    CString strUrl;
    DWORD dwError;
};

DWORD WINAPI OpenUrlThread(LPVOID pParam)
{
    OpenJob* pJob = (OpenJob*)pParam;
    try
    {
        // Redirects are not followed, so a 302 arrives as the answer's own status and DownloadFile
        // reports it as a failure.
        pJob->pFile = pJob->pSession->OpenURL(pJob->strUrl, 1,
                                              INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_TRANSFER_ASCII, NULL, 0);
    }
    catch (CException* pException)
    {
        // The exception has to end here, as no handler of the calling thread can reach it. pFile
        // stays NULL, which DownloadFile takes as a failure.
        CInternetException* pInternet = dynamic_cast<CInternetException*>(pException);
        pJob->dwError = pInternet != NULL ? pInternet->m_dwError : ERROR_INTERNET_INTERNAL_ERROR;
        pException->Delete();
    }
    // The last touch of the job: the caller may have given up already, and then this call frees
    // it.
    pJob->Release();
    return 0;
}

}

CConnMgrConnection::CConnMgrConnection() : m_hConnection(NULL)
{
}

CConnMgrConnection::~CConnMgrConnection()
{
    Release();
}

void CConnMgrConnection::Release()
{
    if (m_hConnection != NULL)
        ConnMgrReleaseConnection(m_hConnection, 1);
    // Clearing the handle makes a second call do nothing, so no handle is released twice.
    m_hConnection = NULL;
}

// More than a query: a held connection that is no longer usable is released, so a FALSE result
// leaves m_hConnection NULL.
BOOL CConnMgrConnection::IsUsable()
{
    if (m_hConnection == NULL)
        return FALSE;
    DWORD dwStatus = 0;
    if (SUCCEEDED(ConnMgrConnectionStatus(m_hConnection, &dwStatus)) && IsConnectedStatus(dwStatus))
        return TRUE;
    Release();
    return FALSE;
}

BOOL CConnMgrConnection::EnsureConnected()
{
    if (IsUsable())
        return TRUE;
    const GUID* destinations[] = { &kDestNetInternet, &kDestNetCorp };
    for (const GUID* pDestination : destinations)
    {
        CONNMGR_CONNECTIONINFO info;
        ZeroMemory(&info, sizeof(info));
        info.cbSize = sizeof(info);
        info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
        info.dwFlags = 0;
        info.dwPriority = CONNMGR_PRIORITY_HIPRIBKGND;
        info.bExclusive = FALSE;
        info.bDisabled = FALSE;
        info.guidDestNet = *pDestination;
        DWORD dwStatus = 0;
        // Lets go of a handle that a failed first attempt may have left, before the call below
        // overwrites the member.
        Release();
        // A bring-up that does not end connected may still end suspended, which will do:
        // the status decides below.
        HRESULT hr = ConnMgrEstablishConnectionSync(&info, &m_hConnection, kConnectTimeoutMs, &dwStatus);
        if (SUCCEEDED(hr))
            break;
    }
    // If both attempts report failure but the second left a handle, that handle still goes on to
    // the status check.
    if (m_hConnection == NULL)
        return FALSE;
    Sleep(100);
    return IsUsable();
}

CTimeoutInternetSession::CTimeoutInternetSession(int nSeconds, LPCTSTR pstrAgent, DWORD_PTR dwContext,
                                                 DWORD dwAccessType, LPCTSTR pstrProxyName, LPCTSTR pstrProxyBypass,
                                                 DWORD dwFlags)
    : CInternetSession(pstrAgent, dwContext, dwAccessType, pstrProxyName, pstrProxyBypass, dwFlags)
{
    // Converts to milliseconds, so 30 becomes 30000; zero or a negative number gives 0.
    DWORD dwMs = nSeconds > 0 ? (DWORD)nSeconds * 1000 : 0;
    SetOption(INTERNET_OPTION_RESET_URLCACHE_SESSION, 0);
    // Each limit covers its own phase, so together they can last longer than nSeconds.
    // DownloadFile therefore bounds the opening with a wait of its own.
    SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, dwMs);
    SetOption(INTERNET_OPTION_SEND_TIMEOUT, dwMs);
    SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, dwMs);
}

int DownloadFile(CConnMgrConnection* pConnection, LPCTSTR pszUrl, LPCTSTR pszLocalPath, int nSeconds,
                 CProgressListener* pListener, CHttpDownload::FileCheck pCheck)
{
    if (pConnection == NULL || !pConnection->EnsureConnected())
        return DownloadFileFailed;
    // A negative nSeconds must stop here: cast to DWORD further down, -1 would become a wait of
    // 4294966296 ms.
    if (pszUrl == NULL || *pszUrl == 0 || pszLocalPath == NULL || *pszLocalPath == 0 || nSeconds <= 0)
        return DownloadFileFailed;

    OpenJob* pJob = new OpenJob();
    try
    {
        pJob->pSession = new CTimeoutInternetSession(nSeconds, _T("vko_client"));
    }
    catch (CException* pException)
    {
        pException->Delete();
        // Deleted directly although the count is still 2, since no thread shares the job yet. The
        // same holds when CreateThread fails.
        delete pJob;
        return DownloadFileFailed;
    }
    // Everything the thread reads is set before it starts, so the job needs no lock.
    pJob->strUrl = pszUrl;
    HANDLE hThread = CreateThread(NULL, 0, OpenUrlThread, pJob, 0, NULL);
    if (hThread == NULL)
    {
        delete pJob;
        return DownloadFileFailed;
    }
    DWORD rc = WaitForSingleObject(hThread, (DWORD)nSeconds * 1000);
    CloseHandle(hThread);
    // The thread may still be writing to the job, so after a time-out nothing but Release may be
    // done with it.
    if (rc != WAIT_OBJECT_0)
    {
        pJob->Release();
        return DownloadFileTimedOut;
    }

    int nResult = DownloadFileFailed;
    CHttpFile* pHttp = static_cast<CHttpFile*>(pJob->pFile);
    DWORD dwStatus = 0;
    if (pHttp != NULL && pHttp->QueryInfoStatusCode(dwStatus) && dwStatus == HTTP_STATUS_OK)
    {
        CHttpDownload saver;
        saver.SetFileCheck(pCheck);
        CString strError;
        if (saver.SaveBody(pHttp, pszLocalPath, strError, pListener))
            nResult = DownloadFileDone;
    }
    // The thread gave up its share before it ended, so this frees the file and session; it must
    // come after the saver is done with them.
    pJob->Release();
    return nResult;
}
