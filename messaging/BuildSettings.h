#pragma once
// Values fixed when the program is built (CMake cache variables, see BuildSettings.cmake),
// the same in every installation: what one build stored, another can read.
#include <windows.h>

#if !defined(TARVEL_CREDENTIAL_PASSPHRASE) || !defined(TARVEL_DEVICE_ID_DATA)
#error "Build settings missing: include messaging/BuildSettings.cmake in the build"
#endif

#define TARVEL_WIDEN_TEXT2(text) L##text
#define TARVEL_WIDEN_TEXT(text) TARVEL_WIDEN_TEXT2(text)

// Pass phrase of the credential cipher (24 characters).
inline LPCWSTR GetCredentialPassPhrase() { return TARVEL_WIDEN_TEXT(TARVEL_CREDENTIAL_PASSPHRASE); }
// Application data of the device identifier (22 characters).
inline LPCWSTR GetDeviceIdData() { return TARVEL_WIDEN_TEXT(TARVEL_DEVICE_ID_DATA); }
