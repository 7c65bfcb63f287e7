#pragma once
// The page that lists the values of an event status (its "efv") under the status's caption
// and returns the one tapped: the value event fires with the row's CEventFieldValue, then
// the page closes. The header's back button and IDCANCEL fire the cancel event and close.
// A page answers once; taps that were already on their way change nothing.
//
//     CValueSelectWnd* pPage = new CValueSelectWnd(pStatus);
//     pPage->m_valueEvent.Subscribe(new CDelegate(this, &CMyProcess::OnValue));   // (CEventFieldValue*)
//     pPage->m_cancelEvent.Subscribe(new CMemberDelegate(this, &CMyProcess::OnValueCancelled));
//
// A status without values is not to be shown here (the process asks for free text instead).
// User-interface thread only.
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOListView.h"

class CEventStatus;
class CEventFieldValue;
class CVKOObjectList;

class CValueSelectWnd : public CVKOLayoutWnd
{
    DECLARE_DYNAMIC(CValueSelectWnd)

public:
    // Takes a reference on the status and one on each of its values, in order.
    explicit CValueSelectWnd(CEventStatus* pStatus);
    virtual ~CValueSelectWnd();

    CVKOListView& GetList() { return m_list; }
    CVKOObjectList* GetValues() const { return m_pValues; }
    BOOL IsAnswered() const { return m_bAnswered; }

    CDelegateList m_valueEvent;    // the chosen CEventFieldValue* as first word
    CDelegateList m_cancelEvent;   // no arguments

protected:
    virtual void CreateContent(const RECT& rect);
    void OnValueSelected(WPARAM wObject, LPARAM lRow);
    void OnCancelValue();

    afx_msg void OnCancelCommand();
    DECLARE_MESSAGE_MAP()

    CVKOListView m_list;
    CVKOObjectList* m_pValues;
    CEventStatus* m_pStatus;
    BOOL m_bAnswered;
};
