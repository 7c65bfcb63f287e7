#pragma once
// The input panel (SIP) of Windows CE: the on-screen keyboard that slides up above the menu
// bar.
//
// A desktop has a keyboard, so here the panel is a state of the process with a place on the
// screen: ScaleY(80) high, directly above the menu bar, across the whole screen. While it is
// up a plain grey stand-in window covers that place, so that screenshots show what the panel
// hides on a device. Every change of the state is told, as on a device, by WM_SETTINGCHANGE
// with wParam SPI_SETSIPINFO, sent to the foreground window of this process (the calling
// thread's active window when the foreground belongs to another program).
//
// Tests steer and read the panel with the same calls as the program: SipShowIM,
// SHSipPreference, SHSipInfo, SipGetInfo.
#include <windows.h>

#define CE_SIPPANEL_CLASS L"TarvelSipPanel"

#define SIPF_OFF 0x00000000
#define SIPF_ON 0x00000001
#define SIPF_DOCKED 0x00000002
#define SIPF_LOCKED 0x00000004

// The desktop gives these two numbers no meaning of its own.
#ifndef SPI_SETSIPINFO
#define SPI_SETSIPINFO 224
#endif
#ifndef SPI_GETSIPINFO
#define SPI_GETSIPINFO 226
#endif

// cbSize is sizeof(SIPINFO) of this declaration (the 32-bit device's 48 does not hold here).
struct SIPINFO
{
    DWORD cbSize;
    DWORD fdwFlags;           // SIPF_ON while the panel is up; SIPF_DOCKED always
    RECT rcVisibleDesktop;    // the screen less the top bar, the menu bar and, when up, the panel
    RECT rcSipRect;           // the panel's place, also while it is down
    DWORD dwImDataSize;       // no input method data here: always 0
    void* pvImData;
};
typedef SIPINFO* PSIPINFO;

// SIPF_ON raises the panel, SIPF_OFF lowers it; other bits are ignored. TRUE also when the
// panel was already in that state (then nobody is told).
BOOL SipShowIM(DWORD dwFlag);

// The panel's state. pSipInfo->cbSize must be at least sizeof(SIPINFO), else FALSE with
// ERROR_INVALID_PARAMETER.
BOOL SipGetInfo(SIPINFO* pSipInfo);

// Raises or lowers the panel after fdwFlags' SIPF_ON; the rectangles are ignored, since the
// panel's place is fixed here. Same size rule as SipGetInfo.
BOOL SipSetInfo(SIPINFO* pSipInfo);

// The panel's height in device pixels, ScaleY(80), whether it is up or not.
int CeGetSipPanelHeight();
