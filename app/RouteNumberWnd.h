#pragma once
// The page on which a route number is typed on a digit keypad, starting from the text it
// was made with. OK fires the route number event with the text as it stands (not trimmed)
// when it is not empty, else beeps; cancel (the header's "Cancel", IDCANCEL) closes without
// an event.
//
//     CRouteNumberWnd* pPage = new CRouteNumberWnd(lastRoute);
//     pPage->m_routeNumberEvent.Subscribe(new CStringDelegate(this, &CMyProcess::OnRouteNumber));
//
// User-interface thread only.
#include "app/KeypadPage.h"

class CRouteNumberWnd : public CKeypadPage
{
    DECLARE_DYNAMIC(CRouteNumberWnd)

public:
    explicit CRouteNumberWnd(const CString& initial);
    virtual ~CRouteNumberWnd();

    virtual void OnKeypadCancel();
    virtual void OnKeypadOk();

    CDelegateList m_routeNumberEvent;   // the route number, as text

protected:
    virtual void CreateContent(const RECT& rect);
    virtual void ConfigureKeypad(CKeypadWnd* pKeypad);

    CString m_strInitial;
};
