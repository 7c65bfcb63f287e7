#pragma once
// The forms' texts from the string table.
#include "afx.h"
#include "resources/resource.h"

inline CString FormsString(UINT nId)
{
    CString text;
    text.LoadString(nId);
    return text;
}
