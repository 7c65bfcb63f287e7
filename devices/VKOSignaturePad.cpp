/*
 * Turns stylus messages into a list of typed pen samples, draws them as strokes and paints the
 * same list again for the screen or for a bitmap file. The button and move handlers store each
 * sample through AddPoint or AddLinePoint, which draw straight on the window; a later paint
 * rebuilds the picture from m_points. Strokes have no record of their own: a Move sample is joined
 * to the one before it unless that was an Up. The drawing code indexes m_points by m_nPointCount,
 * so the two have to change together. A shown bitmap that loads takes the place of the points, on
 * the screen and in the file.
 */
#include "devices/VKOSignaturePad.h"
#include "devices/WindowBitmapSaver.h"
#include "foundation/Utils.h"
#include "messaging/GuidText.h"
#include "ui/BufferedPaint.h"
#include "ui/FileBitmap.h"
#include "ui/StyleManager.h"
#include "ui/VKOFormLayout.h"

namespace
{

// A signature style without a text colour falls back to the default set's normal style.
COLORREF GetInkColor()
{
    CStyleManager* pStyles = CStyleManager::GetInstance();
    const CThemeStyle* pStyle = pStyles->GetStyle(STYLE_STATE_NORMAL, STYLE_KIND_SIGNATURE, 0);
    if (!pStyle->HasTextColor())
        pStyle = &pStyles->GetDefaultSet().GetStyle(STYLE_STATE_NORMAL);
    return pStyle->GetTextColor().GetColor();
}

// The bitmap selected into the DC has one bit per pixel: the file is being printed.
BOOL IsMonochromeTarget(HDC hdc)
{
    HGDIOBJ hBitmap = ::GetCurrentObject(hdc, OBJ_BITMAP);
    BITMAP bm;
    ZeroMemory(&bm, sizeof(bm));
    // A DC whose bitmap cannot be queried counts as not monochrome and gets the normal painting.
    return hBitmap != NULL && ::GetObject(hBitmap, sizeof(bm), &bm) != 0 && bm.bmBitsPixel == 1;
}

}

BEGIN_MESSAGE_MAP(CVKOSignaturePad, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_PRINTCLIENT, &CVKOSignaturePad::OnPrintClient)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CVKOSignaturePad::CVKOSignaturePad()
    : m_clrInk(GetInkColor()),
      m_nPointCount(0),
      m_bShowBaseLine(0),
      m_bBorder(0),
      m_pShownBitmap(NULL),
      m_nCanvasWidth(0),
      m_nCanvasHeight(0),
      m_bTrackCanvasSize(0)
{
    // The ink colour and both pens are fixed here for the pad's lifetime. Width 2 matches the
    // two-by-two pixels of DrawDot.
    m_linePen.CreatePen(PS_SOLID, 2, m_clrInk);
    // GDI draws a dashed cosmetic pen only at width 1; a wider one would come out solid.
    m_baseLinePen.CreatePen(PS_DASH, 1, m_clrInk);
}

CVKOSignaturePad::~CVKOSignaturePad()
{
    // The window goes first, while the points and pens that its message handlers use still exist.
    if (m_hWnd != NULL)
        DestroyWindow();
    DeleteSignaturePoints(m_points);
}

BOOL CVKOSignaturePad::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Left in the style, the bit would make Windows draw a border of its own outside the client
    // area, besides the frame that Draw paints.
    if (dwStyle & WS_BORDER)
    {
        m_bBorder = 1;
        dwStyle &= ~WS_BORDER;
    }
    return CWnd::Create(NULL, NULL, dwStyle, rect, pParentWnd, nID);
}

void CVKOSignaturePad::SetCaptionId(UINT nId)
{
    m_strCaption.LoadString(nId);
}

void CVKOSignaturePad::SetShowBaseLine(BOOL bShow)
{
    m_bShowBaseLine = bShow ? 1 : 0;
}

// The pad keeps the bare pointer, so the bitmap has to live until Clear or another SetSignature
// replaces it. It is kept even when loading fails; later paints then try to load it again.
BOOL CVKOSignaturePad::SetSignature(CFileBitmap* pBitmap)
{
    if (pBitmap == NULL)
        return FALSE;
    m_pShownBitmap = pBitmap;
    if (!pBitmap->IsLoaded())
        pBitmap->Load();
    if (m_hWnd != NULL)
        Invalidate();
    return pBitmap->IsLoaded();
}

void CVKOSignaturePad::Disable()
{
    if (m_hWnd != NULL)
        EnableWindow(FALSE);
}

void CVKOSignaturePad::Enable()
{
    if (m_hWnd != NULL)
        EnableWindow(TRUE);
}

void CVKOSignaturePad::SetPoints(const CPtrArray& points)
{
    // GetPoints hands out this very array; without the test its records would be deleted before
    // they were copied.
    if (&points == &m_points)
        return;
    DeleteSignaturePoints(m_points);
    CopySignaturePoints(points, m_points);
    m_nPointCount = (int)m_points.GetSize();
    if (m_hWnd != NULL)
        Invalidate();
}

void CVKOSignaturePad::Clear()
{
    m_nPointCount = 0;
    m_pShownBitmap = NULL;
    DeleteSignaturePoints(m_points);
    // Comes last because it paints before it returns, and that paint has to find the pad empty
    // already.
    RepaintNow();
}

// UpdateWindow sends the paint message at once instead of leaving it in the queue. The input
// handlers need this, as they draw new ink directly on top of the finished picture.
void CVKOSignaturePad::RepaintNow()
{
    if (m_hWnd == NULL)
        return;
    Invalidate();
    UpdateWindow();
}

// ---- Pen input ------------------------------------------------------------------------

void CVKOSignaturePad::OnLButtonDown(UINT nFlags, CPoint point)
{
    (void)nFlags;
    // Messages sent straight to the window would get past a disabled window's input check.
    if (!IsWindowEnabled())
        return;
    // The first sample was drawn over the hint; the second clears it away.
    if (m_nPointCount == 1)
        RepaintNow();
    // A Down gives the next Move a sample to join to, which separates it from the stroke before.
    AddPoint(point, CSignaturePoint::TypeDown);
}

void CVKOSignaturePad::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // The window class reports a quick second tap as a double click: it is a pen-down.
    OnLButtonDown(nFlags, point);
}

void CVKOSignaturePad::OnMouseMove(UINT nFlags, CPoint point)
{
    // Moves without the pen down only happen with a mouse, and draw nothing.
    if (!IsWindowEnabled() || (nFlags & MK_LBUTTON) == 0)
        return;
    // In a first stroke the second sample is usually a move, so the hint is cleared here as well.
    // The repaint draws the first dot again from the list.
    if (m_nPointCount == 1)
        RepaintNow();
    AddLinePoint(point);
}

void CVKOSignaturePad::OnLButtonUp(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (!IsWindowEnabled())
        return;
    AddPoint(point, CSignaturePoint::TypeUp);
}

// Once the pad is full, further samples are neither stored nor drawn, and nothing reports it.
void CVKOSignaturePad::AddPoint(CPoint point, int nType)
{
    if (m_nPointCount >= MaxPoints)
        return;
    m_points.Add(new CSignaturePoint(point.x, point.y, nType));
    m_nPointCount++;
    CClientDC dc(this);
    DrawDot(dc.GetSafeHdc(), point.x, point.y, m_clrInk);
}

void CVKOSignaturePad::AddLinePoint(CPoint point)
{
    if (m_nPointCount >= MaxPoints)
        return;
    if (m_nPointCount == 0)
        RepaintNow();
    // Fetched before the Add, while the last index still means the earlier sample. The array holds
    // pointers, so its growth does not move the record.
    const CSignaturePoint* pPrevious = m_nPointCount > 0 ? (const CSignaturePoint*)m_points.GetAt(m_nPointCount - 1) : NULL;
    m_points.Add(new CSignaturePoint(point.x, point.y, CSignaturePoint::TypeMove));
    m_nPointCount++;
    // A move with nothing to join to is stored but not drawn here; the next paint shows it as a
    // dot.
    if (pPrevious != NULL && pPrevious->type != CSignaturePoint::TypeUp)
    {
        CClientDC dc(this);
        CPen* pOldPen = dc.SelectObject(&m_linePen);
        dc.MoveTo(pPrevious->x, pPrevious->y);
        dc.LineTo(point.x, point.y);
        // LineTo leaves out the end pixel, so it is set separately.
        dc.SetPixel(point.x, point.y, m_clrInk);
        dc.SelectObject(pOldPen);
    }
}

// ---- Painting -------------------------------------------------------------------------

void CVKOSignaturePad::DrawDot(HDC hdc, int x, int y, COLORREF ink)
{
    ::SetPixel(hdc, x, y, ink);
    ::SetPixel(hdc, x + 1, y, ink);
    ::SetPixel(hdc, x, y + 1, ink);
    ::SetPixel(hdc, x + 1, y + 1, ink);
}

// Follows the same joining rule as the live drawing. Down (10,10), Move (12,11), Up (12,11), Move
// (30,30) gives a dot, a line to (12,11), a dot there and a separate dot at (30,30), with no line
// across the gap.
void CVKOSignaturePad::DrawPoints(HDC hdc, COLORREF ink)
{
    // The member pen serves only its own colour; for another ink, such as the black of DrawInk, a
    // temporary pen is made.
    HPEN hPen = ink == m_clrInk ? (HPEN)m_linePen.GetSafeHandle() : ::CreatePen(PS_SOLID, 2, ink);
    HGDIOBJ hOldPen = ::SelectObject(hdc, hPen);
    for (int i = 0; i < m_nPointCount; i++)
    {
        const CSignaturePoint* pPoint = (const CSignaturePoint*)m_points.GetAt(i);
        const CSignaturePoint* pPrevious = i > 0 ? (const CSignaturePoint*)m_points.GetAt(i - 1) : NULL;
        if (pPrevious != NULL && pPoint->type == CSignaturePoint::TypeMove && pPrevious->type != CSignaturePoint::TypeUp)
        {
            ::MoveToEx(hdc, pPrevious->x, pPrevious->y, NULL);
            ::LineTo(hdc, pPoint->x, pPoint->y);
            ::SetPixel(hdc, pPoint->x, pPoint->y, ink);
        }
        else
        {
            DrawDot(hdc, pPoint->x, pPoint->y, ink);
        }
    }
    ::SelectObject(hdc, hOldPen);
    // Only the temporary pen is deleted, and only after the old pen is back in the DC, since a
    // selected pen must not be deleted.
    if (hPen != (HPEN)m_linePen.GetSafeHandle())
        ::DeleteObject(hPen);
}

// Tries to load again on each call while the bitmap is not loaded; with no handle, the callers
// draw the points instead.
HBITMAP CVKOSignaturePad::GetShownBitmapHandle()
{
    if (m_pShownBitmap == NULL)
        return NULL;
    if (!m_pShownBitmap->IsLoaded())
        m_pShownBitmap->Load();
    return m_pShownBitmap->GetBitmap();
}

// Callers check first that there is a handle. The copy is pixel for pixel without scaling: a
// larger bitmap is cut off at the client area, a smaller one leaves the background visible.
void CVKOSignaturePad::DrawShownBitmap(HDC hdc, const CRect& client)
{
    HDC hdcBitmap = ::CreateCompatibleDC(hdc);
    if (hdcBitmap == NULL)
        return;
    HGDIOBJ hOld = ::SelectObject(hdcBitmap, GetShownBitmapHandle());
    ::BitBlt(hdc, 0, 0, client.Width(), client.Height(), hdcBitmap, 0, 0, SRCCOPY);
    ::SelectObject(hdcBitmap, hOld);
    ::DeleteDC(hdcBitmap);
}

void CVKOSignaturePad::Draw(HDC hdc, const CRect& client)
{
    CStyleManager* pStyles = CStyleManager::GetInstance();
    int state = GetControlState(this);
    const CThemeStyle* pStyle = pStyles->GetStyle(state, STYLE_KIND_SIGNATURE, 0);

    if (GetShownBitmapHandle() != NULL)
    {
        pStyles->DrawBackground(hdc, client, pStyle, state, STYLE_KIND_SIGNATURE, 0);
        DrawShownBitmap(hdc, client);
        return;
    }

    pStyles->DrawBackground(hdc, client, pStyle, state, STYLE_KIND_SIGNATURE, 0);
    if (m_bBorder)
        pStyles->DrawFrame(hdc, client, pStyle, state, STYLE_KIND_SIGNATURE, 0);
    pStyles->ApplyTextColor(hdc, client, pStyle, state, STYLE_KIND_SIGNATURE, 0);
    if (m_bShowBaseLine)
    {
        // The line lies at three quarters of the height. The division comes first and drops the
        // remainder, so heights of 100 and 103 both give 75.
        int y = (client.Height() / 4) * 3;
        HGDIOBJ hOldPen = ::SelectObject(hdc, m_baseLinePen.GetSafeHandle());
        ::MoveToEx(hdc, 5, y, NULL);
        ::LineTo(hdc, client.Width() - 5, y);
        ::SelectObject(hdc, hOldPen);
    }
    if (m_nPointCount == 0)
    {
        ::SetBkMode(hdc, TRANSPARENT);
        // The device's default font: a desktop's off-screen DC would start with a raster font
        // that does not scale with the screen.
        CFont* pFont = CVKOFormLayout::GetLabelFont();
        HGDIOBJ hOldFont = pFont != NULL ? ::SelectObject(hdc, pFont->GetSafeHandle()) : NULL;
        CRect rc(client);
        // Vertical centring needs a single line.
        ::DrawText(hdc, m_strCaption, m_strCaption.GetLength(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (hOldFont != NULL)
            ::SelectObject(hdc, hOldFont);
    }
    else
    {
        DrawPoints(hdc, m_clrInk);
    }
}

void CVKOSignaturePad::DrawInk(HDC hdc, const CRect& client)
{
    ::PatBlt(hdc, 0, 0, client.Width(), client.Height(), WHITENESS);
    if (GetShownBitmapHandle() != NULL)
        DrawShownBitmap(hdc, client);
    else
        DrawPoints(hdc, RGB(0, 0, 0));
}

void CVKOSignaturePad::OnPaint()
{
    // Has to be created even when nothing is drawn: it validates the window, and without that
    // Windows would keep sending paint messages.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Taken before the empty test, so a pad shrunk to nothing also updates its canvas size.
    if (m_bTrackCanvasSize)
    {
        m_nCanvasWidth = client.Width();
        m_nCanvasHeight = client.Height();
    }
    if (client.IsRectEmpty())
        return;
    PaintBuffered(dc.GetSafeHdc(), client, [this](HDC hdc, const CRect& rc) { Draw(hdc, rc); });
}

BOOL CVKOSignaturePad::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    // The paint covers the whole client area.
    return TRUE;
}

LRESULT CVKOSignaturePad::OnPrintClient(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    // The message brings its own DC, which belongs to the sender, so there is no CPaintDC here and
    // nothing to release.
    HDC hdc = (HDC)wParam;
    CRect client;
    GetClientRect(&client);
    if (hdc == NULL || client.IsRectEmpty())
        return 0;
    // On one bit per pixel the theme's colours could only dither: the file gets the ink.
    if (IsMonochromeTarget(hdc))
        DrawInk(hdc, client);
    else
        Draw(hdc, client);
    return 0;
}

// ---- Saving ---------------------------------------------------------------------------

CString CVKOSignaturePad::GetDefaultFolder()
{
    return GetAppDirectory();
}

// "\Docs" with "a.bmp" gives "\Docs\a.bmp", and a folder that already ends in a slash of either
// kind gets no second one. If the default folder is empty too, the path starts at the root:
// "\a.bmp".
CString CVKOSignaturePad::MakeSavePath(LPCTSTR pszFolder, LPCTSTR pszFileName)
{
    CString folder(pszFolder != NULL ? pszFolder : _T(""));
    if (folder.IsEmpty())
        folder = GetDefaultFolder();
    if (folder.Right(1) != _T("\\") && folder.Right(1) != _T("/"))
        folder += _T("\\");
    return folder + (pszFileName != NULL ? pszFileName : _T(""));
}

CFileBitmap* CVKOSignaturePad::Save(LPCTSTR pszFolder, LPCTSTR pszFileName)
{
    CString fileName(pszFileName != NULL ? pszFileName : _T(""));
    if (fileName.IsEmpty())
    {
        // The extension gives the documents that carry the file its type.
        NewGuidText(fileName);
        fileName += _T(".bmp");
    }
    CString path = MakeSavePath(pszFolder, fileName);
    // Stays off even when the save below fails.
    m_bShowBaseLine = 0;
    RepaintNow();
    if (!CWindowBitmapSaver::SaveWindow(this, path))
        return NULL;
    // The record is made from the path alone; the pad neither keeps nor shows it.
    return new CFileBitmap(path);
}

CFileBitmap* CVKOSignaturePad::SaveAs(LPCTSTR pszFolder)
{
    return Save(pszFolder, NULL);
}
