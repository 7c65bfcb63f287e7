#pragma once
// The page on which the user picks one of the locations of the chosen event code. The page
// stays open when a row is tapped: the registration pushes its next page on top, and coming
// back lets the user choose again. User-interface thread only.
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOListView.h"

class CEventCode;
class CLocationList;

class CSelectLocationWnd : public CVKOLayoutWnd
{
    DECLARE_DYNAMIC(CSelectLocationWnd)

public:
    explicit CSelectLocationWnd(CEventCode* pEventCode);
    virtual ~CSelectLocationWnd();

    CVKOListView& GetList() { return m_list; }
    CLocationList* GetLocations() const { return m_pLocations; }

    // Fired with the tapped CLocation.
    CDelegateList m_locationEvent;

protected:
    virtual void CreateContent(const RECT& rect);
    virtual void OnRefresh();
    void OnLocationSelected(CVKOObject* pLocation);

    CVKOListView m_list;
    CLocationList* m_pLocations;
};
