#pragma once
// Resource ids of the page tests' own soft-key menus.
#define IDM_PAGES_MAIN 310      // "Done" (IDOK) and a pop-up "Menu": "Refresh" 40100, "Delete" 40101
#define IDM_PAGES_OTHER 311     // "Save" 40200 and "Cancel" (IDCANCEL)
#define IDM_PAGES_MISSING 398   // no such resource

#define ID_PAGES_REFRESH 40100
#define ID_PAGES_DELETE 40101
#define ID_PAGES_SAVE 40200
