// Windows: handle maps, creation, the window procedure, message maps and command routing.

#include "afxwinimpl.h"
#include "afxcmn.h"
#include "afxmt.h"

#include <set>
#include <string>
#include <stdio.h>

// ---------------------------------------------------------------------------------------
// Handle maps

namespace
{

// The lasting wrappers of one kind of handle, found by handle and shared by all threads. The map
// does not own its objects: an entry is made by AfxAttachPermanent and has to be removed by
// AfxDetachPermanent before the object dies. Temporary wrappers are kept apart, in the state of
// the thread that made them.
struct PermanentMap
{
    // Held around each access to map, since windows of different threads share it.
    CCriticalSection lock;
    std::unordered_map<void*, CObject*> map;
};

// Never freed: static windows and GDI objects may be destroyed after any static map would be.
PermanentMap& GetPermanentMap(AfxHandleKind kind)
{
    // One map for each kind, so equal values of different handle types cannot be confused. The
    // language guarantees that the first call creates the array once, even when several threads
    // arrive together.
    static PermanentMap* maps = new PermanentMap[AfxHandleKindCount];
    return maps[kind];
}

// Points a wrapper at h (NULL: at nothing).
void SetWrapperHandle(AfxHandleKind kind, CObject* p, void* h)
{
    switch (kind)
    {
    case AfxHandleWnd: static_cast<CWnd*>(p)->m_hWnd = (HWND)h; break;
    // A device context wrapper has two handles, one for output and one for queries; they start out
    // the same and are cleared together.
    case AfxHandleDC: static_cast<CDC*>(p)->m_hDC = static_cast<CDC*>(p)->m_hAttribDC = (HDC)h; break;
    case AfxHandleGdi: static_cast<CGdiObject*>(p)->m_hObject = (HGDIOBJ)h; break;
    case AfxHandleMenu: static_cast<CMenu*>(p)->m_hMenu = (HMENU)h; break;
    case AfxHandleImageList: static_cast<CImageList*>(p)->m_hImageList = (HIMAGELIST)h; break;
    default: break;
    }
}

// Forgets the handle of a temporary wrapper so that deleting it leaves the object alone.
void DetachTemporary(AfxHandleKind kind, CObject* p)
{
    SetWrapperHandle(kind, p, NULL);
    if (kind == AfxHandleWnd)
        static_cast<CWnd*>(p)->m_pfnSuper = NULL;
}

// The state is reached through a plain pointer, valid for the whole life of the thread, so
// that destructors running at thread or process exit (static windows, fonts) can still use
// it; the reaper frees it when the thread ends.
thread_local AFX_WIN_THREAD_STATE* tAfxWinThreadState = NULL;

// Its destructor runs when the thread ends and frees the thread's state.
struct ThreadStateReaper
{
    // Has no work to do, but calling it matters: a thread_local object with a destructor is set up
    // when the thread first uses it, and only then is its destructor registered for the thread's
    // end.
    void Arm() {}
    ~ThreadStateReaper()
    {
        // The pointer stays set during the delete, because the destructors of temporary wrappers
        // may call AfxGetWinThreadState and would otherwise create a second state. It is cleared
        // afterwards so that later callers do not get freed memory.
        AFX_WIN_THREAD_STATE* pState = tAfxWinThreadState;
        delete pState;
        if (tAfxWinThreadState == pState)
            tAfxWinThreadState = NULL;
    }
};
thread_local ThreadStateReaper tAfxThreadStateReaper;

} // namespace

// Finds the object attached to h, or NULL. The lock covers the lookup and not the use of the
// result, so the object's lifetime remains the business of the code that owns it.
CObject* AfxLookupPermanent(AfxHandleKind kind, void* h)
{
    if (h == NULL)
        return NULL;
    PermanentMap& pm = GetPermanentMap(kind);
    CSingleLock guard(&pm.lock, TRUE);
    auto it = pm.map.find(h);
    return it != pm.map.end() ? it->second : NULL;
}

// Attaches hNew to pObject, where hHeld is the handle the object has now. Refused when the object
// already holds a handle or when hNew is NULL. The field is set while the lock is held, after the
// map has accepted the pair.
BOOL AfxAttachPermanent(AfxHandleKind kind, CObject* pObject, void* hHeld, void* hNew)
{
    if (hNew == NULL || hHeld != NULL)
        return FALSE;
    PermanentMap& pm = GetPermanentMap(kind);
    CSingleLock guard(&pm.lock, TRUE);
    auto result = pm.map.insert(std::make_pair(hNew, pObject));
    // The insert leaves an existing entry alone. If it names another object the call fails, so
    // that one handle has at most one permanent wrapper; if it names this object, the call
    // succeeds.
    if (!result.second && result.first->second != pObject)
        return FALSE;
    SetWrapperHandle(kind, pObject, hNew);
    return TRUE;
}

// Clears the wrapper and returns the handle, which the caller is then responsible for. It works
// for temporary wrappers as well, and that is why the entry is erased only when it belongs to this
// object: a temporary wrapper must not remove the permanent one of the same handle.
void* AfxDetachPermanent(AfxHandleKind kind, CObject* pObject, void* hHeld)
{
    SetWrapperHandle(kind, pObject, NULL);
    if (hHeld == NULL)
        return NULL;
    PermanentMap& pm = GetPermanentMap(kind);
    CSingleLock guard(&pm.lock, TRUE);
    auto it = pm.map.find(hHeld);
    if (it != pm.map.end() && it->second == pObject)
        pm.map.erase(it);
    return hHeld;
}

// Finds the wrapper for a handle in a fixed order: permanent, then this thread's temporary one,
// then a new temporary one made by pfnNew. Permanent comes first so that a handle attached later
// wins over an older temporary wrapper. A temporary result lasts until the thread's next clean-up
// and should not be stored.
CObject* AfxWrapHandle(AfxHandleKind kind, void* h, CObject* (*pfnNew)())
{
    if (h == NULL)
        return NULL;
    CObject* p = AfxLookupPermanent(kind, h);
    if (p == NULL)
        p = AfxLookupTemporary(kind, h);
    if (p == NULL)
    {
        p = pfnNew();
        SetWrapperHandle(kind, p, h);
        AfxSetTemporary(kind, h, p);
    }
    return p;
}

int AfxPermanentCount(AfxHandleKind kind)
{
    PermanentMap& pm = GetPermanentMap(kind);
    CSingleLock guard(&pm.lock, TRUE);
    return (int)pm.map.size();
}

CObject* AfxLookupTemporary(AfxHandleKind kind, void* h)
{
    // Temporary maps belong to the calling thread, so no lock is needed. It also means that two
    // threads get different temporary wrappers for the same handle.
    auto& temp = AfxGetWinThreadState()->temp[kind];
    auto it = temp.find(h);
    return it != temp.end() ? it->second : NULL;
}

void AfxSetTemporary(AfxHandleKind kind, void* h, CObject* pObject)
{
    AfxGetWinThreadState()->temp[kind][h] = pObject;
}

// Deletes the wrappers of one kind but not the system objects behind them, because DetachTemporary
// takes the handle away first. Pointers obtained from FromHandle for such wrappers are dead after
// this.
void AfxDeleteTempMap(AfxHandleKind kind)
{
    auto& temp = AfxGetWinThreadState()->temp[kind];
    // Swapped out first: a destructor that asks for a wrapper must not see the entries.
    std::unordered_map<void*, CObject*> doomed;
    doomed.swap(temp);
    for (auto& entry : doomed)
    {
        DetachTemporary(kind, entry.second);
        delete entry.second;
    }
}

void AfxDeleteTempMaps()
{
    for (int kind = 0; kind < AfxHandleKindCount; kind++)
        AfxDeleteTempMap((AfxHandleKind)kind);
}

int AFXAPI AfxGetPermanentWindowCount()
{
    return AfxPermanentCount(AfxHandleWnd);
}

int AFXAPI AfxGetPermanentObjectCount()
{
    int n = 0;
    for (int kind = 0; kind < AfxHandleKindCount; kind++)
        n += AfxPermanentCount((AfxHandleKind)kind);
    return n;
}

// Counts the calling thread's wrappers only, unlike the permanent counts, which cover the process.
int AFXAPI AfxGetTemporaryObjectCount()
{
    int n = 0;
    for (int kind = 0; kind < AfxHandleKindCount; kind++)
        n += (int)AfxGetWinThreadState()->temp[kind].size();
    return n;
}

// ---------------------------------------------------------------------------------------
// Thread state

AFX_WIN_THREAD_STATE::AFX_WIN_THREAD_STATE()
    : pCurrentThread(NULL), pWndInit(NULL), hWndInit(NULL), hHookCbt(NULL), nMsgLast(0)
{
    ZeroMemory(&lastSentMsg, sizeof(lastSentMsg));
    ZeroMemory(&msgCur, sizeof(msgCur));
    // Together with nMsgLast being 0 this makes the first mouse message differ from the remembered
    // one in AfxIsIdleMessage.
    ptCursorLast.x = ptCursorLast.y = -1;
}

// Runs from the reaper as the thread ends. It empties its own temp member in the same
// swap-then-delete way as AfxDeleteTempMap, and removes a creation hook that is still installed.
AFX_WIN_THREAD_STATE::~AFX_WIN_THREAD_STATE()
{
    for (int kind = 0; kind < AfxHandleKindCount; kind++)
    {
        std::unordered_map<void*, CObject*> doomed;
        doomed.swap(temp[kind]);
        for (auto& entry : doomed)
        {
            DetachTemporary((AfxHandleKind)kind, entry.second);
            delete entry.second;
        }
    }
    if (hHookCbt != NULL)
        UnhookWindowsHookEx(hHookCbt);
}

// Makes the thread's state on first use, so callers need not test the result. The pointer is
// stored before the reaper is armed; from then on the state is freed when the thread ends.
AFX_WIN_THREAD_STATE* AfxGetWinThreadState()
{
    AFX_WIN_THREAD_STATE* pState = tAfxWinThreadState;
    if (pState == NULL)
    {
        pState = new AFX_WIN_THREAD_STATE;
        tAfxWinThreadState = pState;
        tAfxThreadStateReaper.Arm();
    }
    return pState;
}

// Writes the exception's text to the debugger output and leaves the exception object to the
// caller, who deletes it. The text can have 511 characters; with the 37 of the prefix and the line
// feed that makes 549, which fits into the 600 of line.
void AfxReportHandlerException(CException* e)
{
    TCHAR text[512];
    text[0] = 0;
    if (!e->GetErrorMessage(text, _countof(text)))
        lstrcpyn(text, _T("unknown error"), _countof(text));
    TCHAR line[600];
    _snwprintf(line, _countof(line) - 1, L"afx: exception in a message handler: %ls\n", text);
    line[_countof(line) - 1] = 0;
    OutputDebugString(line);
}

// ---------------------------------------------------------------------------------------
// Creation hook

static LRESULT CALLBACK AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    // The system calls this hook for windows being created on this thread, before the new window
    // gets its first message. Attaching the object and replacing the window procedure at this
    // moment lets the object see the creation messages, WM_NCCREATE and WM_CREATE included.
    AFX_WIN_THREAD_STATE* pState = AfxGetWinThreadState();
    if (code == HCBT_CREATEWND && pState->pWndInit != NULL)
    {
        HWND hWnd = (HWND)wParam;
        // Input method windows are made by the system alongside ours; they are not ours.
        WCHAR szClass[16];
        if (GetClassNameW(hWnd, szClass, _countof(szClass)) == 0 || lstrcmpiW(szClass, L"IME") != 0)
        {
            // The pending object is taken out of the state before anything else happens. Windows
            // created in the course of this creation, such as children made in WM_CREATE, must not
            // be attached to it too, and AfxUnhookWindowCreate reads the empty field as success.
            CWnd* pWndInit = pState->pWndInit;
            pState->pWndInit = NULL;
            if (pWndInit->Attach(hWnd))
            {
                // Kept for CWnd::OnMeasureItem, which may be asked about a control that its parent
                // cannot find yet, and for CWnd::CreateEx, which checks it after a failure.
                pState->hWndInit = hWnd;
                // PreSubclassWindow runs with the handle attached but with the old procedure still
                // in place, so it can examine or change the window before messages come to the
                // object.
                pWndInit->PreSubclassWindow();
                WNDPROC oldWndProc = (WNDPROC)SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
                // If AfxWndProc was there already, m_pfnSuper stays NULL and default handling goes
                // to DefWindowProcW. Storing AfxWndProc as its own predecessor would make
                // DefWindowProc call itself without end.
                if (oldWndProc != AfxWndProc)
                    pWndInit->m_pfnSuper = oldWndProc;
            }
        }
    }
    return CallNextHookEx(pState->hHookCbt, code, wParam, lParam);
}

// Announces pWnd as the object for the next window this thread creates. There is one slot, so the
// call has to be followed directly by the creation and then by AfxUnhookWindowCreate. A nested
// creation finds the hook installed and uses it again. If the hook cannot be set, an exception is
// thrown and nothing is pending.
void AfxHookWindowCreate(CWnd* pWnd)
{
    AFX_WIN_THREAD_STATE* pState = AfxGetWinThreadState();
    if (pState->hHookCbt == NULL)
    {
        pState->hHookCbt = SetWindowsHookExW(WH_CBT, AfxCbtFilterHook, NULL, GetCurrentThreadId());
        if (pState->hHookCbt == NULL)
            AfxThrowMemoryException();
    }
    pState->pWndInit = pWnd;
    pState->hWndInit = NULL;
}

// Removes the hook and tells whether the announced object got its window. FALSE means that it was
// still waiting, so no window was attached and no WM_NCDESTROY will ever clean up after it. A
// nested creation may have removed the hook already, hence the test.
BOOL AfxUnhookWindowCreate()
{
    AFX_WIN_THREAD_STATE* pState = AfxGetWinThreadState();
    if (pState->hHookCbt != NULL)
    {
        UnhookWindowsHookEx(pState->hHookCbt);
        pState->hHookCbt = NULL;
    }
    if (pState->pWndInit != NULL)
    {
        pState->pWndInit = NULL;
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Window procedure

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // Delivers a message to an object and records it in lastSentMsg for the time of the call.
    // Default and the reflection methods read the message from there rather than from their
    // arguments.
    AFX_WIN_THREAD_STATE* pState = AfxGetWinThreadState();
    // Saved because handlers send further messages. If a WM_SIZE handler moves a child and then
    // calls Default, the record must again say WM_SIZE and not the last message of the nested
    // calls.
    MSG oldState = pState->lastSentMsg;
    pState->lastSentMsg.hwnd = hWnd;
    pState->lastSentMsg.message = nMsg;
    pState->lastSentMsg.wParam = wParam;
    pState->lastSentMsg.lParam = lParam;

    LRESULT lResult = 0;
    try
    {
        lResult = pWnd->WindowProc(nMsg, wParam, lParam);
    }
    catch (CException* e)
    {
        // The exception must not travel through the system's own frames that called the window
        // procedure. The result is 0, except that WM_CREATE gives -1, which tells the system to
        // abandon the creation.
        AfxReportHandlerException(e);
        e->Delete();
        lResult = (nMsg == WM_CREATE) ? -1 : 0;
    }

    // WM_NCDESTROY is the last message a window gets. The handle is compared because a handler may
    // have detached the object, or given it another window, in the meantime.
    if (nMsg == WM_NCDESTROY && pWnd->m_hWnd == hWnd)
    {
        // The window is gone: the thread's main window ends its message loop, and the
        // object lets go of the handle before PostNcDestroy (which may delete it).
        CWinThread* pThread = AfxGetThread();
        if (pThread != NULL)
        {
            // This applies to the main window of the current thread, be it the application or
            // another thread with windows of its own.
            if (pThread->m_pMainWnd == pWnd)
            {
                pThread->m_pMainWnd = NULL;
                AfxPostQuitMessage(0);
            }
            if (pThread->m_pActiveWnd == pWnd)
                pThread->m_pActiveWnd = NULL;
        }
        // The earlier procedure is put back only while ours is still on top. If other code has
        // subclassed the window since, overwriting would cut that code off.
        if (pWnd->m_pfnSuper != NULL && (WNDPROC)GetWindowLongPtrW(hWnd, GWLP_WNDPROC) == AfxWndProc)
            SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)pWnd->m_pfnSuper);
        pWnd->m_pfnSuper = NULL;
        pWnd->Detach();
        // The record is restored before PostNcDestroy because that call may delete the object;
        // after it just the local result is used.
        pState->lastSentMsg = oldState;
        pWnd->PostNcDestroy();
        return lResult;
    }

    pState->lastSentMsg = oldState;
    return lResult;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // Temporary wrappers do not receive messages, so only the permanent map is asked. A window
    // that keeps this procedure after its object has been detached is served by DefWindowProcW
    // from then on.
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd == NULL || pWnd->m_hWnd != hWnd)
        return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------
// Command targets

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget() {}
CCmdTarget::~CCmdTarget() {}

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap()
{
    // The root of the message map chain: an end mark as its single entry and no base map, so
    // FindMessageEntry stops after it.
    static const AFX_MSGMAP_ENTRY _messageEntries[] = { { 0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0 } };
    static const AFX_MSGMAP messageMap = { NULL, &_messageEntries[0] };
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

// Searches from the most derived class towards the base and returns the first match, so a derived
// entry hides a base entry for the same message, code and id. Plain window messages are looked up
// with code and id 0. The id range includes both ends: an entry for 100 to 109 matches 109 and not
// 110.
const AFX_MSGMAP_ENTRY* PASCAL CCmdTarget::FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID)
{
    for (; pMap != NULL; pMap = pMap->pfnGetBaseMap != NULL ? pMap->pfnGetBaseMap() : NULL)
    {
        for (const AFX_MSGMAP_ENTRY* lpEntry = pMap->lpEntries; lpEntry->nSig != AfxSig_end; lpEntry++)
        {
            // An entry for a registered message. Its number is known only at run time, so nSig
            // holds the address of the variable with the number instead of a signature. The entry
            // is therefore skipped by the ordinary comparison.
            if (lpEntry->nMessage == 0xC000)
            {
                if (nMsg >= 0xC000 && nCode == 0 && *(const UINT*)lpEntry->nSig == nMsg)
                    return lpEntry;
                continue;
            }
            if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode && nID >= lpEntry->nID && nID <= lpEntry->nLastID)
                return lpEntry;
        }
    }
    return NULL;
}

static BOOL AfxDispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra, UINT_PTR nSig)
{
    // Calls a command, update or notification handler through the type that its signature stands
    // for; entry and method must agree, as the casts check nothing. Handlers without a result
    // count as having handled the command. Those that return BOOL can return FALSE, and the caller
    // then treats the command as not handled.
    BOOL bResult = TRUE;
    switch (nSig)
    {
    case AfxSigCmd_v:
        (pTarget->*pfn)();
        break;
    case AfxSigCmd_w:
        (pTarget->*reinterpret_cast<void (CCmdTarget::*)(UINT)>(pfn))(nID);
        break;
    case AfxSigCmd_b:
        bResult = (pTarget->*reinterpret_cast<BOOL (CCmdTarget::*)()>(pfn))();
        break;
    case AfxSigCmd_bw:
        bResult = (pTarget->*reinterpret_cast<BOOL (CCmdTarget::*)(UINT)>(pfn))(nID);
        break;
    case AfxSigCmdUI:
    {
        CCmdUI* pCmdUI = (CCmdUI*)pExtra;
        if (pCmdUI == NULL)
            return FALSE;
        // The handler may set m_bContinueRouting to pass the request on. The flag is cleared
        // before the call so that an old value does not count, turned into the result, and cleared
        // again for the next target.
        pCmdUI->m_bContinueRouting = FALSE;
        (pTarget->*reinterpret_cast<void (CCmdTarget::*)(CCmdUI*)>(pfn))(pCmdUI);
        bResult = !pCmdUI->m_bContinueRouting;
        pCmdUI->m_bContinueRouting = FALSE;
        break;
    }
    case AfxSigNotify_v:
    case AfxSigNotify_b:
    case AfxSigNotify_wv:
    case AfxSigNotify_wb:
    {
        AFX_NOTIFY* pNotify = (AFX_NOTIFY*)pExtra;
        if (pNotify == NULL)
            return FALSE;
        // Gives the handler something to write to when the caller does not want the result.
        LRESULT dummy = 0;
        LRESULT* pResult = pNotify->pResult != NULL ? pNotify->pResult : &dummy;
        if (nSig == AfxSigNotify_v)
            (pTarget->*reinterpret_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(pNotify->pNMHDR, pResult);
        else if (nSig == AfxSigNotify_b)
            bResult = (pTarget->*reinterpret_cast<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(pNotify->pNMHDR, pResult);
        else if (nSig == AfxSigNotify_wv)
            (pTarget->*reinterpret_cast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, pNotify->pNMHDR, pResult);
        else
            bResult = (pTarget->*reinterpret_cast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, pNotify->pNMHDR, pResult);
        break;
    }
    default:
        (void)nCode;
        return FALSE;
    }
    return bResult;
}

// Looks a command up in this object's own message map; overrides extend the route to further
// targets. With pHandlerInfo the method just reports which handler would run, without calling it.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    UINT nMsg = 0;
    UINT nLookupCode = (UINT)nCode;
    // nCode normally carries two values, the notification code in the low word and the message in
    // the high word, where 0 stands for WM_COMMAND. NM_CLICK (-2) sent by CWnd::OnNotify has the
    // low word 0xFFFE and the high word WM_NOTIFY. The update code is a single value and is
    // therefore not split.
    if ((UINT)nCode != CN_UPDATE_COMMAND_UI)
    {
        nMsg = HIWORD(nCode);
        nLookupCode = LOWORD(nCode);
    }
    if (nMsg == 0)
        nMsg = WM_COMMAND;

    const AFX_MSGMAP_ENTRY* lpEntry = FindMessageEntry(GetMessageMap(), nMsg, nLookupCode, nID);
    // A registered message entry keeps an address in nSig, which must not be used as a signature
    // in the dispatch below.
    if (lpEntry == NULL || lpEntry->nMessage == 0xC000)
        return FALSE;
    if (pHandlerInfo != NULL)
    {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = lpEntry->pfn;
        return TRUE;
    }
    return AfxDispatchCmdMsg(this, nID, nCode, lpEntry->pfn, pExtra, lpEntry->nSig);
}

// Sets the shape at once and keeps no count, so nested calls do not add up: one EndWaitCursor
// brings the arrow back. A window that sets its cursor on the next mouse move replaces it as well,
// and RestoreWaitCursor can then be used to show it again.
void CCmdTarget::BeginWaitCursor()
{
    ::SetCursor(::LoadCursor(NULL, IDC_WAIT));
}

void CCmdTarget::EndWaitCursor()
{
    ::SetCursor(::LoadCursor(NULL, IDC_ARROW));
}

void CCmdTarget::RestoreWaitCursor()
{
    BeginWaitCursor();
}

// ---------------------------------------------------------------------------------------
// Command update

CCmdUI::CCmdUI()
    : m_nID(0), m_nIndex(0), m_pMenu(NULL), m_pSubMenu(NULL), m_pOther(NULL), m_bEnableChanged(FALSE),
      m_bContinueRouting(FALSE), m_nIndexMax(0), m_pParentMenu(NULL)
{
}

// Applies the state to a menu item or to a control. m_bEnableChanged tells DoUpdate that a handler
// has decided, so that it does not apply its own rule afterwards. An item that opens a sub-menu
// returns early and does not set it.
void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu != NULL)
    {
        // A pop-up follows its first item's state only when asked for directly.
        if (m_pSubMenu != NULL)
            return;
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    }
    else if (m_pOther != NULL)
    {
        // The focus moves to the next tab stop before the control is disabled, because a disabled
        // window with the focus would leave the keyboard without effect. If there is no other tab
        // stop the focus stays.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd)
        {
            HWND hParent = ::GetParent(m_pOther->m_hWnd);
            HWND hNext = hParent != NULL ? ::GetNextDlgTabItem(hParent, m_pOther->m_hWnd, FALSE) : NULL;
            if (hNext != NULL && hNext != m_pOther->m_hWnd)
                ::SetFocus(hNext);
        }
        m_pOther->EnableWindow(bOn);
    }
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu != NULL)
    {
        if (m_pSubMenu != NULL)
            return;
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    }
    else if (m_pOther != NULL)
    {
        // A control is asked first whether it is a button, so that BM_SETCHECK is not sent to
        // other kinds of control.
        if (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON)
            m_pOther->SendMessage(BM_SETCHECK, nCheck);
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pMenu != NULL)
    {
        if (m_pSubMenu != NULL)
            return;
        // The item's type is read and written back with the radio mark added, so its other type
        // bits survive. This only chooses the look of the mark; SetCheck below turns it on or off.
        MENUITEMINFO info;
        ZeroMemory(&info, sizeof(info));
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE;
        if (::GetMenuItemInfo(m_pMenu->m_hMenu, m_nIndex, TRUE, &info))
        {
            info.fType |= MFT_RADIOCHECK;
            ::SetMenuItemInfo(m_pMenu->m_hMenu, m_nIndex, TRUE, &info);
        }
    }
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    if (lpszText == NULL)
        lpszText = _T("");
    if (m_pMenu != NULL)
    {
        if (m_pSubMenu != NULL)
            return;
        // The item is rebuilt as a text item but keeps its checked and greyed state. The masked
        // bits are those of its old type, and 0xFF00 is the part where GetMenuState puts the
        // number of items of a sub-menu. The id is passed again because ModifyMenu replaces it.
        UINT nState = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        nState &= ~(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_POPUP | 0xFF00);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | nState, m_nID, lpszText);
    }
    else if (m_pOther != NULL)
    {
        m_pOther->SetWindowText(lpszText);
    }
}

// Sends the update request along the command route. Items without a usable id, 0 or a low word of
// 0xFFFF, are reported as done without asking.
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (pTarget == NULL || m_nID == 0 || LOWORD(m_nID) == 0xFFFF)
        return TRUE;

    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, NULL);
    // No handler called Enable, so the item is judged by whether its command could be carried out:
    // the route is asked for a CN_COMMAND handler without running it, and the item is greyed if
    // there is none.
    if (bDisableIfNoHndler && !m_bEnableChanged)
    {
        AFX_CMDHANDLERINFO info;
        info.pTarget = NULL;
        info.pmf = NULL;
        BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(bHandler);
    }
    return bResult;
}

// Updates the items of one pop-up menu, normally just before it appears. One CCmdUI object is used
// for the whole pass, so m_nID, m_nIndex and m_pSubMenu have to be right for each item before
// DoUpdate is called.
void AFXAPI AfxUpdateMenuCmdUI(CCmdTarget* pTarget, CMenu* pPopupMenu, BOOL bDisableIfNoHndler)
{
    if (pTarget == NULL || pPopupMenu == NULL || pPopupMenu->m_hMenu == NULL)
        return;

    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++)
    {
        state.m_nID = pPopupMenu->GetMenuItemID(state.m_nIndex);
        if (state.m_nID == 0)
            continue;   // separator

        if (state.m_nID == (UINT)-1)
        {
            // A sub-menu is routed by its first item; it is never disabled for want of a handler.
            state.m_pSubMenu = pPopupMenu->GetSubMenu(state.m_nIndex);
            // The condition also stores the first item's id in m_nID. A sub-menu that is empty, or
            // starts with a separator or another sub-menu, has no id to route by and is skipped.
            if (state.m_pSubMenu == NULL || (state.m_nID = state.m_pSubMenu->GetMenuItemID(0)) == 0 ||
                state.m_nID == (UINT)-1)
            {
                state.m_pSubMenu = NULL;
                continue;
            }
            state.DoUpdate(pTarget, FALSE);
            state.m_pSubMenu = NULL;
        }
        else
        {
            state.m_pSubMenu = NULL;
            // Ids from 0xF000 up are the system menu's commands. They are carried out by the
            // system without a handler in a message map, so the lack of one must not grey them.
            state.DoUpdate(pTarget, bDisableIfNoHndler && state.m_nID < 0xF000);
        }

        // A handler may have added or removed items.
        UINT nCount = pPopupMenu->GetMenuItemCount();
        // Steps back by the number of items removed, so that none is passed over. If item 4 of 10
        // removes itself, the index becomes 3 and the loop goes on at 4, where the following item
        // now is. The inner loop moves past items that still have the id just handled.
        if (nCount < state.m_nIndexMax)
        {
            state.m_nIndex -= (state.m_nIndexMax - nCount);
            while (state.m_nIndex < nCount && pPopupMenu->GetMenuItemID(state.m_nIndex) == state.m_nID)
                state.m_nIndex++;
        }
        state.m_nIndexMax = nCount;
    }
}

namespace
{
// Tells OnCommand whether an update handler disabled a command.
class CTestCmdUI : public CCmdUI
{
public:
    // Starts enabled, so a command without an update handler is let through.
    CTestCmdUI() : m_bEnabled(TRUE) {}
    // Records the decision instead of changing a menu or control. The other setters are emptied
    // too, since this object stands for no visible item.
    virtual void Enable(BOOL bOn) { m_bEnabled = bOn; m_bEnableChanged = TRUE; }
    virtual void SetCheck(int) {}
    virtual void SetRadio(BOOL) {}
    virtual void SetText(LPCTSTR) {}
    BOOL m_bEnabled;
};
} // namespace

// ---------------------------------------------------------------------------------------
// CWnd: handle map and creation

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
// These constants wrap the special handle values of SetWindowPos and not real windows. They are
// never entered in the permanent map, so their destructors do not try to destroy anything.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::CWnd() : m_hWnd(NULL), m_nFlags(0), m_pfnSuper(NULL), m_nModalResult(0) {}

// Stores the handle without attaching it, so such an object gets no messages and does not destroy
// the window when it goes away.
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd), m_nFlags(0), m_pfnSuper(NULL), m_nModalResult(0) {}

// By the time this runs the derived parts are gone, so the messages of the destruction reach
// CWnd's own handlers and the empty CWnd::PostNcDestroy, which does not delete the object again. A
// derived class that needs its own OnDestroy should destroy the window earlier.
CWnd::~CWnd()
{
    // A window must not outlive its object: its messages would reach freed memory. When it
    // cannot be destroyed (another thread's window), it at least stops reaching this object.
    if (m_hWnd != NULL && AfxLookupPermanent(AfxHandleWnd, m_hWnd) == this && !DestroyWindow())
        Detach();
}

HWND CWnd::GetSafeHwnd() const
{
    // Callers use this on NULL pointers; keep the test out of the optimiser's reach.
    const CWnd* volatile self = this;
    return self == NULL ? NULL : self->m_hWnd;
}

CWnd* PASCAL CWnd::FromHandle(HWND hWnd)
{
    return AfxFromHandle<CWnd>(AfxHandleWnd, hWnd);
}

// Returns an attached object or NULL and makes no wrapper. Code that has to reach the real C++
// object, such as AfxWndProc and the reflection methods, uses this one instead of FromHandle.
CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd)
{
    return (CWnd*)AfxLookupPermanent(AfxHandleWnd, hWnd);
}

void PASCAL CWnd::DeleteTempMap()
{
    AfxDeleteTempMap(AfxHandleWnd);
}

BOOL CWnd::Attach(HWND hWndNew)
{
    return AfxAttachPermanent(AfxHandleWnd, this, m_hWnd, hWndNew);
}

HWND CWnd::Detach()
{
    return (HWND)AfxDetachPermanent(AfxHandleWnd, this, m_hWnd);
}

// Takes over an existing window in the same order as the creation hook: attach, PreSubclassWindow,
// then the procedure. Fails without changing the window when the object already has a window or
// when the window belongs to another object.
BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    WNDPROC oldWndProc = (WNDPROC)SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
    if (oldWndProc != AfxWndProc)
        m_pfnSuper = oldWndProc;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND hWndControl = ::GetDlgItem(pParent->GetSafeHwnd(), nID);
    return hWndControl != NULL && SubclassWindow(hWndControl);
}

// Undoes SubclassWindow and returns the window alive. If there was no earlier procedure,
// AfxWndProc stays installed and serves the detached window through DefWindowProcW.
HWND CWnd::UnsubclassWindow()
{
    if (m_hWnd != NULL && m_pfnSuper != NULL)
        SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = NULL;
    return Detach();
}

// The last chance to change the creation parameters; CreateEx uses what is in cs afterwards. A
// missing class name is replaced by a registered default class with an arrow cursor and no
// background brush. Returning FALSE stops the creation.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (cs.lpszClass == NULL)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(NULL, IDC_ARROW));
    return TRUE;
}

void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    // Child windows as a rule; a pop-up asked for explicitly stays one.
    if ((dwStyle & WS_POPUP) == 0)
        dwStyle |= WS_CHILD;
    // The rectangle's corners become position and size: (10, 20, 110, 70) gives a window of 100 by
    // 50 at (10, 20). The control id travels in the menu handle argument, as the system expects
    // for child windows.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), (HMENU)(UINT_PTR)nID, (LPVOID)pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), (HMENU)(UINT_PTR)nID, lpParam);
}

// The other creation methods end here. On failure PostNcDestroy has normally been called, so an
// object that deletes itself there is gone once this returns FALSE. The exception is the early
// return for an object that already has a window.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd != NULL)
        return FALSE;

    CREATESTRUCT cs;
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;

    if (!PreCreateWindow(cs))
    {
        // No window will send WM_NCDESTROY, so the clean-up is called by hand for objects that
        // rely on it to delete themselves.
        PostNcDestroy();
        return FALSE;
    }
    // Code written for the device passes control ids to top-level windows, which have no
    // menus there; the desktop would reject the id as a menu handle.
    if ((cs.style & WS_CHILD) == 0 && cs.hMenu != NULL && !::IsMenu(cs.hMenu))
        cs.hMenu = NULL;

    // The hook has to surround the creation closely, as it attaches this object to the next window
    // made on the thread. It is removed right afterwards, whether the creation worked or not.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                 cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    HWND hWndAttached = AfxGetWinThreadState()->hWndInit;
    if (!AfxUnhookWindowCreate())
    {
        PostNcDestroy();   // never attached: clean up as a destroyed window would
        return FALSE;
    }
    if (hWnd == NULL)
    {
        // Normally WM_NCDESTROY has detached (and maybe deleted) the object; when the
        // system gave up before that message, let go of the dead handle here.
        if (hWndAttached != NULL && AfxLookupPermanent(AfxHandleWnd, hWndAttached) == this)
        {
            Detach();
            PostNcDestroy();
        }
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    HWND hWnd = m_hWnd;
    if (hWnd == NULL)
        return FALSE;
    // Found out before the call, since this object may no longer exist after it. The comparison
    // below uses just the locals; m_hWnd is touched only for a wrapper that the map did not own.
    BOOL bPermanent = AfxLookupPermanent(AfxHandleWnd, hWnd) == this;
    BOOL bResult = ::DestroyWindow(hWnd);
    // A permanent object may have been deleted by PostNcDestroy; only a wrapper that the
    // map does not own forgets its handle here.
    if (!bPermanent && bResult)
        m_hWnd = NULL;
    return bResult;
}

// ---------------------------------------------------------------------------------------
// CWnd: message handling

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A message goes to the message map first. If no handler took it, it goes to the procedure
    // that the window had before, or to the system.
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

LRESULT CWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper != NULL)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, nMsg, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, nMsg, wParam, lParam);
}

// Repeats the message being handled with its original parameters. A handler that passes changed
// arguments to its base class therefore does not change what the system sees; for that it must
// call DefWindowProc itself. It is meaningful only while a message is being delivered, as
// lastSentMsg is restored afterwards.
LRESULT CWnd::Default()
{
    const MSG& msg = AfxGetWinThreadState()->lastSentMsg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

// Finds the handler for a message and unpacks the parameters for it. FALSE means not handled, so
// WindowProc goes on to default handling; *pResult has a meaning only with TRUE.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;

    // Commands and notifications are looked up by id and code and may travel through several
    // targets, so they leave for OnCommand and OnNotify before the plain lookup.
    if (message == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        lResult = 1;
        if (pResult != NULL)
            *pResult = lResult;
        return TRUE;
    }
    if (message == WM_NOTIFY)
    {
        NMHDR* pNMHDR = (NMHDR*)lParam;
        if (pNMHDR == NULL || pNMHDR->hwndFrom == NULL || !OnNotify(wParam, lParam, &lResult))
            return FALSE;
        if (pResult != NULL)
            *pResult = lResult;
        return TRUE;
    }

    UINT nLookup = message;
    UINT nCtlType = 0;
    // The separate colour messages are folded into one WM_CTLCOLOR entry, and the distance from
    // the first becomes the control type: WM_CTLCOLOREDIT (0x133) minus WM_CTLCOLORMSGBOX (0x132)
    // is 1, which is CTLCOLOR_EDIT.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
    {
        nLookup = WM_CTLCOLOR;
        nCtlType = message - WM_CTLCOLORMSGBOX;
    }

    const AFX_MSGMAP_ENTRY* lpEntry = FindMessageEntry(GetMessageMap(), nLookup, 0, 0);
    if (lpEntry == NULL)
        return FALSE;

    // The stored pointer has a general type. AFX_CALL casts it back to the handler's real type, so
    // each case below must match the method type that its signature stands for. Where a case sets
    // no lResult, 0 is returned.
    AFX_PMSGW pfn = static_cast<AFX_PMSGW>(lpEntry->pfn);
#define AFX_CALL(type, ...) (this->*reinterpret_cast<type>(pfn))(__VA_ARGS__)

    // For a registered message nSig is an address, so the signature is fixed: both raw parameters
    // in, an LRESULT out.
    UINT_PTR nSig = lpEntry->nMessage == 0xC000 ? (UINT_PTR)AfxSig_lwl : lpEntry->nSig;
    switch (nSig)
    {
    case AfxSig_vv:
        AFX_CALL(void (CWnd::*)());
        break;
    case AfxSig_is:
        lResult = AFX_CALL(int (CWnd::*)(LPCREATESTRUCT), (LPCREATESTRUCT)lParam);
        break;
    case AfxSig_bs:
        lResult = AFX_CALL(BOOL (CWnd::*)(LPCREATESTRUCT), (LPCREATESTRUCT)lParam);
        break;
    case AfxSig_vwii:
        AFX_CALL(void (CWnd::*)(UINT, int, int), (UINT)wParam, (int)LOWORD(lParam), (int)HIWORD(lParam));
        break;
    case AfxSig_vii:
        // Positions are signed, so the words are widened through short: 0xFFF6 becomes -10. The
        // sizes in the case above are taken as unsigned.
        AFX_CALL(void (CWnd::*)(int, int), (int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
        break;
    case AfxSig_bD:
        lResult = AFX_CALL(BOOL (CWnd::*)(CDC*), CDC::FromHandle((HDC)wParam));
        break;
    case AfxSig_vW:
        // The system passes the window that gains the capture in lParam, while the other messages
        // of this shape carry their window in wParam.
        AFX_CALL(void (CWnd::*)(CWnd*), CWnd::FromHandle(message == WM_CAPTURECHANGED ? (HWND)lParam : (HWND)wParam));
        break;
    case AfxSig_vptr:
        AFX_CALL(void (CWnd::*)(UINT_PTR), (UINT_PTR)wParam);
        break;
    case AfxSig_vb:
        AFX_CALL(void (CWnd::*)(BOOL), (BOOL)wParam);
        break;
    case AfxSig_vwww:
        AFX_CALL(void (CWnd::*)(UINT, UINT, UINT), (UINT)wParam, (UINT)LOWORD(lParam), (UINT)HIWORD(lParam));
        break;
    case AfxSig_vwp:
        AFX_CALL(void (CWnd::*)(UINT, CPoint), (UINT)wParam, CPoint(lParam));
        break;
    case AfxSig_vMwb:
        AFX_CALL(void (CWnd::*)(CMenu*, UINT, BOOL), CMenu::FromHandle((HMENU)wParam), (UINT)LOWORD(lParam), (BOOL)HIWORD(lParam));
        break;
    case AfxSig_vws:
        AFX_CALL(void (CWnd::*)(UINT, LPCTSTR), (UINT)wParam, (LPCTSTR)lParam);
        break;
    case AfxSig_hDWw:
        lResult = (LRESULT)AFX_CALL(HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), CDC::FromHandle((HDC)wParam),
                                    CWnd::FromHandle((HWND)lParam), nCtlType);
        break;
    case AfxSig_hDw:
    {
        // Reflected: a NULL brush means the child does not colour itself.
        AFX_CTLCOLOR* pCtl = (AFX_CTLCOLOR*)lParam;
        HBRUSH hbr = AFX_CALL(HBRUSH (CWnd::*)(CDC*, UINT), CDC::FromHandle(pCtl->hDC), pCtl->nCtlType);
        if (hbr == NULL)
            return FALSE;
        lResult = (LRESULT)hbr;
        break;
    }
    case AfxSig_vOWNER_DRAW:
        AFX_CALL(void (CWnd::*)(int, LPDRAWITEMSTRUCT), (int)wParam, (LPDRAWITEMSTRUCT)lParam);
        // These handlers return nothing, but the system expects TRUE for a processed owner-draw
        // message.
        lResult = TRUE;
        break;
    case AfxSig_vOWNER_MEASURE:
        AFX_CALL(void (CWnd::*)(int, LPMEASUREITEMSTRUCT), (int)wParam, (LPMEASUREITEMSTRUCT)lParam);
        lResult = TRUE;
        break;
    case AfxSig_vOWNER_DELETE:
        AFX_CALL(void (CWnd::*)(int, LPDELETEITEMSTRUCT), (int)wParam, (LPDELETEITEMSTRUCT)lParam);
        lResult = TRUE;
        break;
    case AfxSig_iOWNER_COMPARE:
        lResult = AFX_CALL(int (CWnd::*)(int, LPCOMPAREITEMSTRUCT), (int)wParam, (LPCOMPAREITEMSTRUCT)lParam);
        break;
    case AfxSig_vDRAW:
        AFX_CALL(void (CWnd::*)(LPDRAWITEMSTRUCT), (LPDRAWITEMSTRUCT)lParam);
        lResult = TRUE;
        break;
    case AfxSig_vMEASURE:
        AFX_CALL(void (CWnd::*)(LPMEASUREITEMSTRUCT), (LPMEASUREITEMSTRUCT)lParam);
        lResult = TRUE;
        break;
    case AfxSig_vDELETE:
        AFX_CALL(void (CWnd::*)(LPDELETEITEMSTRUCT), (LPDELETEITEMSTRUCT)lParam);
        lResult = TRUE;
        break;
    case AfxSig_iCOMPARE:
        lResult = AFX_CALL(int (CWnd::*)(LPCOMPAREITEMSTRUCT), (LPCOMPAREITEMSTRUCT)lParam);
        break;
    case AfxSig_lwl:
        lResult = AFX_CALL(LRESULT (CWnd::*)(WPARAM, LPARAM), wParam, lParam);
        break;
    case AfxSig_vwwS:
        AFX_CALL(void (CWnd::*)(UINT, UINT, CScrollBar*), (UINT)LOWORD(wParam), (UINT)HIWORD(wParam),
                 (CScrollBar*)CWnd::FromHandle((HWND)lParam));
        break;
    case AfxSig_vww:
        AFX_CALL(void (CWnd::*)(UINT, UINT), (UINT)LOWORD(wParam), (UINT)HIWORD(wParam));
        break;
    case AfxSig_vwWb:
        AFX_CALL(void (CWnd::*)(UINT, CWnd*, BOOL), (UINT)LOWORD(wParam), CWnd::FromHandle((HWND)lParam), (BOOL)HIWORD(wParam));
        break;
    case AfxSig_vbw:
        AFX_CALL(void (CWnd::*)(BOOL, UINT), (BOOL)wParam, (UINT)lParam);
        break;
    case AfxSig_wv:
        lResult = AFX_CALL(UINT (CWnd::*)());
        break;
    case AfxSig_vwl:
        AFX_CALL(void (CWnd::*)(UINT, LPARAM), (UINT)wParam, lParam);
        break;
    case AfxSig_vWp:
        AFX_CALL(void (CWnd::*)(CWnd*, CPoint), CWnd::FromHandle((HWND)wParam), CPoint(lParam));
        break;
    case AfxSig_bWww:
        lResult = AFX_CALL(BOOL (CWnd::*)(CWnd*, UINT, UINT), CWnd::FromHandle((HWND)wParam), (UINT)LOWORD(lParam), (UINT)HIWORD(lParam));
        break;
    case AfxSig_bwsp:
    {
        CPoint pt(lParam);
        // The wheel's turn is signed: a high word of 0xFF88 is -120, one notch towards the user.
        lResult = AFX_CALL(BOOL (CWnd::*)(UINT, short, CPoint), (UINT)LOWORD(wParam), (short)HIWORD(wParam), pt);
        break;
    }
    case AfxSig_vPOS:
        AFX_CALL(void (CWnd::*)(WINDOWPOS*), (WINDOWPOS*)lParam);
        break;
    case AfxSig_vbdw:
        AFX_CALL(void (CWnd::*)(BOOL, DWORD), (BOOL)wParam, (DWORD)lParam);
        break;
    case AfxSig_vMMI:
        AFX_CALL(void (CWnd::*)(MINMAXINFO*), (MINMAXINFO*)lParam);
        break;
    case AfxSig_iWww:
        lResult = AFX_CALL(int (CWnd::*)(CWnd*, UINT, UINT), CWnd::FromHandle((HWND)wParam), (UINT)LOWORD(lParam), (UINT)HIWORD(lParam));
        break;
    case AfxSig_lp:
        lResult = AFX_CALL(LRESULT (CWnd::*)(CPoint), CPoint(lParam));
        break;
    case AfxSig_vwwM:
        AFX_CALL(void (CWnd::*)(UINT, UINT, HMENU), (UINT)LOWORD(wParam), (UINT)HIWORD(wParam), (HMENU)lParam);
        break;
    // An unknown signature counts as not handled, and the message gets default handling.
    default:
        return FALSE;
    }
#undef AFX_CALL

    if (pResult != NULL)
        *pResult = lResult;
    return TRUE;
}

// Handles WM_COMMAND from a menu or accelerator, where lParam is 0, and from a control, where it
// is the control's handle. TRUE means the command needs no further handling, which includes the
// case that it was refused.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = (HWND)lParam;
    int nCode = HIWORD(wParam);

    if (hWndCtrl == NULL)
    {
        // A menu item, soft key or accelerator: refused while its update handler disables it.
        if (nID == 0)
            return FALSE;
        // The test object starts enabled and takes the place of a menu item on the update route.
        // This keeps an accelerator from running a command whose menu item would be grey. TRUE is
        // returned for a disabled command so that default handling does not see it either.
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, NULL);
        if (!state.m_bEnabled)
            return TRUE;
        // The high word is 0 for a menu and 1 for an accelerator; both become CN_COMMAND so that
        // one map entry serves them.
        nCode = CN_COMMAND;
    }
    else
    {
        // The control gets first go at its own notification.
        if (ReflectLastMsg(hWndCtrl))
            return TRUE;
        if (nID == 0)
            return FALSE;
    }
    return OnCmdMsg(nID, nCode, NULL, NULL);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = (NMHDR*)lParam;
    HWND hWndCtrl = pNMHDR->hwndFrom;
    UINT nID = (UINT)pNMHDR->idFrom;
    int nCode = (int)pNMHDR->code;

    if (ReflectLastMsg(hWndCtrl, pResult))
        return TRUE;

    AFX_NOTIFY notify;
    notify.pResult = pResult;
    notify.pNMHDR = pNMHDR;
    // Code and message are packed into one int, which CCmdTarget::OnCmdMsg takes apart again. The
    // parent's handler runs only when the control itself did not take the notification.
    return OnCmdMsg(nID, MAKELONG(nCode, WM_NOTIFY), &notify, NULL);
}

// The place where a control can take part in messages sent to its parent. Overrides that do not
// handle a message should call this version, which looks in the control's own message map.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pLResult)
{
    return ReflectChildNotify(message, wParam, lParam, pLResult);
}

// Gives the child a chance at the message its parent is handling now. A child without a permanent
// object cannot have handlers, so the parent goes on by itself.
BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWndChild);
    if (pWnd == NULL)
        return FALSE;
    return pWnd->SendChildNotifyLastMsg(pResult);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult)
{
    // The message comes from the thread's record and not from arguments, so this works only while
    // the parent's message is still the current one.
    const MSG& msg = AfxGetWinThreadState()->lastSentMsg;
    return OnChildNotify(msg.message, msg.wParam, msg.lParam, pResult);
}

// Turns a message meant for the parent into a reflected one and looks for it in this control's
// map. The shifted numbers keep a control's own WM_HSCROLL, for example, apart from the one that
// it sends to its parent.
BOOL CWnd::ReflectChildNotify(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (uMsg)
    {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
        return OnWndMsg(WM_REFLECT_BASE + uMsg, wParam, lParam, pResult);

    case WM_COMMAND:
    {
        int nCode = HIWORD(wParam);
        // The qualified call skips overrides of OnCmdMsg, so the reflected code is looked up in
        // this object's map and does not travel along the command route. The id is 0 because the
        // control is asking about itself.
        if (CCmdTarget::OnCmdMsg(0, MAKELONG(nCode, WM_REFLECT_BASE + WM_COMMAND), NULL, NULL))
        {
            if (pResult != NULL)
                *pResult = 1;
            return TRUE;
        }
        break;
    }

    case WM_NOTIFY:
    {
        NMHDR* pNMHDR = (NMHDR*)lParam;
        AFX_NOTIFY notify;
        notify.pResult = pResult;
        notify.pNMHDR = pNMHDR;
        return CCmdTarget::OnCmdMsg(0, MAKELONG((int)pNMHDR->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, NULL);
    }

    default:
        if (uMsg >= WM_CTLCOLORMSGBOX && uMsg <= WM_CTLCOLORSTATIC)
        {
            // wParam and lParam cannot carry the context together with the control type, so they
            // are packed into a structure. It lives on this stack frame and is valid for the
            // handler only during the call.
            AFX_CTLCOLOR ctl;
            ctl.hWnd = m_hWnd;
            ctl.hDC = (HDC)wParam;
            ctl.nCtlType = uMsg - WM_CTLCOLORMSGBOX;
            return OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, (LPARAM)&ctl, pResult);
        }
        break;
    }
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Asks the windows from the message's target upwards until one takes the message. hWndStop itself
// is still asked, and with NULL the walk goes to the very top. GetParent returns the owner of a
// pop-up, so the walk can pass from a dialog to the window that owns it.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND hWnd = pMsg->hwnd; hWnd != NULL; hWnd = ::GetParent(hWnd))
    {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        if (pWnd != NULL && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

// Passes only keyboard and mouse messages to the dialog keyboard handling. TRUE means the message
// was processed there and must not be dispatched again.
BOOL CWnd::PreTranslateInput(LPMSG lpMsg)
{
    if ((lpMsg->message < WM_KEYFIRST || lpMsg->message > WM_KEYLAST) &&
        (lpMsg->message < WM_MOUSEFIRST || lpMsg->message > WM_MOUSELAST))
        return FALSE;
    return IsDialogMessage(lpMsg);
}

// ---------------------------------------------------------------------------------------
// CWnd: modal loop

int CWnd::RunModalLoop(DWORD dwFlags)
{
    // Runs a message loop of its own until EndModalLoop is called, and returns its result. A
    // WM_QUIT ends it with -1. The object must stay alive until this returns, as the flags and
    // m_nModalResult are used after the window has gone.
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    // The window is shown when the queue first runs empty, so that its set-up is complete before
    // it appears. If it is already visible nothing is left to do.
    BOOL bShowIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    HWND hWndParent = ::GetParent(m_hWnd);
    m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);
    // The same buffer that AfxPumpMessage fills, so the tests below see the message that was just
    // handled.
    MSG* pMsg = AfxGetCurrentMessage();

    for (;;)
    {
        while (bIdle && !::PeekMessage(pMsg, NULL, 0, 0, PM_NOREMOVE))
        {
            if (bShowIdle)
            {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            // The parent is told once in each idle round, at count 0, that a modal window is
            // waiting.
            if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent != NULL && lIdleCount == 0)
                ::SendMessage(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)m_hWnd);
            // The window may do idle work of its own; a zero answer ends the round and the loop
            // then blocks in the pump.
            if ((dwFlags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, lIdleCount++))
                bIdle = FALSE;
        }

        do
        {
            if (!AfxPumpMessage())
            {
                // The quit message was meant for the outer loop as well, but reading it removed
                // it. Posting it again with the same code lets the loops further out end too.
                AfxPostQuitMessage((int)pMsg->wParam);
                m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
                return -1;
            }
            if (bShowIdle && (pMsg->message == 0x118 || pMsg->message == WM_SYSKEYDOWN))
            {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            // Checked after each message, before the loop can wait again. A destroyed window has
            // no handle any more, so the loop ends even when nobody called EndModalLoop.
            if (m_hWnd == NULL || !ContinueModal())
            {
                m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
                return m_nModalResult;
            }
            if (AfxIsIdleMessage(pMsg))
            {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessage(pMsg, NULL, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWnd::ContinueModal()
{
    return (m_nFlags & WF_CONTINUEMODAL) != 0;
}

void CWnd::EndModalLoop(int nResult)
{
    // The result is stored before the flag is cleared, so the loop finds it when it stops. Without
    // a running loop just the result is kept. The window is not destroyed here; that is left to
    // the code that started the loop.
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL)
    {
        m_nFlags &= ~WF_CONTINUEMODAL;
        PostMessage(WM_NULL);   // wakes the loop when it waits
    }
}

// ---------------------------------------------------------------------------------------
// CWnd: operations

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    // Goes through the direct children in Z order and, with bDeep, through the levels below. The
    // next window is looked up after the message was handled, so a handler should not destroy the
    // child that it was called for.
    for (HWND hWndChild = ::GetTopWindow(m_hWnd); hWndChild != NULL; hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT))
    {
        if (bOnlyPerm)
        {
            // Calls the object directly, past the window's procedure, and leaves out children that
            // have no object. Their own children are still visited by the deep search.
            CWnd* pWnd = CWnd::FromHandlePermanent(hWndChild);
            if (pWnd != NULL)
                AfxCallWndProc(pWnd, hWndChild, message, wParam, lParam);
        }
        else
        {
            ::SendMessage(hWndChild, message, wParam, lParam);
        }
        if (bDeep && ::GetTopWindow(hWndChild) != NULL)
        {
            // A wrapper on the stack serves for the recursion, which avoids a temporary map entry
            // for every child. The handle is taken away again before the wrapper is destroyed.
            CWnd wndChild;
            wndChild.m_hWnd = hWndChild;
            wndChild.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
            wndChild.m_hWnd = NULL;
        }
    }
}

// Bits in dwAdd win over dwRemove. A style of 0x50000000 with WS_VISIBLE (0x10000000) removed and
// WS_TABSTOP (0x00010000) added becomes 0x40010000. FALSE means that there was nothing to change.
// The window is repositioned only when nFlags asks for it, for example with SWP_FRAMECHANGED to
// recalculate the frame.
BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwStyle = (DWORD)::GetWindowLong(hWnd, GWL_STYLE);
    DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLong(hWnd, GWL_STYLE, (LONG)dwNewStyle);
    if (nFlags != 0)
        ::SetWindowPos(hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL PASCAL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwStyle = (DWORD)::GetWindowLong(hWnd, GWL_EXSTYLE);
    DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLong(hWnd, GWL_EXSTYLE, (LONG)dwNewStyle);
    if (nFlags != 0)
        ::SetWindowPos(hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

void CWnd::GetWindowText(CString& rString) const
{
    // The reported length may be larger than the real one, so it only sets the buffer size; the
    // string's length comes from what was copied. One character more is reserved for the
    // terminator.
    int nLen = ::GetWindowTextLength(m_hWnd);
    if (nLen <= 0)
    {
        rString.Empty();
        return;
    }
    LPTSTR p = rString.GetBuffer(nLen + 1);
    int nGot = ::GetWindowText(m_hWnd, p, nLen + 1);
    rString.ReleaseBuffer(nGot >= 0 && nGot <= nLen ? nGot : 0);
}

// Returns the text's length. A missing control and an empty one both give 0 and an empty string.
int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    rString.Empty();
    HWND hWnd = ::GetDlgItem(m_hWnd, nID);
    if (hWnd == NULL)
        return 0;
    int nLen = ::GetWindowTextLength(hWnd);
    if (nLen <= 0)
        return 0;
    LPTSTR p = rString.GetBuffer(nLen + 1);
    int nGot = ::GetWindowText(hWnd, p, nLen + 1);
    rString.ReleaseBuffer(nGot >= 0 && nGot <= nLen ? nGot : 0);
    return rString.GetLength();
}

// The window keeps just the font's handle, so pFont must live as long as the window uses it. NULL
// selects the system font.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    ::SendMessage(m_hWnd, WM_SETFONT, (WPARAM)(pFont != NULL ? pFont->m_hObject : NULL), bRedraw);
}

CFont* CWnd::GetFont() const
{
    return CFont::FromHandle((HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
}

// A NULL pWndInsertAfter is accepted and means the top of the Z order, unless nFlags contains
// SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return ::SetWindowPos(m_hWnd, pWndInsertAfter->GetSafeHwnd(), x, y, cx, cy, nFlags);
}

// A RECT is laid out as two points, so its corners are converted one after the other.
void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, (LPPOINT)lpRect);
    ::ClientToScreen(m_hWnd, ((LPPOINT)lpRect) + 1);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, (LPPOINT)lpRect);
    ::ScreenToClient(m_hWnd, ((LPPOINT)lpRect) + 1);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    CRect rcArea;
    HWND hWndCenter = pAlternateOwner != NULL ? pAlternateOwner->m_hWnd : NULL;
    DWORD dwStyle = GetStyle();
    // Without an alternate a child is centred on its parent and another window on its owner.
    if (hWndCenter == NULL)
        hWndCenter = (dwStyle & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);

    // A child is positioned in its parent's client coordinates, so the target rectangle is mapped
    // there from screen coordinates. The result is not limited to the visible area.
    if (dwStyle & WS_CHILD)
    {
        ::GetClientRect(::GetParent(m_hWnd), &rcArea);
        CRect rcCenter;
        if (hWndCenter != NULL)
        {
            ::GetWindowRect(hWndCenter, &rcCenter);
            ::MapWindowPoints(NULL, ::GetParent(m_hWnd), (LPPOINT)&rcCenter, 2);
        }
        else
        {
            rcCenter = rcArea;
        }
        CRect rcDlg;
        GetWindowRect(&rcDlg);
        int x = (rcCenter.left + rcCenter.right) / 2 - rcDlg.Width() / 2;
        int y = (rcCenter.top + rcCenter.bottom) / 2 - rcDlg.Height() / 2;
        ::SetWindowPos(m_hWnd, NULL, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }

    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rcArea, 0);
    CRect rcCenter = rcArea;
    if (hWndCenter != NULL && ::IsWindowVisible(hWndCenter) && !::IsIconic(hWndCenter))
        ::GetWindowRect(hWndCenter, &rcCenter);
    CRect rcDlg;
    GetWindowRect(&rcDlg);
    // The target's centre less half the window's own size: for a target from 100 to 500 and a
    // width of 200, x is 300 - 100 = 200.
    int x = (rcCenter.left + rcCenter.right) / 2 - rcDlg.Width() / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - rcDlg.Height() / 2;
    // Right and bottom are corrected first, left and top last. A window larger than the work area
    // thus keeps its upper left corner, with the caption, in view.
    if (x + rcDlg.Width() > rcArea.right)
        x = rcArea.right - rcDlg.Width();
    if (x < rcArea.left)
        x = rcArea.left;
    if (y + rcDlg.Height() > rcArea.bottom)
        y = rcArea.bottom - rcDlg.Height();
    if (y < rcArea.top)
        y = rcArea.top;
    ::SetWindowPos(m_hWnd, NULL, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags)
{
    return ::RedrawWindow(m_hWnd, lpRectUpdate, prgnUpdate != NULL ? (HRGN)prgnUpdate->m_hObject : NULL, flags);
}

// The context must be given back through ReleaseDC on the same window. The wrapper is temporary
// and does not release it when it is cleaned up.
CDC* CWnd::GetDC()
{
    return CDC::FromHandle(::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC()
{
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}

CDC* CWnd::GetDCEx(CRgn* prgnClip, DWORD flags)
{
    return CDC::FromHandle(::GetDCEx(m_hWnd, prgnClip != NULL ? (HRGN)prgnClip->m_hObject : NULL, flags));
}

int CWnd::ReleaseDC(CDC* pDC)
{
    if (pDC == NULL || pDC->m_hDC == NULL)
        return 0;
    return ::ReleaseDC(m_hWnd, pDC->m_hDC);
}

// Belongs in a WM_PAINT handler and needs a matching EndPaint with the same structure. The wrapper
// is temporary, like that of GetDC.
CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint)
{
    return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint));
}

// Climbs through parents and then owners until there is neither, so a dialog leads to the main
// window that owns it. GetParentOwner stops earlier, at the first window that is not a child.
CWnd* CWnd::GetTopLevelParent() const
{
    if (m_hWnd == NULL)
        return NULL;
    HWND hWndParent = m_hWnd;
    for (;;)
    {
        HWND hWndT = (::GetWindowLong(hWndParent, GWL_STYLE) & WS_CHILD) ? ::GetParent(hWndParent)
                                                                          : ::GetWindow(hWndParent, GW_OWNER);
        if (hWndT == NULL)
            break;
        hWndParent = hWndT;
    }
    return CWnd::FromHandle(hWndParent);
}

CWnd* CWnd::GetParentOwner() const
{
    if (m_hWnd == NULL)
        return NULL;
    HWND hWndParent = m_hWnd;
    HWND hWndT;
    while ((::GetWindowLong(hWndParent, GWL_STYLE) & WS_CHILD) && (hWndT = ::GetParent(hWndParent)) != NULL)
        hWndParent = hWndT;
    return CWnd::FromHandle(hWndParent);
}

// Chooses the owner for a modal window: pParent, else the main window, else the active window.
// When pWndTop is given, a window may be disabled and returned through it; the caller must enable
// that window again.
CWnd* PASCAL CWnd::GetSafeOwner(CWnd* pParent, HWND* pWndTop)
{
    HWND hWnd = pParent->GetSafeHwnd();
    if (hWnd == NULL)
    {
        CWnd* pMain = AfxGetMainWnd();
        hWnd = pMain != NULL ? pMain->m_hWnd : NULL;
    }
    // Without a main window the window the user works in is held back instead, so that a
    // modal window always has nothing beneath it that answers.
    if (hWnd == NULL && pParent == NULL)
        hWnd = ::GetActiveWindow();
    // Owners are top-level windows.
    while (hWnd != NULL && (::GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD))
        hWnd = ::GetParent(hWnd);

    HWND hWndTop = hWnd;
    if (hWndTop != NULL)
    {
        HWND hWndT;
        while ((hWndT = ::GetWindow(hWndTop, GW_OWNER)) != NULL)
            hWndTop = hWndT;
    }
    // With no parent given, the new window should lie above pop-ups that are already open, so the
    // most recently active one becomes the owner. With main window M and its open dialog D, hWnd
    // changes from M to D while hWndTop stays M; M is then disabled and returned in *pWndTop
    // unless it was disabled already.
    if (pParent == NULL && hWnd != NULL)
        hWnd = ::GetLastActivePopup(hWnd);

    if (pWndTop != NULL)
    {
        // The top window is disabled as well when the owner is one of its pop-ups.
        if (hWndTop != NULL && hWndTop != hWnd && ::IsWindowEnabled(hWndTop))
        {
            *pWndTop = hWndTop;
            ::EnableWindow(hWndTop, FALSE);
        }
        else
        {
            *pWndTop = NULL;
        }
    }
    return CWnd::FromHandle(hWnd);
}

BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw)
{
    // The size field is filled in here, so callers need to set only the mask and the values it
    // names.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask)
{
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

// The largest position the bar can reach. For a range up to 99 and a page of 10 it is 99 - 9 = 90,
// because the last page already shows the end. A page of 0 or 1 leaves the maximum as it is.
int CWnd::GetScrollLimit(int nBar)
{
    SCROLLINFO info;
    if (!GetScrollInfo(nBar, &info, SIF_ALL))
    {
        int nMin = 0, nMax = 0;
        ::GetScrollRange(m_hWnd, nBar, &nMin, &nMax);
        return nMax;
    }
    int nPage = (int)info.nPage - 1;
    return info.nMax - (nPage > 0 ? nPage : 0);
}

CPoint PASCAL CWnd::GetCaretPos()
{
    CPoint point;
    ::GetCaretPos(&point);
    return point;
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    if (lpszCaption == NULL)
        lpszCaption = AfxGetAppName();
    return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

// ---------------------------------------------------------------------------------------
// CWnd: default handlers

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_DELETEITEM()
    ON_WM_COMPAREITEM()
    ON_WM_CTLCOLOR()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
// These default handlers ignore their arguments and have the original message handled as if there
// were no handler. A derived handler that calls its base version therefore gets the system's
// behaviour, or that of the control it has subclassed.
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return (BOOL)Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnHotKey(UINT, UINT, UINT) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return (int)Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
void CWnd::OnSettingChange(UINT, LPCTSTR) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return (UINT)Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnTimeChange() { Default(); }

// Like the other handlers in CWnd's message map, this one offers the message to the child that
// sent it before default handling. A child that returns no brush counts as not having handled it,
// so lResult is used only when it was set.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    LRESULT lResult;
    if (pWnd != NULL && ReflectLastMsg(pWnd->m_hWnd, &lResult))
        return (HBRUSH)lResult;
    return (HBRUSH)Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct->CtlType == ODT_MENU)
    {
        // For a menu item hwndItem holds the menu's handle and not a window. A menu without a
        // permanent object cannot draw itself and is left to the default handling.
        CMenu* pMenu = CMenu::FromHandlePermanent((HMENU)lpDrawItemStruct->hwndItem);
        if (pMenu != NULL)
        {
            pMenu->DrawItem(lpDrawItemStruct);
            return;
        }
    }
    else if (ReflectLastMsg(lpDrawItemStruct->hwndItem))
    {
        return;
    }
    Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct->CtlType == ODT_MENU)
    {
        Default();
        return;
    }
    // This message carries the control's id but no window handle, so the child has to be looked up
    // before it can be asked.
    HWND hWndChild = ::GetDlgItem(m_hWnd, nIDCtl);
    if (hWndChild == NULL)
    {
        // Asked while the control is still being made: the creation hook knows it.
        AFX_WIN_THREAD_STATE* pState = AfxGetWinThreadState();
        if (pState->hWndInit != NULL && ::GetDlgCtrlID(pState->hWndInit) == nIDCtl)
            hWndChild = pState->hWndInit;
    }
    if (hWndChild != NULL && ReflectLastMsg(hWndChild))
        return;
    Default();
}

void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT lpDeleteItemStruct)
{
    if (ReflectLastMsg(lpDeleteItemStruct->hwndItem))
        return;
    Default();
}

int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT lpCompareItemStruct)
{
    // Set by the child's handler and read only when that handler ran. Its value is the sort order
    // of the two items, so it has to be returned unchanged.
    LRESULT lResult;
    if (ReflectLastMsg(lpCompareItemStruct->hwndItem, &lResult))
        return (int)lResult;
    return (int)Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    // pScrollBar is NULL when the message comes from the window's own scroll bar; there is no
    // child to ask then.
    if (pScrollBar != NULL && ReflectLastMsg(pScrollBar->m_hWnd))
        return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar != NULL && ReflectLastMsg(pScrollBar->m_hWnd))
        return;
    Default();
}

// ---------------------------------------------------------------------------------------
// Window classes

namespace
{
// Names of the classes that AfxRegisterWndClass has made or found. A set keeps its elements in
// place as it grows, so the c_str pointers handed out stay valid; for the same reason no name is
// ever removed.
struct ClassNames
{
    CCriticalSection lock;
    std::set<std::wstring> names;
};

ClassNames& GetClassNames()
{
    static ClassNames* p = new ClassNames;
    return *p;
}
} // namespace

// Builds the class name from the parameters, so that equal requests share one class and different
// ones cannot collide. The returned name stays valid for the life of the process. A failed
// registration throws instead of returning NULL.
LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    HINSTANCE hInst = AfxGetInstanceHandle();
    // The long form needs at most 80 characters with 16-digit pointers: 4 for the prefix, 4 * 16
    // for the pointers, 8 for the style and 4 colons.
    WCHAR szName[96];
    if (hCursor == NULL && hbrBackground == NULL && hIcon == NULL)
        _snwprintf(szName, _countof(szName), L"Afx:%p:%x", (void*)hInst, nClassStyle);
    else
        _snwprintf(szName, _countof(szName), L"Afx:%p:%x:%p:%p:%p", (void*)hInst, nClassStyle, (void*)hCursor,
                   (void*)hbrBackground, (void*)hIcon);
    szName[_countof(szName) - 1] = 0;

    ClassNames& cn = GetClassNames();
    CSingleLock guard(&cn.lock, TRUE);
    auto it = cn.names.find(szName);
    if (it != cn.names.end())
        return it->c_str();

    WNDCLASSW wc;
    // The class may exist without being in our set, so the system is asked before registering.
    // Should it appear between this question and the registration, the error for an existing class
    // is accepted as success too.
    if (!::GetClassInfoW(hInst, szName, &wc))
    {
        ZeroMemory(&wc, sizeof(wc));
        wc.style = nClassStyle;
        // The class itself uses the system's procedure. The creation hook installs AfxWndProc for
        // each window and keeps this one as m_pfnSuper, to which unhandled messages then go.
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = hInst;
        wc.hIcon = hIcon;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.lpszClassName = szName;
        if (!::RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        {
            guard.Unlock();
            AfxThrowResourceException();
        }
    }
    return cn.names.insert(szName).first->c_str();
}

BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass)
{
    WNDCLASS wndcls;
    // A class already registered under this name is kept as it is and the call succeeds; the
    // values in lpWndClass are not compared with it or applied to it.
    if (::GetClassInfo(lpWndClass->hInstance, lpWndClass->lpszClassName, &wndcls))
        return TRUE;
    return ::RegisterClass(lpWndClass) != 0;
}
