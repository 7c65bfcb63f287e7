#pragma once
// CPtrArray, CStringArray, CPtrList, CStringList, CMapStringToPtr, ... (see afxcollections.h).
#include "afx.h"
