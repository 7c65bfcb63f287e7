/*
 * Expands a parsed template by walking its tree and appending each element's text to one output
 * string. Each Expand opens a scope first, which counts the element against a budget shared by the
 * whole thread, and text enters the output through the scope's Append, which counts characters.
 * Once a limit is passed the budget stays cut until the outermost scope has ended and a new one
 * begins, and the elements still on the stack return without adding more. The return value only
 * tells a choice whether an alternative held, not whether the output is complete.
 */
#include "ui/TemplateElement.h"
#include "ui/Expression.h"
#include "ui/TemplateContext.h"
#include "ui/Dpi.h"
#include "afxwin.h"
#include <vector>

namespace
{

// The counters behind all scopes of one thread. They lie outside the scope objects so that an
// expansion started from within a context's GetValue goes on counting in the same budget.
struct ExpansionBudget
{
    // Scopes alive now; the only counter that goes down again. The others add up until the next
    // outermost scope.
    int depth;
    int elements;
    int length;
    BOOL cut;
    CTemplateExpansionScope::CutReason reason;
};

thread_local ExpansionBudget t_budget = { 0, 0, 0, FALSE, CTemplateExpansionScope::CutNone };

void Cut(CTemplateExpansionScope::CutReason reason)
{
    // The first reason is kept, as later cuts only follow from it.
    if (!t_budget.cut)
        t_budget.reason = reason;
    t_budget.cut = TRUE;
}

// Measures in a device context of the main window, in its current font, as the text will
// be laid out where it is shown.
class CTextMeasure
{
public:
    CTextMeasure()
    {
        CWnd* pMain = AfxGetMainWnd();
        m_hWnd = pMain != NULL ? pMain->GetSafeHwnd() : NULL;
        // Without a main window this is the device context of the screen.
        m_hdc = ::GetDC(m_hWnd);
        m_nDpi = m_hdc != NULL ? ::GetDeviceCaps(m_hdc, LOGPIXELSX) : 96;
    }
    ~CTextMeasure()
    {
        if (m_hdc != NULL)
            ::ReleaseDC(m_hWnd, m_hdc);
    }

    int Width(LPCTSTR text, int length)
    {
        SIZE size = { 0, 0 };
        // A failed measurement counts as width 0, which makes WrapText return the value unwrapped
        // for any width from 0 up.
        if (m_hdc == NULL || length <= 0 || !::GetTextExtentExPoint(m_hdc, text, length, 0, NULL, NULL, &size))
            return 0;
        return UnscaleByDpi(size.cx, m_nDpi);
    }

    // The width at 96 dpi of each prefix of text (1 to length characters).
    BOOL PrefixWidths(LPCTSTR text, int length, std::vector<int>& widths)
    {
        widths.assign((size_t)length, 0);
        SIZE size = { 0, 0 };
        // With no fit count requested, the maximum extent of 0 is ignored and the widths of all
        // prefixes are filled in.
        if (m_hdc == NULL || length <= 0 || !::GetTextExtentExPoint(m_hdc, text, length, 0, NULL, widths.data(), &size))
            return FALSE;
        for (int& w : widths)
            w = UnscaleByDpi(w, m_nDpi);
        return TRUE;
    }

private:
    HWND m_hWnd;
    HDC m_hdc;
    int m_nDpi;
};

// Characters are taken into a line one by one; the line that first measures more than the
// width breaks at its last space, and what follows that space starts the next line. A line
// without a space keeps the character that overflowed. Lines stop coming once the result is
// longer than maxLength, so that a huge value costs no more than what can be output of it.
CString WrapText(const CString& value, int width, int maxLength)
{
    // With characters 10 wide and a width of 50, "aaa bbb ccc" first overflows at its sixth
    // character (60). The last space up to there is at 3, so the line is "aaa" and the next starts
    // at 4. "bbb" follows likewise, and "ccc" fits as the rest.
    CTextMeasure measure;
    LPCTSTR p = value;
    int length = value.GetLength();
    if (measure.Width(p, length) <= width)
        return value;

    CString result;
    std::vector<int> widths;
    int start = 0;
    while (start < length && result.GetLength() <= maxLength)
    {
        // The prefixes of the rest, in growing pieces, until one measures more than the width.
        int overflow = -1;
        // Measuring starts with 64 characters and doubles (128, 256), so a short line in a long
        // value does not measure all the rest each time.
        int piece = 64;
        for (;;)
        {
            int count = (std::min)(piece, length - start);
            if (!measure.PrefixWidths(p + start, count, widths))
                break;
            for (int k = 0; k < count; k++)
            {
                if (widths[(size_t)k] > width)
                {
                    overflow = k;
                    break;
                }
            }
            if (overflow >= 0 || count == length - start)
                break;
            piece *= 2;
        }
        // Either the rest fits or measuring failed; in both cases it is added unbroken. It may
        // pass maxLength, and Append trims it later.
        if (overflow < 0)
        {
            result.Append(p + start, length - start);
            break;
        }
        // The overflowing character is part of the search, so a space right at the edge leaves the
        // words before it whole. Without a space, next still moves on by at least one character,
        // which ends the loop.
        int lineLength = overflow + 1;
        int next = start + lineLength;
        for (int k = lineLength - 1; k >= 0; k--)
        {
            if (p[start + k] == _T(' '))
            {
                lineLength = k;
                next = start + k + 1;
                break;
            }
        }
        result.Append(p + start, lineLength);
        result.Append(_T("\r\n"));
        start = next;
    }
    return result;
}

}

// ---------------------------------------------------------------------------------------

CTemplateExpansionScope::CTemplateExpansionScope()
{
    // Depth 0 means that no scope is open on this thread. A nested scope must not reset, or a
    // self-referring value would never reach a limit.
    if (t_budget.depth == 0)
    {
        t_budget.elements = 0;
        t_budget.length = 0;
        t_budget.cut = FALSE;
        t_budget.reason = CutNone;
    }
    t_budget.depth++;
    t_budget.elements++;
    // The 64th level still expands and the 65th cuts. The element that passes a limit is itself
    // counted, but adds no text.
    if (t_budget.depth > MaxExpansionDepth)
        Cut(CutDepth);
    else if (t_budget.elements > MaxExpandedElements)
        Cut(CutElements);
}

CTemplateExpansionScope::~CTemplateExpansionScope()
{
    // The cut stays set, so GetCutReason can still be asked after the outermost scope has gone.
    t_budget.depth--;
}

BOOL CTemplateExpansionScope::IsCut() const
{
    // Reads the thread's budget, not this scope's own state, so the answer can change while the
    // scope is open.
    return t_budget.cut;
}

CTemplateExpansionScope::CutReason CTemplateExpansionScope::GetCutReason()
{
    return t_budget.cut ? t_budget.reason : CutNone;
}

int CTemplateExpansionScope::Remaining()
{
    return t_budget.cut ? 0 : MaxExpandedLength - t_budget.length;
}

// With 16380 characters used, a text of 10 adds its first 4, cuts and returns FALSE. A text that
// exactly fills the budget is no cut.
BOOL CTemplateExpansionScope::Append(CString& out, const CString& text)
{
    int room = Remaining();
    int length = text.GetLength();
    if (length <= room)
    {
        out.Append(text);
        t_budget.length += length;
        return TRUE;
    }
    out.Append(text, room);
    t_budget.length += room;
    Cut(CutLength);
    return FALSE;
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTemplateElement, CObject)

CTemplateElement::CTemplateElement()
{
}

CTemplateElement::~CTemplateElement()
{
    // The array holds void pointers; the cast is what lets the virtual destructor run and free the
    // whole subtree. A child must therefore be added once and to one parent only.
    for (INT_PTR i = 0; i < m_children.GetSize(); i++)
        delete (CTemplateElement*)m_children[i];
    m_children.RemoveAll();
}

void CTemplateElement::AddChild(CTemplateElement* pChild)
{
    if (pChild != NULL && pChild != this)
        m_children.Add(pChild);
}

CPtrArray& CTemplateElement::GetChildren()
{
    return m_children;
}

void CTemplateElement::ExpandChildren(CString& out, CTemplateContext* pContext)
{
    // The children's results are ignored: a condition that fails in a plain group simply adds
    // nothing.
    for (INT_PTR i = 0; i < m_children.GetSize() && !t_budget.cut; i++)
        ((CTemplateElement*)m_children[i])->Expand(out, pContext);
}

BOOL CTemplateElement::Expand(CString& out, CTemplateContext* pContext)
{
    CTemplateExpansionScope scope;
    if (!scope.IsCut())
        ExpandChildren(out, pContext);
    return TRUE;
}

// ---------------------------------------------------------------------------------------

CTemplateTextElement::CTemplateTextElement(const CString& text)
    : m_strText(text)
{
}

BOOL CTemplateTextElement::Expand(CString& out, CTemplateContext* pContext)
{
    (void)pContext;
    CTemplateExpansionScope scope;
    if (!scope.IsCut())
        CTemplateExpansionScope::Append(out, m_strText);
    return TRUE;
}

// ---------------------------------------------------------------------------------------

CTemplateVariableElement::CTemplateVariableElement(const CString& name, int nWidth)
    : m_strName(name), m_nWidth(nWidth)
{
}

BOOL CTemplateVariableElement::Expand(CString& out, CTemplateContext* pContext)
{
    CTemplateExpansionScope scope;
    if (scope.IsCut() || pContext == NULL)
        return TRUE;
    CString value = pContext->GetValue(m_strName);
    // Asked again because GetValue may have run an expansion of its own and used up the budget.
    // The text of such a nested expansion counts twice, there and when it is appended here: 100
    // characters take 200.
    if (scope.IsCut())
        return TRUE;
    // The whole value decides where its lines break, even where only their beginning fits.
    if (m_nWidth != 0)
        value = WrapText(value, m_nWidth, CTemplateExpansionScope::Remaining());
    CTemplateExpansionScope::Append(out, value);
    return TRUE;
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CConditionElement, CTemplateElement)

CConditionElement::CConditionElement(CExpression* pExpression)
    : m_pExpression(pExpression)
{
}

CConditionElement::~CConditionElement()
{
    delete m_pExpression;
}

BOOL CConditionElement::Expand(CString& out, CTemplateContext* pContext)
{
    CTemplateExpansionScope scope;
    // Returns TRUE although nothing was evaluated, so that an enclosing choice stops instead of
    // trying its other alternatives.
    if (scope.IsCut())
        return TRUE;
    if (m_pExpression == NULL || !m_pExpression->Evaluate(pContext))
        return FALSE;
    ExpandChildren(out, pContext);
    return TRUE;
}

// ---------------------------------------------------------------------------------------

BOOL CTemplateChooseElement::Expand(CString& out, CTemplateContext* pContext)
{
    CTemplateExpansionScope scope;
    if (scope.IsCut())
        return TRUE;
    for (INT_PTR i = 0; i < m_children.GetSize(); i++)
    {
        // A child with the base Expand, such as CElseElement, returns TRUE whatever it contains,
        // so alternatives placed after it are never reached.
        if (((CTemplateElement*)m_children[i])->Expand(out, pContext))
            return TRUE;
    }
    // No alternative held. To a choice around this one, it counts as a failed condition.
    return FALSE;
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CElseElement, CTemplateElement)

CTemplateListElement::CTemplateListElement(const CString& listName, const CString& itemName)
    : m_strListName(listName), m_strItemName(itemName)
{
}
