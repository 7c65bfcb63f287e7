#pragma once
// A colour held as red, green and blue and as hue, saturation and lightness. Only the side
// last set is valid; reading the other side computes it first. The arithmetic is single
// precision, as the default styles were tuned with it.
#include "afx.h"

class CColorHSL
{
public:
    CColorHSL();                                   // black
    explicit CColorHSL(COLORREF color);
    CColorHSL(float hue, float saturation, float lightness);

    // Marks only RGB valid; hue, saturation and lightness are cleared.
    void SetRGB(COLORREF color);
    void SetRGB(BYTE red, BYTE green, BYTE blue) { SetRGB(RGB(red, green, blue)); }

    // Each marks only HSL valid (the other two values are taken from the RGB side first
    // when that was the valid one). Hue in degrees 0 to 360, saturation and lightness 0 to 1.
    void SetHSL(float hue, float saturation, float lightness);
    void SetHue(float hue);
    void SetSaturation(float saturation);
    void SetLightness(float lightness);

    COLORREF GetRGB() const;
    BYTE GetRed() const { return GetRValue(GetRGB()); }
    BYTE GetGreen() const { return GetGValue(GetRGB()); }
    BYTE GetBlue() const { return GetBValue(GetRGB()); }

    float GetHue() const;
    float GetSaturation() const;
    float GetLightness() const;

    BOOL IsRGBValid() const { return m_bRGBValid; }
    BOOL IsHSLValid() const { return m_bHSLValid; }

private:
    void MakeHSLValid() const;
    void MakeRGBValid() const;

    mutable COLORREF m_rgb;
    mutable float m_hue;
    mutable float m_saturation;
    mutable float m_lightness;
    mutable BYTE m_bRGBValid;
    mutable BYTE m_bHSLValid;
};
