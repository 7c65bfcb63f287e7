/*
 * Runs a workflow as a stack of page windows inside one process window, the last array element
 * being the top page. The first real size message calls Start to build the stack; showing the top
 * page fits it to the window, focuses it and calls its hooks. A finished page comes back as a
 * message, leaves the stack wherever it stands, and either the top page is shown again or, with
 * none left, the process finishes. Finishing only notifies the parent window and the subscribers.
 */
#include "ui/VKOProcess.h"
#include "ui/VKOHeader.h"
#include "ui/VKOSoftKeyBar.h"
#include "ui/VKOWnd.h"
#include "aygshell.h"

IMPLEMENT_DYNAMIC(CVKOProcess, CWnd)

BEGIN_MESSAGE_MAP(CVKOProcess, CWnd)
    ON_MESSAGE(WM_VKO_DATA_CHANGED, &CVKOProcess::OnDataChanged)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CVKOProcess::CVKOProcess()
    : m_nLastWidth(0), m_nLastHeight(0), m_bAutoDelete(TRUE), m_bStarted(FALSE), m_pController(NULL)
{
}

CVKOProcess::~CVKOProcess()
{
    m_pages.RemoveAll();
    m_finishCallbacks.RemoveAll();
}

BOOL CVKOProcess::Create(const RECT& rect, CWnd* pParent, BOOL bPopup, DWORD dwExtraStyle)
{
    LPCTSTR pszClass = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    // The device clips child windows always; the desktop only when asked.
    DWORD dwStyle = (bPopup ? WS_POPUP : WS_CHILD) | WS_CLIPCHILDREN | dwExtraStyle;
    return CreateEx(WS_EX_CONTROLPARENT, pszClass, _T("VkoProcess"), dwStyle, rect, pParent, 0);
}

void CVKOProcess::Finish()
{
    HWND hParent = m_hWnd != NULL ? ::GetParent(m_hWnd) : NULL;
    // Posted rather than sent: the controller deletes this process while handling the message, and
    // the callbacks below still need it alive.
    if (hParent != NULL)
        ::PostMessage(hParent, WM_VKO_PROCESS_DONE, (WPARAM)this, 0);
    FireEvent(m_finishCallbacks);
}

void CVKOProcess::RecalcLayout()
{
}

BOOL CVKOProcess::IsStarted()
{
    return m_bStarted;
}

CVKOWnd* CVKOProcess::GetTopPage()
{
    return NULL;
}

void CVKOProcess::RefreshTopPage()
{
    CVKOWnd* pTop = GetTopPage();
    if (pTop != NULL)
        pTop->Refresh();
}

void CVKOProcess::RefreshPages(CVKOWnd* pExcept)
{
    // A refresh may push or remove pages; walk a copy so that each page of this moment is
    // refreshed once.
    CPtrArray pages;
    pages.Copy(m_pages);
    for (INT_PTR i = 0; i < pages.GetSize(); i++)
    {
        CVKOWnd* pPage = (CVKOWnd*)pages[i];
        // FindPage compares pointers only, so a page that an earlier refresh removed and deleted
        // is skipped without being touched.
        if (pPage == NULL || pPage == pExcept || FindPage(pPage) < 0)
            continue;
        pPage->Refresh();
    }
}

void CVKOProcess::SetController(CVKOProcessController* pController)
{
    m_pController = pController;
}

CVKOProcessController* CVKOProcess::GetController()
{
    return m_pController;
}

void CVKOProcess::SetBackText(LPCTSTR pszText)
{
    m_strBackText = pszText != NULL ? pszText : _T("");
}

INT_PTR CVKOProcess::FindPage(CVKOWnd* pPage) const
{
    for (INT_PTR i = 0; i < m_pages.GetSize(); i++)
    {
        if (m_pages[i] == pPage)
            return i;
    }
    return -1;
}

LRESULT CVKOProcess::OnDataChanged(WPARAM, LPARAM)
{
    RefreshPages(NULL);
    return 1;
}

void CVKOProcess::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_WINDOW));
}

BOOL CVKOProcess::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    // WM_PAINT fills the whole client area.
    return TRUE;
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CVKOStackProcess, CVKOProcess)

BEGIN_MESSAGE_MAP(CVKOStackProcess, CVKOProcess)
    ON_MESSAGE(WM_VKO_PAGE_DONE, &CVKOStackProcess::OnPageDone)
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CVKOStackProcess::CVKOStackProcess()
{
}

CVKOStackProcess::~CVKOStackProcess()
{
}

void CVKOStackProcess::Activate()
{
    ShowTopPage();
}

void CVKOStackProcess::Deactivate()
{
    HideTopPage();
}

// Deletes even the pages that are not auto-delete, which TakeOffStack would keep, and bypasses
// RemovePage so that emptying the stack does not call Finish.
void CVKOStackProcess::RemoveAllPages()
{
    while (!m_pages.IsEmpty())
    {
        INT_PTR nTop = m_pages.GetSize() - 1;
        CVKOWnd* pPage = (CVKOWnd*)m_pages[nTop];
        if (pPage != NULL)
            HidePage(pPage);
        m_pages.RemoveAt(nTop);
        if (pPage == NULL)
            continue;
        pPage->OnRemoved();
        if (pPage->GetSafeHwnd() != NULL)
            pPage->DestroyWindow();
        delete pPage;
    }
    m_bStarted = FALSE;
}

void CVKOStackProcess::RecalcLayout()
{
    if (!m_bStarted)
        return;
    CVKOWnd* pTop = GetTopPage();
    if (pTop == NULL || pTop->GetSafeHwnd() == NULL)
        return;
    CRect rc;
    // A client 320 pixels high with a 26-pixel menu bar gives a page bottom of 294.
    GetClientRect(&rc);
    // The shell's menu bar lies over the bottom of a page that has one.
    if (pTop->HasSoftKeyBar())
        rc.bottom -= CeGetMenuBarHeight();
    pTop->MoveWindow(&rc, FALSE);
}

CVKOWnd* CVKOStackProcess::GetTopPage()
{
    if (m_pages.IsEmpty())
        return NULL;
    return (CVKOWnd*)m_pages[m_pages.GetSize() - 1];
}

void CVKOStackProcess::Start(const RECT& client)
{
    (void)client;
}

void CVKOStackProcess::OnPageActivated(CVKOWnd* pPage)
{
    if (pPage == NULL)
        return;
    pPage->SetFocus();
    pPage->OnActivated();

    CVKOHeader* pHeader = pPage->GetHeader();
    // A page with a back button of its own keeps it. The test for an empty list below also stops a
    // second activation from subscribing Finish twice.
    if (pHeader != NULL && !pHeader->GetShowBack() && !m_strBackText.IsEmpty())
    {
        // Subscribed before the page's own close delegate, so that this back button ends
        // the whole workflow.
        if (pHeader->m_buttonCallbacks.IsEmpty())
            pHeader->m_buttonCallbacks.Subscribe(new CMemberDelegate(this, &CVKOProcess::Finish));
        pHeader->SetBackText(m_strBackText);
    }
    pPage->ShowPage();
}

void CVKOStackProcess::HidePage(CVKOWnd* pPage)
{
    if (pPage == NULL)
        return;
    pPage->HidePage();
    pPage->OnDeactivated();
}

// nIndex must be valid. A page that is not auto-delete leaves the stack but keeps its window and
// object. Showing the next page or finishing is up to the caller: RemovePage does it, PopPage does
// not.
void CVKOStackProcess::TakeOffStack(INT_PTR nIndex)
{
    CVKOWnd* pPage = (CVKOWnd*)m_pages[nIndex];
    HidePage(pPage);
    if (pPage != NULL)
        pPage->OnRemoved();
    // The hooks may have changed the stack.
    INT_PTR nNow = FindPage(pPage);
    if (nNow >= 0)
        m_pages.RemoveAt(nNow);
    if (pPage != NULL && pPage->IsAutoDelete())
    {
        if (pPage->GetSafeHwnd() != NULL)
            pPage->DestroyWindow();
        delete pPage;
    }
}

void CVKOStackProcess::RemovePage(CVKOWnd* pPage)
{
    INT_PTR nIndex = pPage != NULL ? FindPage(pPage) : -1;
    if (nIndex < 0)
        return;
    TakeOffStack(nIndex);
    // A process hidden behind another shows nothing now; its top page comes up at the next
    // Activate.
    if (m_pages.IsEmpty())
        Finish();
    else if (m_hWnd != NULL && IsWindowVisible())
        ShowTopPage();
}

void CVKOStackProcess::PushPage(CVKOWnd* pPage)
{
    if (pPage == NULL)
        return;
    // A page created here becomes a child of the process and takes its client size, so the process
    // window must exist first.
    if (pPage->GetSafeHwnd() == NULL)
    {
        CRect rc;
        GetClientRect(&rc);
        pPage->Create(rc, this);
    }
    m_pages.Add(pPage);
    // Called after Add, so the hook already finds its page on the stack.
    pPage->OnPushed();
}

void CVKOStackProcess::PushAndShowPage(CVKOWnd* pPage)
{
    // Must come before the push, since afterwards the top page is the new one. Inside Start the
    // page is only pushed, as m_bStarted is still false; Activate shows it later.
    HideTopPage();
    PushPage(pPage);
    if (m_bStarted)
        ShowTopPage();
}

void CVKOStackProcess::PopPage()
{
    if (!m_pages.IsEmpty())
        TakeOffStack(m_pages.GetSize() - 1);
}

void CVKOStackProcess::ShowTopPage()
{
    CVKOWnd* pTop = GetTopPage();
    if (pTop == NULL || pTop->GetSafeHwnd() == NULL)
        return;
    ShowWindow(SW_SHOW);
    SetFocus();
    CRect client, page;
    GetClientRect(&client);
    pTop->GetWindowRect(&page);
    ScreenToClient(&page);
    // Both rectangles are in client coordinates by now. Moving a window to the place it already
    // has sends no WM_SIZE, so an unchanged page is asked for its layout directly.
    if (page != client)
        pTop->MoveWindow(&client, FALSE);
    else
        pTop->RecalcLayout();
    OnPageActivated(pTop);
}

void CVKOStackProcess::HideTopPage()
{
    CVKOWnd* pTop = GetTopPage();
    if (pTop != NULL)
        HidePage(pTop);
}

BOOL CVKOStackProcess::IsEmpty()
{
    return m_pages.IsEmpty();
}

void CVKOStackProcess::PopAllPages()
{
    while (!m_pages.IsEmpty())
        PopPage();
}

LRESULT CVKOStackProcess::OnPageDone(WPARAM wParam, LPARAM)
{
    RemovePage((CVKOWnd*)wParam);
    return 0;
}

void CVKOStackProcess::OnSize(UINT nType, int cx, int cy)
{
    CVKOProcess::OnSize(nType, cx, cy);
    // Only a changed, restored size counts. The stored size begins at 0 by 0, so a first size of 0
    // by 0 is dropped, while 240 by 320 calls Start.
    if (nType != SIZE_RESTORED || (cx == m_nLastWidth && cy == m_nLastHeight))
        return;
    m_nLastWidth = cx;
    m_nLastHeight = cy;
    if (!m_bStarted)
    {
        Start(CRect(0, 0, cx, cy));
        m_bStarted = TRUE;
    }
    RecalcLayout();
}

void CVKOStackProcess::OnSetFocus(CWnd* pOldWnd)
{
    CVKOProcess::OnSetFocus(pOldWnd);
    // A page being hidden hands the focus to the process; it must not get it back.
    CVKOWnd* pTop = GetTopPage();
    if (pTop != NULL && pTop->GetSafeHwnd() != NULL && pTop->IsWindowVisible())
    {
        pTop->SetFocus();
        // For a page already visible, ShowTopPage can reach OnActivated here and again through
        // OnPageActivated, so the hook has to bear repeated calls.
        pTop->OnActivated();
    }
}
