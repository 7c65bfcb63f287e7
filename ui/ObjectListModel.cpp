/*
 * Keeps an ordered list of reference-counted rows. Add takes a reference on the row, and
 * RemoveAll, which the destructor also runs, gives it back. A row's key is its address as text, so
 * it holds only while the program runs and says nothing about the row's content.
 */
#include "ui/ObjectListModel.h"
#include <stdlib.h>

BOOL CObjectListModel::HasItems()
{
    return GetCount() > 0;
}

void CObjectListModel::Sort()
{
}

CVKOObjectList::CVKOObjectList()
    : m_pfnCompare(NULL)
{
}

CVKOObjectList::~CVKOObjectList()
{
    RemoveAll();
}

void CVKOObjectList::Add(CVKOObject* pItem)
{
    if (pItem == NULL)
        return;
    pItem->AddRef();
    m_items.Add(pItem);
}

void CVKOObjectList::RemoveAll()
{
    // Emptied first: a row's destructor must not find itself still listed.
    CPtrArray items;
    items.Append(m_items);
    m_items.RemoveAll();
    for (INT_PTR i = 0; i < items.GetSize(); i++)
        ((CVKOObject*)items[i])->Release();
}

int CVKOObjectList::GetCount()
{
    return (int)m_items.GetSize();
}

// The row comes without a reference of its own; a caller who keeps it beyond the list's hold must
// add one.
CVKOObject* CVKOObjectList::GetAt(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return NULL;
    return (CVKOObject*)m_items[nIndex];
}

CString CVKOObjectList::GetKey(CVKOObject* pItem)
{
    // All of the address: two rows whose addresses agree in their low half are still two.
    CString key;
    key.Format(_T("%lld"), (long long)(INT_PTR)pItem);
    return key;
}

CVKOObject* CVKOObjectList::FindByKey(const CString& strKey)
{
    for (int i = 0; i < GetCount(); i++)
    {
        CVKOObject* pItem = GetAt(i);
        if (GetKey(pItem) == strKey)
            return pItem;
    }
    return NULL;
}

void CVKOObjectList::Sort()
{
    if (m_pfnCompare == NULL || m_items.GetSize() == 0)
        return;
    // The compare function gets the addresses of two array slots, so each argument points to a
    // CVKOObject pointer and not to the row.
    qsort(m_items.GetData(), (size_t)m_items.GetSize(), sizeof(void*), m_pfnCompare);
}
