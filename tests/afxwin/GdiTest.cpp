// Device contexts and GDI objects, drawn into a DIB section whose pixels are read back.
#include "AfxWinTestSupport.h"

namespace
{

// Keeps a 32-bit DIB section selected into a memory DC, so that what is drawn through the DC can
// be read straight from memory.
class CDibCanvas
{
public:
    CDibCanvas(int cx, int cy) : m_cx(cx), m_bits(NULL)
    {
        BITMAPINFO bmi;
        ZeroMemory(&bmi, sizeof(bmi));
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = cx;
        // The negative height puts row 0 at the top, which is what lets Pixel find a point at y *
        // m_cx + x. Rows of 32-bit pixels need no padding.
        bmi.bmiHeader.biHeight = -cy;   // top row first
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        // The bits belong to the bitmap and go with it, so m_bits is never freed on its own.
        m_bitmap.Attach(::CreateDIBSection(NULL, &bmi, DIB_RGB_COLORS, (void**)&m_bits, NULL, 0));
        m_dc.CreateCompatibleDC(NULL);
        m_pOld = m_dc.SelectObject(&m_bitmap);
    }
    // Runs before the members are destroyed, so the bitmap is out of the DC by the time either of
    // them goes.
    ~CDibCanvas() { m_dc.SelectObject(m_pOld); }

    CDC& DC() { return m_dc; }
    // The pixel as a COLORREF, straight from the bits.
    COLORREF Pixel(int x, int y)
    {
        ::GdiFlush();
        // The flush has to come before this read, because GDI may still be holding drawing calls
        // in a batch. A DIB pixel has red in the high byte and a COLORREF has it in the low one:
        // 0x000080FF is read as RGB(0, 128, 255).
        DWORD v = m_bits[y * m_cx + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    BOOL Valid() const { return m_bits != NULL && m_dc.m_hDC != NULL; }

private:
    int m_cx;
    DWORD* m_bits;
    CBitmap m_bitmap;
    CDC m_dc;
    CBitmap* m_pOld;
};

TEST(Gdi, ShapesAndFillsLandInTheBitmap)
{
    CDibCanvas canvas(32, 32);
    ASSERT_TRUE(canvas.Valid());
    CDC& dc = canvas.DC();

    dc.FillSolidRect(0, 0, 32, 32, RGB(255, 0, 0));
    EXPECT_EQ(RGB(255, 0, 0), dc.GetBkColor());   // FillSolidRect leaves its colour set

    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* pOldPen = dc.SelectObject(&pen);
    ASSERT_TRUE(pOldPen != NULL);
    EXPECT_TRUE(pOldPen->m_hObject == ::GetStockObject(BLACK_PEN));
    // LineTo leaves out its end point, so the line covers x = 0 to 31 on row 10.
    dc.MoveTo(0, 10);
    dc.LineTo(32, 10);
    EXPECT_TRUE(dc.SelectObject(pOldPen) == &pen);   // the program's own object comes back

    CBrush green(RGB(0, 255, 0));
    dc.FillRect(CRect(2, 2, 6, 6), &green);

    CBrush* pOldBrush = dc.SelectObject(&green);
    // Without a pen the ellipse has no outline, and its edge is brush colour too.
    CPen* pNull = (CPen*)dc.SelectStockObject(NULL_PEN);
    (void)pNull;
    // The centre is (23, 23) and the radius 7. The point (17, 17) is 6 away on both axes, about
    // 8.5 in all, so it lies outside the curve but inside the box.
    dc.Ellipse(16, 16, 30, 30);
    // The brush must leave the DC before its own destructor deletes it at the end of the test.
    dc.SelectObject(pOldBrush);

    int saved = dc.SaveDC();
    dc.IntersectClipRect(0, 20, 8, 28);
    // The last two numbers are a width and a height, so the fill spans x 0 to 15 and y 14 to 31.
    // The clip lets through x 0 to 7 and y 20 to 27 of it.
    dc.FillSolidRect(0, 14, 16, 18, RGB(0, 0, 0));
    // The clip has to be gone before the checks, since GetPixel gives CLR_INVALID for a point
    // outside the clipping region.
    dc.RestoreDC(saved);

    struct Case { int x, y; COLORREF expected; } cases[] = {
        { 0, 0, RGB(255, 0, 0) },    // background
        { 15, 10, RGB(0, 0, 255) },  // the line
        { 3, 3, RGB(0, 255, 0) },    // FillRect
        { 23, 23, RGB(0, 255, 0) },  // inside the ellipse
        { 17, 17, RGB(255, 0, 0) },  // outside the ellipse, in its box
        { 4, 24, RGB(0, 0, 0) },     // the clipped fill, inside the clip
        { 12, 24, RGB(255, 0, 0) },  // outside the clip
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, canvas.Pixel(c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(c.expected, dc.GetPixel(c.x, c.y)) << c.x << "," << c.y;
    }
}

TEST(Gdi, TextAndBlitsGoThroughTheWrappers)
{
    CDibCanvas canvas(64, 32), copy(64, 32);
    CDC& dc = canvas.DC();
    dc.FillSolidRect(0, 0, 64, 32, RGB(255, 255, 255));

    CFont font;
    // The size is in tenths of a point, so this asks for 10 points. A negative lfHeight means
    // character height, not cell height.
    ASSERT_TRUE(font.CreatePointFont(100, L"Tahoma"));
    LOGFONT lf;
    font.GetLogFont(&lf);
    EXPECT_LT(lf.lfHeight, 0);
    CFont* pOldFont = dc.SelectObject(&font);
    CSize extent = dc.GetTextExtent(CString(L"MMM"));
    EXPECT_GT(extent.cx, 0);
    EXPECT_GT(extent.cy, 0);
    EXPECT_EQ(0, dc.GetTextExtent(L"", 0).cx);

    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    CRect rc(0, 0, 64, 32);
    EXPECT_GT(dc.DrawText(CString(L"MMM"), &rc, DT_LEFT | DT_TOP | DT_SINGLELINE), 0);
    // The font is declared after the canvases and so is destroyed before them; it must not still
    // be selected then.
    dc.SelectObject(pOldFont);

    // Some of the text is dark now, and a blit carries it over exactly.
    int dark = 0;
    // Both bounds are needed: text may be larger than the canvas, and Pixel does no range check of
    // its own.
    for (int x = 0; x < extent.cx && x < 64; x++)
        for (int y = 0; y < extent.cy && y < 32; y++)
            if (GetRValue(canvas.Pixel(x, y)) < 128)
                dark++;
    EXPECT_GT(dark, 0);

    EXPECT_TRUE(copy.DC().BitBlt(0, 0, 64, 32, &dc, 0, 0, SRCCOPY));
    for (int x = 0; x < 64; x += 3)
        for (int y = 0; y < 32; y += 3)
            ASSERT_EQ(canvas.Pixel(x, y), copy.Pixel(x, y)) << x << "," << y;
}

TEST(Gdi, TemporaryWrappersAndHandleRoundTrip)
{
    CDibCanvas canvas(8, 8);
    HDC hdc = canvas.DC().m_hDC;
    EXPECT_TRUE(CDC::FromHandle(hdc) == &canvas.DC());   // attached DCs are found again

    HFONT hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    CFont* pTemp = CFont::FromHandle(hFont);
    ASSERT_TRUE(pTemp != NULL);
    EXPECT_TRUE(CFont::FromHandle(hFont) == pTemp);
    // pTemp is dangling from here on; the raw handle is what the rest of the test uses.
    CGdiObject::DeleteTempMap();
    // The stock font survives its wrapper.
    LOGFONT lf;
    EXPECT_GT(::GetObject(hFont, sizeof(lf), &lf), 0);

    CBrush brush;
    EXPECT_TRUE(brush.CreateSolidBrush(RGB(1, 2, 3)));
    HGDIOBJ h = brush.m_hObject;
    EXPECT_TRUE(CBrush::FromHandle((HBRUSH)h) == &brush);
    EXPECT_TRUE(brush.DeleteObject());
    EXPECT_TRUE(brush.m_hObject == NULL);
    // The handle was copied beforehand because DeleteObject clears the member. A type of 0 means
    // that the GDI object itself is gone.
    EXPECT_EQ(0u, ::GetObjectType(h));
}

TEST(Gdi, ImageListHoldsAndDrawsImages)
{
    CDibCanvas source(8, 8), target(16, 16);
    source.DC().FillSolidRect(0, 0, 8, 8, RGB(0, 128, 255));
    target.DC().FillSolidRect(0, 0, 16, 16, RGB(255, 255, 255));

    CBitmap image;
    ASSERT_TRUE(image.CreateCompatibleBitmap(&source.DC(), 8, 8));
    {
        CDC dc;
        dc.CreateCompatibleDC(&source.DC());
        CBitmap* pOld = dc.SelectObject(&image);
        dc.BitBlt(0, 0, 8, 8, &source.DC(), 0, 0, SRCCOPY);
        // A bitmap can be in one DC at a time and must be free of any DC before the image list
        // copies it.
        dc.SelectObject(pOld);
    }

    CImageList list;
    ASSERT_TRUE(list.Create(8, 8, ILC_COLOR32, 0, 1));
    EXPECT_EQ(0, list.GetImageCount());
    // Add gives the index of the new image, which is 0 in an empty list. No mask is passed.
    EXPECT_EQ(0, list.Add(&image, (CBitmap*)NULL));
    EXPECT_EQ(1, list.GetImageCount());
    EXPECT_TRUE(list.Draw(&target.DC(), 0, CPoint(4, 4), ILD_NORMAL));
    // An 8 by 8 image drawn at (4, 4) covers 4 to 11 on both axes, so (6, 6) is in it and (2, 2)
    // is not.
    EXPECT_EQ(RGB(0, 128, 255), target.Pixel(6, 6));
    EXPECT_EQ(RGB(255, 255, 255), target.Pixel(2, 2));

    HIMAGELIST h = list.m_hImageList;
    EXPECT_TRUE(CImageList::FromHandle(h) == &list);
    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_TRUE(CImageList::FromHandlePermanent(h) == NULL);
}

TEST(Gdi, RectanglesFollowTheWin32Rules)
{
    CRect a(0, 0, 10, 10), b(5, 5, 20, 15);
    EXPECT_EQ(CRect(5, 5, 10, 10), a & b);
    EXPECT_EQ(CRect(0, 0, 20, 15), a | b);
    CRect c = a;
    c.OffsetRect(3, 4);
    EXPECT_EQ(CRect(3, 4, 13, 14), c);
    // The sides move in by 1 and the top and bottom by 2, from (3, 4, 13, 14) to (4, 6, 12, 12).
    // That gives the size 8 by 6 and the centre (8, 9).
    c.DeflateRect(1, 2);
    EXPECT_EQ(CSize(8, 6), c.Size());
    EXPECT_EQ(CPoint(8, 9), c.CenterPoint());
    EXPECT_TRUE(c.PtInRect(CPoint(4, 6)));
    EXPECT_FALSE(c.PtInRect(c.BottomRight()));   // right and bottom edges are outside
    // TopLeft returns a reference into the rectangle. Writing to it moves that corner alone, so
    // the rectangle grows instead of shifting.
    c.TopLeft() = CPoint(0, 0);
    EXPECT_EQ(CRect(0, 0, 12, 12), c);
    EXPECT_TRUE(CRect(3, 3, 3, 9).IsRectEmpty());
    // The low word holds 0xFFFE, which would be 65534 if it were read as unsigned.
    EXPECT_EQ(CPoint(-2, 3), CPoint(MAKELPARAM(-2, 3)));   // mouse coordinates are signed
}

} // namespace
