#pragma once
// List models: what the kinetic list view reads its rows through. Rows are reference-counted
// objects; a model holds one reference on each of its rows and hands them out without adding
// one, so a caller that keeps a row past the next reload takes its own. User-interface thread
// only.
#include "afx.h"
#include "afxcoll.h"
#include "foundation/VKOObject.h"

class CObjectListModel : public CVKOObject
{
public:
    virtual int GetCount() = 0;
    // The row at nIndex, or NULL (also for an index outside the rows); no reference added.
    virtual CVKOObject* GetAt(int nIndex) = 0;
    virtual BOOL HasItems();
    // A text that identifies the row across reloads.
    virtual CString GetKey(CVKOObject* pItem) = 0;
    // The row whose key is strKey, or NULL; no reference added.
    virtual CVKOObject* FindByKey(const CString& strKey) = 0;
    // Orders the rows; the default keeps them as they are.
    virtual void Sort();
};

// qsort's comparison over an array of CVKOObject pointers (each argument points at a slot).
typedef int (__cdecl *ObjectCompareFunction)(const void* pFirst, const void* pSecond);

// The model over an array of objects, in the order added unless a comparison sorts them.
class CVKOObjectList : public CObjectListModel
{
public:
    CVKOObjectList();
    virtual ~CVKOObjectList();

    // Takes a reference and appends; NULL is ignored.
    void Add(CVKOObject* pItem);
    // Releases every row, first to last.
    void RemoveAll();
    void SetCompare(ObjectCompareFunction pfnCompare) { m_pfnCompare = pfnCompare; }

    virtual int GetCount();
    virtual CVKOObject* GetAt(int nIndex);
    // The row's address as decimal text: the row itself is its identity.
    virtual CString GetKey(CVKOObject* pItem);
    virtual CVKOObject* FindByKey(const CString& strKey);
    virtual void Sort();

protected:
    CPtrArray m_items;
    ObjectCompareFunction m_pfnCompare;
};
