#pragma once
// The program's top-level window and the owner of its services: the connection manager, the
// data store, the image provider chain, the GPS tracker, the outgoing queue and its sender
// thread. Pages and processes reach the services through it; other threads reach its window
// only through ShowWaitCursor, HideWaitCursor and PostMessageBox. There is one controller,
// kept in g_pMainController.
//
// Threads: the window and every service call run on the user-interface thread, except
// GetUser, OnServerResult and CommitServerResults, which the connection's receive thread also
// calls.
#include "ui/VKOProcessController.h"
#include "app/WorkflowHost.h"
#include "afxmt.h"
#include "foundation/WindowMessages.h"

class CConnectionManager;
class CDataStore;
class CImageProvider;
class CGPSTracker;
class COutgoingQueue;
class CQueueService;
class CQueueSenderThread;
class CMainProcess;
class CLogOnResult;
class CXMLElement;
class CPackageHeader;
class CReliableResponse;

// Icon types of WM_USER+12.
enum
{
    MessageBoxIconError = 16,
    MessageBoxIconInformation = 64
};

class CMainController : public CVKOProcessController, public CWorkflowHost
{
    DECLARE_DYNAMIC(CMainController)

public:
    // The services over the program folder pszAppFolder (with its trailing "\"; NULL: the
    // folder of the program file): settings and stored credentials loaded, the queue read
    // from its "msg" folder, the sender running.
    explicit CMainController(LPCTSTR pszAppFolder = NULL);
    // Stops the sender and the tracker and closes the connection before it deletes the
    // services, so that no thread still works on the data or the queue they leave.
    virtual ~CMainController();

    CDataStore* GetDataStore() const { return m_pStore; }
    CConnectionManager* GetConnectionManager() const { return m_pConnectionManager; }
    virtual CImageProvider* GetImageProvider() const { return m_pImages; }
    CGPSTracker* GetTracker() const { return m_pTracker; }
    COutgoingQueue* GetQueue() const { return m_pQueue; }
    CQueueService* GetQueueService() const { return m_pService; }
    CQueueSenderThread* GetSender() const { return m_pSender; }
    CMainProcess* GetMainProcess() const { return m_pMainProcess; }
    const CString& GetAppFolder() const { return m_strAppFolder; }

    // The logged-on user; empty while nobody is. Any thread.
    CString GetUser();
    // The log-on sets it; a program that has its user otherwise may too.
    void SetUser(LPCTSTR pszUser);

    BOOL IsOnline();
    BOOL IsConnected();
    void Disconnect();

    // The previous user's files saved and the store emptied, the user taken from the
    // settings, the connection manager's log-on and, on success, the user's files loaded;
    // the wait cursor shows meanwhile. The connection manager's result, or NULL.
    CLogOnResult* LogOn();

    // The element's compact text queued under a new GUID, which is returned; the element
    // stays the caller's. Empty when the queue refused it.
    virtual CString Enqueue(const CXMLElement* pElement);
    // The registration's "ph" and then one "ia" per picture, all queued or none, and its
    // history entry (named by the "ph" entry's GUID) added and written. When the queue
    // refuses any of them the user is told, nothing is queued or added, and FALSE is
    // returned: the header and its files stay the caller's as they were.
    BOOL EnqueueRegistration(CPackageHeader* pHeader);
    // Each picture's "ia" (CPictureAttachment pointers), in order, all or none.
    BOOL EnqueuePictures(const CPtrArray& pictures);

    // The server's answer to a queued document; runs on the receive thread.
    void OnServerResult(CReliableResponse* pResponse);
    // Everything the server sent so far has been handled: what its answers changed is
    // written now. Runs on the receive thread.
    void CommitServerResults();

    // A new main process with the GPS tracker, pushed.
    void StartMainProcess();

    // Saves the data store, stops the GPS tracker and posts WM_CLOSE.
    virtual void Close();
    virtual void OnCreated(const RECT& client);
    virtual void OnDestroying();

    BOOL IsWaitCursorShown() const { return m_bWaitCursor; }

protected:
    afx_msg LRESULT OnWaitCursor(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefresh(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMessageBox(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

    // Stops the sender thread and the tracker and waits for both.
    void StopWorkers();

    CConnectionManager* m_pConnectionManager;
    CDataStore* m_pStore;
    CImageProvider* m_pImages;
    CGPSTracker* m_pTracker;
    COutgoingQueue* m_pQueue;
    CQueueService* m_pService;
    CQueueSenderThread* m_pSender;
    CMainProcess* m_pMainProcess;
    CString m_strUser;
    CCriticalSection m_userLock;
    CString m_strAppFolder;
    BOOL m_bWaitCursor;

    CMainController(const CMainController&) = delete;
    CMainController& operator=(const CMainController&) = delete;
};

extern CMainController* g_pMainController;

// Send WM_USER+3 with 1 or -1 to the controller's window and wait until it was handled;
// nothing while there is no controller window. Any thread.
void ShowWaitCursor();
void HideWaitCursor();
// Posts a heap copy of the text with the icon type (MessageBoxIconError or
// MessageBoxIconInformation) to the controller's window as WM_USER+12, which frees it. FALSE
// when nothing was posted. Any thread.
BOOL PostMessageBox(LPCTSTR pszText, UINT nIconType);
// The same to another window.
BOOL PostMessageBoxTo(HWND hWnd, LPCTSTR pszText, UINT nIconType);
// The text of a WM_USER+12 (its wParam), NULL for none, and its release.
LPCTSTR GetMessageBoxText(WPARAM wParam);
void FreeMessageBoxText(WPARAM wParam);
