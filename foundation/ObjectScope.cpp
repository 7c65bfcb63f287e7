#include "foundation/ObjectScope.h"
#include "foundation/VKOObject.h"
#include "afxtempl.h"
#include "afxmt.h"

CObjectScope::CObjectScope()
    : m_pStack(NULL)
{
    CObjectScopeStack* pStack = GetThreadScopeStack();
    if (pStack->Push(this))
        m_pStack = pStack;
}

CObjectScope::~CObjectScope()
{
    ReleaseAll();
    if (m_pStack != NULL)
        m_pStack->Pop(this);
}

void CObjectScope::ReleaseAll()
{
    // The size is read on every round: an object's destructor may hand further objects
    // to this scope, and they are released in the same pass rather than lost.
    for (INT_PTR i = 0; i < m_objects.GetSize(); ++i)
        static_cast<CVKOObject*>(m_objects[i])->Release();
    m_objects.RemoveAll();
    m_objects.FreeExtra();
}

void CObjectScope::Add(CVKOObject* pObject)
{
    m_objects.Add(pObject);
}

CObjectScopeStack::CObjectScopeStack()
    : m_ppSlots(new CObjectScope*[kCapacity]),
      m_nTop(-1),
      m_nCapacity(kCapacity),
      m_nLimit(kLimit)
{
}

CObjectScopeStack::~CObjectScopeStack()
{
    delete[] m_ppSlots;
}

BOOL CObjectScopeStack::Push(CObjectScope* pScope)
{
    if (m_nTop >= (int)m_nLimit)
        return FALSE;
    m_ppSlots[++m_nTop] = pScope;
    return TRUE;
}

void CObjectScopeStack::Pop(CObjectScope* pScope)
{
    // Scopes are strictly nested, so this is the top one; should one end out of order,
    // take it out where it stands rather than leave a dangling slot behind.
    for (int i = m_nTop; i >= 0; --i)
    {
        if (m_ppSlots[i] == pScope)
        {
            for (int j = i; j < m_nTop; ++j)
                m_ppSlots[j] = m_ppSlots[j + 1];
            --m_nTop;
            return;
        }
    }
}

namespace
{
typedef CMap<DWORD, DWORD, CObjectScopeStack*, CObjectScopeStack*> CThreadStackMap;

// Both live until the process ends: a thread's stack may still be reached while static
// objects are destroyed at exit.
CCriticalSection& StackMapLock()
{
    static CCriticalSection* pLock = new CCriticalSection;
    return *pLock;
}

CThreadStackMap& StackMap()
{
    static CThreadStackMap* pMap = new CThreadStackMap;
    return *pMap;
}
}

CObjectScopeStack* GetThreadScopeStack()
{
    // The map is only met once per thread; after that the thread keeps its own pointer.
    static thread_local CObjectScopeStack* t_pStack = NULL;
    if (t_pStack != NULL)
        return t_pStack;

    // A stack is kept for the process's life: no thread ends with an open scope, and a
    // thread id that Windows hands out again finds an empty stack.
    DWORD threadId = GetCurrentThreadId();
    CSingleLock lock(&StackMapLock(), TRUE);
    CObjectScopeStack* pStack = NULL;
    if (!StackMap().Lookup(threadId, pStack))
    {
        pStack = new CObjectScopeStack;
        StackMap().SetAt(threadId, pStack);
    }
    t_pStack = pStack;
    return pStack;
}

void RegisterInScope(CVKOObject* pObject)
{
    CObjectScope* pScope = GetThreadScopeStack()->GetCurrent();
    if (pScope != NULL && pObject != NULL)
        pScope->Add(pObject);
}
