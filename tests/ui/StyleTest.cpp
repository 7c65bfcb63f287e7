/*
 * Checks the theming code from the bottom up: colour conversion and scaling, gradient fills, the
 * style table, the painter, and the state read from live controls. Expected colours are mostly
 * computed from the current system colours, so the tables hold under different colour schemes.
 * Drawing goes into an in-memory bitmap prefilled with a sentinel colour and is then read back
 * pixel by pixel, which shows both what was painted and what was left alone. Most style tests
 * share the one CStyleManager instance and only read from it; the test that stores sets makes a
 * manager of its own.
 */
#include <gtest/gtest.h>
#include "ui/ColorHSL.h"
#include "ui/Colors.h"
#include "ui/StyleManager.h"
#include "ui/StylePainter.h"
#include "ui/Dpi.h"
#include "afxwin.h"
#include <cmath>
#include <cstdlib>

namespace
{

COLORREF Sys(int index)
{
    return GetSysColor(index);
}

// A top-down 32-bit DIB section in a memory DC, filled with a sentinel colour.
class CDibSurface
{
public:
    // Creates the DC, then the bitmap, then selects one into the other, and fills the pixels
    // directly through m_pBits rather than with GDI, so the starting content does not depend on
    // any drawing call.
    CDibSurface(int width, int height, COLORREF fill) : m_width(width), m_height(height)
    {
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = width;
        // A negative height puts row 0 at the top, so the pixel (x, y) is m_pBits[y * width + x].
        // With 32 bits per pixel the rows need no padding.
        bmi.bmiHeader.biHeight = -height;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        m_hdc = CreateCompatibleDC(NULL);
        m_hBitmap = CreateDIBSection(m_hdc, &bmi, DIB_RGB_COLORS, (void**)&m_pBits, NULL, 0);
        // The DC's initial bitmap is kept because the destructor has to put it back.
        m_hOld = SelectObject(m_hdc, m_hBitmap);
        for (int i = 0; i < width * height; i++)
            m_pBits[i] = ToPixel(fill);
    }
    ~CDibSurface()
    {
        // The order matters: a bitmap can't be deleted while it is selected into a DC, so the old
        // one goes back first.
        SelectObject(m_hdc, m_hOld);
        DeleteObject(m_hBitmap);
        DeleteDC(m_hdc);
    }
    HDC Dc() const { return m_hdc; }
    COLORREF At(int x, int y) const
    {
        // GDI may batch its drawing. Without the flush, reading the bits directly could return the
        // pixels from before the last call.
        GdiFlush();
        DWORD p = m_pBits[y * m_width + x];
        // A DIB pixel holds red in the high byte and blue in the low one, the reverse of a
        // COLORREF. RGB(1, 2, 3) is stored as 0x010203 but is 0x030201 as a COLORREF. The unused
        // top byte is masked away.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

private:
    // The inverse of the conversion in At, with the top byte left at zero.
    static DWORD ToPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

    int m_width;
    int m_height;
    HDC m_hdc;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
    // Points into memory owned by m_hBitmap and is valid only until that bitmap is deleted.
    DWORD* m_pBits = NULL;
};

// The tolerance applies to each channel separately, so a large error in one channel can't be
// offset by the other two.
bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs((int)GetRValue(a) - (int)GetRValue(b)) <= tolerance &&
           std::abs((int)GetGValue(a) - (int)GetGValue(b)) <= tolerance &&
           std::abs((int)GetBValue(a) - (int)GetBValue(b)) <= tolerance;
}

std::string Hex(COLORREF c)
{
    // The text shows the COLORREF value, so blue comes first: RGB(255, 0, 0) prints as 0x0000FF.
    // Ten characters and the terminator fit easily.
    char text[16];
    snprintf(text, sizeof(text), "0x%06lX", (unsigned long)c);
    return text;
}

// A pixel that still has this colour was not painted. Its three channels differ, so a mix-up of
// red and blue would also show.
const COLORREF kSentinel = RGB(1, 2, 3);

}

// ---------------------------------------------------------------------------------------
// Colour arithmetic

TEST(ColorHSL, RgbToHsl)
{
    struct Case { COLORREF rgb; float hue; float saturation; float lightness; };
    // Take (200, 150, 100): the largest and smallest channels are 200 and 100, so lightness is 300
    // / 510 = 0.588, saturation is 100 / (510 - 300) = 0.476 and hue is 60 x (150 - 100) / 100 =
    // 30. For (191, 64, 64) the sum is 255, which puts lightness at exactly 0.5 and saturation at
    // 127 / 255.
    const Case cases[] = {
        { RGB(255, 0, 0), 360.0f, 1.0f, 0.5f },          // red is 360, not 0
        { RGB(0, 255, 0), 120.0f, 1.0f, 0.5f },
        { RGB(0, 0, 255), 240.0f, 1.0f, 0.5f },
        { RGB(255, 255, 0), 60.0f, 1.0f, 0.5f },         // tie: green wins over red
        { RGB(0, 255, 255), 180.0f, 1.0f, 0.5f },        // tie: blue wins over green
        { RGB(255, 0, 255), 300.0f, 1.0f, 0.5f },        // tie: blue wins over red
        { RGB(255, 0, 51), 348.0f, 1.0f, 0.5f },
        { RGB(255, 51, 0), 12.0f, 1.0f, 0.5f },          // 372 wraps to 12
        { RGB(128, 128, 128), 0.0f, 0.0f, 256.0f / 510.0f },
        { RGB(0, 0, 0), 0.0f, 0.0f, 0.0f },
        { RGB(255, 255, 255), 0.0f, 0.0f, 1.0f },
        { RGB(191, 64, 64), 360.0f, 127.0f / 255.0f, 0.5f },
        { RGB(200, 150, 100), 30.0f, 100.0f / 210.0f, 300.0f / 510.0f },   // lightness above 0.5
    };
    for (const Case& c : cases)
    {
        CColorHSL color(c.rgb);
        EXPECT_TRUE(color.IsRGBValid());
        // The HSL side is computed on demand: it is still invalid here and becomes valid through
        // the getters below.
        EXPECT_FALSE(color.IsHSLValid());
        EXPECT_NEAR(c.hue, color.GetHue(), 0.01f) << Hex(c.rgb);
        EXPECT_NEAR(c.saturation, color.GetSaturation(), 0.0001f) << Hex(c.rgb);
        EXPECT_NEAR(c.lightness, color.GetLightness(), 0.0001f) << Hex(c.rgb);
        EXPECT_TRUE(color.IsHSLValid());
        // Reading HSL leaves the RGB side valid, so the original colour comes back without a
        // conversion and without rounding.
        EXPECT_EQ(c.rgb, color.GetRGB());
    }
}

TEST(ColorHSL, HslToRgb)
{
    struct Case { float hue; float saturation; float lightness; COLORREF rgb; };
    // Channels are cut off, not rounded. For (0, 1, 0.75) the channels run from 0.5 to 1, and 0.5
    // x 255 = 127.5 gives 127. For (0, 2, 0.9) they run from 0.7 to 1.1: 178.5 gives 178, and
    // 280.5 is limited to 255.
    const Case cases[] = {
        { 120.0f, 1.0f, 0.5f, RGB(0, 255, 0) },
        { 360.0f, 1.0f, 0.5f, RGB(255, 0, 0) },
        { 0.0f, 1.0f, 0.5f, RGB(255, 0, 0) },
        { 240.0f, 1.0f, 0.5f, RGB(0, 0, 255) },
        { 60.0f, 1.0f, 0.5f, RGB(255, 255, 0) },
        { 300.0f, 1.0f, 0.5f, RGB(255, 0, 255) },
        { 0.0f, 1.0f, 0.75f, RGB(255, 127, 127) },
        { 200.0f, 0.0f, 0.5f, RGB(127, 127, 127) },      // grey: lightness x 255, truncated
        { 0.0f, 0.0f, 1.0f, RGB(255, 255, 255) },
        { 0.0f, 0.0f, 0.0f, RGB(0, 0, 0) },
        { 0.0f, 2.0f, 0.9f, RGB(255, 178, 178) },        // 1.1 x 255 is clamped, not wrapped
    };
    for (const Case& c : cases)
    {
        CColorHSL color(c.hue, c.saturation, c.lightness);
        EXPECT_TRUE(color.IsHSLValid());
        // The mirror image of the previous test: here RGB is the side that waits for its first
        // getter.
        EXPECT_FALSE(color.IsRGBValid());
        EXPECT_EQ(Hex(c.rgb), Hex(color.GetRGB())) << c.hue << " " << c.saturation << " " << c.lightness;
        EXPECT_TRUE(color.IsRGBValid());
    }
}

TEST(ColorHSL, RoundTrips)
{
    // Primaries, their mixes and greys come back exactly; other colours within the
    // truncation of one step per channel.
    struct Case { COLORREF rgb; bool exact; };
    const Case cases[] = {
        { RGB(255, 0, 0), true }, { RGB(0, 255, 0), true }, { RGB(0, 0, 255), true },
        { RGB(255, 255, 0), true }, { RGB(0, 255, 255), true }, { RGB(255, 0, 255), true },
        { RGB(0, 0, 0), true }, { RGB(255, 255, 255), true }, { RGB(128, 128, 128), true },
        { RGB(64, 64, 64), true }, { RGB(200, 200, 200), true }, { RGB(1, 1, 1), true },
        { RGB(255, 0, 51), false }, { RGB(255, 51, 0), false }, { RGB(10, 120, 215), false },
        { RGB(212, 208, 200), false }, { RGB(49, 106, 197), false }, { RGB(250, 5, 7), false },
    };
    for (const Case& c : cases)
    {
        CColorHSL source(c.rgb);
        // The second object is built from the three floats alone, so it has no stored RGB value to
        // hand back and has to convert.
        CColorHSL back(source.GetHue(), source.GetSaturation(), source.GetLightness());
        if (c.exact)
            EXPECT_EQ(Hex(c.rgb), Hex(back.GetRGB()));
        else
            EXPECT_TRUE(Near(c.rgb, back.GetRGB(), 1)) << Hex(c.rgb) << " came back as " << Hex(back.GetRGB());
    }
}

TEST(ColorHSL, OneSideValidAtATime)
{
    CColorHSL color(RGB(0, 0, 255));
    // The colour becomes hue 240, saturation 1, lightness 0.25. Its blue channel is then 0.25 x 2
    // = 0.5, and 127.5 is cut to 127.
    color.SetLightness(0.25f);               // hue and saturation come from the RGB side
    EXPECT_TRUE(color.IsHSLValid());
    EXPECT_FALSE(color.IsRGBValid());
    EXPECT_NEAR(240.0f, color.GetHue(), 0.01f);
    EXPECT_NEAR(1.0f, color.GetSaturation(), 0.0001f);
    EXPECT_EQ(Hex(RGB(0, 0, 127)), Hex(color.GetRGB()));

    color.SetRGB(RGB(0, 255, 0));
    EXPECT_TRUE(color.IsRGBValid());
    EXPECT_FALSE(color.IsHSLValid());
    // Setting one component first derives the other two from green, saturation 1 and lightness
    // 0.5, so changing only the hue gives pure red.
    color.SetHue(0.0f);
    EXPECT_EQ(Hex(RGB(255, 0, 0)), Hex(color.GetRGB()));
    // Without saturation only the lightness of 0.5 counts, which gives the grey 127.
    color.SetSaturation(0.0f);
    EXPECT_EQ(Hex(RGB(127, 127, 127)), Hex(color.GetRGB()));
}

TEST(Colors, ScaleColor)
{
    struct Case { COLORREF in; float factor; COLORREF out; };
    // Each channel is multiplied, limited to 0..255 and cut to a whole number. 200 x 1.4 = 280
    // becomes 255, 9 x 0.5 = 4.5 becomes 4, and 12 x 0.9 = 10.8 becomes 10. A factor of 255 drives
    // a channel of 1 or more to full and leaves 0 at 0; a negative factor gives black.
    const Case cases[] = {
        { RGB(200, 100, 0), 1.4f, RGB(255, 140, 0) },
        { RGB(200, 100, 0), 255.0f, RGB(255, 255, 0) },
        { RGB(1, 0, 128), 255.0f, RGB(255, 0, 255) },
        { RGB(200, 100, 9), 0.5f, RGB(100, 50, 4) },
        { RGB(10, 11, 12), 0.9f, RGB(9, 9, 10) },
        { RGB(255, 255, 255), 1.08f, RGB(255, 255, 255) },
        { RGB(30, 40, 50), 0.0f, RGB(0, 0, 0) },
        { RGB(30, 40, 50), -2.0f, RGB(0, 0, 0) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(c.out), Hex(ScaleColor(c.in, c.factor))) << Hex(c.in) << " x " << c.factor;

    // White means exactly 255 in all three channels; one step less in green is enough to fail.
    EXPECT_TRUE(IsWhiteColor(RGB(255, 255, 255)));
    EXPECT_FALSE(IsWhiteColor(RGB(255, 254, 255)));
}

TEST(Colors, DerivedSystemColours)
{
    COLORREF hl = Sys(COLOR_HIGHLIGHT);
    EXPECT_EQ(Hex(RGB(GetRValue(hl) / 2, GetGValue(hl) / 2, GetBValue(hl) / 2)), Hex(GetHalfHighlightColor()));
    EXPECT_EQ(Sys(COLOR_BTNFACE), GetButtonFaceColor());

    CColorHSL selection(GetSelectionColor());
    CColorHSL highlight(hl);
    // The selection colour is the highlight colour lifted to a lightness of about 0.92. The
    // tolerance covers the whole-number channels it passes through.
    EXPECT_NEAR(0.92f, selection.GetLightness(), 0.01f);
    // The hue of a nearly grey colour swings widely with a single step in one channel, so it is
    // compared only when the highlight is clearly coloured.
    if (highlight.GetSaturation() > 0.2f)
    {
        EXPECT_NEAR(highlight.GetHue(), selection.GetHue(), 2.0f);
    }

    // Starting from 1 rather than 0 shows that the call really writes both values, even where zero
    // is expected.
    COLORREF light = 1, face = 1;
    GetButtonFaceShades(light, face);
    // A black window background is a case of its own: both shades are then black instead of being
    // derived from the button face.
    if (Sys(COLOR_WINDOW) == 0)
    {
        EXPECT_EQ(0u, light);
        EXPECT_EQ(0u, face);
    }
    else
    {
        EXPECT_EQ(Sys(COLOR_BTNFACE), face);
        EXPECT_EQ(ScaleColor(face, 1.08f), light);
    }
}

// ---------------------------------------------------------------------------------------
// Gradients, read back from a DIB

TEST(Gradient, VerticalRunsFromFirstAtTheBottomToSecondAtTheTop)
{
    const COLORREF first = RGB(255, 0, 0), second = RGB(0, 0, 255);
    CDibSurface dib(60, 110, kSentinel);
    // The right and bottom edges are exclusive, so the fill covers columns 10 to 49 and rows 5 to
    // 104.
    RECT rect = { 10, 5, 50, 105 };
    FillVerticalGradient(dib.Dc(), rect, first, second);
    // The first, a middle and the last column must agree, because the colour changes only from row
    // to row.
    for (int x : { 10, 30, 49 })
    {
        EXPECT_TRUE(Near(second, dib.At(x, 5), 3)) << Hex(dib.At(x, 5));
        EXPECT_TRUE(Near(first, dib.At(x, 104), 3)) << Hex(dib.At(x, 104));
        // Row 55 lies 50 rows into the 100, so red and blue are each about half of 255.
        COLORREF middle = dib.At(x, 55);
        EXPECT_TRUE(Near(RGB(127, 0, 127), middle, 4)) << Hex(middle);
    }
    // Nothing outside the rectangle.
    EXPECT_EQ(kSentinel, dib.At(9, 50));
    // Column 50 and row 105 are the exclusive edges, the first pixels past the fill.
    EXPECT_EQ(kSentinel, dib.At(50, 50));
    EXPECT_EQ(kSentinel, dib.At(30, 4));
    EXPECT_EQ(kSentinel, dib.At(30, 105));

    // The casts choose between the HDC and the CDC* overload, which a bare NULL would leave
    // ambiguous.
    FillVerticalGradient((HDC)NULL, rect, first, second);   // passed on, fails quietly
    FillVerticalGradient((CDC*)NULL, rect, first, second);
}

TEST(Gradient, GlossIsWhiteOverTheFirstQuarter)
{
    const COLORREF color = RGB(0, 64, 128);
    CDibSurface dib(320, 20, kSentinel);
    // The rectangle is 200 wide, so the first quarter is columns 100 to 149. The ramp to the
    // colour takes the remaining 150 columns.
    RECT rect = { 100, 0, 300, 20 };
    FillGlossGradient(dib.Dc(), rect, color);
    for (int x = 100; x < 150; x++)
        ASSERT_EQ(Hex(RGB(255, 255, 255)), Hex(dib.At(x, 10))) << "x " << x;
    EXPECT_TRUE(Near(RGB(255, 255, 255), dib.At(151, 10), 3)) << Hex(dib.At(151, 10));
    EXPECT_TRUE(Near(color, dib.At(299, 10), 3)) << Hex(dib.At(299, 10));
    // Column 225 is halfway along the ramp, so each channel is the mean of 255 and the colour's
    // own: 127, 159 and 191 for 0, 64 and 128.
    COLORREF middle = dib.At(225, 10);
    EXPECT_TRUE(Near(RGB(127, 159, 191), middle, 4)) << Hex(middle);
    EXPECT_EQ(kSentinel, dib.At(99, 10));
    EXPECT_EQ(kSentinel, dib.At(300, 10));
}

// ---------------------------------------------------------------------------------------
// Style lookup and the default table

TEST(StyleManager, LookupFallsBackToVariantZeroThenTheDefaultSet)
{
    CStyleManager* pManager = CStyleManager::GetInstance();
    ASSERT_NE(nullptr, pManager);
    EXPECT_EQ(pManager, CStyleManager::GetInstance());
    const CStyleStateSet* pButtons = pManager->GetStateSet(STYLE_KIND_BUTTON, 0);
    ASSERT_NE(nullptr, pButtons);
    const CStyleStateSet& defaults = pManager->GetDefaultSet();

    struct Case { int state; int kind; int variant; const CThemeStyle* expected; };
    // The search tries (kind, variant), then (kind, 0), then the default set. (7, 5) has no set
    // and ends at (7, 0); (18, 1) finds neither and ends at the defaults; (18, 2) has its own. The
    // state picks the style within the set, and one outside 0 to 3 counts as 0.
    const Case cases[] = {
        { 2, 7, 5, &pButtons->GetStyle(2) },
        { 2, 7, 0, &pButtons->GetStyle(2) },
        { 7, 7, 0, &pButtons->GetStyle(0) },             // unknown state: disabled
        { -1, 7, 0, &pButtons->GetStyle(0) },
        { 3, 7, 0, &pButtons->GetStyle(3) },
        { 2, 18, 1, &defaults.GetStyle(2) },             // no set of (18, 1) nor (18, 0)
        { 1, 99, 0, &defaults.GetStyle(1) },
        { 1, 1, 0, &defaults.GetStyle(1) },
        { 2, 18, 2, &pManager->GetStateSet(18, 2)->GetStyle(2) },
    };
    // The pointers are compared, not the contents, so an equal style from the wrong set would
    // fail.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, pManager->GetStyle(c.state, c.kind, c.variant))
            << c.state << " " << c.kind << " " << c.variant;

    // The default set's text colours are set, by state.
    EXPECT_EQ(Sys(COLOR_GRAYTEXT), defaults.GetStyle(0).GetTextColor().GetColor());
    EXPECT_EQ(Sys(COLOR_WINDOWTEXT), defaults.GetStyle(1).GetTextColor().GetColor());
    EXPECT_EQ(Sys(COLOR_WINDOWTEXT), defaults.GetStyle(2).GetTextColor().GetColor());
    EXPECT_EQ(Sys(COLOR_HIGHLIGHTTEXT), defaults.GetStyle(3).GetTextColor().GetColor());
    // A flag tells whether a style sets a part itself. The background value can be read with its
    // flag off, and here it is COLOR_WINDOW, the colour the painter test below finds when a style
    // has no background.
    for (int state = 0; state < 4; state++)
    {
        EXPECT_TRUE(defaults.GetStyle(state).HasTextColor());
        EXPECT_FALSE(defaults.GetStyle(state).HasBackground());
        EXPECT_FALSE(defaults.GetStyle(state).GetBackground().IsGradient());
        EXPECT_EQ(Sys(COLOR_WINDOW), defaults.GetStyle(state).GetBackground().GetColor1());
    }
}

TEST(StyleManager, DefaultBackgroundsByKindAndState)
{
    // The expected colours are rebuilt here with ScaleColor, step by step. The order of the steps
    // counts because each one cuts to whole numbers and limits to 255: scaling once by a combined
    // factor could give another result.
    const COLORREF BF = Sys(COLOR_BTNFACE), HL = Sys(COLOR_HIGHLIGHT), SB = Sys(COLOR_SCROLLBAR);
    const COLORREF a = ScaleColor(BF, 0.9f);
    COLORREF b = ScaleColor(HL, 1.7f), c = ScaleColor(b, 2.3f);
    if (IsWhiteColor(c))
    {
        // When the second colour reaches white, both are darkened. With a highlight of (110, 110,
        // 160), b is (187, 187, 255) and c is white; they end as (168, 168, 229) and (229, 229,
        // 229). The white check has to come before either is changed.
        c = ScaleColor(c, 0.9f);
        b = ScaleColor(b, 0.9f);
    }
    const COLORREF d = ScaleColor(HL, 0.9f);
    COLORREF e = ScaleColor(HL, 1.6f), f = ScaleColor(e, 2.1f);
    // The same rule for the second pair, with a stronger darkening: a white f becomes (204, 204,
    // 204).
    if (IsWhiteColor(f))
    {
        f = ScaleColor(f, 0.8f);
        e = ScaleColor(e, 0.8f);
    }
    const COLORREF sb9 = ScaleColor(SB, 0.9f);
    const COLORREF hi9 = ScaleColor(Sys(COLOR_BTNHIGHLIGHT), 0.9f);
    COLORREF light, face;
    // Fills in both variables; they have no value before this call.
    GetButtonFaceShades(light, face);

    struct Case { int kind; int variant; int state; COLORREF color1; COLORREF color2; int mode; };
    // ScaleColor(a, 255.0f) turns each channel that isn't zero to 255, so on common grey button
    // faces the state 0 button is plain white. Rows with the same colour twice amount to a flat
    // fill.
    const Case cases[] = {
        { 7, 0, 0, ScaleColor(a, 255.0f), ScaleColor(a, 255.0f), 0 },
        { 7, 0, 1, a, ScaleColor(a, 1.4f), 0 },
        { 7, 0, 2, d, ScaleColor(d, 1.4f), 0 },
        { 7, 0, 3, 0, BF, 0 },
        { 7, 1, 0, ScaleColor(a, 255.0f), ScaleColor(a, 255.0f), 0 },
        { 7, 1, 1, b, c, 0 },
        { 7, 1, 2, e, f, 0 },
        { 7, 1, 3, 0, BF, 0 },
        { 15, 0, 0, ScaleColor(sb9, 1.4f), sb9, 0 },
        { 15, 0, 3, ScaleColor(sb9, 1.4f), sb9, 0 },
        { 16, 0, 0, ScaleColor(sb9, 1.4f), sb9, 0 },
        { 16, 0, 1, ScaleColor(sb9, 1.4f), sb9, 0 },
        { 16, 0, 2, ScaleColor(hi9, 1.4f), hi9, 0 },
        { 16, 0, 3, SB, 0, 0 },
        { 6, 0, 0, RGB(255, 255, 255), BF, 1 },
        { 6, 0, 1, RGB(255, 255, 255), BF, 1 },
        { 6, 0, 2, HL, HL, 0 },
        { 6, 0, 3, HL, HL, 0 },
        { 6, 1, 0, light, face, 0 },
        { 6, 1, 1, light, face, 0 },
        { 6, 1, 2, HL, HL, 0 },
        { 6, 1, 3, HL, HL, 0 },
        { 10, 0, 1, SB, SB, 0 },
        { 14, 0, 2, Sys(COLOR_INFOBK), Sys(COLOR_INFOBK), 0 },
    };
    CStyleManager* pManager = CStyleManager::GetInstance();
    for (const Case& t : cases)
    {
        const CThemeStyle* pStyle = pManager->GetStyle(t.state, t.kind, t.variant);
        const CThemeColorPair& pair = pStyle->GetBackground();
        // The kind, variant and state in the message identify the failing row, since every row
        // runs through the same lines.
        EXPECT_TRUE(pStyle->HasBackground()) << t.kind << "/" << t.variant << "/" << t.state;
        EXPECT_EQ(Hex(t.color1), Hex(pair.GetColor1())) << t.kind << "/" << t.variant << "/" << t.state;
        EXPECT_EQ(Hex(t.color2), Hex(pair.GetColor2())) << t.kind << "/" << t.variant << "/" << t.state;
        EXPECT_EQ(t.mode, pair.GetMode()) << t.kind << "/" << t.variant << "/" << t.state;
    }
}

TEST(StyleManager, DefaultBordersAndTextColours)
{
    const COLORREF HL = Sys(COLOR_HIGHLIGHT), WF = Sys(COLOR_WINDOWFRAME);
    struct Case
    {
        int kind, variant, state;
        // The sides are a bit mask: 15 has all four bits set, 8 a single one and 0 none.
        int sides, width;
        COLORREF border;
        // Where this is false, the style leaves the text colour to the state's default and the
        // value in the next field is not compared.
        bool textSet;
        COLORREF text;   // when set
    };
    const Case cases[] = {
        { 7, 0, 0, 15, 2, WF, false, 0 },
        { 7, 0, 1, 15, 2, WF, false, 0 },
        { 7, 1, 1, 15, 2, ScaleColor(WF, 1.4f), false, 0 },
        { 7, 0, 2, 15, 2, ScaleColor(WF, 1.4f), false, 0 },
        { 7, 1, 2, 15, 2, HL, false, 0 },
        { 7, 1, 3, 15, 2, HL, false, 0 },
        { 3, 0, 1, 8, 2, HL, false, 0 },
        { 3, 1, 1, 0, 2, HL, false, 0 },
        { 6, 0, 0, 8, 1, RGB(128, 128, 128), true, Sys(COLOR_GRAYTEXT) },
        { 6, 0, 1, 8, 1, RGB(128, 128, 128), false, 0 },
        { 6, 1, 0, 8, 1, RGB(128, 128, 128), true, Sys(COLOR_GRAYTEXT) },
        { 6, 0, 2, 8, 1, RGB(128, 128, 128), true, Sys(COLOR_HIGHLIGHTTEXT) },
        { 6, 1, 3, 8, 1, RGB(128, 128, 128), true, Sys(COLOR_HIGHLIGHTTEXT) },
        { 18, 2, 1, 15, 2, RGB(255, 0, 0), false, 0 },
        { 18, 3, 0, 15, 2, HL, false, 0 },
    };
    CStyleManager* pManager = CStyleManager::GetInstance();
    for (const Case& t : cases)
    {
        const CThemeStyle* pStyle = pManager->GetStyle(t.state, t.kind, t.variant);
        // A border counts as set even when its sides are 0, as in the (3, 1) row. FramesAndSides
        // shows that such a border draws nothing.
        EXPECT_TRUE(pStyle->HasBorder()) << t.kind << "/" << t.variant << "/" << t.state;
        EXPECT_EQ(t.sides, pStyle->GetBorder().GetSides()) << t.kind << "/" << t.variant << "/" << t.state;
        EXPECT_EQ(t.width, pStyle->GetBorder().GetWidth()) << t.kind << "/" << t.variant << "/" << t.state;
        EXPECT_EQ(Hex(t.border), Hex(pStyle->GetBorder().GetColor())) << t.kind << "/" << t.variant << "/" << t.state;
        // The comparison with FALSE turns the BOOL into a bool, so any nonzero value counts as
        // true.
        EXPECT_EQ(t.textSet, pStyle->HasTextColor() != FALSE) << t.kind << "/" << t.variant << "/" << t.state;
        if (t.textSet)
        {
            EXPECT_EQ(Hex(t.text), Hex(pStyle->GetTextColor().GetColor())) << t.kind << "/" << t.variant << "/" << t.state;
        }
    }

    // List menu rows and blue property text: default styles with only a text colour.
    for (int state = 0; state < 4; state++)
    {
        // These two sets are found under their own keys. The fallback would give other text
        // colours and fail the comparisons.
        const CThemeStyle* pMenuRow = pManager->GetStyle(state, 6, 2);
        EXPECT_TRUE(pMenuRow->HasTextColor());
        EXPECT_EQ(RGB(128, 128, 128), pMenuRow->GetTextColor().GetColor());
        EXPECT_FALSE(pMenuRow->HasBackground());
        EXPECT_FALSE(pMenuRow->HasBorder());
        const CThemeStyle* pBlue = pManager->GetStyle(state, 18, 4);
        EXPECT_EQ(RGB(0, 0, 255), pBlue->GetTextColor().GetColor());
        EXPECT_FALSE(pBlue->HasBorder());
    }
}

TEST(StyleManager, TextColourFallsBackToTheStatesDefault)
{
    CStyleManager* pManager = CStyleManager::GetInstance();
    CDibSurface dib(4, 4, kSentinel);
    RECT rect = { 0, 0, 4, 4 };
    struct Case { int state; COLORREF expected; };
    const Case cases[] = {
        { 0, Sys(COLOR_GRAYTEXT) }, { 1, Sys(COLOR_WINDOWTEXT) },
        { 2, Sys(COLOR_WINDOWTEXT) }, { 3, Sys(COLOR_HIGHLIGHTTEXT) },
    };
    for (const Case& c : cases)
    {
        // Button styles set no text colour of their own.
        const CThemeStyle* pStyle = pManager->GetStyle(c.state, STYLE_KIND_BUTTON, 0);
        // The rest of the loop tests the fallback only if the style has no colour of its own, so a
        // style that has one stops the test.
        ASSERT_FALSE(pStyle->HasTextColor());
        // A known colour is put in first, so a call that left the DC unchanged would not pass on a
        // colour left over from the previous round.
        SetTextColor(dib.Dc(), RGB(9, 9, 9));
        pManager->ApplyTextColor(dib.Dc(), rect, pStyle, c.state, STYLE_KIND_BUTTON, 0);
        EXPECT_EQ(Hex(c.expected), Hex(GetTextColor(dib.Dc()))) << c.state;
        EXPECT_EQ(kSentinel, dib.At(1, 1));   // only the colour, nothing drawn
    }
    CThemeStyle own;
    own.SetTextColor(RGB(10, 20, 30));
    // The style's own colour wins over the state's default, which for state 0 would be
    // COLOR_GRAYTEXT.
    pManager->ApplyTextColor(dib.Dc(), rect, &own, 0, 1, 0);
    EXPECT_EQ(RGB(10, 20, 30), GetTextColor(dib.Dc()));
}

TEST(StyleManager, AssignmentCopiesValuesAndFlags)
{
    CThemeStyle style;
    // All three flags start off, although the border already has usable values: window frame
    // colour, all sides, width 1.
    EXPECT_FALSE(style.HasBackground() || style.HasBorder() || style.HasTextColor());
    EXPECT_EQ(Sys(COLOR_WINDOWFRAME), style.GetBorder().GetColor());
    EXPECT_EQ(15, style.GetBorder().GetSides());
    EXPECT_EQ(1, style.GetBorder().GetWidth());
    // Setting only the mode is enough to mark the background as set.
    style.SetBackgroundMode(1);
    EXPECT_TRUE(style.HasBackground());
    style.SetBorderSides(4);
    // Clearing the flag keeps the border's values. The copy below still has sides 4 with its
    // border flag off, so assignment carries values and flags independently.
    style.SetHasBorder(FALSE);
    EXPECT_FALSE(style.HasBorder());
    style.SetTextColor(RGB(1, 1, 1));

    CThemeStyle copy;
    copy = style;
    EXPECT_TRUE(copy.HasBackground());
    EXPECT_FALSE(copy.HasBorder());
    EXPECT_TRUE(copy.HasTextColor());
    EXPECT_EQ(1, copy.GetBackground().GetMode());
    EXPECT_EQ(4, copy.GetBorder().GetSides());

    CStyleStateSet set;
    // SetAll gives all four states the same style, which the loop checks by its text colour.
    set.SetAll(copy);
    for (int state = 0; state < 4; state++)
        EXPECT_EQ(RGB(1, 1, 1), set.GetStyle(state).GetTextColor().GetColor());

    // Storing under a taken key replaces (and frees) the set that was there.
    CStyleManager manager;
    // The manager owns a set once it is stored. After the second SetStateSet this pointer is
    // dangling, so it is only compared and never followed.
    CStyleStateSet* pSet = new CStyleStateSet;
    manager.SetStateSet(40, 0, pSet);
    // The new set is allocated before the call can free the old one. Both exist at the same time,
    // so their addresses have to differ and the comparison below is reliable.
    manager.SetStateSet(40, 0, new CStyleStateSet);
    EXPECT_NE(pSet, manager.GetStateSet(40, 0));
    // GetStateSet looks up the exact key. Unlike GetStyle, it does not go on to variant 0, which
    // does hold a set here.
    EXPECT_EQ(nullptr, manager.GetStateSet(40, 1));
}

// ---------------------------------------------------------------------------------------
// The painter

TEST(StylePainter, FillsSolidGradientAndBands)
{
    CStyleManager* pManager = CStyleManager::GetInstance();
    RECT rect = { 0, 0, 80, 40 };

    CThemeStyle solid;
    solid.SetSolidBackground(RGB(10, 200, 30));
    CDibSurface solidDib(80, 40, kSentinel);
    // Kind 1 has no set of its own, as the lookup test shows, so only the style passed in can
    // supply this colour.
    pManager->DrawBackground(solidDib.Dc(), rect, &solid, 1, 1, 0);
    // Opposite corners show that the fill reaches both the first and the last pixel of the
    // rectangle.
    EXPECT_EQ(RGB(10, 200, 30), solidDib.At(0, 0));
    EXPECT_EQ(RGB(10, 200, 30), solidDib.At(79, 39));

    CThemeStyle vertical;
    vertical.SetBackground(RGB(0, 0, 0), RGB(255, 255, 255));
    CDibSurface verticalDib(80, 40, kSentinel);
    pManager->DrawBackground(verticalDib.Dc(), rect, &vertical, 1, 1, 0);
    // The second colour is at the top, as in FillVerticalGradient. Over 40 rows each step is about
    // 6, hence the wider tolerance of 8.
    EXPECT_TRUE(Near(RGB(255, 255, 255), verticalDib.At(40, 0), 8)) << Hex(verticalDib.At(40, 0));
    EXPECT_TRUE(Near(RGB(0, 0, 0), verticalDib.At(40, 39), 8)) << Hex(verticalDib.At(40, 39));

    CThemeStyle bands(vertical);
    bands.SetBackgroundMode(CThemeColorPair::modeBands);
    CDibSurface bandsDib(80, 40, kSentinel);
    pManager->DrawBackground(bandsDib.Dc(), rect, &bands, 1, 1, 0);
    // The first quarter, columns 0 to 19 of 80, is solid in the first colour. The remaining 60
    // columns run to the second colour at the right edge.
    EXPECT_EQ(RGB(0, 0, 0), bandsDib.At(0, 20));
    EXPECT_EQ(RGB(0, 0, 0), bandsDib.At(19, 20));
    EXPECT_TRUE(Near(RGB(255, 255, 255), bandsDib.At(79, 20), 8)) << Hex(bandsDib.At(79, 20));
    EXPECT_EQ(bandsDib.At(60, 0), bandsDib.At(60, 39));   // horizontal: no change down a column

    CThemeStyle unknownMode(vertical);
    // A background with a mode the painter does not know draws nothing at all; it does not fall
    // back to the default colour.
    unknownMode.SetBackgroundMode(2);
    CDibSurface unknownDib(80, 40, kSentinel);
    pManager->DrawBackground(unknownDib.Dc(), rect, &unknownMode, 1, 1, 0);
    EXPECT_EQ(kSentinel, unknownDib.At(40, 20));

    // No background of its own, or no style: the state's default, COLOR_WINDOW.
    CThemeStyle none;
    CDibSurface noneDib(80, 40, kSentinel);
    pManager->DrawBackground(noneDib.Dc(), rect, &none, 1, 1, 0);
    EXPECT_EQ(Sys(COLOR_WINDOW), noneDib.At(40, 20));
    CDibSurface nullDib(80, 40, kSentinel);
    // A null style is accepted and treated like one without a background.
    pManager->DrawBackground(nullDib.Dc(), rect, NULL, 0, 1, 0);
    EXPECT_EQ(Sys(COLOR_WINDOW), nullDib.At(40, 20));
}

TEST(StylePainter, FramesAndSides)
{
    const COLORREF border = RGB(200, 0, 0);
    CStyleManager* pManager = CStyleManager::GetInstance();
    RECT rect = { 10, 10, 50, 40 };

    CThemeStyle all;
    all.SetBorderColor(border);
    all.SetBorderWidth(1);
    CDibSurface allDib(60, 50, kSentinel);
    pManager->DrawFrame(allDib.Dc(), rect, &all, 1, 1, 0);
    // With all sides set the frame stays within the exclusive edges: the right line is in column
    // 49 and the bottom line in row 39.
    EXPECT_EQ(border, allDib.At(10, 10));
    EXPECT_EQ(border, allDib.At(30, 10));
    EXPECT_EQ(border, allDib.At(49, 25));
    EXPECT_EQ(border, allDib.At(30, 39));
    EXPECT_EQ(kSentinel, allDib.At(30, 25));   // null brush: the inside stays

    CThemeStyle leftRight(all);
    // With only some sides the lines are drawn separately on the rectangle's own coordinates, so
    // the right one moves from column 49 to column 50.
    leftRight.SetBorderSides(CThemeBorder::sideLeft | CThemeBorder::sideRight);
    CDibSurface lrDib(60, 50, kSentinel);
    pManager->DrawFrame(lrDib.Dc(), rect, &leftRight, 1, 1, 0);
    EXPECT_EQ(border, lrDib.At(10, 20));
    EXPECT_EQ(border, lrDib.At(50, 20));       // the right line on the right coordinate
    EXPECT_EQ(kSentinel, lrDib.At(30, 10));
    EXPECT_EQ(kSentinel, lrDib.At(30, 39));

    CThemeStyle noSides(all);
    // The style still has a border colour and width; the empty side mask alone keeps it from
    // drawing.
    noSides.SetBorderSides(0);
    CDibSurface noDib(60, 50, kSentinel);
    pManager->DrawFrame(noDib.Dc(), rect, &noSides, 1, 1, 0);
    // Steps of 5 hit columns 10 and 50 and row 10, where the left, right and top lines would be.
    for (int x = 0; x < 60; x += 5)
        for (int y = 0; y < 50; y += 5)
            ASSERT_EQ(kSentinel, noDib.At(x, y));
}

// Run once more on the VGA screen by the test runner.
TEST(DpiStylePainter, BottomLineStaysInsideOnThinScreens)
{
    const COLORREF border = RGB(0, 0, 200);
    CStyleManager* pManager = CStyleManager::GetInstance();
    RECT rect = { 10, 10, 50, 40 };
    CThemeStyle bottom;
    bottom.SetBorderColor(border);
    bottom.SetBorderWidth(1);
    bottom.SetBorderSides(CThemeBorder::sideBottom);
    CDibSurface dib(60, 50, kSentinel);
    pManager->DrawFrame(dib.Dc(), rect, &bottom, 1, 1, 0);
    // The pen width is scaled with the screen. When 1 stays 1, the bottom line is moved up to row
    // 39, the last row inside the rectangle.
    if (ScaleX(1) == 1)
    {
        EXPECT_EQ(border, dib.At(30, 39));     // one pixel above the bottom coordinate
        EXPECT_EQ(kSentinel, dib.At(30, 40));
        EXPECT_EQ(kSentinel, dib.At(30, 38));
    }
    else
    {
        // A 2-pixel pen on the bottom coordinate itself.
        EXPECT_EQ(border, dib.At(30, 40));
        // The pen covers two rows, the bottom coordinate and the one above it, so part of the line
        // still falls inside the rectangle.
        EXPECT_EQ(border, dib.At(30, 39));
        EXPECT_EQ(kSentinel, dib.At(30, 37));
    }
    // The left and top edges stay untouched, since only the bottom side was asked for.
    EXPECT_EQ(kSentinel, dib.At(10, 25));
    EXPECT_EQ(kSentinel, dib.At(30, 10));
}

// ---------------------------------------------------------------------------------------
// Drawing state of real windows

TEST(StyleManager, ControlStateOfRealWindows)
{
    // GetControlState reads enabling, focus and the pushed look from the window itself, so the
    // test needs a visible frame with two children that can take the focus in turn.
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"styles", WS_POPUP | WS_VISIBLE,
                               CRect(0, 0, 200, 100), NULL, 0));
    CButton button;
    ASSERT_TRUE(button.Create(L"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 90, 40), &frame, 100));
    CWnd other;
    ASSERT_TRUE(other.Create(AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, CRect(100, 10, 190, 40), &frame, 101));

    // Without a window there is no state to ask for: a null pointer and a CWnd with no handle both
    // count as disabled.
    EXPECT_EQ(STYLE_STATE_DISABLED, GetControlState(NULL));
    CWnd unattached;
    EXPECT_EQ(STYLE_STATE_DISABLED, GetControlState(&unattached));

    frame.SetForegroundWindow();
    // The focus goes to the plain window first, so the button can be seen in its normal state
    // before it is pushed.
    other.SetFocus();
    EXPECT_EQ(STYLE_STATE_FOCUSED, GetControlState(&other));
    EXPECT_EQ(STYLE_STATE_NORMAL, GetControlState(&button));
    // SetState changes only the pushed look and moves no focus, so the button reports pressed
    // while the other window still has the focus.
    button.SetState(TRUE);
    EXPECT_EQ(STYLE_STATE_PRESSED, GetControlState(&button));
    button.SetState(FALSE);
    button.SetFocus();
    EXPECT_EQ(STYLE_STATE_FOCUSED, GetControlState(&button));
    EXPECT_EQ(STYLE_STATE_NORMAL, GetControlState(&other));
    // The button was given the focus just above and still reports disabled, so being disabled
    // outranks that.
    button.EnableWindow(FALSE);
    EXPECT_EQ(STYLE_STATE_DISABLED, GetControlState(&button));

    // Pushed only counts for buttons: the same state bit on another window means nothing.
    EXPECT_EQ(STYLE_STATE_NORMAL, GetControlState(&other));
    // Takes both children with it while the C++ objects are still in scope.
    frame.DestroyWindow();
}
