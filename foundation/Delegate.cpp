#include "foundation/Delegate.h"

// Each Invoke calls a copy of the bound function: the target may clear the event that holds
// this delegate (and so delete it) while the call runs.

void CDelegate::Invoke(WPARAM a, LPARAM b)
{
    std::function<void(WPARAM, LPARAM)> fn(m_fn);
    fn(a, b);
}

void CStringDelegate::Invoke(const CString& text)
{
    std::function<void(CString&)> fn(m_fn);
    CString copy(text);
    fn(copy);
}

void CStringPairDelegate::Invoke(const CString& first, const CString& second)
{
    std::function<void(CString&, CString&)> fn(m_fn);
    CString firstCopy(first);
    CString secondCopy(second);
    fn(firstCopy, secondCopy);
}

void CMemberDelegate::Invoke()
{
    std::function<void()> fn(m_fn);
    fn();
}

IMPLEMENT_DYNAMIC(CDelegateList, CPtrArray)

CDelegateList::~CDelegateList()
{
    RemoveAll();
}

BOOL CDelegateList::Subscribe(CDelegateBase* pDelegate)
{
    if (pDelegate == NULL || !IsEmpty())
        return FALSE;
    Add(pDelegate);
    return TRUE;
}

void CDelegateList::RemoveAll()
{
    // Take the delegates out first: a delegate's destructor must not find itself still
    // listed.
    CPtrArray delegates;
    delegates.Append(*this);
    CPtrArray::RemoveAll();
    FreeExtra();
    for (INT_PTR i = 0; i < delegates.GetSize(); i++)
        delete (CDelegateBase*)delegates.GetAt(i);
}

BOOL FireEvent(CDelegateList& event)
{
    CDelegateBase* pDelegate = event.GetFirst();
    if (pDelegate == NULL)
        return FALSE;
    pDelegate->Invoke();
    return TRUE;
}

BOOL FireEvent(CDelegateList* pEvent)
{
    return pEvent != NULL && FireEvent(*pEvent);
}

BOOL FireEvent(CDelegateList& event, WPARAM a, LPARAM b)
{
    CDelegateBase* pDelegate = event.GetFirst();
    if (pDelegate == NULL)
        return FALSE;
    pDelegate->Invoke(a, b);
    return TRUE;
}

BOOL FireWordEvent(CDelegateList& event, WPARAM word)
{
    return FireEvent(event, word, 0);
}

BOOL FireStringEvent(CDelegateList& event, const CString& text)
{
    CDelegateBase* pDelegate = event.GetFirst();
    if (pDelegate == NULL)
        return FALSE;
    // The text may belong to the event's owner, which the target may delete.
    CString copy(text);
    pDelegate->Invoke(copy);
    return TRUE;
}

BOOL FireStringEvent(CDelegateList* pEvent, const CString& text)
{
    return pEvent != NULL && FireStringEvent(*pEvent, text);
}

void FireStringPairEvent(CDelegateList& event, const CString& first, const CString& second)
{
    CDelegateBase* pDelegate = event.GetFirst();
    if (pDelegate == NULL)
        return;
    CString firstCopy(first);
    CString secondCopy(second);
    pDelegate->Invoke(firstCopy, secondCopy);
}

void FireStringPairEvent(CDelegateList* pEvent, const CString& first, const CString& second)
{
    if (pEvent != NULL)
        FireStringPairEvent(*pEvent, first, second);
}
