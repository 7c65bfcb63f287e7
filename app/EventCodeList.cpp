/*
 * Holds the store's event codes with one reference each, taken by Reload and given back by
 * ReleaseItems; a pointer from GetAt or FindByKey is borrowed and is only sure to last until the
 * next Reload.
 */
#include "app/EventCodeList.h"
#include "app/DataStore.h"
#include "app/UserData.h"

CEventCodeList::CEventCodeList(CDataStore* pStore)
    : m_pStore(pStore)
{
}

CEventCodeList::~CEventCodeList()
{
    ReleaseItems();
}

void CEventCodeList::ReleaseItems()
{
    for (INT_PTR i = 0; i < m_items.GetSize(); i++)
        ((CVKOObject*)m_items.GetAt(i))->Release();
    m_items.RemoveAll();
}

void CEventCodeList::Reload()
{
    // Emptied first, so that a list without a store ends up empty.
    ReleaseItems();
    if (m_pStore != NULL)
        m_pStore->CopyEventCodes(m_items);
    Sort();
}

int CEventCodeList::GetCount()
{
    return (int)m_items.GetSize();
}

CVKOObject* CEventCodeList::GetAt(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_items.GetSize())
        return NULL;
    return (CVKOObject*)m_items.GetAt(nIndex);
}

CString CEventCodeList::GetKey(CVKOObject* pItem)
{
    // An item of another class gets an empty key.
    if (pItem == NULL || !pItem->IsKindOf(RUNTIME_CLASS(CEventCode)))
        return CString();
    return ((CEventCode*)pItem)->GetId();
}

CVKOObject* CEventCodeList::FindByKey(const CString& strKey)
{
    for (INT_PTR i = 0; i < m_items.GetSize(); i++)
    {
        CEventCode* pCode = (CEventCode*)m_items.GetAt(i);
        if (pCode->GetId() == strKey)
            return pCode;
    }
    return NULL;
}
