// The signature pad with a real window driven by the pen's messages: samples as strokes,
// the cap of 999, what counts as signed, how it draws (hint, base line, dots and lines), and
// the bitmap file it saves: its name, its header and rows byte by byte, its pixels, and that
// it is printed from the points, never copied from the screen.
#include "SignatureTestSupport.h"
#include "devices/VKOSignaturePad.h"
#include "devices/WindowBitmapSaver.h"
#include "foundation/Utils.h"
#include "messaging/FileElement.h"
#include "resources/resource.h"
#include "ui/FileBitmap.h"
#include "ui/PageTestSupport.h"
#include "ui/PixelTestSupport.h"

using namespace sigtest;

namespace
{

class SignaturePadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(owner.CreateOwner());
        pagetest::Pump();
    }
    void TearDown() override
    {
        if (pad.GetSafeHwnd() != NULL)
            pad.DestroyWindow();
        if (owner.GetSafeHwnd() != NULL)
            owner.DestroyWindow();
        pagetest::Pump();
    }

    // The pad as a child of the owner at (left, top), width by height client pixels.
    void MakePad(CVKOSignaturePad& target, int width, int height, DWORD extraStyle = 0, int left = 0, int top = 0)
    {
        ASSERT_TRUE(target.Create(WS_CHILD | WS_VISIBLE | extraStyle, CRect(left, top, left + width, top + height), &owner, 1));
        target.UpdateWindow();
    }
    void MakePad(int width, int height, DWORD extraStyle = 0) { MakePad(pad, width, height, extraStyle); }

    // The pad's own background, where nothing is drawn.
    COLORREF Ground(const uitest::CClientPixels& pixels) { return pixels.At(pixels.Width() / 2, 3); }
    bool IsInk(const uitest::CClientPixels& pixels, int x, int y)
    {
        return !uitest::CClientPixels::IsNear(pixels.At(x, y), Ground(pixels), 40);
    }

    // Saves into dir and reads the file back.
    std::wstring SaveInto(CVKOSignaturePad& target, CMonoBmpFile& file)
    {
        CFileBitmap* saved = target.SaveAs(dir.Path().c_str());
        EXPECT_TRUE(saved != NULL);
        if (saved == NULL)
            return L"";
        std::wstring path = (LPCTSTR)saved->GetPath();
        delete saved;
        EXPECT_TRUE(file.Load(path)) << path;
        return path;
    }

    TempDir dir;
    pagetest::COwnerWnd owner;
    CVKOSignaturePad pad;
};

}

TEST_F(SignaturePadTest, ThePenRecordsEachStrokeAsDownMovesAndUp)
{
    MakePad(240, 120);
    EXPECT_TRUE(pad.IsEmpty());
    PenDown(pad, 10, 10);
    PenMove(pad, 20, 12);
    PenMove(pad, 30, 14);
    PenUp(pad, 30, 14);
    // A mouse passing over without its button does not sign.
    pad.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(60, 60));
    // A quick second tap arrives as a double click and is a pen-down like any other.
    pad.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 50));
    PenUp(pad, 50, 50);
    EXPECT_EQ(L"(10,10,0)(20,12,1)(30,14,1)(30,14,2)(50,50,0)(50,50,2)", PointsText(pad.GetPoints()));
    EXPECT_EQ(6, pad.GetPointCount());

    // A disabled pad takes nothing until it is enabled again.
    pad.Disable();
    EXPECT_FALSE(pad.IsWindowEnabled());
    Stroke(pad, 100, 100, 120, 100, 3);
    EXPECT_EQ(6, pad.GetPointCount());
    pad.Enable();
    Stroke(pad, 100, 100, 120, 100, 3);
    EXPECT_EQ(11, pad.GetPointCount());

    pad.Clear();
    EXPECT_TRUE(pad.IsEmpty());
    EXPECT_EQ(0, pad.GetPoints().GetSize());
}

TEST_F(SignaturePadTest, MoreThanTenSamplesMakeASignature)
{
    MakePad(240, 120);
    struct Case
    {
        int samples;
        BOOL empty;
        BOOL signedPad;
    } cases[] = { { 0, TRUE, FALSE }, { 1, FALSE, FALSE }, { 10, FALSE, FALSE }, { 11, FALSE, TRUE } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.samples);
        pad.Clear();
        if (c.samples > 0)
        {
            PenDown(pad, 5, 5);
            for (int i = 1; i < c.samples; i++)
                PenMove(pad, 5 + i, 5);
        }
        EXPECT_EQ(c.samples, pad.GetPointCount());
        EXPECT_EQ(c.empty, pad.IsEmpty());
        EXPECT_EQ(c.signedPad, pad.IsSigned());
    }
}

TEST_F(SignaturePadTest, TheThousandthSampleAndLaterAreNeitherStoredNorDrawn)
{
    MakePad(240, 120);
    PenDown(pad, 0, 10);
    for (int i = 1; i < CVKOSignaturePad::MaxPoints; i++)
        PenMove(pad, i % 200, 10 + (i / 200) * 5);
    ASSERT_EQ(999, pad.GetPointCount());
    std::wstring before = PointsText(pad.GetPoints());

    // Far below everything drawn so far.
    PenMove(pad, 200, 100);
    PenUp(pad, 200, 100);
    PenDown(pad, 220, 110);
    EXPECT_EQ(999, pad.GetPointCount());
    EXPECT_EQ(before, PointsText(pad.GetPoints()));

    uitest::CClientPixels pixels;
    ASSERT_TRUE(pixels.Print(pad.m_hWnd));
    EXPECT_TRUE(IsInk(pixels, 100, 10));
    EXPECT_FALSE(IsInk(pixels, 200, 100));
    EXPECT_FALSE(IsInk(pixels, 210, 80));
    CMonoBmpFile file;
    SaveInto(pad, file);
    EXPECT_EQ(0, file.Pixel(100, 10));
    EXPECT_EQ(0, file.InkIn(195, 60, 240, 120));
}

TEST_F(SignaturePadTest, AStrokeAfterAPenUpStartsWithADot)
{
    MakePad(240, 120);
    Stroke(pad, 20, 20, 100, 20, 8);
    Stroke(pad, 20, 100, 100, 100, 8);
    uitest::CClientPixels pixels;
    ASSERT_TRUE(pixels.Print(pad.m_hWnd));
    EXPECT_TRUE(IsInk(pixels, 60, 20));
    EXPECT_TRUE(IsInk(pixels, 60, 100));
    // Nothing joins the end of the first stroke to the start of the second.
    for (int y = 30; y < 90; y += 5)
        EXPECT_FALSE(IsInk(pixels, 100 - (y - 20), y)) << y;

    // A move right after a pen-up, as a stored signature may hold, is a dot as well.
    CPtrArray points;
    points.Add(new CSignaturePoint(20, 20, CSignaturePoint::TypeDown));
    points.Add(new CSignaturePoint(100, 20, CSignaturePoint::TypeMove));
    points.Add(new CSignaturePoint(100, 20, CSignaturePoint::TypeUp));
    points.Add(new CSignaturePoint(20, 100, CSignaturePoint::TypeMove));
    pad.SetPoints(points);
    DeleteSignaturePoints(points);
    ASSERT_TRUE(pixels.Print(pad.m_hWnd));
    EXPECT_TRUE(IsInk(pixels, 20, 100));
    EXPECT_TRUE(IsInk(pixels, 21, 101));
    EXPECT_FALSE(IsInk(pixels, 60, 60));
    EXPECT_FALSE(IsInk(pixels, 30, 90));
}

TEST_F(SignaturePadTest, TheEmptyPadShowsItsHintAndTheBaseLineUntilItIsSaved)
{
    MakePad(240, 120);
    pad.SetCaptionId(IDS_SIGNATURE_HINT);
    EXPECT_STREQ(L"Sign here", (LPCTSTR)pad.GetCaption());
    pad.SetShowBaseLine(TRUE);
    uitest::CClientPixels pixels;
    ASSERT_TRUE(pixels.Print(pad.m_hWnd));
    const int baseLine = (120 / 4) * 3;
    auto inkInRow = [&](int y) {
        int n = 0;
        for (int x = 0; x < 240; x++)
            n += IsInk(pixels, x, y) ? 1 : 0;
        return n;
    };
    // Dashed, from 5 to the width less 5.
    EXPECT_GT(inkInRow(baseLine), 40);
    EXPECT_LT(inkInRow(baseLine), 230);
    EXPECT_FALSE(IsInk(pixels, 2, baseLine));
    EXPECT_FALSE(IsInk(pixels, 237, baseLine));
    EXPECT_EQ(0, inkInRow(baseLine + 2));
    // The hint stands in the middle.
    int hintInk = 0;
    for (int y = 50; y < 70; y++)
        for (int x = 80; x < 160; x++)
            hintInk += IsInk(pixels, x, y) ? 1 : 0;
    EXPECT_GT(hintInk, 20);

    // Saving turns the base line off, on the screen too, for good.
    CMonoBmpFile file;
    SaveInto(pad, file);
    EXPECT_FALSE(pad.IsShowingBaseLine());
    ASSERT_TRUE(pixels.Print(pad.m_hWnd));
    EXPECT_EQ(0, inkInRow(baseLine));
    // The hint is the screen's, not the file's.
    EXPECT_EQ(0, file.InkIn(0, 0, 240, 120));

    // Once signed, the hint goes.
    Stroke(pad, 10, 10, 30, 10, 4);
    ASSERT_TRUE(pixels.Print(pad.m_hWnd));
    hintInk = 0;
    for (int y = 50; y < 70; y++)
        for (int x = 80; x < 160; x++)
            hintInk += IsInk(pixels, x, y) ? 1 : 0;
    EXPECT_EQ(0, hintInk);
}

TEST_F(SignaturePadTest, TheFileIsNamedByANewGuidWithItsExtensionInTheGivenFolder)
{
    MakePad(240, 120);
    Stroke(pad, 10, 10, 200, 100, 20);
    std::wstring folder = dir.Path();
    std::wstring spellings[] = { folder, folder + L"\\" };
    std::vector<std::wstring> names;
    for (const std::wstring& spelling : spellings)
    {
        SCOPED_TRACE(spelling);
        CFileBitmap* saved = pad.SaveAs(spelling.c_str());
        ASSERT_TRUE(saved != NULL);
        std::wstring path = (LPCTSTR)saved->GetPath();
        delete saved;
        ASSERT_EQ(folder + L"\\", path.substr(0, folder.size() + 1));
        std::wstring name = path.substr(folder.size() + 1);
        EXPECT_TRUE(IsGuidBitmapName(name)) << name;
        EXPECT_TRUE(FileExists(path));
        // The documents that carry the file take its type from the name.
        EXPECT_STREQ(L"bmp", (LPCTSTR)CFileElement::GetExtension(path.c_str()));
        names.push_back(name);
    }
    EXPECT_NE(names[0], names[1]);

    // A name given is used as it is; no folder is the program's; a "/" ends a folder as well.
    CFileBitmap* named = pad.Save(folder.c_str(), L"given.bmp");
    ASSERT_TRUE(named != NULL);
    EXPECT_EQ(folder + L"\\given.bmp", std::wstring((LPCTSTR)named->GetPath()));
    delete named;
    EXPECT_STREQ((LPCTSTR)(GetAppDirectory() + L"x.bmp"), (LPCTSTR)CVKOSignaturePad::MakeSavePath(L"", L"x.bmp"));
    EXPECT_STREQ((LPCTSTR)GetAppDirectory(), (LPCTSTR)CVKOSignaturePad::GetDefaultFolder());
    EXPECT_STREQ(L"C:/img/x.bmp", (LPCTSTR)CVKOSignaturePad::MakeSavePath(L"C:/img/", L"x.bmp"));
}

TEST_F(SignaturePadTest, TheFileHoldsOneBitPerPixelInPaddedRowsBottomRowFirst)
{
    struct Case
    {
        int width, height, rowBytes;
    } cases[] = { { 240, 120, 32 }, { 250, 121, 32 }, { 257, 64, 36 }, { 31, 7, 4 }, { 33, 9, 8 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CVKOSignaturePad target;
        MakePad(target, c.width, c.height, WS_BORDER);
        // A dot near the top left, a line near the bottom, a dot in the last column.
        PenDown(target, 3, 1);
        PenUp(target, 3, 1);
        PenDown(target, 2, c.height - 3);
        PenMove(target, c.width - 6, c.height - 3);
        PenUp(target, c.width - 6, c.height - 3);
        PenDown(target, c.width - 2, 2);
        PenUp(target, c.width - 2, 2);
        target.UpdateWindow();
        CMonoBmpFile file;
        std::wstring path = SaveInto(target, file);
        ASSERT_FALSE(path.empty());

        unsigned imageBytes = (unsigned)(c.rowBytes * c.height);
        EXPECT_EQ('B', file.Byte(0));
        EXPECT_EQ('M', file.Byte(1));
        EXPECT_EQ(62 + imageBytes, file.Dword(2));
        EXPECT_EQ(62 + imageBytes, file.Size());
        EXPECT_EQ(0u, file.Dword(6));
        EXPECT_EQ(62u, file.Dword(10));
        EXPECT_EQ(40u, file.Dword(14));
        EXPECT_EQ(c.width, file.Width());
        EXPECT_EQ(c.height, file.Height());
        EXPECT_EQ(1u, file.Word(26));
        EXPECT_EQ(1u, file.Word(28));
        EXPECT_EQ(0u, file.Dword(30));
        EXPECT_TRUE(file.Dword(34) == 0 || file.Dword(34) == imageBytes);
        EXPECT_EQ(0u, file.Dword(38));
        EXPECT_EQ(0u, file.Dword(42));
        EXPECT_EQ(2u, file.Dword(46));
        EXPECT_EQ(0u, file.Dword(50));
        EXPECT_EQ(0x00000000u, file.Dword(54));
        EXPECT_EQ(0x00FFFFFFu, file.Dword(58));
        EXPECT_EQ(c.rowBytes, file.RowBytes());

        // The dot at the top lies in the last row but one of the file; the line in the third.
        EXPECT_EQ(0, file.Pixel(3, 1));
        EXPECT_EQ(0, file.Pixel(4, 2));
        EXPECT_EQ(0u, (file.Byte(62 + (size_t)(c.height - 2) * c.rowBytes) >> 4) & 1);
        EXPECT_EQ(0u, (file.Byte(62 + 2 * (size_t)c.rowBytes + (c.width / 2) / 8) >> (7 - (c.width / 2) % 8)) & 1);
        EXPECT_EQ(0, file.Pixel(c.width / 2, c.height - 3));
        EXPECT_EQ(0, file.Pixel(c.width - 2, 2));
        EXPECT_EQ(0, file.Pixel(c.width - 1, 3));
        // Undrawn places are white, the frame included: the file keeps the ink only.
        EXPECT_EQ(1, file.Pixel(c.width / 2, (c.height - 3) / 2));
        EXPECT_EQ(1, file.Pixel(0, 0));
        EXPECT_EQ(1, file.Pixel(c.width - 1, c.height - 1));
        EXPECT_EQ(1, file.Pixel(c.width / 2, 1));

        // The platform reads it as the bitmap it is.
        CFileBitmap bitmap(path.c_str());
        ASSERT_TRUE(bitmap.Load());
        EXPECT_EQ(c.width, bitmap.GetWidth());
        EXPECT_EQ(c.height, bitmap.GetHeight());
        target.DestroyWindow();
    }
}

TEST_F(SignaturePadTest, WhatLiesOnTopOfThePadNeverGetsIntoTheFile)
{
    MakePad(240, 120);
    Wave(pad, 240, 60, 30);
    CMonoBmpFile clear;
    SaveInto(pad, clear);

    // A black window over all of the pad, as the input panel or a message box would lie.
    CWnd cover;
    CRect screen;
    pad.GetWindowRect(&screen);
    ASSERT_TRUE(cover.CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0, NULL, (HBRUSH)::GetStockObject(BLACK_BRUSH)),
                               L"cover", WS_POPUP | WS_VISIBLE, screen, NULL, 0));
    cover.UpdateWindow();
    pagetest::Pump();
    CMonoBmpFile covered;
    SaveInto(pad, covered);
    // A pad that is not on the screen at all has its points as well.
    cover.DestroyWindow();
    pad.ShowWindow(SW_HIDE);
    CMonoBmpFile hidden;
    SaveInto(pad, hidden);

    int ink = clear.InkIn(0, 0, 240, 120);
    EXPECT_GT(ink, 200);
    EXPECT_LT(ink, 240 * 120 / 4);
    for (const CMonoBmpFile* file : { &covered, &hidden })
    {
        ASSERT_EQ(clear.Size(), file->Size());
        int differing = 0;
        for (int y = 0; y < 120; y++)
            for (int x = 0; x < 240; x++)
                differing += clear.Pixel(x, y) != file->Pixel(x, y) ? 1 : 0;
        EXPECT_EQ(0, differing);
    }
}

TEST_F(SignaturePadTest, AStoredBitmapIsShownInsteadOfPointsUntilClear)
{
    MakePad(240, 120);
    Stroke(pad, 20, 60, 220, 60, 10);
    CMonoBmpFile original;
    std::wstring path = SaveInto(pad, original);
    pad.DestroyWindow();

    CVKOSignaturePad viewer;
    MakePad(viewer, 240, 120);
    EXPECT_FALSE(viewer.SetSignature(NULL));
    CFileBitmap missing((dir / L"missing.bmp").c_str());
    EXPECT_FALSE(viewer.SetSignature(&missing));
    CFileBitmap stored(path.c_str());
    EXPECT_TRUE(viewer.SetSignature(&stored));
    EXPECT_TRUE(stored.IsLoaded());
    EXPECT_EQ(&stored, viewer.GetShownBitmap());
    EXPECT_TRUE(viewer.IsEmpty());

    uitest::CClientPixels pixels;
    ASSERT_TRUE(pixels.Print(viewer.m_hWnd));
    EXPECT_TRUE(IsInk(pixels, 120, 60));
    EXPECT_FALSE(IsInk(pixels, 120, 20));
    // Saved again, the shown bitmap is what the file keeps.
    CMonoBmpFile again;
    SaveInto(viewer, again);
    EXPECT_EQ(original.InkIn(0, 0, 240, 120), again.InkIn(0, 0, 240, 120));
    EXPECT_EQ(0, again.Pixel(120, 60));

    viewer.Clear();
    EXPECT_TRUE(viewer.GetShownBitmap() == NULL);
    EXPECT_TRUE(FileExists(path));
    ASSERT_TRUE(pixels.Print(viewer.m_hWnd));
    EXPECT_FALSE(IsInk(pixels, 120, 60));
    viewer.DestroyWindow();
}

TEST_F(SignaturePadTest, AFileThatCannotBeWrittenGivesNothingAndLeavesNothing)
{
    MakePad(240, 120);
    Stroke(pad, 10, 10, 200, 100, 20);
    std::wstring missingFolder = dir / L"no-such-folder";
    EXPECT_TRUE(pad.SaveAs(missingFolder.c_str()) == NULL);
    EXPECT_FALSE(FileExists(missingFolder));

    // A folder standing where the file should go.
    std::wstring blocked = dir / L"blocked.bmp";
    ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), NULL));
    EXPECT_TRUE(pad.Save(dir.Path().c_str(), L"blocked.bmp") == NULL);
    EXPECT_EQ(L"", OnlyFileIn(dir.Path()));

    CVKOSignaturePad flat;
    MakePad(flat, 0, 0);
    EXPECT_TRUE(flat.SaveAs(dir.Path().c_str()) == NULL);
    flat.DestroyWindow();
    EXPECT_FALSE(CWindowBitmapSaver::SaveWindow(NULL, (dir / L"x.bmp").c_str()));
    EXPECT_FALSE(CWindowBitmapSaver::SaveWindow(&flat, (dir / L"x.bmp").c_str()));
    EXPECT_FALSE(FileExists(dir / L"x.bmp"));
}

TEST_F(SignaturePadTest, PointsGivenAreCopiedAndTheCanvasFollowsThePaintWhenTracked)
{
    MakePad(200, 90);
    CPtrArray points;
    points.Add(new CSignaturePoint(1, 2, CSignaturePoint::TypeDown));
    points.Add(new CSignaturePoint(3, 4, CSignaturePoint::TypeMove));
    pad.SetPoints(points);
    ((CSignaturePoint*)points.GetAt(0))->x = 50;
    DeleteSignaturePoints(points);
    EXPECT_EQ(L"(1,2,0)(3,4,1)", PointsText(pad.GetPoints()));
    EXPECT_EQ(2, pad.GetPointCount());

    pad.SetCanvasWidth(480);
    pad.SetCanvasHeight(240);
    pad.Invalidate();
    pad.UpdateWindow();
    EXPECT_EQ(480, pad.GetCanvasWidth());
    EXPECT_EQ(240, pad.GetCanvasHeight());
    pad.SetTrackCanvasSize(TRUE);
    pad.Invalidate();
    pad.UpdateWindow();
    EXPECT_EQ(200, pad.GetCanvasWidth());
    EXPECT_EQ(90, pad.GetCanvasHeight());
}
