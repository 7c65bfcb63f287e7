/*
 * Holds the drawing attributes of controls as plain values that are copied whole. A style joins a
 * background, a border and a text colour, with one flag for each part that its setters raise; a
 * state set keeps four such styles, indexed by drawing state. System colours are read once, when
 * an object is constructed, so a later change of the system colours does not reach existing
 * objects.
 */
#include "ui/ThemeStyle.h"
#include "ui/Dpi.h"

// Gives the classes run-time type information for IsKindOf, but no creation by name.
IMPLEMENT_DYNAMIC(CThemeColorPair, CObject)
IMPLEMENT_DYNAMIC(CThemeBorder, CObject)
IMPLEMENT_DYNAMIC(CThemeColor, CObject)
IMPLEMENT_DYNAMIC(CThemeStyle, CObject)
IMPLEMENT_DYNAMIC(CStyleStateSet, CObject)

CThemeColorPair::CThemeColorPair()
    : m_color1(::GetSysColor(COLOR_WINDOW)), m_color2(::GetSysColor(COLOR_WINDOW)), m_nMode(modeVertical)
{
}

// CObject cannot be copied, so the copy members are written out and the base is
// default-constructed. A new field has to be added to both of them.
CThemeColorPair::CThemeColorPair(const CThemeColorPair& other)
    : CObject(), m_color1(other.m_color1), m_color2(other.m_color2), m_nMode(other.m_nMode)
{
}

CThemeColorPair& CThemeColorPair::operator=(const CThemeColorPair& other)
{
    m_color1 = other.m_color1;
    m_color2 = other.m_color2;
    m_nMode = other.m_nMode;
    return *this;
}

namespace
{

// The system border width back in 96-dpi units, rounded symmetrically about zero.
int DefaultBorderWidth()
{
    // A border of 2 pixels at 192 dpi is thus stored as 1.
    return UnscaleByDpi(::GetSystemMetrics(SM_CXBORDER), GetScreenDpiX());
}

}

CThemeBorder::CThemeBorder()
    : m_nWidth(DefaultBorderWidth()), m_nSides(sideAll), m_color(::GetSysColor(COLOR_WINDOWFRAME))
{
}

CThemeBorder::CThemeBorder(const CThemeBorder& other)
    : CObject(), m_nWidth(other.m_nWidth), m_nSides(other.m_nSides), m_color(other.m_color)
{
}

CThemeBorder& CThemeBorder::operator=(const CThemeBorder& other)
{
    m_nWidth = other.m_nWidth;
    m_nSides = other.m_nSides;
    m_color = other.m_color;
    return *this;
}

CThemeColor::CThemeColor() : m_color(::GetSysColor(COLOR_WINDOWTEXT))
{
}

CThemeColor::CThemeColor(const CThemeColor& other) : CObject(), m_color(other.m_color)
{
}

CThemeColor& CThemeColor::operator=(const CThemeColor& other)
{
    m_color = other.m_color;
    return *this;
}

// The parts already hold system defaults, but with clear flags they do not count as set.
CThemeStyle::CThemeStyle() : m_bBackgroundSet(0), m_bBorderSet(0), m_bTextColorSet(0)
{
}

CThemeStyle::CThemeStyle(const CThemeStyle& other)
    : CObject(), m_background(other.m_background), m_border(other.m_border), m_textColor(other.m_textColor),
      m_bBackgroundSet(other.m_bBackgroundSet), m_bBorderSet(other.m_bBorderSet),
      m_bTextColorSet(other.m_bTextColorSet)
{
}

CThemeStyle& CThemeStyle::operator=(const CThemeStyle& other)
{
    m_background = other.m_background;
    m_border = other.m_border;
    m_textColor = other.m_textColor;
    m_bBackgroundSet = other.m_bBackgroundSet;
    m_bBorderSet = other.m_bBorderSet;
    m_bTextColorSet = other.m_bTextColorSet;
    return *this;
}

void CThemeStyle::SetBackground(COLORREF color1, COLORREF color2)
{
    m_background.SetColors(color1, color2);
    m_bBackgroundSet = 1;
}

// The flag covers the whole background: setting only the mode also makes the current colours count
// as set, COLOR_WINDOW in a new style. The border setters work the same way for width, sides and
// colour.
void CThemeStyle::SetBackgroundMode(int nMode)
{
    m_background.SetMode(nMode);
    m_bBackgroundSet = 1;
}

void CThemeStyle::SetBorderWidth(int nWidth)
{
    m_border.SetWidth(nWidth);
    m_bBorderSet = 1;
}

void CThemeStyle::SetBorderSides(int nSides)
{
    m_border.SetSides(nSides);
    m_bBorderSet = 1;
}

void CThemeStyle::SetBorderColor(COLORREF color)
{
    m_border.SetColor(color);
    m_bBorderSet = 1;
}

void CThemeStyle::SetTextColor(COLORREF color)
{
    m_textColor.SetColor(color);
    m_bTextColorSet = 1;
}

// Only the text colour flags are raised here; backgrounds and borders stay unset.
CStyleStateSet::CStyleStateSet()
{
    m_styles[STYLE_STATE_DISABLED].SetTextColor(::GetSysColor(COLOR_GRAYTEXT));
    m_styles[STYLE_STATE_NORMAL].SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    m_styles[STYLE_STATE_FOCUSED].SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    m_styles[STYLE_STATE_PRESSED].SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
}

CStyleStateSet::~CStyleStateSet()
{
}

// The flags are copied too, so a style without a text colour also clears the text flags raised by
// the constructor.
void CStyleStateSet::SetAll(const CThemeStyle& style)
{
    for (int i = 0; i < 4; i++)
        m_styles[i] = style;
}
