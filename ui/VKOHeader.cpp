/*
 * Paints a title bar in one buffered pass and turns mouse presses on it into two events. The
 * setters store a value and ask for a repaint; those that change a text shown beside the back
 * button also recompute the font heights, as a resize does. Painting hands one rectangle by
 * reference from step to step: the back button, then the icon, cut space off its left, and the
 * titles take what remains. Painting also records the back button's rectangle, which the mouse
 * handlers test, so hits follow what was last drawn. Two flags carry a press from button down to
 * release.
 */
#include "ui/VKOHeader.h"
#include "ui/AlphaImage.h"
#include "ui/BufferedPaint.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/StyleManager.h"
#include <algorithm>
#include <math.h>

namespace
{

const int kHeaderKind = STYLE_KIND_HEADER;

// Each of red, green and blue less n, wrapping as a byte does.
COLORREF DarkenBytes(COLORREF color, int n)
{
    // With n = 30 a byte of 200 becomes 170, but one of 20 becomes 246, so a very dark system
    // colour turns bright instead of stopping at black.
    return RGB((BYTE)(GetRValue(color) - n), (BYTE)(GetGValue(color) - n), (BYTE)(GetBValue(color) - n));
}

// The lines of a title are its non-empty parts between line feeds.
int CountTitleLines(const CString& title)
{
    int lines = 0;
    int start = 0;
    int length = title.GetLength();
    // The test is <= so that a start equal to the length still ends the loop normally. "A\n\nB"
    // gives the parts "A", "" and "B" and counts 2; an empty title counts 0, which callers treat
    // like a single line because they test for more than one.
    while (start <= length)
    {
        int end = title.Find(_T('\n'), start);
        if (end < 0)
            end = length;
        if (end > start)
            lines++;
        start = end + 1;
    }
    return lines;
}

// A font height in 96-dpi units from a share of the bar's height in pixels: half of the
// share, in the font cache's units, so that the cache's scaling gives back the pixels.
int FontHeightFor(int height, double share, double scale)
{
    // With a height of 40 and a share of 0.5, the share is 20 pixels and its half 10; at 96 dpi
    // the scale is 2 and the result 20, at 192 dpi the scale is 1 and the result 10. The integer
    // halving drops an odd pixel, so a share of 21 gives the same heights.
    return (int)(((int)floor(height * share) / 2) * scale);
}

}

IMPLEMENT_DYNAMIC(CVKOHeader, CWnd)

BEGIN_MESSAGE_MAP(CVKOHeader, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CVKOHeader::CVKOHeader(const CString& title, int height)
    : m_strTitle(title),
      m_pIcon(NULL),
      m_bIconOwned(TRUE),
      m_nHeight(height),
      m_nMargin(ScaleY(3)),
      m_nBaseFontHeight(0),
      m_nTitleFontHeight(16),
      m_nBottomFontHeight(10),
      m_nSubtitleFontHeight(16),
      m_nBackFontHeight(0),
      m_nTextLeft(0),
      m_nIconLeft(0),
      m_nTitleLines(1),
      m_clrTitle(GetSysColor(COLOR_WINDOWTEXT)),
      m_clrBottomText(GetSysColor(COLOR_WINDOWTEXT)),
      m_clrBack(GetSysColor(COLOR_WINDOW)),
      m_bCustomBackColor(FALSE),
      m_bCustomTitleColor(FALSE),
      m_bCustomBottomColor(FALSE),
      m_bFixedFonts(FALSE),
      m_bDrawFrame(TRUE),
      m_bTitleTapPending(FALSE),
      m_bButtonPressed(FALSE),
      m_bShowBack(FALSE),
      m_bWrapTitle(FALSE),
      m_nStyleVariant(0)
{
}

CVKOHeader::~CVKOHeader()
{
    // An icon set as not owned stays with the caller, who must keep it alive as long as the bar
    // may paint it.
    if (m_bIconOwned)
        delete m_pIcon;
    m_pIcon = NULL;
    m_buttonCallbacks.RemoveAll();
    m_titleTapCallbacks.RemoveAll();
}

BOOL CVKOHeader::Create(CWnd* pParent)
{
    if (pParent == NULL || pParent->GetSafeHwnd() == NULL)
        return FALSE;
    CRect rect(0, 0, 0, 0);
    if (!CreateEx(0, AfxRegisterWndClass(0), _T("CVKOHeader"), WS_CHILD | WS_VISIBLE, rect, pParent, 0))
        return FALSE;
    OnCreated(rect);
    return TRUE;
}

// Does nothing here; it is the hook for derived classes, called once the window exists but while
// its rectangle is still empty.
void CVKOHeader::OnCreated(const RECT& rect)
{
    (void)rect;
}

// May be called before Create: the text is kept, the font step and the repaint do nothing without
// a window, and the first resize to a real height computes the sizes.
void CVKOHeader::SetTitle(const CString& title)
{
    m_strTitle = title;
    RecalcFonts();
    Invalidate();
}

void CVKOHeader::SetSubtitle(const CString& subtitle)
{
    m_strSubtitle = subtitle;
    RecalcFonts();
    Invalidate();
}

void CVKOHeader::SetBottomText(const CString& text)
{
    m_strBottomText = text;
    RecalcFonts();
    Invalidate();
}

// The caption decides visibility anew on each call, so this overrides an earlier SetShowBack. In
// the other direction, SetShowBack(TRUE) with an empty caption still draws no button and reserves
// no space.
void CVKOHeader::SetBackText(const CString& text)
{
    m_strBackText = text;
    m_bShowBack = !text.IsEmpty();
    Invalidate();
}

void CVKOHeader::SetShowBack(BOOL bShow)
{
    m_bShowBack = bShow;
    Invalidate();
}

void CVKOHeader::SetDrawFrame(BOOL bDraw)
{
    m_bDrawFrame = bDraw;
    Invalidate();
}

void CVKOHeader::SetWrapTitle(BOOL bWrap)
{
    m_bWrapTitle = bWrap;
    Invalidate();
}

void CVKOHeader::SetStyleVariant(UINT nVariant)
{
    m_nStyleVariant = nVariant;
    Invalidate();
}

// The flag, not the colour's value, makes painting prefer this colour over the style's, so any
// colour can be chosen, black included. The bottom line takes it too unless it has a colour of its
// own.
void CVKOHeader::SetTitleColor(COLORREF color)
{
    m_clrTitle = color;
    m_bCustomTitleColor = TRUE;
    Invalidate();
}

void CVKOHeader::SetBottomTextColor(COLORREF color)
{
    m_clrBottomText = color;
    m_bCustomBottomColor = TRUE;
    Invalidate();
}

void CVKOHeader::SetBackColor(COLORREF color)
{
    m_clrBack = color;
    m_bCustomBackColor = TRUE;
    Invalidate();
}

void CVKOHeader::SetFixedFontHeight(int nHeight)
{
    m_bFixedFonts = nHeight > 0;
    m_nBaseFontHeight = nHeight > 0 ? nHeight : 0;
    RecalcFonts();
    Invalidate();
}

void CVKOHeader::SetTextLeft(int x)
{
    m_nTextLeft = x;
    Invalidate();
}

void CVKOHeader::SetIconLeft(int x)
{
    m_nIconLeft = x;
    Invalidate();
}

void CVKOHeader::SetIcon(CAlphaImage* pIcon, BOOL bOwned)
{
    // Passing the icon already held must not delete it; such a call only changes who owns it. An
    // owned icon has to come from new, as it is freed with delete.
    if (m_pIcon != pIcon && m_bIconOwned)
        delete m_pIcon;
    m_pIcon = pIcon;
    m_bIconOwned = bOwned;
    Invalidate();
}

void CVKOHeader::Invalidate(BOOL bErase)
{
    // Hides the base class's method of the same name, which needs a window; this check is what
    // lets the setters run before Create.
    if (m_hWnd != NULL)
        CWnd::Invalidate(bErase);
}

// Derives the font heights from the client height, the number of title lines and whether there is
// a bottom line. It needs the window, so before Create the constructor's values stand.
void CVKOHeader::RecalcFonts()
{
    if (m_hWnd == NULL)
        return;
    m_nTitleLines = CountTitleLines(m_strTitle);
    if (m_bFixedFonts)
    {
        m_nTitleFontHeight = m_nBaseFontHeight;
        m_nSubtitleFontHeight = m_nBaseFontHeight;
        m_nBottomFontHeight = m_nBaseFontHeight - 2;
        return;
    }
    CRect client;
    GetClientRect(&client);
    int h = client.Height();
    double scale = 192.0 / GetScreenDpiX();
    // A lone title line gets 0.7 of the height, or 0.5 above a bottom line, whose own 0.4 then
    // still fits. Several lines divide a share raised by 0.2: two lines without a bottom line get
    // (0.7 + 0.2) / 2 = 0.45 each.
    double share = m_strBottomText.IsEmpty() ? 0.7 : 0.5;
    if (m_nTitleLines > 1)
        share = (share + 0.2) / m_nTitleLines;
    m_nBackFontHeight = FontHeightFor(h, 0.5, scale);
    if (m_nBackFontHeight > 12)
        m_nBackFontHeight = 12;
    m_nTitleFontHeight = FontHeightFor(h, share, scale);
    m_nSubtitleFontHeight = m_nTitleFontHeight;
    m_nBottomFontHeight = FontHeightFor(h, 0.4, scale);
}

void CVKOHeader::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // The window is made empty and moved into place at the height it asks for.
    if (cy <= 0)
        return;
    RecalcFonts();
    // cy is the client height, while m_nHeight is that of the whole window, so a bordered bar adds
    // its top and bottom border: 40 becomes 42 with borders of one pixel. Returning early for an
    // empty window keeps the height given to the constructor.
    m_nHeight = cy;
    if (GetStyle() & WS_BORDER)
        m_nHeight += 2 * GetSystemMetrics(SM_CYBORDER);
}

BOOL CVKOHeader::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    // Reports the background as erased, which avoids a flash before OnPaint brings in the finished
    // picture.
    return TRUE;
}

void CVKOHeader::OnPaint()
{
    // Must be made even when there is nothing to draw: it validates the update region, without
    // which Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    CBufferedPaint buffer(dc.GetSafeHdc(), client);
    // A copy, because the drawing steps narrow the rectangle they are given.
    CRect rect(client);
    Draw(buffer.GetCDC(), rect);
}

void CVKOHeader::Draw(CDC* pDC, RECT& rect)
{
    CStyleManager* pStyles = CStyleManager::GetInstance();
    int state = GetControlState(this);
    const CThemeStyle* pStyle = pStyles->GetStyle(state, kHeaderKind, m_nStyleVariant);

    if (m_bCustomBackColor)
        pDC->FillSolidRect(&rect, m_clrBack);
    else
        pStyles->DrawBackground(pDC, rect, pStyle, state, kHeaderKind, m_nStyleVariant);
    if (m_bDrawFrame)
        pStyles->DrawFrame(pDC, rect, pStyle, state, kHeaderKind, m_nStyleVariant);

    // Emptied before every drawing, so that a button no longer shown cannot be hit.
    m_rcBackButton.SetRectEmpty();
    if (m_bShowBack)
    {
        DrawBackButton(pDC, rect);
        if (!m_rcBackButton.IsRectEmpty())
            rect.left = m_rcBackButton.right + ScaleX(3);
    }

    if (m_bCustomTitleColor)
        pDC->SetTextColor(m_clrTitle);
    else
        pStyles->ApplyTextColor(pDC, rect, pStyle, state, kHeaderKind, m_nStyleVariant);

    DrawIcon(pDC, rect);
    // Applied after the icon is drawn and replaces the edge the icon left, so a fixed text
    // position ignores the widths of both the icon and the back button.
    if (m_nTextLeft != 0)
        rect.left = m_nTextLeft;
    DrawTitles(pDC, rect);
}

void CVKOHeader::DrawBackButton(CDC* pDC, RECT& rect)
{
    if (m_strBackText.IsEmpty())
        return;
    CFont* pFont = GetCachedFont(m_nBackFontHeight, FW_BOLD, FALSE, FALSE);
    CFont* pOldFont = pDC->SelectObject(pFont);

    int m = ScaleX(3);
    CRect text(0, 0, 0, 0);
    pDC->DrawText(m_strBackText, &text, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    int w = text.Width();
    int height = text.Height() + 2 * m;
    // The width is the text plus 15 percent and two margins, kept between a sixth and a third of
    // the space. At 96 dpi with 240 pixels available the limits are 40 and 80: a text of 50 gives
    // 50 + 7 + 6 = 63, while one of 110 gives 132 and is cut to 80.
    int width = w + (int)floor(0.15 * w) + 2 * m;
    int available = rect.right - rect.left;
    BOOL bNarrowed = FALSE;
    if (width < available / 6)
        width = available / 6;
    if (width > available / 3)
    {
        width = available / 3;
        bNarrowed = TRUE;
    }

    CRect button;
    button.left = rect.left + m;
    button.right = button.left + width;
    button.top = rect.top + m_nMargin;
    button.bottom = button.top + height;
    m_rcBackButton = button;

    int a = ScaleX(7);
    int middle = (button.top + button.bottom) / 2;
    POINT outline[5] = {
        { button.right, button.bottom },
        { button.left + a, button.bottom },
        { button.left, middle },
        { button.left + a, button.top },
        { button.right, button.top },
    };
    COLORREF fill = GetSysColor(COLOR_SCROLLBAR);
    if (m_bButtonPressed)
        fill = DarkenBytes(fill, 30);
    CBrush brush(fill);
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    CPen* pOldPen = pDC->SelectObject(&pen);
    pDC->Polygon(outline, 5);
    // The brush and pen are locals, and GDI cannot delete an object still selected into a device
    // context, so the old ones go back before these are destroyed.
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);

    if (!m_bButtonPressed)
    {
        // A soft shade inside the bottom and right edges, darkest next to the outline.
        static const int kShades[3] = { 20, 15, 5 };
        for (int i = 0; i < 3; i++)
        {
            int inset = i + 1;
            CPen shade(PS_SOLID, 1, DarkenBytes(fill, kShades[i]));
            CPen* pPrev = pDC->SelectObject(&shade);
            pDC->MoveTo(button.left + a, button.bottom - inset);
            pDC->LineTo(button.right - inset, button.bottom - inset);
            pDC->LineTo(button.right - inset, button.top + inset - 1);
            pDC->SelectObject(pPrev);
        }
    }

    int oldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF oldColor = pDC->SetTextColor(GetSysColor(m_bButtonPressed ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    CRect caption(button);
    // Keeps the caption out of the pointed end. A caption in a narrowed button is left-aligned and
    // ends in an ellipsis; otherwise it is centred in what remains.
    caption.left += a;
    UINT format = DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE;
    format |= bNarrowed ? DT_END_ELLIPSIS : DT_CENTER;
    pDC->DrawText(m_strBackText, &caption, format);
    pDC->SetTextColor(oldColor);
    pDC->SetBkMode(oldMode);
    pDC->SelectObject(pOldFont);
}

void CVKOHeader::DrawIcon(CDC* pDC, RECT& rect)
{
    if (m_pIcon == NULL || m_pIcon->GetBitmap() == NULL)
    {
        rect.left += ScaleX(2);
        return;
    }
    int x = m_nIconLeft != 0 ? m_nIconLeft : rect.left + ScaleY(1);
    int rectHeight = rect.bottom - rect.top;
    int width = m_pIcon->GetWidth();
    int height = m_pIcon->GetHeight();
    int y;
    if (height > rectHeight)
    {
        // An icon taller than the bar is drawn as a square, whatever its proportions: at 96 dpi a
        // bar of 48 gives 44 by 44, two pixels from the top. A smaller one keeps its size and is
        // centred, so a height of 32 starts at 8. In a very low bar the side can fall to zero or
        // below, and then nothing is drawn.
        width = height = rectHeight - ScaleY(4);
        y = ScaleY(2);
    }
    else
    {
        y = rect.top + (rectHeight - height) / 2;
    }
    if (width > 0 && height > 0)
        m_pIcon->Draw(pDC, x, y, width, height, 255);
    rect.left = x + (width > 0 ? width : 0);
}

// Draws the second title first, since its measured width decides where the title must end, then
// the title, then the bottom line. The text colour found on entry is used unless a custom one is
// set, and colour, font and background mode are restored at the end.
void CVKOHeader::DrawTitles(CDC* pDC, RECT& rect)
{
    COLORREF oldColor = pDC->GetTextColor();
    CFont* pOldFont = pDC->GetCurrentFont();
    int oldMode = pDC->SetBkMode(TRANSPARENT);

    rect.top += ScaleY(2);
    if (m_nTextLeft == 0)
        rect.left += ScaleX(2);

    // Centred vertically only when the title line is alone in the bar.
    UINT base = (m_strSubtitle.IsEmpty() && m_strBottomText.IsEmpty()) ? (DT_VCENTER | DT_SINGLELINE) : DT_SINGLELINE;

    // The title keeps to its own part of the line, clear of the subtitle.
    int titleRight = rect.right;
    if (!m_strSubtitle.IsEmpty())
    {
        rect.right -= ScaleX(2);
        pDC->SelectObject(GetCachedFont(m_nSubtitleFontHeight, FW_BOLD, FALSE, FALSE));
        COLORREF textColor = pDC->GetTextColor();
        if (m_bCustomTitleColor)
            pDC->SetTextColor(m_clrTitle);
        CRect sub(rect);
        pDC->DrawText(m_strSubtitle, &sub, base | DT_RIGHT | DT_NOPREFIX | DT_END_ELLIPSIS);
        pDC->SetTextColor(textColor);
        CRect measured(0, 0, 0, 0);
        pDC->DrawText(m_strSubtitle, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        // With a right edge of 298 and a second title 60 wide, the title ends at 298 - 60 - 4 =
        // 234 at 96 dpi. The lower limit stops a very wide second title from turning the title's
        // box inside out. The parentheses around std::max keep a max macro from expanding.
        titleRight = (std::max)(rect.left, rect.right - measured.Width() - ScaleX(4));
    }

    pDC->SelectObject(GetCachedFont(m_nTitleFontHeight, FW_BOLD, FALSE, FALSE));
    CString title(m_strTitle);
    title.Remove(_T('\r'));
    if (m_nTitleLines > 1 || m_bWrapTitle)
    {
        UINT format = DT_WORDBREAK | DT_NOPREFIX;
        // DrawText centres vertically only in single-line mode, so a title with line feeds is
        // measured at its final width and moved down by half the free height: 46 less 30 leaves
        // 16, a shift of 8. A title that merely wraps, or has a bottom line below it, starts at
        // the top.
        if (m_nTitleLines > 1 && m_strBottomText.IsEmpty())
        {
            CRect measured(0, 0, titleRight - rect.left, 0);
            pDC->DrawText(title, &measured, format | DT_CALCRECT);
            int space = (rect.bottom - rect.top) - measured.Height();
            if (space > 1)
                rect.top += space / 2;
        }
        CRect box(rect.left, rect.top, titleRight, rect.bottom);
        pDC->DrawText(title, &box, format);
    }
    else
    {
        CRect box(rect.left, rect.top, titleRight, rect.bottom);
        pDC->DrawText(title, &box, base | DT_NOPREFIX | DT_END_ELLIPSIS);
    }

    if (!m_strBottomText.IsEmpty())
    {
        rect.bottom -= ScaleY(2);
        pDC->SelectObject(GetCachedFont(m_nBottomFontHeight, FW_NORMAL, FALSE, FALSE));
        if (m_bCustomBottomColor)
            pDC->SetTextColor(m_clrBottomText);
        CRect box(rect);
        // DT_BOTTOM takes effect only together with DT_SINGLELINE.
        pDC->DrawText(m_strBottomText, &box, DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }

    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
    pDC->SelectObject(pOldFont);
}

void CVKOHeader::OnLButtonDown(UINT nFlags, CPoint point)
{
    (void)nFlags;
    // The release may come outside the bar.
    SetCapture();
    if (m_rcBackButton.PtInRect(point))
    {
        m_bButtonPressed = TRUE;
        Invalidate(FALSE);
    }
    else
    {
        m_bTitleTapPending = TRUE;
    }
}

void CVKOHeader::OnMouseMove(UINT nFlags, CPoint point)
{
    (void)nFlags;
    // Reacts only during a press. Crossing the button's edge in either direction cancels the press
    // for good: moving back does not set the flag again, so the release then fires nothing.
    if (!m_bButtonPressed && !m_bTitleTapPending)
        return;
    if (m_rcBackButton.PtInRect(point))
        m_bTitleTapPending = FALSE;
    else
        m_bButtonPressed = FALSE;
    Invalidate(FALSE);
}

void CVKOHeader::OnLButtonUp(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    BOOL bOnButton = m_rcBackButton.PtInRect(point);
    // Both results are taken into locals and the flags cleared before any callback runs, so a
    // callback that re-enters the bar finds no press pending.
    BOOL bButton = bOnButton && m_bButtonPressed;
    BOOL bTitle = !bOnButton && m_bTitleTapPending;
    m_bButtonPressed = FALSE;
    m_bTitleTapPending = FALSE;
    // Repaint first: a subscriber may close the page or dialog that holds the bar.
    if (bButton)
        Invalidate(FALSE);
    if (bButton)
        FireEvent(m_buttonCallbacks);
    else if (bTitle)
        FireEvent(m_titleTapCallbacks, (WPARAM)point.x, (LPARAM)point.y);
}
