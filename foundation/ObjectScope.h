#pragma once
// Per-thread release scopes: an object handed to the innermost open scope of its thread
// is released once when that scope releases its objects.
#include "afxcoll.h"

class CVKOObject;
class CObjectScopeStack;

class CObjectScope
{
public:
    // Opens the scope on the calling thread. When 200 scopes are already open there the
    // scope stays off the stack and objects keep going to the innermost open one.
    CObjectScope();
    // Releases what was handed over, then closes the scope.
    ~CObjectScope();

    // Releases every object once, first handed over first, and frees the array; the
    // scope stays open.
    void ReleaseAll();
    void Add(CVKOObject* pObject);

    INT_PTR GetCount() const { return m_objects.GetSize(); }
    BOOL IsOpen() const { return m_pStack != NULL; }

private:
    CObjectScope(const CObjectScope&) = delete;
    CObjectScope& operator=(const CObjectScope&) = delete;

    CPtrArray m_objects;
    CObjectScopeStack* m_pStack;    // the stack it was pushed on, NULL when not pushed
};

// The open scopes of one thread, innermost at the top.
class CObjectScopeStack
{
public:
    enum { kCapacity = 200, kLimit = 199 };

    CObjectScopeStack();
    ~CObjectScopeStack();

    // FALSE, and nothing changes, when the stack is full.
    BOOL Push(CObjectScope* pScope);
    void Pop(CObjectScope* pScope);

    int GetTop() const { return m_nTop; }
    // The innermost open scope, NULL when none is open.
    CObjectScope* GetCurrent() const { return m_nTop >= 0 ? m_ppSlots[m_nTop] : NULL; }

private:
    CObjectScopeStack(const CObjectScopeStack&) = delete;
    CObjectScopeStack& operator=(const CObjectScopeStack&) = delete;

    CObjectScope** m_ppSlots;
    int m_nTop;
    UINT m_nCapacity;
    UINT m_nLimit;
};

// The calling thread's stack, made on first use; it lives until the process ends.
CObjectScopeStack* GetThreadScopeStack();

// Appends the object to the innermost open scope of the calling thread; nothing happens
// when none is open.
void RegisterInScope(CVKOObject* pObject);
