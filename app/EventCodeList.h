#pragma once
// The list model behind the main menu: the data store's event codes in the order the server
// sent them, never sorted; the key of a code is its id. Reloaded on every refresh of the
// page. User-interface thread only.
#include "ui/ObjectListModel.h"

class CDataStore;
class CEventCode;

class CEventCodeList : public CObjectListModel
{
public:
    // The store is not owned and must outlive the list; empty until Reload.
    explicit CEventCodeList(CDataStore* pStore);
    virtual ~CEventCodeList();

    // The store's event codes, one reference each, in the store's order.
    void Reload();

    virtual int GetCount();
    virtual CVKOObject* GetAt(int nIndex);
    virtual CString GetKey(CVKOObject* pItem);
    // The first code of that id (exactly), in the store's order.
    virtual CVKOObject* FindByKey(const CString& strKey);
    virtual void Sort() {}

    CEventCode* GetCode(int nIndex) { return (CEventCode*)GetAt(nIndex); }

private:
    void ReleaseItems();

    CDataStore* m_pStore;
    CPtrArray m_items;
};
