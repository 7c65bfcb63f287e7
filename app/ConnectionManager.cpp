// Winsock 2 has to come before windows.h.
#include <winsock2.h>
#include "app/ConnectionManager.h"
#include "app/MainController.h"
#include "app/SelfUpdate.h"
#include "app/DataStore.h"
#include "app/DownlinkHandler.h"
#include "app/OutgoingMessage.h"
#include "app/Settings.h"
#include "messaging/XMLConnection.h"
#include "messaging/XMLConnectionParams.h"
#include "messaging/XMLElement.h"
#include "messaging/XMLNames.h"

namespace
{

const int kMandatoryUpdate = 601;
const int kOptionalUpdate = 602;

BOOL HasLineBreak(const CString& strText)
{
    return strText.FindOneOf(_T("\r\n")) >= 0;
}

// The socket library stays initialised for the life of the process once a manager has asked
// whether it is online, whatever connections come and go.
void InitSocketsOnce()
{
    static volatile LONG s_nInitialised = 0;
    if (InterlockedCompareExchange(&s_nInitialised, 1, 0) == 0)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
    }
}

}

CConnectionManager::CConnectionManager(CMainController* pController, CDataStore* pStore)
    : m_pController(pController), m_pConnection(NULL), m_pHandler(new CDownlinkHandler(pStore, pController)),
      m_pWaiter(NULL), m_pParams(NULL), m_bUpdatePending(0), m_nSends(0),
      m_hNoSends(CreateEvent(NULL, TRUE, TRUE, NULL)), m_bAccepting(FALSE), m_nUpdateCode(0),
      m_dwLogOnTimeout(LogOnTimeoutMs), m_dwReconnectDelay(ReconnectDelaySeconds * 1000)
{
}

CConnectionManager::~CConnectionManager()
{
    CloseConnection();
    delete m_pHandler;
    m_pHandler = NULL;
    delete m_pParams;
    m_pParams = NULL;
    if (m_hNoSends != NULL)
        CloseHandle(m_hNoSends);
}

CXMLConnectionParams* CConnectionManager::MakeParams()
{
    CXMLConnectionParams* pParams = new CXMLConnectionParams();
    // Port 0 is what a device that was never set up has: not a port to connect to.
    if (g_nPort > 0 && g_nPort <= 0xFFFF)
        pParams->SetPort((UINT)g_nPort);
    pParams->SetHost(g_strServer);
    pParams->SetUser(g_strUser);
    pParams->SetPassword(g_strPassword);
    pParams->SetPlainPassword(TRUE);
    pParams->SetAppName(_T("TarvelMobile"));
    pParams->SetReconnectDelayMs(m_dwReconnectDelay);
    CRegistryProperties* pProperties = GetPropertyStore();
    pParams->SetKeepAliveInterval(pProperties != NULL ? pProperties->GetInt(_T("ConnValidation"))
                                                      : DefaultKeepAliveSeconds);
    pParams->SetClientRevision(ClientRevision);
    pParams->SetClientId(_T("no"));
    return pParams;
}

CLogOnResult* CConnectionManager::LogOn()
{
    // A second log-on while one waits (from a message handled during the wait) has nothing
    // to connect with: the first one owns the connection.
    if (m_pWaiter != NULL)
        return new CLogOnResult();

    CLogOnResult* pResult = new CLogOnResult();
    CloseConnection();

    delete m_pParams;
    m_pParams = MakeParams();
    m_strUser = g_strUser;
    m_strPassword = g_strPassword;
    if (!m_pParams->IsComplete())
    {
        pResult->Release();
        return NULL;
    }
    // A line break would end the log-on line early and pass the rest as further lines: the
    // connection would refuse to send it, and offline it can never match a stored log-on.
    if (HasLineBreak(m_strUser) || HasLineBreak(m_strPassword))
    {
        pResult->SetMessage(LineBreakText());
        return pResult;
    }

    CLogOnWaiter waiter;
    waiter.SetResult(pResult);
    {
        CSingleLock state(&m_stateLock, TRUE);
        m_pWaiter = &waiter;
        m_bAccepting = TRUE;
        m_nUpdateCode = 0;
        m_strUpdateText.Empty();
    }

    CXMLConnection* pConnection = new CXMLConnection(this, TRUE);
    {
        CSingleLock lock(&m_lock, TRUE);
        m_pConnection = pConnection;
    }
    BOOL bConnected = pConnection->Connect(m_pParams);
    if (bConnected)
        waiter.WaitMs(m_dwLogOnTimeout);

    int nUpdateCode;
    CString strUpdateText;
    {
        // From here on the callbacks leave the waiter and the result alone; a verdict that
        // came in just before still counts.
        CSingleLock state(&m_stateLock, TRUE);
        m_pWaiter = NULL;
        nUpdateCode = m_nUpdateCode;
        strUpdateText = m_strUpdateText;
        m_nUpdateCode = 0;
        m_strUpdateText.Empty();
        if (!pResult->IsOk())
            m_bAccepting = FALSE;
    }

    // A server that takes the connection and ends it unanswered is as good as unreachable:
    // waiting on for its verdict would only hold the user up.
    if (!bConnected || (!pResult->IsOk() && pConnection->WasClosedBeforeAnswer()))
    {
        CloseConnection();
        return LogOnOffline(pResult);
    }
    // A refused, broken or unanswered log-on leaves no connection that could still log the
    // user on later, behind the page that reported the failure.
    if (!pResult->IsOk())
        CloseConnection();

    if (nUpdateCode == kMandatoryUpdate)
    {
        // The server lets an outdated client in only by way of the update.
        if (StartSelfUpdate(strUpdateText, TRUE))
            pResult->SetStatus(CLogOnResult::StatusOk);
    }
    else if (nUpdateCode == kOptionalUpdate)
    {
        StartSelfUpdate(strUpdateText, FALSE);
    }
    return pResult;
}

CLogOnResult* CConnectionManager::LogOnOffline(CLogOnResult* pResult)
{
    if (VerifyStoredCredentials(m_strUser, m_strPassword))
    {
        CString strMessage;
        strMessage.Format(OfflineFormat(), (LPCTSTR)m_strUser);
        pResult->SetStatus(CLogOnResult::StatusOk);
        pResult->SetMessage(strMessage);
    }
    else
    {
        pResult->SetStatus(CLogOnResult::StatusFailed);
        pResult->SetMessage(IsUserKnown(m_strUser) ? WrongPasswordText() : NeedOnlineText());
    }
    return pResult;
}

BOOL CConnectionManager::IsOnlineLocked()
{
    if (m_pConnection == NULL)
        return FALSE;
    InitSocketsOnce();
    return IsNetworkAvailable() && m_pConnection->IsLoggedOn();
}

BOOL CConnectionManager::IsOnline()
{
    CSingleLock lock(&m_lock, TRUE);
    return IsOnlineLocked();
}

BOOL CConnectionManager::IsConnected()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_pConnection != NULL && m_pConnection->IsConnecting();
}

BOOL CConnectionManager::IsBusy()
{
    return m_bUpdatePending != 0 || m_pWaiter != NULL;
}

void CConnectionManager::OnReceiveIdle()
{
    if (m_pController != NULL)
        m_pController->CommitServerResults();
}

CXMLConnection* CConnectionManager::TakeConnection()
{
    CSingleLock lock(&m_lock, TRUE);
    if (!IsOnlineLocked())
        return NULL;
    if (m_nSends++ == 0 && m_hNoSends != NULL)
        ResetEvent(m_hNoSends);
    return m_pConnection;
}

void CConnectionManager::ReleaseConnection()
{
    CSingleLock lock(&m_lock, TRUE);
    if (--m_nSends == 0 && m_hNoSends != NULL)
        SetEvent(m_hNoSends);
}

BOOL CConnectionManager::Send(const CXMLElement* pElement)
{
    if (pElement == NULL)
        return FALSE;
    CXMLConnection* pConnection = TakeConnection();
    if (pConnection == NULL)
        return FALSE;
    BOOL bSent = pConnection->Send(pElement->GetXml());
    ReleaseConnection();
    return bSent;
}

CQueueConnection::EntrySendResult CConnectionManager::SendEntry(COutgoingMessage* pEntry)
{
    if (pEntry == NULL)
        return EntryNotSent;
    CXMLConnection* pConnection = TakeConnection();
    if (pConnection == NULL)
        return EntryNotSent;
    CXMLElement* pElement = pEntry->ToXml();
    CXMLConnection::SendResult result = pConnection->SendElement(pElement->GetXml());
    delete pElement;
    ReleaseConnection();
    if (result == CXMLConnection::SendDone)
        return EntrySent;
    return result == CXMLConnection::SendRefused ? EntryRefused : EntryNotSent;
}

BOOL CConnectionManager::RequestUpdate()
{
    CXMLElement update(_T("update"));
    update.AddAttributeInt64(_T("ts"), 0);
    CXMLConnection* pConnection = TakeConnection();
    if (pConnection == NULL)
        return FALSE;
    BOOL bSent = pConnection->Send(update.GetXml());
    CSingleLock lock(&m_lock, TRUE);
    // A close that came meanwhile has cleared the flag already: it stays clear.
    if (bSent && m_pConnection == pConnection)
        m_bUpdatePending = 1;
    ReleaseConnection();
    return bSent;
}

void CConnectionManager::CloseConnection()
{
    CXMLConnection* pConnection;
    BOOL bWasPending;
    {
        CSingleLock lock(&m_lock, TRUE);
        pConnection = m_pConnection;
        m_pConnection = NULL;
        {
            CSingleLock state(&m_stateLock, TRUE);
            m_bAccepting = FALSE;
        }
        bWasPending = m_bUpdatePending != 0;
        m_bUpdatePending = 0;
    }
    if (pConnection != NULL)
    {
        pConnection->CloseStream();
        DestroyConnection(pConnection);
    }
    // The update that showed the wait cursor will not end now.
    if (bWasPending)
        HideWaitCursor();
}

void CConnectionManager::Disconnect()
{
    CloseConnection();
    PostToController(WM_CONTROLLER_REFRESH);
}

DWORD WINAPI CConnectionManager::DestroyConnectionProc(LPVOID pParam)
{
    delete (CXMLConnection*)pParam;
    return 0;
}

void CConnectionManager::WaitAnsweringMessages(HANDLE hObject)
{
    while (MsgWaitForMultipleObjectsEx(1, &hObject, INFINITE, QS_SENDMESSAGE, 0) == WAIT_OBJECT_0 + 1)
    {
        MSG msg;
        PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void CConnectionManager::DestroyConnection(CXMLConnection* pConnection)
{
    // A send that took the connection before the close ends soon: the close broke its socket.
    if (m_hNoSends != NULL)
        WaitAnsweringMessages(m_hNoSends);
    // The connection's destructor waits for its receive thread, which may be sending the
    // wait cursor to this very thread's window.
    HANDLE hThread = CreateThread(NULL, 0, DestroyConnectionProc, pConnection, 0, NULL);
    if (hThread == NULL)
    {
        delete pConnection;
        return;
    }
    WaitAnsweringMessages(hThread);
    CloseHandle(hThread);
}

void CConnectionManager::PostToController(UINT nMessage)
{
    HWND hWnd = m_pController != NULL ? m_pController->GetSafeHwnd() : NULL;
    if (hWnd != NULL)
        ::PostMessage(hWnd, nMessage, 0, 0);
}

// ---------------------------------------------------------------------------------------
// Callbacks of the connection

void CConnectionManager::OnLoggedOn()
{
    {
        CSingleLock state(&m_stateLock, TRUE);
        if (!m_bAccepting)
            return;
        // Before the signal: a log-on that has returned success has its credentials stored.
        StoreCredentials(m_strUser, m_strPassword);
        if (m_pWaiter != NULL)
        {
            m_pWaiter->GetResult()->SetStatus(CLogOnResult::StatusOk);
            m_pWaiter->Signal();
        }
    }
    PostToController(WM_VKO_DATA_CHANGED);
    if (RequestUpdate())
    {
        ShowWaitCursor();
        // Closed meanwhile: the close has hidden the cursor already, before it was shown.
        if (m_bUpdatePending == 0)
            HideWaitCursor();
    }
}

void CConnectionManager::OnDisconnected()
{
    {
        CSingleLock state(&m_stateLock, TRUE);
        if (!m_bAccepting)
            return;
    }
    PostToController(WM_CONTROLLER_REFRESH);
    m_bUpdatePending = 0;
    HideWaitCursor();
    CSingleLock state(&m_stateLock, TRUE);
    if (m_pWaiter != NULL)
        m_pWaiter->Signal();
}

void CConnectionManager::OnReconnecting()
{
    {
        CSingleLock state(&m_stateLock, TRUE);
        if (!m_bAccepting)
            return;
        // The connection broke before the server answered: the log-on goes offline now
        // rather than after its time-out.
        if (m_pWaiter != NULL && !m_pWaiter->GetResult()->IsOk())
            m_pWaiter->Signal();
    }
    PostToController(WM_CONTROLLER_REFRESH);
    // The update asked for on the lost connection will not end; the new one asks again.
    if (m_bUpdatePending != 0)
    {
        m_bUpdatePending = 0;
        HideWaitCursor();
    }
}

void CConnectionManager::OnElementComplete(CXMLConnection* pConnection)
{
    (void)pConnection;
    PostToController(WM_VKO_DATA_CHANGED);
}

void CConnectionManager::OnMessage(LPCTSTR pszText, int nCode, BOOL bError)
{
    BOOL bUpdate = nCode == kMandatoryUpdate || nCode == kOptionalUpdate;
    {
        CSingleLock state(&m_stateLock, TRUE);
        if (m_pWaiter != NULL && m_bAccepting)
        {
            CLogOnResult* pResult = m_pWaiter->GetResult();
            if (bUpdate)
            {
                // The update is started by the log-on once its wait is over, on its own
                // thread. An optional update still waits for the server's verdict.
                if (m_nUpdateCode != kMandatoryUpdate)
                {
                    m_nUpdateCode = nCode;
                    m_strUpdateText = pszText != NULL ? pszText : _T("");
                }
                if (nCode == kMandatoryUpdate)
                    m_pWaiter->Signal();
            }
            else
            {
                // A notice after the "220" is not a refusal.
                if (!pResult->IsOk())
                    pResult->SetStatus(CLogOnResult::StatusFailed);
                m_pWaiter->Signal();
            }
        }
    }
    if (!bUpdate)
        PostMessageBox(pszText != NULL ? pszText : _T(""), bError ? MessageBoxIconError : MessageBoxIconInformation);
}

void CConnectionManager::OnStartElement(void* pUserData, LPCTSTR pszName, LPCTSTR* ppAttributes)
{
    if (NameIs(pszName, _T("warning")) || NameIs(pszName, _T("error")))
    {
        HideWaitCursor();
        LPCTSTR pszText = ppAttributes != NULL && ppAttributes[0] != NULL && ppAttributes[1] != NULL
                              ? ppAttributes[1] : _T("");
        PostMessageBox(pszText, MessageBoxIconError);
        return;
    }
    if (m_pHandler != NULL)
        m_pHandler->OnStartElement(pUserData, pszName, ppAttributes);
}

void CConnectionManager::OnEndElement(void* pUserData, LPCTSTR pszName)
{
    if (NameIs(pszName, _T("update")))
    {
        HideWaitCursor();
        m_bUpdatePending = 0;
        {
            CSingleLock state(&m_stateLock, TRUE);
            if (m_pWaiter != NULL && m_bAccepting)
            {
                m_pWaiter->GetResult()->SetStatus(CLogOnResult::StatusOk);
                m_pWaiter->Signal();
            }
        }
        PostToController(WM_VKO_DATA_CHANGED);
        return;
    }
    if (m_pHandler != NULL)
        m_pHandler->OnEndElement(pUserData, pszName);
}

void CConnectionManager::OnCharacterData(void* pUserData, LPCTSTR pszText, int nLength)
{
    (void)pUserData;
    (void)pszText;
    (void)nLength;
}
