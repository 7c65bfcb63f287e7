#pragma once
// Framework internals shared by the window sources: handle maps and per-thread state.
// Not for use outside platform/afx.

#include "afxwin.h"
#include <unordered_map>

enum AfxHandleKind
{
    AfxHandleWnd,
    AfxHandleDC,
    AfxHandleGdi,
    AfxHandleMenu,
    AfxHandleImageList,
    AfxHandleKindCount
};

// Permanent maps: one per kind for the whole process, guarded by a lock.
CObject* AfxLookupPermanent(AfxHandleKind kind, void* h);
int AfxPermanentCount(AfxHandleKind kind);

// Every wrapper's Attach and Detach. A handle has one owner: the wrapper pObject adopts
// hNew only when hNew is not NULL, the wrapper holds no handle yet (hHeld NULL) and no other
// wrapper holds hNew, for two owners would each destroy it. Detach forgets the handle and
// removes the entry while it still names pObject; it returns the handle that was held.
BOOL AfxAttachPermanent(AfxHandleKind kind, CObject* pObject, void* hHeld, void* hNew);
void* AfxDetachPermanent(AfxHandleKind kind, CObject* pObject, void* hHeld);
// The permanent wrapper of h, else this thread's temporary one, made with pfnNew on first
// use; NULL for a NULL handle.
CObject* AfxWrapHandle(AfxHandleKind kind, void* h, CObject* (*pfnNew)());
template<class T>
CObject* AfxNewWrapper()
{
    return new T;
}
template<class T>
T* AfxFromHandle(AfxHandleKind kind, void* h)
{
    return static_cast<T*>(AfxWrapHandle(kind, h, &AfxNewWrapper<T>));
}

// Temporary wrappers: per thread, deleted at idle time.
CObject* AfxLookupTemporary(AfxHandleKind kind, void* h);
void AfxSetTemporary(AfxHandleKind kind, void* h, CObject* pObject);
void AfxDeleteTempMap(AfxHandleKind kind);
void AfxDeleteTempMaps();

struct AFX_WIN_THREAD_STATE
{
    AFX_WIN_THREAD_STATE();
    ~AFX_WIN_THREAD_STATE();

    CWinThread* pCurrentThread;
    MSG lastSentMsg;         // the message being handled, for CWnd::Default
    MSG msgCur;              // pumping without a CWinThread
    CWnd* pWndInit;          // the window being created, attached by the creation hook
    HWND hWndInit;           // what the hook attached it to
    HHOOK hHookCbt;
    CPoint ptCursorLast;
    UINT nMsgLast;
    std::unordered_map<void*, CObject*> temp[AfxHandleKindCount];
};

AFX_WIN_THREAD_STATE* AfxGetWinThreadState();

// Window creation hook: the next window made on this thread is attached to pWnd and
// subclassed before it gets its first message. Unhook returns FALSE when nothing was
// attached.
void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
BOOL AfxIsIdleMessage(MSG* pMsg);
void AfxReportHandlerException(CException* e);
// The first application object made becomes the process's application.
void AfxRegisterApp(CWinApp* pApp);
