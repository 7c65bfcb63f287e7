/*
 * Evaluates one template condition. Evaluate first settles the literals true and false, then looks
 * for an operator of kOperators in the text, and without one asks the context for the truth of the
 * name. With an operator, the left side becomes a value through the context, the right side loses
 * its quotes, and Compare decides: as text for equality, as numbers for order.
 */
#include "ui/Expression.h"
#include "ui/TemplateContext.h"
#include <stdlib.h>

namespace
{

enum Operator
{
    OpNone,
    OpNotEqual,
    OpEqual,
    OpLess,
    OpGreater
};

struct OperatorText
{
    Operator op;
    LPCTSTR text;
};

// Searched in this order, so that "!=" is not taken for "=".
const OperatorText kOperators[] = {
    { OpNotEqual, _T("!=") },
    { OpEqual, _T("=") },
    { OpLess, _T("&lt;") },
    { OpGreater, _T("&gt;") },
};

// Both numbers may write ',' for the decimal point.
double ToNumber(const CString& text)
{
    CString number(text);
    number.Replace(_T(','), _T('.'));
    // wcstod stops at the first character it can't read: "12,5" becomes 12.5, and "abc" becomes 0.
    return wcstod(number, NULL);
}

BOOL Compare(Operator op, const CString& value, const CString& operand)
{
    switch (op)
    {
    case OpEqual:
        return value == operand;
    case OpNotEqual:
        return value != operand;
    case OpLess:
        // Equal numbers count as less.
        return ToNumber(value) - ToNumber(operand) < 1e-15;
    case OpGreater:
        return ToNumber(value) - ToNumber(operand) > 1e-15;
    default:
        return FALSE;
    }
}

}

IMPLEMENT_DYNAMIC(CExpression, CObject)

CExpression::CExpression(const CString& text)
    : m_strText(text)
{
    m_strText.Trim();
}

CExpression::~CExpression()
{
}

BOOL CExpression::Evaluate(CTemplateContext* pContext) const
{
    if (m_strText.CompareNoCase(_T("true")) == 0)
        return TRUE;
    if (m_strText.CompareNoCase(_T("false")) == 0)
        return FALSE;

    Operator op = OpNone;
    int position = -1;
    int length = 0;
    // The table's order decides, not the place in the text: a "!=" anywhere wins over an earlier
    // "=".
    for (const OperatorText& candidate : kOperators)
    {
        position = m_strText.Find(candidate.text);
        if (position >= 0)
        {
            op = candidate.op;
            length = (int)_tcslen(candidate.text);
            break;
        }
    }

    if (op == OpNone)
    {
        // Without a context a name has no truth, so "!name" is FALSE here as well.
        if (pContext == NULL)
            return FALSE;
        if (m_strText.GetLength() > 0 && m_strText[0] == _T('!'))
        {
            CString name = m_strText.Mid(1);
            name.Trim();
            return !pContext->IsTrue(name);
        }
        return pContext->IsTrue(m_strText);
    }

    // For "qty &lt; '10'" the position is 4 and the length 4, which leaves "qty" and, without its
    // quotes, "10".
    CString left = m_strText.Left(position);
    left.Trim();
    CString right = m_strText.Mid(position + length);
    right.Trim();
    if (!right.IsEmpty() && right[0] == _T('"'))
        right.Trim(_T('"'));
    else if (!right.IsEmpty() && right[0] == _T('\''))
        right.Trim(_T('\''));

    CString value = pContext != NULL ? pContext->GetValue(left) : left;
    return Compare(op, value, right);
}
