#pragma once
// Shared pieces of the list tests: a clock that the test steps, a top-level window that
// hosts the list under test, the pen's messages, pixels read back from a window's own
// surface, and list-row styles of plain test colours that are put back afterwards.
#include <gtest/gtest.h>
#include "afxwin.h"
#include "ui/Dpi.h"
#include "ui/StyleManager.h"
#include "ui/VKOScrollView.h"
#include "support/FrameworkPump.h"
#include "support/Screenshot.h"
#include <string>
#include <vector>

namespace listtest
{

// Gestures and flings read this clock; the test moves it.
class CSteppedClock : public CTickSource
{
public:
    explicit CSteppedClock(DWORD start = 1000) : m_now(start) {}
    virtual DWORD GetTickCount() { return m_now; }
    void Advance(DWORD ms) { m_now += ms; }
    DWORD Now() const { return m_now; }

private:
    DWORD m_now;
};

inline void Pump(DWORD ms = 30)
{
    PumpFrameworkUntil([] { return false; }, ms, FALSE);
}

inline BOOL PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000)
{
    return PumpFrameworkUntil(done, timeoutMs, FALSE);
}

// The device screen when the runner made one, else a QVGA-sized window at the screen's dpi.
inline CSize HostSize()
{
    wchar_t value[32];
    DWORD n = GetEnvironmentVariableW(L"TARVEL_EXPECT_SCREEN", value, 32);
    int cx = 0, cy = 0;
    if (n > 0 && n < 32 && swscanf(value, L"%dx%d", &cx, &cy) == 2 && cx > 0 && cy > 0)
        return CSize(cx, cy);
    return CSize(ScaleX(240), ScaleY(320));
}

// A plain visible top-level window at the screen's top-left corner.
class CHostFrame : public CWnd
{
public:
    BOOL CreateHost(CSize size = HostSize())
    {
        LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
        if (!CreateEx(0, cls, L"list host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, size.cx, size.cy, NULL, NULL))
            return FALSE;
        SetForegroundWindow();
        return TRUE;
    }
};

// One host window for a whole suite of tests: under Wine without a window manager, every
// top-level window that was shown is slow to go away.
class CHostedTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pHost = new CHostFrame;
        ASSERT_TRUE(s_pHost->CreateHost());
    }
    static void TearDownTestSuite()
    {
        s_pHost->DestroyWindow();
        delete s_pHost;
        s_pHost = NULL;
    }

    static inline CHostFrame* s_pHost = NULL;
};

// A 32-bit top-down DIB section of cx x cy pixels (blue, green, red, alpha from the low byte
// up); *ppBits receives its first row.
inline HBITMAP NewTopDownDib(int cx, int cy, DWORD** ppBits, HDC hdc = NULL)
{
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = cx;
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    return ::CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, (void**)ppBits, NULL, 0);
}

// The pen on a window, as the system sends it.
inline void PenDown(CWnd& wnd, int x, int y)
{
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}
inline void PenMove(CWnd& wnd, int x, int y)
{
    wnd.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
}
inline void PenUp(CWnd& wnd, int x, int y)
{
    wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// What the window's client area shows, child windows included, read once from its own
// surface, so that windows of other programs that cover it on the screen do not matter.
class CWindowPixels
{
public:
    explicit CWindowPixels(CWnd& wnd)
    {
        CRect rc;
        wnd.GetClientRect(&rc);
        m_cx = rc.Width();
        m_cy = rc.Height();
        if (m_cx <= 0 || m_cy <= 0)
            return;
        m_pixels.resize((size_t)m_cx * m_cy);
        HDC hdc = ::GetDCEx(wnd.m_hWnd, NULL, DCX_CACHE);
        DWORD* pBits = NULL;
        HBITMAP hDib = NewTopDownDib(m_cx, m_cy, &pBits, hdc);
        HDC hMem = ::CreateCompatibleDC(hdc);
        HGDIOBJ hOld = ::SelectObject(hMem, hDib);
        ::BitBlt(hMem, 0, 0, m_cx, m_cy, hdc, 0, 0, SRCCOPY);
        ::GdiFlush();
        memcpy(m_pixels.data(), pBits, m_pixels.size() * sizeof(DWORD));
        ::SelectObject(hMem, hOld);
        ::DeleteDC(hMem);
        ::DeleteObject(hDib);
        ::ReleaseDC(wnd.m_hWnd, hdc);
    }
    COLORREF At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_cx || y >= m_cy)
            return CLR_INVALID;
        DWORD p = m_pixels[(size_t)y * m_cx + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    int Width() const { return m_cx; }
    int Height() const { return m_cy; }

private:
    int m_cx = 0;
    int m_cy = 0;
    std::vector<DWORD> m_pixels;
};

inline COLORREF PixelAt(CWnd& wnd, int x, int y)
{
    return CWindowPixels(wnd).At(x, y);
}

// Paints the window now, without waiting for the message loop.
inline void PaintNow(CWnd& wnd)
{
    wnd.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// "<name>_<width>x<height>_<dpi>dpi.png" in the tests' output folder.
inline std::wstring ShotPath(const std::wstring& name, CWnd& wnd)
{
    CRect rc;
    wnd.GetClientRect(&rc);
    return GetTestOutputPath((name + L"_" + std::to_wstring(rc.Width()) + L"x" + std::to_wstring(rc.Height()) + L"_"
                              + std::to_wstring(GetScreenDpiX()) + L"dpi.png").c_str());
}

// The window's client area saved as ShotPath(name); TRUE when it was saved and shows more
// than a blank ground (rows, or the empty text).
inline BOOL SaveListShot(const std::wstring& name, CWnd& wnd)
{
    ScreenImage shot;
    BOOL shows = FALSE;
    for (ULONGLONG start = GetTickCount64(); !shows && GetTickCount64() - start < 20000;)
    {
        PaintNow(wnd);
        shows = GrabWindowClient(wnd.m_hWnd, shot) && shot.CountColours() > 1;
        if (!shows)
            PumpPendingMessages();
    }
    return SavePng(shot, ShotPath(name, wnd).c_str()) && shows;
}

// One style, solid, for every state of (kind, variant), until the override goes.
class CStyleOverride
{
public:
    CStyleOverride(int nKind, int nVariant, COLORREF background, COLORREF text, int nBorderSides = 0,
                   COLORREF border = 0)
        : m_nKind(nKind), m_nVariant(nVariant), m_pSaved(NULL)
    {
        CStyleManager* pStyles = CStyleManager::GetInstance();
        const CStyleStateSet* pOld = pStyles->GetStateSet(nKind, nVariant);
        if (pOld != NULL)
        {
            m_pSaved = new CStyleStateSet;
            for (int s = 0; s <= 3; s++)
                m_pSaved->SetStyle(s, pOld->GetStyle(s));
        }
        CThemeStyle style;
        style.SetSolidBackground(background);
        style.SetTextColor(text);
        style.SetBorderSides(nBorderSides);
        style.SetBorderColor(border);
        style.SetBorderWidth(1);
        style.SetHasBorder(TRUE);
        CStyleStateSet* pSet = new CStyleStateSet;
        pSet->SetAll(style);
        pStyles->SetStateSet(nKind, nVariant, pSet);
    }
    // A different style for one state.
    void SetState(int nState, COLORREF background, COLORREF text)
    {
        CStyleManager* pStyles = CStyleManager::GetInstance();
        const CStyleStateSet* pCurrent = pStyles->GetStateSet(m_nKind, m_nVariant);
        CStyleStateSet* pSet = new CStyleStateSet;
        for (int s = 0; s <= 3; s++)
            pSet->SetStyle(s, pCurrent->GetStyle(s));
        CThemeStyle style(pCurrent->GetStyle(nState));
        style.SetSolidBackground(background);
        style.SetTextColor(text);
        pSet->SetStyle(nState, style);
        pStyles->SetStateSet(m_nKind, m_nVariant, pSet);
    }
    ~CStyleOverride()
    {
        CStyleManager::GetInstance()->SetStateSet(m_nKind, m_nVariant, m_pSaved);
    }

private:
    int m_nKind;
    int m_nVariant;
    CStyleStateSet* m_pSaved;
};

// Records what an event fired with.
struct CEventLog
{
    struct Call
    {
        WPARAM a;
        LPARAM b;
    };
    std::vector<Call> calls;
    void OnEvent(WPARAM a, LPARAM b) { calls.push_back({ a, b }); }
    size_t Count() const { return calls.size(); }
    void Clear() { calls.clear(); }
};

}
