#pragma once
// The program's own window messages, all in one place so that no two share a number. The
// numbers are part of the design (pages, processes, the controller and the scanner speak
// them between windows) and must not change. A heap object passed in a posted message
// belongs to its receiver.
#include <windows.h>

// Posted by a page to its owner process: the page is done (wParam the page, lParam 0).
#define WM_VKO_PAGE_DONE (WM_USER + 1)
// Posted by a process to its controller: it has finished (wParam the process, lParam 0).
#define WM_VKO_PROCESS_DONE (WM_USER + 2)
// Sent to the main controller from any thread: lParam greater than 0 shows the wait cursor,
// any other value removes it.
#define WM_CONTROLLER_WAITCURSOR (WM_USER + 3)
// Posted to the main controller when the connection's state has changed: refresh the top page.
#define WM_CONTROLLER_REFRESH (WM_USER + 6)
// A scan for a listening page (the package pages): lParam a CScanEvent.
#define WM_VKO_PAGE_SCAN (WM_USER + 11)
// Posted to the main controller: a message box to show (wParam a heap text that the
// receiver frees, lParam the icon type).
#define WM_CONTROLLER_MESSAGEBOX (WM_USER + 12)
// The data the pages show has changed: posted to the main controller after each top-level
// element from the server (the main menu refreshes when it is on top); a process that gets it
// refreshes every page.
#define WM_VKO_DATA_CHANGED (WM_USER + 20)
// A scan for the text entry and keypad dialogs: lParam a CScanEvent.
#define WM_VKO_DIALOG_SCAN (WM_USER + 300)
// Posted by the keypad to itself: its keys are to be made anew, now that the key whose tap
// asked for it has finished with its message (wParam and lParam 0).
#define WM_KEYPAD_REBUILD (WM_USER + 301)
// Posted by a scanner driver to the scanner window from its read thread: lParam a heap
// CString with the code, which the window deletes.
#define WM_SCANNER_SCAN (WM_USER + 544)
// Posted by the Symbol scanner library to the driver's own hidden window when a read has
// ended: lParam the driver's label buffer.
#define WM_SCANNER_LABEL_READ (WM_USER + 0)
