// The notification popup as a real window: where it stands and how big it is, its icon and
// text, how it goes away, and that it takes itself and everything it made with it.
#include "ui/NotificationDlg.h"
#include "ui/CustomButton.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "resources/resource.h"
#include "aygshell.h"
#include "support/Screenshot.h"
#include "PixelTestSupport.h"
#include "DialogTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using uitest::CClientPixels;

namespace
{

// Counts the popups that deleted themselves.
class CCountedNotification : public CNotificationDlg
{
public:
    // A popup that closes deletes its own object, so a test cannot look at the pointer afterwards;
    // this counter is what tells it that the object is gone. A plain delete by the test counts in
    // the same way.
    virtual ~CCountedNotification() { ++gDeleted; }
    // Static, so the count outlives the objects it counts. It also outlives a test, which is why
    // SetUp puts it back to 0.
    static int gDeleted;
};
int CCountedNotification::gDeleted = 0;

class CPageWindow : public CWnd
{
public:
    // The page is a top-level window at the screen's origin, 240 x 320 units scaled to the screen.
    // The positions the tests expect, such as (ScaleX(240) - width) / 2, are screen coordinates
    // that hold because the page starts at (0, 0).
    BOOL CreatePage()
    {
        // The + 1 is how Windows tells a system colour index from a real brush handle in a window
        // class.
        LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
        return CreateEx(0, cls, L"page", WS_POPUP | WS_VISIBLE, 0, 0, ScaleX(240), ScaleY(320), NULL, NULL);
    }
};

// The pixels of one icon of the strip that the popup should use on this screen.
std::vector<COLORREF> StripIcon(int nIndex)
{
    std::vector<COLORREF> icon;
    HBITMAP hStrip = ::LoadBitmap(::GetModuleHandle(NULL),
                                  MAKEINTRESOURCE(IsVgaScreenNow() ? IDB_NOTIFICATION_ICONS_VGA : IDB_NOTIFICATION_ICONS));
    // An empty result stands for a strip that did not load. IconDifferences turns it into -1, so a
    // missing bitmap fails a test instead of comparing as equal.
    if (hStrip == NULL)
        return icon;
    BITMAP bm;
    ::GetObject(hStrip, sizeof(bm), &bm);
    BITMAPINFO bmi;
    ZeroMemory(&bmi, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = bm.bmWidth;
    // A negative height asks for the rows from the top down, so row y of the picture starts at
    // bits[y * width]. With a positive height the icon would come out upside down.
    bmi.bmiHeader.biHeight = -bm.bmHeight;
    bmi.bmiHeader.biPlanes = 1;
    // With 32 bits a pixel fills one DWORD and the rows need no padding, which the size of bits
    // and the index below rely on.
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> bits((size_t)bm.bmWidth * bm.bmHeight);
    HDC hdc = ::GetDC(NULL);
    ::GetDIBits(hdc, hStrip, 0, bm.bmHeight, bits.data(), &bmi, DIB_RGB_COLORS);
    ::ReleaseDC(NULL, hdc);
    ::DeleteObject(hStrip);
    // The icons are square and stand side by side, so the strip's height is also the width of one
    // icon. In a strip 32 high, icon 3 starts at column 3 * 32 = 96.
    int nSize = bm.bmHeight;
    for (int y = 0; y < nSize; y++)
    {
        for (int x = 0; x < nSize; x++)
        {
            DWORD p = bits[(size_t)y * bm.bmWidth + nIndex * nSize + x];
            // The bitmap's DWORD holds red in bits 16 to 23, while a COLORREF holds it in the
            // lowest byte. The value 0x00FF0000 must therefore become RGB(255, 0, 0), which is
            // 0x000000FF.
            icon.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    }
    return icon;
}

// How many pixels of the popup's icon square differ from the strip's icon nIndex.
int IconDifferences(const CClientPixels& pixels, int nIndex)
{
    std::vector<COLORREF> icon = StripIcon(nIndex);
    int nSize = ScaleX(32);
    // The strip's icon must have exactly the size the popup draws, as nothing is stretched for the
    // comparison. The tests expect 0, so the -1 fails them just as a wrong picture does.
    if (icon.size() != (size_t)nSize * nSize)
        return -1;
    int nDiffer = 0;
    // The icon's corner is at (9, 9) in scaled units. The colours must match exactly, so a blended
    // or stretched icon shows up as a number above 0.
    for (int y = 0; y < nSize; y++)
        for (int x = 0; x < nSize; x++)
            if (pixels.At(ScaleX(9) + x, ScaleY(9) + y) != icon[(size_t)y * nSize + x])
                nDiffer++;
    return nDiffer;
}

// Gives a test a page and remembers the popups shown over it. It keeps window handles and not
// pointers, because a popup's object may be gone at any time, while IsWindow can still be asked
// about a handle.
class NotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCountedNotification::gDeleted = 0;
        ASSERT_TRUE(page.CreatePage());
        ::SetForegroundWindow(page);
        uitest::PumpFor(20);
    }

    void TearDown() override
    {
        // Popups a test left open are destroyed here, before the page that owns them; the ones
        // that closed during the test are passed over.
        for (HWND hWnd : shown)
            if (::IsWindow(hWnd))
                ::DestroyWindow(hWnd);
        uitest::PumpFor(10);
        if (page.m_hWnd != NULL)
            page.DestroyWindow();
    }

    // A new popup shown over the page; its window, or NULL.
    HWND ShowPopup(LPCTSTR text, UINT nIconType)
    {
        CCountedNotification* pDlg = new CCountedNotification;
        // Once Show succeeds, the popup looks after its own lifetime. When it fails, the object
        // still belongs to this method, which has to delete it.
        if (!pDlg->Show(text, nIconType, &page))
        {
            delete pDlg;
            return NULL;
        }
        // The handle is read before any messages run, because a popup closed during the pump would
        // take pDlg with it.
        HWND hWnd = pDlg->m_hWnd;
        shown.push_back(hWnd);
        uitest::PumpFor(50);
        return hWnd;
    }

    CPageWindow page;
    std::vector<HWND> shown;
};

TEST_F(NotificationTest, AOneWordMessageGetsTheSmallestPopup)
{
    HWND hWnd = ShowPopup(L"Ok", MB_ICONASTERISK);
    ASSERT_TRUE(hWnd != NULL);
    CRect rect;
    ::GetWindowRect(hWnd, &rect);
    int nSide = ScaleX(86);
    // The top and the height are scaled separately and then added, since scaling the sum of 166
    // could round to another pixel.
    EXPECT_EQ(uitest::RectText(CRect((ScaleX(240) - nSide) / 2, ScaleY(80), (ScaleX(240) - nSide) / 2 + nSide, ScaleY(80) + ScaleY(86))),
              uitest::RectText(rect));
    if (GetScreenDpiX() == 96)
    {
        // Without scaling the numbers are (240 - 86) / 2 = 77, 77 + 86 = 163 and 80 + 86 = 166.
        // Written out, they also catch a mistake in ScaleX or ScaleY, which the comparison above
        // would make on both sides.
        EXPECT_EQ("(77, 80, 163, 166)", uitest::RectText(rect));
    }

    DWORD style = (DWORD)::GetWindowLong(hWnd, GWL_STYLE);
    // WS_CHILD is in the mask but not in the expected value, so the comparison also fails for a
    // child window.
    EXPECT_EQ((DWORD)(WS_POPUP | WS_VISIBLE | WS_CAPTION), style & (WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_CHILD));
    EXPECT_EQ(page.m_hWnd, ::GetWindow(hWnd, GW_OWNER));
    WCHAR title[64] = L"?";
    ::GetWindowText(hWnd, title, 64);
    EXPECT_STREQ(AfxGetAppName(), title);
    EXPECT_EQ((DWORD)SHDB_SHOW, CeGetDoneButtonState(hWnd));

    // The information icon at (9, 9), the text from (55, 10) on.
    CClientPixels pixels;
    ASSERT_TRUE(pixels.Print(hWnd));
    EXPECT_EQ(0, IconDifferences(pixels, 3));
    CRect client(0, 0, pixels.Width(), pixels.Height());
    // The search starts at 9 + 32 = 41 units, right of the icon, so dark pixels of the icon cannot
    // pass for text.
    CRect text = pixels.FindColor(RGB(0, 0, 0), 60,
                                  CRect(ScaleX(9) + ScaleX(32), 0, client.right, client.bottom));
    ASSERT_FALSE(text.IsRectEmpty());
    EXPECT_GE(text.left, ScaleX(55));
    // Three units of room, because a letter's ink may begin a little to the right of where the
    // text starts.
    EXPECT_LE(text.left, ScaleX(55) + ScaleX(3));
    EXPECT_GE(text.top, ScaleY(10));
    EXPECT_LE(text.bottom, client.bottom);
}

TEST_F(NotificationTest, ALongMessageWrapsAndThePopupGrowsDownward)
{
    HWND hWnd = ShowPopup(L"The server could not register the delivery of this package. Try again when "
                          L"the connection is back.", MB_ICONHAND);
    ASSERT_TRUE(hWnd != NULL);
    CRect rect;
    ::GetWindowRect(hWnd, &rect);
    EXPECT_EQ(ScaleY(80), rect.top);
    EXPECT_GT(rect.Height(), ScaleY(86));
    EXPECT_LE(rect.Width(), ScaleX(205));
    EXPECT_GT(rect.Width(), ScaleX(86));
    // The popup is centred for the width it ended up with. At 96 dpi a popup 205 wide would start
    // at (240 - 205) / 2 = 17.
    EXPECT_EQ((ScaleX(240) - rect.Width()) / 2, rect.left);

    CClientPixels pixels;
    ASSERT_TRUE(pixels.Print(hWnd));
    EXPECT_EQ(0, IconDifferences(pixels, 0));
    CRect text = pixels.FindColor(RGB(0, 0, 0), 60,
                                  CRect(ScaleX(41), 0, pixels.Width(), pixels.Height()));
    ASSERT_FALSE(text.IsRectEmpty());
    EXPECT_LE(text.Width(), ScaleX(140));
    EXPECT_GT(text.Height(), ScaleY(40)) << "several lines";
    EXPECT_LT(text.bottom, pixels.Height()) << "nothing cut off at the bottom";
    EXPECT_LT(text.right, pixels.Width()) << "nothing cut off at the right";
}

TEST_F(NotificationTest, TheIconFollowsTheIconType)
{
    // The last three types are not icon types as they stand: 0, 17 (0x11, the hand's 0x10 with one
    // more bit) and 0x1000. They must all give index 0, the hand's.
    struct Case
    {
        UINT nType;
        int nIndex;
    } cases[] = { { MB_ICONHAND, 0 }, { MB_ICONQUESTION, 1 }, { MB_ICONEXCLAMATION, 2 },
                  { MB_ICONASTERISK, 3 }, { 0, 0 }, { 17, 0 }, { 0x1000, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nType);
        // The mapping is checked apart from the picture, so a failure tells whether the index or
        // the drawing is wrong.
        EXPECT_EQ(c.nIndex, CNotificationDlg::GetIconIndex(c.nType));
        HWND hWnd = ShowPopup(L"Icon", c.nType);
        ASSERT_TRUE(hWnd != NULL);
        CClientPixels pixels;
        ASSERT_TRUE(pixels.Print(hWnd));
        EXPECT_EQ(0, IconDifferences(pixels, c.nIndex));
        ::SendMessage(hWnd, WM_LBUTTONUP, 0, 0);
    }
    // A popup that was given no type starts with the exclamation mark, although an unknown type
    // maps to the hand. This one is never shown, so it can live on the stack despite the class
    // deleting itself on closing.
    CNotificationDlg dlg;
    EXPECT_EQ((UINT)MB_ICONEXCLAMATION, dlg.GetIconType());
}

TEST_F(NotificationTest, AnEmptyMessageShowsNothing)
{
    int nWindows = uitest::CountThreadWindows();
    // The cast gives both elements one type; a bare NULL is an integer, and the list's type could
    // not be deduced from it and a string.
    for (LPCTSTR text : { (LPCTSTR)NULL, L"" })
    {
        CCountedNotification* pDlg = new CCountedNotification;
        EXPECT_FALSE(pDlg->Show(text, MB_ICONHAND, &page));
        EXPECT_EQ(NULL, pDlg->m_hWnd);
        EXPECT_TRUE(pDlg->GetText().IsEmpty());
        // Read before the delete below, whose destructor counts too. A 1 here would mean that a
        // failed Show had deleted an object the caller still holds.
        EXPECT_EQ(0, CCountedNotification::gDeleted) << "the object is still the caller's";
        delete pDlg;
        // The delete has just counted 1, and the next pass expects to start from 0.
        CCountedNotification::gDeleted = 0;
    }
    EXPECT_EQ(nWindows, uitest::CountThreadWindows());
}

// A tap anywhere, the Done button and the back key close it; the object goes with it.
TEST_F(NotificationTest, ClosesAndDeletesItself)
{
    // The values index names below and bound the loop, so a new way to close needs an entry in
    // both lists, at the same place.
    enum { tapMessage, realTap, done, back, escapeKey };
    static const char* names[] = { "tap message", "real tap", "Done", "back (IDCANCEL)", "Escape key" };
    for (int how = tapMessage; how <= escapeKey; how++)
    {
        SCOPED_TRACE(names[how]);
        CCountedNotification::gDeleted = 0;
        HWND hWnd = ShowPopup(L"Close me", MB_ICONEXCLAMATION);
        ASSERT_TRUE(hWnd != NULL);
        CRect rect;
        ::GetClientRect(hWnd, &rect);
        switch (how)
        {
        // Two pixels in from the bottom right corner, to show that the tap need not hit the icon
        // or the text.
        case tapMessage:
            ::SendMessage(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(rect.right - 2, rect.bottom - 2));
            break;
        case realTap:
        {
            // The middle of the client area, turned into screen coordinates for SendMouseAt.
            // Unlike the sent message above, this tap has to find the popup by its position.
            POINT pt = { rect.right / 2, rect.bottom / 2 };
            ::ClientToScreen(hWnd, &pt);
            EXPECT_TRUE(uitest::SendMouseAt(pt, MOUSEEVENTF_LEFTDOWN));
            EXPECT_TRUE(uitest::SendMouseAt(pt, MOUSEEVENTF_LEFTUP));
            break;
        }
        case done:
            ::SendMessage(hWnd, WM_COMMAND, IDOK, 0);
            break;
        case back:
            ::SendMessage(hWnd, WM_COMMAND, IDCANCEL, 0);
            break;
        case escapeKey:
        {
            ::SetForegroundWindow(hWnd);
            ::SetFocus(hWnd);
            // Both key events go in with one call, so no other input can come between press and
            // release. They reach whichever window has the focus, hence the two calls above.
            INPUT inputs[2];
            ZeroMemory(inputs, sizeof(inputs));
            inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
            inputs[0].ki.wVk = inputs[1].ki.wVk = VK_ESCAPE;
            inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
            EXPECT_EQ(2u, ::SendInput(2, inputs, sizeof(INPUT)));
            break;
        }
        }
        // The mouse and the keyboard act through the message queue, so the popup may still exist
        // here. The wait can also end without success, which is why the window is checked again
        // after it.
        uitest::PumpUntil([&] { return !::IsWindow(hWnd); });
        EXPECT_FALSE(::IsWindow(hWnd));
        // Exactly one: 0 would be an object left behind, 2 an object deleted twice.
        EXPECT_EQ(1, CCountedNotification::gDeleted);
    }
}

// The caption's Done button as the device has it: at the caption's right end, drawn, and
// closing the popup when the pen is lifted on it, not when the pen slides off it first.
TEST_F(NotificationTest, TheCaptionsDoneButtonClosesThePopupWhenTheTapEndsOnIt)
{
    HWND hWnd = ShowPopup(L"Registration sent", MB_ICONASTERISK);
    ASSERT_TRUE(hWnd != NULL);
    CRect window, done, inWindow;
    ::GetWindowRect(hWnd, &window);
    ASSERT_TRUE(CeGetDoneButtonRect(hWnd, &done));
    CPoint clientTop(0, 0);
    ::ClientToScreen(hWnd, &clientTop);
    // The button equals its own intersection with the window just when no part of it sticks out.
    inWindow.IntersectRect(&done, &window);
    EXPECT_EQ(uitest::RectText(done), uitest::RectText(inWindow));
    EXPECT_LE(done.bottom, clientTop.y);
    EXPECT_GT(done.left, window.CenterPoint().x);
    // The hit test takes screen coordinates, which is what CeGetDoneButtonRect gave.
    EXPECT_EQ(HTCLOSE, ::SendMessage(hWnd, WM_NCHITTEST, 0, MAKELPARAM(done.CenterPoint().x, done.CenterPoint().y)));
    // Something stands out from the caption there, as the window itself shows it (the screen
    // may be covered by other programs' windows).
    ::RedrawWindow(hWnd, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    // This name hides the fixture's list of popups until the end of the test; ShowPopup goes on
    // filling that list.
    dlgtest::CScreenPixels shown;
    ASSERT_TRUE(shown.GrabWindow(hWnd));
    // The caption's colour is taken one pixel above the button. More than a third of the button's
    // pixels must differ from it clearly: for a button of 20 x 15 that is more than 100.
    COLORREF caption = shown.At(done.CenterPoint().x, done.top - 1);
    int differ = 0;
    for (int y = done.top; y < done.bottom; y++)
        for (int x = done.left; x < done.right; x++)
            differ += CClientPixels::IsNear(shown.At(x, y), caption, 60) ? 0 : 1;
    EXPECT_GT(differ, done.Width() * done.Height() / 3);
    if (dlgtest::OnDeviceScreen())
        dlgtest::SaveShot(L"notification_done", [&](const ScreenImage& shot) { return dlgtest::ShowsInk(shot, done); });

    // Pressed on the button, slid off along the caption and lifted there: nothing.
    auto inputDone = [&] {
        // The high word of GetQueueStatus tells what is waiting in the queue now. Both halves are
        // needed: the capture is also free before the press has been handled, and an empty queue
        // alone does not show that the popup has let go of the mouse.
        return ::GetCapture() != hWnd && !(HIWORD(::GetQueueStatus(QS_INPUT | QS_POSTMESSAGE)) & (QS_INPUT | QS_POSTMESSAGE));
    };
    // The second point is on the same row but near the window's left edge, so it is still on the
    // caption and clear of the button.
    CPoint on = done.CenterPoint(), off(window.left + ScaleX(4), done.CenterPoint().y);
    EXPECT_TRUE(uitest::SendMouseAt(on, MOUSEEVENTF_LEFTDOWN));
    // No button flag: the pen moves while it stays down.
    EXPECT_TRUE(uitest::SendMouseAt(off, 0));
    EXPECT_TRUE(uitest::SendMouseAt(off, MOUSEEVENTF_LEFTUP));
    EXPECT_TRUE(uitest::PumpUntil(inputDone));
    EXPECT_TRUE(::IsWindow(hWnd));
    EXPECT_EQ(0, CCountedNotification::gDeleted);

    // Tapped: the popup closes and takes itself away.
    EXPECT_TRUE(uitest::SendMouseAt(on, MOUSEEVENTF_LEFTDOWN));
    EXPECT_TRUE(uitest::SendMouseAt(on, MOUSEEVENTF_LEFTUP));
    EXPECT_TRUE(uitest::PumpUntil([&] { return !::IsWindow(hWnd); }));
    EXPECT_EQ(1, CCountedNotification::gDeleted);

    // Without the button the caption is all caption.
    HWND hOther = ShowPopup(L"Registration sent", MB_ICONASTERISK);
    ASSERT_TRUE(hOther != NULL);
    EXPECT_TRUE(SHDoneButton(hOther, SHDB_HIDE));
    EXPECT_FALSE(CeGetDoneButtonRect(hOther, &done));
    // The second popup has the same text and so the same size and place. The point that was the
    // first one's button now has to be plain caption.
    EXPECT_EQ(HTCAPTION, ::SendMessage(hOther, WM_NCHITTEST, 0, MAKELPARAM(on.x, on.y)));
}

TEST_F(NotificationTest, AnotherMessageStandsOnTopAndEachGoesAlone)
{
    HWND hFirst = ShowPopup(L"The first of two messages", MB_ICONHAND);
    HWND hSecond = ShowPopup(L"The second of two messages", MB_ICONASTERISK);
    ASSERT_TRUE(hFirst != NULL && hSecond != NULL);
    CRect first, second;
    ::GetWindowRect(hFirst, &first);
    ::GetWindowRect(hSecond, &second);
    EXPECT_EQ(first.top, second.top);
    // Both popups are centred and start at the same height, so this point, two pixels below the
    // top, lies in both. The window found there is the upper one.
    EXPECT_EQ(hSecond, ::WindowFromPoint(CPoint(first.CenterPoint().x, first.top + 2)));

    ::SendMessage(hSecond, WM_LBUTTONUP, 0, 0);
    uitest::PumpFor(20);
    EXPECT_FALSE(::IsWindow(hSecond));
    EXPECT_TRUE(::IsWindowVisible(hFirst));
    EXPECT_EQ(1, CCountedNotification::gDeleted);

    // The input panel's setting change leaves it where it is.
    ::MoveWindow(hFirst, first.left + 5, first.top + 5, first.Width(), first.Height(), TRUE);
    ::SendMessage(hFirst, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    uitest::PumpFor(20);
    CRect after;
    ::GetWindowRect(hFirst, &after);
    // The move took the popup 5 pixels away from its centred place, so a popup that placed itself
    // anew on the setting change would be seen to jump back.
    EXPECT_EQ(first.left + 5, after.left);
    EXPECT_EQ(first.Height(), after.Height());
}

TEST_F(NotificationTest, DeletingAShownPopupClosesIt)
{
    // Made without ShowPopup, because the test needs the pointer. The destructor has to close the
    // window, and the window's end must not delete the object a second time: the count stays at 1.
    CCountedNotification* pDlg = new CCountedNotification;
    ASSERT_TRUE(pDlg->Show(L"Going", MB_ICONHAND, &page));
    HWND hWnd = pDlg->m_hWnd;
    uitest::PumpFor(20);
    delete pDlg;
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(1, CCountedNotification::gDeleted);
}

TEST_F(NotificationTest, LeavesNoWindowsOrGdiObjectsBehind)
{
    auto round = [this]() {
        HWND hWnd = ShowPopup(L"A message that takes more than one line in the popup", MB_ICONEXCLAMATION);
        CClientPixels pixels;
        // Printing makes the popup draw itself, so objects created for drawing enter the count as
        // well.
        pixels.Print(hWnd);
        ::SendMessage(hWnd, WM_LBUTTONUP, 0, 0);
        uitest::PumpFor(5);
    };
    // One round goes before the counting, so that things made once and kept, such as cached fonts,
    // do not look like leaks.
    round();
    int nWindows = uitest::CountThreadWindows();
    long nGdi = uitest::GdiObjectsInUse();
    for (int i = 0; i < 30; i++)
        round();
    EXPECT_EQ(nWindows, uitest::CountThreadWindows());
    // The margin of 10 allows for some movement, yet a single object lost per popup would add 30.
    EXPECT_NEAR(nGdi, uitest::GdiObjectsInUse(), 10);
    // The first round and the 30 counted ones.
    EXPECT_EQ(31, CCountedNotification::gDeleted);
}

// A page with a popup over it, as a person sees it.
TEST_F(NotificationTest, ScreenshotOverAPage)
{
    CCustomButton buttons[3];
    static LPCTSTR texts[] = { L"Deliver", L"Pick up", L"Route" };
    for (int i = 0; i < 3; i++)
    {
        // The buttons are 32 high and 38 apart: 200 to 232, 238 to 270 and 276 to 308, all within
        // the page's 320.
        CRect rect(ScaleX(10), ScaleY(200 + 38 * i), ScaleX(230), ScaleY(232 + 38 * i));
        ASSERT_TRUE(buttons[i].Create(texts[i], WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, rect, &page, 400 + i));
        buttons[i].SetFont(GetCachedFont(16, FW_BOLD, FALSE, FALSE));
    }
    struct Shot
    {
        LPCTSTR text;
        UINT nType;
        LPCWSTR name;
    } shots[] = {
        { L"Sent", MB_ICONASTERISK, L"notification_short" },
        { L"The server refused the registration: the package number is unknown.", MB_ICONHAND, L"notification_long" },
    };
    for (const Shot& shot : shots)
    {
        HWND hWnd = ShowPopup(shot.text, shot.nType);
        ASSERT_TRUE(hWnd != NULL);
        page.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
        ::RedrawWindow(hWnd, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_FRAME);
        uitest::PumpFor(100);
        // The resolution is part of the name, as in notification_short_96dpi.png, so runs on
        // different screens keep their own pictures.
        std::wstring name = std::wstring(shot.name) + L"_" + std::to_wstring(GetScreenDpiX()) + L"dpi.png";
        // The popup shows over the page, with its icon and text.
        CRect popup;
        ::GetWindowRect(hWnd, &popup);
        // The picture is accepted when the popup's part of it has more than two colours; a blank
        // popup, or one with nothing but text on a plain ground, would not reach that.
        EXPECT_TRUE(SaveWindowPngWhen(page, GetTestOutputPath(name.c_str()).c_str(), [&](const ScreenImage& picture) {
            RECT area = picture.FromScreen(popup);
            return picture.CountColours(&area) > 2;
        })) << CStringA(name.c_str()).GetString();
        ::SendMessage(hWnd, WM_LBUTTONUP, 0, 0);
    }
}

} // namespace
