#pragma once
// Rows that draw themselves: the base of properties, property options and list-menu entries.
// The painter interface lies inside the row object, so a list control that holds only the
// row can have it drawn. User-interface thread only.
#include "afx.h"
#include "foundation/VKOObject.h"

class CDC;

// What a list control calls to draw one row into rect.
class CItemPainter
{
public:
    virtual void Draw(CDC* pDC, const RECT& rect, BOOL bSelected) = 0;

protected:
    ~CItemPainter() {}
};

class CVKOListObject : public CVKOObject, public CItemPainter
{
    DECLARE_DYNAMIC(CVKOListObject)

public:
    CVKOListObject();
    explicit CVKOListObject(LPCTSTR pszText);
    virtual ~CVKOListObject();

    virtual CString GetText() const;
    void SetText(LPCTSTR pszText) { m_strText = pszText != NULL ? pszText : _T(""); }

    CItemPainter* GetItemPainter() { return this; }

    // Row classes override Draw; the base draws the text.
    virtual void Draw(CDC* pDC, const RECT& rect, BOOL bSelected);
    // The text, inset ScaleX(2), vertically centred, in the DC's font and colour.
    void DrawItem(CDC* pDC, const RECT& rect, BOOL bSelected);

private:
    CString m_strText;
};
