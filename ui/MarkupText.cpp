/*
 * Expands a template with a CTemplateParser made for the call and hands the text to DrawExpanded,
 * working from the template itself in Draw or from an element filled earlier by Parse in
 * DrawParsed.
 */
#include "ui/MarkupText.h"
#include "ui/TemplateParser.h"

CMarkupText::CMarkupText(CImageProvider* pProvider, CMarkupReader* pReader)
    : m_pProvider(pProvider), m_renderer(pProvider, pReader)
{
    m_renderer.SetGradient(TRUE);
}

CMarkupText::~CMarkupText()
{
}

BOOL CMarkupText::Draw(CTemplateContext* pContext, const CString& templateText, CDC* pDC, const RECT& rect)
{
    if (pContext == NULL)
        return FALSE;
    CTemplateParser parser(pContext, TRUE);
    CString text;
    BOOL bExpanded = parser.Expand(templateText, text);
    return DrawExpanded(text, bExpanded, pDC, rect);
}

BOOL CMarkupText::Parse(CTemplateContext* pContext, const CString& templateText, CTemplateElement* pElement)
{
    CTemplateParser parser(pContext, TRUE);
    return parser.Parse(templateText, pElement);
}

BOOL CMarkupText::DrawParsed(CTemplateContext* pContext, CTemplateElement* pElement, CDC* pDC, const RECT& rect)
{
    CTemplateParser parser(pContext, TRUE);
    CString text;
    BOOL bExpanded = parser.ExpandParsed(pElement, text);
    return DrawExpanded(text, bExpanded, pDC, rect);
}

// Changes the caller's text in place: "R&D" becomes "R&amp;D", which an XML reader gives back as
// "R&D".
BOOL CMarkupText::DrawExpanded(CString& text, BOOL bExpanded, CDC* pDC, const RECT& rect)
{
    // Values and the template's own text are text to the markup, never entities.
    text.Replace(_T("&"), _T("&amp;"));
    BOOL bDrawn = m_renderer.Draw(text, pDC, rect);
    // Text from a failed expansion is drawn all the same, but the result is then FALSE.
    return bExpanded && bDrawn;
}
