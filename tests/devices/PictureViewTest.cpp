// The picture view with real windows: the picture scaled to fit and centred on grey for each
// shape of picture and window (read back through the window's own painting), "ERROR" for a
// file that can't be shown, the caption or the device's prompt without a picture, taps as
// commands to the parent, and the view dialog as it looks on both device screens.
#include "PictureTestSupport.h"
#include "devices/Picture.h"
#include "devices/PictureView.h"
#include "resources/resource.h"
#include "support/TempDir.h"
#include "ui/DialogTestSupport.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"

using namespace dlgtest;
using namespace pictest;
using uitest::CClientPixels;
using uitest::RectText;

namespace
{

const COLORREF kGrey = RGB(196, 196, 196);
const COLORREF kWhite = RGB(255, 255, 255);

class PictureViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        scantest::SetOemInfo(NULL);
        ASSERT_TRUE(host.CreateOwner());
    }
    void TearDown() override
    {
        scantest::SetOemInfo(NULL);
        host.DestroyWindow();
    }

    // A picture file of that size and kind (a text file for "bad", an empty one for "empty").
    std::wstring Picture(const std::wstring& name, UINT width = 0, UINT height = 0)
    {
        std::wstring path = dir / name;
        if (name == L"bad.jpg")
            EXPECT_TRUE(WriteFileBytes(path, "this is no picture"));
        else if (name == L"empty.jpg")
            EXPECT_TRUE(WriteFileBytes(path, ""));
        else
            EXPECT_TRUE(WritePicture(path, width, height));
        return path;
    }

    // The box of the pixels that are neither the grey nor white: where the picture is drawn.
    static CRect PictureBox(const CClientPixels& pixels)
    {
        CRect box(0, 0, 0, 0);
        bool found = false;
        for (int y = 0; y < pixels.Height(); y++)
        {
            for (int x = 0; x < pixels.Width(); x++)
            {
                COLORREF c = pixels.At(x, y);
                if (CClientPixels::IsNear(c, kGrey, 40) || CClientPixels::IsNear(c, kWhite, 40))
                    continue;
                if (!found)
                    box.SetRect(x, y, x + 1, y + 1);
                box.UnionRect(&box, CRect(x, y, x + 1, y + 1));
                found = true;
            }
        }
        return box;
    }

    // The width of the text as the view draws it.
    static int TextWidth(const CString& text)
    {
        HDC hdc = GetDC(NULL);
        HGDIOBJ old = SelectObject(hdc, GetCachedFont(22, FW_BOLD, FALSE, FALSE)->GetSafeHandle());
        SIZE size = {};
        GetTextExtentPoint32(hdc, text, text.GetLength(), &size);
        SelectObject(hdc, old);
        ReleaseDC(NULL, hdc);
        return size.cx;
    }

    // The white ink is as wide as the text, less the side bearings of its first and last letters.
    static void ExpectInkOf(const CString& text, const CRect& ink)
    {
        int width = TextWidth(text);
        EXPECT_LE(ink.Width(), width) << CStringA(text).GetString() << " " << RectText(ink);
        EXPECT_GE(ink.Width(), width - ScaleX(8)) << CStringA(text).GetString() << " " << RectText(ink);
    }

    static CString Text(UINT nId)
    {
        CString text;
        text.LoadString(nId);
        return text;
    }

    TempDir dir;
    pagetest::COwnerWnd host;
};

}

TEST_F(PictureViewTest, ThePictureFitsTheWindowCentredOnGrey)
{
    struct Case
    {
        const char* what;
        UINT width, height;     // the picture
        int cx, cy;             // the window
        CRect drawn;            // where the picture shows
    } cases[] = {
        { "landscape in portrait: full width, centred vertically", 640, 480, 200, 300, CRect(0, 75, 200, 225) },
        { "portrait in landscape: full height, centred horizontally", 480, 640, 300, 200, CRect(75, 0, 225, 200) },
        { "portrait in a narrower portrait window: full width", 480, 640, 120, 300, CRect(0, 70, 120, 230) },
        { "square in landscape: as high as the window", 600, 600, 300, 200, CRect(50, 0, 250, 200) },
        { "square in portrait: as wide as the window", 600, 600, 200, 300, CRect(0, 50, 200, 250) },
        { "a small picture grows to fit", 40, 30, 200, 300, CRect(0, 75, 200, 225) },
        { "the same shape fills it", 200, 300, 200, 300, CRect(0, 0, 200, 300) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CPicture* picture = new CPicture(Picture(L"p.jpg", c.width, c.height).c_str());
        CPictureWnd wnd;
        ASSERT_TRUE(wnd.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, c.cx, c.cy), &host, 7));
        wnd.SetPicture(picture);
        CClientPixels pixels;
        ASSERT_TRUE(pixels.Print(wnd.m_hWnd));
        EXPECT_TRUE(picture->HasImage()) << "painting decodes the picture";
        // JPEG coding blurs an edge by a pixel at most.
        CRect box = PictureBox(pixels);
        EXPECT_NEAR(c.drawn.left, box.left, 1) << RectText(box);
        EXPECT_NEAR(c.drawn.top, box.top, 1) << RectText(box);
        EXPECT_NEAR(c.drawn.right, box.right, 1) << RectText(box);
        EXPECT_NEAR(c.drawn.bottom, box.bottom, 1) << RectText(box);
        // Left and right of the picture the pattern runs from blue to red.
        COLORREF left = pixels.At(box.left + 2, box.CenterPoint().y);
        COLORREF right = pixels.At(box.right - 3, box.CenterPoint().y);
        EXPECT_GT(GetBValue(left), 200);
        EXPECT_GT(GetRValue(right), 200);
        // The bars beside it are grey.
        if (c.drawn.top > 2)
        {
            EXPECT_TRUE(CClientPixels::IsNear(pixels.At(c.cx / 2, 1), kGrey, 2));
        }
        if (c.drawn.left > 2)
        {
            EXPECT_TRUE(CClientPixels::IsNear(pixels.At(1, c.cy / 2), kGrey, 2));
        }
        wnd.DestroyWindow();
        picture->Release();
    }
}

TEST_F(PictureViewTest, APictureThatCannotBeShownSaysErrorOnGrey)
{
    for (const wchar_t* name : { L"bad.jpg", L"empty.jpg", L"missing.jpg" })
    {
        SCOPED_TRACE(CStringA(name).GetString());
        std::wstring path = name == std::wstring(L"missing.jpg") ? dir / name : Picture(name);
        CPicture* picture = new CPicture(path.c_str());
        CPictureWnd wnd;
        ASSERT_TRUE(wnd.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 150), &host, 7));
        wnd.SetPicture(picture);
        CClientPixels pixels;
        ASSERT_TRUE(pixels.Print(wnd.m_hWnd));
        EXPECT_FALSE(picture->HasImage());
        EXPECT_TRUE(PictureBox(pixels).IsRectEmpty()) << RectText(PictureBox(pixels));
        EXPECT_TRUE(CClientPixels::IsNear(pixels.At(2, 2), kGrey, 0));
        // "ERROR" in white in the middle.
        CRect text = pixels.FindColor(kWhite, 0, CRect(0, 0, 200, 150));
        ExpectInkOf(Text(IDS_PICTURE_ERROR), text);
        EXPECT_NEAR(100, text.CenterPoint().x, 2) << RectText(text);
        EXPECT_NEAR(75, text.CenterPoint().y, 3) << RectText(text);
        wnd.DestroyWindow();
        picture->Release();
    }
}

TEST_F(PictureViewTest, WithoutAPictureTheCaptionOrTheDevicesPromptShows)
{
    struct Case
    {
        LPCWSTR oem;
        LPCWSTR caption;
        UINT nShownId;   // 0: the caption
    } cases[] = {
        { NULL, L"Not available", 0 },
        { NULL, L"", IDS_TAP_TO_TAKE_PICTURE },
        { L"MOTOROLA MC75A", L"", IDS_NO_PICTURE },
        { L"MOTOROLA MC75A", L"Not available", 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CStringA(c.caption).GetString());
        scantest::SetOemInfo(c.oem);
        CPictureWnd wnd;
        wnd.SetCaption(c.caption);
        // Room for the texts at the screen's size.
        CRect rc(0, 0, ScaleX(230), ScaleY(150));
        ASSERT_TRUE(wnd.Create(WS_CHILD | WS_VISIBLE, rc, &host, 7));
        CClientPixels pixels;
        ASSERT_TRUE(pixels.Print(wnd.m_hWnd));
        EXPECT_TRUE(CClientPixels::IsNear(pixels.At(2, 2), kGrey, 0));
        CRect text = pixels.FindColor(kWhite, 0, rc);
        CString shown = c.nShownId != 0 ? Text(c.nShownId) : CString(c.caption);
        ExpectInkOf(shown, text);
        EXPECT_NEAR(rc.Width() / 2, text.CenterPoint().x, 2) << RectText(text);
        wnd.DestroyWindow();
    }
}

TEST_F(PictureViewTest, ATapIsThePicturesCommandToItsParent)
{
    struct Case
    {
        LPCWSTR oem;
        UINT id;
        bool command;
    } cases[] = { { NULL, 7, true }, { NULL, 0, false }, { L"MOTOROLA MC75", 7, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        scantest::SetOemInfo(c.oem);
        host.commands.clear();
        CPictureWnd wnd;
        ASSERT_TRUE(wnd.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &host, c.id));
        wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
        wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
        if (c.command)
        {
            EXPECT_TRUE(pagetest::PumpUntil([&] { return !host.commands.empty(); }));
            EXPECT_TRUE(host.commands == std::vector<WPARAM>{ c.id });
        }
        else
        {
            // The post would have been queued by now: one pass of the queue settles it.
            pagetest::Pump();
            EXPECT_TRUE(host.commands.empty());
        }
        wnd.DestroyWindow();
    }
}

TEST_F(PictureViewTest, TheViewDialogShowsThePictureInAllOfItsRoom)
{
    struct Case
    {
        const wchar_t* shot;
        const wchar_t* file;     // NULL: no picture
        UINT width, height;
    } cases[] = {
        { L"pictureview_portrait", L"portrait.jpg", 480, 640 },
        { L"pictureview_landscape", L"landscape.jpg", 640, 480 },
        { L"pictureview_unreadable", L"bad.jpg", 0, 0 },
        { L"pictureview_none", NULL, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CStringA(c.shot).GetString());
        CPicture* picture = c.file != NULL ? new CPicture(Picture(c.file, c.width, c.height).c_str()) : NULL;
        CPictureViewDlg dlg(picture, L"Not available");
        dlg.SetTitle(L"Picture");
        dlg.SetBackText(L"Close");
        CRect client, header, view;
        CClientPixels pixels;
        int rows = 0;
        UINT flags = 0;
        ScreenImage shot;
        CModalScript script;
        script.Then([&] { return IsShown(dlg); }, [&] {
            pagetest::Pump();
            dlg.GetClientRect(&client);
            header = pagetest::WindowRectIn(dlg.GetHeader(), &dlg);
            view = pagetest::WindowRectIn(&dlg.GetPictureWnd(), &dlg);
            rows = dlg.GetLayout()->GetRowCount();
            flags = rows > 0 ? dlg.GetLayout()->GetRow(0)->GetFlags() : 0;
            pixels.Print(dlg.GetPictureWnd().m_hWnd);
            if (OnDeviceScreen())
                shot = SaveShotOf(c.shot, dlg.m_hWnd);
            dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
        });
        script.Start();
        EXPECT_EQ(IDCANCEL, dlg.DoModal());
        EXPECT_FALSE(script.TimedOut());
        EXPECT_EQ(1, rows);
        EXPECT_EQ((UINT)(ROW_FILL_ALONE | ROW_EDGE_TO_EDGE), flags);
        EXPECT_EQ(picture, dlg.GetPictureWnd().GetPicture());
        // Below the header, across the dialog and down to its bottom.
        EXPECT_EQ(header.bottom, view.top) << RectText(view);
        EXPECT_LE(view.left, 0);
        EXPECT_GE(view.right, client.right);
        EXPECT_EQ(client.bottom, view.bottom);
        CRect box = PictureBox(pixels);
        if (c.width > 0)
        {
            // As large as fits: one pair of sides touches the window's.
            bool fullWidth = box.left <= 1 && box.right >= pixels.Width() - 1;
            bool fullHeight = box.top <= 1 && box.bottom >= pixels.Height() - 1;
            EXPECT_TRUE(fullWidth || fullHeight) << RectText(box);
            EXPECT_NEAR(pixels.Width() / 2, box.CenterPoint().x, 1) << RectText(box);
            EXPECT_NEAR(pixels.Height() / 2, box.CenterPoint().y, 1) << RectText(box);
        }
        else
            EXPECT_TRUE(box.IsRectEmpty()) << RectText(box);
        if (OnDeviceScreen())
        {
            EXPECT_GT(shot.width, 0);
        }
        if (picture != NULL)
            picture->Release();
    }
}
