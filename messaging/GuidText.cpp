/*
 * Creates a GUID and formats it as text, either into the caller's string or as a return value.
 */
#include "messaging/GuidText.h"
#include <objbase.h>
#include <rpc.h>

void NewGuidText(CString& text)
{
    GUID guid = GUID();
    // UuidCreate steps in when CoCreateGuid fails.
    if (FAILED(CoCreateGuid(&guid)))
        UuidCreate(&guid);
    // Data4 is split after two bytes, giving groups of 8-4-4-4-12 digits.
    text.Format(_T("%.8x-%.4x-%.4x-%.2x%.2x-%.2x%.2x%.2x%.2x%.2x%.2x"),
                (unsigned int)guid.Data1, (unsigned int)guid.Data2, (unsigned int)guid.Data3,
                guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

CString CreateGuidText()
{
    CString text;
    NewGuidText(text);
    return text;
}
