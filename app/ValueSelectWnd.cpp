/*
 * Shows an event status's values as a list and reports one outcome, a chosen value or a
 * cancellation. The constructor copies the status's values into the list's model, and
 * CreateContent connects header, model, renderer and selection event. Taps, the header button and
 * IDCANCEL end in two handlers that share m_bAnswered: the first to run sets it, fires its event
 * and closes the page, and later calls return at once.
 */
#include "app/ValueSelectWnd.h"
#include "app/RowPainters.h"
#include "app/UserData.h"
#include "ui/Dpi.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOHeader.h"
#include "ui/VKOSoftKeyBar.h"

IMPLEMENT_DYNAMIC(CValueSelectWnd, CVKOLayoutWnd)

BEGIN_MESSAGE_MAP(CValueSelectWnd, CVKOLayoutWnd)
    ON_COMMAND(IDCANCEL, &CValueSelectWnd::OnCancelCommand)
END_MESSAGE_MAP()

CValueSelectWnd::CValueSelectWnd(CEventStatus* pStatus)
    : m_pValues(new CVKOObjectList), m_pStatus(pStatus), m_bAnswered(FALSE)
{
    if (m_pStatus != NULL)
    {
        // Keeps the status alive until the destructor, because CreateContent reads its caption
        // later. A NULL status gives an empty list and an empty caption.
        m_pStatus->AddRef();
        for (int i = 0; i < m_pStatus->GetValueCount(); i++)
            m_pValues->Add(m_pStatus->GetValue(i));
    }
}

CValueSelectWnd::~CValueSelectWnd()
{
    // The window goes first, while the list, its model and the status still exist.
    if (m_hWnd != NULL)
        DestroyWindow();
    m_list.m_selectionEvent.RemoveAll();
    m_pValues->Release();
    m_pValues = NULL;
    if (m_pStatus != NULL)
        m_pStatus->Release();
    m_pStatus = NULL;
    m_valueEvent.RemoveAll();
    m_cancelEvent.RemoveAll();
}

void CValueSelectWnd::CreateContent(const RECT& rect)
{
    m_pSoftKeyBar->EnableSip(FALSE);
    CVKOHeader* pHeader = GetOrCreateHeader(m_pStatus != NULL ? m_pStatus->GetEslc() : CString(), ScaleY(25));
    // The header may already exist with a subscriber; a second subscription would run the cancel
    // handler twice per press.
    if (pHeader->m_buttonCallbacks.IsEmpty())
        pHeader->m_buttonCallbacks.Subscribe(new CMemberDelegate(this, &CValueSelectWnd::OnCancelValue));

    CVKOLayoutWnd::CreateContent(rect);

    CEventFieldValueRenderer* pRenderer = new CEventFieldValueRenderer;
    m_list.SetRenderer(pRenderer);
    pRenderer->Release();
    m_list.SetModel(m_pValues);
    // Child coordinates start at the parent's client origin, so a rect of (0, 25, 240, 320)
    // becomes (0, 0, 240, 295).
    CRect client(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    if (m_list.Create(WS_CHILD | WS_VISIBLE, client, this, 0))
        m_pLayout->AddRow(&m_list, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);
    m_list.SetAlternateRows(TRUE);
    m_list.SetItemHeight(ScaleY(40));
    m_list.m_selectionEvent.Subscribe(new CDelegate(this, &CValueSelectWnd::OnValueSelected));
}

void CValueSelectWnd::OnValueSelected(WPARAM wObject, LPARAM lRow)
{
    (void)lRow;
    CVKOObject* pObject = (CVKOObject*)wObject;
    if (m_bAnswered || pObject == NULL || !pObject->IsKindOf(RUNTIME_CLASS(CEventFieldValue)))
        return;
    // Set before the event fires, so a handler that leads back here cannot cause a second answer.
    m_bAnswered = TRUE;
    FireEvent(m_valueEvent, (WPARAM)(CEventFieldValue*)pObject, 0);
    OnClose();
}

void CValueSelectWnd::OnCancelValue()
{
    if (m_bAnswered)
        return;
    m_bAnswered = TRUE;
    FireEvent(m_cancelEvent);
    OnClose();
}

void CValueSelectWnd::OnCancelCommand()
{
    OnCancelValue();
}
