/*
 * Builds the program's services, pushes the log-on as the first process and the main process once
 * the log-on reports success, and takes everything down in an order the worker threads allow.
 * Documents go from the pages through the queue service into the queue, which the sender thread
 * works on; the server's answers come back through OnServerResult and are written by
 * CommitServerResults. The free functions at the end reach the window by message through
 * g_pMainController, so they can be called from another thread. The user name has a lock of its
 * own because the receive thread reads it too.
 */
#include "app/MainController.h"
#include "app/ConnectionManager.h"
#include "app/DataStore.h"
#include "app/HistoryItem.h"
#include "app/LogOnProcess.h"
#include "app/MainProcess.h"
#include "app/OutgoingQueue.h"
#include "app/PackageHeader.h"
#include "app/ProgramFolders.h"
#include "app/QueueSenderThread.h"
#include "app/QueueService.h"
#include "app/SelfUpdate.h"
#include "app/Settings.h"
#include "app/UserData.h"
#include "devices/GPSTracker.h"
#include "devices/NavigationManager.h"
#include "messaging/XMLElement.h"
#include "resources/resource.h"
#include "ui/ImageProvider.h"
#include "ui/MessageBoxDlg.h"
#include "ui/NotificationDlg.h"

// Set as the constructor's last step and cleared in the destructor, so the free functions find
// either NULL or a controller whose services exist.
CMainController* g_pMainController = NULL;

namespace
{

// The controller's own hand-off: an update that has started ends the program.
BOOL RunSelfUpdateAndClose(LPCTSTR pszUpdateText, BOOL bMandatory)
{
    if (!RunSelfUpdate(pszUpdateText, bMandatory))
        return FALSE;
    CMainController* pController = g_pMainController;
    if (pController != NULL)
        pController->Close();
    return TRUE;
}

// SendMessage makes a caller on another thread wait until the window's thread has run the handler,
// so the caller must not hold a lock that the window's thread may be waiting for.
void SendWaitCursor(LPARAM lParam)
{
    CMainController* pController = g_pMainController;
    HWND hWnd = pController != NULL ? pController->GetSafeHwnd() : NULL;
    if (hWnd != NULL)
        ::SendMessage(hWnd, WM_CONTROLLER_WAITCURSOR, 0, lParam);
}

}

IMPLEMENT_DYNAMIC(CMainController, CVKOProcessController)

BEGIN_MESSAGE_MAP(CMainController, CVKOProcessController)
    ON_MESSAGE(WM_CONTROLLER_WAITCURSOR, &CMainController::OnWaitCursor)
    ON_MESSAGE(WM_CONTROLLER_REFRESH, &CMainController::OnRefresh)
    ON_MESSAGE(WM_CONTROLLER_MESSAGEBOX, &CMainController::OnMessageBox)
    ON_MESSAGE(WM_VKO_DATA_CHANGED, &CMainController::OnRefresh)
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CMainController::CMainController(LPCTSTR pszAppFolder)
    : m_pConnectionManager(NULL), m_pStore(NULL), m_pImages(NULL), m_pTracker(NULL), m_pQueue(NULL),
      m_pService(NULL), m_pSender(NULL), m_pMainProcess(NULL), m_bWaitCursor(FALSE)
{
    m_strAppFolder = pszAppFolder != NULL ? CString(pszAppFolder) : ::GetAppFolder();
    // A folder given as "C:\App" becomes "C:\App\" here. An empty one stays empty, as a lone
    // backslash would mean the root of the drive.
    if (!m_strAppFolder.IsEmpty() && m_strAppFolder.Right(1) != _T("\\"))
        m_strAppFolder += _T("\\");

    LoadSettings();
    m_pImages = NewImageProviderChain(TRUE);
    m_pStore = new CDataStore(this);
    m_pStore->SetAppFolder(m_strAppFolder);
    SetSettingsStore(m_pStore);
    // The order from here follows the arguments: the store must exist before the connection
    // manager and the service, and the queue before the service and the sender.
    m_pConnectionManager = new CConnectionManager(this, m_pStore);
    m_pTracker = new CGPSTracker;
    m_pQueue = new COutgoingQueue(GetProgramSubfolder(m_strAppFolder, _T("msg")));
    m_pService = new CQueueService(m_pQueue, m_pStore);
    m_pSender = new CQueueSenderThread(m_pConnectionManager, m_pQueue);
    // A refused document's history item is marked failed at its last failure, as an
    // answer from the server would.
    m_pSender->SetService(m_pService);
    // Started after SetService, so that the thread does not run before it has the service that
    // takes its failures.
    m_pSender->Start();
    SetPopup(FALSE);
    SetSelfUpdateHook(RunSelfUpdateAndClose);
    g_pMainController = this;
}

CMainController::~CMainController()
{
    // Repeats what OnDestroying does, for a controller that is deleted without its window ever
    // having been created.
    StopWorkers();
    if (m_hWnd != NULL)
        DestroyWindow();
    // The connection's threads go first: they apply the server's answers to the queue and
    // its data to the store.
    delete m_pConnectionManager;
    m_pConnectionManager = NULL;
    delete m_pSender;
    m_pSender = NULL;
    // What the last answers changed is written before the store goes.
    if (m_pService != NULL)
        m_pService->CommitResults();
    delete g_pPropertyStore;
    g_pPropertyStore = NULL;
    delete m_pImages;
    m_pImages = NULL;
    // Withdrawn before the store is deleted, or the settings code would keep a dangling pointer; a
    // store registered by someone else is left alone.
    if (GetSettingsStore() == m_pStore)
        SetSettingsStore(NULL);
    delete m_pStore;
    m_pStore = NULL;
    delete m_pTracker;
    m_pTracker = NULL;
    delete m_pService;
    m_pService = NULL;
    delete m_pQueue;
    m_pQueue = NULL;
    if (g_pMainController == this)
        g_pMainController = NULL;
}

void CMainController::StopWorkers()
{
    if (m_pSender != NULL)
        m_pSender->Stop();
    if (m_pTracker != NULL)
        m_pTracker->Stop();
}

CString CMainController::GetUser()
{
    // The lock is held until the return value has been made, so SetUser cannot replace the string
    // halfway through the read.
    CSingleLock lock(&m_userLock, TRUE);
    return m_strUser;
}

void CMainController::SetUser(LPCTSTR pszUser)
{
    CSingleLock lock(&m_userLock, TRUE);
    m_strUser = pszUser != NULL ? pszUser : _T("");
}

BOOL CMainController::IsOnline()
{
    return m_pConnectionManager->IsOnline();
}

BOOL CMainController::IsConnected()
{
    return m_pConnectionManager->IsConnected();
}

void CMainController::Disconnect()
{
    m_pConnectionManager->Disconnect();
}

CLogOnResult* CMainController::LogOn()
{
    ShowWaitCursor();
    // The old user's data is committed, saved and cleared while GetUser still gives the old name.
    // After a failed log-on the name is empty, so the next attempt skips this block and does not
    // save the emptied store.
    if (!GetUser().IsEmpty())
    {
        m_pService->CommitResults();
        m_pStore->SaveAll();
        m_pStore->ClearAll();
    }
    // The name is already set while the connection manager logs on, and is taken back if that
    // fails.
    SetUser(g_strUser);
    CLogOnResult* pResult = m_pConnectionManager->LogOn();
    if (pResult == NULL || !pResult->IsOk())
    {
        SetUser(_T(""));
        HideWaitCursor();
        return pResult;
    }
    m_pStore->LoadAll();
    // A navigation library the device lacks comes from where the updater comes from.
    CNavigationManager::SetDistributionServer(GetDistributionServer());
    HideWaitCursor();
    return pResult;
}

CString CMainController::Enqueue(const CXMLElement* pElement)
{
    return m_pService->Enqueue(pElement);
}

BOOL CMainController::EnqueueRegistration(CPackageHeader* pHeader)
{
    if (pHeader == NULL)
        return FALSE;
    CPtrArray documents;
    CStringArray guids;
    BOOL bQueued = pHeader->BuildDocuments(documents);
    if (bQueued)
    {
        // The server may answer the "ph" before its history entry is added; its answer marks
        // the entry under the store's lock, so it waits here until the entry is there.
        CSingleLock lock(&m_pStore->GetLock(), TRUE);
        // The GUIDs run parallel to the documents: a header with two pictures gives three of each,
        // and guids[0] is the "ph" that names the history entry. The size checks protect that
        // index.
        bQueued = m_pService->EnqueueAll(documents, guids) && guids.GetSize() == documents.GetSize() &&
                  guids.GetSize() > 0;
        if (bQueued)
        {
            CHistoryItem* pItem = CHistoryItem::CreateFromHeader(pHeader);
            pItem->SetMessageGuid(guids[0]);
            m_pStore->AddHistoryItem(pItem);
            pItem->Release();
        }
    }
    // The array holds plain pointers and frees nothing itself, so the documents are deleted here
    // whether or not they were queued.
    for (INT_PTR i = 0; i < documents.GetSize(); i++)
        delete (CXMLElement*)documents.GetAt(i);
    if (!bQueued)
    {
        ShowMessageId(IDS_REGISTRATION_NOT_QUEUED);
        return FALSE;
    }
    m_pStore->SaveHistory();
    return TRUE;
}

BOOL CMainController::EnqueuePictures(const CPtrArray& pictures)
{
    CPtrArray documents;
    BOOL bBuilt = TRUE;
    // All documents are built before the queue sees one. If the second of three pictures fails,
    // the loop ends, the first document is deleted below and nothing is queued.
    for (INT_PTR i = 0; i < pictures.GetSize() && bBuilt; i++)
    {
        CXMLElement* pDocument = ((const CPictureAttachment*)pictures.GetAt(i))->ToXml();
        if (pDocument == NULL)
            bBuilt = FALSE;
        else
            documents.Add(pDocument);
    }
    CStringArray guids;
    BOOL bQueued = bBuilt && m_pService->EnqueueAll(documents, guids);
    for (INT_PTR i = 0; i < documents.GetSize(); i++)
        delete (CXMLElement*)documents.GetAt(i);
    return bQueued;
}

void CMainController::OnServerResult(CReliableResponse* pResponse)
{
    m_pService->OnServerResult(pResponse);
}

void CMainController::CommitServerResults()
{
    m_pService->CommitResults();
}

void CMainController::StartMainProcess()
{
    m_pMainProcess = new CMainProcess(m_pTracker);
    Push(m_pMainProcess);
}

void CMainController::Close()
{
    // Results are committed and the store saved while the pages still exist. The sender keeps
    // running until OnDestroying stops it.
    m_pService->CommitResults();
    m_pStore->SaveAll();
    m_pTracker->Stop();
    CVKOProcessController::Close();
}

void CMainController::OnCreated(const RECT& client)
{
    CVKOProcessController::OnCreated(client);
    CLogOnProcess* pProcess = new CLogOnProcess(this);
    // This log-on alone starts the main process. The one pushed later from the main menu gets no
    // such delegate there, so it does not start a second main process.
    pProcess->m_doneEvent.Subscribe(new CMemberDelegate(this, &CMainController::StartMainProcess));
    Push(pProcess);
}

void CMainController::OnDestroying()
{
    // Nothing may work on the data once the pages are gone.
    StopWorkers();
    CVKOProcessController::OnDestroying();
    m_pMainProcess = NULL;
}

LRESULT CMainController::OnWaitCursor(WPARAM, LPARAM lParam)
{
    // The sign of lParam decides and nothing is counted: after two shows, a single hide takes the
    // wait cursor away.
    m_bWaitCursor = (LONG_PTR)lParam > 0;
    ::SetCursor(m_bWaitCursor ? ::LoadCursor(NULL, IDC_WAIT) : NULL);
    return 0;
}

BOOL CMainController::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The pages' own cursor would replace the wait cursor at the next move of the pen.
    if (m_bWaitCursor)
    {
        ::SetCursor(::LoadCursor(NULL, IDC_WAIT));
        return TRUE;
    }
    return CVKOProcessController::OnSetCursor(pWnd, nHitTest, message);
}

LRESULT CMainController::OnRefresh(WPARAM, LPARAM)
{
    // HoldsProcess compares the pointer before it is used, as the main process may be gone
    // already. While another process is on top the refresh is dropped.
    if (m_pMainProcess != NULL && HoldsProcess(m_pMainProcess) && GetTop() == m_pMainProcess)
        m_pMainProcess->RefreshTopPage();
    return 0;
}

LRESULT CMainController::OnMessageBox(WPARAM wParam, LPARAM lParam)
{
    LPCTSTR pszText = GetMessageBoxText(wParam);
    if (pszText != NULL)
    {
        CNotificationDlg* pDlg = new CNotificationDlg;
        // A dialog that could not be shown is still owned here and must be deleted; after a
        // successful Show it is not touched again.
        if (!pDlg->Show(pszText, (UINT)lParam, this))
            delete pDlg;
    }
    FreeMessageBoxText(wParam);
    return 0;
}

// ---------------------------------------------------------------------------------------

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
    CMainController* pController = g_pMainController;
    return PostMessageBoxTo(pController != NULL ? pController->GetSafeHwnd() : NULL, pszText, nIconType);
}

BOOL PostMessageBoxTo(HWND hWnd, LPCTSTR pszText, UINT nIconType)
{
    if (hWnd == NULL)
        return FALSE;
    TCHAR* pCopy = NULL;
    if (pszText != NULL)
    {
        // The message is handled after this function has returned, when the caller's text may be
        // gone, hence the copy. "Hi" takes three characters with its terminator.
        size_t cch = wcslen(pszText) + 1;
        pCopy = new TCHAR[cch];
        memcpy(pCopy, pszText, cch * sizeof(TCHAR));
    }
    // A successful post hands the copy to the receiving window, which must release it with
    // FreeMessageBoxText; after a failed post nobody else would free it.
    if (!::PostMessage(hWnd, WM_CONTROLLER_MESSAGEBOX, (WPARAM)pCopy, (LPARAM)nIconType))
    {
        delete[] pCopy;
        return FALSE;
    }
    return TRUE;
}

LPCTSTR GetMessageBoxText(WPARAM wParam)
{
    return (LPCTSTR)wParam;
}

void FreeMessageBoxText(WPARAM wParam)
{
    // Must match the new TCHAR[] in PostMessageBoxTo; a NULL text is fine for delete[].
    delete[] (TCHAR*)wParam;
}
