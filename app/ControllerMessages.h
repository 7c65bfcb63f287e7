#pragma once
// How any thread reaches the main controller's window: the wait cursor (sent, so it is set
// when the call returns), message boxes (posted, so that only the window's own thread ever
// shows one), and the self-update hand-off that a log-on may start.
#include "afx.h"
#include "app/ControllerLink.h"

// The window that the functions below address; NULL (the start) makes them do nothing. The
// controller sets it once its window exists and clears it before the window goes.
void SetControllerWindow(HWND hWnd);
HWND GetControllerWindow();

// Send WM_USER+3 with 1 or -1 to the controller's window and wait until it was handled.
void ShowWaitCursor();
void HideWaitCursor();
// Posts a heap copy of the text with the icon type (MessageBoxIconError or
// MessageBoxIconInformation) as WM_USER+12; the window frees it. FALSE when nothing was posted.
BOOL PostMessageBox(LPCTSTR pszText, UINT nIconType);

// Hands the server's update announcement of a log-on to the update manager: pszUpdateText
// is the text of the answer line, bMandatory is set for a mandatory update. TRUE when the
// update has started (the program then closes). Runs on the thread that called the log-on.
BOOL StartSelfUpdate(LPCTSTR pszUpdateText, BOOL bMandatory);

// What StartSelfUpdate calls. The default records the request (GetLastSelfUpdateRequest)
// and returns FALSE; SetSelfUpdateHook(NULL) brings it back.
typedef BOOL (*SelfUpdateHook)(LPCTSTR pszUpdateText, BOOL bMandatory);
void SetSelfUpdateHook(SelfUpdateHook pHook);
// The requests that reached StartSelfUpdate so far, hook or not, and the last one's text and
// flag; FALSE when there was none since the last reset.
BOOL GetLastSelfUpdateRequest(CString& strUpdateText, BOOL& bMandatory);
int GetSelfUpdateRequestCount();
void ResetSelfUpdateRequests();
