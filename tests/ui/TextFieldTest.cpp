/*
 * Drives real text field, info popup and scroll bar windows with sent messages, then checks their
 * geometry, pixels, focus, reported commands and lifetime. The tests share one visible frame,
 * which is the parent of the fields and scroll bars and logs the commands they report; that log is
 * cleared before each test and leftover popups are closed after it. Effects that may arrive
 * through the message queue are checked only after pumping it, since nothing else dispatches
 * messages here. Popups are allocated with new and never deleted by the tests, because they delete
 * themselves on closing.
 */
#include <gtest/gtest.h>
#include "ui/VKOTextField.h"
#include "ui/VKOInfoPopup.h"
#include "ui/VKOScrollBar.h"
#include "ui/StyleManager.h"
#include "ui/FontCache.h"
#include "ui/Dpi.h"
#include "afxwin.h"
#include <functional>
#include <vector>

namespace
{

// Dispatches everything queued before it first asks done, so even a zero timeout handles the
// messages already waiting. TRUE means the condition held, FALSE that the time ran out first.
BOOL PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (done())
            return TRUE;
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from
        // 0xFFFFFFF0 to 0x10 is 32 ms.
        if (GetTickCount() - start > timeoutMs)
            return FALSE;
        // Sleeps until input arrives, but for 10 ms at most, so that the condition and the timeout
        // are still tested when no message comes.
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
}

// The condition never holds, so this runs the loop for the whole time given. It suits checks that
// something does not happen, where there is no event to wait for.
void Pump(DWORD ms = 60)
{
    PumpUntil([] { return false; }, ms);
}

// A visible top-level window that records the WM_COMMAND messages its controls send.
class CRecordingFrame : public CWnd
{
public:
    // Raw wParam values: the control id in the low word, the notification code in the high word.
    // Comparing one with a bare id such as 321 therefore also requires a code of 0.
    std::vector<WPARAM> commands;

    BOOL CreateFrame()
    {
        int cx = ScaleX(240), cy = ScaleY(320);
        // A popup style without caption or border, placed at 0,0, makes client and screen
        // coordinates coincide. The brush is a system colour index plus one, the form a window
        // class expects.
        return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1)),
                        L"frame", WS_POPUP | WS_VISIBLE, 0, 0, cx, cy, NULL, NULL);
    }

protected:
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam)
    {
        // The controls are expected to send no window handle, so the id in wParam is all that
        // tells the sender.
        EXPECT_EQ(0, lParam);
        commands.push_back(wParam);
        return TRUE;
    }
};

// The info popups of this thread that are showing.
std::vector<CVKOInfoPopup*> FindPopups()
{
    std::vector<CVKOInfoPopup*> popups;
    // A lambda without captures is needed to convert to the callback type, so the result vector
    // travels through the LPARAM.
    EnumThreadWindows(GetCurrentThreadId(), [](HWND hwnd, LPARAM lp) -> BOOL {
        // The permanent lookup gives NULL for windows that no CWnd object owns, instead of making
        // a temporary wrapper, so only real popup objects reach the class check.
        CWnd* pWnd = CWnd::FromHandlePermanent(hwnd);
        if (pWnd != NULL && pWnd->IsKindOf(RUNTIME_CLASS(CVKOInfoPopup)) && IsWindowVisible(hwnd))
            ((std::vector<CVKOInfoPopup*>*)lp)->push_back((CVKOInfoPopup*)pWnd);
        return TRUE;
    }, (LPARAM)&popups);
    return popups;
}

void CloseAllPopups()
{
    // The list is complete before the first popup closes. Closing deletes the object, so a pointer
    // must not be used after its message was sent.
    for (CVKOInfoPopup* pPopup : FindPopups())
        pPopup->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    Pump(30);
}

// Whether some pixel of the window's client area is clearly blue. Read through the window's
// own DC (its surface), not the screen: other test programs may cover it there.
bool ShowsBlue(CWnd* pWnd)
{
    CRect rect;
    pWnd->GetClientRect(&rect);
    HDC hdc = GetDC(pWnd->m_hWnd);
    bool found = false;
    // Both loop conditions test found, so one hit ends the whole scan and control still reaches
    // ReleaseDC.
    for (int y = rect.top; y < rect.bottom && !found; y++)
        for (int x = rect.left; x < rect.right && !found; x++)
        {
            COLORREF c = GetPixel(hdc, x, y);
            // Pure blue (0, 0, 255) passes; white and grey fail on red and green. A pixel that
            // cannot be read comes back as CLR_INVALID, whose red byte is 255, so it never counts
            // as blue.
            found = GetBValue(c) > 150 && GetRValue(c) < 90 && GetGValue(c) < 90;
        }
    ReleaseDC(pWnd->m_hWnd, hdc);
    return found;
}

// A rectangle given in 96-dpi units, in device pixels.
CRect Scaled(int left, int top, int right, int bottom)
{
    return CRect(ScaleX(left), ScaleY(top), ScaleX(right), ScaleY(bottom));
}

// Holds no line breaks of its own, so any wrapping comes from the width of the control that shows
// it.
const wchar_t kLongText[] =
    L"A label far too long for its row, so that it wraps to several lines which do not fit";

// One frame for the whole suite: under Wine without a window manager, every top-level
// window that was shown takes two seconds to go away.
class TextFieldTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pFrame = new CRecordingFrame;
        ASSERT_TRUE(s_pFrame->CreateFrame());
    }
    static void TearDownTestSuite()
    {
        // A plain CWnd does not delete itself when its window goes, so the window is destroyed
        // first and the object freed afterwards.
        s_pFrame->DestroyWindow();
        delete s_pFrame;
        s_pFrame = NULL;
    }
    void SetUp() override
    {
        // Commands from the test before would spoil comparisons of the whole list. The frame comes
        // to the foreground because several tests then check which window has the focus.
        s_pFrame->commands.clear();
        s_pFrame->SetForegroundWindow();
        Pump(20);
    }
    void TearDown() override
    {
        // Runs after the test body, when its local fields are already destroyed. A popup left
        // open, as in the truncated label test, would otherwise turn up in the next test's
        // FindPopups.
        CloseAllPopups();
        Pump(20);
    }

    static CRecordingFrame* s_pFrame;
    // Bound anew for each test's fixture object, which is built after SetUpTestSuite has set the
    // pointer.
    CRecordingFrame& frame = *s_pFrame;
    // Comes from the font cache, so the tests select it and hand it on but never delete it. The
    // negative height asks for a character height of 12 rather than a cell height.
    HFONT font = (HFONT)GetCachedFont(-12, 400, FALSE, FALSE)->GetSafeHandle();
};

CRecordingFrame* TextFieldTest::s_pFrame = NULL;

}

TEST_F(TextFieldTest, EmptyTextShowsADashAndNoPopup)
{
    CVKOTextField field;
    ASSERT_TRUE(field.Create(L"", WS_VISIBLE, Scaled(10, 10, 100, 30), &frame, 0));
    CString text;
    field.GetWindowText(text);
    EXPECT_EQ(CString(L"-"), text);
    WCHAR className[32] = {};
    GetClassNameW(field.m_hWnd, className, 32);
    EXPECT_STREQ(L"VKOTEXT", className);
    // Only WS_VISIBLE was passed, so Create has to add the child style itself.
    EXPECT_TRUE(field.GetStyle() & WS_CHILD);

    field.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    field.ShowFullText();
    // Gives a popup opened through a queued message time to appear; without this the check for
    // none could pass too early.
    Pump();
    EXPECT_TRUE(FindPopups().empty());
    EXPECT_TRUE(frame.commands.empty());   // no id: nothing to report
    // The tap still moves the focus to the field although there was nothing to show.
    EXPECT_EQ(field.m_hWnd, GetFocus());
}

TEST_F(TextFieldTest, StyleBitsAndAlignmentShapeTheFormat)
{
    struct Case { DWORD style; UINT added; };
    const Case cases[] = {
        { 0, 0 }, { 1, DT_CENTER }, { 2, DT_RIGHT }, { 4, DT_VCENTER }, { 8, DT_BOTTOM },
        { 1 | 4, DT_CENTER | DT_VCENTER },
    };
    for (const Case& c : cases)
    {
        CVKOTextField field;
        ASSERT_TRUE(field.Create(L"x", WS_VISIBLE | c.style, Scaled(0, 0, 50, 20), &frame, 0));
        // The low style bits are added to a fixed base of 0x8810. Style 1 | 4, for example, must
        // give 0x8815, centred both ways.
        EXPECT_EQ((UINT)(DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS) | c.added, field.GetFormat()) << c.style;
    }

    // This field never gets a window: the format must be available, and the alignment changeable,
    // before Create.
    CVKOTextField field;
    EXPECT_EQ(0x8810u, field.GetFormat());
    field.SetAlignment(1);
    EXPECT_EQ(0x8810u | DT_CENTER, field.GetFormat());
    field.SetAlignment(2);
    // The new alignment replaces the old one. After 1 and then 2 the format is 0x8812; merely
    // adding bits would leave 0x8813.
    EXPECT_EQ(0x8810u | DT_RIGHT, field.GetFormat());
    field.SetAlignment(0);
    EXPECT_EQ(0x8810u, field.GetFormat());
}

TEST_F(TextFieldTest, TruncatedLabelIsBlueAndATapShowsItWhole)
{
    CVKOTextField field;
    field.SetTextFont(font);
    ASSERT_TRUE(field.Create(kLongText, WS_VISIBLE, Scaled(10, 40, 130, 56), &frame, 0));
    // Paints at once instead of waiting for the queue, so the state and the pixels are read after
    // a real paint.
    field.UpdateWindow();
    Pump();
    EXPECT_TRUE(field.IsTruncated());
    EXPECT_TRUE(ShowsBlue(&field));

    field.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    field.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // The popup need not be open when the tap returns, so this waits for it. It is an ASSERT
    // because popups[0] is used below.
    ASSERT_TRUE(PumpUntil([] { return !FindPopups().empty(); }));
    std::vector<CVKOInfoPopup*> popups = FindPopups();
    ASSERT_EQ(1u, popups.size());
    CVKOInfoPopup* pPopup = popups[0];
    EXPECT_EQ(CString(kLongText), pPopup->GetText());
    // This field was given no popup timeout, so this is the default of 10 seconds.
    EXPECT_EQ(10000, pPopup->GetTimeout());
    EXPECT_TRUE(pPopup->GetExStyle() & WS_EX_TOPMOST);
    EXPECT_TRUE(pPopup->GetStyle() & WS_BORDER);

    CRect fieldRect, popupRect;
    field.GetWindowRect(&fieldRect);
    Pump();
    pPopup->GetWindowRect(&popupRect);
    // The expected left edge is 5 device pixels, unscaled, and not the field's own left edge at
    // ScaleX(10). Vertically the popup touches the field's lower edge.
    EXPECT_EQ(5, popupRect.left);
    EXPECT_EQ(fieldRect.bottom, popupRect.top);
    // Wider than the maximum: wrapped at the maximum width.
    EXPECT_EQ(CVKOInfoPopup::GetMaxWidth() + ScaleX(3), popupRect.Width());
    EXPECT_GT(popupRect.Height(), ScaleY(20));

    // The field took the focus before the popup opened: the popup has it now, and stays.
    EXPECT_EQ(pPopup->m_hWnd, GetFocus());
    // A popup closes by default when it loses the focus, so if the field took it back during this
    // time the count would drop to 0.
    Pump(100);
    EXPECT_EQ(1u, FindPopups().size());
}

TEST_F(TextFieldTest, TextThatFitsIsNeitherBlueNorTruncated)
{
    CVKOTextField field;
    field.SetTextFont(font);
    ASSERT_TRUE(field.Create(L"Short", WS_VISIBLE, Scaled(10, 40, 130, 70), &frame, 0));
    field.UpdateWindow();
    Pump();
    EXPECT_FALSE(field.IsTruncated());
    EXPECT_FALSE(ShowsBlue(&field));
    field.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    Pump();
    EXPECT_TRUE(FindPopups().empty());

    // Multi-line: wrapped, not cut, however tall.
    CVKOTextField multi;
    multi.SetTextFont(font);
    // Text, width and height match those of the truncated label above; this setting alone must
    // turn off the cut.
    multi.SetMultiLine(TRUE);
    ASSERT_TRUE(multi.Create(kLongText, WS_VISIBLE, Scaled(10, 80, 130, 96), &frame, 0));
    multi.UpdateWindow();
    EXPECT_FALSE(multi.IsTruncated());

    // Keep-colour: cut to one line, but neither blue nor a popup.
    CVKOTextField kept;
    kept.SetTextFont(font);
    kept.SetKeepColor(TRUE);
    ASSERT_TRUE(kept.Create(kLongText, WS_VISIBLE, Scaled(10, 100, 130, 116), &frame, 0));
    kept.UpdateWindow();
    Pump();
    EXPECT_FALSE(kept.IsTruncated());
    EXPECT_FALSE(ShowsBlue(&kept));

    // A full text of its own always makes a one-line summary whose tap shows it.
    CVKOTextField summary;
    summary.SetTextFont(font);
    // "Story" would fit its row, so it is the separate full text that makes the field count as
    // truncated and supplies the popup's contents.
    summary.SetFullText(L"The whole story");
    summary.SetPopupTimeout(3000);
    ASSERT_TRUE(summary.Create(L"Story", WS_VISIBLE, Scaled(10, 120, 130, 150), &frame, 0));
    summary.UpdateWindow();
    EXPECT_TRUE(summary.IsTruncated());
    summary.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ASSERT_TRUE(PumpUntil([] { return !FindPopups().empty(); }));
    EXPECT_EQ(CString(L"The whole story"), FindPopups()[0]->GetText());
    EXPECT_EQ(3000, FindPopups()[0]->GetTimeout());
}

TEST_F(TextFieldTest, LinkReportsTapsAndEnterToItsParent)
{
    CVKOTextField link;
    link.SetTextFont(font);
    // The nonzero id makes this field report. The empty field earlier had id 0, and its tap sent
    // no command.
    ASSERT_TRUE(link.Create(L"Details", WS_VISIBLE | WS_TABSTOP, Scaled(10, 10, 120, 30), &frame, 321));
    link.UpdateWindow();
    Pump();
    EXPECT_TRUE(ShowsBlue(&link));   // drawn as a link

    link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    Pump();
    EXPECT_EQ((std::vector<WPARAM>{ 321 }), frame.commands);
    EXPECT_EQ(link.m_hWnd, GetFocus());

    // Only Enter may add a second entry; if the letter counted too, the list would hold three.
    link.SendMessage(WM_CHAR, 'a', 0);
    link.SendMessage(WM_CHAR, VK_RETURN, 0);
    Pump();
    EXPECT_EQ((std::vector<WPARAM>{ 321, 321 }), frame.commands);

    // With a border it is a plain label: its own colours, still reporting.
    CVKOTextField framed;
    framed.SetTextFont(font);
    // Differs from the link above mainly by its border, which takes away the link colour but not
    // the report of a tap.
    ASSERT_TRUE(framed.Create(L"Framed", WS_VISIBLE | WS_BORDER, Scaled(10, 40, 120, 70), &frame, 322));
    framed.UpdateWindow();
    Pump();
    EXPECT_FALSE(ShowsBlue(&framed));
    framed.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    Pump();
    EXPECT_EQ(322u, frame.commands.back());
}

TEST_F(TextFieldTest, IdealSizeIsTheMeasuredTextOneRowHigher)
{
    CVKOTextField unmade;
    // Without a window there is nothing to measure in, so the size is zero rather than an error.
    EXPECT_EQ(CSize(0, 0), unmade.GetIdealSize());

    CVKOTextField field;
    field.SetTextFont(font);
    ASSERT_TRUE(field.Create(kLongText, WS_VISIBLE, Scaled(0, 0, 100, 20), &frame, 0));
    HDC hdc = GetDC(field.m_hWnd);
    HGDIOBJ old = SelectObject(hdc, font);
    RECT expected;
    field.GetClientRect(&expected);
    // DT_CALCRECT draws nothing. It takes the client width as the wrapping width and moves the
    // bottom edge down to fit the lines, which gives the reference for the field's own result.
    DrawTextW(hdc, kLongText, -1, &expected, DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS | DT_CALCRECT);
    SelectObject(hdc, old);
    ReleaseDC(field.m_hWnd, hdc);
    CSize ideal = field.GetIdealSize();
    EXPECT_EQ(expected.right - expected.left, ideal.cx);
    // One scaled row is added to the measured height: at 96 dpi, 60 measured pixels become 61.
    EXPECT_EQ(expected.bottom - expected.top + ScaleY(1), ideal.cy);
    EXPECT_GT(ideal.cy, ScaleY(20));   // wrapped to several lines
}

// ---------------------------------------------------------------------------------------
// Info popup

namespace
{

// Counts destructor runs. The tests that read it set it to 0 first, since popups closed in other
// tests add to it as well.
int g_popupsDeleted = 0;

class CCountedPopup : public CVKOInfoPopup
{
public:
    virtual ~CCountedPopup() { g_popupsDeleted++; }
};

}

TEST_F(TextFieldTest, PopupSizesItselfToItsLines)
{
    CCountedPopup* pPopup = new CCountedPopup;
    pPopup->SetTextFont(font);
    pPopup->SetText(L"one\ntwo\nthree");
    ASSERT_TRUE(pPopup->ShowAt(20, 30));
    pPopup->UpdateWindow();
    Pump();

    HDC hdc = GetDC(NULL);
    HGDIOBJ old = SelectObject(hdc, font);
    SIZE extent;
    // This call does not break lines: all 13 characters, the two newlines included, are measured
    // as one row. The popup is expected to be that wide, not just as wide as its longest line.
    GetTextExtentPoint32W(hdc, L"one\ntwo\nthree", 13, &extent);
    SelectObject(hdc, old);
    ReleaseDC(NULL, hdc);

    CRect rect;
    pPopup->GetWindowRect(&rect);
    EXPECT_EQ(20, rect.left);
    EXPECT_EQ(30, rect.top);
    EXPECT_EQ(extent.cx + ScaleX(3), rect.Width());
    // Each newline adds one text height to a base of 20 units. At 96 dpi with a text height of 15
    // that is 20 + 2 * 15 = 50.
    EXPECT_EQ(ScaleY(20) + 2 * extent.cy, rect.Height());
    EXPECT_TRUE(pPopup->GetStyle() & 0x10000);

    // Near the bottom of the screen it moves up to stay on it.
    CCountedPopup* pLow = new CCountedPopup;
    // Showing this popup takes the focus from the first one, which may close and delete itself, so
    // pPopup must not be used from here on.
    pLow->SetTextFont(font);
    pLow->SetText(L"low");
    // Leaves only three pixels below the requested top. On a screen 768 high the request is 765,
    // and the bottom edge must end at exactly 768.
    ASSERT_TRUE(pLow->ShowAt(20, GetSystemMetrics(SM_CYSCREEN) - 3));
    pLow->UpdateWindow();
    Pump();
    pLow->GetWindowRect(&rect);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), rect.bottom);
}

TEST_F(TextFieldTest, PopupClosesOnceAndDeletesItself)
{
    struct Case
    {
        const char* how;
        // A std::function rather than a plain function pointer, because the focus case captures
        // the frame and the other field.
        std::function<void(CVKOInfoPopup*)> close;
    };
    CVKOTextField other;
    ASSERT_TRUE(other.Create(L"other", WS_VISIBLE, Scaled(0, 0, 50, 20), &frame, 0));
    const Case cases[] = {
        { "tap", [](CVKOInfoPopup* p) { p->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0); } },
        { "key", [](CVKOInfoPopup* p) { p->SendMessage(WM_KEYDOWN, 'A', 0); } },
        { "focus", [&](CVKOInfoPopup*) { frame.SetForegroundWindow(); other.SetFocus(); } },
        { "twice", [](CVKOInfoPopup* p) {
              // The first message deletes the object behind p, so the handle is copied while it
              // can still be read.
              HWND h = p->m_hWnd;
              ::SendMessage(h, WM_KEYDOWN, 'A', 0);
              ::SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);   // gone already: nothing
          } },
    };
    // The baselines are taken after the other field exists, so its window does not look like a
    // leak.
    int windowsBefore = AfxGetPermanentWindowCount();
    DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    for (const Case& c : cases)
    {
        g_popupsDeleted = 0;
        CCountedPopup* pPopup = new CCountedPopup;
        pPopup->SetText(L"closing");
        ASSERT_TRUE(pPopup->ShowAt(10, 10)) << c.how;
        // Kept for the checks after closing, when pPopup points to a deleted object.
        HWND hwnd = pPopup->m_hWnd;
        Pump(20);
        ASSERT_TRUE(IsWindow(hwnd)) << c.how;
        EXPECT_EQ(hwnd, GetFocus()) << c.how;   // it takes the focus, to lose it later
        c.close(pPopup);
        Pump(20);
        EXPECT_FALSE(IsWindow(hwnd)) << c.how;
        EXPECT_EQ(1, g_popupsDeleted) << c.how;
        EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hwnd)) << c.how;
    }
    EXPECT_EQ(windowsBefore, AfxGetPermanentWindowCount());
    DWORD userAfter = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    DWORD gdiAfter = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // The slack of two allows for objects the system or the library keeps. Four popups leaking one
    // object each would add four and fail.
    EXPECT_LE(userAfter, userBefore + 2);
    EXPECT_LE(gdiAfter, gdiBefore + 2);
}

TEST_F(TextFieldTest, PopupTimeoutAndFocusRule)
{
    g_popupsDeleted = 0;
    CCountedPopup* pPopup = new CCountedPopup;
    pPopup->SetText(L"brief");
    pPopup->SetTimeout(150);
    ASSERT_TRUE(pPopup->ShowAt(10, 10));
    // The timeout can only take effect while messages are dispatched, so the wait has to pump;
    // sleeping would not do.
    EXPECT_TRUE(PumpUntil([] { return g_popupsDeleted == 1; }));

    // Without close-on-focus-loss it stays when the focus goes elsewhere.
    CVKOTextField other;
    ASSERT_TRUE(other.Create(L"other", WS_VISIBLE, Scaled(0, 0, 50, 20), &frame, 0));
    g_popupsDeleted = 0;
    CCountedPopup* pSticky = new CCountedPopup;
    pSticky->SetText(L"sticky");
    // With a timeout of 0 the popup must outlast all the pumping below, some 360 ms, and end only
    // by the tap.
    pSticky->SetTimeout(0);
    pSticky->SetCloseOnFocusLoss(FALSE);
    ASSERT_TRUE(pSticky->ShowAt(10, 10));
    HWND hwnd = pSticky->m_hWnd;
    Pump();
    frame.SetForegroundWindow();
    other.SetFocus();
    Pump(300);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(0, g_popupsDeleted);
    ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    // Checked without pumping: a tap destroys the window and deletes the object before SendMessage
    // returns.
    EXPECT_EQ(1, g_popupsDeleted);
}

// ---------------------------------------------------------------------------------------
// Scroll bar

namespace
{

class CPositionListener
{
public:
    std::vector<int> positions;
    void OnPosition(WPARAM position) { positions.push_back((int)position); }
};

}

TEST_F(TextFieldTest, ScrollBarThumbFollowsThePen)
{
    // At 96 dpi v is 300, w is 10 and t is 100, the numbers used in the examples below.
    const int v = ScaleY(300);    // the view: content of three views gets a thumb of v / 3
    const int w = ScaleX(10);
    const int t = v / 3;
    CVKOScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE, CRect(ScaleX(200), 0, ScaleX(200) + w, v), &frame, 123));
    CString text;
    bar.GetWindowText(text);
    EXPECT_EQ(CString(L"VKOScrollbar"), text);
    EXPECT_EQ(123, bar.GetDlgCtrlID());

    CPositionListener listener;
    ASSERT_TRUE(bar.m_positionListeners.Subscribe(new CDelegate(&listener, &CPositionListener::OnPosition)));
    bar.SetRange(3 * v);
    EXPECT_EQ(CRect(0, 0, w, t), bar.GetThumbRect());

    auto pen = [&](UINT msg, int y) {
        // The cast to a 16-bit value keeps the sign of y for positions above the bar. Updating at
        // once means each step is painted before the next one or a check follows.
        bar.SendMessage(msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(w / 2, (WORD)(short)y));
        bar.UpdateWindow();
    };
    // Each thumb pixel is (3v - v) / (v - v/3) = 3 content pixels.
    pen(WM_LBUTTONDOWN, 20);            // takes hold of the thumb, moves nothing
    // The press at 20 fixes the distance from the thumb's top to the pen. Moving to 30 then puts
    // the top at 10, and 10 * 3 gives position 30.
    EXPECT_TRUE(listener.positions.empty());
    pen(WM_MOUSEMOVE, 30);              // thumb top 10
    EXPECT_EQ((std::vector<int>{ 30 }), listener.positions);
    pen(WM_MOUSEMOVE, 40);
    EXPECT_EQ(60, listener.positions.back());
    pen(WM_MOUSEMOVE, 3 * v);           // past the end: the thumb stops at the bottom
    // The pen at 900 would put the top at 880, but the track ends at 300 - 100 = 200, and 200 * 3
    // = 600 is the last position.
    EXPECT_EQ(2 * v, listener.positions.back());   // extent - view
    EXPECT_EQ(CRect(0, v - t, w, v), bar.GetThumbRect());
    pen(WM_LBUTTONUP, 3 * v);

    // A tap on the track centres the thumb there.
    pen(WM_LBUTTONDOWN, t);
    // A tap at 100 puts the top at 100 - 50 = 50 and the bottom at 150, which reports position
    // 150. The uneven-looking terms keep the height exactly t when t is odd.
    EXPECT_EQ(CRect(0, t - t / 2, w, 2 * t - t / 2), bar.GetThumbRect());
    EXPECT_EQ(3 * (t - t / 2), listener.positions.back());
    pen(WM_LBUTTONUP, t);

    // A hovering mouse does not move it.
    size_t fired = listener.positions.size();
    // The wParam of 0 says that no button is down, which is what tells hovering from dragging.
    bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(w / 2, v - 5));
    bar.UpdateWindow();
    EXPECT_EQ(fired, listener.positions.size());

    // SetPos places the thumb quietly.
    bar.SetPos(150);
    bar.UpdateWindow();
    // The ratio is used backwards here: position 150 over 3 content pixels per thumb pixel puts
    // the top at 50.
    EXPECT_EQ(CRect(0, 50, w, 50 + t), bar.GetThumbRect());
    EXPECT_EQ(150, bar.GetPos());
    EXPECT_EQ(fired, listener.positions.size());
    bar.SetPos(100000);
    // A position beyond the end is limited to the last one, so the thumb rests on the bottom edge.
    EXPECT_EQ(CRect(0, v - t, w, v), bar.GetThumbRect());

    // The thumb is painted in the scroll thumb's colour.
    Pump();
    CRect thumb = bar.GetThumbRect();
    HDC hdc = GetDC(bar.m_hWnd);
    // Samples the middle of the thumb, away from its edges.
    COLORREF inThumb = GetPixel(hdc, thumb.left + w / 2, thumb.top + t / 2);
    ReleaseDC(bar.m_hWnd, hdc);
    EXPECT_EQ(GetSysColor(COLOR_SCROLLBAR), inThumb);
}

TEST_F(TextFieldTest, ScrollBarThumbSizeLimits)
{
    const int v = ScaleY(150);
    CVKOScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE, CRect(ScaleX(200), 0, ScaleX(210), v), &frame, 123));
    bar.SetRange(1000 * v);   // a tiny share: the smallest thumb
    // In proportion the thumb would be a thousandth of the view, less than a pixel here, so the
    // lower limit of 30 units applies.
    EXPECT_EQ(ScaleY(30), bar.GetThumbRect().Height());

    // Content that fits: no thumb to drag, no positions.
    CVKOScrollBar fits;
    ASSERT_TRUE(fits.Create(WS_VISIBLE, CRect(ScaleX(180), 0, ScaleX(190), v), &frame, 124));
    CPositionListener listener;
    // Subscribed before the range is set, so a position reported by SetRange itself would be
    // caught too.
    fits.m_positionListeners.Subscribe(new CDelegate(&listener, &CPositionListener::OnPosition));
    fits.SetRange(v - 1);
    EXPECT_TRUE(fits.GetThumbRect().IsRectEmpty());
    fits.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, v / 2));
    fits.UpdateWindow();
    fits.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, v / 2));
    EXPECT_TRUE(listener.positions.empty());

    // Just over the view: the thumb fills it and nothing can move.
    fits.SetRange(v + 1);
    // With v at 150 the exact share would be just over 149 pixels, yet the thumb must take all
    // 150. That leaves no travel, and the content-per-pixel ratio used above would have a divisor
    // of zero, so the drag below must report nothing.
    EXPECT_EQ(v, fits.GetThumbRect().Height());
    fits.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 10));
    fits.UpdateWindow();
    fits.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, v - 10));
    fits.UpdateWindow();
    fits.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, v - 10));
    EXPECT_TRUE(listener.positions.empty());
}
