#pragma once
// The page "Registration history": the registrations the user has finished, newest first,
// each with its event, location, time, number of packages and a mark for sent,
// acknowledged or given up. It only shows; each refresh reads the data store's history
// again, so that a mark changes while the page is open.
//
//     CRegistrationHistoryWnd* pPage = new CRegistrationHistoryWnd(pStore, pImages);
//     pPage->SetBackText(_T("Close"));
//     PushAndShowPage(pPage);
//
// User-interface thread only.
#include "app/RecordLists.h"
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOListView.h"

class CDataStore;
class CImageProvider;

class CRegistrationHistoryWnd : public CVKOLayoutWnd
{
    DECLARE_DYNAMIC(CRegistrationHistoryWnd)

public:
    // Neither is owned; both must outlive the page. A NULL provider gives the page a chain
    // of its own.
    CRegistrationHistoryWnd(CDataStore* pStore, CImageProvider* pImages = NULL);
    virtual ~CRegistrationHistoryWnd();

    CVKOListView& GetList() { return m_list; }
    CHistoryList* GetHistory() const { return m_pHistory; }

protected:
    virtual void OnRefresh();
    virtual void CreateContent(const RECT& rect);

    CDataStore* m_pStore;
    CImageProvider* m_pImages;
    CImageProvider* m_pOwnImages;
    CHistoryList* m_pHistory;
    CVKOListView m_list;
};
