// Test build of "BCRCtl.dll": answers as the test has set in the channel, records every
// call, and hands out the code that the test injected.
#include "ScanTestChannel.h"
#include "devices/ScannerApi.h"
#include <type_traits>

namespace
{

// Answers the driver's calls from the process's ScanTestChannel without a device. The exports go
// through Answer, which records the call and then checks whether the test wants it to fail; the
// status queries add a value from the channel through AnswerStatus. A code reaches the driver when
// it calls BCRGetBarcode, which copies the channel's data. The settings calls form a pair:
// BCRGetSettings hands out a known pattern and BCRSetSettings checks that it came back.
ScanTestChannel* Channel()
{
    static ScanTestChannel* s_pChannel = OpenScanTestChannel();
    return s_pChannel;
}

// Records first, so a failing call is seen by the test as well. The channel holds a single failing
// name, which must match the export's name exactly.
BOOL Answer(const char* pszName, LONG_PTR arg = 0)
{
    RecordScanTestCall(Channel(), pszName, arg, NULL);
    return !ScanTestCallFails(Channel(), pszName);
}

// A NULL pointer makes the call fail, but only after it was recorded. On failure the caller's
// variable is not written.
BOOL AnswerStatus(const char* pszName, DWORD* pdwStatus, LONG value)
{
    if (!Answer(pszName))
        return FALSE;
    if (pdwStatus == NULL)
        return FALSE;
    *pdwStatus = (DWORD)value;
    return TRUE;
}

void FillSettings(BCRSETTINGS* pSettings)
{
    // Gives the words different values, word 3 for example 0x5A000003, so that a shifted or lost
    // word shows up in the comparison in BCRSetSettings.
    for (size_t i = 0; i < BCR_SETTINGS_SIZE / sizeof(DWORD); ++i)
        pSettings->dwWords[i] = SCANTEST_BCR_SETTINGS_BASE + (DWORD)i;
    // Must follow the loop, which would otherwise overwrite the trigger value with the pattern.
    pSettings->dwWords[BCR_SETTINGS_TRIGGER_WORD] = SCANTEST_BCR_TRIGGER;
}

}

extern "C" {

BOOL WINAPI BCRGetBarcode(BYTE* pBuffer, DWORD* pcbLength, DWORD* pdwCodeType)
{
    ScanTestChannel* pChannel = Channel();
    // The record's argument is the buffer size the caller offered, or -1 when it passed no length
    // at all.
    if (!Answer("BCRGetBarcode", pcbLength != NULL ? (LONG_PTR)*pcbLength : -1))
        return FALSE;
    if (pChannel == NULL || pBuffer == NULL || pcbLength == NULL)
        return FALSE;
    // A library that keeps to the caller's size, but may report more than it wrote.
    DWORD n = pChannel->dataLength < *pcbLength ? pChannel->dataLength : *pcbLength;
    // With 12 bytes of data and a buffer of 8, 8 bytes are copied and 8 reported. If the test sets
    // reportedLength to 20, the caller is told 20 although only 8 were written.
    memcpy(pBuffer, pChannel->data, n);
    *pcbLength = pChannel->reportedLength >= 0 ? (DWORD)pChannel->reportedLength : n;
    if (pdwCodeType != NULL)
        *pdwCodeType = 1;
    return TRUE;
}

// The suffix is fixed at 0 and is not affected by an earlier BCRSetSuffix.
BOOL WINAPI BCRGetSuffixChar(DWORD* pdwSuffix)
{
    return AnswerStatus("BCRGetSuffixChar", pdwSuffix, 0);
}

BOOL WINAPI BCRGetPowerStatus(DWORD* pdwStatus)
{
    ScanTestChannel* pChannel = Channel();
    return AnswerStatus("BCRGetPowerStatus", pdwStatus, pChannel != NULL ? pChannel->powerStatus : 0);
}

BOOL WINAPI BCRPowerOn() { return Answer("BCRPowerOn"); }
BOOL WINAPI BCRSetDefault() { return Answer("BCRSetDefault"); }
// The mode is only recorded as the call's argument; no state changes. The other setters that take
// a value work the same way.
BOOL WINAPI BCRSetOutputMode(DWORD dwMode) { return Answer("BCRSetOutputMode", dwMode); }

BOOL WINAPI BCRGetTriggerKeyStatus(DWORD* pdwStatus)
{
    ScanTestChannel* pChannel = Channel();
    return AnswerStatus("BCRGetTriggerKeyStatus", pdwStatus, pChannel != NULL ? pChannel->triggerStatus : 0);
}

BOOL WINAPI BCREnableTriggerKey() { return Answer("BCREnableTriggerKey"); }
BOOL WINAPI BCRSetTriggerKey(DWORD dwKey) { return Answer("BCRSetTriggerKey", dwKey); }
BOOL WINAPI BCRClearBuffer() { return Answer("BCRClearBuffer"); }
BOOL WINAPI BCRPowerOff() { return Answer("BCRPowerOff"); }
BOOL WINAPI BCRSetSuffix(DWORD dwSuffix) { return Answer("BCRSetSuffix", dwSuffix); }

BOOL WINAPI BCRGetSettings(BCRSETTINGS* pSettings)
{
    // Answer stands first so that a call with a NULL pointer is recorded too.
    if (!Answer("BCRGetSettings") || pSettings == NULL)
        return FALSE;
    FillSettings(pSettings);
    return TRUE;
}

// Records 1 when the caller gives back exactly the settings it was handed.
BOOL WINAPI BCRSetSettings(const BCRSETTINGS* pSettings)
{
    BCRSETTINGS expected;
    FillSettings(&expected);
    // The NULL test must come before memcmp, which would read through the pointer.
    BOOL bSame = pSettings != NULL && memcmp(pSettings, &expected, sizeof(expected)) == 0;
    // Settings that differ still succeed; the test learns of them only from the recorded 0. A NULL
    // pointer is recorded as 0 as well, but fails.
    return Answer("BCRSetSettings", bSame ? 1 : 0) && pSettings != NULL;
}

BOOL WINAPI BCRAbortScan() { return Answer("BCRAbortScan"); }
BOOL WINAPI BCRSetReadTimeOption(DWORD dwOption) { return Answer("BCRSetReadTimeOption", dwOption); }
BOOL WINAPI BCRSetRedundancy(DWORD dwCount) { return Answer("BCRSetRedundancy", dwCount); }

BOOL WINAPI BCRGetLastReadEventStatus(DWORD* pdwStatus)
{
    ScanTestChannel* pChannel = Channel();
    return AnswerStatus("BCRGetLastReadEventStatus", pdwStatus, pChannel != NULL ? pChannel->readStatus : 0);
}

}

// The exports have the types that the drivers call them with.
static_assert(std::is_same<decltype(&BCRGetBarcode), PFN_BCRGetBarcode>::value, "BCRGetBarcode");
// The comparison covers the calling convention as well as the parameters, so a mismatch stops the
// build instead of upsetting the stack at run time. A new export needs its own line here.
static_assert(std::is_same<decltype(&BCRGetSuffixChar), PFN_BCRGetSuffixChar>::value, "BCRGetSuffixChar");
static_assert(std::is_same<decltype(&BCRGetPowerStatus), PFN_BCRGetPowerStatus>::value, "BCRGetPowerStatus");
static_assert(std::is_same<decltype(&BCRPowerOn), PFN_BCRPowerOn>::value, "BCRPowerOn");
static_assert(std::is_same<decltype(&BCRSetDefault), PFN_BCRSetDefault>::value, "BCRSetDefault");
static_assert(std::is_same<decltype(&BCRSetOutputMode), PFN_BCRSetOutputMode>::value, "BCRSetOutputMode");
static_assert(std::is_same<decltype(&BCRGetTriggerKeyStatus), PFN_BCRGetTriggerKeyStatus>::value, "BCRGetTriggerKeyStatus");
static_assert(std::is_same<decltype(&BCREnableTriggerKey), PFN_BCREnableTriggerKey>::value, "BCREnableTriggerKey");
static_assert(std::is_same<decltype(&BCRSetTriggerKey), PFN_BCRSetTriggerKey>::value, "BCRSetTriggerKey");
static_assert(std::is_same<decltype(&BCRClearBuffer), PFN_BCRClearBuffer>::value, "BCRClearBuffer");
static_assert(std::is_same<decltype(&BCRPowerOff), PFN_BCRPowerOff>::value, "BCRPowerOff");
static_assert(std::is_same<decltype(&BCRSetSuffix), PFN_BCRSetSuffix>::value, "BCRSetSuffix");
static_assert(std::is_same<decltype(&BCRGetSettings), PFN_BCRGetSettings>::value, "BCRGetSettings");
static_assert(std::is_same<decltype(&BCRSetSettings), PFN_BCRSetSettings>::value, "BCRSetSettings");
static_assert(std::is_same<decltype(&BCRAbortScan), PFN_BCRAbortScan>::value, "BCRAbortScan");
static_assert(std::is_same<decltype(&BCRSetReadTimeOption), PFN_BCRSetReadTimeOption>::value, "BCRSetReadTimeOption");
static_assert(std::is_same<decltype(&BCRSetRedundancy), PFN_BCRSetRedundancy>::value, "BCRSetRedundancy");
static_assert(std::is_same<decltype(&BCRGetLastReadEventStatus), PFN_BCRGetLastReadEventStatus>::value, "BCRGetLastReadEventStatus");
