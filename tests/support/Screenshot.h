#pragma once
// Screenshots for tests: what the screen shows, read back from the screen's device context
// (PrintWindow does not draw child controls under Wine), written as PNG files through the
// Windows Imaging Component and read back to check that the file holds the picture. Pump the
// window's messages first, so that it has painted; what a window painted reaches the screen a
// moment later, so a test that looks at the picture waits for what it expects (the ...When
// forms).
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

// A picture of a screen rectangle: 0x00RRGGBB pixels, top row first.
struct ScreenImage
{
    RECT screenRect = {};   // where it was taken, in screen coordinates
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;

    // Black outside the picture.
    DWORD At(int x, int y) const;
    // Pixels within tolerance (per channel) of colour in rc (picture coordinates; NULL: all).
    int CountNear(DWORD colour, int tolerance, const RECT* rc = NULL) const;
    // Distinct colours in rc (picture coordinates; NULL: all): one for a blank area.
    int CountColours(const RECT* rc = NULL) const;
    // Pixels in rc (picture coordinates; NULL: all) that differ from other's (of the same size).
    int CountDiffering(const ScreenImage& other, const RECT* rc = NULL) const;
    // A screen rectangle in this picture's coordinates.
    RECT FromScreen(const RECT& rc) const;
};

// The screen rectangle's pixels as they are now.
BOOL GrabScreenRect(const RECT& rc, ScreenImage& image);
// The window's client area as the window itself holds it, child windows included, read through
// its own device context: other programs' windows that cover it on the screen do not show.
BOOL GrabWindowClient(HWND hwnd, ScreenImage& image);

// Writes the picture as PNG (whole or not at all) and reads the file back: TRUE only when it
// holds the picture.
BOOL SavePng(const ScreenImage& image, LPCWSTR path);

// The whole screen, the part of the screen that the window covers (frame included), a
// rectangle of the screen: taken and saved; the picture in *shown when given.
BOOL SaveScreenPng(LPCWSTR path, ScreenImage* shown = NULL);
BOOL SaveWindowPng(HWND hwnd, LPCWSTR path, ScreenImage* shown = NULL);
BOOL SaveScreenRectPng(const RECT& rc, LPCWSTR path, ScreenImage* shown = NULL);
// The window's client area (GrabWindowClient), taken and saved.
BOOL SaveWindowClientPng(HWND hwnd, LPCWSTR path, ScreenImage* shown = NULL);

// The same once the picture shows what shows() looks for: taken again, with this thread's
// messages handled between, for up to timeoutMs; FALSE when it never did (the last picture is
// saved all the same, for a person to look at) or when it could not be saved.
typedef std::function<bool(const ScreenImage&)> ScreenCheck;
BOOL SaveScreenPngWhen(LPCWSTR path, const ScreenCheck& shows, ScreenImage* shown = NULL, DWORD timeoutMs = 20000);
BOOL SaveWindowPngWhen(HWND hwnd, LPCWSTR path, const ScreenCheck& shows, ScreenImage* shown = NULL,
                       DWORD timeoutMs = 20000);
BOOL SaveScreenRectPngWhen(const RECT& rc, LPCWSTR path, const ScreenCheck& shows, ScreenImage* shown = NULL,
                           DWORD timeoutMs = 20000);

// A path for a test's output file: in the folder that TARVEL_TEST_OUTPUT names (created when
// missing), else in the temporary folder.
std::wstring GetTestOutputPath(LPCWSTR fileName);

// Dispatches everything waiting in this thread's queue, then lets the display catch up.
void PumpPendingMessages();
