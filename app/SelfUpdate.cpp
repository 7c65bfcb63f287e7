/*
 * Passes a server's update announcement to the installed hook and keeps a record of the requests.
 * StartSelfUpdate records first and then calls the hook; RunSelfUpdate does the work, giving the
 * update manager the parsed announcement and the server found by GetDistributionServer. The
 * record's count, text and flag are read and changed under its lock.
 */
#include "app/SelfUpdate.h"
#include "app/Settings.h"
#include "devices/UpdateManager.h"

namespace
{

SelfUpdateHook volatile g_pSelfUpdateHook = NULL;

// Guards the record of update requests; any thread may ask for it.
struct CUpdateRecord
{
    CUpdateRecord() : nCount(0), bMandatory(FALSE) { InitializeCriticalSection(&lock); }
    ~CUpdateRecord() { DeleteCriticalSection(&lock); }

    CRITICAL_SECTION lock;
    int nCount;
    CString strText;
    BOOL bMandatory;
};

CUpdateRecord& UpdateRecord()
{
    static CUpdateRecord record;
    return record;
}

}

CString GetDistributionServer()
{
    CString server;
    CRegistryProperties* pProperties = GetPropertyStore();
    if (pProperties != NULL)
        server = pProperties->Get(_T("DistributionServer"));
    if (server.IsEmpty())
        server = g_strServer;
    server.Trim();
    if (server.IsEmpty())
        return server;
    CString lower(server);
    lower.MakeLower();
    if (lower.Find(_T("http://")) != 0 && lower.Find(_T("https://")) != 0)
        server = _T("http://") + server;
    return server;
}

BOOL RunSelfUpdate(LPCTSTR pszUpdateText, BOOL bMandatory)
{
    CUpdateInfo info;
    info.Parse(pszUpdateText != NULL ? pszUpdateText : _T(""));
    // Set after Parse, so that the caller's flag stands whatever the text said.
    info.SetMandatory(bMandatory);
    info.SetAppName(_T("TarvelMobile"));
    CUpdateManager manager;
    manager.SetDistributionServer(GetDistributionServer());
    return manager.StartUpdate(&info, TRUE);
}

BOOL StartSelfUpdate(LPCTSTR pszUpdateText, BOOL bMandatory)
{
    CUpdateRecord& record = UpdateRecord();
    EnterCriticalSection(&record.lock);
    record.nCount++;
    record.strText = pszUpdateText != NULL ? pszUpdateText : _T("");
    record.bMandatory = bMandatory;
    LeaveCriticalSection(&record.lock);

    // Read once into a local, so that the test and the call use the same pointer even if another
    // thread changes the hook. The lock is already released, so a long-running hook does not block
    // readers of the record.
    SelfUpdateHook pHook = g_pSelfUpdateHook;
    return pHook != NULL ? pHook(pszUpdateText != NULL ? pszUpdateText : _T(""), bMandatory) : FALSE;
}

void SetSelfUpdateHook(SelfUpdateHook pHook)
{
    g_pSelfUpdateHook = pHook;
}

BOOL GetLastSelfUpdateRequest(CString& strUpdateText, BOOL& bMandatory)
{
    CUpdateRecord& record = UpdateRecord();
    EnterCriticalSection(&record.lock);
    // The outputs are written in either case; without a request they are an empty text and FALSE.
    BOOL bAny = record.nCount > 0;
    strUpdateText = record.strText;
    bMandatory = record.bMandatory;
    LeaveCriticalSection(&record.lock);
    return bAny;
}

int GetSelfUpdateRequestCount()
{
    CUpdateRecord& record = UpdateRecord();
    EnterCriticalSection(&record.lock);
    int n = record.nCount;
    LeaveCriticalSection(&record.lock);
    return n;
}

void ResetSelfUpdateRequests()
{
    CUpdateRecord& record = UpdateRecord();
    EnterCriticalSection(&record.lock);
    record.nCount = 0;
    record.strText.Empty();
    record.bMandatory = FALSE;
    LeaveCriticalSection(&record.lock);
}
