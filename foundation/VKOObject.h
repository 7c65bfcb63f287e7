#pragma once
// Base of every record, list row and list model: a reference-counted object with the
// operations through which the list controls show, sort, compare and filter it.
#include "afx.h"

class CVKOObject : public CObject
{
    DECLARE_DYNAMIC(CVKOObject)

public:
    CVKOObject();              // count 1, owned by the creator
    virtual ~CVKOObject();

    void AddRef();
    // Deletes the object when the last reference goes.
    void Release();
    // Hands one of the caller's references to the innermost open release scope of the
    // calling thread (the count does not change) and returns the object, so that a new
    // object can be returned with its release deferred. With no open scope the reference
    // stays with nobody.
    CVKOObject* Autorelease();
    LONG GetRefCount() const { return m_nRefCount; }

    // Display text; empty by default.
    virtual CString GetText() const;
    // Ordinal, case-sensitive order of the display texts; every object sorts after NULL.
    virtual int Compare(const CVKOObject* pOther) const;
    // Identity: TRUE only for this very object.
    virtual BOOL IsEqual(const CVKOObject* pOther) const;
    // Filter test of the list views. Bit 0 of nFlags set: the filter occurs anywhere in
    // the text, ignoring case; clear: the text starts with the filter, ignoring case.
    virtual BOOL Matches(LPCTSTR pszFilter, UINT nFlags) const;

    enum { matchSubstring = 0x0001 };

private:
    CVKOObject(const CVKOObject&) = delete;
    CVKOObject& operator=(const CVKOObject&) = delete;

    LONG m_nRefCount;
};

// Release scopes come with the records that go into them.
#include "foundation/ObjectScope.h"
