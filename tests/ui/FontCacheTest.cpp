/*
 * Checks that the font cache hands out one font object per combination of height, weight,
 * underline and italic, and that each font is Tahoma scaled to the screen. The tests compare
 * pointers for identity, read the font's description back from GDI, and finally select a font into
 * a device context to see which face is really used. The fonts belong to the cache, so no test
 * deletes one.
 */
#include <gtest/gtest.h>
#include "ui/FontCache.h"
#include "ui/Dpi.h"
#include "afxwin.h"

namespace
{

LOGFONTW FontDescription(CFont* pFont)
{
    LOGFONTW lf;
    ZeroMemory(&lf, sizeof(lf));
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value. Without a font the description stays all zeros.
    EXPECT_TRUE(pFont != NULL && pFont->m_hObject != NULL);
    if (pFont != NULL)
    {
        EXPECT_EQ((int)sizeof(lf), pFont->GetLogFont(&lf));
    }
    return lf;
}

}

TEST(FontCache, OneFontPerDistinctRequest)
{
    CFont* bold = GetCachedFont(22, 700, FALSE, FALSE);
    ASSERT_TRUE(bold != NULL);
    EXPECT_EQ(bold, GetCachedFont(22, 700, FALSE, FALSE));

    // Each request differs from the first in just one argument, and the sign of the height counts
    // as a difference.
    CFont* others[] = {
        GetCachedFont(22, 700, TRUE, FALSE), GetCachedFont(22, 700, FALSE, TRUE),
        GetCachedFont(22, 400, FALSE, FALSE), GetCachedFont(23, 700, FALSE, FALSE),
        GetCachedFont(-22, 700, FALSE, FALSE),
    };
    for (size_t i = 0; i < sizeof(others) / sizeof(others[0]); ++i)
    {
        EXPECT_NE(bold, others[i]) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(others[j], others[i]) << j << " " << i;
    }
    EXPECT_EQ(others[0], GetCachedFont(22, 700, TRUE, FALSE));
}

TEST(FontCache, TahomaScaledToTheScreen)
{
    struct Case { int height; int weight; BOOL underline; BOOL italic; };
    const Case cases[] = {
        { 11, 400, FALSE, FALSE }, { -12, 400, FALSE, FALSE }, { 16, 700, FALSE, FALSE },
        { 25, 700, TRUE, FALSE }, { 18, 400, FALSE, TRUE },
    };
    for (const Case& c : cases)
    {
        LOGFONTW lf = FontDescription(GetCachedFont(c.height, c.weight, c.underline, c.italic));
        // The sign survives the scaling: -12 becomes -24 at 192 dpi.
        EXPECT_EQ(ScaleY(c.height), lf.lfHeight) << c.height;
        EXPECT_EQ(c.weight, lf.lfWeight);
        EXPECT_EQ(c.underline ? 1 : 0, lf.lfUnderline);
        EXPECT_EQ(c.italic ? 1 : 0, lf.lfItalic);
        EXPECT_EQ(0, lf.lfStrikeOut);
        EXPECT_EQ(0, lf.lfCharSet);
        EXPECT_EQ(ANTIALIASED_QUALITY, lf.lfQuality);
        EXPECT_EQ(0, lf.lfWidth);
        EXPECT_STREQ(L"Tahoma", lf.lfFaceName);
    }
}

TEST(FontCache, TheKeyIsTheUnscaledHeight)
{
    // On a VGA screen a request of 11 makes a font 22 high, which is not the font of a
    // request of 22.
    CFont* h11 = GetCachedFont(11, 700, FALSE, FALSE);
    CFont* h22 = GetCachedFont(22, 700, FALSE, FALSE);
    EXPECT_NE(h11, h22);
    EXPECT_EQ(ScaleY(11), FontDescription(h11).lfHeight);
    EXPECT_EQ(ScaleY(22), FontDescription(h22).lfHeight);
}

TEST(FontCache, TheFontDrawsAsTahoma)
{
    HDC hdc = CreateCompatibleDC(NULL);
    ASSERT_TRUE(hdc != NULL);
    HGDIOBJ hOld = SelectObject(hdc, GetCachedFont(-12, 700, FALSE, FALSE)->m_hObject);
    wchar_t face[LF_FACESIZE] = L"";
    GetTextFaceW(hdc, LF_FACESIZE, face);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(hdc, &tm));
    // The cached font has to leave the device context before that is deleted, since the cache goes
    // on using it.
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
    EXPECT_STREQ(L"Tahoma", face) << "Wine's Tahoma comes with the Debian package fonts-wine";
    // A negative height is the character height: the cell is taller by the internal leading.
    EXPECT_EQ(ScaleY(12), tm.tmHeight - tm.tmInternalLeading);
    EXPECT_GE(tm.tmWeight, 700);
}
