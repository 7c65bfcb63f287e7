/*
 * Draws a text as a plain label or as a link and opens the whole text in a popup when it did not
 * fit. The window text is the stored text; m_nFormat holds the DrawText flags that Create and
 * SetAlignment build up. Paint works out on each pass whether the text fits and leaves the answer
 * in m_bTruncated, which OnActivated reads on a tap or Enter, so the popup depends on the last
 * paint. Fonts set from outside are selected but not deleted here.
 */
#include "ui/VKOTextField.h"
#include "ui/BufferedPaint.h"
#include "ui/Dpi.h"
#include "ui/StyleManager.h"
#include "ui/VKOInfoPopup.h"

namespace
{

const TCHAR kClassName[] = _T("VKOTEXT");
const TCHAR kEmptyText[] = _T("-");
// Truncated and link texts.
const COLORREF kBlue = 0xFF0000;

CString WindowTextOf(const CWnd* pWnd)
{
    CString text;
    pWnd->GetWindowText(text);
    return text;
}

}

IMPLEMENT_DYNAMIC(CVKOTextField, CWnd)

BEGIN_MESSAGE_MAP(CVKOTextField, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_CHAR()
END_MESSAGE_MAP()

CVKOTextField::CVKOTextField()
    : m_nFormat(defaultFormat), m_strClassName(kClassName), m_bTruncated(0), m_bKeepColor(0), m_nPopupTimeout(0),
      m_hFont(NULL), m_textColor(::GetSysColor(COLOR_WINDOWTEXT)), m_bMultiLine(0),
      m_backColor(::GetSysColor(COLOR_WINDOW)), m_bOwnBackground(0), m_bOwnTextColor(0)
{
}

CVKOTextField::~CVKOTextField()
{
    // The window goes with the object.
    if (m_hWnd != NULL)
        DestroyWindow();
}

BOOL CVKOTextField::RegisterClass()
{
    // A failed registration leaves the flag FALSE, so the next Create tries again.
    static BOOL s_bRegistered = FALSE;
    if (s_bRegistered)
        return TRUE;
    WNDCLASS wc;
    ZeroMemory(&wc, sizeof(wc));
    // The redraw styles repaint the whole field on a resize, as wrapping and the fit test depend
    // on the client size.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    // MFC hooks the window at creation and routes its messages to the message map; DefWindowProc
    // gets what is left.
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    s_bRegistered = AfxRegisterClass(&wc);
    return s_bRegistered;
}

BOOL CVKOTextField::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!RegisterClass())
        return FALSE;
    if (!CWnd::CreateEx(0, m_strClassName, _T("VKOTextField"), dwStyle | WS_CHILD, rect, pParentWnd, nID))
        return FALSE;
    // The flags are low bits of the window style and are added to m_nFormat: styleCenter with
    // styleVCenter is 0x5 and adds DT_CENTER and DT_VCENTER.
    if (dwStyle & styleCenter)
        m_nFormat |= DT_CENTER;
    if (dwStyle & styleRight)
        m_nFormat |= DT_RIGHT;
    if (dwStyle & styleVCenter)
        m_nFormat |= DT_VCENTER;
    if (dwStyle & styleBottom)
        m_nFormat |= DT_BOTTOM;
    SetWindowText(lpszText != NULL && lpszText[0] != 0 ? lpszText : kEmptyText);
    Invalidate();
    UpdateWindow();
    return TRUE;
}

void CVKOTextField::SetAlignment(int nAlignment)
{
    // Both bits are cleared first, or a change from centre to right would leave the two set
    // together. Values other than 1 and 2 give left, as DT_LEFT is 0.
    m_nFormat &= ~(UINT)(DT_CENTER | DT_RIGHT);
    if (nAlignment == 1)
        m_nFormat |= DT_CENTER;
    else if (nAlignment == 2)
        m_nFormat |= DT_RIGHT;
}

CSize CVKOTextField::GetIdealSize()
{
    if (m_hWnd == NULL)
        return CSize(0, 0);
    HDC hdc = ::GetDC(m_hWnd);
    if (hdc == NULL)
        return CSize(0, 0);
    HGDIOBJ hOldFont = m_hFont != NULL ? ::SelectObject(hdc, m_hFont) : NULL;
    // DT_CALCRECT draws nothing: it takes the client width for wrapping and writes the needed size
    // back into rect.
    CRect rect;
    GetClientRect(&rect);
    CString text = WindowTextOf(this);
    ::DrawText(hdc, text, text.GetLength(), &rect, m_nFormat | DT_CALCRECT);
    if (hOldFont != NULL)
        ::SelectObject(hdc, hOldFont);
    ::ReleaseDC(m_hWnd, hdc);
    return CSize(rect.Width(), rect.Height() + ScaleY(1));
}

void CVKOTextField::ShowFullText()
{
    CString text = m_strFullText.IsEmpty() ? WindowTextOf(this) : m_strFullText;
    // The dash stands for an empty field, so it opens no popup.
    if (text.IsEmpty() || text == kEmptyText)
        return;
    CRect window;
    GetWindowRect(&window);
    CVKOInfoPopup* pPopup = new CVKOInfoPopup;
    pPopup->SetText(text);
    if (m_nPopupTimeout != 0)
        pPopup->SetTimeout(m_nPopupTimeout);
    pPopup->ShowAt(5, window.bottom);   // the popup deletes itself
}

void CVKOTextField::OnActivated()
{
    CWnd* pParent = GetParent();
    int nID = GetDlgCtrlID();
    // Posted, so the parent handles it after the focus change and the popup below.
    if (nID != 0 && pParent != NULL)
        pParent->PostMessage(WM_COMMAND, (WPARAM)nID, 0);
    // The focus first: a popup opened before it would lose the focus at once and close.
    SetFocus();
    if (m_bTruncated)
        ShowFullText();
}

void CVKOTextField::OnLButtonDown(UINT nFlags, CPoint point)
{
    (void)nFlags;
    (void)point;
    OnActivated();
}

void CVKOTextField::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_RETURN)
        OnActivated();
    else
        CWnd::OnChar(nChar, nRepCnt, nFlags);
}

void CVKOTextField::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    if (GetDlgCtrlID() != 0)
        Invalidate();
}

void CVKOTextField::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    if (GetDlgCtrlID() != 0)
        Invalidate();
}

void CVKOTextField::OnPaint()
{
    // Constructed before the size check, because BeginPaint in its constructor validates the
    // window; without that, WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    PaintBuffered(dc.GetSafeHdc(), client, [this](HDC hdc, const CRect& rc) { Paint(hdc, rc); });
}

void CVKOTextField::Paint(HDC hdc, const CRect& client)
{
    int nOldMode = ::SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ hOldFont = m_hFont != NULL ? ::SelectObject(hdc, m_hFont) : NULL;
    COLORREF oldTextColor = ::GetTextColor(hdc);

    CStyleManager* pStyles = CStyleManager::GetInstance();
    int nState = GetControlState(this);
    const CThemeStyle* pStyle = pStyles->GetStyle(nState, STYLE_KIND_TEXT_FIELD, 0);

    if (m_bOwnBackground)
    {
        COLORREF oldBk = ::SetBkColor(hdc, m_backColor);
        ::ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &client, NULL, 0, NULL);
        ::SetBkColor(hdc, oldBk);
    }
    else
    {
        pStyles->DrawBackground(hdc, client, pStyle, nState, STYLE_KIND_TEXT_FIELD, 0);
    }
    if (m_bOwnTextColor)
        ::SetTextColor(hdc, m_textColor);
    else
        pStyles->ApplyTextColor(hdc, client, pStyle, nState, STYLE_KIND_TEXT_FIELD, 0);

    CString text = WindowTextOf(this);
    // Measured with m_nFormat as it stands, so the height is that of the wrapped text. In a client
    // 20 high, text measuring 39 goes to the one-line branch.
    CRect measured(client);
    ::DrawText(hdc, text, text.GetLength(), &measured, m_nFormat | DT_CALCRECT);

    UINT nFormat = m_nFormat;
    m_bTruncated = 0;
    if (m_bMultiLine)
    {
        nFormat |= DT_WORDBREAK;
        nFormat &= ~(UINT)DT_VCENTER;
    }
    else if (!m_strFullText.IsEmpty() || measured.Height() > client.Height())
    {
        nFormat &= ~(UINT)DT_WORDBREAK;
        nFormat |= DT_VCENTER;
        if (!m_bKeepColor)
        {
            ::SetTextColor(hdc, kBlue);
            m_bTruncated = 1;
        }
    }

    // The link look goes on last, so its blue replaces the style's colour and the field's own,
    // even with m_bKeepColor.
    HFONT hLinkFont = NULL;
    if (GetDlgCtrlID() != 0 && (GetStyle() & WS_BORDER) == 0)
    {
        LOGFONT lf;
        if (::GetObject(::GetCurrentObject(hdc, OBJ_FONT), sizeof(lf), &lf) == sizeof(lf))
        {
            lf.lfUnderline = TRUE;
            hLinkFont = ::CreateFontIndirect(&lf);
        }
        HGDIOBJ hPrevious = hLinkFont != NULL ? ::SelectObject(hdc, hLinkFont) : NULL;
        // Without a field font this was the first font change, so the DC's own font is kept here
        // to be put back below.
        if (hOldFont == NULL)
            hOldFont = hPrevious;
        ::SetTextColor(hdc, kBlue);
        if (::GetFocus() == m_hWnd)
        {
            HGDIOBJ hOldBrush = ::SelectObject(hdc, ::GetStockObject(NULL_BRUSH));
            ::Rectangle(hdc, measured.left, measured.top, measured.right, measured.bottom + 1);
            ::SelectObject(hdc, hOldBrush);
        }
    }

    CRect textRect(client);
    ::DrawText(hdc, text, text.GetLength(), &textRect, nFormat);

    ::SetTextColor(hdc, oldTextColor);
    // The old font goes back first: a font still selected into a DC must not be deleted.
    if (hOldFont != NULL)
        ::SelectObject(hdc, hOldFont);
    if (hLinkFont != NULL)
        ::DeleteObject(hLinkFont);
    ::SetBkMode(hdc, nOldMode);
}
