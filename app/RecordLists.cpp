/*
 * Fills the list models from the records behind them. Reload empties a list and takes the entries
 * afresh from its source, so a list without a source stays empty. GetKey gives the text by which
 * an entry is found again after such a reload. CompareByText stands apart as a plain qsort
 * callback.
 */
#include "app/RecordLists.h"
#include "app/DriverRoute.h"
#include "app/DataStore.h"
#include "app/HistoryItem.h"
#include "app/PackageHeader.h"
#include "app/UserData.h"
#include <algorithm>

CHistoryList::CHistoryList(CDataStore* pStore)
    : m_pStore(pStore)
{
    SetCompare(&CHistoryItem::CompareNewestFirst);
}

void CHistoryList::Reload()
{
    RemoveAll();
    if (m_pStore == NULL)
        return;
    // The copy carries one reference per entry: they become the list's.
    m_pStore->CopyHistory(m_items);
    Sort();
}

void CHistoryList::Sort()
{
    CHistoryItem** first = (CHistoryItem**)m_items.GetData();
    CHistoryItem** last = first + m_items.GetSize();
    // Reversing puts later additions first, and the stable sort keeps that order among equal
    // timestamps. A and B at 10:00, then C at 09:00, become C, B, A and end as B, A, C.
    std::reverse(first, last);
    std::stable_sort(first, last, [](const CHistoryItem* a, const CHistoryItem* b)
                     { return a->GetTimestamp() > b->GetTimestamp(); });
}

CString CHistoryList::GetKey(CVKOObject* pItem)
{
    // The kind is checked before the cast; NULL or another kind of object has the empty key.
    if (pItem == NULL || !pItem->IsKindOf(RUNTIME_CLASS(CHistoryItem)))
        return CString();
    return ((CHistoryItem*)pItem)->GetMessageGuid();
}

CPackageLineList::CPackageLineList(CPackageHeader* pHeader)
    : m_pHeader(pHeader), m_pRoute(NULL)
{
    if (m_pHeader != NULL)
        m_pHeader->AddRef();
}

CPackageLineList::CPackageLineList(CDriverRoute* pRoute)
    : m_pHeader(NULL), m_pRoute(pRoute)
{
    if (m_pRoute != NULL)
        m_pRoute->AddRef();
}

CPackageLineList::~CPackageLineList()
{
    RemoveAll();
    if (m_pHeader != NULL)
        m_pHeader->Release();
    if (m_pRoute != NULL)
        m_pRoute->Release();
}

void CPackageLineList::Reload()
{
    RemoveAll();
    // Each constructor sets one source and leaves the other NULL, so at most one branch has lines
    // to add.
    if (m_pHeader != NULL)
    {
        for (int i = 0; i < m_pHeader->GetLineCount(); i++)
            Add(m_pHeader->GetLine(i));
    }
    else if (m_pRoute != NULL)
    {
        for (int i = 0; i < m_pRoute->GetLineCount(); i++)
            Add(m_pRoute->GetLine(i));
    }
}

CString CPackageLineList::GetKey(CVKOObject* pItem)
{
    if (pItem == NULL || !pItem->IsKindOf(RUNTIME_CLASS(CPackageLine)))
        return CString();
    return ((CPackageLine*)pItem)->GetGuid();
}

CLocationList::CLocationList(CEventCode* pEventCode)
    : m_pEventCode(pEventCode)
{
    if (m_pEventCode != NULL)
        m_pEventCode->AddRef();
}

CLocationList::~CLocationList()
{
    // The entries go before the reference on the event code that supplied them.
    RemoveAll();
    if (m_pEventCode != NULL)
        m_pEventCode->Release();
}

void CLocationList::Reload()
{
    RemoveAll();
    if (m_pEventCode == NULL)
        return;
    for (int i = 0; i < m_pEventCode->GetLocationCount(); i++)
        Add(m_pEventCode->GetLocation(i));
}

CString CLocationList::GetKey(CVKOObject* pItem)
{
    if (pItem == NULL || !pItem->IsKindOf(RUNTIME_CLASS(CLocation)))
        return CString();
    return ((CLocation*)pItem)->GetId();
}

int __cdecl CompareByText(const void* pFirst, const void* pSecond)
{
    // qsort passes the addresses of array elements, which are themselves object pointers, hence
    // the extra dereference.
    const CVKOObject* a = *(const CVKOObject* const*)pFirst;
    const CVKOObject* b = *(const CVKOObject* const*)pSecond;
    // An article compares by its name, another object by its text, and NULL as empty text, so NULL
    // entries come ahead of named ones.
    CString nameA = a != NULL && a->IsKindOf(RUNTIME_CLASS(CArticle)) ? ((const CArticle*)a)->GetName() : a != NULL ? a->GetText() : CString();
    CString nameB = b != NULL && b->IsKindOf(RUNTIME_CLASS(CArticle)) ? ((const CArticle*)b)->GetName() : b != NULL ? b->GetText() : CString();
    return lstrcmpiW(nameA, nameB);
}
