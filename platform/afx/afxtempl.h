#pragma once
// CArray, CList, CMap, CTypedPtrArray, CTypedPtrList, CTypedPtrMap (see afxcollections.h).
#include "afx.h"
