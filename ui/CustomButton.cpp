/*
 * Paints two owner-drawn buttons and turns their input into events. For CCustomButton, DrawItem
 * reads the button's state, then layers face, border, image and text into a CBufferedPaint, whose
 * destructor copies the result out. Face, border and text colour each come from the style manager
 * until the matching setter has set its own flag. On release of the mouse or Enter the click event
 * fires before the control's own window procedure sees the message; since a handler may destroy
 * the button, nothing of it is touched after FireClick returns FALSE. CVKORoundButton shares the
 * text helpers but has no click event.
 */
#include "ui/CustomButton.h"
#include "ui/AlphaImage.h"
#include "ui/BufferedPaint.h"
#include "ui/Colors.h"
#include "ui/Dpi.h"
#include "ui/StyleManager.h"

namespace
{

// DrawText centres vertically only on a single line. A text without line breaks is drawn as
// one; one with breaks is measured and its block centred by hand.
void DrawCentredText(HDC hdc, const CString& text, const RECT& rect, UINT nFormat)
{
    RECT rc = rect;
    if (text.FindOneOf(_T("\r\n")) < 0)
    {
        ::DrawText(hdc, text, text.GetLength(), &rc, nFormat | DT_SINGLELINE);
        return;
    }
    RECT calc = rect;
    ::DrawText(hdc, text, text.GetLength(), &calc, (nFormat & ~(DT_VCENTER | DT_END_ELLIPSIS)) | DT_CALCRECT);
    int nTextHeight = calc.bottom - calc.top;
    // In a 60 high rectangle a 32 high block starts 14 below the top. A block taller than the
    // rectangle gets a negative offset and overhangs both edges, which the callers' DT_NOCLIP lets
    // show.
    rc.top = rect.top + (rect.bottom - rect.top - nTextHeight) / 2;
    rc.bottom = rc.top + nTextHeight;
    ::DrawText(hdc, text, text.GetLength(), &rc, nFormat & ~DT_VCENTER);
}

// Selects a font for one scope; a NULL font leaves the device context's own.
class CFontSelection
{
public:
    CFontSelection(HDC hdc, HFONT hFont) : m_hdc(hdc), m_hOld(hFont != NULL ? ::SelectObject(hdc, hFont) : NULL) {}
    ~CFontSelection()
    {
        if (m_hOld != NULL)
            ::SelectObject(m_hdc, m_hOld);
    }

private:
    HDC m_hdc;
    HGDIOBJ m_hOld;
};

} // namespace

// ---------------------------------------------------------------------------------------
// CCustomButton

IMPLEMENT_DYNAMIC(CCustomButton, CButton)

BEGIN_MESSAGE_MAP(CCustomButton, CButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYUP()
END_MESSAGE_MAP()

CCustomButton::CCustomButton()
    : m_imageKey(0), m_pImage(NULL), m_bImageOwned(0),
      m_faceColor(::GetSysColor(COLOR_BTNFACE)),
      m_disabledFaceColor(ScaleColor(::GetSysColor(COLOR_BTNFACE), 255.0f)),
      m_focusStartColor(0), m_normalStartColor(0), m_focusEndColor(0), m_borderColor(0),
      m_focusedBorderColor(0), m_textColor(0), m_bOwnTextColor(0), m_bOwnBorderColors(0),
      m_bOwnFaceColors(0), m_nTextAlign(alignLeft), m_bToggle(0), m_bChecked(0), m_nStyleVariant(0),
      m_bDarkenFace(1), m_pSubTextFont(NULL)
{
}

CCustomButton::~CCustomButton()
{
    // The window goes first: a paint must not find the image gone.
    if (m_hWnd != NULL)
        DestroyWindow();
    ReleaseImage();
    m_clickEvent.RemoveAll();
}

BOOL CCustomButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (dwStyle & BS_DEFPUSHBUTTON)
        m_nTextAlign = alignCenter;
    // The button type is a number in the low four bits, not a set of flags: BS_DEFPUSHBUTTON (0x1)
    // combined with BS_OWNERDRAW (0xB) is 0xB again. The window no longer shows the default type;
    // only the alignment remembers it.
    return CButton::Create(lpszCaption, dwStyle | BS_OWNERDRAW, rect, pParentWnd, nID);
}

void CCustomButton::SetImage(CAlphaImage* pImage, BOOL bOwned)
{
    // Setting the same pointer again must not delete it; the call then only changes who owns it.
    if (pImage != m_pImage)
        ReleaseImage();
    m_pImage = pImage;
    m_bImageOwned = (pImage != NULL && bOwned) ? 1 : 0;
}

BOOL CCustomButton::LoadImage(UINT nId)
{
    ReleaseImage();
    CAlphaImage* pImage = new CAlphaImage;
    if (!LoadPngResource(pImage, nId, m_imageKey))
    {
        delete pImage;
        return FALSE;
    }
    m_pImage = pImage;
    m_bImageOwned = 1;
    return TRUE;
}

// Destroys an owned image and merely forgets a borrowed one. Both fields are reset, so a second
// call does nothing.
void CCustomButton::ReleaseImage()
{
    if (m_pImage != NULL && m_bImageOwned)
    {
        m_pImage->DeleteBitmap();
        delete m_pImage;
    }
    m_pImage = NULL;
    m_bImageOwned = 0;
}

void CCustomButton::SetNormalColors(COLORREF face, COLORREF disabled, COLORREF focusStart)
{
    m_faceColor = face;
    // 0 keeps the colour already there, so pure black cannot be passed for these two.
    if (disabled != 0)
        m_disabledFaceColor = disabled;
    if (focusStart != 0)
        m_focusStartColor = focusStart;
    m_bOwnFaceColors = 1;
}

void CCustomButton::SetGradientColors(COLORREF normalStart, COLORREF spare, COLORREF focusEnd)
{
    (void)spare;
    m_normalStartColor = normalStart;
    if (focusEnd != 0)
        m_focusEndColor = focusEnd;
    // The same flag as in SetNormalColors: either call takes the whole face away from the style
    // manager.
    m_bOwnFaceColors = 1;
}

void CCustomButton::SetBorderColors(COLORREF border, COLORREF focusedBorder)
{
    m_borderColor = border;
    m_focusedBorderColor = focusedBorder;
    m_bOwnBorderColors = 1;
}

void CCustomButton::SetTextColor(COLORREF color)
{
    m_textColor = color;
    m_bOwnTextColor = 1;
}

// Fills from first at the bottom to second at the top. With own colours the states are tested in
// the order pushed, focused and checked, focused, checked, normal, and the first that holds
// decides both colours.
void CCustomButton::DrawFace(HDC hdc, const RECT& rect, BOOL bPushed, BOOL bFocus, BOOL bEnabled,
                             BOOL bCheckedLook, int nState, int nVariant)
{
    CStyleManager* pStyles = CStyleManager::GetInstance();
    if (!m_bOwnFaceColors)
    {
        pStyles->DrawBackground(hdc, rect, pStyles->GetStyle(nState, STYLE_KIND_BUTTON, nVariant), nState,
                                STYLE_KIND_BUTTON, nVariant);
        return;
    }

    COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    COLORREF first, second;
    if (bPushed)
    {
        first = 0;
        second = bEnabled ? m_faceColor : m_disabledFaceColor;
    }
    else if (bFocus && bCheckedLook)
    {
        first = ScaleColor(highlight, 1.6f);
        second = ScaleColor(first, 2.1f);
        // When every channel saturates the top would be plain white, so both ends are dimmed. A
        // highlight of RGB(100, 120, 200) gives first (160, 192, 255) and second white, which
        // become (128, 153, 204) and (204, 204, 204).
        if (IsWhiteColor(second))
        {
            first = ScaleColor(first, 0.8f);
            second = ScaleColor(second, 0.8f);
        }
    }
    else if (bFocus)
    {
        // The two ends fall back separately: with only m_focusStartColor set, the top still comes
        // from the system highlight, not from that start colour.
        COLORREF derived = ScaleColor(highlight, 0.9f);
        first = m_focusStartColor != 0 ? m_focusStartColor : derived;
        second = m_focusEndColor != 0 ? m_focusEndColor : ScaleColor(derived, 1.4f);
    }
    else if (bCheckedLook)
    {
        first = ScaleColor(highlight, 1.7f);
        second = ScaleColor(first, 2.3f);
        if (IsWhiteColor(second))
        {
            first = ScaleColor(first, 0.9f);
            second = ScaleColor(second, 0.9f);
        }
    }
    else
    {
        COLORREF base = bEnabled ? m_faceColor : m_disabledFaceColor;
        if (m_bDarkenFace)
            base = ScaleColor(base, 0.9f);
        // With a start colour set, base plays no part, and neither does the choice between enabled
        // and disabled face. Without one, a face channel of 200 is darkened to 180 at the bottom
        // and rises to 252 at the top.
        first = m_normalStartColor != 0 ? m_normalStartColor : base;
        second = ScaleColor(first, 1.4f);
    }
    FillVerticalGradient(hdc, rect, first, second);
}

void CCustomButton::DrawBorder(HDC hdc, const RECT& rect, BOOL bFocus, BOOL bCheckedLook, int nState, int nVariant)
{
    CStyleManager* pStyles = CStyleManager::GetInstance();
    if (!m_bOwnBorderColors)
    {
        pStyles->DrawFrame(hdc, rect, pStyles->GetStyle(nState, STYLE_KIND_BUTTON, nVariant), nState,
                           STYLE_KIND_BUTTON, nVariant);
        return;
    }

    COLORREF color = ::GetSysColor(COLOR_WINDOWFRAME);
    if (bFocus && bCheckedLook)
        color = ::GetSysColor(COLOR_HIGHLIGHT);
    else if (bFocus)
    {
        if (m_focusedBorderColor != 0)
            color = m_focusedBorderColor;
    }
    else if (bCheckedLook)
        color = ScaleColor(::GetSysColor(COLOR_WINDOWFRAME), 1.4f);
    // Comes last, so a non-zero border colour overrides each state above; m_focusedBorderColor
    // shows only while m_borderColor is 0.
    if (m_borderColor != 0)
        color = m_borderColor;

    HPEN hPen = ::CreatePen(PS_SOLID, 1, color);
    HGDIOBJ hOldPen = ::SelectObject(hdc, hPen);
    HGDIOBJ hOldBrush = ::SelectObject(hdc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(hdc, rect.left, rect.top, rect.right, rect.bottom);
    ::SelectObject(hdc, hOldBrush);
    ::SelectObject(hdc, hOldPen);
    ::DeleteObject(hPen);
}

void CCustomButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CRect client;
    GetClientRect(&client);
    if (lpDrawItemStruct == NULL || client.IsRectEmpty())
        return;

    CBufferedPaint offscreen(lpDrawItemStruct->hDC, client);
    HDC hdc = offscreen.GetDC();

    BOOL bEnabled = IsWindowEnabled();
    BOOL bCheckedLook = m_bToggle && m_bChecked;
    int nState = GetControlState(this);
    int nVariant = bCheckedLook ? 1 : m_nStyleVariant;
    CStyleManager* pStyles = CStyleManager::GetInstance();
    const CThemeStyle* pStyle = pStyles->GetStyle(nState, STYLE_KIND_BUTTON, nVariant);
    UINT nButtonState = GetState();
    BOOL bPushed = (nButtonState & BST_PUSHED) != 0;
    BOOL bFocus = (nButtonState & BST_FOCUS) != 0;
    ::SetBkMode(hdc, TRANSPARENT);
    int nMargin = ScaleX(10);

    DrawFace(hdc, client, bPushed, bFocus, bEnabled, bCheckedLook, nState, nVariant);
    DrawBorder(hdc, client, bFocus, bCheckedLook, nState, nVariant);

    UINT nFormat = DT_VCENTER | DT_NOCLIP | DT_NOPREFIX | DT_END_ELLIPSIS;
    CRect textRect = client;
    if (m_nTextAlign == alignCenter)
        nFormat |= DT_CENTER;
    else if (m_nTextAlign == alignRight)
    {
        nFormat |= DT_RIGHT;
        textRect.right -= nMargin;
    }
    else
        textRect.left += nMargin;

    if (!m_bOwnTextColor)
        pStyles->ApplyTextColor(hdc, client, pStyle, nState, STYLE_KIND_BUTTON, nVariant);
    else if (m_textColor != 0)
        ::SetTextColor(hdc, m_textColor);
    else if (bPushed)
        ::SetTextColor(hdc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    else
        ::SetTextColor(hdc, ::GetSysColor(bEnabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));

    CString text;
    GetWindowText(text);

    // The image takes its room from textRect, replacing any margin set above on its side. At a
    // scale of one, a 24 wide image on the left sits at 4 and the text starts at 4 + 24 + 4 = 32.
    // Centred text is then centred in what remains, not in the whole button.
    if (m_pImage != NULL && m_pImage->GetBitmap() != NULL)
    {
        int cx = m_pImage->GetWidth(), cy = m_pImage->GetHeight();
        int y = client.top + (client.Height() - cy) / 2;
        int x;
        if (text.IsEmpty())
            x = client.left + (client.Width() - cx) / 2;
        else if (m_nTextAlign == alignRight)
        {
            x = client.right - ScaleX(4) - cx;
            textRect.right = x - ScaleX(4);
        }
        else
        {
            x = client.left + ScaleX(4);
            textRect.left = x + cx + ScaleX(4);
        }
        m_pImage->DrawAt(hdc, x, y, bEnabled ? 255 : 32);
    }

    HFONT hFont = (HFONT)SendMessage(WM_GETFONT);
    BOOL bSubText = !m_strSubText.IsEmpty();
    if (!text.IsEmpty())
    {
        CFontSelection font(hdc, hFont);
        CRect mainRect = textRect;
        // The two lines get overlapping bands: in a client 60 high the caption has 0 to 40 and the
        // sub text 20 to 60, which centres them at 20 and 40. A line without the other is centred
        // in the full height.
        if (bSubText)
            mainRect.bottom = client.top + client.Height() * 2 / 3;
        DrawCentredText(hdc, text, mainRect, nFormat);
    }
    if (bSubText)
    {
        CFontSelection font(hdc, m_pSubTextFont != NULL ? (HFONT)m_pSubTextFont->GetSafeHandle() : hFont);
        CRect subRect = textRect;
        if (!text.IsEmpty())
            subRect.top = client.top + client.Height() / 3;
        DrawCentredText(hdc, m_strSubText, subRect, nFormat);
    }
}

BOOL CCustomButton::FireClick(WPARAM wParam, LPARAM lParam)
{
    // Copied first because m_hWnd must not be read if the handler deletes this object. The handle
    // could by then belong to a new window, so its map entry is compared with this, without
    // dereferencing it.
    HWND hWnd = m_hWnd;
    FireEvent(m_clickEvent, wParam, lParam);
    // The handler may have closed the page and with it this button.
    return ::IsWindow(hWnd) && CWnd::FromHandlePermanent(hWnd) == this;
}

void CCustomButton::OnLButtonDown(UINT nFlags, CPoint point)
{
    CButton::OnLButtonDown(nFlags, point);
}

void CCustomButton::OnLButtonUp(UINT nFlags, CPoint point)
{
    LPARAM lParam = MAKELPARAM((WORD)point.x, (WORD)point.y);
    // With no subscriber the test ends before FireClick. The default procedure runs afterwards and
    // is what makes the button send BN_CLICKED, so a subscriber is called before the parent's
    // WM_COMMAND handler.
    if (!m_clickEvent.IsEmpty() && !FireClick(nFlags, lParam))
        return;
    DefWindowProc(WM_LBUTTONUP, nFlags, lParam);
}

void CCustomButton::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    (void)nFlags;
    (void)point;
    // The button takes the second tap of a double tap for a double click and would not
    // report it as a click.
    CWnd* pParent = GetParent();
    // Posted, not sent, so the parent's handler runs after this one has returned and may destroy
    // the button.
    if (pParent != NULL)
        pParent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), (LPARAM)m_hWnd);
}

void CCustomButton::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Other keys skip the event. FALSE from FireClick means the object may be gone, so not even
    // DefWindowProc, a member call, is allowed.
    if (nChar == VK_RETURN && !m_clickEvent.IsEmpty() && !FireClick(nChar, MAKELPARAM(nRepCnt, nFlags)))
        return;
    DefWindowProc(WM_KEYUP, nChar, MAKELPARAM(nRepCnt, nFlags));
}

// ---------------------------------------------------------------------------------------
// CVKORoundButton

IMPLEMENT_DYNAMIC(CVKORoundButton, CButton)

BEGIN_MESSAGE_MAP(CVKORoundButton, CButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CVKORoundButton::CVKORoundButton() : m_fillColor(0xF8D5B3) {}

CVKORoundButton::~CVKORoundButton() {}

BOOL CVKORoundButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CButton::Create(lpszCaption, (dwStyle & ~BS_TYPEMASK) | BS_OWNERDRAW, rect, pParentWnd, nID);
}

void CVKORoundButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CRect client;
    GetClientRect(&client);
    if (lpDrawItemStruct == NULL || client.IsRectEmpty())
        return;

    CBufferedPaint offscreen(lpDrawItemStruct->hDC, client);
    HDC hdc = offscreen.GetDC();

    const CThemeStyle* pStyle = CStyleManager::GetInstance()->GetStyle(STYLE_STATE_NORMAL, STYLE_KIND_PAGE, 0);
    COLORREF background = pStyle->GetBackground().GetColor1();
    // RoundRect leaves the corners uncovered, and a new buffer holds no page pixels, so the whole
    // area is filled first.
    HBRUSH hBackground = ::CreateSolidBrush(background);
    ::FillRect(hdc, &client, hBackground);
    ::DeleteObject(hBackground);
    ::SetBkColor(hdc, background);
    ::SetBkMode(hdc, TRANSPARENT);

    BOOL bPushed = (GetState() & BST_PUSHED) != 0;
    COLORREF face = bPushed ? 0 : m_fillColor;
    COLORREF text = bPushed ? 0xFFFFFF : 0;

    HBRUSH hFace = ::CreateSolidBrush(face);
    HGDIOBJ hOldBrush = ::SelectObject(hdc, hFace);
    ::RoundRect(hdc, client.left, client.top, client.right, client.bottom, ScaleX(10), ScaleY(10));
    ::SelectObject(hdc, hOldBrush);
    ::DeleteObject(hFace);

    CString caption;
    GetWindowText(caption);
    ::SetTextColor(hdc, text);
    // Declared after offscreen and so destroyed before it: the old font is back before the memory
    // context is copied and deleted.
    CFontSelection font(hdc, (HFONT)SendMessage(WM_GETFONT));
    // No DT_NOPREFIX here, so an ampersand in a caption underlines the next character instead of
    // being shown.
    DrawCentredText(hdc, caption, client, DT_CENTER | DT_VCENTER | DT_NOCLIP);
}

void CVKORoundButton::OnLButtonDown(UINT nFlags, CPoint point)
{
    CButton::OnLButtonDown(nFlags, point);
}

void CVKORoundButton::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    (void)nFlags;
    (void)point;
    CWnd* pParent = GetParent();
    if (pParent != NULL)
        pParent->PostMessage(WM_COMMAND, GetDlgCtrlID(), 0);
}
