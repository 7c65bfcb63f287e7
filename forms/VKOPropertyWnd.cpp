/*
 * Wraps one property control in a page and passes its notifications on. The control reports to the
 * page under the id idProperties, the message map sends the five codes to OnPropertyNotify, and
 * that calls the matching virtual function and hands a TRUE answer back through *pResult. The two
 * events follow the callbacks, so a derived page acts before an outside subscriber. Rows reach the
 * control through AddProperty.
 */
#include "forms/VKOPropertyWnd.h"
#include "ui/VKOFormLayout.h"

IMPLEMENT_DYNAMIC(CVKOPropertyWnd, CVKOLayoutWnd)

BEGIN_MESSAGE_MAP(CVKOPropertyWnd, CVKOLayoutWnd)
    ON_NOTIFY(CPropertyWnd::notifyBeforeEdit, CVKOPropertyWnd::idProperties, &CVKOPropertyWnd::OnPropertyNotify)
    ON_NOTIFY(CPropertyWnd::notifyAfterEdit, CVKOPropertyWnd::idProperties, &CVKOPropertyWnd::OnPropertyNotify)
    ON_NOTIFY(CPropertyWnd::notifyCustomEdit, CVKOPropertyWnd::idProperties, &CVKOPropertyWnd::OnPropertyNotify)
    ON_NOTIFY(CPropertyWnd::notifyBeforeOpen, CVKOPropertyWnd::idProperties, &CVKOPropertyWnd::OnPropertyNotify)
    ON_NOTIFY(CPropertyWnd::notifyAction, CVKOPropertyWnd::idProperties, &CVKOPropertyWnd::OnPropertyNotify)
END_MESSAGE_MAP()

CVKOPropertyWnd::CVKOPropertyWnd(BOOL bReadOnly)
{
    m_propertyWnd.SetReadOnly(bReadOnly);
}

CVKOPropertyWnd::~CVKOPropertyWnd()
{
    // The rows go first, then the window, and the events last. Overrides in derived pages no
    // longer run here, as their part of the object is already destroyed.
    m_propertyWnd.RemoveAll();
    if (m_propertyWnd.GetSafeHwnd() != NULL)
        m_propertyWnd.DestroyWindow();
    m_changedEvent.RemoveAll();
    m_openingEvent.RemoveAll();
}

void CVKOPropertyWnd::CreateContent(const RECT& rect)
{
    CVKOLayoutWnd::CreateContent(rect);
    CRect empty(0, 0, 0, 0);
    // Starts at zero size, to be placed by the layout. The id must match the message map, or no
    // notification reaches OnPropertyNotify.
    m_propertyWnd.Create(WS_CHILD | WS_VISIBLE, empty, this, idProperties);
    m_pLayout->AddRow(&m_propertyWnd, _T(""), ROW_EDGE_TO_EDGE | ROW_FILL_ALONE, 1);
}

void CVKOPropertyWnd::OnActivated()
{
    CVKOLayoutWnd::OnActivated();
    // SetFocus needs an existing window.
    if (m_propertyWnd.GetSafeHwnd() != NULL)
        m_propertyWnd.SetFocus();
}

BOOL CVKOPropertyWnd::Validate()
{
    return m_propertyWnd.Validate();
}

CVKOProperty* CVKOPropertyWnd::AddNewProperty(LPCTSTR pszCaption, LPCTSTR pszValue)
{
    return AddProperty(new CVKOProperty(_T(""), pszCaption, pszValue));
}

CVKOProperty* CVKOPropertyWnd::AddProperty(CVKOProperty* pProperty)
{
    if (pProperty != NULL)
        m_propertyWnd.AddProperty(pProperty);
    return pProperty;
}

void CVKOPropertyWnd::AddProperties(const CPtrArray& properties)
{
    // Each entry passes through the virtual AddProperty, which here skips NULL; the array itself
    // stays the caller's.
    for (INT_PTR i = 0; i < properties.GetSize(); i++)
        AddProperty((CVKOProperty*)properties.GetAt(i));
}

BOOL CVKOPropertyWnd::OnBeforeEdit(CVKOProperty* pProperty, UINT nCode)
{
    (void)pProperty;
    (void)nCode;
    // FALSE leaves *pResult at 0, so the edit is not vetoed.
    return FALSE;
}

void CVKOPropertyWnd::OnAfterEdit(CVKOProperty* pProperty, BOOL bChanged)
{
    (void)pProperty;
    (void)bChanged;
}

BOOL CVKOPropertyWnd::OnBeforeOpen(CVKOProperty* pProperty, UINT nCode)
{
    (void)pProperty;
    (void)nCode;
    return FALSE;
}

BOOL CVKOPropertyWnd::OnCustomEdit(CVKOProperty* pProperty, UINT nCode)
{
    (void)pProperty;
    (void)nCode;
    return FALSE;
}

BOOL CVKOPropertyWnd::OnAction(CVKOProperty* pProperty, UINT nCode)
{
    (void)pProperty;
    (void)nCode;
    return FALSE;
}

void CVKOPropertyWnd::OnPropertyNotify(NMHDR* pNMHDR, LRESULT* pResult)
{
    // The cast relies on the NMHDR standing at the start of CPropertyNotify.
    CPropertyNotify* pRecord = (CPropertyNotify*)pNMHDR;
    CVKOProperty* pProperty = pRecord->pProperty;
    UINT nCode = pNMHDR->code;
    *pResult = 0;
    switch (nCode)
    {
    case CPropertyWnd::notifyBeforeEdit:
        if (OnBeforeEdit(pProperty, nCode))
            *pResult = 1;
        break;
    case CPropertyWnd::notifyAfterEdit:
        OnAfterEdit(pProperty, pRecord->nParam != 0);
        // An edit that changed nothing reaches OnAfterEdit with FALSE but fires no event.
        if (pRecord->nParam != 0)
            FireEvent(m_changedEvent, (WPARAM)pProperty, 0);
        break;
    case CPropertyWnd::notifyCustomEdit:
        if (OnCustomEdit(pProperty, nCode))
            *pResult = 1;
        break;
    case CPropertyWnd::notifyBeforeOpen:
        if (OnBeforeOpen(pProperty, nCode))
            *pResult = 1;
        // Fires even after a veto; the subscriber's return value does not alter *pResult.
        FireEvent(m_openingEvent, (WPARAM)pProperty, 0);
        break;
    case CPropertyWnd::notifyAction:
        if (OnAction(pProperty, nCode))
            *pResult = 1;
        break;
    default:
        break;
    }
}
