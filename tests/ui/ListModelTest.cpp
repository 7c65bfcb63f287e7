/*
 * Checks the row objects, the counted row records and the row renderer directly, with no list
 * window involved. Lifetime is observed from outside: a tracked row writes its text to a vector
 * the test owns when it is destroyed, so that vector must outlive the row. Painting goes to a
 * bitmap in memory, whose pixels are then read back and compared with the style colours the test
 * has set. Most tests release their own reference right after handing a row over, so what remains
 * is the reference of the list or record.
 */
#include <gtest/gtest.h>
#include "ui/ObjectListModel.h"
#include "ui/VKOItemRenderer.h"
#include "ui/VKOListObject.h"
#include "ui/FontCache.h"
#include "support/ListHost.h"
#include <vector>

using namespace listtest;

namespace
{

// A row that tells when it goes and how it was asked to draw itself.
class CTrackedRow : public CVKOListObject
{
public:
    explicit CTrackedRow(LPCTSTR text, std::vector<CString>* pGone = NULL) : CVKOListObject(text), m_pGone(pGone) {}
    // The base part still exists while this body runs, so the text can still be read. A row made
    // without a vector goes unrecorded.
    virtual ~CTrackedRow()
    {
        if (m_pGone != NULL)
            m_pGone->push_back(GetText());
    }
    virtual void Draw(CDC* pDC, const RECT& rect, BOOL bSelected)
    {
        // The call is recorded first and then passed to the base class, so the row still paints as
        // an ordinary list object.
        draws++;
        lastRect = rect;
        lastSelected = bSelected;
        CVKOListObject::Draw(pDC, rect, bSelected);
    }
    int draws = 0;
    RECT lastRect = {};
    BOOL lastSelected = FALSE;

private:
    std::vector<CString>* m_pGone;
};

class CPlainObject : public CVKOObject
{
public:
    explicit CPlainObject(LPCTSTR text) : m_text(text) {}
    virtual CString GetText() const { return m_text; }

private:
    CString m_text;
};

// Gets the addresses of two array slots, as a qsort comparison does. Each slot holds an object
// pointer, hence the cast to a pointer to pointer and the extra dereference.
int __cdecl ByText(const void* a, const void* b)
{
    return (*(CVKOObject* const*)a)->Compare(*(CVKOObject* const*)b);
}

// A 32-bit top-down bitmap in a memory DC.
class CSurface
{
public:
    CSurface(int cx, int cy) : m_cx(cx)
    {
        m_dc.CreateCompatibleDC(NULL);
        m_hBitmap = NewTopDownDib(cx, cy, &m_pBits, m_dc.GetSafeHdc());
        m_hOld = m_dc.SelectObject((HGDIOBJ)m_hBitmap);
    }
    ~CSurface()
    {
        // GDI doesn't delete a bitmap that is still selected into a DC, so the old one goes back
        // in first.
        m_dc.SelectObject(m_hOld);
        DeleteObject(m_hBitmap);
    }
    CDC* Dc() { return &m_dc; }
    COLORREF At(int x, int y)
    {
        // GDI may batch its drawing calls; without the flush the bits could be read before the
        // last drawing has reached them.
        GdiFlush();
        // Top-down rows of 32-bit pixels have no padding, so row y starts at y * m_cx. A pixel has
        // red in its third byte, whereas COLORREF has it in the lowest: 0x00FAE6C8 comes back as
        // RGB(250, 230, 200). The point must lie within the bitmap.
        DWORD p = m_pBits[y * m_cx + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

private:
    int m_cx;
    CDC m_dc;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
    DWORD* m_pBits = NULL;
};

}

TEST(ListModel, ObjectListHoldsOneReferencePerRowAndReleasesThemInOrder)
{
    std::vector<CString> gone;
    CVKOObjectList* pList = new CVKOObjectList;
    CTrackedRow* a = new CTrackedRow(L"a", &gone);
    CTrackedRow* b = new CTrackedRow(L"b", &gone);
    pList->Add(a);
    // A NULL is not stored and leaves no gap: the count below is 2 and b sits at index 1.
    pList->Add(NULL);
    pList->Add(b);
    a->Release();
    b->Release();
    EXPECT_EQ(2, pList->GetCount());
    EXPECT_TRUE(pList->HasItems());
    EXPECT_EQ(1, a->GetRefCount());
    EXPECT_EQ(a, pList->GetAt(0));
    EXPECT_EQ(b, pList->GetAt(1));
    EXPECT_EQ(NULL, pList->GetAt(-1));
    EXPECT_EQ(NULL, pList->GetAt(2));
    EXPECT_EQ(1, a->GetRefCount());   // GetAt adds no reference

    pList->RemoveAll();
    EXPECT_EQ(0, pList->GetCount());
    EXPECT_FALSE(pList->HasItems());
    ASSERT_EQ(2u, gone.size());
    EXPECT_EQ(CString(L"a"), gone[0]);
    EXPECT_EQ(CString(L"b"), gone[1]);

    pList->Add(new CTrackedRow(L"c", &gone));   // the list's and the creator's reference
    CVKOObject* c = pList->GetAt(0);
    // Destroys the list, which takes the count of c from 2 to 1. The row survives on its creator's
    // reference until the Release below.
    pList->Release();
    EXPECT_EQ(2u, gone.size());
    EXPECT_EQ(1, c->GetRefCount());
    c->Release();
    EXPECT_EQ(3u, gone.size());
}

TEST(ListModel, SortNeedsAComparisonAndRows)
{
    CVKOObjectList list;
    list.Sort();   // empty, with and without a comparison
    list.SetCompare(ByText);
    list.Sort();
    EXPECT_EQ(0, list.GetCount());

    CVKOObjectList unsorted;
    LPCTSTR texts[] = { L"pear", L"Apple", L"fig", L"apple" };
    for (LPCTSTR text : texts)
    {
        CVKOObject* p = new CVKOListObject(text);
        list.Add(p);
        unsorted.Add(p);
        p->Release();
    }
    // With no comparison set, sorting leaves the rows in the order they were added.
    unsorted.Sort();
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(CString(texts[i]), unsorted.GetAt(i)->GetText());
    list.Sort();
    LPCTSTR sorted[] = { L"Apple", L"apple", L"fig", L"pear" };
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(CString(sorted[i]), list.GetAt(i)->GetText());
}

TEST(ListModel, KeysFindTheirRowsAndNothingElse)
{
    CVKOObjectList list;
    std::vector<CVKOObject*> rows;
    for (int i = 0; i < 20; i++)
    {
        // Equal texts rule out a key made from the text. The creator's references are kept until
        // the end of the test, so no address can be reused while keys are compared.
        rows.push_back(new CVKOListObject(L"same text"));
        list.Add(rows.back());
    }
    std::vector<CString> keys;
    for (CVKOObject* p : rows)
    {
        keys.push_back(list.GetKey(p));
        EXPECT_EQ(p, list.FindByKey(keys.back()));
    }
    for (size_t i = 0; i < keys.size(); i++)
        for (size_t j = i + 1; j < keys.size(); j++)
            EXPECT_NE(keys[i], keys[j]);

    // The whole address: on this 64-bit build it is more than a 32-bit number.
    CString expected;
    expected.Format(L"%lld", (long long)(INT_PTR)rows[0]);
    EXPECT_EQ(expected, keys[0]);

    CString gone = keys[5];
    list.RemoveAll();
    list.Add(rows[0]);
    // The sixth row is still alive but no longer in the list, so its key must find nothing.
    EXPECT_EQ(NULL, list.FindByKey(gone));
    EXPECT_EQ(NULL, list.FindByKey(L"not a key"));
    EXPECT_EQ(NULL, list.FindByKey(L""));
    for (CVKOObject* p : rows)
        p->Release();
}

TEST(ListModel, CountedRowRecordsShareOneRecordAndReleaseItsObjectWithTheLast)
{
    std::vector<CString> gone;
    CTrackedRow* pRow = new CTrackedRow(L"row", &gone);
    {
        CCountedPtr first(new CVKOListItem(pRow));
        // The record holds its own reference, so the row stays valid with a count of 1.
        pRow->Release();
        EXPECT_EQ(1, pRow->GetRefCount());
        EXPECT_TRUE(first->m_bSelected == FALSE);
        EXPECT_EQ(1u, first->m_nShade);
        EXPECT_TRUE(IsRectEmpty(&first->m_rcAction));
        CCountedPtr second = first;
        CCountedPtr third;
        EXPECT_TRUE(third.IsNull());
        EXPECT_EQ(NULL, third.GetObject());
        third = second;
        EXPECT_EQ(3, first.GetUseCount());
        EXPECT_EQ(first.Get(), third.Get());
        third->m_bSelected = TRUE;
        EXPECT_TRUE(first->m_bSelected);
        // Two of the three uses go here. The third pointer keeps the record, and with it the row,
        // until the block closes.
        second = CCountedPtr();
        first = CCountedPtr();
        EXPECT_TRUE(gone.empty());
        EXPECT_EQ(pRow, third.GetObject());
    }
    ASSERT_EQ(1u, gone.size());
}

TEST(ListModel, RendererPaintsTheRowStyleByShadeAndSelection)
{
    const COLORREF shaded = RGB(250, 230, 200), plain = RGB(200, 230, 250), pressed = RGB(0, 0, 160);
    CStyleOverride shadedRows(STYLE_KIND_LIST_ROW, 0, shaded, RGB(0, 0, 0));
    CStyleOverride plainRows(STYLE_KIND_LIST_ROW, 1, plain, RGB(0, 0, 0));
    shadedRows.SetState(STYLE_STATE_PRESSED, pressed, RGB(255, 255, 255));
    // A marker colour that no case expects: a selected row takes the pressed colour of style 0
    // even when its shade is 0, which unselected would pick style 1.
    plainRows.SetState(STYLE_STATE_PRESSED, RGB(1, 2, 3), RGB(255, 255, 255));

    struct Case { BOOL selected; DWORD shade; COLORREF fill; };
    const Case cases[] = {
        { FALSE, 1, shaded }, { FALSE, 0, plain }, { TRUE, 1, pressed }, { TRUE, 0, pressed },
    };
    CVKOItemRenderer* pRenderer = new CVKOItemRenderer;
    for (const Case& c : cases)
    {
        // A new surface for each case, so a fill left by the previous one can't satisfy the check.
        CSurface surface(100, 20);
        CVKOObject* pObject = new CPlainObject(L"");
        CCountedPtr row(new CVKOListItem(pObject));
        pObject->Release();
        row->m_bSelected = (BYTE)c.selected;
        row->m_nShade = c.shade;
        SetRect(&row->m_rect, 0, 0, 100, 20);
        pRenderer->DrawItem(surface.Dc(), row);
        EXPECT_EQ(c.fill, surface.At(50, 10)) << c.selected << " " << c.shade;
        EXPECT_EQ(TRANSPARENT, surface.Dc()->GetBkMode());
    }
    pRenderer->Release();
}

TEST(ListModel, ListObjectsDrawThemselvesAndOtherObjectsShowTheirTextInset)
{
    CStyleOverride shadedRows(STYLE_KIND_LIST_ROW, 0, RGB(255, 255, 255), RGB(0, 0, 0));
    CVKOItemRenderer* pRenderer = new CVKOItemRenderer;

    CTrackedRow* pRow = new CTrackedRow(L"IIII");
    CCountedPtr listRow(new CVKOListItem(pRow));
    pRow->Release();
    listRow->m_bSelected = TRUE;
    SetRect(&listRow->m_rect, 0, 0, 120, 30);
    CSurface first(120, 30);
    pRenderer->DrawContent(first.Dc(), listRow);
    EXPECT_EQ(1, pRow->draws);
    EXPECT_EQ(120, pRow->lastRect.right);
    EXPECT_TRUE(pRow->lastSelected);

    // A plain object: its text from ScaleX(2) on, in the DC's font and colour.
    CVKOObject* pPlain = new CPlainObject(L"IIII");
    CCountedPtr plainRow(new CVKOListItem(pPlain));
    pPlain->Release();
    SetRect(&plainRow->m_rect, 0, 0, 120, 30);
    CSurface second(120, 30);
    second.Dc()->FillSolidRect(CRect(0, 0, 120, 30), RGB(255, 255, 255));
    second.Dc()->SelectObject(GetCachedFont(-14, 700, FALSE, FALSE));
    second.Dc()->SetTextColor(RGB(0, 0, 0));
    second.Dc()->SetBkMode(TRANSPARENT);
    pRenderer->DrawContent(second.Dc(), plainRow);
    int firstInk = -1;
    // Scans column by column from the left. The break leaves just the inner loop; the firstInk
    // test ends the outer one. If nothing was drawn, firstInk stays -1 and the lower bound below
    // fails.
    for (int x = 0; x < 120 && firstInk < 0; x++)
        for (int y = 0; y < 30; y++)
            if (second.At(x, y) != RGB(255, 255, 255))
            {
                firstInk = x;
                break;
            }
    EXPECT_GE(firstInk, ScaleX(2));
    // The slack of ScaleX(4) leaves room for the blank space a glyph may have on its left side.
    EXPECT_LT(firstInk, ScaleX(2) + ScaleX(4));

    // No object: nothing drawn.
    CSurface third(20, 20);
    third.Dc()->FillSolidRect(CRect(0, 0, 20, 20), RGB(9, 9, 9));
    pRenderer->DrawContent(third.Dc(), CCountedPtr());
    EXPECT_EQ(RGB(9, 9, 9), third.At(10, 10));
    pRenderer->Release();
}
