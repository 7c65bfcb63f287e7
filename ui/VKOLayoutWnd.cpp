/*
 * Runs a page of rows between a header and a soft-key bar. The constructor makes the row layout,
 * CreateContent the header's window, and RecalcLayout passes the layout its upper and lower limits
 * before it places the rows.
 */
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOHeader.h"
#include "ui/VKOSoftKeyBar.h"

IMPLEMENT_DYNAMIC(CVKOLayoutWnd, CVKOWnd)

CVKOLayoutWnd::CVKOLayoutWnd()
    : m_pLayout(NULL)
{
    m_pLayout = new CVKOFormLayout(this);
}

CVKOLayoutWnd::~CVKOLayoutWnd()
{
    delete m_pLayout;
    m_pLayout = NULL;
}

void CVKOLayoutWnd::CreateContent(const RECT& rect)
{
    (void)rect;
    // A second call makes no second window.
    if (m_pHeader != NULL && m_pHeader->GetSafeHwnd() == NULL)
        m_pHeader->Create(this);
}

void CVKOLayoutWnd::RecalcLayout()
{
    if (m_pLayout == NULL || m_hWnd == NULL)
        return;
    CRect client;
    GetClientRect(&client);
    if (m_pHeader != NULL && m_pHeader->GetSafeHwnd() != NULL)
    {
        m_pHeader->MoveWindow(0, 0, client.Width(), m_pHeader->GetHeight(), TRUE);
        m_pHeader->UpdateWindow();
        m_pLayout->SetTop(m_pHeader->GetHeight());
    }
    // A bar of 26 and an open input panel of 80 reserve 106.
    int reserve = m_pSoftKeyBar->GetHeight();
    if (CVKOSoftKeyBar::IsSipUp())
        reserve += GetSipHeight();
    m_pLayout->SetBottomReserve(reserve);
    if (m_pLayout->GetRowCount() > 0)
        m_pLayout->DoLayout();
}
