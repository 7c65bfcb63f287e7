#pragma once
// The platform's HTML display library (htmlview.dll) as the viewer uses it: its control
// initialisation, exported by ordinal 1, registers the display window class; a display window
// is fed a document as text and told when the text is complete.
#include <windows.h>

#define HTMLVIEW_LIBRARY_NAME L"htmlview.dll"
#define HTMLVIEW_DISPLAY_CLASS L"DISPLAYCLASS"
#define HTMLVIEW_INIT_ORDINAL 1

// Appends the text in lParam (wParam 0) to the document being shown.
#define DTM_ADDTEXTW (WM_USER + 102)
// The document's text is complete.
#define DTM_ENDOFSOURCE (WM_USER + 104)

// Registers the library's window classes for the program's instance; FALSE on failure.
typedef BOOL (WINAPI* PFN_InitHTMLControl)(HINSTANCE hInstance);
