#pragma once
// A template drawn as markup: expanded against a data context, every "&" of the result
// escaped, and drawn with a CMarkupRenderer (gradient backgrounds on). The header bar draws
// its templated title through one. User-interface thread only.
#include "afxwin.h"
#include "ui/MarkupRenderer.h"

class CImageProvider;
class CMarkupReader;
class CTemplateContext;
class CTemplateElement;

class CMarkupText
{
public:
    // Neither is owned; see CMarkupRenderer. Throws CInvalidArgException* for a NULL one.
    CMarkupText(CImageProvider* pProvider, CMarkupReader* pReader);
    virtual ~CMarkupText();

    // Draws nothing without a context. TRUE when the template expanded within its bounds and
    // the result was read as markup to its end; what was drawn stays either way.
    virtual BOOL Draw(CTemplateContext* pContext, const CString& templateText, CDC* pDC, const RECT& rect);
    // Parses the template into pElement, to be drawn later with DrawParsed; FALSE when it
    // nested too deeply.
    virtual BOOL Parse(CTemplateContext* pContext, const CString& templateText, CTemplateElement* pElement);
    virtual BOOL DrawParsed(CTemplateContext* pContext, CTemplateElement* pElement, CDC* pDC, const RECT& rect);

    CMarkupRenderer& GetRenderer() { return m_renderer; }

private:
    BOOL DrawExpanded(CString& text, BOOL bExpanded, CDC* pDC, const RECT& rect);

    CImageProvider* m_pProvider;
    CMarkupRenderer m_renderer;

    CMarkupText(const CMarkupText&) = delete;
    CMarkupText& operator=(const CMarkupText&) = delete;
};
