#pragma once
// Common dialogs: the program builds its own dialogs on CDialog (afxwin.h).
#include "afxwin.h"
