// Device contexts and GDI objects.

#include "afxwinimpl.h"

#include <stdlib.h>

// ---------------------------------------------------------------------------------------
// GDI objects

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

CGdiObject::~CGdiObject()
{
    // Deletes whatever is still attached. A pen, brush, font or bitmap must be selected out of its
    // DC before its wrapper goes away.
    DeleteObject();
}

// Accepts a null this and answers NULL, which lets the SelectObject and bitmap methods pass on
// null pointers without a test of their own.
HGDIOBJ CGdiObject::GetSafeHandle() const
{
    const CGdiObject* volatile self = this;
    return self == NULL ? NULL : self->m_hObject;
}

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject)
{
    return AfxFromHandle<CGdiObject>(AfxHandleGdi, hObject);
}

void PASCAL CGdiObject::DeleteTempMap()
{
    AfxDeleteTempMap(AfxHandleGdi);
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    return AfxAttachPermanent(AfxHandleGdi, this, m_hObject, hObject);
}

HGDIOBJ CGdiObject::Detach()
{
    return (HGDIOBJ)AfxDetachPermanent(AfxHandleGdi, this, m_hObject);
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == NULL)
        return FALSE;
    // The handle is detached before deletion, since GDI may soon give the same value to a new
    // object, which must not be matched with this wrapper.
    return ::DeleteObject(Detach());
}

// All GDI classes share one handle map, and the template argument alone names the class of the
// result, so the handle must really be of that kind.
CPen* PASCAL CPen::FromHandle(HPEN hPen) { return AfxFromHandle<CPen>(AfxHandleGdi, hPen); }
CBrush* PASCAL CBrush::FromHandle(HBRUSH hBrush) { return AfxFromHandle<CBrush>(AfxHandleGdi, hBrush); }
CFont* PASCAL CFont::FromHandle(HFONT hFont) { return AfxFromHandle<CFont>(AfxHandleGdi, hFont); }
CBitmap* PASCAL CBitmap::FromHandle(HBITMAP hBitmap) { return AfxFromHandle<CBitmap>(AfxHandleGdi, hBitmap); }
CRgn* PASCAL CRgn::FromHandle(HRGN hRgn) { return AfxFromHandle<CRgn>(AfxHandleGdi, hRgn); }

// A constructor cannot return failure, so it throws. This counts on Attach giving FALSE for the
// NULL that a failed creation returns; the Create methods return that FALSE instead.
CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor)
{
    if (!Attach(::CreatePen(nPenStyle, nWidth, crColor)))
        AfxThrowResourceException();
}

CPen::CPen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount, const DWORD* lpStyle)
{
    if (!Attach(::ExtCreatePen(nPenStyle, nWidth, pLogBrush, nStyleCount, lpStyle)))
        AfxThrowResourceException();
}

CBrush::CBrush(COLORREF crColor)
{
    if (!Attach(::CreateSolidBrush(crColor)))
        AfxThrowResourceException();
}

CBrush::CBrush(int nIndex, COLORREF crColor)
{
    if (!Attach(::CreateHatchBrush(nIndex, crColor)))
        AfxThrowResourceException();
}

// The bitmap stays the caller's: deleting the brush does not delete it. A null pBitmap ends in the
// exception.
CBrush::CBrush(CBitmap* pBitmap)
{
    if (!Attach(::CreatePatternBrush((HBITMAP)pBitmap->GetSafeHandle())))
        AfxThrowResourceException();
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap)
{
    return Attach(::CreatePatternBrush((HBITMAP)pBitmap->GetSafeHandle()));
}

// nPointSize is in tenths of a point, so 120 asks for 12 points. It travels in lfHeight only as
// far as CreatePointFontIndirect, which replaces it with a real height.
BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC)
{
    LOGFONT logFont;
    ZeroMemory(&logFont, sizeof(logFont));
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfHeight = nPointSize;
    // Longer names are cut to 31 characters plus the terminator. With no name the field stays
    // empty and GDI picks a face by the other attributes.
    if (lpszFaceName != NULL)
        lstrcpyn(logFont.lfFaceName, lpszFaceName, _countof(logFont.lfFaceName));
    return CreatePointFontIndirect(&logFont, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC)
{
    HDC hDC = pDC != NULL ? pDC->m_hAttribDC : ::GetDC(NULL);
    LOGFONT logFont = *lpLogFont;
    POINT pt;
    // There are 72 points to an inch and the size is in tenths, hence 720. At 96 dots per inch,
    // 120 gives 96 * 120 / 720 = 16 pixels.
    pt.y = ::MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), logFont.lfHeight, 720);
    pt.x = 0;
    ::DPtoLP(hDC, &pt, 1);
    // Converting a single point also adds the DC's origin offset. Converting zero as well and
    // subtracting leaves the pure height: with a window origin of 100, 16 becomes 116 and 0
    // becomes 100, so 16 remains.
    POINT ptOrg = { 0, 0 };
    ::DPtoLP(hDC, &ptOrg, 1);
    // abs covers mapping modes whose y axis points up. The minus sign asks for character height; a
    // positive value would mean cell height, which includes internal leading.
    logFont.lfHeight = -abs(pt.y - ptOrg.y);
    // Only the screen DC borrowed above is given back; a DC passed in still belongs to the caller.
    if (pDC == NULL)
        ::ReleaseDC(NULL, hDC);
    return CreateFontIndirect(&logFont);
}

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName)
{
    return Attach(::LoadBitmap(AfxGetResourceHandle(), lpszResourceName));
}

// The format follows the bitmap selected in pDC. A fresh memory DC holds a monochrome one, so pass
// the window's DC to get a colour bitmap.
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(pDC->GetSafeHdc(), nWidth, nHeight));
}

// Makes an ordinary compatible bitmap, which the system does not discard: the owner has to delete
// it.
BOOL CBitmap::CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(pDC->GetSafeHdc(), nWidth, nHeight));
}

// Returns the previous dimensions, or 0 by 0 if the call fails. They are a note kept with the
// bitmap, in tenths of a millimetre, and do not change its pixel size.
CSize CBitmap::SetBitmapDimension(int nWidth, int nHeight)
{
    SIZE size = { 0, 0 };
    ::SetBitmapDimensionEx((HBITMAP)m_hObject, nWidth, nHeight, &size);
    return size;
}

CSize CBitmap::GetBitmapDimension() const
{
    SIZE size = { 0, 0 };
    ::GetBitmapDimensionEx((HBITMAP)m_hObject, &size);
    return size;
}

// ---------------------------------------------------------------------------------------
// CDC

IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CDC::CDC() : m_hDC(NULL), m_hAttribDC(NULL) {}

// Deletes the DC it still holds, which is right only for created DCs. The paint, client and window
// classes therefore release theirs and detach in their own destructors, which run before this one.
CDC::~CDC()
{
    if (m_hDC != NULL)
        ::DeleteDC(Detach());
}

HDC CDC::GetSafeHdc() const
{
    const CDC* volatile self = this;
    return self == NULL ? NULL : self->m_hDC;
}

// A memory DC belongs to no window, so the lookup then starts from NULL.
CWnd* CDC::GetWindow() const
{
    return CWnd::FromHandle(::WindowFromDC(m_hDC));
}

CDC* PASCAL CDC::FromHandle(HDC hDC)
{
    return AfxFromHandle<CDC>(AfxHandleDC, hDC);
}

void PASCAL CDC::DeleteTempMap()
{
    AfxDeleteTempMap(AfxHandleDC);
}

BOOL CDC::Attach(HDC hDC)
{
    return AfxAttachPermanent(AfxHandleDC, this, m_hDC, hDC);
}

HDC CDC::Detach()
{
    return (HDC)AfxDetachPermanent(AfxHandleDC, this, m_hDC);
}

BOOL CDC::CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData)
{
    return Attach(::CreateDC(lpszDriverName, lpszDeviceName, lpszOutput, (const DEVMODE*)lpInitData));
}

BOOL CDC::CreateIC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData)
{
    return Attach(::CreateIC(lpszDriverName, lpszDeviceName, lpszOutput, (const DEVMODE*)lpInitData));
}

// A null pDC gives a memory DC compatible with the screen. A bitmap has to be selected into it
// before drawing is useful.
BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    return Attach(::CreateCompatibleDC(pDC->GetSafeHdc()));
}

BOOL CDC::DeleteDC()
{
    if (m_hDC == NULL)
        return FALSE;
    return ::DeleteDC(Detach());
}

// Returns the object that was selected before, so that the caller can put it back. Stock objects
// belong to the system and need no deletion.
CGdiObject* CDC::SelectStockObject(int nIndex)
{
    HGDIOBJ hObject = ::GetStockObject(nIndex);
    return hObject != NULL ? CGdiObject::FromHandle(::SelectObject(m_hDC, hObject)) : NULL;
}

// Keep the returned pen and select it again before pPen is destroyed. The brush, font and bitmap
// overloads follow the same rule.
CPen* CDC::SelectObject(CPen* pPen)
{
    return CPen::FromHandle((HPEN)::SelectObject(m_hDC, pPen->GetSafeHandle()));
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return CBrush::FromHandle((HBRUSH)::SelectObject(m_hDC, pBrush->GetSafeHandle()));
}

CFont* CDC::SelectObject(CFont* pFont)
{
    return CFont::FromHandle((HFONT)::SelectObject(m_hDC, pFont->GetSafeHandle()));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return CBitmap::FromHandle((HBITMAP)::SelectObject(m_hDC, pBitmap->GetSafeHandle()));
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->GetSafeHandle()));
}

// For a region GDI returns a complexity code and not a previous object, so there is nothing to
// restore. It copies the region, and pRgn may be deleted straight afterwards.
int CDC::SelectObject(CRgn* pRgn)
{
    return (int)(INT_PTR)::SelectObject(m_hDC, pRgn->GetSafeHandle());
}

// The origin setters from here down to MoveTo return the old value, and the getters the current
// one. The point starts at zero, so a failed call yields (0, 0).
CPoint CDC::SetBrushOrg(int x, int y)
{
    POINT point = { 0, 0 };
    ::SetBrushOrgEx(m_hDC, x, y, &point);
    return point;
}

CPoint CDC::GetBrushOrg() const
{
    POINT point = { 0, 0 };
    ::GetBrushOrgEx(m_hDC, &point);
    return point;
}

CPoint CDC::GetViewportOrg() const
{
    POINT point = { 0, 0 };
    ::GetViewportOrgEx(m_hDC, &point);
    return point;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT point = { 0, 0 };
    ::SetViewportOrgEx(m_hDC, x, y, &point);
    return point;
}

CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight)
{
    POINT point = { 0, 0 };
    ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &point);
    return point;
}

CPoint CDC::GetWindowOrg() const
{
    POINT point = { 0, 0 };
    ::GetWindowOrgEx(m_hDC, &point);
    return point;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT point = { 0, 0 };
    ::SetWindowOrgEx(m_hDC, x, y, &point);
    return point;
}

CPoint CDC::OffsetWindowOrg(int nWidth, int nHeight)
{
    POINT point = { 0, 0 };
    ::OffsetWindowOrgEx(m_hDC, nWidth, nHeight, &point);
    return point;
}

CPoint CDC::GetCurrentPosition() const
{
    POINT point = { 0, 0 };
    ::GetCurrentPositionEx(m_hDC, &point);
    return point;
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT point = { 0, 0 };
    ::MoveToEx(m_hDC, x, y, &point);
    return point;
}

// Fills by drawing an empty string with an opaque background, so no brush has to be created. The
// DC's background colour stays set to clr afterwards.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, lpRect, NULL, 0, NULL);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    RECT rect = { x, y, x + cx, y + cy };
    FillSolidRect(&rect, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
               clrBottomRight);
}

// Draws a frame one unit thick and leaves the inside alone. The top and left strips stop one unit
// short, so the top right and bottom left corners take clrBottomRight.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    // The width of -1 makes the strip extend back from the outer edge: with x 10 and cx 20 it runs
    // from 30 to 29 and covers column 29, the last one inside the frame.
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

// pSrcDC may be null for raster operations that use no source, such as PATCOPY.
BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop)
{
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop);
}

BOOL CDC::AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                     int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend)
{
    return ::AlphaBlend(m_hDC, xDest, yDest, nDestWidth, nDestHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, nSrcWidth,
                        nSrcHeight, blend);
}

BOOL CDC::TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                         int nSrcWidth, int nSrcHeight, UINT clrTransparent)
{
    return ::TransparentBlt(m_hDC, xDest, yDest, nDestWidth, nDestHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc,
                            nSrcWidth, nSrcHeight, clrTransparent);
}

// A null string or a count of zero or less gives 0 by 0 without calling GDI.
CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const
{
    SIZE size = { 0, 0 };
    if (lpszString != NULL && nCount > 0)
        ::GetTextExtentPoint32(m_hDC, lpszString, nCount, &size);
    return size;
}

int CDC::GetTextFace(CString& rString) const
{
    // With no buffer GDI returns the length including the terminator, 6 for "Arial", so exactly
    // nLen characters are enough below.
    int nLen = ::GetTextFace(m_hDC, 0, NULL);
    if (nLen <= 0)
    {
        rString.Empty();
        return 0;
    }
    int nGot = ::GetTextFace(m_hDC, nLen, rString.GetBuffer(nLen));
    // Called without a length, it finds the end by the terminator, which keeps the null out of the
    // string's length.
    rString.ReleaseBuffer();
    return nGot;
}

// ---------------------------------------------------------------------------------------
// Paint, client and window DCs

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
    // BeginPaint also validates the update region, so this class belongs in WM_PAINT handling.
    // m_ps must last until EndPaint, which is why it is a member.
    if (!Attach(::BeginPaint(m_hWnd, &m_ps)))
        AfxThrowResourceException();
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    // EndPaint has already given the DC back. Detaching keeps the base destructor from deleting it
    // again.
    Detach();
}

// A null pWnd gives a NULL window, for which GetDC returns the DC of the whole screen.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
    if (!Attach(::GetDC(m_hWnd)))
        AfxThrowResourceException();
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

// Unlike a client DC this one covers the title bar, borders and scroll bars, and its origin is the
// window's top left corner.
CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
    if (!Attach(::GetWindowDC(m_hWnd)))
        AfxThrowResourceException();
}

// Detach runs before ReleaseDC because it is the argument, so the base destructor finds no DC left
// to delete.
CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}
