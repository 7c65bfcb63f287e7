#include "app/PackageNumberWnd.h"
#include "app/PackageHeader.h"
#include "foundation/ScanSource.h"
#include "foundation/WindowMessages.h"
#include "resources/resource.h"

namespace
{

// The terminator that keyboard-wedge scanners type after a code.
const TCHAR kWedgeTerminator = _T(';');

BOOL IsWedgeTerminator(const MSG* pMsg)
{
    return pMsg->message == WM_CHAR && (TCHAR)pMsg->wParam == kWedgeTerminator;
}

// The keypad hands every character on to its field before its page could see it.
class CPackageNumberKeypad : public CKeypadWnd
{
public:
    CPackageNumberKeypad(CKeypadListener* pListener, CWnd* pParent) : CKeypadWnd(pListener, pParent) {}

    virtual BOOL PreTranslateMessage(MSG* pMsg)
    {
        if (IsWedgeTerminator(pMsg))
            return TRUE;
        return CKeypadWnd::PreTranslateMessage(pMsg);
    }
};

}

IMPLEMENT_DYNAMIC(CPackageNumberWnd, CKeypadPage)

BEGIN_MESSAGE_MAP(CPackageNumberWnd, CKeypadPage)
    ON_MESSAGE(WM_VKO_PAGE_SCAN, &CPackageNumberWnd::OnScan)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CPackageNumberWnd::CPackageNumberWnd()
    : CKeypadPage(IDS_PAGE_PACKAGE_NUMBER)
{
}

CPackageNumberWnd::~CPackageNumberWnd()
{
    if (m_hWnd != NULL)
        DestroyWindow();
    m_numberEvent.RemoveAll();
}

CKeypadWnd* CPackageNumberWnd::NewKeypad()
{
    return new CPackageNumberKeypad(this, this);
}

void CPackageNumberWnd::ConfigureKeypad(CKeypadWnd* pKeypad)
{
    pKeypad->SetMaxLength(MaxLength);
    pKeypad->SetMode(CKeypadWnd::modeDigits);
}

void CPackageNumberWnd::CreateContent(const RECT& rect)
{
    CKeypadPage::CreateContent(rect);
    m_scanner.Start(m_hWnd);
}

LRESULT CPackageNumberWnd::OnScan(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    CScanEvent* pEvent = (CScanEvent*)lParam;
    if (pEvent == NULL)
        return 0;
    // Shown as it will be registered.
    CString number = StripControlChars(pEvent->GetText());
    delete pEvent;
    if (!number.IsEmpty() && !m_bAnswered && m_pKeypad != NULL)
        m_pKeypad->SetValue(number);
    return 0;
}

BOOL CPackageNumberWnd::PreTranslateMessage(MSG* pMsg)
{
    if (IsWedgeTerminator(pMsg))
        return TRUE;
    return CKeypadPage::PreTranslateMessage(pMsg);
}

void CPackageNumberWnd::OnKeypadOk()
{
    if (m_bAnswered || m_pKeypad == NULL)
        return;
    m_pKeypad->UpdateValue();
    // Trimmed and cleaned first: blanks or a lone separator are no number either.
    CString number = StripControlChars(m_pKeypad->GetValueText());
    if (number.IsEmpty())
    {
        ::MessageBeep(0);
        return;
    }
    Answer();
    // Before the event: its handler may push the next page, which listens in its turn.
    m_scanner.Stop();
    FireStringEvent(m_numberEvent, number);
    OnClose();
}

void CPackageNumberWnd::OnKeypadCancel()
{
    if (!Answer())
        return;
    m_scanner.Stop();
    OnClose();
}

void CPackageNumberWnd::OnDestroy()
{
    // A page taken away with its process never saw OK or cancel.
    m_scanner.Stop();
    CScanEvent::DiscardPosted(m_hWnd, WM_VKO_PAGE_SCAN);
    CKeypadPage::OnDestroy();
}
