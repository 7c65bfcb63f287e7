#pragma once
// Where a template's values come from. The engine asks for a variable's text and for the
// truth of a name in a condition; what the names mean is the implementer's. No class of the
// program implements it: whoever hands a header bar a templated title brings one.
#include "afx.h"

class CTemplateContext
{
public:
    virtual ~CTemplateContext() {}
    // The text of a variable; empty for a name that the context does not know.
    virtual CString GetValue(const CString& name) = 0;
    // Whether a name written alone as a condition holds.
    virtual BOOL IsTrue(const CString& name) = 0;
};
