#pragma once
// The page on which a package's weight is typed in kilograms on a decimal keypad: at most 5
// digits before and 2 after the decimal separator (the locale's, or a point or a comma). OK
// fires the weight event with the weight when it is a plain number above 0 within those
// limits (0.01 to 99999.99); anything else (empty, 0, a sign, an exponent, letters typed on
// the device's keyboard) is refused with a beep and the page stays. Cancel (the header's
// back button, IDCANCEL) fires the cancel event. Either way the page then closes.
//
// The weight event's delegate receives the double in its two argument words; WeightFromWords
// puts it together again:
//
//     pPage->m_weightEvent.Subscribe(new CDelegate(this, &CMyProcess::OnWeightWords));
//     void CMyProcess::OnWeightWords(WPARAM a, LPARAM b) { SetWeight(CWeightWnd::WeightFromWords(a, b)); }
//
// User-interface thread only.
#include "app/KeypadPage.h"

class CWeightWnd : public CKeypadPage
{
    DECLARE_DYNAMIC(CWeightWnd)

public:
    enum { MaxIntegerDigits = 5, MaxDecimalDigits = 2 };

    CWeightWnd();
    virtual ~CWeightWnd();

    virtual void OnKeypadCancel();
    virtual void OnKeypadOk();

    // The keypad's text (a point as separator) as kilograms; FALSE for a text that is not a
    // weight the page takes.
    static BOOL ParseWeight(const CString& text, double& kg);
    static void WeightToWords(double kg, WPARAM& a, LPARAM& b);
    static double WeightFromWords(WPARAM a, LPARAM b);

    CDelegateList m_weightEvent;   // the weight, in two words
    CDelegateList m_cancelEvent;   // no arguments

protected:
    virtual void ConfigureKeypad(CKeypadWnd* pKeypad);
};
