/*
 * Runs one digit keypad that starts with the text given to the constructor and reports the result
 * through m_routeNumberEvent. ConfigureKeypad loads that text, OnKeypadOk checks and sends what
 * was typed, and OnKeypadCancel closes without sending.
 */
#include "app/RouteNumberWnd.h"
#include "resources/resource.h"

IMPLEMENT_DYNAMIC(CRouteNumberWnd, CKeypadPage)

CRouteNumberWnd::CRouteNumberWnd(const CString& initial)
    : CKeypadPage(IDS_PAGE_ROUTE_NUMBER), m_strInitial(initial)
{
}

CRouteNumberWnd::~CRouteNumberWnd()
{
    if (m_hWnd != NULL)
        DestroyWindow();
    m_routeNumberEvent.RemoveAll();
}

void CRouteNumberWnd::CreateContent(const RECT& rect)
{
    CString cancel;
    cancel.LoadString(IDS_CANCEL);
    SetBackText(cancel);
    CKeypadPage::CreateContent(rect);
}

void CRouteNumberWnd::ConfigureKeypad(CKeypadWnd* pKeypad)
{
    pKeypad->SetMode(CKeypadWnd::modeDigits);
    pKeypad->SetValue(m_strInitial);
}

void CRouteNumberWnd::OnKeypadOk()
{
    if (m_bAnswered || m_pKeypad == NULL)
        return;
    m_pKeypad->UpdateValue();
    CString number = m_pKeypad->GetValueText();
    // An empty text leaves the page open, with neither Answer nor the event, so the user can go on
    // typing.
    if (number.IsEmpty())
    {
        ::MessageBeep(0);
        return;
    }
    Answer();
    FireStringEvent(m_routeNumberEvent, number);
    OnClose();
}

void CRouteNumberWnd::OnKeypadCancel()
{
    if (!Answer())
        return;
    OnClose();
}
