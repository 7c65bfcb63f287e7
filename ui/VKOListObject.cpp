/*
 * A list row that holds a text and draws it through the painter interface; Draw can be overridden,
 * and DrawItem stays available to overrides for the plain text.
 */
#include "ui/VKOListObject.h"
#include "ui/Dpi.h"
#include "afxwin.h"

IMPLEMENT_DYNAMIC(CVKOListObject, CVKOObject)

CVKOListObject::CVKOListObject()
{
}

CVKOListObject::CVKOListObject(LPCTSTR pszText)
    : m_strText(pszText != NULL ? pszText : _T(""))
{
}

CVKOListObject::~CVKOListObject()
{
}

CString CVKOListObject::GetText() const
{
    return m_strText;
}

void CVKOListObject::Draw(CDC* pDC, const RECT& rect, BOOL bSelected)
{
    DrawItem(pDC, rect, bSelected);
}

void CVKOListObject::DrawItem(CDC* pDC, const RECT& rect, BOOL bSelected)
{
    (void)bSelected;
    if (pDC == NULL)
        return;
    CRect text(rect);
    text.left += ScaleX(2);
    // Virtual, so a derived class's text is drawn.
    CString caption = GetText();
    pDC->DrawText(caption, &text, DT_END_ELLIPSIS | DT_NOPREFIX | DT_VCENTER);
}
