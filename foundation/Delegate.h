#pragma once
// Events and the delegates that subscribe to them.
//
// An event (CDelegateList) has at most one subscriber: Subscribe is accepted only while the
// event is empty, and firing calls the first delegate alone. The event owns its delegate and
// deletes it when it is cleared or destroyed. A delegate binds a member function to its
// target object; the target must outlive the subscription (its owner clears the event in its
// destructor).
//
//     if (m_backHandlers.IsEmpty())
//         m_backHandlers.Subscribe(new CMemberDelegate(this, &CMyProcess::OnPageBack));
//     ...
//     FireEvent(m_backHandlers);
#include "afx.h"
#include "afxcoll.h"
#include <functional>
#include <type_traits>

// What every delegate can be invoked with. Each kind takes its own arguments; invoked with
// another kind's arguments it drops what it does not take and gets zeros or empty texts for
// what is missing, so that a mismatched subscription never reaches a wrong function type.
class CDelegateBase
{
public:
    virtual ~CDelegateBase() {}

    virtual void Invoke() = 0;
    virtual void Invoke(WPARAM a, LPARAM b) { (void)a; (void)b; Invoke(); }
    virtual void Invoke(const CString& text) { (void)text; Invoke(); }
    virtual void Invoke(const CString& first, const CString& second) { (void)second; Invoke(first); }

    // The object whose member function the delegate calls.
    void* GetTarget() const { return m_pTarget; }

protected:
    explicit CDelegateBase(void* pTarget) : m_pTarget(pTarget) {}

private:
    CDelegateBase(const CDelegateBase&) = delete;
    CDelegateBase& operator=(const CDelegateBase&) = delete;

    void* m_pTarget;
};

// Two words, handed on unchanged: a target function may take none, the first, or both
// (any types the words convert to: UINT, int, WPARAM, LPARAM ...).
class CDelegate : public CDelegateBase
{
public:
    template<class T, class U, class R>
    CDelegate(T* pTarget, R (U::*pfn)())
        : CDelegateBase(pTarget), m_fn([pTarget, pfn](WPARAM, LPARAM) { (pTarget->*pfn)(); })
    {
        static_assert(std::is_base_of<U, T>::value, "the function must be a member of the target");
    }
    template<class T, class U, class R, class A>
    CDelegate(T* pTarget, R (U::*pfn)(A))
        : CDelegateBase(pTarget), m_fn([pTarget, pfn](WPARAM a, LPARAM) { (pTarget->*pfn)((A)a); })
    {
        static_assert(std::is_base_of<U, T>::value, "the function must be a member of the target");
    }
    template<class T, class U, class R, class A, class B>
    CDelegate(T* pTarget, R (U::*pfn)(A, B))
        : CDelegateBase(pTarget), m_fn([pTarget, pfn](WPARAM a, LPARAM b) { (pTarget->*pfn)((A)a, (B)b); })
    {
        static_assert(std::is_base_of<U, T>::value, "the function must be a member of the target");
    }

    using CDelegateBase::Invoke;
    virtual void Invoke() { Invoke(0, 0); }
    virtual void Invoke(WPARAM a, LPARAM b);

private:
    std::function<void(WPARAM, LPARAM)> m_fn;
};

// One text; the target receives a copy of it.
class CStringDelegate : public CDelegateBase
{
public:
    template<class T, class U, class R, class A>
    CStringDelegate(T* pTarget, R (U::*pfn)(A))
        : CDelegateBase(pTarget), m_fn([pTarget, pfn](CString& text) { (pTarget->*pfn)(text); })
    {
        static_assert(std::is_base_of<U, T>::value, "the function must be a member of the target");
    }

    using CDelegateBase::Invoke;
    virtual void Invoke() { Invoke(CString()); }
    virtual void Invoke(const CString& text);
    virtual void Invoke(const CString& first, const CString& second) { (void)second; Invoke(first); }

private:
    std::function<void(CString&)> m_fn;
};

// Two texts, in the order given; the target receives copies.
class CStringPairDelegate : public CDelegateBase
{
public:
    template<class T, class U, class R, class A, class B>
    CStringPairDelegate(T* pTarget, R (U::*pfn)(A, B))
        : CDelegateBase(pTarget),
          m_fn([pTarget, pfn](CString& first, CString& second) { (pTarget->*pfn)(first, second); })
    {
        static_assert(std::is_base_of<U, T>::value, "the function must be a member of the target");
    }

    using CDelegateBase::Invoke;
    virtual void Invoke() { Invoke(CString(), CString()); }
    virtual void Invoke(const CString& text) { Invoke(text, CString()); }
    virtual void Invoke(const CString& first, const CString& second);

private:
    std::function<void(CString&, CString&)> m_fn;
};

// No arguments; the function may be a member of any base of the target, a secondary base
// included: it is called on the part of the target that declares it.
class CMemberDelegate : public CDelegateBase
{
public:
    template<class T, class U, class R>
    CMemberDelegate(T* pTarget, R (U::*pfn)())
        : CDelegateBase(pTarget), m_fn([pTarget, pfn]() { (static_cast<U*>(pTarget)->*pfn)(); })
    {
        static_assert(std::is_base_of<U, T>::value, "the function must be a member of the target");
    }

    using CDelegateBase::Invoke;
    virtual void Invoke();

private:
    std::function<void()> m_fn;
};

// An event: an array of delegate pointers that holds one delegate at most.
class CDelegateList : public CTypedPtrArray<CPtrArray, CDelegateBase*>
{
    DECLARE_DYNAMIC(CDelegateList)

public:
    CDelegateList() {}
    virtual ~CDelegateList();

    // TRUE: the event was empty and now owns pDelegate. FALSE: the event already has a
    // subscriber and takes nothing; the caller still owns pDelegate. Test IsEmpty before
    // making a delegate, so that none is made in vain.
    BOOL Subscribe(CDelegateBase* pDelegate);

    // Deletes every delegate, in order, and frees the array; the event then accepts a new
    // subscription.
    void RemoveAll();

    // The delegate that fires, or NULL.
    CDelegateBase* GetFirst() const { return IsEmpty() ? NULL : GetAt(0); }
};

// Firing calls the first delegate alone; an empty event calls nothing. Those with a result
// return FALSE for an empty event. The delegate may clear or refill the event, or delete its
// owner, while it runs.
BOOL FireEvent(CDelegateList& event);
BOOL FireEvent(CDelegateList* pEvent);
// With two words (a click's message words, a tap's x and y).
BOOL FireEvent(CDelegateList& event, WPARAM a, LPARAM b);
// With one word (the button id of a message window): the first word, the second 0.
BOOL FireWordEvent(CDelegateList& event, WPARAM word);
BOOL FireStringEvent(CDelegateList& event, const CString& text);
BOOL FireStringEvent(CDelegateList* pEvent, const CString& text);
void FireStringPairEvent(CDelegateList& event, const CString& first, const CString& second);
void FireStringPairEvent(CDelegateList* pEvent, const CString& first, const CString& second);
