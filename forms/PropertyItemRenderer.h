#pragma once
// The painter of one property-window row: a bold label column and a value column, a rounded
// value box on editable rows, a tick box for check-box rows, a whole-row button for HTML
// rows, an optional icon box at the right edge, and the invalid and selected marks. It tells
// its caller whether a text had to be shortened, so that the window can offer the whole text.
// User-interface thread only.
#include "ui/VirtualList.h"

class CImageProvider;
class CVKOProperty;

class CPropertyItemRenderer : public CListItemRenderer
{
public:
    explicit CPropertyItemRenderer(int nFontSize);
    virtual ~CPropertyItemRenderer();

    // pRow must be a CVKOProperty; anything else is not drawn. nLabelWidth is the width of
    // the label column; pIcon (may be NULL) goes into a box at the right edge.
    virtual void Draw(CVKOObject* pRow, CDC* pDC, RECT& rect, BOOL bSelected, BOOL* pbTruncated, int nLabelWidth,
                      CAlphaImage* pIcon);

protected:
    void DrawValueBox(CDC* pDC, const RECT& rect, CVKOProperty* pProperty, BOOL bSelected);
    void DrawCheckRow(CDC* pDC, RECT rect, CVKOProperty* pProperty, BOOL bSelected);
    void DrawButtonRow(CDC* pDC, RECT rect, CVKOProperty* pProperty, BOOL bSelected);
    // Selects the label's font and colour into the DC.
    void ApplyLabelLook(CDC* pDC, const RECT& rect, int nType);
    void ApplyValueLook(CDC* pDC, const RECT& rect, int nType);
    // Draws text into rect; *pbTruncated becomes TRUE when it is wider than rect.
    static void DrawFitted(CDC* pDC, const CString& text, RECT& rect, BOOL* pbTruncated);

private:
    CImageProvider* m_pImages;
};
