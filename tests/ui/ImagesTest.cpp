/*
 * Checks the program's images from PNG decoding up to the provider chain and the image caches, and
 * also bitmap files and the string table. A 4 x 2 test pattern with known pixels serves for
 * decoding, blending and alpha handling; a recording provider and an image that counts its
 * instances show who is asked and who deletes what. Many expectations depend on whether the run is
 * at 192 dpi, which is taken from the environment. The last tests draw every PNG resource onto one
 * sheet and save it as a picture.
 */
#include <gtest/gtest.h>
#include "support/Screenshot.h"
#include "ui/AlphaImage.h"
#include "ui/ImageProvider.h"
#include "ui/FileBitmap.h"
#include "ui/FontCache.h"
#include "ui/Dpi.h"
#include "afxwin.h"
#include "ceimaging.h"
#include "resources/resource.h"
#include "support/TempDir.h"
#include <algorithm>
#include <string>
#include <vector>

namespace
{

// resources/test/images.txt
const UINT idTestPattern = 64001;

bool IsVga()
{
    // The answer comes from the runner's variable and not from the dpi functions, so a mistake in
    // those can't hide itself in the expectations.
    wchar_t value[16];
    DWORD n = GetEnvironmentVariableW(L"TARVEL_EXPECT_DPI", value, 16);
    return n > 0 && n < 16 && _wtoi(value) == 192;
}

// The 4 x 2 test pattern as decoded, top row first.
const DWORD gPatternTop[4] = { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF };
// Pixels are written with alpha in the top byte. 0x4F is 79 and the next pixel's 0x50 is 80: the
// two values on either side of the limit below which a load off VGA clears the alpha.
const DWORD gPatternBottomAlpha79 = 0x4FFFFFFF;
const DWORD gPatternBottom[4] = { 0 /* alpha 79, by dpi */, 0x50FFFFFF, 0x00000000, 0xFF000000 };

// The caller passes the pixel at 0,1 because it depends on the dpi and on the way of loading; the
// others are the same everywhere. The size is asserted before any pixel is read.
void ExpectPattern(const CAlphaImage& image, DWORD alpha79Pixel)
{
    ASSERT_EQ(4, image.GetWidth());
    ASSERT_EQ(2, image.GetHeight());
    EXPECT_EQ(32, image.GetBitsPerPixel());
    EXPECT_TRUE(image.IsDibSection());
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(gPatternTop[x], image.GetPixelValue(x, 0)) << "top row, x " << x;
    EXPECT_EQ(alpha79Pixel, image.GetPixelValue(0, 1));
    // Starts at 1, since entry 0 of the table is only a placeholder.
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(gPatternBottom[x], image.GetPixelValue(x, 1)) << "bottom row, x " << x;
}

// A top-down 32-bit DIB section selected into a memory DC, as a drawing surface.
class CSurface
{
public:
    CSurface(int width, int height, DWORD fill) : m_width(width), m_height(height)
    {
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = width;
        // A negative height puts the top row first in memory, so that pixel x,y is at y * width +
        // x. Rows of 32-bit pixels need no padding.
        bmi.bmiHeader.biHeight = -height;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        m_hdc = CreateCompatibleDC(NULL);
        // The pixel memory belongs to the bitmap, so m_pBits is valid only until the bitmap is
        // deleted.
        m_hBitmap = CreateDIBSection(m_hdc, &bmi, DIB_RGB_COLORS, (void**)&m_pBits, NULL, 0);
        m_hOld = SelectObject(m_hdc, m_hBitmap);
        std::fill(m_pBits, m_pBits + (size_t)width * height, fill);
    }
    ~CSurface()
    {
        // A bitmap can't be deleted while it is selected, so the old one goes back first.
        SelectObject(m_hdc, m_hOld);
        DeleteObject(m_hBitmap);
        DeleteDC(m_hdc);
    }
    HDC Dc() const { return m_hdc; }
    // GDI may hold drawing calls back in a batch, so they are flushed before the memory is read.
    // The top byte is masked off because GDI drawing doesn't keep a meaningful alpha there.
    DWORD Rgb(int x, int y) const { GdiFlush(); return m_pBits[(size_t)y * m_width + x] & 0x00FFFFFF; }
    // Clipped at the right and bottom edges only; x and y must not be negative.
    void Fill(int x, int y, int cx, int cy, DWORD pixel)
    {
        GdiFlush();
        for (int j = y; j < y + cy && j < m_height; ++j)
            for (int i = x; i < x + cx && i < m_width; ++i)
                m_pBits[(size_t)j * m_width + i] = pixel;
    }
    void MakeOpaque() { GdiFlush(); for (size_t i = 0; i < (size_t)m_width * m_height; ++i) m_pBits[i] |= 0xFF000000; }
    const DWORD* Bits() const { return m_pBits; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width, m_height;
    HDC m_hdc;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
    DWORD* m_pBits;
};

// With pixels as 0x00RRGGBB, shift 16 gives red, 8 green and 0 blue.
int Channel(DWORD rgb, int shift) { return (int)((rgb >> shift) & 0xFF); }

// Copies the raw bytes of a PNG resource, so that tests can decode, cut or change them. If there
// is no such resource, bytes stays as it was.
bool ResourceBytes(LPCWSTR name, std::string& bytes)
{
    HMODULE hModule = AfxGetResourceHandle();
    HRSRC hRes = FindResourceW(hModule, name, L"PNG");
    if (hRes == NULL)
        return false;
    const char* p = (const char*)LockResource(LoadResource(hModule, hRes));
    bytes.assign(p, SizeofResource(hModule, hRes));
    return true;
}

// An image that counts its instances, so that tests see who deletes it.
class CTrackedImage : public CAlphaImage
{
public:
    CTrackedImage() { ++gLive; }
    virtual ~CTrackedImage() { --gLive; }
    // Shared by all tests in the process, so each test has to get rid of the images it was given,
    // or later counts are off.
    static int gLive;
};
int CTrackedImage::gLive = 0;

// An inner provider that records what it is asked; it has nothing called "none".
class CRecordingProvider : public CImageProvider
{
public:
    explicit CRecordingProvider(bool* pDeleted = NULL) : m_pDeleted(pDeleted) {}
    // Notes the request before deciding, so a miss is recorded too. Each hit is a new image that
    // the asker has to delete.
    virtual CAlphaImage* GetImage(LPCTSTR pszName, int nSize)
    {
        names.push_back(pszName);
        sizes.push_back(nSize);
        if (wcscmp(pszName, L"none") == 0)
            return NULL;
        return new CTrackedImage;
    }
    // Sets the caller's flag, which therefore has to outlive the provider.
    virtual ~CRecordingProvider() { if (m_pDeleted) *m_pDeleted = true; }

    std::vector<std::wstring> names;
    std::vector<int> sizes;

private:
    bool* m_pDeleted;
};

}

// ---------------------------------------------------------------------------------------
// Decoding

TEST(Png, DecodesANamedResourceTopRowFirstInBgraOrder)
{
    CAlphaImage image;
    ASSERT_TRUE(image.LoadPng(L"IDR_PNG_TEST_PATTERN"));
    ExpectPattern(image, IsVga() ? gPatternBottomAlpha79 : 0x00FFFFFF);

    // The DIB is bottom-up: its first row in memory is the picture's bottom row.
    DIBSECTION ds = {};
    ASSERT_EQ((int)sizeof(ds), GetObjectW(image.GetBitmap(), sizeof(ds), &ds));
    EXPECT_GT(ds.dsBmih.biHeight, 0);
    // A row is 4 pixels of 4 bytes. The pitch is negative because the next row down the picture
    // lies earlier in memory, and GetBits points to the top row, the last one stored.
    EXPECT_EQ(-16, image.GetPitch());
    // Index 3 is the last pixel of the first row in memory, which is the opaque black one at the
    // bottom right.
    EXPECT_EQ(0xFF000000, ((const DWORD*)ds.dsBm.bmBits)[3]);
    EXPECT_EQ(gPatternTop[0], *(const DWORD*)image.GetBits());
}

TEST(Png, FaintAlphaIsClearedOnlyOffVga)
{
    // The picture's own alpha, as the codec gives it, is 79 and 80.
    std::string bytes;
    ASSERT_TRUE(ResourceBytes(L"IDR_PNG_TEST_PATTERN", bytes));
    CeDecodedImage raw;
    ASSERT_TRUE(CeDecodeImage(bytes.data(), (DWORD)bytes.size(), raw));
    ASSERT_EQ(4u, raw.width);
    // The codec gives the top row first, so with a width of 4 the second row begins at index 4.
    EXPECT_EQ(79u, raw.pixels[4] >> 24);
    EXPECT_EQ(80u, raw.pixels[5] >> 24);

    CAlphaImage image;
    ASSERT_TRUE(image.LoadPngData(bytes.data(), (DWORD)bytes.size()));
    // Off VGA an alpha of 79 becomes 0 while 80 stays, so the limit lies exactly between them.
    EXPECT_EQ(IsVga() ? 79u : 0u, image.GetPixelValue(0, 1) >> 24);
    EXPECT_EQ(0x00FFFFFFu, image.GetPixelValue(0, 1) & 0x00FFFFFF);   // colour kept
    EXPECT_EQ(80u, image.GetPixelValue(1, 1) >> 24);
}

TEST(Png, ByNumberAndMissingOrBadResources)
{
    CAlphaImage image;
    ASSERT_TRUE(image.LoadPngId(idTestPattern));
    ExpectPattern(image, IsVga() ? gPatternBottomAlpha79 : 0x00FFFFFF);

    // The same object goes through every failing load, and it must still be empty at the end.
    CAlphaImage missing;
    EXPECT_FALSE(missing.LoadPngId(1));
    EXPECT_FALSE(missing.LoadPng(L"IDR_PNG_NO_SUCH_IMAGE"));
    EXPECT_FALSE(missing.LoadPng(L""));
    EXPECT_TRUE(missing.GetBitmap() == NULL);
    EXPECT_EQ(0, missing.GetWidth());

    std::string bytes;
    ASSERT_TRUE(ResourceBytes(L"IDR_PNG_TEST_PATTERN", bytes));
    // Plain text, a PNG cut off after 40 bytes, and zeros: each has to be refused, also when the
    // beginning looks right.
    const std::string bad[] = { "not a picture at all", bytes.substr(0, 40), std::string(8, '\0') };
    for (const std::string& b : bad)
        EXPECT_FALSE(missing.LoadPngData(b.data(), (DWORD)b.size())) << b.size();
    EXPECT_FALSE(missing.LoadPngData(NULL, 0));
    EXPECT_TRUE(missing.GetBitmap() == NULL);
}

TEST(Png, ALoadReplacesTheBitmapItHeld)
{
    CAlphaImage image;
    ASSERT_TRUE(image.LoadPngId(IDB_PNG_BACKSPACE));
    // The handle is noted before the second load. GetObjectType gives 0 for a handle that no
    // longer exists.
    HBITMAP hFirst = image.GetBitmap();
    ASSERT_TRUE(image.LoadPngId(idTestPattern));
    EXPECT_EQ(0u, (unsigned)GetObjectType(hFirst));   // deleted
    EXPECT_EQ(4, image.GetWidth());
}

TEST(Png, DrawBlendsWithAlphaAndStretches)
{
    CAlphaImage image;
    ASSERT_TRUE(image.LoadPng(L"IDR_PNG_TEST_PATTERN"));
    {
        CSurface s(4, 2, 0xFFFFFFFF);
        ASSERT_TRUE(image.DrawAt(s.Dc(), 0, 0, 255));
        EXPECT_EQ(0xFF0000u, s.Rgb(0, 0));
        EXPECT_EQ(0x00FF00u, s.Rgb(1, 0));
        EXPECT_EQ(0x0000FFu, s.Rgb(2, 0));
        EXPECT_EQ(0xFFFFFFu, s.Rgb(2, 1));   // transparent: the background stays
        EXPECT_EQ(0x000000u, s.Rgb(3, 1));
    }
    {
        CSurface s(4, 2, 0xFFFFFFFF);
        // At an overall alpha of 128, red over white keeps its red at 255, while green and blue
        // are white's share, 255 - 128 = 127. The tolerance of 2 allows for rounding in the blend.
        ASSERT_TRUE(image.DrawAt(s.Dc(), 0, 0, 128));
        DWORD halfRed = s.Rgb(0, 0);
        EXPECT_EQ(255, Channel(halfRed, 16));
        EXPECT_NEAR(127, Channel(halfRed, 8), 2);
        EXPECT_NEAR(127, Channel(halfRed, 0), 2);
    }
    {
        // Drawn at twice the size, each source pixel covers a block of 2 x 2: 1,1 comes from 0,0,
        // both 2,0 and 3,1 from 1,0, and 7,3 from 3,1. Pure colours in the blocks mean that
        // neighbours aren't mixed.
        CSurface s(8, 4, 0xFFFFFFFF);
        ASSERT_TRUE(image.Draw(s.Dc(), 0, 0, 8, 4, 255));
        EXPECT_EQ(0xFF0000u, s.Rgb(1, 1));
        EXPECT_EQ(0x00FF00u, s.Rgb(2, 0));
        EXPECT_EQ(0x00FF00u, s.Rgb(3, 1));
        EXPECT_EQ(0x000000u, s.Rgb(7, 3));
    }
    CAlphaImage empty;
    CSurface s(4, 2, 0xFFFFFFFF);
    EXPECT_FALSE(empty.DrawAt(s.Dc(), 0, 0, 255));
    // The cast picks the CDC overload; a bare NULL wouldn't say which one is meant.
    EXPECT_FALSE(image.DrawAt((CDC*)NULL, 0, 0, 255));
}

TEST(Png, TheSharedDeviceContextIsCountedAndDrawingStillWorks)
{
    CAlphaImage image;
    ASSERT_TRUE(image.LoadPng(L"IDR_PNG_TEST_PATTERN"));
    HDC hdc = image.GetDC();
    ASSERT_TRUE(hdc != NULL);
    // The second request gets the same context and counts as a second use, so two releases are
    // due.
    EXPECT_EQ(hdc, image.GetDC());
    EXPECT_EQ((HGDIOBJ)image.GetBitmap(), GetCurrentObject(hdc, OBJ_BITMAP));
    {
        // A bitmap can be selected into only one device context at a time, so drawing has to work
        // while the image sits in the shared one.
        CSurface s(4, 2, 0xFFFFFFFF);
        EXPECT_TRUE(image.DrawAt(s.Dc(), 0, 0, 255));
        EXPECT_EQ(0x0000FFu, s.Rgb(2, 0));
    }
    image.ReleaseDC();
    EXPECT_EQ((HGDIOBJ)image.GetBitmap(), GetCurrentObject(hdc, OBJ_BITMAP));
    image.ReleaseDC();
    EXPECT_EQ(0u, (unsigned)GetObjectType(hdc));   // the last release deleted it
    image.ReleaseDC();                              // one too many does nothing
    EXPECT_TRUE(image.GetBitmap() != NULL);
}

TEST(Png, LoadPngResourceClearsTheKeyColourAndNoOtherAlpha)
{
    struct Case { DWORD key; int x; int y; };
    // x and y give the pixel whose alpha the key should clear; -1 stands for none.
    const Case cases[] = {
        { 0xFFFF0000, 0, 0 },     // opaque red
        { 0xFF000000, 3, 1 },     // opaque black
        { 0x00000000, 2, 1 },     // already transparent: nothing changes
        { 0x12345678, -1, -1 },   // matches no pixel
    };
    for (const Case& c : cases)
    {
        CAlphaImage image;
        ASSERT_TRUE(LoadPngResource(&image, idTestPattern, c.key));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // The alpha of 79 is expected at any dpi here: this way of loading doesn't clear
                // faint alpha as LoadPng does.
                DWORD decoded = y == 0 ? gPatternTop[x] : (x == 0 ? gPatternBottomAlpha79 : gPatternBottom[x]);
                // Only the alpha byte goes: 0xFFFF0000 becomes 0x00FF0000.
                DWORD expected = (x == c.x && y == c.y) ? decoded & 0x00FFFFFF : decoded;
                EXPECT_EQ(expected, image.GetPixelValue(x, y)) << std::hex << c.key << " at " << x << "," << y;
            }
    }

    CAlphaImage image;
    ASSERT_TRUE(LoadPngResource(&image, idTestPattern, 0));
    // A second load into the same image must delete the bitmap of the first; the handle is kept to
    // check that.
    HBITMAP hFirst = image.GetBitmap();
    ASSERT_TRUE(LoadPngResource(&image, IDB_PNG_BACKSPACE, 0));
    EXPECT_EQ(0u, (unsigned)GetObjectType(hFirst));
    EXPECT_EQ(24, image.GetWidth());
    EXPECT_FALSE(LoadPngResource(&image, 1, 0));
    EXPECT_FALSE(LoadPngResource(NULL, idTestPattern, 0));
}

// ---------------------------------------------------------------------------------------
// Provider chain

TEST(ImageProvider, TheProgramsImagesAtTheirSizes)
{
    struct Case { const wchar_t* name; int size; };
    const Case cases[] = {
        { L"VKO_INFO", 48 }, { L"VKO_WARNING", 48 }, { L"VKO_ERROR", 48 }, { L"VKO_PARENT", 16 },
        { L"sent", 24 }, { L"acked", 24 }, { L"failed", 24 }, { L"logo", 48 }, { L"logo", 24 },
        { L"package_edit", 24 }, { L"package_add", 24 }, { L"add", 24 }, { L"camera", 24 },
        { L"connect", 32 }, { L"connecting", 32 }, { L"connected", 32 }, { L"history", 32 },
        { L"control", 32 }, { L"driver_route", 32 }, { L"gps_off", 32 }, { L"gps_ok", 32 },
        { L"gps_error", 32 }, { L"exit", 32 },
    };
    // Built without the broken image, so that a missing picture comes back as NULL instead of
    // being covered by the substitute.
    CImageProvider* pChain = NewImageProviderChain(FALSE);
    for (const Case& c : cases)
    {
        CAlphaImage* pImage = pChain->GetImage(c.name, c.size);
        ASSERT_TRUE(pImage != NULL) << c.name << " " << c.size;
        // Sizes are in 96-dpi units: a request for 24 gives a picture of 48 x 48 at 192 dpi.
        EXPECT_EQ(ScaleY(c.size), pImage->GetWidth()) << c.name;
        EXPECT_EQ(ScaleY(c.size), pImage->GetHeight()) << c.name;
        // A repeated request gives the same object. The chain owns it, so the test deletes the
        // chain and not the images.
        EXPECT_EQ(pImage, pChain->GetImage(c.name, c.size)) << c.name;
    }
    delete pChain;
}

TEST(ImageProvider, MissingImagesFallBackToTheBrokenImageOfTheScaledSize)
{
    struct Case { int size; int at96; int at192; };   // 0: no image
    // The size is scaled before the broken image is looked up. At 192 dpi, 48 becomes 96, for
    // which there is none, while 8 becomes 16, which exists; 20 finds nothing as 20 or as 40.
    const Case cases[] = {
        { 16, 16, 32 }, { 24, 24, 48 }, { 32, 32, 64 }, { 48, 48, 0 }, { 64, 64, 0 },
        { 20, 0, 0 }, { 8, 0, 16 }, { 0, 0, 0 },
    };
    CImageProvider* pChain = NewImageProviderChain(TRUE);
    for (const Case& c : cases)
    {
        int expected = IsVga() ? c.at192 : c.at96;
        CAlphaImage* pImage = pChain->GetImage(L"no_such_image", c.size);
        if (expected == 0)
        {
            EXPECT_TRUE(pImage == NULL) << c.size;
            continue;
        }
        ASSERT_TRUE(pImage != NULL) << c.size;
        EXPECT_EQ(expected, pImage->GetWidth());
        CAlphaImage broken;
        wchar_t name[64];
        wsprintfW(name, L"IDR_PNG_BROKEN_IMAGE_%d", expected);
        ASSERT_TRUE(broken.LoadPng(name));
        // A sample of pixels along the diagonal is enough to tell that it is the right picture.
        for (int i = 0; i < expected; i += 5)
            EXPECT_EQ(broken.GetPixelValue(i, i), pImage->GetPixelValue(i, i)) << c.size << " " << i;
    }
    delete pChain;

    // Without the broken image, a missing image is no image.
    pChain = NewImageProviderChain(FALSE);
    EXPECT_TRUE(pChain->GetImage(L"no_such_image", 16) == NULL);
    delete pChain;
}

TEST(ImageProvider, OnVgaTheDoubledSizeIsUsedThroughout)
{
    // TEST_ONLY_32 exists at 32 px only: a request for 16 finds it on a VGA screen, and the
    // broken image of 16 elsewhere.
    CImageProvider* pChain = NewImageProviderChain(TRUE);
    CAlphaImage* pImage = pChain->GetImage(L"TEST_ONLY_32", 16);
    ASSERT_TRUE(pImage != NULL);
    CAlphaImage expected;
    ASSERT_TRUE(expected.LoadPng(IsVga() ? L"IDR_PNG_TEST_ONLY_32_32" : L"IDR_PNG_BROKEN_IMAGE_16"));
    ASSERT_EQ(expected.GetWidth(), pImage->GetWidth());
    for (int i = 0; i < expected.GetWidth(); ++i)
        EXPECT_EQ(expected.GetPixelValue(i, i), pImage->GetPixelValue(i, i)) << i;
    delete pChain;

    // Now the scaling provider by itself: the recorder shows that the name goes through unchanged
    // and 16 arrives as 32 on VGA. Nothing caches the answer here, so the test deletes it.
    CRecordingProvider* pInner = new CRecordingProvider;
    CScalingImageProvider scaling(pInner);
    CAlphaImage* pAnswer = scaling.GetImage(L"a", 16);
    ASSERT_EQ(1u, pInner->sizes.size());
    EXPECT_EQ(IsVga() ? 32 : 16, pInner->sizes[0]);
    EXPECT_EQ(L"a", pInner->names[0]);
    delete pAnswer;
}

TEST(ImageProvider, TheCacheKeepsAnswersByNameAndSizeButNotNull)
{
    bool innerDeleted = false;
    CRecordingProvider* pInner = new CRecordingProvider(&innerDeleted);
    CCachingImageProvider* pCache = new CCachingImageProvider(pInner);

    CAlphaImage* a16 = pCache->GetImage(L"a", 16);
    ASSERT_TRUE(a16 != NULL);
    EXPECT_EQ(a16, pCache->GetImage(L"a", 16));
    CAlphaImage* a24 = pCache->GetImage(L"a", 24);
    CAlphaImage* b16 = pCache->GetImage(L"b", 16);
    EXPECT_NE(a16, a24);
    EXPECT_NE(a16, b16);
    EXPECT_TRUE(pCache->GetImage(L"none", 16) == NULL);
    EXPECT_TRUE(pCache->GetImage(L"none", 16) == NULL);
    EXPECT_EQ(a24, pCache->GetImage(L"a", 24));

    // The repeated requests for "a" don't show up because the cache answered them. "none" appears
    // twice: a NULL isn't kept, so the inner provider is asked again each time.
    const std::vector<std::wstring> names = { L"a", L"a", L"b", L"none", L"none" };
    EXPECT_EQ(names, pInner->names);
    // The three images are a at 16, a at 24 and b at 16. Deleting the cache must delete them and
    // the inner provider as well.
    EXPECT_EQ(3, CTrackedImage::gLive);

    delete pCache;
    EXPECT_EQ(0, CTrackedImage::gLive);
    EXPECT_TRUE(innerDeleted);
}

TEST(ImageProvider, TheCacheNeedsAnInnerProvider)
{
    // The exception is thrown and caught by pointer, as MFC does it, so the handler has to dispose
    // of it with Delete.
    bool thrown = false;
    try
    {
        CCachingImageProvider cache(NULL);
    }
    catch (CInvalidArgException* e)
    {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST(ImageProvider, ResourcesFirstThenTheInnerProvider)
{
    CRecordingProvider* pInner = new CRecordingProvider;
    CResourceImageProvider provider(pInner);
    // The picture exists at 24, so the inner provider must not be asked at all.
    CAlphaImage* pFound = provider.GetImage(L"sent", 24);
    ASSERT_TRUE(pFound != NULL);
    EXPECT_EQ(24, pFound->GetWidth());
    EXPECT_TRUE(pInner->names.empty());
    delete pFound;                      // the caller owns it

    // There is no picture of 25, so the request goes on to the inner provider with name and size
    // unchanged. The count of one live image below proves that the answer came from there.
    CAlphaImage* pFallback = provider.GetImage(L"sent", 25);
    ASSERT_EQ(1u, pInner->names.size());
    EXPECT_EQ(L"sent", pInner->names[0]);
    EXPECT_EQ(25, pInner->sizes[0]);
    EXPECT_EQ(1, CTrackedImage::gLive);
    delete pFallback;

    // With no inner provider a miss is simply NULL.
    CResourceImageProvider alone;
    EXPECT_TRUE(alone.GetImage(L"sent", 25) == NULL);
    CBrokenImageProvider broken;
    // The name doesn't matter to this provider; only the size picks the picture.
    CAlphaImage* pBroken = broken.GetImage(L"anything", 48);
    ASSERT_TRUE(pBroken != NULL);
    EXPECT_EQ(48, pBroken->GetWidth());
    delete pBroken;
}

// ---------------------------------------------------------------------------------------
// PNG cache

TEST(PngCache, ByNameWithTheVgaVariant)
{
    struct Case { const wchar_t* name; int at96; };
    const Case cases[] = {
        { L"IDR_PNG_VKO_CHECK_16", 16 }, { L"IDR_PNG_VKO_CHECK_DISABLED_16", 16 },
        { L"IDR_PNG_NAVIGATE", 24 }, { L"IDR_PNG_NAVIGATE_TO", 32 }, { L"IDR_PNG_SHOW_ON_MAP", 32 },
        { L"IDR_PNG_VKO_ARROW_LEFT_BLUE_32", 32 },
    };
    for (const Case& c : cases)
    {
        CAlphaImage* pImage = GetCachedImage(c.name, TRUE);
        ASSERT_TRUE(pImage != NULL) << c.name;
        EXPECT_EQ(IsVga() ? 2 * c.at96 : c.at96, pImage->GetWidth()) << c.name;
        EXPECT_EQ(pImage, GetCachedImage(c.name, TRUE));
        // Without the VGA choice the plain resource; off VGA that is the same entry.
        CAlphaImage* pPlain = GetCachedImage(c.name, FALSE);
        ASSERT_TRUE(pPlain != NULL);
        EXPECT_EQ(c.at96, pPlain->GetWidth());
        // On VGA the two requests lead to different pictures. Elsewhere they must share one entry
        // and not load the same picture twice.
        EXPECT_EQ(!IsVga(), pPlain == pImage) << c.name;
    }
}

TEST(PngCache, ANameWithoutItsVgaVariantIsNoImageOnVga)
{
    // The second pass meets whatever the first left in the cache, so that misses too are asked for
    // again.
    for (int i = 0; i < 2; ++i)
    {
        CAlphaImage* pImage = GetCachedImage(L"IDR_PNG_TEST_NO_VGA", TRUE);
        // On VGA a missing variant gives NULL; the plain picture isn't used in its place.
        EXPECT_EQ(IsVga(), pImage == NULL);
        EXPECT_TRUE(GetCachedImage(L"IDR_PNG_TEST_NO_VGA", FALSE) != NULL);
        EXPECT_TRUE(GetCachedImage(L"IDR_PNG_NO_SUCH_IMAGE", TRUE) == NULL);
        EXPECT_TRUE(GetCachedImage(L"", TRUE) == NULL);
        EXPECT_TRUE(GetCachedImage(NULL, TRUE) == NULL);
    }
}

TEST(PngCache, ByNumber)
{
    // A number names one particular resource, so the sizes are the same at every dpi and the VGA
    // picture has a number of its own.
    CAlphaImage* pImage = GetCachedImageById(IDB_PNG_BACKSPACE);
    ASSERT_TRUE(pImage != NULL);
    EXPECT_EQ(24, pImage->GetWidth());
    EXPECT_EQ(pImage, GetCachedImageById(IDB_PNG_BACKSPACE));
    CAlphaImage* pVga = GetCachedImageById(IDB_PNG_BACKSPACE_VGA);
    ASSERT_TRUE(pVga != NULL);
    EXPECT_EQ(48, pVga->GetWidth());
    EXPECT_TRUE(GetCachedImageById(1) == NULL);
    EXPECT_TRUE(GetCachedImageById(1) == NULL);
}

// ---------------------------------------------------------------------------------------
// Bitmap files

namespace
{

// A one-bit-per-pixel bitmap file as the signature pad writes it: black ink on white.
std::string OneBitBmp(int width, int height)
{
    // Rows are padded to whole groups of 32 bits: a width of 250 needs 8 groups, so 32 bytes.
    int stride = ((width + 31) / 32) * 4;
    std::string bits((size_t)stride * height, '\xFF');
    // The file holds the bottom row first, hence height - 1 - y. Bits run from the highest down:
    // for y = 10 it is byte 1 and mask 0x20. Clearing the bit selects palette entry 0, which is
    // black.
    for (int y = 0; y < height; ++y)                       // a diagonal line of ink
        if (y < width)
            bits[(size_t)(height - 1 - y) * stride + y / 8] &= (char)~(0x80 >> (y % 8));
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    RGBQUAD palette[2] = { { 0, 0, 0, 0 }, { 255, 255, 255, 0 } };
    fh.bfType = 0x4D42;
    // The headers and the palette take 14 + 40 + 8 = 62 bytes, so the pixels begin at offset 62. A
    // 250 x 40 picture has 1280 bytes of them and the file 1342.
    fh.bfOffBits = sizeof(fh) + sizeof(ih) + sizeof(palette);
    fh.bfSize = fh.bfOffBits + (DWORD)bits.size();
    ih.biSize = sizeof(ih);
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = 1;
    ih.biCompression = BI_RGB;
    std::string file((const char*)&fh, sizeof(fh));
    file.append((const char*)&ih, sizeof(ih));
    file.append((const char*)palette, sizeof(palette));
    return file + bits;
}

}

TEST(FileBitmap, LoadsABitmapFileWithItsSize)
{
    TempDir dir;
    // A name without an extension makes sure that the content and not the name decides.
    std::wstring path = dir / L"3f2504e0-4f89-11d3-9a0c-0305e82c3301";   // no extension
    ASSERT_TRUE(WriteFileBytes(path, OneBitBmp(250, 40)));

    CFileBitmap bitmap(path.c_str());
    // Constructing the object only notes the path; the file is read by Load.
    EXPECT_FALSE(bitmap.IsLoaded());
    ASSERT_TRUE(bitmap.Load());
    EXPECT_TRUE(bitmap.IsLoaded());
    EXPECT_EQ(250, bitmap.GetWidth());
    EXPECT_EQ(40, bitmap.GetHeight());
    HBITMAP hBitmap = bitmap.GetBitmap();
    DIBSECTION ds = {};
    EXPECT_EQ((int)sizeof(ds), GetObjectW(hBitmap, sizeof(ds), &ds));
    // The picture stays at one bit per pixel and isn't converted to the screen's format.
    EXPECT_EQ(1, ds.dsBm.bmBitsPixel);
    // A second Load succeeds and keeps the bitmap, so a handle fetched earlier stays valid.
    EXPECT_TRUE(bitmap.Load());
    EXPECT_EQ(hBitmap, bitmap.GetBitmap());

    // Deleting has to work while the bitmap is loaded, so Load must not keep the file open.
    EXPECT_TRUE(bitmap.DeleteFile());
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(bitmap.DeleteFile());        // already gone: passed over
}

TEST(FileBitmap, MissingEmptyAndForeignFiles)
{
    TempDir dir;
    std::wstring text = dir / L"notes.bmp";
    ASSERT_TRUE(WriteFileBytes(text, "this is not a bitmap"));
    const std::wstring paths[] = { dir / L"missing.bmp", text, L"" };
    for (const std::wstring& path : paths)
    {
        CFileBitmap bitmap(path.c_str());
        EXPECT_FALSE(bitmap.Load()) << path.size();
        EXPECT_FALSE(bitmap.IsLoaded());
        EXPECT_TRUE(bitmap.GetBitmap() == NULL);
    }
    // An empty path counts as a failure when deleting, unlike the file already gone in the test
    // above.
    CFileBitmap empty(L"");
    EXPECT_FALSE(empty.DeleteFile());
    CFileBitmap null(NULL);
    EXPECT_FALSE(null.Load());
    EXPECT_TRUE(SHLoadDIBitmap(NULL) == NULL);
}

// ---------------------------------------------------------------------------------------
// Every PNG resource of the program, decoded and drawn onto one sheet for a person to see.

namespace
{

struct Entry
{
    std::wstring name;     // empty for a numeric one
    UINT id;
};

// Called once for each PNG resource. For a numeric resource the pointer itself is the number, so
// it must not be read as text. A name is copied into the entry because it isn't ours after the
// call. Returning TRUE goes on to the next one.
BOOL CALLBACK CollectPng(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param)
{
    std::vector<Entry>* entries = (std::vector<Entry>*)param;
    if (IS_INTRESOURCE(name))
        entries->push_back({ L"", (UINT)(UINT_PTR)name });
    else
        entries->push_back({ name, 0 });
    return TRUE;
}

// The size at the end of a name such as IDR_PNG_SENT_24 or IDR_PNG_VKO_CHECK_16; 0 if none.
int SizeInName(const std::wstring& name)
{
    // Only digits up to the end count: IDR_PNG_SENT_24 gives 24, while IDR_PNG_NAVIGATE_TO and a
    // name ending in an underscore give 0.
    size_t pos = name.find_last_of(L'_');
    if (pos == std::wstring::npos || pos + 1 >= name.size())
        return 0;
    for (size_t i = pos + 1; i < name.size(); ++i)
        if (!iswdigit(name[i]))
            return 0;
    return _wtoi(name.c_str() + pos + 1);
}

}

TEST(ContactSheet, EveryImageDecodesAndIsDrawn)
{
    std::vector<Entry> entries;
    EnumResourceNamesW(AfxGetResourceHandle(), L"PNG", CollectPng, (LONG_PTR)&entries);
    // Without a lower bound, an enumeration that found nothing would pass as a test of every
    // image.
    ASSERT_GT(entries.size(), 60u);

    std::vector<CAlphaImage*> images;
    std::vector<std::wstring> labels;
    for (const Entry& e : entries)
    {
        CAlphaImage* pImage = new CAlphaImage;
        BOOL ok = e.name.empty() ? pImage->LoadPngId(e.id) : pImage->LoadPng(e.name.c_str());
        EXPECT_TRUE(ok) << (e.name.empty() ? std::to_wstring(e.id) : e.name);
        if (!ok)
        {
            delete pImage;
            continue;
        }
        // images owns the pictures from here until the drawing loop deletes them; labels runs
        // parallel to it.
        images.push_back(pImage);
        labels.push_back(e.name.empty() ? std::to_wstring(e.id) : e.name);
        // The test pictures are still drawn on the sheet, but the rules for icons don't apply to
        // them.
        if (e.name.empty() ? e.id == idTestPattern : e.name.find(L"TEST") != std::wstring::npos)
            continue;
        // Icons are square; a size in the name is the size, and a _VGA variant is twice
        // the size of its plain image.
        EXPECT_EQ(pImage->GetWidth(), pImage->GetHeight()) << e.name;
        std::wstring plain = e.name;
        bool vga = plain.size() > 4 && plain.compare(plain.size() - 4, 4, L"_VGA") == 0;
        if (vga)
            plain.resize(plain.size() - 4);
        // The suffix is off by now, so a name ending in _16_VGA gives 16 and its picture must be
        // 32 wide. Names without a size are still checked against their plain image below.
        int size = SizeInName(plain);
        if (size > 0)
        {
            EXPECT_EQ(vga ? 2 * size : size, pImage->GetWidth()) << e.name;
        }
        if (vga)
        {
            CAlphaImage base;
            EXPECT_TRUE(base.LoadPng(plain.c_str())) << plain;
            EXPECT_EQ(2 * base.GetWidth(), pImage->GetWidth()) << e.name;
        }
    }

    // Each image on white and on dark grey, so that its edges show; labels below.
    const int sheetWidth = 1200, labelHeight = ScaleY(12), gap = 6;
    // Places the cells from left to right and begins a new row when one doesn't fit. At 96 dpi an
    // icon of 24 px needs 48 for its two copies but gets 110 for the label, so x goes from 6 to
    // 122 and ten such cells fit in a row.
    int x = gap, y = gap, rowHeight = 0;
    std::vector<POINT> places;
    for (CAlphaImage* pImage : images)
    {
        int cellWidth = std::max(2 * pImage->GetWidth(), ScaleX(110));
        if (x + cellWidth > sheetWidth - gap)
        {
            x = gap;
            y += rowHeight + labelHeight + gap;
            rowHeight = 0;
        }
        places.push_back({ x, y });
        x += cellWidth + gap;
        rowHeight = std::max(rowHeight, pImage->GetHeight());
    }
    // The height is known only after all cells have been placed, so the layout is a pass of its
    // own before the surface is made.
    int sheetHeight = y + rowHeight + labelHeight + gap;

    CSurface sheet(sheetWidth, sheetHeight, 0xFFD3D7CF);
    CDC dc;
    dc.Attach(sheet.Dc());
    CFont* pOldFont = dc.SelectObject(GetCachedFont(-9, 400, FALSE, FALSE));
    SetBkMode(sheet.Dc(), TRANSPARENT);
    for (size_t i = 0; i < images.size(); ++i)
    {
        CAlphaImage* pImage = images[i];
        int w = pImage->GetWidth(), h = pImage->GetHeight();
        // The left copy goes on white and the right one on dark grey; the fills must come before
        // the images, which blend with them.
        sheet.Fill(places[i].x, places[i].y, w, h, 0xFFFFFFFF);
        sheet.Fill(places[i].x + w, places[i].y, w, h, 0xFF404040);
        EXPECT_TRUE(pImage->DrawAt(&dc, places[i].x, places[i].y, 255));
        EXPECT_TRUE(pImage->DrawAt(&dc, places[i].x + w, places[i].y, 255));
        std::wstring label = labels[i];
        // The prefix of 8 characters is the same for all named images and would only use up the
        // label's width.
        if (label.compare(0, 8, L"IDR_PNG_") == 0)
            label = label.substr(8);
        RECT rc = { places[i].x, places[i].y + h, places[i].x + std::max(2 * w, ScaleX(110)), places[i].y + h + labelHeight };
        DrawTextW(sheet.Dc(), label.c_str(), -1, &rc, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        delete pImage;
    }
    // The cached font is taken out of the context first. Then dc lets go of the handle, because
    // the sheet deletes it in its own destructor and it must not be deleted twice.
    dc.SelectObject(pOldFont);
    dc.Detach();
    sheet.MakeOpaque();

    ScreenImage picture;
    picture.width = sheet.Width();
    picture.height = sheet.Height();
    // Pixels are added row by row from the top, so the order of the two loops matters.
    for (int y = 0; y < sheet.Height(); y++)
        for (int x = 0; x < sheet.Width(); x++)
            picture.pixels.push_back(sheet.Rgb(x, y));
    wchar_t file[64];
    // The dpi is part of the name, so runs at different dpi values keep their pictures side by
    // side.
    wsprintfW(file, L"images-%ddpi.png", GetScreenDpiX());
    std::wstring path = GetTestOutputPath(file);
    EXPECT_TRUE(SavePng(picture, path.c_str())) << path;
    // The file is read back and its first four bytes compared, so that a save that reports success
    // without writing a PNG doesn't pass.
    std::string written;
    EXPECT_TRUE(ReadFileBytes(path, written));
    EXPECT_EQ(std::string("\x89PNG", 4), written.substr(0, 4));
}

TEST(ContactSheet, TheStringTableIsInTheSameResources)
{
    wchar_t text[64] = L"";
    // LoadStringW returns the number of characters copied, and 0 if there is no such string.
    EXPECT_GT(LoadStringW(AfxGetResourceHandle(), IDS_NO_PICTURE, text, 64), 0);
    EXPECT_STREQ(L"<No picture>", text);
}
