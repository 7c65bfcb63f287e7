/*
 * Shows the finished registrations in one list. CreateContent builds the CHistoryList model, fills
 * it from the data store and joins it to the list with a CHistoryRenderer; OnRefresh reads the
 * store again and then reloads the list. The page holds a reference on the model and owns an image
 * provider only if it had to make one.
 */
#include "app/RegistrationHistoryWnd.h"
#include "app/RowPainters.h"
#include "resources/resource.h"
#include "ui/Dpi.h"
#include "ui/ImageProvider.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOSoftKeyBar.h"

IMPLEMENT_DYNAMIC(CRegistrationHistoryWnd, CVKOLayoutWnd)

CRegistrationHistoryWnd::CRegistrationHistoryWnd(CDataStore* pStore, CImageProvider* pImages)
    : m_pStore(pStore), m_pImages(pImages), m_pOwnImages(NULL), m_pHistory(NULL)
{
    if (m_pImages == NULL)
        m_pImages = m_pOwnImages = NewImageProviderChain(FALSE);
}

CRegistrationHistoryWnd::~CRegistrationHistoryWnd()
{
    if (m_hWnd != NULL)
        DestroyWindow();
    // The list lets go of the model before the page gives up its reference; the page's own
    // provider goes after the window, since the renderer draws its icons from it.
    m_list.SetModel(NULL);
    if (m_pHistory != NULL)
        m_pHistory->Release();
    m_pHistory = NULL;
    delete m_pOwnImages;
    m_pOwnImages = NULL;
}

void CRegistrationHistoryWnd::CreateContent(const RECT& rect)
{
    CString text;
    text.LoadString(IDS_HISTORY_TITLE);
    GetOrCreateHeader(text, ScaleY(25));
    m_pSoftKeyBar->EnableSip(FALSE);
    CVKOLayoutWnd::CreateContent(rect);

    m_pHistory = new CHistoryList(m_pStore);
    m_pHistory->Reload();
    CHistoryRenderer* pRenderer = new CHistoryRenderer(m_pImages);
    m_list.SetRenderer(pRenderer);
    pRenderer->Release();
    m_list.SetModel(m_pHistory);
    m_list.SetAlternateRows(TRUE);
    text.LoadString(IDS_HISTORY_EMPTY);
    m_list.SetEmptyText(text);
    CRect client(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    if (m_list.Create(WS_CHILD | WS_VISIBLE, client, this, 0))
        m_pLayout->AddRow(&m_list, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);
    m_list.SetItemHeight(ScaleY(40));
}

void CRegistrationHistoryWnd::OnRefresh()
{
    // m_pHistory is NULL until CreateContent has run, so an earlier refresh does nothing.
    if (m_pHistory == NULL)
        return;
    m_pHistory->Reload();
    if (m_list.GetSafeHwnd() != NULL)
        m_list.Reload();
}
