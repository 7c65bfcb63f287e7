#pragma once
// New GUIDs as text: 36 lower-case hexadecimal characters with hyphens, no braces, as used
// for the names of queued documents, picture and signature files and record identifiers.
#include "afx.h"

void NewGuidText(CString& text);
CString CreateGuidText();
