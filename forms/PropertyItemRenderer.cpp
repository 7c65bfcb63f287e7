/*
 * Paints one property row: the caption on the left and the value on the right, or a single button
 * for HTML rows. Draw insets the row, splits it at the label width and picks the layout by
 * property type; the helpers take fonts, colours and images from the shared caches and the style
 * manager. The look helpers leave their font and colour selected in the DC, so Draw and
 * DrawButtonRow save both first and put them back at the end.
 */
#include "forms/PropertyItemRenderer.h"
#include "forms/VKOProperty.h"
#include "ui/AlphaImage.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/ImageProvider.h"
#include "ui/StyleManager.h"
#include "afxwin.h"

namespace
{

// DT_VCENTER takes effect only together with DT_SINGLELINE, and DT_NOPREFIX keeps an "&" in user
// data from being drawn as an underline.
const UINT kTextFormat = DT_END_ELLIPSIS | DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE;

// The pen of a value box: the invalid mark, else the selection frame; NULL keeps the DC's.
CPen* NewMarkPen(CVKOProperty* pProperty, BOOL bSelected)
{
    int nVariant;
    // Tested first, so a row that is both invalid and selected shows the invalid mark.
    if (pProperty->IsMarkedInvalid())
        nVariant = 2;
    else if (bSelected)
        nVariant = 3;
    else
        return NULL;
    const CThemeStyle* pStyle = CStyleManager::GetInstance()->GetStyle(STYLE_STATE_NORMAL, STYLE_KIND_PROPERTY_ROW,
                                                                          nVariant);
    // The caller owns the pen and must select it out of the DC before deleting it.
    return new CPen(PS_SOLID, ScaleX(pStyle->GetBorder().GetWidth()), pStyle->GetBorder().GetColor());
}

int Corner()
{
    static const int s_nCorner = ScaleX(5);
    return s_nCorner;
}

}

CPropertyItemRenderer::CPropertyItemRenderer(int nFontSize)
    : CListItemRenderer(nFontSize), m_pImages(NewImageProviderChain(FALSE))
{
}

CPropertyItemRenderer::~CPropertyItemRenderer()
{
    delete m_pImages;
}

void CPropertyItemRenderer::ApplyLabelLook(CDC* pDC, const RECT& rect, int nType)
{
    // Labels are one size smaller than values and bold, except for multi-line rows, which use
    // normal weight. The font belongs to the cache and must not be deleted.
    pDC->SelectObject(GetCachedFont(m_nFontSize - 1, nType == CVKOProperty::typeMultiLine ? 400 : 700, FALSE, FALSE));
    CStyleManager* pStyles = CStyleManager::GetInstance();
    const CThemeStyle* pStyle = pStyles->GetStyle(STYLE_STATE_NORMAL, STYLE_KIND_PROPERTY_ROW, 1);
    pStyles->ApplyTextColor(pDC, rect, pStyle, STYLE_STATE_NORMAL, STYLE_KIND_PROPERTY_ROW, 1);
}

void CPropertyItemRenderer::ApplyValueLook(CDC* pDC, const RECT& rect, int nType)
{
    BOOL bLink = nType == CVKOProperty::typeUnderlined || nType == CVKOProperty::typeLink;
    pDC->SelectObject(GetCachedFont(m_nFontSize, 400, bLink, FALSE));
    int nVariant = bLink ? 4 : 0;
    CStyleManager* pStyles = CStyleManager::GetInstance();
    const CThemeStyle* pStyle = pStyles->GetStyle(STYLE_STATE_NORMAL, STYLE_KIND_PROPERTY_ROW, nVariant);
    pStyles->ApplyTextColor(pDC, rect, pStyle, STYLE_STATE_NORMAL, STYLE_KIND_PROPERTY_ROW, nVariant);
}

// Measures with the font now selected, so the look must be applied first. The flag is only ever
// raised here, so one call for the label and one for the value add up; Draw clears it beforehand.
void CPropertyItemRenderer::DrawFitted(CDC* pDC, const CString& text, RECT& rect, BOOL* pbTruncated)
{
    SIZE extent = { 0, 0 };
    // With no fit pointer the extent limit of 0 is ignored, and extent receives the width of the
    // whole text.
    if (::GetTextExtentExPoint(pDC->GetSafeHdc(), text, text.GetLength(), 0, NULL, NULL, &extent) &&
        extent.cx > rect.right - rect.left && pbTruncated != NULL)
        *pbTruncated = TRUE;
    pDC->DrawText(text, -1, &rect, kTextFormat);
}

void CPropertyItemRenderer::Draw(CVKOObject* pRow, CDC* pDC, RECT& rect, BOOL bSelected, BOOL* pbTruncated,
                                 int nLabelWidth, CAlphaImage* pIcon)
{
    // Cleared before the early return, so the caller gets a definite answer even for a row that
    // isn't drawn.
    if (pbTruncated != NULL)
        *pbTruncated = FALSE;
    if (pRow == NULL || pDC == NULL || !pRow->IsKindOf(RUNTIME_CLASS(CVKOProperty)))
        return;
    CVKOProperty* pProperty = (CVKOProperty*)pRow;
    int nType = pProperty->GetType();

    // rect is the caller's and stays narrowed afterwards. The label width is used unscaled. At
    // scale 1, a row from 0 to 240 with a label width of 100 becomes 5 to 236, the label 5 to 105
    // and the value 106 to 236.
    rect.left += ScaleX(4);
    rect.right -= ScaleX(4);
    rect.left += ScaleX(1);
    CRect label(rect.left, rect.top, rect.left + nLabelWidth, rect.bottom);
    CRect value(rect.left + nLabelWidth + ScaleX(1), rect.top, rect.right, rect.bottom);

    if (nType == CVKOProperty::typeHtml)
    {
        CRect button(rect);
        button.DeflateRect(0, ScaleY(2));
        DrawButtonRow(pDC, button, pProperty, bSelected);
        return;
    }

    CFont* pOldFont = pDC->GetCurrentFont();
    COLORREF oldText = pDC->GetTextColor();
    if (pIcon != NULL)
    {
        DrawCheckBox(pIcon, pDC, rect);
        // Reserves a square at the right edge for the icon. At scale 1, a row 30 high gives a side
        // of 28, so a row ending at 236 has its value end at 207.
        int nSide = (rect.bottom - rect.top) - 2 * ScaleX(1);
        value.right = rect.right - nSide - ScaleX(1);
    }

    CString labelText;
    // The star marks a required property; it is drawn even when the caption is empty.
    labelText.Format(_T("%s%s"), (LPCTSTR)pProperty->GetCaption(), pProperty->IsRequired() ? _T("*") : _T(""));
    if (!labelText.IsEmpty())
    {
        ApplyLabelLook(pDC, label, nType);
        DrawFitted(pDC, labelText, label, pbTruncated);
        pDC->SetTextColor(oldText);
    }

    if (nType == CVKOProperty::typeCheckBox)
    {
        DrawCheckRow(pDC, value, pProperty, bSelected);
        if (pOldFont != NULL)
            pDC->SelectObject(pOldFont);
        return;
    }

    // The box marks a value that can be edited in place. Links and multi-line rows have none, and
    // an underlined row has one only while it is empty; once filled it looks like a link.
    if (pProperty->IsEditable() && nType != CVKOProperty::typeLink && nType != CVKOProperty::typeMultiLine &&
        (nType != CVKOProperty::typeUnderlined || pProperty->GetValue().IsEmpty()))
    {
        CRect box(value);
        box.DeflateRect(0, ScaleY(2));
        DrawValueBox(pDC, box, pProperty, bSelected);
    }
    value.left += ScaleX(2);
    CString text = pProperty->GetText();
    if (!text.IsEmpty())
    {
        ApplyValueLook(pDC, value, nType);
        DrawFitted(pDC, text, value, pbTruncated);
    }
    pDC->SetTextColor(oldText);
    if (pOldFont != NULL)
        pDC->SelectObject(pOldFont);
}

void CPropertyItemRenderer::DrawValueBox(CDC* pDC, const RECT& rect, CVKOProperty* pProperty, BOOL bSelected)
{
    // Without a mark pen the outline is drawn with the pen already in the DC.
    CPen* pPen = NewMarkPen(pProperty, bSelected);
    const CThemeStyle* pField = CStyleManager::GetInstance()->GetStyle(STYLE_STATE_NORMAL, STYLE_KIND_EDIT, 0);
    CBrush brush(pField->GetBackground().GetColor1());
    CPen* pOldPen = pPen != NULL ? pDC->SelectObject(pPen) : NULL;
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    pDC->RoundRect(rect.left, rect.top, rect.right, rect.bottom, Corner(), Corner());
    // Brush and pen must leave the DC before they are destroyed, as GDI does not delete an object
    // that is still selected.
    pDC->SelectObject(pOldBrush);
    if (pPen != NULL)
    {
        pDC->SelectObject(pOldPen);
        delete pPen;
    }
}

void CPropertyItemRenderer::DrawCheckRow(CDC* pDC, RECT rect, CVKOProperty* pProperty, BOOL bSelected)
{
    CRect box(rect);
    box.DeflateRect(0, ScaleY(2));
    // The box has a fixed width, whatever the width of the value column. A read-only row gets no
    // box, but its tick is centred in the same place.
    box.right = box.left + ScaleX(25);
    if (pProperty->IsEditable())
        DrawValueBox(pDC, box, pProperty, bSelected);
    if (!pProperty->IsTrue())
        return;
    CAlphaImage* pTick =
        GetCachedImage(pProperty->IsEditable() ? _T("IDR_PNG_VKO_CHECK_16") : _T("IDR_PNG_VKO_CHECK_DISABLED_16"), TRUE);
    if (pTick != NULL)
        pTick->DrawAt(pDC, box.left + (box.Width() - pTick->GetWidth()) / 2,
                      box.top + (box.Height() - pTick->GetHeight()) / 2, 255);
}

void CPropertyItemRenderer::DrawButtonRow(CDC* pDC, RECT rect, CVKOProperty* pProperty, BOOL bSelected)
{
    CFont* pOldFont = pDC->GetCurrentFont();
    COLORREF oldText = pDC->GetTextColor();
    // Wanted for its font; the text colour it sets is replaced by the button's below.
    ApplyLabelLook(pDC, rect, pProperty->GetType());
    CStyleManager* pStyles = CStyleManager::GetInstance();
    const CThemeStyle* pButton = pStyles->GetStyle(STYLE_STATE_NORMAL, STYLE_KIND_BUTTON, 0);
    pStyles->DrawBackground(pDC, rect, pButton, STYLE_STATE_NORMAL, STYLE_KIND_BUTTON, 0);
    pStyles->DrawFrame(pDC, rect, pButton, STYLE_STATE_NORMAL, STYLE_KIND_BUTTON, 0);
    pStyles->ApplyTextColor(pDC, rect, pButton, STYLE_STATE_NORMAL, STYLE_KIND_BUTTON, 0);

    if (CPen* pPen = NewMarkPen(pProperty, bSelected))
    {
        CPen* pOldPen = pDC->SelectObject(pPen);
        // A hollow brush, so that the rectangle adds only an outline and doesn't paint over the
        // button background.
        CGdiObject* pOldBrush = pDC->SelectStockObject(NULL_BRUSH);
        pDC->Rectangle(&rect);
        pDC->SelectObject(pOldPen);
        if (pOldBrush != NULL)
            pDC->SelectObject(pOldBrush);
        delete pPen;
    }

    CAlphaImage* pParent = m_pImages != NULL ? m_pImages->GetImage(_T("VKO_PARENT"), 16) : NULL;
    if (pParent != NULL)
    {
        // The reduced right edge is both the left side of the image and the limit of the caption,
        // which is therefore centred in the remaining width. rect is a copy, so the caller's is
        // unaffected.
        rect.right -= pParent->GetWidth();
        pParent->DrawAt(pDC, rect.right, rect.top + (rect.bottom - rect.top - pParent->GetHeight()) / 2, 255);
    }
    CString caption = pProperty->GetCaption();
    pDC->DrawText(caption, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SetTextColor(oldText);
    if (pOldFont != NULL)
        pDC->SelectObject(pOldFont);
}
