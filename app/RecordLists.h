#pragma once
// The list models of the delivery application's pages over its records: the registration
// history (newest first), the package lines of a registration (in the order added) and the
// locations of an event code (in their order). Each reloads from its source when the page
// refreshes; the kinetic list view keeps its selection by the models' keys. User-interface
// thread only.
#include "ui/ObjectListModel.h"

class CDriverRoute;
class CDataStore;
class CPackageHeader;
class CEventCode;

// The data store's history; the key of an entry is its message_guid.
class CHistoryList : public CVKOObjectList
{
public:
    // The store is not owned and must outlive the list.
    explicit CHistoryList(CDataStore* pStore);

    void Reload();
    virtual CString GetKey(CVKOObject* pItem);
    // Newer timestamps first; of two in the same second the one added later, since the
    // store keeps its entries in the order they were added.
    virtual void Sort();

private:
    CDataStore* m_pStore;
};

// The lines of a registration or of a driver route; the key of a line is its guid.
class CPackageLineList : public CVKOObjectList
{
public:
    // Hold a reference on the header or the route.
    explicit CPackageLineList(CPackageHeader* pHeader);
    explicit CPackageLineList(CDriverRoute* pRoute);
    virtual ~CPackageLineList();

    void Reload();
    virtual CString GetKey(CVKOObject* pItem);
    // The lines stay in the order added.
    virtual void Sort() {}

private:
    CPackageHeader* m_pHeader;
    CDriverRoute* m_pRoute;
};

// The locations of an event code; the key of a location is its id.
class CLocationList : public CVKOObjectList
{
public:
    // Holds a reference on the event code.
    explicit CLocationList(CEventCode* pEventCode);
    virtual ~CLocationList();

    void Reload();
    virtual CString GetKey(CVKOObject* pItem);
    virtual void Sort() {}

private:
    CEventCode* m_pEventCode;
};

// qsort's order of the article list: the names, ignoring case, in the platform's collation.
int __cdecl CompareByText(const void* pFirst, const void* pSecond);
