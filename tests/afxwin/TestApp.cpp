// The test program's application object: the framework's thread state of the main thread,
// its profile and its main window belong to it.
#include "AfxWinTestSupport.h"

CWinApp gTestApp(L"afxwin_tests");
