// The owner-drawn buttons as real child windows of a framework window: their look in every
// state (read back from their own painting), their clicks, their images and what they leave
// behind.
#include "ui/CustomButton.h"
#include "ui/AlphaImage.h"
#include "ui/Colors.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/StyleManager.h"
#include "resources/resource.h"
#include "support/Screenshot.h"
#include "PixelTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using uitest::CClientPixels;

namespace
{

// The tests' PNG resource by number: 4 x 2 pixels (resources/test/images.txt).
const UINT IDB_PNG_TEST_PATTERN = 64001;

// Both the click subscriber and the host append these tags to one shared vector, so a test can
// compare the order in which the button's event and the parent's command arrived.
enum Event
{
    eventClick,
    eventCommand
};

// A page-sized top-level window that parents the buttons and records their commands.
class CButtonHost : public CWnd
{
public:
    // The raw message parameters are kept undecoded, because the tests tell one kind of command
    // from another by lParam: the button's window handle or 0.
    struct Command
    {
        WPARAM wParam;
        LPARAM lParam;
    };

    BOOL CreateHost()
    {
        // AfxRegisterWndClass derives the class name from its arguments and returns the existing
        // name when the same class is registered again, so the host of the next test can call this
        // without a clash.
        LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
        // WS_POPUP without caption or border makes the client area as large as the window, so the
        // coordinates of ButtonRect are offsets from the window's corner as well.
        return CreateEx(0, cls, L"buttons", WS_POPUP | WS_VISIBLE, 0, 0, ScaleX(240), ScaleY(320), NULL, NULL);
    }

    // The base class is not called, so the command is neither reflected to the button nor routed
    // on. TRUE marks it as handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam)
    {
        commands.push_back({ wParam, lParam });
        events.push_back(eventCommand);
        return TRUE;
    }

    std::vector<Command> commands;
    // Filled by OnCommand, and also by a CClickTarget that was constructed with a pointer to it.
    std::vector<int> events;
};

// The subscriber of a button's click event.
class CClickTarget
{
public:
    // Without a vector the target records into clicks alone, which is enough for tests that do not
    // compare the event with the command.
    explicit CClickTarget(std::vector<int>* pEvents = NULL) : m_pEvents(pEvents) {}

    // The click is recorded before the optional delete, because that delete destroys the button
    // whose event is still being raised. Nothing after it touches the button.
    void OnClick(WPARAM wParam, LPARAM lParam)
    {
        clicks.push_back({ wParam, lParam });
        if (m_pEvents != NULL)
            m_pEvents->push_back(eventClick);
        if (pDeleteOnClick != NULL)
        {
            // Clearing the pointer afterwards keeps a second click from deleting twice, and lets
            // the test see that the handler ran to its end.
            delete pDeleteOnClick;
            pDeleteOnClick = NULL;
        }
    }

    std::vector<std::pair<WPARAM, LPARAM>> clicks;
    CCustomButton* pDeleteOnClick = NULL;

private:
    // Borrowed: the vector must outlive the target. The tests pass the fixture's host.events,
    // which lives longer than a target local to the test body.
    std::vector<int>* m_pEvents;
};

// A solid, opaque square image of one colour, counting its instances.
class CSolidImage : public CAlphaImage
{
public:
    CSolidImage(int nSize, COLORREF color)
    {
        BITMAPINFO bmi;
        ZeroMemory(&bmi, sizeof(bmi));
        bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
        bmi.bmiHeader.biWidth = nSize;
        bmi.bmiHeader.biHeight = nSize;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        void* pBits = NULL;
        HBITMAP hDib = ::CreateDIBSection(NULL, &bmi, DIB_RGB_COLORS, &pBits, NULL, 0);
        // A 32-bit DIB pixel is 0xAARRGGBB while a COLORREF is 0x00BBGGRR, so red and blue change
        // places. RGB(255, 0, 0), stored as 0x000000FF, becomes 0xFFFF0000. With alpha at 255 the
        // colour is the same whether or not it is read as premultiplied.
        DWORD pixel = 0xFF000000 | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
        // At 32 bits per pixel the rows have no padding, so the square can be filled as one run of
        // nSize * nSize values.
        for (int i = 0; i < nSize * nSize; i++)
            ((DWORD*)pBits)[i] = pixel;
        Attach(hDib);
        ++gLive;
    }
    virtual ~CSolidImage() { --gLive; }
    // Instances on the stack count as well, so the ownership test has to include its own borrowed
    // image in the numbers it expects.
    static int gLive;
};
int CSolidImage::gLive = 0;

// The values index the name table in StateName, so a new state needs its name at the same position
// there.
enum ButtonState
{
    stateNormal,
    stateFocused,
    statePressed,
    stateDisabled
};

// There is no range check: nState must be one of the four ButtonState values.
const char* StateName(int nState)
{
    static const char* names[] = { "normal", "focused", "pressed", "disabled" };
    return names[nState];
}

// The colour that a vertical gradient from first (bottom edge) to second (top edge) has in
// row y of a face nHeight rows high.
COLORREF GradientAt(COLORREF first, COLORREF second, int y, int nHeight)
{
    // Each row is sampled at its centre, (2y + 1) / 2h of the way down. For a face 40 rows high
    // from 0 at the bottom to 41 at the top, row 1 gives 41 - 123 / 80 = 40 and row 38 gives 41 -
    // 3157 / 80 = 2. Integer division drops the fraction, which is one reason the callers allow a
    // small tolerance.
    auto channel = [&](int a, int b) { return b + (a - b) * (2 * y + 1) / (2 * nHeight); };
    return RGB(channel(GetRValue(first), GetRValue(second)), channel(GetGValue(first), GetGValue(second)),
               channel(GetBValue(first), GetBValue(second)));
}

::testing::AssertionResult ColorNear(COLORREF expected, COLORREF actual, int nTolerance)
{
    // Returning an AssertionResult instead of a bool lets EXPECT_TRUE print both colours when they
    // differ.
    if (CClientPixels::IsNear(expected, actual, nTolerance))
        return ::testing::AssertionSuccess();
    // The longest message, with three digits in each channel, has 47 characters and a terminator,
    // so it fits.
    char text[96];
    snprintf(text, sizeof(text), "expected RGB(%d,%d,%d), got RGB(%d,%d,%d)", GetRValue(expected), GetGValue(expected),
             GetBValue(expected), GetRValue(actual), GetGValue(actual), GetBValue(actual));
    return ::testing::AssertionFailure() << text;
}

class CustomButtonTest : public ::testing::Test
{
protected:
    // Focus is put on the host, so a newly created button starts unfocused and counts as normal
    // until Apply changes it. A failed ASSERT here makes the framework skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateHost());
        ::SetForegroundWindow(host);
        ::SetFocus(host);
        uitest::PumpFor(20);
    }

    void TearDown() override
    {
        // The handle is NULL when CreateHost failed. Buttons local to a test body are already
        // destroyed by now, since TearDown runs after the body has returned.
        if (host.m_hWnd != NULL)
            host.DestroyWindow();
        uitest::PumpFor(10);
    }

    // A 220 x 40 button (96-dpi units) in the given row of the page.
    CRect ButtonRect(int nRow, int nHeight = 40) const
    {
        // Rows are 60 units apart: row 0 at the default height covers 10 to 50, and row 1 starts
        // at 70. A height of 60 therefore just touches the next row, and anything taller would
        // overlap it. The edges are scaled one by one, so the pixel size can differ slightly from
        // a scaled width or height.
        return CRect(ScaleX(10), ScaleY(10 + 60 * nRow), ScaleX(230), ScaleY(10 + 60 * nRow + nHeight));
    }

    // The control id is 100 + nRow, and the command tests rely on it: row 0 reports 100 and row 1
    // reports 101. Two buttons alive in the same test need different rows, or they would share
    // both place and id.
    BOOL CreateButton(CCustomButton& button, LPCTSTR text, DWORD style = 0, int nRow = 0, int nHeight = 40)
    {
        if (!button.Create(text, WS_CHILD | WS_VISIBLE | style, ButtonRect(nRow, nHeight), &host, 100 + nRow))
            return FALSE;
        // Regular weight: this Wine draws bold Tahoma with the regular glyphs on the bold
        // advances, which would put the ink off the measured text.
        button.SetFont(GetCachedFont(18, FW_NORMAL, FALSE, FALSE));
        return TRUE;
    }

    // The button must already have its window. stateNormal changes nothing, and the pump
    // afterwards lets the messages caused by the change be handled before the test reads pixels.
    void Apply(CButton& button, int nState)
    {
        switch (nState)
        {
        case stateFocused:
            button.SetFocus();
            break;
        case statePressed:
            // SetState sends BM_SETSTATE, which changes the highlight without a mouse press, so no
            // click is raised and the button stays pressed until it is told otherwise.
            button.SetState(TRUE);
            break;
        case stateDisabled:
            button.EnableWindow(FALSE);
            break;
        default:
            break;
        }
        uitest::PumpFor(10);
    }

    CButtonHost host;
};

TEST_F(CustomButtonTest, CreatesAnOwnerDrawnButtonAndCentresTheDefaultButtonsText)
{
    CCustomButton plain, centred;
    ASSERT_TRUE(CreateButton(plain, L"Plain"));
    ASSERT_TRUE(CreateButton(centred, L"Ok", BS_DEFPUSHBUTTON, 1));
    // The type bits hold one number, not a set of flags: BS_DEFPUSHBUTTON is 1 and BS_OWNERDRAW is
    // 11. The default-button request can therefore not be read back from the style and shows in
    // the centred alignment instead.
    EXPECT_EQ((DWORD)BS_OWNERDRAW, plain.GetStyle() & BS_TYPEMASK);
    EXPECT_EQ((DWORD)BS_OWNERDRAW, centred.GetStyle() & BS_TYPEMASK);
    EXPECT_EQ(CCustomButton::alignLeft, plain.GetTextAlign());
    EXPECT_EQ(CCustomButton::alignCenter, centred.GetTextAlign());
    EXPECT_TRUE(plain.IsKindOf(RUNTIME_CLASS(CCustomButton)));
    EXPECT_TRUE(plain.IsKindOf(RUNTIME_CLASS(CButton)));
    EXPECT_STREQ("CCustomButton", RUNTIME_CLASS(CCustomButton)->m_lpszClassName);
}

// Without colours of its own a button is painted in the style manager's button style of its
// drawing state: the face gradient, the frame and the text colour.
TEST_F(CustomButtonTest, TakesTheButtonStyleOfEachState)
{
    CStyleManager* pStyles = CStyleManager::GetInstance();
    static const int states[] = { stateNormal, stateFocused, statePressed, stateDisabled };
    // Paired with the array above by index: entry i is what GetControlState must report after
    // Apply has set states[i].
    static const int styleStates[] = { STYLE_STATE_NORMAL, STYLE_STATE_FOCUSED, STYLE_STATE_PRESSED, STYLE_STATE_DISABLED };
    for (int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(StateName(states[i]));
        CCustomButton button;
        ASSERT_TRUE(CreateButton(button, L"MMMM"));
        Apply(button, states[i]);
        EXPECT_EQ(styleStates[i], GetControlState(&button));

        CClientPixels pixels;
        ASSERT_TRUE(pixels.Print(button));
        int h = pixels.Height();
        const CThemeStyle* pStyle = pStyles->GetStyle(styleStates[i], STYLE_KIND_BUTTON, 0);
        const CThemeStyle& fallback = pStyles->GetDefaultSet().GetStyle(styleStates[i]);
        // Background, border and text colour fall back to the default set separately, so a style
        // that defines just one of them still takes the other two from there.
        const CThemeColorPair& face = pStyle->HasBackground() ? pStyle->GetBackground() : fallback.GetBackground();
        const CThemeBorder& border = pStyle->HasBorder() ? pStyle->GetBorder() : fallback.GetBorder();
        COLORREF text = (pStyle->HasTextColor() ? pStyle->GetTextColor() : fallback.GetTextColor()).GetColor();

        // The column lies inside the frame and left of the text, which starts near 10 units. The
        // rows mirror each other: at 96 dpi and a height of 40 they are 4 and 35.
        int x = ScaleX(5), yTop = ScaleY(4), yBottom = h - 1 - ScaleY(4);
        EXPECT_TRUE(ColorNear(GradientAt(face.GetColor1(), face.GetColor2(), yTop, h), pixels.At(x, yTop), 5));
        EXPECT_TRUE(ColorNear(GradientAt(face.GetColor1(), face.GetColor2(), yBottom, h), pixels.At(x, yBottom), 5));
        EXPECT_TRUE(ColorNear(border.GetColor(), pixels.At(0, h / 2), 2));

        // The left edge of the search area is set in by 8 units and the other edges by 4, so that
        // a frame of a similar colour cannot pass for text.
        CRect ink = pixels.FindColor(text, 24, CRect(ScaleX(8), ScaleY(4), pixels.Width() - ScaleX(4), h - ScaleY(4)));
        EXPECT_FALSE(ink.IsRectEmpty()) << "no text in the text colour";
    }
}

// The expected look of one state. bottom and top go to GradientAt in that order, as the gradient's
// first and second colour.
struct OwnColourCase
{
    int nState;
    COLORREF bottom;
    COLORREF top;
    COLORREF border;
    COLORREF text;
};

// The message window's dark buttons: own face, gradient, border and text colours, the face
// not darkened.
void StyleAsMessageButton(CCustomButton& button)
{
    // The first colour becomes the bottom of the normal face, the third the top of the focused
    // one.
    button.SetGradientColors(RGB(67, 67, 67), 0, RGB(0, 82, 104));
    // The first colour shows as the top of the pressed face, which starts from black at the
    // bottom. The third is the bottom of the focused face.
    button.SetNormalColors(RGB(41, 41, 41), 0, RGB(0, 50, 62));
    button.SetDarkenFace(FALSE);
    // The second colour is meant for the focused state, but it does not show here because a first
    // colour is given. The face cases below pass 0 as the first and do see it.
    button.SetBorderColors(RGB(194, 194, 194), RGB(1, 176, 223));
    button.SetTextColor(RGB(255, 255, 255));
}

TEST_F(CustomButtonTest, OwnColoursShadeTheFaceByState)
{
    // The normal face rises from its start colour at the bottom to 1.4 times that colour at the
    // top: 67 * 1.4 is about 94 in each channel.
    const COLORREF grey = RGB(67, 67, 67), light = ScaleColor(grey, 1.4f), frame = RGB(194, 194, 194);
    const COLORREF white = RGB(255, 255, 255);
    const OwnColourCase messageCases[] = {
        { stateNormal, grey, light, frame, white },
        // A border colour of its own stands in every state, focused included.
        { stateFocused, RGB(0, 50, 62), RGB(0, 82, 104), frame, white },
        { statePressed, 0, RGB(41, 41, 41), frame, white },
        // The normal start colour is used in place of the disabled face.
        { stateDisabled, grey, light, frame, white },
    };
    // A new button for each case keeps focus, press or disabling from carrying over into the next
    // one.
    for (const OwnColourCase& c : messageCases)
    {
        SCOPED_TRACE(std::string("message button, ") + StateName(c.nState));
        CCustomButton button;
        ASSERT_TRUE(CreateButton(button, L"MMMM"));
        StyleAsMessageButton(button);
        Apply(button, c.nState);
        CClientPixels pixels;
        ASSERT_TRUE(pixels.Print(button));
        int h = pixels.Height(), x = ScaleX(5);
        // Rows 0 and h - 1 belong to the frame, so rows 1 and h - 2 are the closest the test can
        // get to the two ends of the gradient.
        EXPECT_TRUE(ColorNear(GradientAt(c.bottom, c.top, h - 2, h), pixels.At(x, h - 2), 3));
        EXPECT_TRUE(ColorNear(GradientAt(c.bottom, c.top, 1, h), pixels.At(x, 1), 3));
        // The frame is a flat colour, so it has to match exactly. It is sampled at the middle of
        // all four sides.
        EXPECT_TRUE(ColorNear(c.border, pixels.At(0, h / 2), 0));
        EXPECT_TRUE(ColorNear(c.border, pixels.At(pixels.Width() - 1, h / 2), 0));
        EXPECT_TRUE(ColorNear(c.border, pixels.At(pixels.Width() / 2, 0), 0));
        EXPECT_TRUE(ColorNear(c.border, pixels.At(pixels.Width() / 2, h - 1), 0));
        EXPECT_FALSE(pixels.FindColor(c.text, 10, CRect(ScaleX(8), 2, pixels.Width() - 2, h - 2)).IsRectEmpty());
    }

    // Own face colours without a start colour: the (disabled) face darkened by 0.9, frame
    // and text colours from the system, the focused border colour when focused.
    const COLORREF face = RGB(200, 100, 0), disabled = RGB(0, 0, 200);
    // With no focus start colour set, the focused face is built from the system highlight colour,
    // darkened by 0.9 like a face colour.
    const COLORREF highlight = ScaleColor(::GetSysColor(COLOR_HIGHLIGHT), 0.9f);
    const COLORREF windowFrame = ::GetSysColor(COLOR_WINDOWFRAME);
    // Worked through for the normal state: RGB(200, 100, 0) times 0.9 is about (180, 90, 0) at the
    // bottom, and that times 1.4 is about (252, 126, 0) at the top. The pressed face runs from
    // black up to the face colour without the darkening.
    const OwnColourCase faceCases[] = {
        { stateNormal, ScaleColor(face, 0.9f), ScaleColor(ScaleColor(face, 0.9f), 1.4f), windowFrame, ::GetSysColor(COLOR_BTNTEXT) },
        { stateFocused, highlight, ScaleColor(highlight, 1.4f), RGB(255, 0, 0), ::GetSysColor(COLOR_BTNTEXT) },
        { statePressed, 0, face, windowFrame, ::GetSysColor(COLOR_HIGHLIGHTTEXT) },
        { stateDisabled, ScaleColor(disabled, 0.9f), ScaleColor(ScaleColor(disabled, 0.9f), 1.4f), windowFrame,
          ::GetSysColor(COLOR_GRAYTEXT) },
    };
    for (const OwnColourCase& c : faceCases)
    {
        SCOPED_TRACE(std::string("face colours, ") + StateName(c.nState));
        CCustomButton button;
        ASSERT_TRUE(CreateButton(button, L"MMMM"));
        button.SetNormalColors(face, disabled, 0);
        // Zero for the first colour leaves the frame to the system, so the red focused colour can
        // appear, and it is expected in the focused case alone.
        button.SetBorderColors(0, RGB(255, 0, 0));
        // Zero sets no text colour of the button's own, so the text follows the system colour of
        // the state: button text, highlight text or grey text.
        button.SetTextColor(0);
        Apply(button, c.nState);
        CClientPixels pixels;
        ASSERT_TRUE(pixels.Print(button));
        int h = pixels.Height(), x = ScaleX(5);
        EXPECT_TRUE(ColorNear(GradientAt(c.bottom, c.top, h - 2, h), pixels.At(x, h - 2), 3));
        EXPECT_TRUE(ColorNear(GradientAt(c.bottom, c.top, 1, h), pixels.At(x, 1), 3));
        EXPECT_TRUE(ColorNear(c.border, pixels.At(0, h / 2), 0));
        EXPECT_FALSE(pixels.FindColor(c.text, 24, CRect(ScaleX(8), 2, pixels.Width() - 2, h - 2)).IsRectEmpty());
    }
}

TEST_F(CustomButtonTest, ZeroColoursKeepTheEarlierOnes)
{
    // No window is created in this test: the colours can be set and read before Create.
    CCustomButton button;
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), button.GetFaceColor());
    EXPECT_EQ(ScaleColor(::GetSysColor(COLOR_BTNFACE), 255.0f), button.GetDisabledFaceColor());

    button.SetNormalColors(RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9));
    // Only the face changes. The zeros leave the disabled face and the focus start colour from the
    // call before.
    button.SetNormalColors(RGB(10, 11, 12), 0, 0);
    EXPECT_EQ(RGB(10, 11, 12), button.GetFaceColor());
    EXPECT_EQ(RGB(4, 5, 6), button.GetDisabledFaceColor());
    EXPECT_EQ(RGB(7, 8, 9), button.GetFocusStartColor());

    button.SetGradientColors(RGB(20, 21, 22), RGB(99, 99, 99), RGB(30, 31, 32));
    button.SetGradientColors(0, 0, 0);
    // The normal start colour is the exception: zero replaces it and so means no start colour,
    // while the focus end colour survives the same call.
    EXPECT_EQ(0u, button.GetNormalStartColor());
    EXPECT_EQ(RGB(30, 31, 32), button.GetFocusEndColor());
}

// Images stand ScaleX(4) from the edge on the side of the text, or centred without text;
// a disabled button blends them at a constant alpha of 32.
TEST_F(CustomButtonTest, PlacesTheImageAndFadesItWhenDisabled)
{
    const COLORREF red = RGB(255, 0, 0);
    // The image is made at its final pixel size, so the exact comparison below also shows that the
    // button paints it unscaled.
    int nSize = ScaleX(16);
    struct Case
    {
        LPCTSTR text;
        int nAlign;
        BOOL bDisabled;
    } cases[] = {
        { L"Text", CCustomButton::alignLeft, FALSE },
        { L"Text", CCustomButton::alignCenter, FALSE },
        { L"Text", CCustomButton::alignRight, FALSE },
        { L"", CCustomButton::alignLeft, FALSE },
        { L"", CCustomButton::alignLeft, TRUE },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text[0] != 0 ? "with text" : "without text") << ", alignment " << c.nAlign
                                        << (c.bDisabled ? ", disabled" : ""));
        CCustomButton button;
        ASSERT_TRUE(CreateButton(button, c.text));
        button.SetTextAlign(c.nAlign);
        // Neither face contains red, so pure red on the button can come from the image alone, and
        // the amount of green tells which of the two faces was painted.
        button.SetNormalColors(RGB(0, 0, 160), RGB(0, 160, 0), 0);
        button.SetTextColor(RGB(255, 255, 255));
        // TRUE hands the image over to the button, which deletes it, so nothing is freed here.
        button.SetImage(new CSolidImage(nSize, red), TRUE);
        if (c.bDisabled)
            button.EnableWindow(FALSE);
        CClientPixels pixels;
        ASSERT_TRUE(pixels.Print(button));
        int w = pixels.Width(), h = pixels.Height();

        int x;
        // Without text the alignment plays no part. At 96 dpi, with a button 220 wide and an image
        // of 16, x is 102 without text, 200 for right alignment and 4 otherwise. y is 12 in each
        // case.
        if (c.text[0] == 0)
            x = (w - nSize) / 2;
        else if (c.nAlign == CCustomButton::alignRight)
            x = w - ScaleX(4) - nSize;
        else
            x = ScaleX(4);
        int y = (h - nSize) / 2;

        if (!c.bDisabled)
        {
            // Tolerance 0 demands the unblended colour over the whole square. Comparing the
            // rectangles as text makes a failure print both of them.
            EXPECT_EQ(uitest::RectText(CRect(x, y, x + nSize, y + nSize)), uitest::RectText(pixels.FindColor(red, 0, CRect(0, 0, w, h))));
        }
        else
        {
            // 32/255 of the image over 223/255 of the disabled face.
            COLORREF under = pixels.At(x - 2, y + nSize / 2);
            // The gradient is vertical, so a point just left of the image in the same row has the
            // same face colour that lies under the image.
            COLORREF blended = pixels.At(x + nSize / 2, y + nSize / 2);
            // Pure red adds 255 * 32 / 255 = 32 to the red channel and nothing to the others. A
            // green of 172 in the face, about what the middle row has, should come out near 172 *
            // 223 / 255 = 150.
            EXPECT_NEAR(32 + GetRValue(under) * 223 / 255, GetRValue(blended), 3);
            EXPECT_NEAR(GetGValue(under) * 223 / 255, GetGValue(blended), 3);
            EXPECT_NEAR(GetBValue(under) * 223 / 255, GetBValue(blended), 3);
            EXPECT_GT(GetGValue(under), 100) << "the disabled face colour is used";
        }

        if (c.text[0] != 0)
        {
            CRect ink = pixels.FindColor(RGB(255, 255, 255), 10, CRect(0, 0, w, h));
            ASSERT_FALSE(ink.IsRectEmpty());
            if (c.nAlign == CCustomButton::alignRight)
            {
                // Right alignment mirrors the layout: with the image at 200 the text has to end by
                // 196.
                EXPECT_LE(ink.right, x - ScaleX(4));
            }
            else
            {
                // The text keeps another 4 units from the image, so at 96 dpi it starts no earlier
                // than 4 + 16 + 4 = 24.
                EXPECT_GE(ink.left, x + nSize + ScaleX(4));
            }
            if (c.nAlign == CCustomButton::alignCenter)
            {
                // Centred text is centred in the space the image leaves, not on the whole face:
                // the gap after the image should equal the gap before the right edge.
                EXPECT_NEAR(ink.left - (x + nSize + ScaleX(4)), w - ink.right, ScaleX(3));
            }
        }
    }
}

TEST_F(CustomButtonTest, AlignsAndCentresTheText)
{
    struct Case
    {
        int nAlign;
    } cases[] = { { CCustomButton::alignLeft }, { CCustomButton::alignCenter }, { CCustomButton::alignRight } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nAlign);
        CCustomButton button;
        ASSERT_TRUE(CreateButton(button, L"MMMM"));
        StyleAsMessageButton(button);
        button.SetTextAlign(c.nAlign);
        CClientPixels pixels;
        ASSERT_TRUE(pixels.Print(button));
        int w = pixels.Width(), h = pixels.Height();
        CRect ink = pixels.FindColor(RGB(255, 255, 255), 10, CRect(2, 2, w - 2, h - 2));
        ASSERT_FALSE(ink.IsRectEmpty());
        // Wine's Tahoma glyphs stand a pixel or two off their advances.
        if (c.nAlign == CCustomButton::alignLeft)
        {
            // Text keeps a margin of 10 units from the edge it is aligned to. The right-aligned
            // case below mirrors this.
            EXPECT_NEAR(ScaleX(10), ink.left, ScaleX(4));
        }
        else if (c.nAlign == CCustomButton::alignRight)
        {
            EXPECT_NEAR(w - ScaleX(10), ink.right, ScaleX(4));
        }
        else
        {
            EXPECT_NEAR(ink.left, w - ink.right, ScaleX(4));
        }
        EXPECT_NEAR((ink.top + ink.bottom) / 2, h / 2, ScaleY(3)) << "centred vertically";
    }

    // A text with a line break is centred as a block.
    CCustomButton twoLines;
    ASSERT_TRUE(CreateButton(twoLines, L"MMMM\nMMMM", 0, 1, 60));
    StyleAsMessageButton(twoLines);
    CClientPixels pixels;
    ASSERT_TRUE(pixels.Print(twoLines));
    CRect ink = pixels.FindColor(RGB(255, 255, 255), 10, CRect(2, 2, pixels.Width() - 2, pixels.Height() - 2));
    // One row of capitals in this font stays below 20 units, so a greater height shows that the
    // line break was drawn as a second row.
    EXPECT_GT(ink.Height(), ScaleY(20));
    EXPECT_NEAR((ink.top + ink.bottom) / 2, pixels.Height() / 2, ScaleY(4));
}

// A second line shares the face with the window text: the text in the upper two thirds, the
// second line in the lower; alone it has the whole face.
TEST_F(CustomButtonTest, DrawsTheSecondLineBelowTheTextOrAlone)
{
    CCustomButton both, alone;
    ASSERT_TRUE(CreateButton(both, L"MMMM", 0, 0, 60));
    ASSERT_TRUE(CreateButton(alone, L"", 0, 1, 60));
    // Smaller than the size 18 font CreateButton sets, so the two lines can be told apart by the
    // height of their ink.
    CFont* pSubFont = GetCachedFont(14, FW_NORMAL, FALSE, FALSE);
    for (CCustomButton* pButton : { &both, &alone })
    {
        StyleAsMessageButton(*pButton);
        pButton->SetSubText(L"MMMM");
        pButton->SetSubTextFont(pSubFont);
    }

    CClientPixels pixels;
    ASSERT_TRUE(pixels.Print(both));
    int w = pixels.Width(), h = pixels.Height();
    // Cutting at half height separates the lines although their areas overlap. With a height of 60
    // the text is centred near 20 and the second line near 40, on either side of the cut at 30.
    CRect upper = pixels.FindColor(RGB(255, 255, 255), 10, CRect(2, 2, w - 2, h / 2));
    CRect lower = pixels.FindColor(RGB(255, 255, 255), 10, CRect(2, h / 2, w - 2, h - 2));
    ASSERT_FALSE(upper.IsRectEmpty());
    ASSERT_FALSE(lower.IsRectEmpty());
    EXPECT_NEAR((upper.top + upper.bottom) / 2, h / 3, ScaleY(4));
    EXPECT_NEAR((lower.top + lower.bottom) / 2, h * 2 / 3, ScaleY(4));
    EXPECT_LT(lower.Height(), upper.Height()) << "the second line has its own, smaller font";

    ASSERT_TRUE(pixels.Print(alone));
    // w and h still come from the first button, which was created with the same width and height.
    CRect ink = pixels.FindColor(RGB(255, 255, 255), 10, CRect(2, 2, w - 2, h - 2));
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_NEAR((ink.top + ink.bottom) / 2, h / 2, ScaleY(3));
    // The same letters at the same height show that the second line keeps its own font when there
    // is no window text.
    EXPECT_EQ(lower.Height(), ink.Height());
}

TEST_F(CustomButtonTest, ATapFiresTheEventBeforeTheCommand)
{
    CCustomButton button;
    ASSERT_TRUE(CreateButton(button, L"Tap"));
    // Sharing the host's vector puts events and commands into one sequence, which is compared
    // further down.
    CClickTarget target(&host.events);
    ASSERT_TRUE(button.GetClickEvent().Subscribe(new CDelegate(&target, &CClickTarget::OnClick)));

    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    uitest::PumpFor(10);
    ASSERT_EQ(1u, target.clicks.size());
    // The event passes on the parameters of the release, not of the press: wParam is 0, where the
    // press carried MK_LBUTTON.
    EXPECT_EQ(0u, target.clicks[0].first);
    EXPECT_EQ(MAKELPARAM(5, 6), target.clicks[0].second);
    ASSERT_EQ(1u, host.commands.size());
    EXPECT_EQ(MAKEWPARAM(100, BN_CLICKED), host.commands[0].wParam);
    EXPECT_EQ((LPARAM)button.m_hWnd, host.commands[0].lParam);
    EXPECT_EQ((std::vector<int>{ eventClick, eventCommand }), host.events);

    // Enter fires on its release; other keys do not.
    button.SendMessage(WM_KEYUP, VK_SPACE, 0xC0390001);
    button.SendMessage(WM_KEYUP, VK_RETURN, 0xC01C0001);
    // Two clicks in total, one from the tap and one from Enter; the release of the space bar added
    // none. The event carries the key message's own wParam and lParam.
    ASSERT_EQ(2u, target.clicks.size());
    EXPECT_EQ((WPARAM)VK_RETURN, target.clicks[1].first);
    EXPECT_EQ((LPARAM)0xC01C0001, target.clicks[1].second);

    // Without a subscriber the parent still hears of the tap.
    CCustomButton silent;
    ASSERT_TRUE(CreateButton(silent, L"Silent", 0, 1));
    silent.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    silent.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    // One command from each button's tap. The Enter release above raised the event but sent the
    // parent no command, or there would be three.
    ASSERT_EQ(2u, host.commands.size());
    EXPECT_EQ(MAKEWPARAM(101, BN_CLICKED), host.commands[1].wParam);
}

TEST_F(CustomButtonTest, TheSecondTapOfADoubleTapIsAClickToo)
{
    CCustomButton button;
    ASSERT_TRUE(CreateButton(button, L"Twice"));
    CClickTarget target;
    ASSERT_TRUE(button.GetClickEvent().Subscribe(new CDelegate(&target, &CClickTarget::OnClick)));

    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    // Windows reports the second press of a quick pair as a double-click message in place of
    // another button-down, so the button has to turn it into a click itself.
    button.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 6));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    EXPECT_EQ(1u, host.commands.size()) << "the second command is posted";
    // The first command came during SendMessage. The second waits in the message queue, so it
    // reaches the host only once messages are pumped.
    uitest::PumpFor(20);
    EXPECT_EQ(2u, target.clicks.size());
    ASSERT_EQ(2u, host.commands.size());
    for (const CButtonHost::Command& command : host.commands)
    {
        EXPECT_EQ(MAKEWPARAM(100, BN_CLICKED), command.wParam);
        // The posted command names the button in lParam just like the first, unlike the second
        // command of a round key.
        EXPECT_EQ((LPARAM)button.m_hWnd, command.lParam);
    }
}

// A real tap, through the input queue, with the button pressed and released by the system.
TEST_F(CustomButtonTest, ARealTapClicksOnce)
{
    CCustomButton button;
    ASSERT_TRUE(CreateButton(button, L"Tap"));
    CClickTarget target;
    ASSERT_TRUE(button.GetClickEvent().Subscribe(new CDelegate(&target, &CClickTarget::OnClick)));
    uitest::PumpFor(20);

    CRect rect;
    button.GetWindowRect(&rect);
    // (Whether it looks pressed in between is not asked: the X server's own pointer, which
    // the injected input does not move, may drag the cursor off the button for a moment.)
    ASSERT_TRUE(uitest::SendMouseAt(rect.CenterPoint(), MOUSEEVENTF_LEFTDOWN));
    // The capture shows that the queued press has been handled. Sending the release before that
    // would leave nothing to tell the two steps apart.
    EXPECT_TRUE(uitest::PumpUntil([&] { return ::GetCapture() == button.m_hWnd; })) << "the button takes the finger";
    EXPECT_TRUE(target.clicks.empty());
    ASSERT_TRUE(uitest::SendMouseAt(rect.CenterPoint(), MOUSEEVENTF_LEFTUP));
    uitest::PumpUntil([&] { return !host.commands.empty(); });
    // Pumping on after the first command gives an unwanted second click or command time to arrive
    // before the counts are checked.
    uitest::PumpFor(20);

    ASSERT_EQ(1u, target.clicks.size());
    // The event reports client coordinates. The button has no border outside its client area, so
    // the centre on the screen is half its width and height.
    EXPECT_EQ(MAKELPARAM(rect.Width() / 2, rect.Height() / 2), target.clicks[0].second);
    ASSERT_EQ(1u, host.commands.size());
    EXPECT_EQ(MAKEWPARAM(100, BN_CLICKED), host.commands[0].wParam);
    EXPECT_FALSE(button.GetState() & BST_PUSHED);
}

// A page may close on a click, taking its buttons with it.
TEST_F(CustomButtonTest, TheHandlerMayDestroyTheButton)
{
    // Allocated on the heap because the click handler deletes it.
    CCustomButton* pButton = new CCustomButton;
    ASSERT_TRUE(CreateButton(*pButton, L"Close"));
    // The handle is copied first, since pButton dangles after the click. The messages below go to
    // the handle and not through the object.
    HWND hWnd = pButton->m_hWnd;
    CClickTarget target;
    target.pDeleteOnClick = pButton;
    ASSERT_TRUE(pButton->GetClickEvent().Subscribe(new CDelegate(&target, &CClickTarget::OnClick)));

    ::SendMessage(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    ::SendMessage(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    uitest::PumpFor(10);
    EXPECT_EQ(1u, target.clicks.size());
    EXPECT_EQ(NULL, target.pDeleteOnClick);
    EXPECT_FALSE(::IsWindow(hWnd));
    // The event is raised before the command, and with the button gone after the event no command
    // follows.
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(CustomButtonTest, OwnsOnlyTheImagesItIsGiven)
{
    CSolidImage::gLive = 0;
    // Counts as one for the whole test, so the expected totals are this image plus whatever the
    // button owns at that moment.
    CSolidImage borrowed(8, RGB(0, 255, 0));
    {
        CCustomButton button;
        button.SetImage(new CSolidImage(8, RGB(255, 0, 0)), TRUE);
        EXPECT_EQ(2, CSolidImage::gLive);
        // Here the old and the new image are the same object, so deleting the old one first would
        // leave the button with a dangling pointer.
        button.SetImage(button.GetImage(), TRUE);
        EXPECT_EQ(2, CSolidImage::gLive) << "setting the same image again keeps it";
        button.SetImage(&borrowed, FALSE);
        EXPECT_EQ(1, CSolidImage::gLive) << "the owned image goes when another comes";
        button.SetImage(new CSolidImage(8, RGB(255, 0, 0)), TRUE);
        EXPECT_EQ(2, CSolidImage::gLive) << "a borrowed image is not deleted";
        button.ReleaseImage();
        EXPECT_EQ(1, CSolidImage::gLive);
        EXPECT_EQ(NULL, button.GetImage());
        // Given again so that the button still owns an image when it goes out of scope. The count
        // of 1 after the block then proves that its destructor deleted it.
        button.SetImage(new CSolidImage(8, RGB(255, 0, 0)), TRUE);
    }
    EXPECT_EQ(1, CSolidImage::gLive) << "the button deletes its own image";

    CCustomButton button;
    ASSERT_TRUE(CreateButton(button, L""));
    EXPECT_TRUE(button.LoadImage(IDB_PNG_TEST_PATTERN));
    ASSERT_TRUE(button.GetImage() != NULL);
    EXPECT_EQ(4, button.GetImage()->GetWidth());
    EXPECT_FALSE(button.LoadImage(64999));
    // A failed load also drops the image that was there before, so the button is left without one.
    EXPECT_EQ(NULL, button.GetImage());
    EXPECT_TRUE(button.LoadImage(IsVgaScreenNow() ? IDB_PNG_BACKSPACE_VGA : IDB_PNG_BACKSPACE));
    CClientPixels pixels;
    ASSERT_TRUE(pixels.Print(button));
}

TEST_F(CustomButtonTest, LeavesNoWindowsOrGdiObjectsBehind)
{
    // The buttons are local to the lambda, so a round covers their whole life: creation, styling,
    // painting and destruction.
    auto round = [this]() {
        CCustomButton styled, own;
        CreateButton(styled, L"Styled", BS_DEFPUSHBUTTON, 0);
        CreateButton(own, L"Own", 0, 1, 60);
        StyleAsMessageButton(own);
        own.SetSubText(L"Second line");
        own.SetSubTextFont(GetCachedFont(14, FW_NORMAL, FALSE, FALSE));
        own.LoadImage(IsVgaScreenNow() ? IDB_PNG_BACKSPACE_VGA : IDB_PNG_BACKSPACE);
        // The image belongs to the cache, hence FALSE: a button that deleted it would break the
        // next round.
        styled.SetImage(GetCachedImage(L"IDR_PNG_NAVIGATE_TO", TRUE), FALSE);
        own.SetFocus();
        styled.SetState(TRUE);
        styled.UpdateWindow();
        own.UpdateWindow();
        CClientPixels pixels;
        pixels.Print(styled);
        pixels.Print(own);
        uitest::PumpFor(5);
    };
    round();   // the caches (styles, fonts, images) fill on the first round
    int nWindows = uitest::CountThreadWindows();
    long nGdi = uitest::GdiObjectsInUse();
    // A single GDI object lost per round would add 40, well above the tolerance of 10 that absorbs
    // unrelated changes. Windows have to match exactly.
    for (int i = 0; i < 40; i++)
        round();
    EXPECT_EQ(nWindows, uitest::CountThreadWindows());
    EXPECT_NEAR(nGdi, uitest::GdiObjectsInUse(), 10);
}

// A page of buttons in every state, as a person sees it.
TEST_F(CustomButtonTest, ScreenshotOfAPageOfButtons)
{
    CFont* pBold = GetCachedFont(16, FW_BOLD, FALSE, FALSE);
    CFont* pBig = GetCachedFont(20, FW_BOLD, FALSE, FALSE);
    CFont* pSub = GetCachedFont(14, FW_NORMAL, FALSE, FALSE);
    struct Row
    {
        LPCTSTR text;
        int nState;
    } styled[] = { { L"Normal", stateNormal }, { L"Focused", stateFocused }, { L"Pressed", statePressed },
                   { L"Disabled", stateDisabled } };

    CCustomButton plain[4], themed[4], choice, choiceFocused;
    CVKORoundButton keys[3];
    for (int i = 0; i < 4; i++)
    {
        // Rows are 34 units apart and 30 high, so the last one ends at 138, above the wide button
        // at 146. The themed copy stands 116 units to the right, covering 124 to 232.
        CRect rect(ScaleX(8), ScaleY(6 + 34 * i), ScaleX(116), ScaleY(36 + 34 * i));
        ASSERT_TRUE(plain[i].Create(styled[i].text, WS_CHILD | WS_VISIBLE, rect, &host, 200 + i));
        plain[i].SetFont(pBold);
        plain[i].SetImage(GetCachedImage(L"IDR_PNG_VKO_CHECK_16", TRUE), FALSE);
        rect.OffsetRect(ScaleX(116), 0);
        ASSERT_TRUE(themed[i].Create(styled[i].text, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, rect, &host, 210 + i));
        themed[i].SetFont(pBold);
        StyleAsMessageButton(themed[i]);
    }
    ASSERT_TRUE(choice.Create(L"Deliver", WS_CHILD | WS_VISIBLE, CRect(ScaleX(8), ScaleY(146), ScaleX(232), ScaleY(191)), &host, 220));
    choice.SetFont(GetCachedFont(17, FW_BOLD, FALSE, FALSE));
    choice.SetSubText(L"Hand the parcel to the recipient");
    choice.SetSubTextFont(pSub);
    choice.SetImage(GetCachedImage(L"IDR_PNG_NAVIGATE_TO", TRUE), FALSE);
    StyleAsMessageButton(choice);
    ASSERT_TRUE(choiceFocused.Create(L"Return to depot", WS_CHILD | WS_VISIBLE,
                                     CRect(ScaleX(8), ScaleY(198), ScaleX(232), ScaleY(243)), &host, 221));
    choiceFocused.SetFont(GetCachedFont(17, FW_BOLD, FALSE, FALSE));
    choiceFocused.SetSubText(L"The recipient was not at home");
    choiceFocused.SetSubTextFont(pSub);
    StyleAsMessageButton(choiceFocused);
    static LPCTSTR keyTexts[] = { L"1", L"2", L"3" };
    for (int i = 0; i < 3; i++)
    {
        // Three keys 72 units wide and 76 apart: the last covers 160 to 232 and ends flush with
        // the wide buttons above.
        CRect rect(ScaleX(8 + 76 * i), ScaleY(252), ScaleX(80 + 76 * i), ScaleY(292));
        ASSERT_TRUE(keys[i].Create(keyTexts[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, &host, 230 + i));
        keys[i].SetFont(pBig);
    }

    // Focus is left out here because one window at a time can hold it. The shots below move it.
    for (int i = 0; i < 4; i++)
    {
        if (styled[i].nState == statePressed)
        {
            plain[i].SetState(TRUE);
            themed[i].SetState(TRUE);
        }
        else if (styled[i].nState == stateDisabled)
        {
            plain[i].EnableWindow(FALSE);
            themed[i].EnableWindow(FALSE);
        }
    }
    keys[1].SetState(TRUE);

    // Once with the plain focused button focused, once with the message button's.
    struct Shot
    {
        CCustomButton* pFocus;
        LPCWSTR name;
    } shots[] = { { &plain[1], L"buttons_styled_focus" }, { &choiceFocused, L"buttons_message_focus" } };
    for (const Shot& shot : shots)
    {
        shot.pFocus->SetFocus();
        host.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
        uitest::PumpFor(100);
        // The dpi in the name keeps runs at different resolutions from overwriting each other, for
        // example buttons_styled_focus_96dpi.png.
        std::wstring name = std::wstring(shot.name) + L"_" + std::to_wstring(GetScreenDpiX()) + L"dpi.png";
        // Every button shows its face and its text or image.
        EXPECT_TRUE(SaveWindowPngWhen(host, GetTestOutputPath(name.c_str()).c_str(), [&](const ScreenImage& picture) {
            // Walks the host's child windows themselves, so a button added to the page is checked
            // without being listed here.
            for (CWnd* pButton = host.GetWindow(GW_CHILD); pButton != NULL; pButton = pButton->GetWindow(GW_HWNDNEXT))
            {
                CRect rc;
                pButton->GetWindowRect(&rc);
                RECT area = picture.FromScreen(rc);
                // A single colour in a button's area means that its face is there without text or
                // image, or that it has not been painted yet.
                if (pButton->IsWindowVisible() && picture.CountColours(&area) < 2)
                    return false;
            }
            return true;
        })) << CStringA(name.c_str()).GetString();
    }
}

// ---------------------------------------------------------------------------------------

class RoundButtonTest : public CustomButtonTest
{
};

TEST_F(RoundButtonTest, RoundFaceOnThePageBackgroundBlackWhenPressed)
{
    CVKORoundButton key;
    // The keypad creates its keys without asking for owner drawing.
    ASSERT_TRUE(key.Create(L"5", WS_CHILD | WS_VISIBLE | WS_TABSTOP, ButtonRect(0), &host, 300));
    EXPECT_EQ((DWORD)BS_OWNERDRAW, key.GetStyle() & BS_TYPEMASK);
    key.SetFont(GetCachedFont(20, FW_BOLD, FALSE, FALSE));
    // A COLORREF holds blue in its high byte, so this is red 179, green 213 and blue 248, a light
    // blue.
    EXPECT_EQ((COLORREF)0xF8D5B3, key.GetColor());
    // The key fills the area outside its rounded face with the page style's colour, so that its
    // rectangular window does not show on the page.
    COLORREF page = CStyleManager::GetInstance()->GetStyle(STYLE_STATE_NORMAL, STYLE_KIND_PAGE, 0)->GetBackground().GetColor1();

    CClientPixels pixels;
    ASSERT_TRUE(pixels.Print(key));
    int w = pixels.Width(), h = pixels.Height();
    EXPECT_TRUE(ColorNear(page, pixels.At(0, 0), 0)) << "the corner outside the rounding";
    EXPECT_TRUE(ColorNear(page, pixels.At(w - 1, h - 1), 0));
    // A point at half height, 8 units in, lies inside the rounding and left of the centred digit,
    // so it shows the bare face.
    EXPECT_TRUE(ColorNear(0xF8D5B3, pixels.At(ScaleX(8), h / 2), 0));
    // The face is light, so nearly black pixels are the digit. The inset keeps the rounded edge
    // out of the search.
    CRect ink = pixels.FindColor(0, 40, CRect(ScaleX(4), ScaleY(4), w - ScaleX(4), h - ScaleY(4)));
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_NEAR(ink.left, w - ink.right, ScaleX(2));
    EXPECT_NEAR((ink.top + ink.bottom) / 2, h / 2, ScaleY(3));

    // The colour set here does not show while the key is pressed: the face turns black and the
    // text white. It appears once the key is released below.
    key.SetColor(RGB(10, 200, 10));
    key.SetState(TRUE);
    ASSERT_TRUE(pixels.Print(key));
    EXPECT_TRUE(ColorNear(0, pixels.At(ScaleX(8), h / 2), 0));
    EXPECT_FALSE(pixels.FindColor(RGB(255, 255, 255), 10, CRect(ScaleX(4), ScaleY(4), w - ScaleX(4), h - ScaleY(4))).IsRectEmpty());

    key.SetState(FALSE);
    ASSERT_TRUE(pixels.Print(key));
    EXPECT_TRUE(ColorNear(RGB(10, 200, 10), pixels.At(ScaleX(8), h / 2), 0));
}

TEST_F(RoundButtonTest, ADoubleTapPostsTheIdAsACommand)
{
    CVKORoundButton key;
    ASSERT_TRUE(key.Create(L"7", WS_CHILD | WS_VISIBLE | WS_TABSTOP, ButtonRect(0), &host, 307));
    key.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    key.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    key.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 6));
    key.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    uitest::PumpFor(20);
    ASSERT_EQ(2u, host.commands.size());
    EXPECT_EQ(MAKEWPARAM(307, BN_CLICKED), host.commands[0].wParam);
    EXPECT_EQ((LPARAM)key.m_hWnd, host.commands[0].lParam);
    // BN_CLICKED is 0, so wParam is 307 in both commands and the difference lies in lParam: the
    // second carries 0 instead of the key's window. A parent that looks up the sender through
    // lParam finds none for it.
    EXPECT_EQ((WPARAM)307, host.commands[1].wParam);
    EXPECT_EQ(0, host.commands[1].lParam);
}

} // namespace
