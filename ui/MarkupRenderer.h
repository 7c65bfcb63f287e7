#pragma once
// Draws a small XML markup into a rectangle of a device context:
//
//   <markup bg="rrggbb">            background of the whole rectangle (a gradient by default)
//   <b>...</b> <i>...</i>           bold, italic
//   <f s="20">                      font height at 96 dpi from here on
//   <icon name="LOGO" height="24" align="right"/>
//   <line>...</line>                one line of 16 pixels at 96 dpi
//
// Text outside "line" elements runs on along the top of the rectangle, each piece after the
// previous one; icons outside lines are centred on the whole rectangle and narrow the room
// for the text. Element names are compared without regard to case; other elements are
// passed over. The markup comes through a CMarkupReader; malformed markup ends the drawing
// where it goes wrong, and what was drawn stays. User-interface thread only.
#include "afxwin.h"

class CImageProvider;
class CMarkupReader;

class CMarkupRenderer : public CObject
{
public:
    // Neither is owned. The provider is asked for icons at their size in device pixels, so
    // it must not scale them once more. Throws CInvalidArgException* for a NULL argument.
    CMarkupRenderer(CImageProvider* pProvider, CMarkupReader* pReader);
    virtual ~CMarkupRenderer();

    // A background fill from the colour along the top to 1.5 times it along the bottom,
    // or the plain colour.
    void SetGradient(BOOL bGradient);
    BOOL GetGradient() const { return m_bGradient; }

    // TRUE when the whole markup was read; FALSE when it was malformed and the drawing
    // stopped there. The DC's font and background mode are as they were before.
    BOOL Draw(const CString& markup, CDC* pDC, const RECT& rect);

    // "rrggbb" in hexadecimal: red from the first two characters, green from the third and
    // fourth, blue from the last two.
    static COLORREF ParseColor(const CString& text);

private:
    BYTE m_bGradient;
    CImageProvider* m_pProvider;
    CMarkupReader* m_pReader;
};
