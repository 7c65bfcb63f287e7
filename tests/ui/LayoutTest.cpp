/*
 * Checks the form layout of a page against pixel positions worked out separately in the tests. A
 * test hands a build function to ShowPage, which creates a page over the owner window; the
 * function fills the layout with controls during creation, and the test then reads back window
 * rectangles, spacing and reserves. The fixture keeps the owner, the pages and the three scaled
 * sizes that the expectations share. A test that changes visibility, the input panel or a spacing
 * afterwards must call RecalcLayout before it measures again.
 */
#include "PageTestSupport.h"
#include "ui/FontCache.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOHeader.h"
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOSoftKeyBar.h"
#include "ui/VKOTextField.h"
#include "resources/resource.h"
#include "sipapi.h"
#include <algorithm>
#include <memory>

using namespace pagetest;

namespace
{

// A layout page whose rows a test builds.
class CLayoutPage : public CVKOLayoutWnd
{
public:
    // Runs once the page can take child windows. An empty function is allowed and gives a page
    // without rows.
    std::function<void(CLayoutPage*)> build;
    // Owns the control objects, while the layout is only handed plain pointers to them. They live
    // as long as the page object, which TearDown deletes after its window is gone.
    std::vector<std::unique_ptr<CWnd>> controls;

    // The starting size matters for rows that keep a control's own width or height. The object
    // goes into controls before its window is made, so it is freed even if Create fails.
    CEdit* NewEdit(DWORD style = 0, int cx = 10, int cy = 10)
    {
        CEdit* pEdit = new CEdit;
        controls.emplace_back(pEdit);
        pEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | style, CRect(0, 0, cx, cy), this, 0);
        pEdit->SetFont(GetCachedFont(13, FW_NORMAL, FALSE, FALSE));
        return pEdit;
    }
    // A control object whose window is never made.
    CEdit* NewUnmadeEdit()
    {
        CEdit* pEdit = new CEdit;
        controls.emplace_back(pEdit);
        return pEdit;
    }
    // The size counts here: the bottom controls are expected to keep their width and to be centred
    // in their cells with it.
    CButton* NewButton(LPCTSTR text, int cx, int cy)
    {
        CButton* pButton = new CButton;
        controls.emplace_back(pButton);
        pButton->Create(text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, cx, cy), this, 0);
        return pButton;
    }
    CComboBox* NewCombo()
    {
        CComboBox* pCombo = new CComboBox;
        controls.emplace_back(pCombo);
        pCombo->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(0, 0, 10, 10), this, 0);
        pCombo->AddString(L"One");
        pCombo->AddString(L"Two");
        return pCombo;
    }
    CVKOTextField* NewTextField(LPCTSTR text)
    {
        CVKOTextField* pField = new CVKOTextField;
        controls.emplace_back(pField);
        pField->Create(text, WS_VISIBLE, CRect(0, 0, 10, 10), this, 0);
        pField->SetTextFont(GetCachedFont(13, FW_NORMAL, FALSE, FALSE));
        return pField;
    }

protected:
    // The base class goes first, so that build finds the page ready for adding controls and rows.
    virtual void CreateContent(const RECT& rect)
    {
        CVKOLayoutWnd::CreateContent(rect);
        if (build)
            build(this);
    }
};

// Common ground for the layout tests. The sizes repeat the layout's own rules in scaled pixels, so
// a change to those rules has to be made here as well.
class LayoutTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The input panel is shared by the whole system and takes room from the rows, so each test
        // starts with it down.
        SipShowIM(SIPF_OFF);
        // A failure here skips the test body, but TearDown still runs; that is why it checks for
        // missing windows.
        ASSERT_TRUE(owner.CreateOwner());
        Pump();
        rowHeight = ScaleY(20);
        minSpacing = ScaleY(3);
        maxSpacing = ScaleY(20);
    }
    void TearDown() override
    {
        // Pages are children of the owner and go before it. Each window is destroyed before its
        // object is deleted, and the control objects go with the page object.
        for (CLayoutPage* pPage : pages)
        {
            if (pPage->GetSafeHwnd() != NULL)
                pPage->DestroyWindow();
            delete pPage;
        }
        // A test may have left the panel up, even by stopping half way through.
        SipShowIM(SIPF_OFF);
        if (owner.GetSafeHwnd() != NULL)
            owner.DestroyWindow();
        Pump();
    }

    // Shown over the owner's client area (or the given rectangle), with its empty soft-key
    // bar at the bottom of the screen.
    CLayoutPage* ShowPage(std::function<void(CLayoutPage*)> build, LPCWSTR title = NULL, const CRect* pRect = NULL)
    {
        CLayoutPage* pPage = new CLayoutPage;
        // Noted before anything can fail, so TearDown frees the page in any case.
        pages.push_back(pPage);
        // Both the build function and the header must be in place before Create, which is when the
        // content is made.
        pPage->build = build;
        if (title != NULL)
            pPage->CreateHeader(title);
        CRect rect = pRect != NULL ? *pRect : owner.GetClientArea();
        // An ASSERT cannot be used in a function that returns a value, so a failed Create is
        // reported and the function carries on.
        EXPECT_TRUE(pPage->Create(rect, &owner));
        pPage->ShowPage();
        Pump();
        return pPage;
    }

    CRect Client(CLayoutPage* pPage)
    {
        CRect rc;
        pPage->GetClientRect(&rc);
        return rc;
    }
    CRect RectOf(CLayoutPage* pPage, CWnd* pControl) { return WindowRectIn(pControl, pPage); }
    // The bottom the rows may reach: above the soft-key bar and, when up, the input panel.
    int AvailableBottom(CLayoutPage* pPage)
    {
        // The panel stands above the bar, so both heights are taken off: a client bottom of 294, a
        // bar of 26 and a panel of 80 leave 188.
        int bottom = Client(pPage).bottom - pPage->GetSoftKeyBar()->GetHeight();
        if (CVKOSoftKeyBar::IsSipUp())
            bottom -= GetSipHeight();
        return bottom;
    }
    // The largest spacing at which rows of one line each fit, within the limits.
    int ExpectedSpacing(int rows, int room)
    {
        // Each row needs its height and one spacing above it, so the room is divided by the rows
        // and the height taken off. With a row height of 20, limits 3 and 20 and a room of 240, 8
        // rows get 30 - 20 = 10, 3 rows get 60 cut to 20, and 12 rows get 0 raised to 3.
        int s = room / rows - rowHeight;
        return s > maxSpacing ? maxSpacing : (s < minSpacing ? minSpacing : s);
    }

    COwnerWnd owner;
    std::vector<CLayoutPage*> pages;
    int rowHeight = 0;
    int minSpacing = 0;
    int maxSpacing = 0;
};

}

// Covers the label texts, the width of the label column and the centring of both columns, on the
// owner's own width and on a wide page.
TEST_F(LayoutTest, LabelsGetAColonAndTheColumnsAreCentredAsABlock)
{
    CRect area = owner.GetClientArea();
    // Wide enough for the control column to reach its limit of 200, as long as the labels leave
    // that much room.
    CRect wide(0, 0, ScaleX(600), area.Height());
    for (const CRect* pRect : { &area, &wide })
    {
        SCOPED_TRACE(pRect->Width());
        CEdit* pName = NULL;
        CEdit* pTown = NULL;
        CEdit* pBare = NULL;
        CLayoutPage* pPage = ShowPage([&](CLayoutPage* p) {
            pName = p->NewEdit();
            pTown = p->NewEdit();
            pBare = p->NewEdit();
            p->GetLayout()->AddRow(pName, L"Name", 0, 1);
            p->GetLayout()->AddRow(pTown, L"Town:", 0, 1);
            p->GetLayout()->AddRow(pBare, L"", 0, 1);
            p->GetLayout()->AddRowId(p->NewEdit(), IDS_NO_PICTURE, 0, 1);
        }, NULL, pRect);
        CVKOFormLayout* pLayout = pPage->GetLayout();
        ASSERT_EQ(4, pLayout->GetRowCount());
        // A colon is added only where the text is not empty and does not end in one already; a
        // label loaded by its resource id follows the same rule.
        EXPECT_STREQ(L"Name:", pLayout->GetRow(0)->GetLabelText());
        EXPECT_STREQ(L"Town:", pLayout->GetRow(1)->GetLabelText());
        EXPECT_STREQ(L"", pLayout->GetRow(2)->GetLabelText());
        EXPECT_STREQ(L"<No picture>:", pLayout->GetRow(3)->GetLabelText());
        // A row with an empty label still has a label object, but no window is made for it.
        EXPECT_EQ(NULL, pLayout->GetRow(2)->GetLabel()->GetSafeHwnd());

        // The label column is as wide as the widest label, and a little more.
        CClientDC dc(pPage);
        // The extent depends on the font selected, so the label font must be in the context while
        // measuring. The old one is put back before the context is released.
        CFont* pOld = dc.SelectObject(CVKOFormLayout::GetLabelFont());
        int widest = 0;
        for (LPCWSTR text : { L"Name:", L"Town:", L"<No picture>:" })
            widest = std::max(widest, (int)dc.GetTextExtent(CString(text)).cx);
        dc.SelectObject(pOld);
        int labelWidth = pLayout->GetLastLabelWidth();
        EXPECT_EQ(widest + ScaleX(4), labelWidth);

        CRect client = Client(pPage);
        CRect label = RectOf(pPage, pLayout->GetRow(0)->GetLabel());
        CRect name = RectOf(pPage, pName);
        EXPECT_TRUE(pLayout->GetRow(0)->GetLabel()->IsWindowVisible());
        CString text;
        pLayout->GetRow(0)->GetLabel()->GetWindowText(text);
        EXPECT_STREQ(L"Name:", text);
        EXPECT_EQ(labelWidth, label.Width());
        EXPECT_EQ(rowHeight, label.Height());
        // The label sits two pixels below the top of its control; this offset is not scaled.
        EXPECT_EQ(name.top + 2, label.top);
        EXPECT_EQ(label.left + labelWidth + ScaleX(10), name.left);
        EXPECT_EQ(rowHeight, name.Height());
        // The control takes what is left after two outer margins, the label column and the gap
        // between the columns, up to 200. Unscaled, with labels 70 wide, a client width of 240
        // leaves 240 - 20 - 70 - 10 = 140, while 600 leaves 500, cut to 200.
        int controlWidth = std::min(ScaleX(200), client.Width() - 2 * ScaleX(10) - labelWidth - ScaleX(10));
        EXPECT_EQ(controlWidth, name.Width());
        // An odd remainder cannot be halved evenly, hence the tolerance of one pixel.
        EXPECT_NEAR(label.left - client.left, client.right - name.right, 1);
        EXPECT_GE(label.left, ScaleX(10));
        // Every row uses the same columns.
        EXPECT_EQ(name.left, RectOf(pPage, pTown).left);
        EXPECT_EQ(name.right, RectOf(pPage, pBare).right);
    }
}

// Checks the spacing at its upper limit, between the limits and at its lower limit, with row
// counts derived from the actual screen.
TEST_F(LayoutTest, RowSpacingIsTheLargestThatFitsAboveTheSoftKeys)
{
    // The room the rows have on this screen decides how many make a long page.
    CLayoutPage* pProbe = ShowPage(nullptr, L"Header");
    int header = pProbe->GetHeader()->GetHeight();
    int room = AvailableBottom(pProbe) - header;
    // Aims at a spacing of about 10, between the limits. With a room of 240 and rows of 20 this is
    // 240 / 30 = 8 rows; the overflowing page gets 240 / 23 + 2 = 12 rows, which need 276 even at
    // the smallest spacing.
    int tight = room / (rowHeight + ScaleY(10));
    int overflowing = room / (rowHeight + minSpacing) + 2;
    // More than three also backs the first case: a room for four rows at 30 each is at least 120,
    // so three rows get 40 - 20 = 20, the upper limit.
    ASSERT_GT(tight, 3);

    struct Case
    {
        int rows;
        int spacing;
    };
    const Case cases[] = {
        { 3, maxSpacing },
        { tight, ExpectedSpacing(tight, room) },
        { overflowing, minSpacing },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rows);
        std::vector<CEdit*> edits;
        CLayoutPage* pPage = ShowPage([&](CLayoutPage* p) {
            for (int i = 0; i < c.rows; i++)
            {
                edits.push_back(p->NewEdit());
                p->GetLayout()->AddRow(edits.back(), L"Row", 0, 1);
            }
        }, L"Header");
        EXPECT_EQ(header, pPage->GetLayout()->GetTop());
        EXPECT_EQ(c.spacing, pPage->GetLayout()->GetLastRowSpacing());
        EXPECT_GT(c.spacing, 0);
        // The first row also has a spacing above it, below the header. With a spacing of 10 and
        // rows of 20, the tops lie 10, 40, 70 and so on below the header.
        for (int i = 0; i < c.rows; i++)
            EXPECT_EQ(header + c.spacing + i * (rowHeight + c.spacing), RectOf(pPage, edits[i]).top) << i;
        int lastBottom = RectOf(pPage, edits.back()).bottom;
        // The space above the first row counts: one pixel more per row would not fit.
        if (c.rows == overflowing)
        {
            // The spacing does not go under its minimum, so the last rows run on below the usable
            // area.
            EXPECT_GT(lastBottom, AvailableBottom(pPage));
        }
        else
        {
            EXPECT_LE(lastBottom, AvailableBottom(pPage));
        }
        // At the upper limit room may be left over, so only smaller spacings are tested for being
        // the largest possible. One pixel more per row would move the last bottom down by the
        // number of rows.
        if (c.spacing < maxSpacing)
        {
            EXPECT_GT(lastBottom + c.rows, AvailableBottom(pPage));
        }
    }
    // Makes sure the middle case really tests the division and is not cut off by either limit.
    EXPECT_LT(minSpacing, ExpectedSpacing(tight, room));
    EXPECT_GT(maxSpacing, ExpectedSpacing(tight, room));
}

// A hidden control and one without a window take neither height nor spacing, and their labels do
// not show either.
TEST_F(LayoutTest, HiddenRowsAndRowsWithoutAWindowLeaveNoGap)
{
    CEdit* pFirst = NULL;
    CEdit* pHidden = NULL;
    CEdit* pUnmade = NULL;
    CEdit* pLast = NULL;
    CLayoutPage* pPage = ShowPage([&](CLayoutPage* p) {
        pFirst = p->NewEdit();
        pHidden = p->NewEdit();
        pHidden->ShowWindow(SW_HIDE);
        pUnmade = p->NewUnmadeEdit();
        pLast = p->NewEdit();
        p->GetLayout()->AddRow(pFirst, L"First", 0, 1);
        p->GetLayout()->AddRow(pHidden, L"Hidden", 0, 1);
        p->GetLayout()->AddRow(pUnmade, L"Unmade", 0, 1);
        p->GetLayout()->AddRow(pLast, L"Last", 0, 1);
    });
    CVKOFormLayout* pLayout = pPage->GetLayout();
    int spacing = pLayout->GetLastRowSpacing();
    // Exactly one spacing between the first and the last row shows that the two rows between them
    // were skipped.
    EXPECT_EQ(RectOf(pPage, pFirst).bottom + spacing, RectOf(pPage, pLast).top);
    for (int row : { 1, 2 })
    {
        CVKOTextField* pLabel = pLayout->GetRow(row)->GetLabel();
        EXPECT_TRUE(pLabel->GetSafeHwnd() == NULL || !pLabel->IsWindowVisible()) << row;
    }
    EXPECT_TRUE(pLayout->GetRow(3)->GetLabel()->IsWindowVisible());

    // Shown, the row takes its place again.
    pHidden->ShowWindow(SW_SHOW);
    // Read after ShowWindow, so that the difference counts only the pass made by RecalcLayout.
    int passes = pLayout->GetLayoutCount();
    pPage->RecalcLayout();
    EXPECT_EQ(passes + 1, pLayout->GetLayoutCount());
    // Three rows now share the room, so the spacing may have become smaller and has to be read
    // again.
    spacing = pLayout->GetLastRowSpacing();
    EXPECT_EQ(RectOf(pPage, pFirst).bottom + spacing, RectOf(pPage, pHidden).top);
    EXPECT_EQ(RectOf(pPage, pHidden).bottom + spacing, RectOf(pPage, pLast).top);
    EXPECT_TRUE(pLayout->GetRow(1)->GetLabel()->IsWindowVisible());
}

// Follows the bottom edge of a filling row through three states: bar only, bar with input panel,
// and neither.
TEST_F(LayoutTest, FillRowsEndAboveTheSoftKeysAndTheInputPanel)
{
    CEdit* pNote = NULL;
    CLayoutPage* pPage = ShowPage([&](CLayoutPage* p) {
        for (int i = 0; i < 4; i++)
            p->GetLayout()->AddRow(p->NewEdit(), L"Row", 0, 1);
        pNote = p->NewEdit(ES_MULTILINE);
        p->GetLayout()->AddRow(pNote, L"Note", ROW_FILL, 1);
    });
    CRect client = Client(pPage);
    int bar = CeGetMenuBarHeight();
    EXPECT_EQ(bar, pPage->GetLayout()->GetBottomReserve());
    EXPECT_EQ(client.bottom - bar, RectOf(pPage, pNote).bottom);
    int spacingDown = pPage->GetLayout()->GetLastRowSpacing();

    SipShowIM(SIPF_ON);
    pPage->RecalcLayout();
    EXPECT_EQ(bar + CeGetSipPanelHeight(), pPage->GetLayout()->GetBottomReserve());
    EXPECT_EQ(client.bottom - bar - CeGetSipPanelHeight(), RectOf(pPage, pNote).bottom);
    // With less room the spacing can shrink or stay at a limit, but it must not grow.
    EXPECT_LE(pPage->GetLayout()->GetLastRowSpacing(), spacingDown);

    // Without the input panel the bar is gone and reserves nothing.
    pPage->GetSoftKeyBar()->EnableSip(FALSE);
    // The panel was still up before the call, so this shows that EnableSip(FALSE) takes it down as
    // well.
    EXPECT_FALSE(CVKOSoftKeyBar::IsSipUp());
    pPage->RecalcLayout();
    EXPECT_EQ(0, pPage->GetLayout()->GetBottomReserve());
    EXPECT_EQ(client.bottom, RectOf(pPage, pNote).bottom);
}

// A row that fills the page alone has no spacing above it, and its flags decide how far it reaches
// at the sides and the bottom.
TEST_F(LayoutTest, AFillRowAloneStartsRightBelowTheHeader)
{
    int border = GetSystemMetrics(SM_CXBORDER);
    struct Case
    {
        UINT flags;
        BOOL edgeToEdge;
        int widen;   // beyond the ordinary range on each side and at the bottom
    };
    const Case cases[] = {
        { ROW_FILL_ALONE, FALSE, 0 },
        { ROW_FILL_ALONE | ROW_HIDE_BORDER, FALSE, border },
        { ROW_EDGE_TO_EDGE, TRUE, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        CEdit* pList = NULL;
        CLayoutPage* pPage = ShowPage([&](CLayoutPage* p) {
            pList = p->NewEdit(ES_MULTILINE);
            p->GetLayout()->AddRow(pList, L"", c.flags, 1);
        }, L"List");
        CRect client = Client(pPage);
        CRect list = RectOf(pPage, pList);
        int header = pPage->GetHeader()->GetHeight();
        EXPECT_EQ(CRect(0, 0, client.Width(), header), RectOf(pPage, pPage->GetHeader()));
        EXPECT_EQ(header, list.top);
        if (c.edgeToEdge)
        {
            // One scaled pixel beyond the client area on each side, where the page clips the
            // edit's border.
            EXPECT_EQ(client.left - ScaleX(1), list.left);
            EXPECT_EQ(client.right + ScaleX(1), list.right);
            EXPECT_EQ(header + rowHeight, list.bottom);   // edge to edge alone does not fill
        }
        else
        {
            // Without labels the column is the centred control column.
            int column = std::min(ScaleX(200), client.Width() - 2 * ScaleX(10) - ScaleX(10));
            // The hidden border widens the control on both sides but only once at the bottom,
            // since the top stays at the header. A column of 200 with a border of 1 gives a width
            // of 202 and a bottom one pixel lower.
            EXPECT_EQ(column + 2 * c.widen, list.Width());
            EXPECT_EQ(AvailableBottom(pPage) + c.widen, list.bottom);
        }
    }
}

// The row above, with a single control, serves as the measure of the whole control column.
TEST_F(LayoutTest, ControlsOfARowShareTheControlColumn)
{
    struct Case
    {
        const char* name;
        UINT flags;
        BOOL hideSecond;
        // A positive value is the expected width itself, a negative one stands for the whole
        // column.
        int firstWidth;   // 0: an equal share
    };
    // A hidden control keeps its share unless ROW_SHARE_VISIBLE is set, so the same hidden second
    // control leaves the first with half the column or with all of it.
    const Case cases[] = {
        { "two controls", 0, FALSE, 0 },
        { "second hidden, all counted", 0, TRUE, 0 },
        { "second hidden, visible counted", ROW_SHARE_VISIBLE, TRUE, -1 },
        { "first keeps its width", ROW_OWN_WIDTH, FALSE, ScaleX(50) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CEdit* pReference = NULL;
        CEdit* pFirst = NULL;
        CEdit* pSecond = NULL;
        CLayoutPage* pPage = ShowPage([&](CLayoutPage* p) {
            pReference = p->NewEdit();
            p->GetLayout()->AddRow(pReference, L"Whole", 0, 1);
            // This width only shows in the ROW_OWN_WIDTH case; in the others the layout replaces
            // it.
            pFirst = p->NewEdit(0, ScaleX(50));
            pSecond = p->NewEdit();
            if (c.hideSecond)
                pSecond->ShowWindow(SW_HIDE);
            CVKOFormRow* pRow = p->GetLayout()->AddRow(pFirst, L"Parts", c.flags, 1);
            pRow->AddControl(pSecond, 0);
        });
        CRect column = RectOf(pPage, pReference);
        CRect first = RectOf(pPage, pFirst);
        CRect second = RectOf(pPage, pSecond);
        int gap = ScaleX(3);
        EXPECT_EQ(column.left, first.left);
        if (c.firstWidth > 0)
            EXPECT_EQ(c.firstWidth, first.Width());
        else if (c.firstWidth < 0)
            EXPECT_EQ(column.Width(), first.Width());
        else
            EXPECT_EQ((column.Width() - gap) / 2, first.Width());
        // A hidden control's position is not checked; a visible second one must take the rest of
        // the column up to its right edge.
        if (!c.hideSecond)
        {
            EXPECT_EQ(first.right + gap, second.left);
            EXPECT_EQ(column.right, second.right);
            if (c.firstWidth == 0)
            {
                // The second control takes the odd pixel: a column of 200 with a gap of 3 gives 98
                // and 99.
                EXPECT_NEAR(first.Width(), second.Width(), 1);
            }
        }
    }
}

// Bottom controls stand above the reserved strip, in lines that are divided evenly among their
// controls.
TEST_F(LayoutTest, BottomControlsWrapIntoLinesOfEqualCells)
{
    std::vector<CButton*> buttons;
    int height = ScaleY(24);
    CLayoutPage* pPage = ShowPage([&](CLayoutPage* p) {
        CRect client;
        p->GetClientRect(&client);
        // Three buttons of a quarter width fit in one line; the fourth, half as wide as the page,
        // would bring the sum to five quarters. It starts hidden and so does not count at first.
        for (LPCWSTR text : { L"One", L"Two", L"Three" })
            buttons.push_back(p->NewButton(text, client.Width() / 4, height));
        buttons.push_back(p->NewButton(L"Fourth", client.Width() / 2, height));
        buttons.back()->ShowWindow(SW_HIDE);
        for (CButton* pButton : buttons)
            p->GetLayout()->AddBottomControl(pButton);
        p->GetLayout()->AddRow(p->NewEdit(), L"Row", 0, 1);
    });
    CRect client = Client(pPage);
    int reserve = pPage->GetLayout()->GetBottomReserve();
    // A line takes the button height and a space of 4 above it. The reserve does not include these
    // lines, so the expected tops subtract both.
    int line = ScaleY(4) + height;

    // Three that fit: one line of three cells across the whole width.
    int cell = client.Width() / 3;
    for (int i = 0; i < 3; i++)
    {
        CRect rc = RectOf(pPage, buttons[i]);
        // Each button is centred in its cell: in a client width of 240 the cells are 80 wide, and
        // buttons of 60 start at 10, 90 and 170.
        EXPECT_EQ(i * cell + (cell - rc.Width()) / 2, rc.left) << i;
        EXPECT_EQ(client.bottom - line - reserve, rc.top) << i;
    }

    // A fourth that does not fit goes to a second line below the first.
    buttons[3]->ShowWindow(SW_SHOW);
    pPage->RecalcLayout();
    for (int i = 0; i < 3; i++)
    {
        CRect rc = RectOf(pPage, buttons[i]);
        EXPECT_EQ(i * cell + (cell - rc.Width()) / 2, rc.left) << i;
        // The lines grow upwards, so the first line moves up by one line height to make room for
        // the second.
        EXPECT_EQ(client.bottom - 2 * line - reserve, rc.top) << i;
    }
    CRect fourth = RectOf(pPage, buttons[3]);
    // Alone in its line, the fourth button has the full width as its cell: 120 in 240 starts at
    // 60.
    EXPECT_EQ((client.Width() - fourth.Width()) / 2, fourth.left);
    EXPECT_EQ(client.bottom - line - reserve, fourth.top);
}

// Each row is placed below the one before it, so a wrong height also shows in the top of the next
// row.
TEST_F(LayoutTest, RowHeightsFollowTheKindOfControl)
{
    CComboBox* pCombo = NULL;
    CVKOTextField* pLong = NULL;
    CVKOTextField* pShort = NULL;
    CEdit* pTall = NULL;
    CEdit* pTwoLines = NULL;
    CEdit* pAfter = NULL;
    int ownHeight = ScaleY(70);
    CLayoutPage* pPage = ShowPage([&](CLayoutPage* p) {
        pCombo = p->NewCombo();
        p->GetLayout()->AddRow(pCombo, L"Combo", 0, 1);
        pLong = p->NewTextField(L"A text far too long for one line of the control column, so it wraps onto "
                                L"further lines of the field");
        // For a text field the last argument is the most lines it may take; for the plain edits
        // below it is the fixed number of lines.
        p->GetLayout()->AddRow(pLong, L"Long", 0, 3);
        pShort = p->NewTextField(L"Short");
        p->GetLayout()->AddRow(pShort, L"Short", 0, 3);
        pTall = p->NewEdit(ES_MULTILINE, 10, ownHeight);
        p->GetLayout()->AddRow(pTall, L"Tall", ROW_OWN_HEIGHT, 1);
        pTwoLines = p->NewEdit(ES_MULTILINE);
        p->GetLayout()->AddRow(pTwoLines, L"Two", 0, 2);
        pAfter = p->NewEdit();
        p->GetLayout()->AddRow(pAfter, L"After", 0, 1);
    });
    int s = pPage->GetLayout()->GetLastRowSpacing();
    CRect combo = RectOf(pPage, pCombo);

    // The combo box's window takes the room for its list; its row stays one row high.
    CRect dropped;
    pCombo->GetDroppedControlRect(&dropped);
    int y = combo.top;
    int nominalBottom = y + rowHeight;
    // The space below the field, with two bar heights kept free. For a screen of 320, bars of 26
    // and a row from 40 to 60, this is 320 - 52 - 60 = 208.
    int room = GetSystemMetrics(SM_CYSCREEN) - 2 * CeGetMenuBarHeight() - nominalBottom;
    // The list gets the larger of the space above and below. In that example the total is 20 + 208
    // = 228; with the row at 200 only 48 remain below, so the 200 above count and the total is
    // 220.
    int expectedBottom = y > room ? nominalBottom + y : nominalBottom + room;
    // The dropped rectangle holds the list, with or without the field above it.
    int total = expectedBottom - y;
    // The dropped rectangle is in screen coordinates, so only its height is compared.
    EXPECT_TRUE(dropped.Height() == total || dropped.Height() == total - combo.Height())
        << dropped.Height() << " for " << total;
    CRect longField = RectOf(pPage, pLong);
    EXPECT_EQ(nominalBottom + s, longField.top);

    // A text field is as tall as its text, within one to its lines of rows.
    int ideal = pLong->GetIdealSize().cy;
    // With rows of 20 and three lines allowed, an ideal height of 45 stays 45 and one of 75 is cut
    // to 60.
    EXPECT_EQ(std::max(rowHeight, std::min(3 * rowHeight, ideal)), longField.Height());
    // Without this the test could pass with a text that never wrapped.
    EXPECT_GT(longField.Height(), rowHeight);
    CRect shortField = RectOf(pPage, pShort);
    EXPECT_EQ(rowHeight, shortField.Height());
    EXPECT_EQ(longField.bottom + s, shortField.top);

    CRect tall = RectOf(pPage, pTall);
    EXPECT_EQ(shortField.top + rowHeight + s, tall.top);
    EXPECT_EQ(ownHeight, tall.Height());
    CRect two = RectOf(pPage, pTwoLines);
    EXPECT_EQ(tall.bottom + s, two.top);
    EXPECT_EQ(2 * rowHeight, two.Height());
    EXPECT_EQ(two.bottom + s, RectOf(pPage, pAfter).top);
}

// A full-width row goes from margin to margin, while the labelled row keeps its label column to
// the left of the control.
TEST_F(LayoutTest, FullWidthRowsUseTheMarginsAndNoLabelColumn)
{
    CEdit* pLabelled = NULL;
    CEdit* pFull = NULL;
    CLayoutPage* pPage = ShowPage([&](CLayoutPage* p) {
        pLabelled = p->NewEdit();
        p->GetLayout()->AddRow(pLabelled, L"Labelled", 0, 1);
        pFull = p->NewEdit();
        p->GetLayout()->AddRow(pFull, L"", ROW_FULL_WIDTH, 1);
        // The left and right margins differ, so mixing them up would fail the checks below.
        p->GetLayout()->SetMargins(ScaleX(5), 0, ScaleX(7), 0);
    });
    CRect client = Client(pPage);
    CRect full = RectOf(pPage, pFull);
    EXPECT_EQ(ScaleX(5), full.left);
    EXPECT_EQ(client.right - ScaleX(7), full.right);
    EXPECT_GT(RectOf(pPage, pLabelled).left, full.left);

    // A fixed spacing and a layout without a parent.
    pPage->GetLayout()->SetRowSpacing(ScaleY(7));
    pPage->RecalcLayout();
    EXPECT_EQ(ScaleY(7), pPage->GetLayout()->GetLastRowSpacing());
    EXPECT_EQ(RectOf(pPage, pLabelled).bottom + ScaleY(7), RectOf(pPage, pFull).top);
    CVKOFormLayout orphan(NULL);
    CEdit unmade;
    orphan.AddRow(&unmade, L"Row", 0, 1);
    orphan.AddBottomControl(&unmade);
    // Without a parent there is no area to divide: DoLayout returns without counting a pass, and
    // the row stays in the layout.
    orphan.DoLayout();
    EXPECT_EQ(0, orphan.GetLayoutCount());
    EXPECT_EQ(1, orphan.GetRowCount());
}
