#pragma once
// What the test build of the HTML display library answers besides the display messages, so
// that a test can see what a viewer has done with its display window.
#include <windows.h>

// 1 when the end of the document's text (DTM_ENDOFSOURCE) came after its last text, else 0.
#define HTMLTEST_IS_COMPLETE (WM_APP + 0x100)
// The instance handle that the control initialisation was called with.
#define HTMLTEST_GET_INIT_INSTANCE (WM_APP + 0x101)
// The notification code the display window sends its parent when a document is complete.
#define HTMLTEST_NOTIFY_COMPLETE 0x4854u
