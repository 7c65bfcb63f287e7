/*
 * Implements a number field with plus and minus buttons, and a container that lines several of
 * them up with separator labels between. An editor keeps its value apart from the text: SetValue
 * stores, shows and announces a number, while typed text counts only after UpdateFromText has
 * taken it in, on loss of focus or when the container collects its values. Stepping past a bound
 * wraps round, but typed numbers are clamped. The container owns its editors and labels, and
 * creates the windows of the editors added by the time its own window exists.
 */
#include "forms/NumberEditor.h"
#include "forms/WindowClass.h"
#include "ui/BufferedPaint.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/StyleManager.h"

#include <cstdlib>

namespace
{

const TCHAR kEditorClass[] = _T("VKONUMBEREDITOR");
const TCHAR kContainerClass[] = _T("NUMBEREDITORCONTAINER");

// The page style in the window's drawing state, with its text colour.
void PaintPageStyle(CWnd* pWnd)
{
    // Made before the check for an empty area, because this object validates the window; without
    // it Windows would keep sending WM_PAINT.
    CPaintDC paintDC(pWnd);
    CRect client;
    pWnd->GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    CBufferedPaint buffer(paintDC.GetSafeHdc(), client);
    CStyleManager* pStyles = CStyleManager::GetInstance();
    int nState = GetControlState(pWnd);
    const CThemeStyle* pStyle = pStyles->GetStyle(nState, STYLE_KIND_PAGE, 0);
    pStyles->DrawBackground(buffer.GetCDC(), client, pStyle, nState, STYLE_KIND_PAGE, 0);
    pStyles->ApplyTextColor(buffer.GetCDC(), client, pStyle, nState, STYLE_KIND_PAGE, 0);
}

// Decimal digits of the maximum; a bound of 0 or below still takes one place per digit of
// its magnitude, never none.
int DigitsOf(int nValue)
{
    // Widened first, since the magnitude of the lowest int does not fit in an int.
    long long magnitude = std::llabs((long long)nValue);
    int nDigits = 1;
    // 2050 is divided down to 205, 20 and 2, which gives 4 digits.
    while (magnitude >= 10)
    {
        magnitude /= 10;
        nDigits++;
    }
    return nDigits;
}

}

// A quarter of the height given, and half of that on a 192 dpi screen: 200 gives 50, or 25 there.
int NumberEditorFontHeight(int nHeight)
{
    int nFont = nHeight / 4;
    if (GetScreenDpiX() == 192)
        nFont /= 2;
    return nFont;
}

BEGIN_MESSAGE_MAP(CNumberEditor, CWnd)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_EN_KILLFOCUS(CNumberEditor::idEdit, &CNumberEditor::OnEditKillFocus)
    ON_COMMAND(CNumberEditor::idPlus, &CNumberEditor::OnPlus)
    ON_COMMAND(CNumberEditor::idMinus, &CNumberEditor::OnMinus)
END_MESSAGE_MAP()

CNumberEditor::CNumberEditor(int nMin, int nMax)
    : m_strClassName(kEditorClass), m_strFormat(_T("%d")), m_nMax(nMax), m_nMin(nMin), m_nValue(nMin),
      m_nDigits(0), m_bLeadingZeros(0), m_bInvalid(0)
{
    SetMax(nMax);
    SetMin(nMin);
}

CNumberEditor::~CNumberEditor()
{
    if (m_hWnd != NULL)
        DestroyWindow();
    m_changedEvent.RemoveAll();
}

BOOL CNumberEditor::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!RegisterFormsWindowClass(m_strClassName))
        return FALSE;
    if (!CWnd::CreateEx(0, m_strClassName, _T(""), dwStyle, rect, pParentWnd, nID))
        return FALSE;
    CRect empty(0, 0, 0, 0);
    DWORD dwButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    if (!m_minusButton.Create(_T("-"), dwButton, empty, this, idMinus) ||
        !m_plusButton.Create(_T("+"), dwButton, empty, this, idPlus))
        return FALSE;
    m_minusButton.SetTextAlign(CCustomButton::alignCenter);
    m_plusButton.SetTextAlign(CCustomButton::alignCenter);
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_CENTER, empty, this, idEdit))
        return FALSE;
    // The digit count was worked out before the edit control existed, so the limit and the current
    // text are handed over now.
    m_edit.SendMessage(EM_LIMITTEXT, (WPARAM)m_nDigits, 0);
    CString text;
    text.Format(m_strFormat, m_nValue);
    m_edit.SetText(text);
    CRect client;
    GetClientRect(&client);
    // A WM_SIZE sent while the window was being created found no edit control and did nothing, so
    // the layout is done here by hand.
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return TRUE;
}

// Wraps to the opposite bound, however far outside the number is: in 0 to 59, both 60 and 75
// become 0, and -1 becomes 59. The event fires on every call, even if the value is unchanged or no
// window exists yet, so subscribers must cope with repeats.
void CNumberEditor::SetValue(int nValue)
{
    m_nValue = nValue;
    if (nValue > m_nMax)
        m_nValue = m_nMin;
    else if (nValue < m_nMin)
        m_nValue = m_nMax;
    if (m_hWnd != NULL && m_edit.GetSafeHwnd() != NULL)
    {
        CString text;
        text.Format(m_strFormat, m_nValue);
        m_edit.SetText(text);
        Invalidate();
    }
    FireEvent(m_changedEvent, (WPARAM)m_nValue, 0);
}

// The digit count only grows. A day field whose maximum drops from 31 to 28 and a year field keep
// their width, so the row does not shift.
void CNumberEditor::UpdateDigits()
{
    int nDigits = DigitsOf(m_nMax);
    if (nDigits <= m_nDigits)
        return;
    m_nDigits = nDigits;
    if (m_edit.GetSafeHwnd() != NULL)
        m_edit.SendMessage(EM_LIMITTEXT, (WPARAM)m_nDigits, 0);
    if (m_hWnd != NULL)
        Invalidate();
    // Two digits give the format %02d, which shows 7 as 07.
    m_strFormat.Format(_T("%%0%dd"), m_nDigits);
}

void CNumberEditor::SetMax(int nMax)
{
    m_nMax = nMax;
    // Passes the bound itself, so the value is clamped; the old value would wrap to the minimum in
    // SetValue.
    if (m_nValue > nMax)
        SetValue(nMax);
    UpdateDigits();
}

void CNumberEditor::SetMin(int nMin)
{
    m_nMin = nMin;
    if (m_nValue < nMin)
        SetValue(nMin);
    UpdateDigits();
}

void CNumberEditor::SetLeadingZeros()
{
    m_bLeadingZeros = 1;
    m_strFormat.Format(_T("%%0%dd"), m_nDigits);
}

// Empty text reads as 0, as does a missing edit control.
int CNumberEditor::ReadTypedNumber() const
{
    CString text;
    if (m_edit.GetSafeHwnd() != NULL)
        m_edit.GetText(text);
    return _wtol(text);
}

// Checks the text without changing the value. Empty text counts as 0, so it passes in a minute
// field from 0 to 59 but fails in a day field from 1 to 31.
BOOL CNumberEditor::Validate()
{
    int nTyped = ReadTypedNumber();
    if (nTyped >= m_nMin && nTyped <= m_nMax)
        return TRUE;
    // Makes the next loss of focus, such as to an error message, leave the wrong text in place for
    // the user to correct.
    m_bInvalid = 1;
    return FALSE;
}

// Clamps instead of wrapping: 45 typed in a field from 1 to 31 becomes 31. Empty text keeps the
// earlier value. Neither the text nor the subscribers are updated here; OnEditKillFocus follows up
// with SetValue for that.
void CNumberEditor::UpdateFromText()
{
    CString text;
    if (m_edit.GetSafeHwnd() != NULL)
        m_edit.GetText(text);
    if (text.IsEmpty())
        return;
    int nTyped = _wtol(text);
    if (nTyped > m_nMax)
        nTyped = m_nMax;
    if (nTyped < m_nMin)
        nTyped = m_nMin;
    m_nValue = nTyped;
}

void CNumberEditor::OnEditKillFocus()
{
    // The flag covers one loss of focus only; the one after it takes the text in again.
    if (m_bInvalid)
    {
        m_bInvalid = 0;
        return;
    }
    UpdateFromText();
    SetValue(m_nValue);
}

void CNumberEditor::OnPlus()
{
    SetValue(m_nValue + 1);
}

void CNumberEditor::OnMinus()
{
    SetValue(m_nValue - 1);
}

// Handles a click on the number before the edit control sees it.
BOOL CNumberEditor::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_LBUTTONDOWN && m_edit.GetSafeHwnd() != NULL)
    {
        CRect edit;
        m_edit.GetWindowRect(&edit);
        // The position in the message structure is in screen coordinates, like the rectangle. A
        // message for the edit control itself carries client coordinates, which are converted; the
        // casts to short keep negative ones negative.
        CPoint point(pMsg->pt);
        if (pMsg->hwnd == m_edit.m_hWnd)
        {
            point = CPoint((short)LOWORD(pMsg->lParam), (short)HIWORD(pMsg->lParam));
            m_edit.ClientToScreen(&point);
        }
        if (edit.PtInRect(point))
        {
            // The whole number is typed over at once.
            m_edit.SetFocus();
            m_edit.SendMessage(EM_SETSEL, 0, -1);
            m_edit.SendMessage(EM_SCROLLCARET, 0, 0);
            // The click must not go on to the edit control, which would place the caret and drop
            // the selection.
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}

// Stacks number, plus and minus, each a third of the usable height. If ScaleY returns its
// argument, a height of 114 leaves 100: the buttons get 33 each and the number 34, taking the
// remainder. They start at 0, 36 and 71, and 10 stay free at the bottom.
void CNumberEditor::OnSize(UINT nType, int cx, int cy)
{
    (void)nType;
    if (m_hWnd == NULL || m_edit.GetSafeHwnd() == NULL)
        return;
    int nGap = ScaleY(2);
    int nUsable = cy - ScaleY(10) - 2 * nGap;
    if (nUsable < 0)
        nUsable = 0;
    int nThird = nUsable / 3;
    CFont* pFont = GetCachedFont(NumberEditorFontHeight(nUsable), 400, FALSE, FALSE);
    m_edit.SetFont(pFont);
    m_plusButton.SetFont(pFont);
    m_minusButton.SetFont(pFont);
    int y = 0;
    m_edit.MoveWindow(0, y, cx, nUsable - 2 * nThird, TRUE);
    y += nUsable - 2 * nThird + nGap;
    m_plusButton.MoveWindow(0, y, cx, nThird, TRUE);
    y += nThird + nGap;
    m_minusButton.MoveWindow(0, y, cx, nThird, TRUE);
}

void CNumberEditor::OnPaint()
{
    PaintPageStyle(this);
}

// OnPaint covers the whole client area, so erasing first would only cause flicker.
BOOL CNumberEditor::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    return TRUE;
}

// ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNumberEditorContainer, CWnd)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CNumberEditorContainer::CNumberEditorContainer()
    : m_strClassName(kContainerClass)
{
}

CNumberEditorContainer::~CNumberEditorContainer()
{
    // The window goes first and takes its child windows with it, so the objects deleted next no
    // longer have windows.
    if (m_hWnd != NULL)
        DestroyWindow();
    DeleteEditors();
}

void CNumberEditorContainer::DeleteEditors()
{
    for (INT_PTR i = 0; i < m_labels.GetSize(); i++)
        delete (CVKOTextField*)m_labels.GetAt(i);
    m_labels.RemoveAll();
    for (INT_PTR i = 0; i < m_editors.GetSize(); i++)
        delete (CNumberEditor*)m_editors.GetAt(i);
    m_editors.RemoveAll();
}

// The container owns the editor, and the pointer is valid until DeleteEditors. The value goes
// through SetValue, so one outside the range wraps: 0 in 1 to 12 becomes 12. No window is made
// here.
CNumberEditor* CNumberEditorContainer::AddEditor(int nMin, int nMax, int nValue)
{
    CNumberEditor* pEditor = new CNumberEditor(nMin, nMax);
    pEditor->SetValue(nValue);
    m_editors.Add(pEditor);
    return pEditor;
}

CNumberEditor* CNumberEditorContainer::GetEditor(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_editors.GetSize())
        return NULL;
    return (CNumberEditor*)m_editors.GetAt(nIndex);
}

BOOL CNumberEditorContainer::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!RegisterFormsWindowClass(m_strClassName))
        return FALSE;
    if (!CWnd::CreateEx(0, m_strClassName, _T(""), dwStyle, rect, pParentWnd, nID))
        return FALSE;
    CRect empty(0, 0, 0, 0);
    // Derived classes add their editors in OnCreate, which has run inside CreateEx by now.
    for (int i = 0; i < GetEditorCount(); i++)
    {
        if (!GetEditor(i)->Create(WS_CHILD | WS_VISIBLE, empty, this, 0))
            return FALSE;
    }
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return TRUE;
}

// Stops at the first wrong field, so just that one is marked invalid.
BOOL CNumberEditorContainer::IsValid()
{
    for (int i = 0; i < GetEditorCount(); i++)
    {
        if (!GetEditor(i)->Validate())
            return FALSE;
    }
    return TRUE;
}

void CNumberEditorContainer::UpdateValues()
{
    for (int i = 0; i < GetEditorCount(); i++)
        GetEditor(i)->UpdateFromText();
}

// One unit of ScaleX(20) per digit and per separator. A date of 2, 2 and 4 digits takes 8 units
// and two gaps, 10 in all.
int CNumberEditorContainer::GetContentWidth() const
{
    int nWidth = 0;
    for (int i = 0; i < GetEditorCount(); i++)
        nWidth += ScaleX(20) * GetEditor(i)->GetDigits();
    if (!m_strSeparator.IsEmpty() && GetEditorCount() > 1)
        nWidth += ScaleX(20) * (GetEditorCount() - 1);
    return nWidth;
}

// Centres the row and places it from left to right. With a unit of 20 and a width of 240, the date
// row of 200 starts at 20: day to 60, month from 80 to 120, year from 140 to 220.
void CNumberEditorContainer::OnSize(UINT nType, int cx, int cy)
{
    (void)nType;
    if (m_hWnd == NULL)
        return;
    int x = (cx - GetContentWidth()) / 2;
    CFont* pLabelFont = GetCachedFont(NumberEditorFontHeight(cy), 400, FALSE, FALSE);
    int nGap = ScaleX(20);
    for (int i = 0; i < GetEditorCount(); i++)
    {
        CNumberEditor* pEditor = GetEditor(i);
        int nWidth = nGap * pEditor->GetDigits();
        if (pEditor->GetSafeHwnd() != NULL)
            pEditor->MoveWindow(x, 0, nWidth, cy, TRUE);
        if (!m_strSeparator.IsEmpty() && i + 1 < GetEditorCount())
        {
            CRect gap(x + nWidth, 0, x + nWidth + nGap, cy / 3);
            // Label i stands between editors i and i + 1. It is created in the first layout that
            // needs it and only moved afterwards, so resizing adds no duplicates.
            CVKOTextField* pLabel = i < GetLabelCount() ? GetLabel(i) : NULL;
            if (pLabel == NULL)
            {
                pLabel = new CVKOTextField;
                m_labels.Add(pLabel);
                pLabel->Create(m_strSeparator, WS_CHILD | WS_VISIBLE | CVKOTextField::styleCenter, gap, this, 0);
            }
            pLabel->SetTextFont(pLabelFont);
            if (pLabel->GetSafeHwnd() != NULL)
                pLabel->MoveWindow(&gap, TRUE);
        }
        x += nWidth + nGap;
    }
}

void CNumberEditorContainer::OnPaint()
{
    PaintPageStyle(this);
}

BOOL CNumberEditorContainer::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    return TRUE;
}
