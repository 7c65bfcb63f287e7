/*
 * Draws markup strings into a real window and judges them by the pixels that come out. A test
 * hands the host window a draw function, CClientPixels::Print has the host paint and keeps the
 * picture, and InkSegments or NotGround reduce it to boxes that can be compared. Fonts differ
 * between devices, so expected letter sizes are measured from text drawn plainly with the cached
 * fonts, and distances go through ScaleX and ScaleY. The draw function is shared state that refers
 * to locals of the test, so it has to be cleared before they go out of scope. The gallery and the
 * header test also save a screenshot for the eye.
 */
#include <gtest/gtest.h>
#include "messaging/XmlMarkupReader.h"
#include "support/Screenshot.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/ImageProvider.h"
#include "ui/MarkupRenderer.h"
#include "ui/MarkupText.h"
#include "ui/PixelTestSupport.h"
#include "ui/TemplateContext.h"
#include "ui/TemplateElement.h"
#include "ui/VKOHeader.h"
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

using uitest::CClientPixels;

namespace
{

// NotGround compares with this value exactly, so a drawing in pure white goes unseen by it.
const COLORREF kGround = RGB(255, 255, 255);

std::wstring ScreenName()
{
    // An unscaled 96 means the small screen. The name goes into the picture files, so runs at the
    // two scales do not overwrite each other.
    return ScaleX(96) == 96 ? L"qvga" : L"vga";
}

// A device-sized top-level window that paints what the test hands it, on the screen and into
// a DC of the test's (WM_PRINTCLIENT).
class CMarkupHost : public CWnd
{
public:
    BOOL CreateHost()
    {
        // The class has no background brush; Paint fills the whole client area itself.
        LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(NULL, IDC_ARROW), NULL);
        return CreateEx(0, cls, L"markup", WS_POPUP | WS_VISIBLE, 0, 0, ScaleX(240), ScaleY(320), NULL, NULL);
    }

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Reports the background as erased, which leaves the filling to Paint and avoids a flash
        // between the two.
        if (message == WM_ERASEBKGND)
            return 1;
        if (message == WM_PAINT)
        {
            PAINTSTRUCT ps;
            // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
            HDC hdc = ::BeginPaint(m_hWnd, &ps);
            Paint(hdc);
            ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        if (message == WM_PRINTCLIENT)
        {
            // WM_PRINTCLIENT brings its own DC in wParam, so there is no BeginPaint here, and the
            // caller gets the same picture as the screen.
            Paint((HDC)wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    void Paint(HDC hdc)
    {
        RECT rc;
        ::GetClientRect(m_hWnd, &rc);
        CDC* pDC = CDC::FromHandle(hdc);
        // Starting from a full ground on each paint means that nothing of an earlier drawing can
        // be taken for new ink.
        pDC->FillSolidRect(&rc, kGround);
        ::SetTextColor(hdc, RGB(0, 0, 0));
        // Calling an empty std::function throws, and the window is also painted between tests'
        // drawings, when none is set.
        if (draw)
            draw(pDC);
    }

    // May be called by a paint message at a later time than expected. The lambdas put here capture
    // locals by reference, so reset it to nullptr before those end.
    std::function<void(CDC*)> draw;
};

// The ink (dark pixels) of a picture, and the runs of columns that hold some.
struct Segment
{
    // Right and bottom lie one past the last dark pixel, so a single pixel at 5 has left 5, right
    // 6 and width 1.
    int left, right, top, bottom;
    int ink;    // dark pixels
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

bool IsInk(COLORREF c)
{
    // The three channels must all be dark: (143, 143, 143) is ink, while (144, 0, 0) is not. This
    // takes in the darker part of smoothed letter edges and leaves out the light part.
    return GetRValue(c) < 144 && GetGValue(c) < 144 && GetBValue(c) < 144;
}

// Walks the columns from left to right and joins neighbouring ones that hold ink. Ink in columns
// 3, 4, 5 and 8 gives two segments, 3 to 6 and 8 to 9. Letters that touch therefore become one
// segment, and an area without ink gives an empty vector.
std::vector<Segment> InkSegments(const CClientPixels& pixels, const RECT& area)
{
    std::vector<Segment> out;
    bool open = false;
    for (int x = area.left; x <= area.right; x++)
    {
        int top = -1, bottom = -1, ink = 0;
        // The test on x makes the last pass, at area.right, read no pixel, so nothing outside the
        // area is looked at.
        for (int y = area.top; x < area.right && y < area.bottom; y++)
        {
            if (IsInk(pixels.At(x, y)))
            {
                ink++;
                if (top < 0)
                    top = y;
                bottom = y + 1;
            }
        }
        if (top >= 0)
        {
            // Opens with an ink of 0 because the lines below add this column's count for new and
            // running segments alike.
            if (!open)
                out.push_back({ x, x + 1, top, bottom, 0 });
            // Taken after the push_back, which may move the elements.
            Segment& s = out.back();
            s.ink += ink;
            s.right = x + 1;
            s.top = (std::min)(s.top, top);
            s.bottom = (std::max)(s.bottom, bottom);
            open = true;
        }
        else
            open = false;
    }
    return out;
}

// The bounding box of what differs from the ground.
CRect NotGround(const CClientPixels& pixels, const RECT& area)
{
    // Start values that the first differing pixel replaces. A right of -1 at the end means that
    // there was none, and the result is then an empty rectangle instead of one made of INT_MAX.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.top; y < area.bottom; y++)
    {
        for (int x = area.left; x < area.right; x++)
        {
            if (pixels.At(x, y) == kGround)
                continue;
            left = (std::min)(left, x);
            top = (std::min)(top, y);
            right = (std::max)(right, x + 1);
            bottom = (std::max)(bottom, y + 1);
        }
    }
    return right < 0 ? CRect(0, 0, 0, 0) : CRect(left, top, right, bottom);
}

class CTableContext : public CTemplateContext
{
public:
    virtual CString GetValue(const CString& name)
    {
        // Uses find and not the index operator, which would add the missing name and so make
        // IsTrue answer TRUE for it afterwards. An unknown name gives an empty string.
        auto it = values.find(name);
        return it != values.end() ? it->second : CString();
    }
    // A name is true by being in the table, even with an empty value.
    virtual BOOL IsTrue(const CString& name) { return values.count(name) != 0; }
    std::map<CString, CString> values;
};

class MarkupRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The resources at the asked size in device pixels, as the renderer asks for them.
        provider = new CCachingImageProvider(new CResourceImageProvider());
        renderer = new CMarkupRenderer(provider, &reader);
        ASSERT_TRUE(host.CreateHost());
        // Lets the messages of the window's creation, its first paint among them, run while draw
        // is still empty.
        PumpPendingMessages();
    }
    void TearDown() override
    {
        host.DestroyWindow();
        PumpPendingMessages();
        // The renderer was built on the provider, so it goes first.
        delete renderer;
        delete provider;
    }

    CRect Client()
    {
        CRect rc;
        host.GetClientRect(&rc);
        return rc;
    }

    // Draws markup into rect of the host and reads the host's pixels; the result of Draw.
    BOOL DrawAndRead(const CString& markup, const RECT& rect)
    {
        // Stays FALSE if the print does not reach the draw function, so a picture that was not
        // painted cannot pass for a successful Draw.
        BOOL result = FALSE;
        host.draw = [&](CDC* pDC) { result = renderer->Draw(markup, pDC, rect); };
        EXPECT_TRUE(pixels.Print(host.m_hWnd));
        // The lambda refers to markup, rect and result, which end with this call.
        host.draw = nullptr;
        return result;
    }

    std::vector<Segment> TopSegments(const CString& markup)
    {
        CRect rc = Client();
        DrawAndRead(markup, rc);
        // A strip 48 units high has room for the largest letters used, those of size 28. The
        // result of Draw is not looked at here.
        return InkSegments(pixels, CRect(0, 0, rc.right, ScaleY(48)));
    }

    // The ink of text drawn plainly in a font of the cache, to compare the renderer's with:
    // whether a face has a bold or italic cut of its own depends on the fonts installed.
    Segment ReferenceInk(const CString& text, int height, int weight, BOOL bItalic)
    {
        host.draw = [&](CDC* pDC) {
            // The font belongs to the cache, so it is selected and deselected here but not
            // deleted.
            CFont* pFont = GetCachedFont(height, weight, FALSE, bItalic);
            HGDIOBJ hOld = ::SelectObject(pDC->GetSafeHdc(), pFont->GetSafeHandle());
            ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
            CRect r(ScaleX(2), 0, Client().right, Client().bottom);
            pDC->DrawText(text, &r, DT_NOPREFIX);
            ::SelectObject(pDC->GetSafeHdc(), hOld);
        };
        EXPECT_TRUE(pixels.Print(host.m_hWnd));
        host.draw = nullptr;
        std::vector<Segment> segments = InkSegments(pixels, Client());
        // The text has to be one connected letter such as H or l; two letters with a gap between
        // them would give two segments and fail here.
        EXPECT_EQ(1u, segments.size());
        // The expectation above does not end the function, so an empty vector must not be indexed.
        return segments.empty() ? Segment{ 0, 0, 0, 0, 0 } : segments[0];
    }

    CXmlMarkupReader reader;
    CImageProvider* provider = NULL;
    CMarkupRenderer* renderer = NULL;
    CMarkupHost host;
    CClientPixels pixels;
};

}

TEST_F(MarkupRendererTest, BackgroundIsAGradientDownToOneAndAHalfTimesTheColour)
{
    const struct
    {
        const wchar_t* bg;
        BOOL gradient;
        // With the gradient on, the bottom is the top times 1.5: (128, 64, 32) becomes (192, 96,
        // 48). Channels stop at 255: (192, 240, 255) would give 288, 360 and 382, so white is
        // expected.
        COLORREF top, bottom;
    } cases[] = {
        { L"804020", TRUE, RGB(128, 64, 32), RGB(192, 96, 48) },
        { L"804020", FALSE, RGB(128, 64, 32), RGB(128, 64, 32) },
        { L"C0F0FF", TRUE, RGB(192, 240, 255), RGB(255, 255, 255) },
    };
    CRect area(0, 0, Client().Width(), ScaleY(40));
    for (const auto& c : cases)
    {
        renderer->SetGradient(c.gradient);
        CString markup;
        markup.Format(_T("<markup bg=\"%s\"/>"), c.bg);
        EXPECT_TRUE(DrawAndRead(markup, area));
        // The last row of the background, above an inset of one unit. At scale 1 the area is 40
        // high, so this is row 38, and row 39 must still be ground.
        int last = area.bottom - ScaleY(1) - 1;
        EXPECT_TRUE(CClientPixels::IsNear(pixels.At(5, 0), c.top, 4)) << std::hex << pixels.At(5, 0);
        // A little more tolerance than at the top, since the last step of a gradient need not hit
        // the end colour exactly.
        EXPECT_TRUE(CClientPixels::IsNear(pixels.At(5, last), c.bottom, 6)) << std::hex << pixels.At(5, last);
        // The bottom inset stays as it was.
        EXPECT_EQ(kGround, pixels.At(5, last + 1));
    }
    // Digits of either case are read. The text is in the order red, green, blue, whereas a
    // COLORREF has red in its lowest byte, so the parsed number is 0x00EFAB12 and not 0x0012ABEF.
    EXPECT_EQ(RGB(0x12, 0xAB, 0xEF), CMarkupRenderer::ParseColor(_T("12abEF")));
}

TEST_F(MarkupRendererTest, BoldAndItalicEndWithTheirElementsAndASizeStays)
{
    // Pieces outside lines run on along the top; each letter here is one run of ink.
    const Segment normal = ReferenceInk(_T("H"), 14, FW_NORMAL, FALSE);
    const Segment heavy = ReferenceInk(_T("H"), 14, FW_BOLD, FALSE);
    // The spaces keep the letters apart, which gives three segments. The third H has to match the
    // normal weight again, which shows that the bold ended with its element.
    std::vector<Segment> bold = TopSegments(_T("<markup>H <B>H</B> H</markup>"));
    ASSERT_EQ(3u, bold.size());
    EXPECT_EQ(normal.ink, bold[0].ink);
    EXPECT_EQ(heavy.ink, bold[1].ink);
    EXPECT_EQ(normal.ink, bold[2].ink);

    const Segment upright = ReferenceInk(_T("l"), 14, FW_NORMAL, FALSE);
    // A lone vertical stroke shows a slant as width, which makes l a better probe than a broad
    // letter.
    const Segment slanted = ReferenceInk(_T("l"), 14, FW_NORMAL, TRUE);
    std::vector<Segment> italic = TopSegments(_T("<markup>l <i>l</i> l</markup>"));
    ASSERT_EQ(3u, italic.size());
    EXPECT_EQ(upright.Width(), italic[0].Width());
    EXPECT_EQ(slanted.Width(), italic[1].Width());
    EXPECT_EQ(upright.Width(), italic[2].Width());
    // Without this the comparisons above would also hold for a font whose italic looks no
    // different.
    EXPECT_GT(slanted.Width(), upright.Width());

    // A size stays after its element; bold inside it keeps the size.
    const Segment large = ReferenceInk(_T("H"), 28, FW_NORMAL, FALSE);
    const Segment largeBold = ReferenceInk(_T("H"), 28, FW_BOLD, FALSE);
    // The third H stands after the closing tag of f and is still expected at 28, unlike bold and
    // italic, which go back. The fourth checks weight and size together through its ink.
    std::vector<Segment> sized = TopSegments(_T("<markup>H <f s=\"28\">H</f> H <b>H</b></markup>"));
    ASSERT_EQ(4u, sized.size());
    EXPECT_EQ(normal.Height(), sized[0].Height());
    EXPECT_EQ(large.Height(), sized[1].Height());
    EXPECT_EQ(large.Height(), sized[2].Height());
    EXPECT_EQ(largeBold.ink, sized[3].ink);
    // Makes sure that the two sizes can be told apart at all: 28 is twice 14, so a height above
    // one and a half times the normal one leaves room for rounding.
    EXPECT_GT(large.Height(), normal.Height() * 3 / 2);
}

TEST_F(MarkupRendererTest, LinesAreSixteenApartFromTheTextStart)
{
    CRect rc = Client();
    EXPECT_TRUE(DrawAndRead(_T("<markup><line>I</line><line>I</line></markup>"), rc));
    int line = ScaleY(16);
    // Reads two bands one line pitch high, at scale 1 rows 0 to 15 and 16 to 31. Ink that strayed
    // across the border would show up in the wrong band.
    std::vector<Segment> first = InkSegments(pixels, CRect(0, 0, rc.right, line));
    std::vector<Segment> second = InkSegments(pixels, CRect(0, line, rc.right, 2 * line));
    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(first[0].left, second[0].left);
    // The letters are the same, so the distance between their tops is exactly the line pitch.
    EXPECT_EQ(first[0].top + line, second[0].top);
    EXPECT_GE(first[0].left, ScaleX(2));
    // The text starts 2 units in; up to 4 more are allowed for the blank space that a font leaves
    // before the stroke of the I.
    EXPECT_LT(first[0].left, ScaleX(2) + ScaleX(4));
}

TEST_F(MarkupRendererTest, IconsOutsideLinesNarrowTheText)
{
    CRect rc(0, 0, Client().Width(), ScaleY(40));
    // The icon alone gives its place: centred on the rectangle, at its right edge.
    EXPECT_TRUE(DrawAndRead(_T("<markup><icon name=\"logo\" height=\"24\" align=\"right\"/></markup>"), rc));
    CRect notGround = NotGround(pixels, rc);
    ASSERT_FALSE(notGround.IsRectEmpty());
    EXPECT_LE(notGround.right, rc.right);
    // The box is checked against bounds and not for equality, because icon pixels in the ground
    // colour make it smaller than 24 by 24. At scale 1 its rows must lie within 8 and 32, the
    // middle of a height of 40.
    EXPECT_GE(notGround.left, rc.right - ScaleY(24));
    EXPECT_GE(notGround.top, (rc.Height() - ScaleY(24)) / 2);
    EXPECT_LE(notGround.bottom, (rc.Height() + ScaleY(24)) / 2);

    // Text that would run under it ends before it, with an ellipsis.
    CString longText = _T("<markup><icon name=\"logo\" height=\"24\" align=\"right\"/><line>");
    for (int i = 0; i < 30; i++)
        longText += _T("WWW ");
    longText += _T("</line></markup>");
    EXPECT_TRUE(DrawAndRead(longText, rc));
    std::vector<Segment> text = InkSegments(pixels, CRect(0, 0, rc.right - ScaleY(24), ScaleY(16)));
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.back().right, rc.right - ScaleY(24));

    // A left icon moves the text start past itself and the gap.
    EXPECT_TRUE(DrawAndRead(_T("<markup><icon name=\"logo\" height=\"24\"/><line>I</line></markup>"), rc));
    text = InkSegments(pixels, CRect(0, 0, rc.right, ScaleY(16)));
    ASSERT_FALSE(text.empty());
    EXPECT_GE(text.back().left, ScaleY(24) + ScaleX(2));

    // An icon that the provider does not have leaves the text where it was.
    EXPECT_TRUE(DrawAndRead(_T("<markup><icon name=\"nothing\" height=\"24\"/><line>I</line></markup>"), rc));
    text = InkSegments(pixels, CRect(0, 0, rc.right, ScaleY(16)));
    ASSERT_EQ(1u, text.size());
    EXPECT_LT(text[0].left, ScaleY(24));
}

TEST_F(MarkupRendererTest, MalformedMarkupStopsWhereItGoesWrongAndKeepsWhatWasDrawn)
{
    CRect rc = Client();
    const wchar_t* refused[] = {
        L"<markup><line>I</line><line><<b>I</line></markup>",
        L"<markup><line>I</line><line",
    };
    for (const wchar_t* markup : refused)
    {
        EXPECT_FALSE(DrawAndRead(markup, rc)) << markup;
        EXPECT_EQ(1u, InkSegments(pixels, CRect(0, 0, rc.right, ScaleY(16))).size()) << markup;
    }
    // What the reader lets pass draws on as it reads it.
    const wchar_t* lenient[] = {
        L"<markup><line>I</line><line \"x\">I</line></markup>",
        L"<markup><line>I</line><line>I&bogus;</line></markup>",
        L"<markup><line>I</line></wrong>I",
    };
    for (const wchar_t* markup : lenient)
    {
        // The result is left open here; what counts is that the first line stands as before.
        DrawAndRead(markup, rc);
        EXPECT_EQ(1u, InkSegments(pixels, CRect(0, 0, rc.right, ScaleY(16))).size()) << markup;
    }
    // Text that is no markup at all is drawn as it is read; nothing is left selected.
    EXPECT_TRUE(DrawAndRead(_T(""), rc));
    EXPECT_TRUE(InkSegments(pixels, rc).empty());
}

TEST_F(MarkupRendererTest, MarkupTextDrawsValuesWithTheirAmpersands)
{
    CMarkupText text(provider, &reader);
    CTableContext context;
    // The value holds a bare ampersand, as data would, and not the escaped form that markup needs.
    context.values[_T("dept")] = _T("R&D");
    CRect rc(0, 0, Client().Width(), ScaleY(32));

    CClientPixels expected;
    // The expected picture comes from the renderer directly, with the ampersands escaped by hand.
    host.draw = [&](CDC* pDC) { renderer->Draw(_T("<markup><line>R&amp;D &amp; Co</line></markup>"), pDC, rc); };
    ASSERT_TRUE(expected.Print(host.m_hWnd));

    BOOL drawn = FALSE;
    // The template has a bare ampersand of its own besides the one in the value, and line breaks
    // around the line element; neither may change the picture.
    host.draw = [&](CDC* pDC) { drawn = text.Draw(&context, _T("<markup>\n<line>${dept} & Co</line>\n</markup>"), pDC, rc); };
    ASSERT_TRUE(pixels.Print(host.m_hWnd));
    EXPECT_TRUE(drawn);
    // Fonts, rectangle and renderer settings are the same for both pictures, so they are compared
    // pixel by pixel without tolerance.
    int differing = 0;
    for (int y = 0; y < rc.bottom; y++)
        for (int x = 0; x < rc.right; x++)
            differing += pixels.At(x, y) != expected.At(x, y);
    EXPECT_EQ(0, differing);
    // Two blank pictures would be equal too, so there must be ink.
    EXPECT_FALSE(InkSegments(pixels, rc).empty());

    // A tree parsed once draws the same.
    CTemplateRootElement root;
    // Parsing and drawing are separate here, and the context is given to both; the tree in root is
    // then drawn without the template text.
    ASSERT_TRUE(text.Parse(&context, _T("<markup><line>${dept} & Co</line></markup>"), &root));
    host.draw = [&](CDC* pDC) { drawn = text.DrawParsed(&context, &root, pDC, rc); };
    ASSERT_TRUE(pixels.Print(host.m_hWnd));
    EXPECT_TRUE(drawn);
    differing = 0;
    for (int y = 0; y < rc.bottom; y++)
        for (int x = 0; x < rc.right; x++)
            differing += pixels.At(x, y) != expected.At(x, y);
    EXPECT_EQ(0, differing);

    // Without a context nothing is drawn.
    host.draw = [&](CDC* pDC) { drawn = text.Draw(NULL, _T("<markup bg=\"000000\">X</markup>"), pDC, rc); };
    ASSERT_TRUE(pixels.Print(host.m_hWnd));
    // The variable was still TRUE from DrawParsed, so FALSE comes from this call. The black
    // background in the markup would show at once if something had been drawn.
    EXPECT_FALSE(drawn);
    EXPECT_TRUE(NotGround(pixels, rc).IsRectEmpty());
    host.draw = nullptr;
}

TEST_F(MarkupRendererTest, ANullProviderOrReaderIsRefused)
{
    bool refused = false;
    try
    {
        CMarkupRenderer bad(NULL, &reader);
    }
    catch (CInvalidArgException* e)
    {
        // MFC exceptions are thrown as pointers and freed with Delete, which knows how the object
        // was allocated.
        e->Delete();
        refused = true;
    }
    EXPECT_TRUE(refused);
}

// What the renderer draws, photographed on the device's screen to be looked at.
TEST_F(MarkupRendererTest, Gallery)
{
    CRect rc = Client();
    // With the gap of 4 a sample takes 48 units. Six of them start at 0 to 240 and the last ends
    // at 284, within the window's 320, so a seventh would need smaller bands.
    int band = ScaleY(44);
    const wchar_t* samples[] = {
        L"<markup bg=\"3060a0\"><icon name=\"logo\" height=\"24\"/><line><b>Route 12</b> - Oslo</line>"
        L"<line><i>3 stops</i> left</line></markup>",
        L"<markup bg=\"804020\"><icon name=\"logo\" height=\"24\" align=\"right\"/><f s=\"20\">Large <b>bold</b></f></markup>",
        L"<markup><line>Plain, <b>bold</b>, <i>italic</i>, <b><i>both</i></b></line>"
        L"<line><f s=\"10\">small</f> and <f s=\"14\">normal</f></line></markup>",
        L"<markup><line>A line long enough to end with an ellipsis before the edge</line></markup>",
        L"<markup bg=\"e0e0e0\"><line><icon name=\"VKO_PARENT\" height=\"16\"/>icon in a line"
        L"<icon name=\"VKO_PARENT\" height=\"16\" align=\"right\"/></line><line>second line</line></markup>",
        L"<markup><line>broken <b>markup</line><</markup>",
    };
    host.draw = [&](CDC* pDC) {
        renderer->SetGradient(TRUE);
        int top = 0;
        for (const wchar_t* s : samples)
        {
            CRect r(0, top, rc.right, top + band);
            // The result is ignored because the last sample is broken on purpose, to show how far
            // it gets.
            renderer->Draw(s, pDC, r);
            top += band + ScaleY(4);
        }
    };
    // Unlike the other tests this paints to the screen itself. UpdateWindow has the paint done
    // before the picture is taken, and draw stays set until then so that a repaint in between
    // shows the same.
    host.Invalidate();
    host.UpdateWindow();
    PumpPendingMessages();
    std::wstring path = GetTestOutputPath((L"markup-" + ScreenName() + L".png").c_str());
    EXPECT_TRUE(SaveWindowClientPng(host.m_hWnd, path.c_str()));
    host.draw = nullptr;
}

namespace
{

// Makes Draw callable from the test, so the header can be drawn into the host's picture.
class CTestHeader : public CVKOHeader
{
public:
    explicit CTestHeader(const CString& title) : CVKOHeader(title, ScaleY(26)) {}
    using CVKOHeader::Draw;
};

}

// The header bar is where a templated title is drawn: with a template, a data context and
// markup settings, its title area is the template's markup; without a context, its title.
TEST_F(MarkupRendererTest, HeaderBarDrawsItsTemplatedTitle)
{
    CTestHeader header(_T("Plain title"));
    ASSERT_TRUE(header.Create(&host));
    header.MoveWindow(0, 0, Client().Width(), header.GetHeight());
    CMarkupText markup(provider, &reader);
    CTableContext context;
    context.values[_T("route")] = _T("12 & 14");
    header.SetTemplate(_T("<markup bg=\"804020\"><line><b>Route ${route}</b></line></markup>"));
    header.SetMarkupSettings(&markup);

    // Draws the header through the host, at the host's origin, so that both pictures come about in
    // the same way and differ by the data context alone.
    auto drawn = [&](CClientPixels& out) {
        CRect rect;
        header.GetClientRect(&rect);
        host.draw = [&](CDC* pDC) { header.Draw(pDC, rect); };
        EXPECT_TRUE(out.Print(host.m_hWnd));
        host.draw = nullptr;
    };
    CClientPixels without;
    // Must come before SetDataContext, as this is the picture with the plain title.
    drawn(without);
    header.SetDataContext(&context);
    CClientPixels with;
    drawn(with);

    int middle = Client().Width() / 2;
    // The top row has the gradient's start colour, 804020, across the whole width, so one pixel in
    // the middle tells whether the template was drawn.
    EXPECT_TRUE(CClientPixels::IsNear(with.At(middle, 0), RGB(128, 64, 32), 4)) << std::hex << with.At(middle, 0);
    EXPECT_FALSE(CClientPixels::IsNear(without.At(middle, 0), RGB(128, 64, 32), 16));
    EXPECT_FALSE(InkSegments(with, CRect(0, 0, middle, ScaleY(16))).empty());

    // For the screenshot the header paints itself as a child window, and the host adds nothing.
    host.draw = nullptr;
    header.RedrawWindow();
    PumpPendingMessages();
    std::wstring path = GetTestOutputPath((L"markup-header-" + ScreenName() + L".png").c_str());
    EXPECT_TRUE(SaveWindowClientPng(host.m_hWnd, path.c_str()));
    // The markup settings and the context were declared after the header and are destroyed before
    // it. Taking the window down here means that no paint can reach them once they are gone.
    header.DestroyWindow();
}
