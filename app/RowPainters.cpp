/*
 * Draws the rows for five kinds of list entry. Each DrawContent takes the object out of the row,
 * returns without drawing if there is no device context or the object is of another class, and
 * then paints from row->m_rect. Each painter puts the old font back into the device context before
 * it returns. Margins and gaps go through ScaleX and ScaleY, while the event code's icon is drawn
 * at its own pixel size.
 */
#include "app/RowPainters.h"
#include "app/HistoryItem.h"
#include "app/UserData.h"
#include "messaging/DateTimeText.h"
#include "ui/AlphaImage.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/ImageProvider.h"
#include "resources/resource.h"
#include "afxwin.h"

namespace
{

const COLORREF kIconTransparent = RGB(255, 0, 255);

// A line of text on the left and one on the right of rect; the left one gives way, cut
// with an ellipsis, where the two would meet.
void DrawLinePair(CDC* pDC, const CRect& rect, const CString& left, UINT leftFormat, const CString& right)
{
    CRect rightRect(rect);
    // DT_CALCRECT only measures: it fits rightRect to the text and draws nothing, so the full
    // rectangle is restored before the real draw.
    pDC->DrawText(right, &rightRect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    int nRightWidth = rightRect.Width();
    rightRect = rect;
    pDC->DrawText(right, &rightRect, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    CRect leftRect(rect);
    // In a rectangle 200 wide with a right text of 60 and a scaled gap of 4, the left text gets
    // 136. An empty right text takes no gap, so the left one has the full width.
    if (!right.IsEmpty())
        leftRect.right -= nRightWidth + ScaleX(4);
    pDC->DrawText(left, &leftRect, leftFormat | DT_SINGLELINE | DT_NOPREFIX);
}

}

CHistoryRenderer::CHistoryRenderer(CImageProvider* pImages)
    : m_pImages(pImages)
{
}

LPCTSTR CHistoryRenderer::GetStateImageName(BOOL bAcked, BOOL bFailed)
{
    // A failed entry shows as failed even if it is marked acknowledged as well.
    if (bFailed)
        return _T("failed");
    return bAcked ? _T("acked") : _T("sent");
}

void CHistoryRenderer::DrawContent(CDC* pDC, CCountedPtr row)
{
    CVKOObject* pObject = row.GetObject();
    if (pDC == NULL || pObject == NULL || !pObject->IsKindOf(RUNTIME_CLASS(CHistoryItem)))
        return;
    const CHistoryItem* pItem = (const CHistoryItem*)pObject;
    CRect rect(row->m_rect);

    if (m_pImages != NULL)
    {
        CAlphaImage* pIcon = m_pImages->GetImage(GetStateImageName(pItem->IsAcked(), pItem->IsFailed()), 24);
        if (pIcon != NULL)
            pIcon->DrawAt(pDC, rect.left + ScaleX(2), rect.top + ScaleX(4), 255);
    }

    // Unscaled, the text starts 30 pixels in: 2 margin, 24 icon, 4 gap. The space is kept when no
    // icon is drawn, so the rows stay aligned.
    CRect text(rect.left + ScaleX(2) + ScaleX(24) + ScaleX(4), rect.top, rect.right - ScaleX(2), rect.bottom);
    if (text.Width() <= 0)
        return;
    CFont* pOldFont = pDC->SelectObject(GetCachedFont(14, 700, FALSE, FALSE));

    CString eventName = pItem->GetEventName();
    CRect first(text);
    // A space stands in for an empty event name, so the line height is still that of the font.
    pDC->DrawText(eventName.IsEmpty() ? CString(_T(" ")) : eventName, &first, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    int nLineHeight = first.Height();
    // The two lines sit together in the middle of the row.
    int nTop = text.top + (text.Height() - (2 * nLineHeight + ScaleY(2))) / 2;
    // With a row 40 high, lines of 16 and a gap of 2 the block is 34, so it starts 3 below the top
    // and the second line at 21. In a row too low for both lines nTop would lie above the row, and
    // is moved to its top edge.
    if (nTop < text.top)
        nTop = text.top;

    CRect line1(text.left, nTop, text.right, nTop + nLineHeight);
    DrawLinePair(pDC, line1, eventName, DT_END_ELLIPSIS, FormatDateTime(pItem->GetTimestamp(), FALSE, FALSE));

    CString items;
    items.Format(CString(MAKEINTRESOURCE(IDS_HISTORY_ITEMS)), pItem->GetItemCount());
    CRect line2(text.left, line1.bottom + ScaleY(2), text.right, line1.bottom + ScaleY(2) + nLineHeight);
    DrawLinePair(pDC, line2, pItem->GetLocationName(), DT_END_ELLIPSIS, items);

    pDC->SelectObject(pOldFont);
}

void CEventCodeRenderer::DrawContent(CDC* pDC, CCountedPtr row)
{
    CVKOObject* pObject = row.GetObject();
    if (pDC == NULL || pObject == NULL || !pObject->IsKindOf(RUNTIME_CLASS(CEventCode)))
        return;
    const CEventCode* pCode = (const CEventCode*)pObject;
    CRect rect(row->m_rect);
    CAlphaImage* pIcon = pCode->GetIcon();
    if (pIcon != NULL && pIcon->GetBitmap() != NULL)
    {
        // Source and target have the same size, so nothing is stretched; pixels of
        // kIconTransparent are left out and the row's background shows there. The icon's device
        // context must be given back with ReleaseDC.
        HDC hdcIcon = pIcon->GetDC();
        if (hdcIcon != NULL)
        {
            ::TransparentBlt(pDC->GetSafeHdc(), rect.left, rect.top, pIcon->GetWidth(), pIcon->GetHeight(), hdcIcon, 0,
                             0, pIcon->GetWidth(), pIcon->GetHeight(), kIconTransparent);
            pIcon->ReleaseDC();
        }
        // The name starts after the icon; the space put before it in the text makes the gap.
        rect.left += pIcon->GetWidth();
    }
    CFont* pOldFont = pDC->SelectObject(GetCachedFont(18, 700, FALSE, FALSE));
    CString text = _T(" ") + pCode->GetName();
    pDC->DrawText(text, &rect, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SelectObject(pOldFont);
}

void CEventFieldValueRenderer::DrawContent(CDC* pDC, CCountedPtr row)
{
    CVKOObject* pObject = row.GetObject();
    if (pDC == NULL || pObject == NULL || !pObject->IsKindOf(RUNTIME_CLASS(CEventFieldValue)))
        return;
    CRect rect(row->m_rect);
    rect.left += ScaleX(6);
    CFont* pOldFont = pDC->SelectObject(GetCachedFont(14, 700, FALSE, FALSE));
    if (row->m_bSelected)
        pDC->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    pDC->DrawText(((const CEventFieldValue*)pObject)->GetEfvt(), &rect, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SelectObject(pOldFont);
}

void CLocationRenderer::DrawContent(CDC* pDC, CCountedPtr row)
{
    CVKOObject* pObject = row.GetObject();
    if (pDC == NULL || pObject == NULL || !pObject->IsKindOf(RUNTIME_CLASS(CLocation)))
        return;
    CRect rect(row->m_rect);
    CFont* pOldFont = pDC->SelectObject(GetCachedFont(18, 700, FALSE, FALSE));
    // The name itself, not the display text: a location without a name shows only the space.
    CString text = _T(" ") + ((const CLocation*)pObject)->GetName();
    pDC->DrawText(text, &rect, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SelectObject(pOldFont);
}

void CArticleRenderer::DrawContent(CDC* pDC, CCountedPtr row)
{
    CVKOObject* pObject = row.GetObject();
    if (pDC == NULL || pObject == NULL || !pObject->IsKindOf(RUNTIME_CLASS(CArticle)))
        return;
    const CArticle* pArticle = (const CArticle*)pObject;
    CRect text(row->m_rect);
    text.DeflateRect(ScaleX(4), ScaleY(4));
    // Room for the count box: in an unscaled row from 0 to 100 the text area is 4 to 96, the name
    // then ends at 51 and the box runs from 56 to 96. Without a count the name gets the whole
    // width.
    if (pArticle->GetCount() > 0)
        text.right -= ScaleX(45);
    CFont* pOldFont = pDC->SelectObject(GetCachedFont(18, FW_NORMAL, FALSE, FALSE));
    pDC->DrawText(pArticle->GetName(), &text, DT_END_ELLIPSIS | DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE);
    if (pArticle->GetCount() > 0)
    {
        CRect box(text.right + ScaleX(5), text.top, text.right + ScaleX(45), text.bottom);
        // Rectangle fills with the selected brush. A stock brush needs no deleting, but the old
        // one has to be put back.
        HGDIOBJ hOldBrush = ::SelectObject(pDC->GetSafeHdc(), ::GetStockObject(WHITE_BRUSH));
        pDC->Rectangle(&box);
        ::SelectObject(pDC->GetSafeHdc(), hOldBrush);
        CString count;
        count.Format(_T("%d"), pArticle->GetCount());
        // Dark on the white box also on a selected row, whose text is drawn light.
        COLORREF oldColor = pDC->SetTextColor(RGB(0, 0, 0));
        pDC->DrawText(count, &box, DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_SINGLELINE);
        pDC->SetTextColor(oldColor);
    }
    pDC->SelectObject(pOldFont);
}
