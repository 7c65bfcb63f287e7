#pragma once
// Parses a template into a tree of elements and expands it against a data context:
//
//   text ${name} ${name:width}
//   <#if condition>...</#if>
//   <#choose><#when condition>...</#when><#else>...</#else></#choose>
//   <#list list as item>...</#list>
//
// Malformed pieces stay as plain text: a "${" without a name and "}" after it, or a
// directive without its ">", is output as written, and an end tag that closes nothing is
// text too. A directive whose end tag never comes takes the rest of the template. A parser
// serves one template: its tokens and its tree grow with every call. User-interface thread.
#include "afx.h"
#include "afxcoll.h"
#include "ui/TemplateElement.h"
#include "ui/TemplateTokenizer.h"

class CTemplateContext;

class CTemplateParser
{
public:
    // Directives nested deeper than this are kept as plain text.
    enum { MaxNestingDepth = 32 };

    // pContext is not owned. With bSkipNewlines, tokens that are exactly "\n" (the line
    // breaks between directives written one per line) are dropped.
    CTemplateParser(CTemplateContext* pContext, BOOL bSkipNewlines);
    virtual ~CTemplateParser();

    // Parses text into pParent; FALSE when directives were nested too deeply (they are then
    // in the tree as text).
    BOOL Parse(const CString& text, CTemplateElement* pParent);
    // Parses text into the parser's own tree and appends its expansion to out; FALSE when
    // parsing or expanding passed a bound (out then holds what was expanded up to it).
    BOOL Expand(const CString& text, CString& out);
    // Appends the expansion of a tree parsed before; FALSE when it passed a bound.
    BOOL ExpandParsed(CTemplateElement* pElement, CString& out);

    // Why the last call returned FALSE, in words for a log; empty after a call that
    // returned TRUE.
    const CString& GetError() const { return m_strError; }

private:
    void ParseElements(CTemplateElement* pParent, LPCTSTR pszEndTag, int depth);
    // The index of the ">" that ends a directive whose start tag is at m_nIndex, or -1.
    int FindDirectiveEnd(BOOL bTakesText) const;
    BOOL IsTextToken(INT_PTR index) const;
    void AddText(CTemplateElement* pParent, const CString& text);
    BOOL EndExpansion(const CTemplateExpansionScope& scope, BOOL bParsed);

    CStringArray m_tokens;
    CTemplateRootElement m_root;
    CTemplateContext* m_pContext;
    INT_PTR m_nIndex;
    BOOL m_bSkipNewlines;
    BOOL m_bTooDeep;
    CString m_strError;
    CTemplateTokenizer m_tokenizer;

    CTemplateParser(const CTemplateParser&) = delete;
    CTemplateParser& operator=(const CTemplateParser&) = delete;
};
