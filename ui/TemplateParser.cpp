/*
 * Turns template text into a tree of elements and appends the tree's expansion to a string. The
 * tokenizer cuts the text into markers and the text between them; a recursive descent then walks
 * the tokens, with m_nIndex as the one cursor that all levels of the recursion move forward. A
 * piece that forms no complete variable or directive is added as text, so malformed input does not
 * stop the parsing. Expansion runs within a scope object, which is asked afterwards whether a
 * bound cut the output.
 */
#include "ui/TemplateParser.h"
#include "ui/Expression.h"
#include <stdlib.h>

namespace
{

// Tokens are compared with these strings, so each must also stand in the tokenizer's marker table,
// letter for letter. The start tags lack their ">" because a condition or blanks may come before
// it; the end tags are whole.
const LPCTSTR kVariableStart = _T("${");
const LPCTSTR kVariableEnd = _T("}");
const LPCTSTR kDirectiveEnd = _T(">");
const LPCTSTR kIf = _T("<#if");
const LPCTSTR kIfEnd = _T("</#if>");
const LPCTSTR kChoose = _T("<#choose");
const LPCTSTR kChooseEnd = _T("</#choose>");
const LPCTSTR kWhen = _T("<#when");
const LPCTSTR kWhenEnd = _T("</#when>");
const LPCTSTR kElse = _T("<#else");
const LPCTSTR kElseEnd = _T("</#else>");
const LPCTSTR kList = _T("<#list");
const LPCTSTR kListEnd = _T("</#list>");

BOOL IsBlank(const CString& text)
{
    CString trimmed(text);
    trimmed.Trim();
    return trimmed.IsEmpty();
}

}

CTemplateParser::CTemplateParser(CTemplateContext* pContext, BOOL bSkipNewlines)
    : m_pContext(pContext), m_nIndex(0), m_bSkipNewlines(bSkipNewlines), m_bTooDeep(FALSE)
{
}

CTemplateParser::~CTemplateParser()
{
}

// With a NULL pParent the text is tokenized but no tree is built, and the result is TRUE.
BOOL CTemplateParser::Parse(const CString& text, CTemplateElement* pParent)
{
    m_tokenizer.Tokenize(text, m_tokens);
    m_bTooDeep = FALSE;
    m_strError.Empty();
    if (pParent != NULL)
        ParseElements(pParent, NULL, 0);
    if (m_bTooDeep)
        m_strError.Format(_T("The template nests directives deeper than %d levels; the deeper ones are shown as text."),
                          (int)MaxNestingDepth);
    return !m_bTooDeep;
}

// Expands even when Parse returned FALSE, because the directives nested too deeply are in the tree
// as text. The scope has to live until EndExpansion has asked it.
BOOL CTemplateParser::Expand(const CString& text, CString& out)
{
    CTemplateExpansionScope scope;
    BOOL bParsed = Parse(text, &m_root);
    m_root.Expand(out, m_pContext);
    return EndExpansion(scope, bParsed);
}

BOOL CTemplateParser::ExpandParsed(CTemplateElement* pElement, CString& out)
{
    CTemplateExpansionScope scope;
    // Parse, which clears the error for Expand, does not run here.
    m_strError.Empty();
    if (pElement != NULL)
        pElement->Expand(out, m_pContext);
    return EndExpansion(scope, TRUE);
}

// A cut takes precedence: its message replaces one about nesting. Without a cut, the result and
// message of the parsing stand.
BOOL CTemplateParser::EndExpansion(const CTemplateExpansionScope& scope, BOOL bParsed)
{
    if (!scope.IsCut())
        return bParsed;
    switch (CTemplateExpansionScope::GetCutReason())
    {
    case CTemplateExpansionScope::CutDepth:
        m_strError.Format(_T("The expansion was stopped at %d nested levels: a value refers back to its template."),
                          (int)MaxExpansionDepth);
        break;
    case CTemplateExpansionScope::CutElements:
        m_strError.Format(_T("The expansion was stopped after %d elements."), (int)MaxExpandedElements);
        break;
    default:
        m_strError.Format(_T("The expansion was cut at %d characters."), (int)MaxExpandedLength);
        break;
    }
    return FALSE;
}

// An index past the last token gives FALSE, so callers can look ahead without testing the size
// first.
BOOL CTemplateParser::IsTextToken(INT_PTR index) const
{
    return index < m_tokens.GetSize() && !m_tokenizer.IsMarker(m_tokens[index]);
}

// Accepts at most one text token before the ">". "<#if a>" gives m_nIndex + 2 and "<#else>" gives
// m_nIndex + 1, but "<#else x>" gives -1, since without bTakesText the text must be blank.
int CTemplateParser::FindDirectiveEnd(BOOL bTakesText) const
{
    INT_PTR i = m_nIndex + 1;
    if (IsTextToken(i) && (bTakesText || IsBlank(m_tokens[i])))
        i++;
    if (i < m_tokens.GetSize() && m_tokens[i] == kDirectiveEnd)
        return (int)i;
    return -1;
}

void CTemplateParser::AddText(CTemplateElement* pParent, const CString& text)
{
    pParent->AddChild(new CTemplateTextElement(text));
}

// Returns with m_nIndex still on pszEndTag, which the caller steps over. The top level passes
// NULL, so there every end tag falls through to the text case, as does one that does not belong to
// the innermost open directive.
void CTemplateParser::ParseElements(CTemplateElement* pParent, LPCTSTR pszEndTag, int depth)
{
    while (m_nIndex < m_tokens.GetSize())
    {
        const CString token = m_tokens[m_nIndex];
        if (m_bSkipNewlines && token == _T("\n"))
        {
            m_nIndex++;
            continue;
        }
        if (pszEndTag != NULL && token == pszEndTag)
            return;

        if (token == kVariableStart)
        {
            if (IsTextToken(m_nIndex + 1) && m_nIndex + 2 < m_tokens.GetSize() && m_tokens[m_nIndex + 2] == kVariableEnd)
            {
                CString text = m_tokens[m_nIndex + 1];
                CString name = text;
                int width = 0;
                int colon = text.Find(_T(':'));
                // "${name: 8}" gives the name "name" and the width 8. _wtol returns 0 for text
                // that is no number, the same width as without a colon.
                if (colon >= 0)
                {
                    name = text.Left(colon);
                    CString widthText = text.Mid(colon + 1);
                    widthText.Trim();
                    width = (int)_wtol(widthText);
                }
                name.Trim();
                pParent->AddChild(new CTemplateVariableElement(name, width));
                m_nIndex += 3;
            }
            else
            {
                AddText(pParent, token);
                m_nIndex++;
            }
            continue;
        }

        BOOL bCondition = token == kIf || token == kWhen;
        BOOL bGroup = token == kChoose || token == kElse;
        BOOL bList = token == kList;
        if (bCondition || bGroup || bList)
        {
            int end = FindDirectiveEnd(!bGroup);
            // Only a complete directive counts as too deep; one without its ">" would be text at
            // any depth.
            if (end >= 0 && depth >= MaxNestingDepth)
                m_bTooDeep = TRUE;
            if (end < 0 || depth >= MaxNestingDepth)
            {
                AddText(pParent, token);
                m_nIndex++;
                continue;
            }
            CString text = end == m_nIndex + 2 ? m_tokens[m_nIndex + 1] : CString();
            CTemplateElement* pElement;
            LPCTSTR pszOwnEnd;
            if (bCondition)
            {
                CString condition(text);
                condition.Trim();
                pElement = new CConditionElement(condition.IsEmpty() ? NULL : new CExpression(condition));
                pszOwnEnd = token == kIf ? kIfEnd : kWhenEnd;
            }
            else if (token == kChoose)
            {
                pElement = new CTemplateChooseElement();
                pszOwnEnd = kChooseEnd;
            }
            else if (bGroup)
            {
                pElement = new CElseElement();
                pszOwnEnd = kElseEnd;
            }
            else
            {
                CString listName;
                CString itemName;
                int as = text.Find(_T("as"));
                if (as >= 0)
                {
                    listName = text.Left(as);
                    itemName = text.Mid(as + 2);
                }
                else
                {
                    itemName = text.Mid(1);
                }
                listName.Trim();
                itemName.Trim();
                pElement = new CTemplateListElement(listName, itemName);
                pszOwnEnd = kListEnd;
            }
            pParent->AddChild(pElement);
            m_nIndex = end + 1;
            // The recursion fills pElement, which already hangs in the tree, and moves m_nIndex to
            // the end tag or past the last token.
            ParseElements(pElement, pszOwnEnd, depth + 1);
            // Past the end tag, when it came.
            m_nIndex++;
            continue;
        }

        AddText(pParent, token);
        m_nIndex++;
    }
}
