#pragma once
// The condition of an "<#if" or "<#when": "true", "false", a name whose truth the context
// tells ("!" before it negates), or a comparison of a name's value with a literal by "=",
// "!=", "&lt;" or "&gt;". Without a context a comparison compares two literals.
#include "afx.h"

class CTemplateContext;

class CExpression : public CObject
{
    DECLARE_DYNAMIC(CExpression)
public:
    // The condition's text, trimmed.
    explicit CExpression(const CString& text);
    virtual ~CExpression();

    virtual BOOL Evaluate(CTemplateContext* pContext) const;

    const CString& GetText() const { return m_strText; }

private:
    CString m_strText;
};
