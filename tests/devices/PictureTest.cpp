// Pictures decoded through the CE layer's imaging factory: what loads and what does not, the
// thumbnail's size for each shape of picture and box (never a division by zero, never a side
// of nothing), its pixels, and the file removed with the picture only when it was told to.
#include "PictureTestSupport.h"
#include "ceimaging.h"
#include "devices/Picture.h"
#include "support/ListHost.h"
#include "support/TempDir.h"
#include <gtest/gtest.h>

using namespace pictest;

namespace
{

class PictureTest : public testing::Test
{
protected:
    TempDir dir;
};

SIZE ImageSize(IImage* image)
{
    ImageInfo info = {};
    if (image == NULL || FAILED(image->GetImageInfo(&info)))
        return SIZE{ -1, -1 };
    return SIZE{ (LONG)info.Width, (LONG)info.Height };
}

// The thumbnail's pixels, drawn into a DIB of its size.
std::vector<COLORREF> DrawnPixels(IImage* image, int cx, int cy)
{
    std::vector<COLORREF> pixels;
    DWORD* bits = NULL;
    HDC mem = CreateCompatibleDC(NULL);
    HBITMAP dib = listtest::NewTopDownDib(cx, cy, &bits);
    HGDIOBJ old = SelectObject(mem, dib);
    RECT rc = { 0, 0, cx, cy };
    if (SUCCEEDED(image->Draw(mem, &rc, NULL)))
    {
        GdiFlush();
        const DWORD* p = (const DWORD*)bits;
        for (int i = 0; i < cx * cy; i++)
            pixels.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
    }
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    return pixels;
}

}

TEST_F(PictureTest, PicturesLoadWhenTheirFilesDecode)
{
    struct Case
    {
        const wchar_t* name;
        const char* bytes;   // NULL: a real picture of 40 x 30 in the pattern
        bool png;
        BOOL loads;
    } cases[] = {
        { L"photo.jpg", NULL, false, TRUE },
        { L"photo.png", NULL, true, TRUE },
        // The type is in the bytes, not in the name.
        { L"photo-without-extension", NULL, false, TRUE },
        { L"empty.jpg", "", false, FALSE },
        { L"text.jpg", "not a picture at all", false, FALSE },
        { L"cut.jpg", "\xFF\xD8\xFF\xE0\x00\x10JFIF", false, FALSE },
        { L"missing.jpg", "-", false, FALSE },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CStringA(c.name).GetString());
        std::wstring path = dir / c.name;
        if (c.bytes == NULL)
        {
            ASSERT_TRUE(WritePicture(path, 40, 30, !c.png));
        }
        else if (strcmp(c.bytes, "-") != 0)
        {
            ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        }
        CPicture* picture = new CPicture(path.c_str());
        EXPECT_FALSE(picture->HasImage()) << "nothing is decoded before Load";
        EXPECT_EQ(NULL, picture->CreateThumbnail(20, 20));
        EXPECT_EQ(c.loads, picture->Load());
        EXPECT_EQ(c.loads, picture->HasImage());
        UINT width = 0, height = 0;
        EXPECT_EQ(c.loads, picture->GetImageSize(width, height));
        if (c.loads)
        {
            EXPECT_EQ(40u, width);
            EXPECT_EQ(30u, height);
            EXPECT_TRUE(picture->Load()) << "loading again keeps the image";
        }
        else
            EXPECT_EQ(NULL, picture->CreateThumbnail(20, 20)) << "no thumbnail without an image";
        picture->ReleaseImage();
        EXPECT_FALSE(picture->HasImage());
        picture->Release();
        EXPECT_EQ(c.bytes == NULL || strcmp(c.bytes, "-") != 0, FileExists(path)) << "the file stays";
    }
}

TEST_F(PictureTest, TheThumbnailTakesTheBoxsWidthOrHeightByThePicturesShape)
{
    struct Case
    {
        UINT width, height;    // the picture
        int boxWidth, boxHeight;
        LONG thumbWidth, thumbHeight;   // -1: no thumbnail
    } cases[] = {
        // Width decides for pictures that are not taller than wide, even past the box.
        { 600, 600, 80, 60, 80, 80 },
        { 640, 480, 80, 60, 80, 60 },
        { 640, 480, 240, 320, 240, 180 },
        { 480, 640, 80, 60, 45, 60 },
        { 480, 640, 240, 320, 240, 320 },
        { 100, 30, 80, 60, 80, 24 },
        // Truncated toward zero.
        { 3, 2, 10, 10, 10, 6 },
        // A sliver keeps one line of pixels.
        { 600, 1, 80, 60, 80, 1 },
        { 1, 600, 80, 60, 1, 60 },
        // An empty box gives nothing.
        { 640, 480, 0, 60, -1, -1 },
        { 640, 480, 80, 0, -1, -1 },
        { 640, 480, -5, 60, -1, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " + std::to_string(c.boxWidth) +
                     "x" + std::to_string(c.boxHeight));
        std::wstring path = dir / L"p.png";
        ASSERT_TRUE(WritePicture(path, c.width, c.height, false));
        CPicture* picture = new CPicture(path.c_str());
        ASSERT_TRUE(picture->Load());
        IImage* thumb = picture->CreateThumbnail(c.boxWidth, c.boxHeight);
        SIZE size = ImageSize(thumb);
        EXPECT_EQ(c.thumbWidth, size.cx);
        EXPECT_EQ(c.thumbHeight, size.cy);
        if (thumb != NULL)
            thumb->Release();
        picture->Release();
    }
}

TEST_F(PictureTest, TheThumbnailShowsThePicture)
{
    std::wstring path = dir / L"p.jpg";
    ASSERT_TRUE(WritePicture(path, 400, 300));
    CPicture* picture = new CPicture(path.c_str());
    ASSERT_TRUE(picture->Load());
    IImage* thumb = picture->CreateThumbnail(40, 40);
    ASSERT_TRUE(thumb != NULL);
    std::vector<COLORREF> pixels = DrawnPixels(thumb, 40, 30);
    ASSERT_EQ(40u * 30u, pixels.size());
    // Each pixel is the average of the 10 x 10 it covers: the pattern there, give or take what
    // the JPEG coding changes.
    for (int y = 0; y < 30; y += 7)
    {
        for (int x = 0; x < 40; x += 9)
        {
            COLORREF expected = PatternColor(x * 10 + 5, y * 10 + 5, 400, 300);
            COLORREF got = pixels[(size_t)y * 40 + x];
            EXPECT_NEAR(GetRValue(expected), GetRValue(got), 12) << x << "," << y;
            EXPECT_NEAR(GetGValue(expected), GetGValue(got), 12) << x << "," << y;
            EXPECT_NEAR(GetBValue(expected), GetBValue(got), 12) << x << "," << y;
        }
    }
    thumb->Release();
    picture->Release();
}

TEST_F(PictureTest, TheFileGoesWithThePictureOnlyWhenItWasTold)
{
    for (BOOL bDelete : { FALSE, TRUE })
    {
        std::wstring path = dir / L"p.jpg";
        ASSERT_TRUE(WritePicture(path, 8, 8));
        CPicture* picture = new CPicture(path.c_str());
        picture->SetDeleteFile(bDelete);
        ASSERT_TRUE(picture->Load());
        picture->AddRef();
        picture->Release();
        EXPECT_TRUE(FileExists(path)) << "while a reference is left";
        picture->Release();
        EXPECT_EQ(!bDelete, FileExists(path));
    }
}
