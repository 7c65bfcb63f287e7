#pragma once
// The style records of the owner-drawn controls: a background (solid or gradient), a border
// and a text colour, and the four of them by drawing state. Defaults come from the system
// colours at construction.
#include "afx.h"

// Drawing states (GetControlState): every other value is treated as disabled.
enum
{
    STYLE_STATE_DISABLED = 0,
    STYLE_STATE_NORMAL = 1,
    STYLE_STATE_FOCUSED = 2,
    STYLE_STATE_PRESSED = 3
};

// Control kinds of the style manager.
enum
{
    STYLE_KIND_PAGE = 1,          // pages, keypad, round-button corners, scroll track
    STYLE_KIND_DIALOG = 2,
    STYLE_KIND_HEADER = 3,        // variant 0 with a bottom line, 1 without
    STYLE_KIND_LIST = 5,
    STYLE_KIND_LIST_ROW = 6,      // 0 shaded rows, 1 plain rows, 2 list menu rows
    STYLE_KIND_BUTTON = 7,        // 0, 1 toggled and checked, 3 check box
    STYLE_KIND_SCROLL_THUMB = 10,
    STYLE_KIND_TEXT_FIELD = 11,
    STYLE_KIND_EDIT = 12,
    STYLE_KIND_INFO = 14,
    STYLE_KIND_CONTAINER = 15,
    STYLE_KIND_TOOLBAR_ITEM = 16,
    STYLE_KIND_PROPERTY_ROW = 18, // 0 to 4
    STYLE_KIND_SIGNATURE = 19
};

// Two colours; equal colours are a solid fill.
class CThemeColorPair : public CObject
{
    DECLARE_DYNAMIC(CThemeColorPair)

public:
    enum
    {
        modeVertical = 0,   // colour 1 along the bottom, colour 2 along the top
        modeBands = 1       // colour 1 over the left quarter, then colour 1 to colour 2
    };

    CThemeColorPair();      // both COLOR_WINDOW, vertical
    CThemeColorPair(const CThemeColorPair& other);
    CThemeColorPair& operator=(const CThemeColorPair& other);

    COLORREF GetColor1() const { return m_color1; }
    COLORREF GetColor2() const { return m_color2; }
    int GetMode() const { return m_nMode; }
    BOOL IsGradient() const { return m_color1 != m_color2; }

    void SetColors(COLORREF color1, COLORREF color2) { m_color1 = color1; m_color2 = color2; }
    void SetMode(int nMode) { m_nMode = nMode; }

private:
    COLORREF m_color1;
    COLORREF m_color2;
    int m_nMode;
};

class CThemeBorder : public CObject
{
    DECLARE_DYNAMIC(CThemeBorder)

public:
    enum { sideLeft = 1, sideTop = 2, sideRight = 4, sideBottom = 8, sideAll = 15 };

    // The system border width in 96-dpi units (1 on common screens), all four sides,
    // COLOR_WINDOWFRAME.
    CThemeBorder();
    CThemeBorder(const CThemeBorder& other);
    CThemeBorder& operator=(const CThemeBorder& other);

    int GetWidth() const { return m_nWidth; }       // 96-dpi units
    int GetSides() const { return m_nSides; }
    COLORREF GetColor() const { return m_color; }

    void SetWidth(int nWidth) { m_nWidth = nWidth; }
    void SetSides(int nSides) { m_nSides = nSides; }
    void SetColor(COLORREF color) { m_color = color; }

private:
    int m_nWidth;
    int m_nSides;
    COLORREF m_color;
};

class CThemeColor : public CObject
{
    DECLARE_DYNAMIC(CThemeColor)

public:
    CThemeColor();          // COLOR_WINDOWTEXT
    CThemeColor(const CThemeColor& other);
    CThemeColor& operator=(const CThemeColor& other);

    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }

private:
    COLORREF m_color;
};

// A background, a border and a text colour, each with a flag that tells whether the style
// sets it; a part whose flag is clear is taken from the default style of the state when
// drawn. Every setter marks its part's flag.
class CThemeStyle : public CObject
{
    DECLARE_DYNAMIC(CThemeStyle)

public:
    CThemeStyle();
    CThemeStyle(const CThemeStyle& other);
    CThemeStyle& operator=(const CThemeStyle& other);   // values and flags

    const CThemeColorPair& GetBackground() const { return m_background; }
    const CThemeBorder& GetBorder() const { return m_border; }
    const CThemeColor& GetTextColor() const { return m_textColor; }

    BOOL HasBackground() const { return m_bBackgroundSet; }
    BOOL HasBorder() const { return m_bBorderSet; }
    BOOL HasTextColor() const { return m_bTextColorSet; }

    void SetBackground(COLORREF color1, COLORREF color2);
    void SetSolidBackground(COLORREF color) { SetBackground(color, color); }
    void SetBackgroundMode(int nMode);

    void SetBorderWidth(int nWidth);
    void SetBorderSides(int nSides);
    void SetBorderColor(COLORREF color);
    // Sets or clears the border flag alone.
    void SetHasBorder(BOOL bSet) { m_bBorderSet = bSet ? 1 : 0; }

    void SetTextColor(COLORREF color);

private:
    CThemeColorPair m_background;
    CThemeBorder m_border;
    CThemeColor m_textColor;
    BYTE m_bBackgroundSet;
    BYTE m_bBorderSet;
    BYTE m_bTextColorSet;
};

// The four styles of a control by drawing state: disabled, normal, focused, pressed. A new
// set has default styles with their text colours set: grey text when disabled, window text
// when normal and focused, highlight text when pressed.
class CStyleStateSet : public CObject
{
    DECLARE_DYNAMIC(CStyleStateSet)

public:
    CStyleStateSet();
    virtual ~CStyleStateSet();

    virtual void SetAll(const CThemeStyle& style);

    // State 1 normal, 2 focused, 3 pressed, any other value disabled.
    const CThemeStyle& GetStyle(int nState) const { return m_styles[Index(nState)]; }
    void SetStyle(int nState, const CThemeStyle& style) { m_styles[Index(nState)] = style; }

private:
    static int Index(int nState) { return nState >= 1 && nState <= 3 ? nState : 0; }

    CThemeStyle m_styles[4];
};
