/*
 * Converts lazily between two cached forms of one colour. A setter stores its side and marks the
 * other stale; a getter calls MakeRGBValid or MakeHSLValid, which returns at once when its side is
 * current and otherwise computes it from the other. At least one flag is therefore set after every
 * constructor and setter, and both are set after a conversion.
 */
#include "ui/ColorHSL.h"

namespace
{

// 1/60 as the single-precision constant the channel ramps were tuned with.
const float kRamp = 0.016666668f;

BYTE ToByte(float value)
{
    // Out-of-range HSL input must not turn into an undefined conversion.
    float scaled = value * 255.0f;
    // Written as a negation so that NaN, which fails every ordered comparison, also gives 0.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return (BYTE)scaled;
}

// Height of one channel at angle h: up from m1 to m2 over 0 to 60, level to 180, down to 240, then
// m1. Callers shift the hue by at most 120 degrees, so one wrap is enough for hues from 0 to 360.
float Channel(float m1, float m2, float h)
{
    if (h > 360.0f)
        h -= 360.0f;
    else if (h < 0.0f)
        h += 360.0f;
    if (h < 60.0f)
        return m1 + (m2 - m1) * h * kRamp;
    if (h < 180.0f)
        return m2;
    if (h < 240.0f)
        return m1 + (m2 - m1) * (240.0f - h) * kRamp;
    return m1;
}

}

CColorHSL::CColorHSL()
    : m_rgb(0), m_hue(0), m_saturation(0), m_lightness(0), m_bRGBValid(1), m_bHSLValid(0)
{
}

CColorHSL::CColorHSL(COLORREF color)
    : m_rgb(0), m_hue(0), m_saturation(0), m_lightness(0), m_bRGBValid(0), m_bHSLValid(0)
{
    SetRGB(color);
}

CColorHSL::CColorHSL(float hue, float saturation, float lightness)
    : m_rgb(0), m_hue(0), m_saturation(0), m_lightness(0), m_bRGBValid(0), m_bHSLValid(0)
{
    SetHSL(hue, saturation, lightness);
}

void CColorHSL::SetRGB(COLORREF color)
{
    m_rgb = color & 0x00FFFFFF;
    m_hue = 0;
    m_saturation = 0;
    m_lightness = 0;
    m_bRGBValid = 1;
    m_bHSLValid = 0;
}

void CColorHSL::SetHSL(float hue, float saturation, float lightness)
{
    m_hue = hue;
    m_saturation = saturation;
    m_lightness = lightness;
    m_bHSLValid = 1;
    m_bRGBValid = 0;
}

void CColorHSL::SetHue(float hue)
{
    // After SetRGB the stored saturation and lightness are zeros, so they are computed before
    // SetHSL takes them over.
    MakeHSLValid();
    SetHSL(hue, m_saturation, m_lightness);
}

void CColorHSL::SetSaturation(float saturation)
{
    MakeHSLValid();
    SetHSL(m_hue, saturation, m_lightness);
}

void CColorHSL::SetLightness(float lightness)
{
    MakeHSLValid();
    SetHSL(m_hue, m_saturation, lightness);
}

COLORREF CColorHSL::GetRGB() const
{
    MakeRGBValid();
    return m_rgb;
}

float CColorHSL::GetHue() const
{
    MakeHSLValid();
    return m_hue;
}

float CColorHSL::GetSaturation() const
{
    MakeHSLValid();
    return m_saturation;
}

float CColorHSL::GetLightness() const
{
    MakeHSLValid();
    return m_lightness;
}

void CColorHSL::MakeHSLValid() const
{
    if (m_bHSLValid)
        return;
    int red = GetRValue(m_rgb);
    int green = GetGValue(m_rgb);
    int blue = GetBValue(m_rgb);
    int maxc = red > green ? red : green;
    if (blue > maxc)
        maxc = blue;
    int minc = red < green ? red : green;
    if (blue < minc)
        minc = blue;
    int d = maxc - minc;
    int s = maxc + minc;

    m_lightness = (float)s * (1.0f / 510.0f);
    if (maxc == minc)
    {
        m_hue = 0;
        m_saturation = 0;
    }
    else
    {
        if (m_lightness <= 0.5f)
            m_saturation = (float)d / (float)s;
        else
            m_saturation = (float)d / (float)(510 - s);

        // For RGB(255, 128, 0) d is 255, so rc = 0, gc = 127/255 and bc = 1; red is the maximum,
        // and (1 + 6 - 0.498) * 60 = 390.1 wraps to 30.1 degrees.
        float rc = (float)(maxc - red) / (float)d;
        float gc = (float)(maxc - green) / (float)d;
        float bc = (float)(maxc - blue) / (float)d;
        // Each later match replaces the earlier one: on a tie blue wins over green, green
        // over red.
        float hue = 0;
        if (red == maxc)
            hue = (bc + 6.0f - gc) * 60.0f;
        if (green == maxc)
            hue = (rc + 2.0f - bc) * 60.0f;
        if (blue == maxc)
            hue = (gc + 4.0f - rc) * 60.0f;
        // Pure red comes to exactly 360 and stays there; Channel gives the same result for it as
        // for 0.
        if (hue > 360.0f)
            hue -= 360.0f;
        m_hue = hue;
    }
    m_bHSLValid = 1;
}

void CColorHSL::MakeRGBValid() const
{
    if (m_bRGBValid)
        return;
    if (m_saturation == 0.0f)
    {
        double v = (double)m_lightness * 255.0;
        BYTE grey = v <= 0.0 ? 0 : v >= 255.0 ? 255 : (BYTE)v;
        m_rgb = RGB(grey, grey, grey);
    }
    else
    {
        float m2;
        if (m_lightness <= 0.5f)
            m2 = m_lightness * (1.0f + m_saturation);
        else
            m2 = m_lightness + m_saturation - m_lightness * m_saturation;
        // m2 is the largest channel and m1 the smallest, placed so that their mean is the
        // lightness.
        float m1 = 2.0f * m_lightness - m2;
        m_rgb = RGB(ToByte(Channel(m1, m2, m_hue + 120.0f)),
                    ToByte(Channel(m1, m2, m_hue)),
                    ToByte(Channel(m1, m2, m_hue - 120.0f)));
    }
    m_bRGBValid = 1;
}
