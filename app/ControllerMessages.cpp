/*
 * Reaches the controller's window from any thread through one global handle, and passes
 * self-update requests to a replaceable hook while keeping a locked record of them. Without a
 * window the cursor calls do nothing and PostMessageBox returns FALSE. StartSelfUpdate records a
 * request before it looks for a hook, so it counts even when none is set.
 */
#include "app/ControllerMessages.h"

namespace
{

HWND volatile g_hControllerWindow = NULL;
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

// SendMessage waits for the window's thread, so a caller on another thread must not hold a lock
// which that thread needs.
void SendWaitCursor(LPARAM lParam)
{
    // Read once, since another thread may clear the global between the test and the send.
    HWND hWnd = g_hControllerWindow;
    if (hWnd != NULL)
        ::SendMessage(hWnd, WM_CONTROLLER_WAITCURSOR, 0, lParam);
}

}

void SetControllerWindow(HWND hWnd)
{
    g_hControllerWindow = hWnd;
}

HWND GetControllerWindow()
{
    return g_hControllerWindow;
}

void ShowWaitCursor()
{
    SendWaitCursor(1);
}

void HideWaitCursor()
{
    SendWaitCursor(-1);
}

BOOL PostMessageBox(LPCTSTR pszText, UINT nIconType)
{
    return PostMessageBoxTo(g_hControllerWindow, pszText, nIconType);
}

BOOL StartSelfUpdate(LPCTSTR pszUpdateText, BOOL bMandatory)
{
    CUpdateRecord& record = UpdateRecord();
    EnterCriticalSection(&record.lock);
    record.nCount++;
    record.strText = pszUpdateText != NULL ? pszUpdateText : _T("");
    record.bMandatory = bMandatory;
    LeaveCriticalSection(&record.lock);

    // The hook runs outside the lock, so a slow one does not block threads that ask for the
    // record.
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
