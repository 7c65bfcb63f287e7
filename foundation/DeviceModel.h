#pragma once
// The platform kind and the device-model tests. The platform kind is decided once and kept;
// the OEM text is asked anew on every call.
#include "afx.h"

// The platform's texts ("PocketPC", "SmartPhone") and the device's OEM text; empty when the
// platform does not answer. The OEM text is asked anew on every call.
CString GetPlatformType();
CString GetOemInfo();

// The platform kind, decided by whichever of the two is asked first and kept: the first
// test answers yes only when the platform text names it exactly, the other test is then its
// opposite.
BOOL IsSmartphone();
BOOL IsPocketPC();

// Device-model tests: the OEM text, cut to the length of the model's name, equals the name
// without regard to case ("OPTICON H2 rev B" is an Opticon H2; "OPTICON H-21" is not).
BOOL IsMotorolaMC75();
BOOL IsOpticonH2();
BOOL IsOpticonH21();
BOOL IsDeviceModel(LPCTSTR pszModel);
