// Threads, the application object, its registry profile and the message boxes.

#include "afxwinimpl.h"

#include <process.h>
#include <shellapi.h>
#include <new>

// ---------------------------------------------------------------------------------------
// Threads

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

namespace
{
// The application object, reachable from whichever thread asks. AfxRegisterApp sets it while it is
// still NULL and CWinApp's destructor clears it again, so a reader must be ready for NULL before
// the object exists and after it has gone. AfxGetThread and AfxGetMainWnd fall back on it when the
// calling thread has nothing of its own to offer.
CWinApp* volatile gAfxApp = NULL;
}

// Gives both constructors the same starting state. The zeroed m_msgCur matters beyond tidiness:
// ExitInstance returns its wParam, so a thread that stops before it has pumped a message ends with
// code 0.
void CWinThread::CommonConstruct()
{
    m_pMainWnd = NULL;
    m_pActiveWnd = NULL;
    m_bAutoDelete = TRUE;
    m_hThread = NULL;
    m_nThreadID = 0;
    ZeroMemory(&m_msgCur, sizeof(m_msgCur));
    // No mouse message has been seen yet. IsIdleMessage compares both this point and m_nMsgLast,
    // and message 0 matches neither kind of mouse move, so the first move counts as news wherever
    // the pointer is.
    m_ptCursorLast = CPoint(-1, -1);
    m_nMsgLast = 0;
}

CWinThread::CWinThread() : m_pfnThreadProc(NULL), m_pThreadParams(NULL)
{
    CommonConstruct();
}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam) : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam)
{
    CommonConstruct();
}

// Closes the handle that CreateThread or AfxWinInit stored here. The thread state is cleared when
// it still names this object, so that a later AfxGetThread on this thread cannot return a freed
// pointer; the state of another thread is not touched.
CWinThread::~CWinThread()
{
    if (m_hThread != NULL)
        ::CloseHandle(m_hThread);
    AFX_WIN_THREAD_STATE* pState = AfxGetWinThreadState();
    if (pState->pCurrentThread == this)
        pState->pCurrentThread = NULL;
}

// First function on the new thread. A plain thread procedure takes precedence; without one the
// object runs InitInstance and then, if that succeeds, Run. Both object paths end in ExitInstance,
// because Run calls it when the message loop stops, and its value becomes the thread's exit code.
unsigned __stdcall AfxThreadEntry(void* pParam)
{
    CWinThread* pThread = (CWinThread*)pParam;
    AfxGetWinThreadState()->pCurrentThread = pThread;

    UINT nResult;
    try
    {
        if (pThread->m_pfnThreadProc != NULL)
            nResult = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
        else if (!pThread->InitInstance())
            nResult = (UINT)pThread->ExitInstance();
        else
            nResult = (UINT)pThread->Run();
    }
    catch (CException* e)
    {
        // An exception must not leave the thread's entry function, as that would end the whole
        // process. A CException is reported, deleted and turned into exit code -1; other exception
        // types are not caught here.
        AfxReportHandlerException(e);
        e->Delete();
        nResult = (UINT)-1;
    }

    // The order matters: the state lets go of the object before Delete may free it, and nResult
    // was taken beforehand, so pThread is not used after this pair. The temporary wrappers go
    // last, since the destructor may still have asked for some.
    AfxGetWinThreadState()->pCurrentThread = NULL;
    pThread->Delete();
    AfxDeleteTempMaps();
    return nResult;
}

// Starts the thread that this object stands for. An object serves one thread: a second call
// returns FALSE while m_hThread is set. Of the caller's flags two have effect here, the stack
// reservation flag, which is passed on, and CREATE_SUSPENDED, which decides whether the thread is
// resumed at the end.
BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (m_hThread != NULL)
        return FALSE;
    // Made suspended so that the handle and id are in place before the thread can end
    // (and, with m_bAutoDelete, delete this object).
    unsigned nThreadID = 0;
    HANDLE hThread = (HANDLE)_beginthreadex(lpSecurityAttrs, nStackSize, AfxThreadEntry, this,
                                            CREATE_SUSPENDED | (dwCreateFlags & STACK_SIZE_PARAM_IS_A_RESERVATION),
                                            &nThreadID);
    if (hThread == NULL)
        return FALSE;
    m_hThread = hThread;
    m_nThreadID = nThreadID;
    // From the resume on the thread can finish and delete this object, so no member is read or
    // written after this point; the local hThread is used instead of m_hThread for the same
    // reason.
    if ((dwCreateFlags & CREATE_SUSPENDED) == 0)
        ::ResumeThread(hThread);
    return TRUE;
}

// The base answer is FALSE, so a thread object that overrides neither this method nor Run goes
// straight to ExitInstance. A user interface thread returns TRUE from its override to get the
// message loop.
BOOL CWinThread::InitInstance()
{
    return FALSE;
}

// Alternates between idle work and pumping. While the queue is empty OnIdle is called with 0, 1, 2
// and so on until it returns FALSE; then PumpMessage blocks in GetMessage. The peeks use
// PM_NOREMOVE, so they do not take away the message that PumpMessage is about to fetch.
int CWinThread::Run()
{
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    for (;;)
    {
        while (bIdle && !::PeekMessage(&m_msgCur, NULL, 0, 0, PM_NOREMOVE))
        {
            if (!OnIdle(lIdleCount++))
                bIdle = FALSE;
        }
        do
        {
            // PumpMessage returns FALSE on WM_QUIT. m_msgCur then holds the quit message, and that
            // is where ExitInstance finds the exit code.
            if (!PumpMessage())
                return ExitInstance();
            // A message that may have changed something starts a fresh idle round from count 0.
            // Without the filter each repeated mouse move or paint would cause another full update
            // of the command interface.
            if (IsIdleMessage(&m_msgCur))
            {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessage(&m_msgCur, NULL, 0, 0, PM_NOREMOVE));
    }
}

// Returns TRUE when the message has been dealt with and must not be dispatched. A message without
// a window is looked up in the thread's own message map; one with a window is offered to the
// windows from its target up to the main window.
BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->hwnd == NULL)
    {
        // Thread messages go to the thread's own handlers (ON_THREAD_MESSAGE).
        const AFX_MSGMAP_ENTRY* lpEntry = FindMessageEntry(GetMessageMap(), pMsg->message, 0, 0);
        // The signature test guards the cast below: an entry of another shape would be called with
        // the wrong arguments. Such an entry counts as not handled.
        if (lpEntry != NULL && lpEntry->nSig == AfxSig_vwl)
        {
            AFX_PMSGT pfn = static_cast<AFX_PMSGT>(lpEntry->pfn);
            (this->*reinterpret_cast<void (CWinThread::*)(WPARAM, LPARAM)>(pfn))(pMsg->wParam, pMsg->lParam);
            return TRUE;
        }
        return FALSE;
    }

    CWnd* pMainWnd = AfxGetMainWnd();
    HWND hWndMain = pMainWnd != NULL ? pMainWnd->m_hWnd : NULL;
    if (CWnd::WalkPreTranslateTree(hWndMain, pMsg))
        return TRUE;

    // A modeless window outside the main window's tree still gives the main window its turn.
    if (pMainWnd != NULL && hWndMain != NULL)
    {
        // FromHandle may make a temporary wrapper here, which lasts until the next idle clean-up.
        // The main window is asked when the top-level window is a different one; otherwise it has
        // normally had its turn at the end of the walk above.
        CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
        CWnd* pTop = pWnd != NULL ? pWnd->GetTopLevelParent() : NULL;
        if (pTop != NULL && pTop->m_hWnd != hWndMain)
            return pMainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

// Takes one message from the queue, waiting if there is none, and returns FALSE for WM_QUIT alone.
// WM_KICKIDLE is swallowed without translation or dispatch, because in the queue it serves just to
// wake the loop.
BOOL CWinThread::PumpMessage()
{
    if (!::GetMessage(&m_msgCur, NULL, 0, 0))
        return FALSE;
    if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur))
    {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

// On the first pass of an idle round the visible main window and its permanent descendants are
// told to refresh their command state. The messages go through AfxCallWndProc, so they reach the
// wrapper objects directly. The FALSE result ends the round after one pass.
BOOL CWinThread::OnIdle(LONG lCount)
{
    if (lCount <= 0)
    {
        CWnd* pMainWnd = m_pMainWnd;
        if (pMainWnd != NULL && pMainWnd->m_hWnd != NULL && pMainWnd->IsWindowVisible())
        {
            AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    }
    // No handler of this loop is running now, so wrappers made by FromHandle during the last
    // messages can go. Code that keeps such a pointer across messages ends up with a deleted
    // object.
    AfxDeleteTempMaps();
    return FALSE;
}

// Decides whether a message deserves a new idle round. A mouse message must differ from the last
// one in position or in kind: a WM_MOUSEMOVE repeated at (40, 50) returns FALSE, while a
// WM_NCMOUSEMOVE at the same point returns TRUE and is remembered.
BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    // Mouse moves that do not move, paints and the caret's blink timer bring nothing new.
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE)
    {
        if (m_ptCursorLast == pMsg->pt && pMsg->message == m_nMsgLast)
            return FALSE;
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118;
}

int CWinThread::ExitInstance()
{
    return (int)m_msgCur.wParam;
}

// The active window takes precedence over the main window. AfxCallWndProc clears either pointer
// when its window is destroyed.
CWnd* CWinThread::GetMainWnd()
{
    if (m_pActiveWnd != NULL)
        return m_pActiveWnd;
    return m_pMainWnd;
}

// Objects that clear m_bAutoDelete outlive their thread and belong to whoever made them. With the
// flag set the object must have come from new, and the caller may not touch it afterwards.
void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

// Makes a worker thread object around a function. The thread is created suspended whatever the
// caller asked, so that its priority is set before it runs, and is then resumed unless the caller
// wanted it suspended. As the object deletes itself by default, a caller who needs it later should
// start it suspended and clear m_bAutoDelete before resuming.
CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                                  DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (pfnThreadProc == NULL)
        return NULL;
    CWinThread* pThread = new CWinThread(pfnThreadProc, pParam);
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs))
    {
        delete pThread;
        return NULL;
    }
    pThread->SetThreadPriority(nPriority);
    if ((dwCreateFlags & CREATE_SUSPENDED) == 0)
        pThread->ResumeThread();
    return pThread;
}

CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (pThreadClass == NULL)
        return NULL;
    CObject* pObject = pThreadClass->CreateObject();
    // The class may turn out not to be a thread class, or may fail to create an object. Both give
    // NULL from the cast; pObject is deleted in either case, which is harmless when it is NULL.
    CWinThread* pThread = dynamic_cast<CWinThread*>(pObject);
    if (pThread == NULL)
    {
        delete pObject;
        return NULL;
    }
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs))
    {
        delete pThread;
        return NULL;
    }
    pThread->SetThreadPriority(nPriority);
    if ((dwCreateFlags & CREATE_SUSPENDED) == 0)
        pThread->ResumeThread();
    return pThread;
}

// Ends the calling thread from within. _endthreadex does not return and does not unwind the stack,
// so the work that AfxThreadEntry would do on its way out is done here first: forget the thread
// object, delete it if wanted, and drop the temporary wrappers.
void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete)
{
    AFX_WIN_THREAD_STATE* pState = AfxGetWinThreadState();
    CWinThread* pThread = pState->pCurrentThread;
    pState->pCurrentThread = NULL;
    if (pThread != NULL && bDelete)
        pThread->Delete();
    AfxDeleteTempMaps();
    _endthreadex(nExitCode);
}

CWinThread* AFXAPI AfxGetThread()
{
    CWinThread* pThread = AfxGetWinThreadState()->pCurrentThread;
    if (pThread == NULL)
    {
        CWinApp* pApp = gAfxApp;
        // The application answers for its own thread only, recognised by the id that AfxWinInit
        // stored. Another thread without a thread object gets NULL.
        if (pApp != NULL && pApp->m_nThreadID == ::GetCurrentThreadId())
            pThread = pApp;
    }
    return pThread;
}

// Returns the buffer that the current thread's pump writes to: the thread object's m_msgCur, or
// the one in the thread state when there is no thread object. CWnd::RunModalLoop relies on this
// being the same buffer that AfxPumpMessage fills.
MSG* AFXAPI AfxGetCurrentMessage()
{
    CWinThread* pThread = AfxGetThread();
    return pThread != NULL ? &pThread->m_msgCur : &AfxGetWinThreadState()->msgCur;
}

BOOL AFXAPI AfxPreTranslateMessage(MSG* pMsg)
{
    CWinThread* pThread = AfxGetThread();
    if (pThread != NULL)
        return pThread->PreTranslateMessage(pMsg);
    return pMsg->hwnd != NULL && CWnd::WalkPreTranslateTree(NULL, pMsg);
}

// Pumps one message through the thread object, so that its overrides take part. A thread without
// one gets the same steps on the buffer in its thread state, which lets modal loops run there too.
BOOL AFXAPI AfxPumpMessage()
{
    CWinThread* pThread = AfxGetThread();
    if (pThread != NULL)
        return pThread->PumpMessage();

    MSG* pMsg = &AfxGetWinThreadState()->msgCur;
    if (!::GetMessage(pMsg, NULL, 0, 0))
        return FALSE;
    if (pMsg->message != WM_KICKIDLE && !AfxPreTranslateMessage(pMsg))
    {
        ::TranslateMessage(pMsg);
        ::DispatchMessage(pMsg);
    }
    return TRUE;
}

// Same rule as CWinThread::IsIdleMessage; for a thread without an object the last mouse position
// and message are kept in the thread state.
BOOL AfxIsIdleMessage(MSG* pMsg)
{
    CWinThread* pThread = AfxGetThread();
    if (pThread != NULL)
        return pThread->IsIdleMessage(pMsg);
    AFX_WIN_THREAD_STATE* pState = AfxGetWinThreadState();
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE)
    {
        if (pState->ptCursorLast == pMsg->pt && pMsg->message == pState->nMsgLast)
            return FALSE;
        pState->ptCursorLast = pMsg->pt;
        pState->nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118;
}

void AFXAPI AfxPostQuitMessage(int nExitCode)
{
    ::PostQuitMessage(nExitCode);
}

// ---------------------------------------------------------------------------------------
// Command line

CCommandLineInfo::CCommandLineInfo()
    : m_bShowSplash(TRUE), m_bRunEmbedded(FALSE), m_bRunAutomated(FALSE), m_nShellCommand(FileNew)
{
}

CCommandLineInfo::~CCommandLineInfo() {}

// Called once for each argument, with the leading dash or slash already removed and reported as
// bFlag. Flags are compared without regard to case and unknown ones are ignored. The string
// belongs to the caller's argument array, so whatever must last has to be copied, as m_strFileName
// does.
void CCommandLineInfo::ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast)
{
    (void)bLast;
    if (bFlag)
    {
        if (lstrcmpi(pszParam, _T("Embedding")) == 0)
            m_bRunEmbedded = TRUE;
        else if (lstrcmpi(pszParam, _T("Automation")) == 0)
            m_bRunAutomated = TRUE;
        else if (lstrcmpi(pszParam, _T("p")) == 0)
            m_nShellCommand = FilePrint;
        else if (lstrcmpi(pszParam, _T("dde")) == 0)
            m_nShellCommand = FileDDE;
        return;
    }
    // The first file name counts and later ones are ignored. It changes the command only from
    // FileNew to FileOpen, so the order of arguments does not matter: both "/p a.txt" and "a.txt
    // /p" end as FilePrint with a.txt.
    if (m_strFileName.IsEmpty())
    {
        m_strFileName = pszParam;
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    }
}

// ---------------------------------------------------------------------------------------
// The application

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp* AFXAPI AfxGetApp()
{
    return gAfxApp;
}

// The first application object registered stays; later calls have no effect until that object is
// destroyed.
void AfxRegisterApp(CWinApp* pApp)
{
    if (gAfxApp == NULL)
        gAfxApp = pApp;
}

LPCTSTR AFXAPI AfxGetAppName()
{
    CWinApp* pApp = gAfxApp;
    return pApp != NULL && pApp->m_pszAppName != NULL ? pApp->m_pszAppName : _T("");
}

// Asks the current thread first, where an active window wins over the main one. The fallback reads
// the application's m_pMainWnd directly, so another thread does not get the application's
// m_pActiveWnd.
CWnd* AFXAPI AfxGetMainWnd()
{
    CWinThread* pThread = AfxGetThread();
    CWnd* pWnd = pThread != NULL ? pThread->GetMainWnd() : NULL;
    // Worker threads share the application's main window.
    if (pWnd == NULL && pThread != gAfxApp && gAfxApp != NULL)
        pWnd = gAfxApp->m_pMainWnd;
    return pWnd;
}

void AFXAPI AfxEnableControlContainer() {}

static LPTSTR AfxDup(LPCTSTR psz)
{
    return psz != NULL ? _wcsdup(psz) : NULL;
}

// Works on the field itself and leaves it NULL, so that freeing twice does no harm. The string
// must come from the C heap, as those from AfxDup do; assigning a literal to one of these fields
// would break here.
static void AfxFree(LPCTSTR& psz)
{
    free((void*)psz);
    psz = NULL;
}

CWinApp::~CWinApp()
{
    AfxFree(m_pszAppName);
    AfxFree(m_pszExeName);
    AfxFree(m_pszHelpFilePath);
    AfxFree(m_pszProfileName);
    AfxFree(m_pszRegistryKey);
    if (gAfxApp == this)
        gAfxApp = NULL;
    if (AfxGetWinThreadState()->pCurrentThread == this)
        AfxGetWinThreadState()->pCurrentThread = NULL;
    // The application's thread handle belongs to the running thread; it is closed as any.
}

void CWinApp::SetAppName(LPCTSTR lpszAppName)
{
    AfxFree(m_pszAppName);
    m_pszAppName = AfxDup(lpszAppName);
}

BOOL CWinApp::InitApplication()
{
    return TRUE;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return (int)m_msgCur.wParam;
}

// Without a main window a quit message is posted in advance, and the normal loop then ends with
// exit code 0 instead of waiting for a window that will never close.
int CWinApp::Run()
{
    // Nothing to run without a main window.
    if (m_pMainWnd == NULL)
        AfxPostQuitMessage(0);
    return CWinThread::Run();
}

// Spreads idle work over two passes: count 0 updates the command interface and returns TRUE to be
// called again, count 1 drops the temporary wrappers and returns FALSE. An override that adds its
// own work should still let both counts reach this method.
BOOL CWinApp::OnIdle(LONG lCount)
{
    if (lCount <= 0)
    {
        CWnd* pMainWnd = m_pMainWnd;
        if (pMainWnd != NULL && pMainWnd->m_hWnd != NULL && pMainWnd->IsWindowVisible())
        {
            AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
        return TRUE;
    }
    if (lCount == 1)
        AfxDeleteTempMaps();
    return FALSE;
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt)
{
    (void)nIDPrompt;
    // An icon is chosen only when the caller gave none, from the button set. MB_YESNO (0x04)
    // becomes 0x24 with the question mark and MB_OK (0) becomes 0x30 with the exclamation mark;
    // other button sets stay without an icon. Further bits, such as the default button, are kept.
    if ((nType & MB_ICONMASK) == 0)
    {
        switch (nType & MB_TYPEMASK)
        {
        case MB_OK:
        case MB_OKCANCEL:
            nType |= MB_ICONEXCLAMATION;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            nType |= MB_ICONQUESTION;
            break;
        default:
            break;
        }
    }
    // The second NULL means that no top window is disabled here, so nothing has to be enabled
    // again after the box closes.
    CWnd* pOwner = CWnd::GetSafeOwner(NULL, NULL);
    return ::MessageBox(pOwner != NULL ? pOwner->m_hWnd : NULL, lpszPrompt, AfxGetAppName(), nType);
}

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
        return pApp->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBox(NULL, lpszText, NULL, nType);
}

// Returns 0, which is no button's id, when the string resource cannot be loaded; no box appears
// then. A help id of -1 is replaced by the prompt's own id before it is handed to DoMessageBox.
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    if (!text.LoadString(nIDPrompt))
        return 0;
    if (nIDHelp == (UINT)-1)
        nIDHelp = nIDPrompt;
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
        return pApp->DoMessageBox(text, nType, nIDHelp);
    return ::MessageBox(NULL, text, NULL, nType);
}

// ---------------------------------------------------------------------------------------
// Profile

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    // Switches the profile methods from the private profile file to the registry. The profile name
    // is copied from the application name at this moment, so SetAppName must come first; a later
    // change of name does not move the settings.
    AfxFree(m_pszRegistryKey);
    m_pszRegistryKey = AfxDup(lpszRegistryKey);
    AfxFree(m_pszProfileName);
    m_pszProfileName = AfxDup(m_pszAppName);
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey)
{
    CString key;
    key.LoadString(nIDRegistryKey);
    SetRegistryKey(key);
}

// Opens HKEY_CURRENT_USER\Software\<registry key>\<profile name>, creating the last two levels as
// needed. Returns NULL when a name is missing or a level cannot be opened. The caller closes the
// returned key; the two upper handles are closed here, which does not affect the one below them.
HKEY CWinApp::GetAppRegistryKey()
{
    if (m_pszRegistryKey == NULL || m_pszProfileName == NULL)
        return NULL;
    HKEY hSoftKey = NULL, hCompanyKey = NULL, hAppKey = NULL;
    if (::RegOpenKeyEx(HKEY_CURRENT_USER, _T("Software"), 0, KEY_WRITE | KEY_READ, &hSoftKey) == ERROR_SUCCESS)
    {
        DWORD dw;
        if (::RegCreateKeyEx(hSoftKey, m_pszRegistryKey, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ,
                             NULL, &hCompanyKey, &dw) == ERROR_SUCCESS)
        {
            ::RegCreateKeyEx(hCompanyKey, m_pszProfileName, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ,
                             NULL, &hAppKey, &dw);
        }
    }
    if (hSoftKey != NULL)
        ::RegCloseKey(hSoftKey);
    if (hCompanyKey != NULL)
        ::RegCloseKey(hCompanyKey);
    return hAppKey;
}

// Opens the section below the application key and creates it if it is absent, so even a read
// leaves an empty section behind. The caller must close the key it gets.
HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection)
{
    if (lpszSection == NULL)
        return NULL;
    HKEY hAppKey = GetAppRegistryKey();
    if (hAppKey == NULL)
        return NULL;
    HKEY hSectionKey = NULL;
    DWORD dw;
    ::RegCreateKeyEx(hAppKey, lpszSection, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, NULL,
                     &hSectionKey, &dw);
    ::RegCloseKey(hAppKey);
    return hSectionKey;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    if (lpszSection == NULL || lpszEntry == NULL)
        return (UINT)nDefault;
    if (m_pszRegistryKey == NULL)
        return ::GetPrivateProfileInt(lpszSection, lpszEntry, nDefault, m_pszProfileName);

    HKEY hSecKey = GetSectionKey(lpszSection);
    if (hSecKey == NULL)
        return (UINT)nDefault;
    DWORD dwValue = 0, dwType = 0, dwCount = sizeof(DWORD);
    LONG lResult = ::RegQueryValueEx(hSecKey, lpszEntry, NULL, &dwType, (LPBYTE)&dwValue, &dwCount);
    ::RegCloseKey(hSecKey);
    // The value is accepted only as a REG_DWORD of full size. A string, or data too long for the
    // buffer, gives the default. A stored -1 comes back as 0xFFFFFFFF and is -1 again once the
    // caller casts it to int.
    if (lResult == ERROR_SUCCESS && dwType == REG_DWORD && dwCount == sizeof(DWORD))
        return (UINT)dwValue;
    return (UINT)nDefault;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    if (lpszSection == NULL || lpszEntry == NULL)
        return FALSE;
    if (m_pszRegistryKey == NULL)
    {
        // The longest int, -2147483648, takes 11 characters and a terminator, so 16 are enough.
        TCHAR szT[16];
        _snwprintf(szT, _countof(szT), L"%d", nValue);
        szT[_countof(szT) - 1] = 0;
        return ::WritePrivateProfileString(lpszSection, lpszEntry, szT, m_pszProfileName);
    }
    HKEY hSecKey = GetSectionKey(lpszSection);
    if (hSecKey == NULL)
        return FALSE;
    DWORD dwValue = (DWORD)nValue;
    LONG lResult = ::RegSetValueEx(hSecKey, lpszEntry, 0, REG_DWORD, (const BYTE*)&dwValue, sizeof(dwValue));
    ::RegCloseKey(hSecKey);
    return lResult == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
    CString strDefault(lpszDefault != NULL ? lpszDefault : _T(""));
    if (lpszSection == NULL || lpszEntry == NULL)
        return strDefault;

    if (m_pszRegistryKey == NULL)
    {
        // The file's reader gives no length: grow until the value is shorter than the buffer.
        CString value;
        // A result of nSize - 1 may mean that the text was cut off. With 256 characters a value of
        // 254 is accepted, while one of 255 is read again with 512. The sizes double up to
        // 0x100000; if the value does not fit even there, the default is returned.
        for (DWORD nSize = 256; nSize <= 0x100000; nSize *= 2)
        {
            DWORD nGot = ::GetPrivateProfileString(lpszSection, lpszEntry, strDefault, value.GetBuffer((int)nSize),
                                                   nSize, m_pszProfileName);
            if (nGot < nSize - 1)
            {
                value.ReleaseBuffer((int)nGot);
                return value;
            }
            value.ReleaseBuffer(0);
        }
        return strDefault;
    }

    HKEY hSecKey = GetSectionKey(lpszSection);
    if (hSecKey == NULL)
        return strDefault;
    CString value = strDefault;
    DWORD dwType = 0, dwCount = 0;
    // The first query asks for type and size alone. The text is fetched by a second one, and if
    // the value has grown in between, that query fails and the default is returned. A
    // REG_EXPAND_SZ value is returned with its variables unexpanded.
    LONG lResult = ::RegQueryValueEx(hSecKey, lpszEntry, NULL, &dwType, NULL, &dwCount);
    if (lResult == ERROR_SUCCESS && (dwType == REG_SZ || dwType == REG_EXPAND_SZ))
    {
        // The stored size is the registry's word, not a promise of a terminated string (or
        // of a whole number of characters).
        DWORD nChars = (dwCount + sizeof(TCHAR) - 1) / sizeof(TCHAR);
        // One character more than the data needs, for the terminator written below. For 7 stored
        // bytes nChars is 4, the buffer has 5 characters, nRead becomes 3 and p[3] ends the
        // string.
        LPTSTR p = value.GetBuffer((int)nChars + 1);
        DWORD dwRead = dwCount;
        lResult = ::RegQueryValueEx(hSecKey, lpszEntry, NULL, &dwType, (LPBYTE)p, &dwRead);
        if (lResult == ERROR_SUCCESS)
        {
            DWORD nRead = dwRead / sizeof(TCHAR);
            if (nRead > nChars)
                nRead = nChars;
            p[nRead] = 0;
            value.ReleaseBuffer();
        }
        else
        {
            value.ReleaseBuffer(0);
            value = strDefault;
        }
    }
    ::RegCloseKey(hSecKey);
    return value;
}

// NULL has a meaning at two levels, as in WritePrivateProfileString: without an entry name the
// whole section is deleted, without a value the entry is deleted.
BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    if (lpszSection == NULL)
        return FALSE;
    if (m_pszRegistryKey == NULL)
        return ::WritePrivateProfileString(lpszSection, lpszEntry, lpszValue, m_pszProfileName);

    LONG lResult;
    if (lpszEntry == NULL)
    {
        // Starts from the application key, because GetSectionKey would create the very section
        // that is to be removed. A section that is no longer there counts as deleted.
        HKEY hAppKey = GetAppRegistryKey();
        if (hAppKey == NULL)
            return FALSE;
        lResult = ::RegDeleteTree(hAppKey, lpszSection);
        if (lResult == ERROR_SUCCESS)
            lResult = ::RegDeleteKey(hAppKey, lpszSection);
        ::RegCloseKey(hAppKey);
        return lResult == ERROR_SUCCESS || lResult == ERROR_FILE_NOT_FOUND;
    }

    HKEY hSecKey = GetSectionKey(lpszSection);
    if (hSecKey == NULL)
        return FALSE;
    if (lpszValue == NULL)
    {
        lResult = ::RegDeleteValue(hSecKey, lpszEntry);
        if (lResult == ERROR_FILE_NOT_FOUND)
            lResult = ERROR_SUCCESS;
    }
    else
    {
        // The size is in bytes and includes the terminator: "abc" is stored as (3 + 1) * 2 = 8
        // bytes.
        lResult = ::RegSetValueEx(hSecKey, lpszEntry, 0, REG_SZ, (const BYTE*)lpszValue,
                                  (DWORD)((lstrlen(lpszValue) + 1) * sizeof(TCHAR)));
    }
    ::RegCloseKey(hSecKey);
    return lResult == ERROR_SUCCESS;
}

// Works with the registry alone and returns FALSE when no registry key is set. Both outputs are
// cleared before anything else can fail. On success the caller owns the array and frees it with
// delete[].
BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes)
{
    if (ppData == NULL || pBytes == NULL)
        return FALSE;
    *ppData = NULL;
    *pBytes = 0;
    if (lpszSection == NULL || lpszEntry == NULL || m_pszRegistryKey == NULL)
        return FALSE;

    HKEY hSecKey = GetSectionKey(lpszSection);
    if (hSecKey == NULL)
        return FALSE;
    DWORD dwType = 0, dwCount = 0;
    LONG lResult = ::RegQueryValueEx(hSecKey, lpszEntry, NULL, &dwType, NULL, &dwCount);
    BOOL bOk = FALSE;
    if (lResult == ERROR_SUCCESS && dwType == REG_BINARY)
    {
        // An empty value still gets a one-byte array, so success means a non-NULL pointer even
        // when the byte count is 0.
        LPBYTE pData = new (std::nothrow) BYTE[dwCount > 0 ? dwCount : 1];
        if (pData != NULL)
        {
            DWORD dwRead = dwCount;
            lResult = ::RegQueryValueEx(hSecKey, lpszEntry, NULL, &dwType, pData, &dwRead);
            if (lResult == ERROR_SUCCESS && dwRead <= dwCount)
            {
                *ppData = pData;
                *pBytes = dwRead;
                bOk = TRUE;
            }
            else
            {
                delete[] pData;
            }
        }
    }
    ::RegCloseKey(hSecKey);
    return bOk;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes)
{
    if (lpszSection == NULL || lpszEntry == NULL || m_pszRegistryKey == NULL)
        return FALSE;
    HKEY hSecKey = GetSectionKey(lpszSection);
    if (hSecKey == NULL)
        return FALSE;
    LONG lResult = ::RegSetValueEx(hSecKey, lpszEntry, 0, REG_BINARY, pData, nBytes);
    ::RegCloseKey(hSecKey);
    return lResult == ERROR_SUCCESS;
}

// Splits the process's command line by the system's quoting rules and passes the arguments on in
// order. Argument 0, the program name, is skipped. One leading dash or slash is removed, so "--x"
// arrives as the flag "-x". If the line cannot be split, rCmdInfo stays as it was.
void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == NULL)
        return;
    for (int i = 1; i < argc; i++)
    {
        const TCHAR* pszParam = argv[i];
        BOOL bFlag = FALSE;
        BOOL bLast = (i == argc - 1);
        if (pszParam[0] == '-' || pszParam[0] == '/')
        {
            bFlag = TRUE;
            ++pszParam;
        }
        rCmdInfo.ParseParam(pszParam, bFlag, bLast);
    }
    ::LocalFree(argv);
}

// ---------------------------------------------------------------------------------------
// Start-up

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow)
{
    // Ties the application object to the process and to the calling thread, so the object must be
    // registered first and this must run on the thread that will own the main window. Without an
    // application object the instance handle and the common controls are still set up.
    if (hInstance == NULL)
        hInstance = ::GetModuleHandle(NULL);
    AfxSetInstanceHandle(hInstance);

    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
    {
        pApp->m_hInstance = hInstance;
        pApp->m_lpCmdLine = lpCmdLine;
        pApp->m_nCmdShow = nCmdShow;
        pApp->m_nThreadID = ::GetCurrentThreadId();
        // GetCurrentThread returns a pseudo handle that means whichever thread uses it.
        // Duplicating gives a real handle that other threads can use and that the destructor can
        // close.
        if (pApp->m_hThread == NULL)
            ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &pApp->m_hThread, 0,
                              FALSE, DUPLICATE_SAME_ACCESS);
        AfxGetWinThreadState()->pCurrentThread = pApp;
    }
    AfxInitCommonControls();
    return TRUE;
}

void AFXAPI AfxWinTerm()
{
    AfxDeleteTempMaps();
}
