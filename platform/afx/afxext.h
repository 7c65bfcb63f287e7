#pragma once
// Extension classes of the framework: none of their own here; the window classes suffice.
#include "afxwin.h"
