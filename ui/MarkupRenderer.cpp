/*
 * Draws markup in one pass while reading it. Draw takes events from the reader one at a time and
 * acts on each at once, so an error leaves the earlier pieces drawn. The running state is the pen
 * position x, the edges of the line, and the font selected in the DC, which tags read back through
 * GetCurrentFontMetrics and replace through SelectFont. There is no stack of styles: an end tag
 * sets a fixed style and doesn't bring back the earlier one.
 */
#include "ui/MarkupRenderer.h"
#include "foundation/MarkupReader.h"
#include "ui/AlphaImage.h"
#include "ui/Colors.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/ImageProvider.h"
#include <stdlib.h>

namespace
{

const int kStartFontHeight = 14;
const int kLineHeight = 16;
const int kGap = 2;
const int kBackgroundInset = 1;
// Heights beyond this (96-dpi units) are drawn at it: a glyph of tens of thousands of
// pixels would take the rasteriser longer than any bar may wait, and shows nothing useful.
const int kMaxFontHeight = 256;

// Height and weight of the font selected into the DC, the height at 96 dpi.
void GetCurrentFontMetrics(HDC hdc, int& height, int& weight)
{
    LOGFONT font;
    ZeroMemory(&font, sizeof(font));
    HGDIOBJ hFont = ::GetCurrentObject(hdc, OBJ_FONT);
    if (hFont == NULL || ::GetObject(hFont, sizeof(font), &font) == 0)
    {
        height = kStartFontHeight;
        weight = FW_NORMAL;
        return;
    }
    // LOGFONT holds device pixels while SelectFont takes 96-dpi units. Without this step a height
    // of 14 at 192 dpi would come back as 28 and grow with each nested tag.
    height = UnscaleByDpi(font.lfHeight, ::GetDeviceCaps(hdc, LOGPIXELSY));
    weight = font.lfWeight;
}

void SelectFont(HDC hdc, int height, int weight, BOOL bItalic)
{
    CFont* pFont = GetCachedFont(height, weight, FALSE, bItalic);
    if (pFont != NULL && pFont->GetSafeHandle() != NULL)
        ::SelectObject(hdc, pFont->GetSafeHandle());
}

int TextWidth(HDC hdc, const CString& text)
{
    SIZE size = { 0, 0 };
    if (!::GetTextExtentExPoint(hdc, text, text.GetLength(), 0, NULL, NULL, &size))
        return 0;
    return size.cx;
}

int HexByte(const CString& text)
{
    return (int)wcstol(text, NULL, 16);
}

}

CMarkupRenderer::CMarkupRenderer(CImageProvider* pProvider, CMarkupReader* pReader)
    : m_bGradient(TRUE), m_pProvider(pProvider), m_pReader(pReader)
{
    // Draw uses both pointers without a check, so they are checked here, and both objects must
    // outlive the renderer.
    if (pProvider == NULL || pReader == NULL)
        AfxThrowInvalidArgException();
}

CMarkupRenderer::~CMarkupRenderer()
{
}

void CMarkupRenderer::SetGradient(BOOL bGradient)
{
    m_bGradient = bGradient ? TRUE : FALSE;
}

COLORREF CMarkupRenderer::ParseColor(const CString& text)
{
    // For "ff8000" the parts are ff, 80 and 00, so 255, 128 and 0. The digits must come without a
    // leading "#", as "#f" would be read as 0.
    int red = HexByte(text.Left(2));
    int green = HexByte(text.Mid(2, 2));
    int blue = HexByte(text.Right(2));
    return RGB(red, green, blue);
}

BOOL CMarkupRenderer::Draw(const CString& markup, CDC* pDC, const RECT& rect)
{
    HDC hdc = pDC != NULL ? pDC->GetSafeHdc() : NULL;
    if (hdc == NULL)
        return FALSE;

    const int gap = ScaleX(kGap);
    const int lineHeight = ScaleY(kLineHeight);
    int textStart = rect.left + gap;
    int x = textStart;
    int lineTop = rect.top;
    int lineRight = rect.right;
    // The right edge for new lines. lineRight moves within a line and is set back to this when the
    // line ends.
    int paragraphRight = rect.right;
    BOOL bLine = FALSE;

    int oldMode = ::SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ hOldFont = ::GetCurrentObject(hdc, OBJ_FONT);
    SelectFont(hdc, kStartFontHeight, FW_NORMAL, FALSE);

    m_pReader->Open(markup);
    BOOL bWhole = FALSE;
    for (;;)
    {
        int event = m_pReader->Next();
        if (event == CMarkupReader::EventEnd)
        {
            bWhole = TRUE;
            break;
        }
        if (event == CMarkupReader::EventError)
            break;

        int height, weight;
        if (event == CMarkupReader::EventStartTag)
        {
            CString value;
            if (m_pReader->IsElement(_T("markup")))
            {
                if (m_pReader->GetAttribute(_T("bg"), value))
                {
                    COLORREF color = ParseColor(value);
                    RECT area = { rect.left, rect.top, rect.right, rect.bottom - ScaleY(kBackgroundInset) };
                    if (m_bGradient)
                        FillVerticalGradient(hdc, area, ScaleColor(color, 1.5f), color);
                    else
                        pDC->FillSolidRect(&area, color);
                }
            }
            else if (m_pReader->IsElement(_T("b")))
            {
                GetCurrentFontMetrics(hdc, height, weight);
                // Italic is not carried over here, while the i tag keeps the weight: bold italic
                // needs i inside b.
                SelectFont(hdc, height, FW_BOLD, FALSE);
            }
            else if (m_pReader->IsElement(_T("i")))
            {
                GetCurrentFontMetrics(hdc, height, weight);
                SelectFont(hdc, height, weight, TRUE);
            }
            else if (m_pReader->IsElement(_T("f")))
            {
                if (m_pReader->GetAttribute(_T("s"), value))
                {
                    GetCurrentFontMetrics(hdc, height, weight);
                    int size = (int)_wtol(value);
                    // Both signs are limited because a LOGFONT height may be negative: 5000
                    // becomes 256 and -5000 becomes -256.
                    if (size > kMaxFontHeight)
                        size = kMaxFontHeight;
                    else if (size < -kMaxFontHeight)
                        size = -kMaxFontHeight;
                    SelectFont(hdc, size, weight, FALSE);
                }
            }
            else if (m_pReader->IsElement(_T("icon")))
            {
                CString name, align, heightText;
                m_pReader->GetAttribute(_T("name"), name);
                m_pReader->GetAttribute(_T("align"), align);
                m_pReader->GetAttribute(_T("height"), heightText);
                int size = ScaleY((int)_wtol(heightText));
                CAlphaImage* pImage = m_pProvider->GetImage(name, size);
                if (pImage == NULL || pImage->GetBitmap() == NULL)
                    continue;
                BOOL bRight = align == _T("right");
                int width = pImage->GetWidth();
                int imageHeight = pImage->GetHeight();
                if (bLine)
                {
                    // An icon taller than the line sticks out evenly: 24 pixels in a line of 16
                    // give (16 - 24) / 2 = -4, so it starts 4 above.
                    int y = lineTop + (lineHeight - imageHeight) / 2;
                    int left = bRight ? lineRight - width : x;
                    pImage->DrawAt(hdc, left, y, 255);
                    // Icons at the right are placed from the edge inwards: with lineRight 200, a
                    // width of 24 and a gap of 2, the next one ends at 174.
                    if (bRight)
                        lineRight -= width + gap;
                    else
                        x += width + gap;
                }
                else
                {
                    int y = rect.top + (rect.bottom - rect.top - imageHeight) / 2;
                    int left = bRight ? lineRight - width : rect.left;
                    pImage->DrawAt(hdc, left, y, 255);
                    if (bRight)
                    {
                        paragraphRight = left;
                        lineRight = left;
                    }
                    else
                    {
                        textStart = rect.left + width + gap;
                        // x goes back to the new start, whatever was drawn before, so such an icon
                        // belongs ahead of the text.
                        x = textStart;
                    }
                }
            }
            else if (m_pReader->IsElement(_T("line")))
            {
                bLine = TRUE;
            }
        }
        else if (event == CMarkupReader::EventText)
        {
            CString text = m_pReader->GetText();
            // DrawText would start a new row at a line feed, while x follows a single row.
            text.Remove(_T('\n'));
            if (text.IsEmpty())
                continue;
            // The box reaches to the bottom of the rectangle, not of the line, so a font higher
            // than the line isn't cut off there.
            RECT box = { x, lineTop, lineRight, rect.bottom };
            ::DrawText(hdc, text, text.GetLength(), &box, DT_END_ELLIPSIS | DT_NOPREFIX);
            // Measured with the font the piece was drawn in, before a tag can change it. The full
            // width counts even when the piece was cut short with an ellipsis.
            x += TextWidth(hdc, text);
        }
        else if (event == CMarkupReader::EventEndTag)
        {
            if (m_pReader->IsElement(_T("b")))
            {
                GetCurrentFontMetrics(hdc, height, weight);
                SelectFont(hdc, height, FW_NORMAL, FALSE);
            }
            else if (m_pReader->IsElement(_T("i")))
            {
                GetCurrentFontMetrics(hdc, height, weight);
                SelectFont(hdc, height, weight, FALSE);
            }
            else if (m_pReader->IsElement(_T("line")))
            {
                x = textStart;
                lineTop += lineHeight;
                lineRight = paragraphRight;
                bLine = FALSE;
            }
        }
    }
    // The end of the markup and an error both come here, so either way the reader is closed and
    // the DC's font and mode are put back.
    m_pReader->Close();

    ::SelectObject(hdc, hOldFont);
    ::SetBkMode(hdc, oldMode);
    return bWhole;
}
