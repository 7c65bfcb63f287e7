#pragma once
// What the data store and the downlink handler need of the main controller, which owns them.
// Any thread may call it: the store and the handler run on the user-interface thread and on
// the connection's receive thread.
#include "afx.h"
#include "foundation/WindowMessages.h"

class CReliableResponse;

// Icon types of WM_USER+12.
enum
{
    MessageBoxIconError = 16,
    MessageBoxIconInformation = 64
};

class CControllerLink
{
public:
    virtual ~CControllerLink() {}
    // The name of the logged-on user; empty when nobody is logged on.
    virtual CString GetUser() = 0;
    // The server's answer to a queued document; runs on the receive thread.
    virtual void OnServerResult(CReliableResponse* pResponse) = 0;
    // Everything the server sent so far has been handled: what its answers changed is to
    // be written now (CQueueService::CommitResults). Runs on the receive thread.
    virtual void CommitServerResults() {}
    // The controller's window for posted messages; NULL when there is none yet.
    virtual HWND GetMessageWindow() = 0;
};

// Copies the text to the heap and posts WM_USER+12 with it and the icon type to hWnd, so that
// no thread but the window's ever shows it. The receiver owns the copy and frees it with
// FreeMessageBoxText; when the post fails it is freed here. FALSE when nothing was posted.
BOOL PostMessageBoxTo(HWND hWnd, LPCTSTR pszText, UINT nIconType);
// The text of a WM_USER+12 (its wParam); NULL for none.
LPCTSTR GetMessageBoxText(WPARAM wParam);
void FreeMessageBoxText(WPARAM wParam);
