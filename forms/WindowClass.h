#pragma once
// The window class of the forms' own controls: redrawn whole on resize, double clicks, the
// arrow cursor and the system window colour behind. An existing registration is reused.
#include "afxwin.h"

BOOL RegisterFormsWindowClass(LPCTSTR pszName);
