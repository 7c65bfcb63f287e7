/*
 * Checks the keypad's text as a weight and passes it on as an event. OnKeypadOk runs the text
 * through ParseWeight, splits the double with WeightToWords and fires it, and a subscriber
 * rebuilds it with WeightFromWords. OK and Cancel share the base page's answered state, so one of
 * them takes effect.
 */
#include "app/WeightWnd.h"
#include "resources/resource.h"

#include <cstring>
#include <cwchar>

IMPLEMENT_DYNAMIC(CWeightWnd, CKeypadPage)

CWeightWnd::CWeightWnd()
    : CKeypadPage(IDS_PAGE_WEIGHT)
{
}

CWeightWnd::~CWeightWnd()
{
    if (m_hWnd != NULL)
        DestroyWindow();
    m_weightEvent.RemoveAll();
    m_cancelEvent.RemoveAll();
}

void CWeightWnd::ConfigureKeypad(CKeypadWnd* pKeypad)
{
    pKeypad->SetMaxIntegerDigits(MaxIntegerDigits);
    pKeypad->SetMaxDecimalDigits(MaxDecimalDigits);
    pKeypad->SetMode(CKeypadWnd::modeDecimal);
}

BOOL CWeightWnd::ParseWeight(const CString& text, double& kg)
{
    // Digits with at most one point: the keypad counts characters, and wcstod alone would
    // take "1e9", "-5", "inf" or "nan" from the device's keyboard.
    int integerDigits = 0, decimalDigits = 0;
    BOOL bPoint = FALSE;
    for (int i = 0; i < text.GetLength(); i++)
    {
        TCHAR ch = text[i];
        if (ch == _T('.') && !bPoint)
            bPoint = TRUE;
        else if (ch >= _T('0') && ch <= _T('9'))
            (bPoint ? decimalDigits : integerDigits)++;
        else
            return FALSE;
    }
    // "." has no digit and is refused; ".5" and "5." pass. "000001" is refused, since leading
    // zeros count towards the five digits.
    if (integerDigits + decimalDigits == 0 || integerDigits > MaxIntegerDigits || decimalDigits > MaxDecimalDigits)
        return FALSE;
    double value = wcstod(text, NULL);
    // Refuses "0" and "0.00"; kg is written on success alone.
    if (!(value > 0.0))
        return FALSE;
    kg = value;
    return TRUE;
}

void CWeightWnd::WeightToWords(double kg, WPARAM& a, LPARAM& b)
{
    DWORD words[2];
    static_assert(sizeof(words) == sizeof(kg), "a double is two 32-bit words");
    // Copies the bits unrounded: 2.5 is 0x4004000000000000, so on little-endian Windows a is 0 and
    // b is 0x40040000.
    memcpy(words, &kg, sizeof(kg));
    a = (WPARAM)words[0];
    b = (LPARAM)words[1];
}

double CWeightWnd::WeightFromWords(WPARAM a, LPARAM b)
{
    DWORD words[2] = { (DWORD)a, (DWORD)b };
    double kg = 0.0;
    memcpy(&kg, words, sizeof(kg));
    return kg;
}

void CWeightWnd::OnKeypadOk()
{
    if (m_bAnswered || m_pKeypad == NULL)
        return;
    m_pKeypad->UpdateValue();
    double kg = 0.0;
    if (!ParseWeight(m_pKeypad->GetValueText(), kg))
    {
        ::MessageBeep(0);
        return;
    }
    // Comes after parsing, so refused text does not use up the page's answer.
    Answer();
    WPARAM a = 0;
    LPARAM b = 0;
    WeightToWords(kg, a, b);
    FireEvent(m_weightEvent, a, b);
    OnClose();
}

void CWeightWnd::OnKeypadCancel()
{
    if (!Answer())
        return;
    FireEvent(m_cancelEvent);
    OnClose();
}
