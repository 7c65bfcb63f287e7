#pragma once
// Screenshots for tests: what the screen shows, read back from the screen's device context
// (PrintWindow does not draw child controls under Wine), written as PNG files through the
// Windows Imaging Component. Pump the window's messages first, so that it has painted.
#include <windows.h>
#include <string>

// The whole screen.
BOOL SaveScreenPng(LPCWSTR path);

// The part of the screen that the window covers, frame included.
BOOL SaveWindowPng(HWND hwnd, LPCWSTR path);

// A rectangle of the screen, in screen coordinates.
BOOL SaveScreenRectPng(const RECT& rc, LPCWSTR path);

// The client area of the window as the window itself holds it, child windows included, read
// through its own device context: other programs' windows that cover it on the screen do not
// show, so tests that run at the same time may take these.
BOOL SaveWindowClientPng(HWND hwnd, LPCWSTR path);

// A path for a test's output file: in the folder that TARVEL_TEST_OUTPUT names (created when
// missing), else in the temporary folder.
std::wstring GetTestOutputPath(LPCWSTR fileName);

// Dispatches everything waiting in this thread's queue, then lets the display catch up.
void PumpPendingMessages();
