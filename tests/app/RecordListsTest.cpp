/*
 * Checks the lists of history entries, package lines, locations, articles and event codes: their
 * order, keys and reference counts in memory, and their rows by reading pixels back from a real
 * list window. The fixture owns a data store over a temporary folder with a fixed clock, an image
 * chain and the list control. A test fills a source object, builds a model over it and calls
 * Reload, since a history list starts empty. Show then puts model and renderer into a new list and
 * paints it at once. Tests drop their own references after Show, so the list keeps both alive
 * while the pixels are read.
 */
#include <gtest/gtest.h>
#include "app/RecordLists.h"
#include "app/RowPainters.h"
#include "app/DataStore.h"
#include "app/HistoryItem.h"
#include "app/PackageHeader.h"
#include "app/UserData.h"
#include "ui/AlphaImage.h"
#include "ui/ImageProvider.h"
#include "ui/VKOListView.h"
#include "support/ListHost.h"
#include "UserDataTestSupport.h"
#include <memory>
#include <set>
#include <vector>

using namespace listtest;

namespace
{

// The fixed clock's time, in seconds. Entries are dated by subtracting an age from it, so an age
// of 600 gives 1699999400 on each run.
const __int64 kNow = 1700000000;
// Row backgrounds that differ from the black text and from magenta, so a pixel that is not the
// background can be counted as ink.
const COLORREF kRow = RGB(250, 246, 236);
const COLORREF kPlainRow = RGB(236, 246, 250);
const COLORREF kPressed = RGB(0, 0, 128);

// Returns the new object with its one reference, which the caller has to release.
CEventCode* NewEventCode(LPCTSTR id, LPCTSTR name)
{
    CEventCode* pCode = new CEventCode;
    pCode->SetId(id);
    pCode->SetName(name);
    return pCode;
}

// The local reference is released once the event code has the location, so the location then lives
// as long as the event code keeps it.
void AddLocation(CEventCode* pCode, LPCTSTR id, LPCTSTR name)
{
    CLocation* pLocation = new CLocation;
    pLocation->SetId(id);
    pLocation->SetName(name);
    pCode->AddLocation(pLocation);
    pLocation->Release();
}

// An icon as the server's come: a picture on magenta, which is to show as transparent.
CAlphaImage* NewMagentaIcon(int side, COLORREF mark)
{
    DWORD* pBits = NULL;
    HBITMAP hDib = NewTopDownDib(side, side, &pBits);
    // A COLORREF has red in its low byte, a 32-bit DIB pixel has blue there, so the channels are
    // put together by hand: RGB(0, 128, 0) becomes 0xFF008000.
    DWORD markPixel = 0xFF000000 | (GetRValue(mark) << 16) | (GetGValue(mark) << 8) | GetBValue(mark);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
        {
            // A square in the middle half; magenta around it.
            BOOL inside = x >= side / 4 && x < side * 3 / 4 && y >= side / 4 && y < side * 3 / 4;
            // With a side of 32 the mark covers 8 to 23 in both directions. The magenta has full
            // alpha, so it can vanish on screen only if the drawing treats the colour itself as
            // transparent.
            pBits[y * side + x] = inside ? markPixel : 0xFFFF00FF;
        }
    CAlphaImage* pIcon = new CAlphaImage;
    pIcon->Attach(hDib);
    return pIcon;
}

// The list of a page: over the host's client area, rows ScaleY(40) high, alternate shading.
class RecordListTest : public CHostedTest
{
protected:
    void SetUp() override
    {
        app = tmp.Path() + L"\\app";
        ASSERT_TRUE(CreateDirectoryW(app.c_str(), NULL));
        store.reset(new CDataStore(&controller));
        store->SetAppFolder(app.c_str());
        store->SetClock(&clock);
        images.reset(NewImageProviderChain(FALSE));
    }
    // The list goes first because its model may be a history list built on a plain pointer to the
    // store.
    void TearDown() override
    {
        list.reset();
        store.reset();
    }
    // Builds a fresh list each time, so one test can show several models in turn. The caller still
    // owns its references to model and renderer afterwards. The window must exist before it is
    // painted, and the paint happens here so that the pixels are ready to read on return.
    void Show(CObjectListModel* pModel, CVKOItemRenderer* pRenderer, LPCTSTR emptyText = L"No items")
    {
        list.reset(new CVKOListView);
        list->SetModel(pModel);
        list->SetRenderer(pRenderer);
        list->SetAlternateRows(TRUE);
        list->SetEmptyText(emptyText);
        s_pHost->GetClientRect(&client);
        ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE, client, s_pHost, 0));
        list->SetItemHeight(rowHeight);
        PaintNow(*list);
    }
    // The age counts seconds before kNow, so a larger age is an older entry. The local reference
    // is released and the entry is looked up again by GUID, so the pointer returned is borrowed
    // from the store.
    CHistoryItem* AddHistory(LPCTSTR guid, LPCTSTR event, LPCTSTR location, __int64 age, int items, BOOL acked,
                             BOOL failed)
    {
        CHistoryItem* pItem = new CHistoryItem;
        pItem->SetMessageGuid(guid);
        pItem->SetEventName(event);
        pItem->SetLocationName(location);
        pItem->SetTimestamp(kNow - age);
        pItem->SetItemCount(items);
        pItem->SetAcked(acked);
        pItem->SetFailed(failed);
        store->AddHistoryItem(pItem);
        pItem->Release();
        return store->FindHistoryItem(guid);
    }
    // The pixels of a square of the given side at (x, y) of the list, as a set of colours and
    // a fingerprint that tells two pictures apart.
    std::vector<COLORREF> Block(CWindowPixels& pixels, int x, int y, int side)
    {
        // Pixels are stored row by row in a fixed order, so two blocks are equal only when each
        // position has the same colour.
        std::vector<COLORREF> block;
        for (int j = 0; j < side; j++)
            for (int i = 0; i < side; i++)
                block.push_back(pixels.At(x + i, y + j));
        return block;
    }

    // Declared first and so destroyed last: the folder object outlives the store, which was given
    // a path inside it.
    TempDir tmp;
    std::wstring app;
    CFixedClock clock{ kNow };
    CTestController controller{ _T("list_user") };
    // Was given plain pointers to the clock and the controller, so it stands after them and is
    // destroyed before them.
    std::unique_ptr<CDataStore> store;
    std::unique_ptr<CImageProvider> images;
    std::unique_ptr<CVKOListView> list;
    CRect client;
    int rowHeight = ScaleY(40);
};

}

TEST_F(RecordListTest, HistoryListsTheStoreNewestFirstKeyedByGuid)
{
    // Added as old, new, middle: neither this order nor its reverse is the expected one, so the
    // model has to sort by time.
    CHistoryItem* pOld = AddHistory(L"g-old", L"Delivered", L"Depot", 3000, 2, TRUE, FALSE);
    AddHistory(L"g-new", L"Picked up", L"Customer", 10, 1, FALSE, FALSE);
    AddHistory(L"g-mid", L"Returned", L"Terminal", 600, 4, FALSE, TRUE);
    CHistoryList* pList = new CHistoryList(store.get());
    EXPECT_EQ(0, pList->GetCount());   // loaded when the page refreshes
    pList->Reload();
    ASSERT_EQ(3, pList->GetCount());
    LPCTSTR order[] = { L"g-new", L"g-mid", L"g-old" };
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(CString(order[i]), pList->GetKey(pList->GetAt(i)));
    EXPECT_EQ(pOld, pList->FindByKey(L"g-old"));
    // Keys are compared with case: the same letters in capitals find nothing.
    EXPECT_EQ(NULL, pList->FindByKey(L"G-OLD"));
    EXPECT_EQ(2, pOld->GetRefCount());   // the store's and the list's

    // The store drops the entry first, then the model is loaded again to follow it. Releasing the
    // model at the end takes the old entry's count from 2 back to 1.
    store->RemoveHistoryItem(L"g-mid");
    pList->Reload();
    EXPECT_EQ(2, pList->GetCount());
    EXPECT_EQ(NULL, pList->FindByKey(L"g-mid"));
    pList->Release();
    EXPECT_EQ(1, pOld->GetRefCount());
}

TEST_F(RecordListTest, PackageLinesStayInTheOrderAdded)
{
    CEventCode* pCode = NewEventCode(L"E1", L"Delivered");
    CPackageHeader* pHeader = CPackageHeader::CreateForEventCode(pCode);
    pCode->Release();
    // Deliberately unsorted: a sort by barcode would put the second one first, so the order
    // survives only if Sort leaves the lines alone.
    LPCTSTR barcodes[] = { L"B-370000001", L"A-370000002", L"C-370000003" };
    for (LPCTSTR barcode : barcodes)
    {
        CPackageLine* pLine = new CPackageLine;
        pLine->SetBarcode(barcode);
        pHeader->AddLine(pLine);
        pLine->Release();
    }
    CPackageLineList* pList = new CPackageLineList(pHeader);
    // One reference is the test's, the other the list's, taken when the list was built over the
    // header.
    EXPECT_EQ(2, pHeader->GetRefCount());
    // The second round loads into a list that is already full. A count still at 3 shows that
    // Reload replaces the rows and does not append to them.
    for (int round = 0; round < 2; round++)
    {
        pList->Reload();
        pList->Sort();
        ASSERT_EQ(3, pList->GetCount());
        for (int i = 0; i < 3; i++)
        {
            EXPECT_EQ(CString(barcodes[i]), pList->GetAt(i)->GetText());
            // A row's key is the line's GUID, not its barcode, so lines with equal barcodes can
            // still be told apart.
            EXPECT_EQ(pHeader->GetLine(i)->GetGuid(), pList->GetKey(pList->GetAt(i)));
        }
    }
    CPackageLine* pFirst = pHeader->GetLine(0);
    EXPECT_EQ(pFirst, pList->FindByKey(pFirst->GetGuid()));
    pHeader->RemoveLine(pFirst);
    pList->Reload();
    EXPECT_EQ(2, pList->GetCount());
    EXPECT_EQ(CString(barcodes[1]), pList->GetAt(0)->GetText());
    pList->Release();
    EXPECT_EQ(1, pHeader->GetRefCount());
    pHeader->Release();
}

TEST_F(RecordListTest, LocationsKeepTheirOrderAndAreFoundByExactId)
{
    CEventCode* pCode = NewEventCode(L"E2", L"Picked up");
    AddLocation(pCode, L"L3", L"Terminal");
    AddLocation(pCode, L"L1", L"Depot");
    // Differs from the one before in case alone, so the lookups below prove that ids are matched
    // exactly.
    AddLocation(pCode, L"l1", L"Dock");
    CLocationList* pList = new CLocationList(pCode);
    pList->Reload();
    pList->Sort();
    ASSERT_EQ(3, pList->GetCount());
    EXPECT_EQ(CString(L"Terminal"), pList->GetAt(0)->GetText());
    EXPECT_EQ(CString(L"Dock"), pList->GetAt(2)->GetText());
    EXPECT_EQ(pCode->GetLocation(1), pList->FindByKey(L"L1"));
    EXPECT_EQ(pCode->GetLocation(2), pList->FindByKey(L"l1"));
    EXPECT_EQ(NULL, pList->FindByKey(L"L2"));
    pList->Release();
    // The list has given back its hold on the event code, leaving the test's reference.
    EXPECT_EQ(1, pCode->GetRefCount());
    pCode->Release();
}

TEST_F(RecordListTest, ArticlesSortByNameIgnoringCase)
{
    CVKOObjectList articles;
    articles.SetCompare(CompareByText);
    // A comparison by character code would put Crate before box, because capitals come first;
    // ignoring case gives Bag, box, Crate, pallet.
    LPCTSTR names[] = { L"pallet", L"Bag", L"box", L"Crate" };
    for (LPCTSTR name : names)
    {
        CArticle* pArticle = new CArticle;
        pArticle->SetName(name);
        articles.Add(pArticle);
        pArticle->Release();
    }
    articles.Sort();
    LPCTSTR sorted[] = { L"Bag", L"box", L"Crate", L"pallet" };
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(CString(sorted[i]), ((CArticle*)articles.GetAt(i))->GetName());
}

TEST_F(RecordListTest, HistoryRowsShowTheStateIconOfEachEntry)
{
    // The four combinations of the two flags; an entry with both set counts as failed.
    struct Case { BOOL acked; BOOL failed; LPCTSTR image; };
    const Case cases[] = {
        { FALSE, FALSE, L"sent" }, { TRUE, FALSE, L"acked" }, { FALSE, TRUE, L"failed" }, { TRUE, TRUE, L"failed" },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.image, CHistoryRenderer::GetStateImageName(c.acked, c.failed));
    for (LPCTSTR name : { L"sent", L"acked", L"failed" })
        EXPECT_TRUE(images->GetImage(name, 24) != NULL) << CStringA(name).GetString();

    // Both shades of the alternating rows get the same background. Otherwise the icons of rows 2
    // and 3 would stand on different colours and could not compare equal.
    CStyleOverride shaded(STYLE_KIND_LIST_ROW, 0, kRow, RGB(0, 0, 0));
    CStyleOverride plain(STYLE_KIND_LIST_ROW, 1, kRow, RGB(0, 0, 0));
    // Newest first: sent, acked, failed, acked and failed.
    AddHistory(L"h1", L"Delivered", L"Storgata 1", 60, 3, FALSE, FALSE);
    // Ages grow by a minute from h1 to h4, so the rows appear in the order added and row numbers
    // match the cases above.
    AddHistory(L"h2", L"Picked up", L"Terminal", 120, 1, TRUE, FALSE);
    AddHistory(L"h3", L"Returned", L"Depot", 180, 12, FALSE, TRUE);
    AddHistory(L"h4", L"Delivered", L"Kaia 4", 240, 2, TRUE, TRUE);
    CHistoryList* pModel = new CHistoryList(store.get());
    pModel->Reload();
    CHistoryRenderer* pRenderer = new CHistoryRenderer(images.get());
    Show(pModel, pRenderer);
    pModel->Release();
    pRenderer->Release();

    CWindowPixels pixels(*list);
    int side = ScaleX(24);
    std::vector<std::vector<COLORREF>> icons;
    for (int row = 0; row < 4; row++)
    {
        // The icon's square starts ScaleX(2) from the left and ScaleX(4) below the row's top. At a
        // scale of one, row 2 starts at y 80 and its icon at (2, 84).
        icons.push_back(Block(pixels, ScaleX(2), row * rowHeight + ScaleX(4), side));
        std::set<COLORREF> colours(icons.back().begin(), icons.back().end());
        // A bare background would give a single colour; more than three means that a picture was
        // drawn.
        EXPECT_GT(colours.size(), 3u) << "row " << row << " shows no icon";
    }
    EXPECT_NE(icons[0], icons[1]);
    EXPECT_NE(icons[1], icons[2]);
    EXPECT_NE(icons[0], icons[2]);
    EXPECT_EQ(icons[2], icons[3]);   // failed wins over acked

    // Both lines have text: the event and time above, the location and count below.
    for (int row = 0; row < 4; row++)
    {
        int inkTop = 0, inkBottom = 0;
        // Text is counted from behind the icon and its gap, at 2 + 24 + 4 = 30 when unscaled, so
        // that the icon's own pixels do not pass for ink. In a row 40 high, the first 20 pixel
        // lines count as the top half.
        int textLeft = ScaleX(2) + ScaleX(24) + ScaleX(4);
        for (int y = row * rowHeight; y < (row + 1) * rowHeight - 1; y++)
            for (int x = textLeft; x < client.Width() - list->GetScrollBarWidth() - ScaleX(2); x++)
                if (pixels.At(x, y) != kRow)
                    (y < row * rowHeight + rowHeight / 2 ? inkTop : inkBottom)++;
        EXPECT_GT(inkTop, 10) << row;
        EXPECT_GT(inkBottom, 10) << row;
    }
}

TEST_F(RecordListTest, EventCodeIconsAreMagentaTransparent)
{
    CStyleOverride shaded(STYLE_KIND_LIST_ROW, 0, kRow, RGB(0, 0, 0));
    CStyleOverride plain(STYLE_KIND_LIST_ROW, 1, kPlainRow, RGB(0, 0, 0));
    int side = ScaleX(32);
    CVKOObjectList* pModel = new CVKOObjectList;
    CEventCode* pWithIcon = NewEventCode(L"E1", L"Delivered");
    // The icon is handed over with the call; the test keeps no pointer to it and does not release
    // it.
    pWithIcon->SetIcon(NewMagentaIcon(side, RGB(0, 128, 0)));
    CEventCode* pWithout = NewEventCode(L"E2", L"Picked up");
    CEventCode* pNameless = NewEventCode(L"E3", L"");
    for (CEventCode* p : { pWithIcon, pWithout, pNameless })
    {
        pModel->Add(p);
        p->Release();
    }
    CEventCodeRenderer* pRenderer = new CEventCodeRenderer;
    Show(pModel, pRenderer);
    pModel->Release();
    pRenderer->Release();

    CWindowPixels pixels(*list);
    EXPECT_EQ(kRow, pixels.At(1, 1));                        // magenta corner: the row shows through
    EXPECT_EQ(RGB(0, 128, 0), pixels.At(side / 2, side / 2)); // the picture itself
    // Covers the whole icon square, so a single magenta pixel left at the edge of the mark is
    // caught too.
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            ASSERT_NE(RGB(255, 0, 255), pixels.At(x, y)) << x << "," << y;

    // The text starts at the icon's right edge; without an icon, at the row's left.
    auto firstInk = [&](int row, COLORREF background) {
        // Goes column by column, so the first differing pixel gives the leftmost x of the text.
        // The row's first and last pixel lines are left out; -1 means that nothing but background
        // was found.
        for (int x = 0; x < client.Width(); x++)
            for (int y = row * rowHeight + 1; y < (row + 1) * rowHeight - 1; y++)
                if (pixels.At(x, y) != background)
                    return x;
        return -1;
    };
    // The lambda would stop at the icon itself, so this search starts at the icon's right edge.
    // The break leaves just the inner loop; the test on withIcon ends the outer one.
    int withIcon = -1;
    for (int x = side; x < client.Width() && withIcon < 0; x++)
        for (int y = 1; y < rowHeight - 1; y++)
            if (pixels.At(x, y) != kRow)
            {
                withIcon = x;
                break;
            }
    EXPECT_GE(withIcon, side);
    EXPECT_LT(withIcon, side + ScaleX(12));
    // Row 1 has the other shade, so its own background must be passed, or its first pixel would
    // already count as ink.
    int without = firstInk(1, kPlainRow);
    EXPECT_GE(without, 0);
    EXPECT_LT(without, ScaleX(12));
    EXPECT_EQ(-1, firstInk(2, kRow));   // an empty name: only the leading space
}

TEST_F(RecordListTest, SelectedStatusValuesAreDrawnInTheHighlightTextColour)
{
    CStyleOverride shaded(STYLE_KIND_LIST_ROW, 0, kRow, RGB(0, 0, 0));
    CStyleOverride plainRows(STYLE_KIND_LIST_ROW, 1, kRow, RGB(0, 0, 0));
    // The pressed state's text is set to black, so the highlight text colour found below cannot
    // come from this override.
    shaded.SetState(STYLE_STATE_PRESSED, kPressed, RGB(0, 0, 0));
    CVKOObjectList* pModel = new CVKOObjectList;
    for (LPCTSTR text : { L"Damaged", L"Not at home" })
    {
        CEventFieldValue* pValue = new CEventFieldValue;
        pValue->SetEfvt(text);
        pModel->Add(pValue);
        pValue->Release();
    }
    CEventFieldValueRenderer* pRenderer = new CEventFieldValueRenderer;
    Show(pModel, pRenderer);
    // Selected after the first paint, so the list is painted again before its pixels are read.
    list->SelectIndex(0, FALSE);
    PaintNow(*list);
    pModel->Release();
    pRenderer->Release();

    CWindowPixels pixels(*list);
    // The colours of the left half of rows 0 and 1. Both use the same x range, with row 1 read one
    // row height further down.
    std::set<COLORREF> selected, plain;
    for (int y = 0; y < rowHeight; y++)
        for (int x = 0; x < client.Width() / 2; x++)
        {
            selected.insert(pixels.At(x, y));
            plain.insert(pixels.At(x, y + rowHeight));
        }
    EXPECT_TRUE(selected.count(GetSysColor(COLOR_HIGHLIGHTTEXT))) << "selected text not in the highlight colour";
    EXPECT_TRUE(plain.count(RGB(0, 0, 0)));
    EXPECT_FALSE(plain.count(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    // Inset ScaleX(6) from the left.
    for (int y = rowHeight; y < 2 * rowHeight - 1; y++)
        for (int x = 0; x < ScaleX(6); x++)
            ASSERT_EQ(kRow, pixels.At(x, y)) << x << "," << y;
}

TEST_F(RecordListTest, Screenshots)
{
    // The history, newest first, with the three marks.
    AddHistory(L"s1", L"Delivered", L"Storgata 12, Oslo", 120, 3, FALSE, FALSE);
    AddHistory(L"s2", L"Picked up", L"Terminal Alnabru", 3600, 1, TRUE, FALSE);
    AddHistory(L"s3", L"Returned to sender", L"Depot Lillestrøm, gate 4", 7200, 12, FALSE, TRUE);
    AddHistory(L"s4", L"Delivered", L"Kaia 4", 86400, 2, TRUE, FALSE);
    CHistoryList* pHistory = new CHistoryList(store.get());
    pHistory->Reload();
    CHistoryRenderer* pHistoryRenderer = new CHistoryRenderer(images.get());
    Show(pHistory, pHistoryRenderer);
    // Photographs the host window, which has the list as its child.
    EXPECT_TRUE(SaveListShot(L"records_history", *s_pHost));
    pHistory->Release();
    pHistoryRenderer->Release();

    // The main menu's event codes, two with icons.
    CVKOObjectList* pCodes = new CVKOObjectList;
    int side = ScaleX(32);
    LPCTSTR names[] = { L"Delivered", L"Picked up", L"Returned", L"Damaged" };
    for (int i = 0; i < 4; i++)
    {
        // The four codes share one id, which does no harm here because nothing is looked up by it.
        CEventCode* pCode = NewEventCode(L"E", names[i]);
        if (i < 2)
            pCode->SetIcon(NewMagentaIcon(side, i == 0 ? RGB(0, 128, 0) : RGB(200, 80, 0)));
        pCodes->Add(pCode);
        pCode->Release();
    }
    CEventCodeRenderer* pCodeRenderer = new CEventCodeRenderer;
    Show(pCodes, pCodeRenderer);
    list->SelectIndex(1, FALSE);
    PaintNow(*list);
    EXPECT_TRUE(SaveListShot(L"records_eventcodes", *s_pHost));
    pCodes->Release();
    pCodeRenderer->Release();

    // The locations of an event code, in their order.
    CEventCode* pCode = NewEventCode(L"E9", L"Delivered");
    AddLocation(pCode, L"L3", L"Terminal Alnabru");
    AddLocation(pCode, L"L1", L"Depot Lillestrøm");
    AddLocation(pCode, L"L2", L"Customer");
    CLocationList* pLocations = new CLocationList(pCode);
    pLocations->Reload();
    CLocationRenderer* pLocationRenderer = new CLocationRenderer;
    Show(pLocations, pLocationRenderer, L"No Locations");
    EXPECT_TRUE(SaveListShot(L"records_locations", *s_pHost));
    // The list on screen goes on using the model and renderer after these releases, until the next
    // Show replaces it.
    pLocations->Release();
    pLocationRenderer->Release();
    pCode->Release();

    // A registration's package lines, as they were added.
    CPackageHeader* pHeader = new CPackageHeader;
    // Out of numeric order, so the picture shows that the lines stay as added.
    for (LPCTSTR barcode : { L"370000000000000031", L"370000000000000017", L"370000000000000024" })
    {
        CPackageLine* pLine = new CPackageLine;
        pLine->SetBarcode(barcode);
        pHeader->AddLine(pLine);
        pLine->Release();
    }
    CPackageLineList* pLines = new CPackageLineList(pHeader);
    pLines->Reload();
    CVKOItemRenderer* pLineRenderer = new CVKOItemRenderer;
    Show(pLines, pLineRenderer);
    EXPECT_TRUE(SaveListShot(L"records_packagelines", *s_pHost));
    pLines->Release();
    pLineRenderer->Release();
    pHeader->Release();
}
