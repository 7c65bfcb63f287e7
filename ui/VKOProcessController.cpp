/*
 * Hosts the running processes in one top-level window, as a list whose head is the process on
 * show. Pushing hides and deactivates the old head before the new one is activated; popping
 * removes the head and activates the one beneath. Processes report their end by a posted message,
 * and the window closes itself once the list is empty. Commands and input-panel changes go to the
 * top process's top page.
 */
#include "ui/VKOProcessController.h"
#include "ui/VKOProcess.h"
#include "ui/VKOWnd.h"
#include "aygshell.h"

IMPLEMENT_DYNAMIC(CVKOProcessController, CWnd)

BEGIN_MESSAGE_MAP(CVKOProcessController, CWnd)
    ON_MESSAGE(WM_VKO_PROCESS_DONE, &CVKOProcessController::OnProcessDone)
    ON_WM_SETTINGCHANGE()
    ON_WM_GETMINMAXINFO()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CVKOProcessController::CVKOProcessController()
    : m_processes(10), m_bPopup(TRUE), m_hBackground(NULL)
{
}

CVKOProcessController::~CVKOProcessController()
{
    // This ends in OnDestroying, but virtual calls made during a destructor stay in this class: an
    // override in a derived controller is not reached from here.
    if (m_hWnd != NULL)
        DestroyWindow();
    // Processes of a controller that never had a window.
    while (!m_processes.IsEmpty())
        RemoveProcess(m_processes.GetHeadPosition());
}

BOOL CVKOProcessController::Create(const CString& windowName, const RECT& rect, BOOL bShow, const CString& className)
{
    HINSTANCE hInst = AfxGetInstanceHandle();
    WNDCLASS wc;
    // The class is registered once per name. A later controller finds it, creates no brush and
    // keeps m_hBackground NULL, so only the registering one has a brush to delete.
    if (!::GetClassInfo(hInst, className, &wc))
    {
        m_hBackground = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
        ZeroMemory(&wc, sizeof(wc));
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hInstance = hInst;
        wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = m_hBackground;
        wc.lpszClassName = className;
        if (!AfxRegisterClass(&wc))
        {
            ::DeleteObject(m_hBackground);
            m_hBackground = NULL;
            AfxThrowResourceException();
        }
    }

    // A desktop gives every top-level window that is not a pop-up a caption, which the
    // device's windows never have: there both kinds are pop-ups. The device clips child
    // windows always; the desktop only when asked.
    DWORD dwStyle = WS_SYSMENU | WS_MAXIMIZEBOX | WS_CLIPCHILDREN | WS_POPUP;
    if (!CreateEx(0, className, windowName, dwStyle, rect, NULL, 0))
        return FALSE;
    SetWindowText(windowName);

    CRect client(rect);
    if (bShow)
    {
        ShowWindow(SW_SHOWMAXIMIZED);
        // Maximising changes the size, so OnCreated gets the real client area instead of rect.
        GetClientRect(&client);
    }
    OnCreated(client);
    return TRUE;
}

void CVKOProcessController::Push(CVKOProcess* pProcess)
{
    if (pProcess == NULL)
        return;
    ShowWindow(SW_SHOW);
    SetForegroundWindow();

    CVKOProcess* pTop = GetTop();
    if (pTop != NULL && pTop->GetSafeHwnd() != NULL)
    {
        pTop->ShowWindow(SW_HIDE);
        pTop->Deactivate();
    }

    // Controller and list entry are set before Create, because the first WM_SIZE may arrive inside
    // it and run Start, which can then already use both.
    pProcess->SetController(this);
    m_processes.AddHead(pProcess);
    if (pProcess->GetSafeHwnd() == NULL)
    {
        CRect client;
        GetClientRect(&client);
        pProcess->Create(client, this, FALSE, WS_VISIBLE);
    }
    ShowProcess(pProcess);
}

void CVKOProcessController::PushPage(CVKOWnd* pPage)
{
    CRect client;
    GetClientRect(&client);
    CVKOStackProcess* pProcess = new CVKOStackProcess;
    // The window has to exist before the page is pushed into it. The controller is set only by
    // Push, so GetController still returns NULL in the page's OnPushed.
    pProcess->Create(client, this, FALSE, WS_VISIBLE);
    pProcess->PushPage(pPage);
    Push(pProcess);
}

CVKOProcess* CVKOProcessController::GetTop()
{
    return m_processes.IsEmpty() ? NULL : (CVKOProcess*)m_processes.GetHead();
}

void CVKOProcessController::ShowProcess(CVKOProcess* pProcess)
{
    if (pProcess->GetSafeHwnd() == NULL)
        return;
    pProcess->ShowWindow(SW_SHOW);
    pProcess->Activate();
}

void CVKOProcessController::RemoveProcess(POSITION pos)
{
    CVKOProcess* pProcess = (CVKOProcess*)m_processes.GetAt(pos);
    // Off the list first, so that code run by the hooks below no longer finds this process.
    m_processes.RemoveAt(pos);
    if (pProcess == NULL)
        return;
    if (pProcess->GetSafeHwnd() != NULL)
    {
        pProcess->ShowWindow(SW_HIDE);
        pProcess->Deactivate();
    }
    // A process that is not auto-delete keeps its pages and window and is merely hidden.
    if (pProcess->IsAutoDelete())
    {
        pProcess->RemoveAllPages();
        if (pProcess->GetSafeHwnd() != NULL)
            pProcess->DestroyWindow();
        delete pProcess;
    }
}

void CVKOProcessController::Pop()
{
    if (m_processes.IsEmpty())
        return;
    RemoveProcess(m_processes.GetHeadPosition());
    CVKOProcess* pTop = GetTop();
    if (pTop != NULL)
        ShowProcess(pTop);
}

void CVKOProcessController::PopAll()
{
    while (!m_processes.IsEmpty())
        RemoveProcess(m_processes.GetHeadPosition());
}

void CVKOProcessController::Close()
{
    // Posted, so that the caller can return before the window and its processes are destroyed.
    if (m_hWnd != NULL)
        PostMessage(WM_CLOSE, 0, 0);
}

void CVKOProcessController::OnCreated(const RECT& client)
{
    (void)client;
}

void CVKOProcessController::OnDestroying()
{
    PopAll();
}

BOOL CVKOProcessController::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CVKOProcess* pTop = GetTop();
    if (pTop == NULL)
    {
        Close();
        return TRUE;
    }
    CVKOWnd* pPage = pTop->GetTopPage();
    if (pPage == NULL || pPage->GetSafeHwnd() == NULL)
        return TRUE;
    // A zero result from the page makes MFC hand the command on to the default window procedure.
    return (BOOL)pPage->SendMessage(WM_COMMAND, wParam, lParam);
}

LRESULT CVKOProcessController::OnProcessDone(WPARAM wParam, LPARAM)
{
    CVKOProcess* pProcess = (CVKOProcess*)wParam;
    POSITION pos = pProcess != NULL ? m_processes.Find(pProcess) : NULL;
    if (pos != NULL)
    {
        // With C on top of B and A, the end of B leaves C on show; the end of C then activates A.
        // A process no longer listed is ignored, its pointer being only compared.
        if (pos == m_processes.GetHeadPosition())
            Pop();
        else
            RemoveProcess(pos);
    }
    if (m_processes.IsEmpty())
        Close();
    return 0;
}

void CVKOProcessController::OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
{
    if (uFlags == SPI_SETSIPINFO)
    {
        CVKOProcess* pTop = GetTop();
        CVKOWnd* pPage = pTop != NULL ? pTop->GetTopPage() : NULL;
        // Pages beneath are left alone: ShowTopPage fits them when they come up.
        if (pPage != NULL && pPage->GetSafeHwnd() != NULL)
            pPage->RecalcLayout();
    }
    CWnd::OnSettingChange(uFlags, lpszSection);
}

void CVKOProcessController::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    CWnd::OnGetMinMaxInfo(lpMMI);
    // Maximised as on the device: the shell's top bar stays free, the menu bars of the pages
    // lie over the bottom strip.
    int top = CeGetTopBarHeight();
    // With a 26-pixel top bar on a 240 by 320 screen, the window sits at (0, 26) and measures 240
    // by 294.
    lpMMI->ptMaxPosition.x = 0;
    lpMMI->ptMaxPosition.y = top;
    lpMMI->ptMaxSize.x = ::GetSystemMetrics(SM_CXSCREEN);
    lpMMI->ptMaxSize.y = ::GetSystemMetrics(SM_CYSCREEN) - top;
}

void CVKOProcessController::OnDestroy()
{
    CWnd::OnDestroy();
    // WM_DESTROY reaches the parent before its children, so the process and page windows still
    // exist here and can be hidden and destroyed in the usual order.
    OnDestroying();
    if (m_hBackground != NULL)
    {
        // The class outlives this window: a later controller of the same class must not
        // paint with a deleted brush.
        ::SetClassLongPtr(m_hWnd, GCLP_HBRBACKGROUND, (LONG_PTR)(COLOR_WINDOW + 1));
        ::DeleteObject(m_hBackground);
        m_hBackground = NULL;
    }
}
