#pragma once
// The application's side of the server connection: logs the user on (online, or offline with
// the stored credentials when the server can't be reached), takes every report of the
// connection, hands the server's data to the downlink handler, asks for the user's data
// after each log-on and sends the outgoing queue's documents.
//
// Threads: LogOn, CloseConnection and Disconnect run on the user-interface thread (the
// thread of the controller's window); the callbacks on the connection's threads; IsOnline
// and SendEntry also on the queue's sender thread. Nothing that waits for the user runs on
// the connection's threads: messages for the user are posted to the controller's window.
#include "afx.h"
#include "afxmt.h"
#include "app/QueueSenderThread.h"
#include "messaging/LogOnWaiter.h"
#include "messaging/XMLConnectionCallback.h"
#include "messaging/XMLFileReader.h"

class CMainController;
class CDataStore;
class CDownlinkHandler;
class CXMLConnection;
class CXMLConnectionParams;
class CXMLElement;
class COutgoingMessage;

class CConnectionManager : public CXMLConnectionCallback, public CXMLElementHandler, public CQueueConnection
{
public:
    enum
    {
        LogOnTimeoutMs = 60000,
        ReconnectDelaySeconds = 8,
        DefaultKeepAliveSeconds = 30,
        ClientRevision = 26
    };

    // pController receives the posted messages and the server's answers to queued
    // documents; pStore is the data store that the server's stream changes.
    CConnectionManager(CMainController* pController, CDataStore* pStore);
    // Closes and deletes the connection, then the handler.
    virtual ~CConnectionManager();

    // Logs on with the settings' server, port, user and password: online when the server
    // can be reached, otherwise offline against the stored credentials. A new result for
    // the caller (status 0 success, 3 failure, and a message for the user), or NULL when
    // the settings are incomplete (no server, no port, no user or no password).
    CLogOnResult* LogOn();

    // Logged on and the network available.
    virtual BOOL IsOnline();
    // Connecting, waiting for the log-on answer or reconnecting.
    BOOL IsConnected();
    // The element's compact text over the connection; FALSE when offline or not sent.
    BOOL Send(const CXMLElement* pElement);
    // The entry's "reliable" element over the connection.
    virtual EntrySendResult SendEntry(COutgoingMessage* pEntry);
    // Asks the server for the user's data ("update" with ts="0").
    BOOL RequestUpdate();
    // Ends the connection without a message to the controller.
    void CloseConnection();
    // Ends the connection and tells the controller (WM_USER+6).
    void Disconnect();

    // CXMLConnectionCallback
    virtual void OnLoggedOn();
    virtual void OnDisconnected();
    virtual void OnReconnecting();
    virtual void OnElementComplete(CXMLConnection* pConnection);
    virtual void OnMessage(LPCTSTR pszText, int nCode, BOOL bError);
    // An update is being received or a log-on is running: the keep-alive lets the
    // connection be.
    virtual BOOL IsBusy();
    // The server's answers of what arrived are written (CMainController::CommitServerResults).
    virtual void OnReceiveIdle();
    // Also CXMLElementHandler's: "warning" and "error" become messages for the user; every
    // other element goes to the downlink handler.
    virtual void OnStartElement(void* pUserData, LPCTSTR pszName, LPCTSTR* ppAttributes);
    virtual void OnEndElement(void* pUserData, LPCTSTR pszName);
    virtual void OnCharacterData(void* pUserData, LPCTSTR pszText, int nLength);

    // The parameters of the last log-on, or NULL.
    const CXMLConnectionParams* GetParams() const { return m_pParams; }
    CDownlinkHandler* GetHandler() const { return m_pHandler; }
    BOOL IsUpdatePending() const { return m_bUpdatePending != 0; }

    // How long a log-on waits for the server's verdict, and the pause between reconnect
    // attempts; the defaults are 60 and 8 seconds.
    void SetLogOnTimeout(DWORD dwMilliseconds) { m_dwLogOnTimeout = dwMilliseconds; }
    void SetReconnectDelay(DWORD dwMilliseconds) { m_dwReconnectDelay = dwMilliseconds; }

    // The messages for the user that a log-on composes.
    static LPCTSTR OfflineFormat() { return _T("You are now offline as '%s'\n\nYou need to log in to send data"); }
    static LPCTSTR WrongPasswordText() { return _T("Wrong password."); }
    static LPCTSTR NeedOnlineText() { return _T("You need to be online to log on with this user"); }
    static LPCTSTR LineBreakText() { return _T("The user name and the password must not contain line breaks."); }

private:
    CXMLConnectionParams* MakeParams();
    CLogOnResult* LogOnOffline(CLogOnResult* pResult);
    BOOL IsOnlineLocked();
    // The online connection for one send, or NULL; it stays alive until ReleaseConnection
    // even when a close comes meanwhile. The lock is not held in between, so that nobody
    // waits behind a send for the online state.
    CXMLConnection* TakeConnection();
    void ReleaseConnection();
    void PostToController(UINT nMessage);
    // Deletes a connection once no send uses it, while the calling thread still answers the
    // messages that the connection's threads send to its windows.
    void DestroyConnection(CXMLConnection* pConnection);
    static DWORD WINAPI DestroyConnectionProc(LPVOID pParam);
    static void WaitAnsweringMessages(HANDLE hObject);

    CMainController* m_pController;
    CXMLConnection* m_pConnection;
    CDownlinkHandler* m_pHandler;
    CLogOnWaiter* volatile m_pWaiter;
    // Guards the connection pointer and the count of sends; never held while waiting for a
    // connection's threads or for a send.
    CCriticalSection m_lock;
    CXMLConnectionParams* m_pParams;
    volatile BYTE m_bUpdatePending;
    // Sends in progress on connections taken from m_pConnection; only the user-interface
    // thread replaces the connection, after the count of the old one has come to 0.
    int m_nSends;
    HANDLE m_hNoSends;

    // Guards the log-on's waiter, its update announcement and whether the current
    // connection's log-on still counts; held only briefly, never while sending.
    CCriticalSection m_stateLock;
    // FALSE once the current connection's log-on is given up or its connection closed: a
    // "220" that comes after that logs nobody on.
    BOOL m_bAccepting;
    int m_nUpdateCode;
    CString m_strUpdateText;
    CString m_strUser;
    CString m_strPassword;
    DWORD m_dwLogOnTimeout;
    DWORD m_dwReconnectDelay;

    CConnectionManager(const CConnectionManager&) = delete;
    CConnectionManager& operator=(const CConnectionManager&) = delete;
};
