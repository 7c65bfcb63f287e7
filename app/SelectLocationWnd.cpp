/*
 * Lists the locations of one event code and passes a tap on. The model is made in the constructor
 * and kept until the destructor; CreateContent joins it to the list, OnRefresh fills it, and a
 * tapped row comes back through OnLocationSelected, which fires m_locationEvent.
 */
#include "app/SelectLocationWnd.h"
#include "app/RecordLists.h"
#include "app/RowPainters.h"
#include "resources/resource.h"
#include "ui/Dpi.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOSoftKeyBar.h"

IMPLEMENT_DYNAMIC(CSelectLocationWnd, CVKOLayoutWnd)

CSelectLocationWnd::CSelectLocationWnd(CEventCode* pEventCode)
    : m_pLocations(new CLocationList(pEventCode))
{
}

CSelectLocationWnd::~CSelectLocationWnd()
{
    // The list window goes while its model still exists, and its event is emptied because the
    // delegate in it points at this page.
    if (m_list.GetSafeHwnd() != NULL)
        m_list.DestroyWindow();
    m_list.m_selectionEvent.RemoveAll();
    m_pLocations->Release();
    m_pLocations = NULL;
    m_locationEvent.RemoveAll();
}

void CSelectLocationWnd::CreateContent(const RECT& rect)
{
    m_pSoftKeyBar->EnableSip(FALSE);
    CString title;
    title.LoadString(IDS_SELECT_LOCATION);
    GetOrCreateHeader(title, ScaleY(25));
    CVKOLayoutWnd::CreateContent(rect);

    CLocationRenderer* pRenderer = new CLocationRenderer;
    m_list.SetRenderer(pRenderer);
    pRenderer->Release();
    m_list.SetModel(m_pLocations);
    m_list.SetAlternateRows(TRUE);
    CString empty;
    empty.LoadString(IDS_NO_LOCATIONS);
    m_list.SetEmptyText(empty);
    m_list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0);
    m_pLayout->AddRow(&m_list, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);
    m_list.SetItemHeight(ScaleY(40));
    m_list.m_selectionEvent.Subscribe(new CDelegate(this, &CSelectLocationWnd::OnLocationSelected));
}

void CSelectLocationWnd::OnRefresh()
{
    // The model is filled first, so that the list reloads from the new rows.
    m_pLocations->Reload();
    m_list.Reload();
}

void CSelectLocationWnd::OnLocationSelected(CVKOObject* pLocation)
{
    // A selection event without an object is not passed on, so subscribers get no NULL location
    // from here.
    if (pLocation != NULL)
        FireEvent(m_locationEvent, (WPARAM)pLocation, 0);
}
