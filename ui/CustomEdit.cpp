/*
 * An edit control that shows its placeholder as real window text and hides it from whoever reads
 * the value. Create and the loss of focus put the placeholder in, gaining focus or typing a
 * character takes it out, and GetText reports a text equal to it as empty. While a colour is not
 * fixed by its setter, CtlColor fetches it from the style manager again at each call. It hands
 * Windows the member brush, which SetBrushColor keeps in step with m_clrBackground.
 */
#include "ui/CustomEdit.h"
#include "ui/StyleManager.h"

BOOL IsEditWindow(HWND hWnd)
{
    TCHAR name[32];
    if (hWnd == NULL || ::GetClassName(hWnd, name, 32) == 0)
        return FALSE;
    return lstrcmpi(name, _T("Edit")) == 0 || lstrcmpi(name, _T("WCE_EDIT")) == 0;
}

IMPLEMENT_DYNAMIC(CCustomEdit, CEdit)

BEGIN_MESSAGE_MAP(CCustomEdit, CEdit)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_CHAR()
END_MESSAGE_MAP()

CCustomEdit::CCustomEdit()
    : m_clrText(RGB(0, 0, 0)),
      m_clrBackground(RGB(255, 255, 255)),
      m_bTextColorFixed(FALSE),
      m_bBackgroundFixed(FALSE)
{
    m_brush.CreateSolidBrush(m_clrBackground);
}

CCustomEdit::~CCustomEdit()
{
    m_brush.DeleteObject();
    m_strPlaceholder.Empty();
    m_enterEvent.RemoveAll();
    if (m_hWnd != NULL)
        DestroyWindow();
}

BOOL CCustomEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!CEdit::Create(dwStyle, rect, pParentWnd, nID))
        return FALSE;
    // Only now, because SetText does nothing without a window.
    if (!m_strPlaceholder.IsEmpty())
        SetText(m_strPlaceholder);
    return TRUE;
}

int CCustomEdit::GetText(CString& out) const
{
    out.Empty();
    if (m_hWnd == NULL)
        return 0;
    GetWindowText(out);
    // A user who types exactly the placeholder's text gets an empty value too.
    if (!m_strPlaceholder.IsEmpty() && out == m_strPlaceholder)
        out.Empty();
    return out.GetLength();
}

int CCustomEdit::GetTextLength() const
{
    CString text;
    return GetText(text);
}

void CCustomEdit::SetText(LPCTSTR pszText)
{
    if (m_hWnd == NULL)
        return;
    SetWindowText(pszText != NULL ? pszText : _T(""));
    Invalidate(TRUE);
}

void CCustomEdit::SetTextColor(COLORREF color)
{
    m_clrText = color;
    m_bTextColorFixed = TRUE;
    if (m_hWnd != NULL)
        Invalidate(TRUE);
}

void CCustomEdit::SetBackgroundColor(COLORREF color)
{
    m_bBackgroundFixed = TRUE;
    SetBrushColor(color);
    if (m_hWnd != NULL)
        Invalidate(TRUE);
}

void CCustomEdit::SetBrushColor(COLORREF color)
{
    m_clrBackground = color;
    // The old brush goes first: CreateSolidBrush attaches a new handle and expects the CBrush to
    // hold none.
    m_brush.DeleteObject();
    m_brush.CreateSolidBrush(color);
}

HBRUSH CCustomEdit::CtlColor(CDC* pDC, UINT nCtlColor)
{
    (void)nCtlColor;
    if (!m_bTextColorFixed || !m_bBackgroundFixed)
    {
        const CThemeStyle* pStyle = CStyleManager::GetInstance()->GetStyle(GetControlState(this), STYLE_KIND_EDIT, 0);
        if (!m_bTextColorFixed)
            m_clrText = pStyle->GetTextColor().GetColor();
        if (!m_bBackgroundFixed)
        {
            COLORREF color = pStyle->GetBackground().GetColor1();
            // The brush is made anew only when the style's colour has changed or there is no brush
            // yet.
            if (color != m_clrBackground || m_brush.GetSafeHandle() == NULL)
                SetBrushColor(color);
        }
    }
    pDC->SetTextColor(m_clrText);
    pDC->SetBkColor(m_clrBackground);
    // Windows paints with the brush after this returns, so it has to be a member and not a local
    // object.
    return (HBRUSH)m_brush.GetSafeHandle();
}

void CCustomEdit::OnSetFocus(CWnd* pOldWnd)
{
    CEdit::OnSetFocus(pOldWnd);
    if (m_strPlaceholder.IsEmpty())
        return;
    CString text;
    GetWindowText(text);
    if (text == m_strPlaceholder)
        SetText(_T(""));
}

void CCustomEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    if (!m_strPlaceholder.IsEmpty() && GetTextLength() == 0)
        SetText(m_strPlaceholder);
}

void CCustomEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!m_strPlaceholder.IsEmpty())
    {
        CString text;
        GetWindowText(text);
        if (text == m_strPlaceholder)
        {
            // Redrawing is off so that the emptied field does not flash before the character
            // appears.
            SetRedraw(FALSE);
            SetWindowText(_T(""));
            SetRedraw(TRUE);
        }
    }
    CEdit::OnChar(nChar, nRepCnt, nFlags);
    // Fired after the base has handled the character, so a handler reads the text as it stands
    // then.
    if (nChar == 13 && !m_enterEvent.IsEmpty())
        FireEvent(m_enterEvent);
}
