#pragma once
// The program's top-level window: it holds the running processes last in, first out and
// shows only the newest. A finished process (WM_USER+2) is removed and deleted wherever it
// stands; when the last one is gone the controller closes its window, which ends the
// program's message loop.
#include "afxwin.h"
#include "afxcoll.h"

class CVKOProcess;
class CVKOWnd;

class CVKOProcessController : public CWnd
{
    DECLARE_DYNAMIC(CVKOProcessController)

public:
    CVKOProcessController();
    virtual ~CVKOProcessController();

    // TRUE (the default): the window is a pop-up. Either way it has no caption, as on the
    // device, so on a desktop it is a pop-up always.
    void SetPopup(BOOL bPopup) { m_bPopup = bPopup; }

    // Registers className when the application has no class of that name (raises the
    // framework's resource exception when that fails), creates the window and, with bShow,
    // shows it maximised: below the shell's top bar, down to the bottom of the screen. Ends
    // with OnCreated and the client rectangle.
    virtual BOOL Create(const CString& windowName, const RECT& rect, BOOL bShow, const CString& className);
    // Hides the process on top and shows pProcess above it, creating its window when it has
    // none. The controller owns the process from now on.
    virtual void Push(CVKOProcess* pProcess);
    // Runs a page in a new stack process of its own.
    virtual void PushPage(CVKOWnd* pPage);
    virtual CVKOProcess* GetTop();
    // Removes the top process (deleting it when auto-delete) and shows the next.
    virtual void Pop();
    // Removes every process; none is shown again.
    virtual void PopAll();
    // Posts WM_CLOSE to the window.
    virtual void Close();
    virtual void OnCreated(const RECT& client);
    // Runs when the window is destroyed: removes every process.
    virtual void OnDestroying();

    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    INT_PTR GetProcessCount() const { return m_processes.GetCount(); }
    BOOL HoldsProcess(CVKOProcess* pProcess) const { return m_processes.Find(pProcess) != NULL; }

protected:
    // Takes the process off the list, hides and deactivates it and, when auto-delete,
    // removes its pages, destroys its window and deletes it.
    void RemoveProcess(POSITION pos);
    void ShowProcess(CVKOProcess* pProcess);

    afx_msg LRESULT OnProcessDone(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CPtrList m_processes;   // CVKOProcess*, the head is the top process
    BOOL m_bPopup;
    HBRUSH m_hBackground;
};
