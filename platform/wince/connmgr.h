#pragma once
// The Connection Manager of Windows CE: brings a network connection up on demand.
//
// On the desktop the network is whatever the machine has; what a bring-up achieves is
// steered through the device key (regext.h: CeGetDeviceKey, under HKEY_CURRENT_USER):
//   "ConnMgrStatus"   (REG_DWORD) the status a bring-up ends in; absent: CONNMGR_STATUS_CONNECTED.
//   "ConnMgrDelay"    (REG_DWORD) milliseconds the bring-up takes; absent: 0. A bring-up
//                     that takes longer than the caller's time-out ends after the time-out
//                     in CONNMGR_STATUS_WAITINGCONNECTION.
//   "ConnMgrCalls"    (REG_DWORD) counted up by every ConnMgrEstablishConnectionSync.
//   "ConnMgrReleases" (REG_DWORD) counted up by every ConnMgrReleaseConnection.
// A bring-up that ends connected raises the device's connection count, the DWORD "Count"
// under HKEY_LOCAL_MACHINE\System\State\Connections (regext.h: CeGetConnectionsKey), to at
// least 1, as the device does.
#include <windows.h>

#define CONNMGR_PARAM_GUIDDESTNET       0x1
#define CONNMGR_PARAM_MAXCOST           0x2
#define CONNMGR_PARAM_MINRCVBW          0x4
#define CONNMGR_PARAM_MAXCONNLATENCY    0x8

#define CONNMGR_FLAG_PROXY_HTTP         0x1
#define CONNMGR_FLAG_PROXY_WAP          0x2
#define CONNMGR_FLAG_PROXY_SOCKS4       0x4
#define CONNMGR_FLAG_PROXY_SOCKS5       0x8

#define CONNMGR_PRIORITY_VOICE              0x20000
#define CONNMGR_PRIORITY_USERINTERACTIVE    0x08000
#define CONNMGR_PRIORITY_USERBACKGROUND     0x02000
#define CONNMGR_PRIORITY_USERIDLE           0x00800
#define CONNMGR_PRIORITY_HIPRIBKGND         0x00200
#define CONNMGR_PRIORITY_IDLEBKGND          0x00080
#define CONNMGR_PRIORITY_EXTERNALINTERACTIVE 0x00020
#define CONNMGR_PRIORITY_LOWBKGND           0x00008
#define CONNMGR_PRIORITY_CACHED             0x00002
#define CONNMGR_PRIORITY_ALWAYS_ON          0x00001

#define CONNMGR_STATUS_UNKNOWN                  0x00
#define CONNMGR_STATUS_CONNECTED                0x10
#define CONNMGR_STATUS_SUSPENDED                0x11
#define CONNMGR_STATUS_DISCONNECTED             0x20
#define CONNMGR_STATUS_CONNECTIONFAILED         0x21
#define CONNMGR_STATUS_CONNECTIONCANCELED       0x22
#define CONNMGR_STATUS_CONNECTIONDISABLED       0x23
#define CONNMGR_STATUS_NOPATHTODESTINATION      0x24
#define CONNMGR_STATUS_WAITINGFORPATH           0x25
#define CONNMGR_STATUS_WAITINGFORPHONE          0x26
#define CONNMGR_STATUS_PHONEOFF                 0x27
#define CONNMGR_STATUS_EXCLUSIVECONFLICT        0x28
#define CONNMGR_STATUS_NORESOURCES              0x29
#define CONNMGR_STATUS_CONNECTIONLINKFAILED     0x2A
#define CONNMGR_STATUS_AUTHENTICATIONFAILED     0x2B
#define CONNMGR_STATUS_WAITINGCONNECTION        0x40
#define CONNMGR_STATUS_WAITINGFORRESOURCE       0x41
#define CONNMGR_STATUS_WAITINGFORNETWORK        0x42
#define CONNMGR_STATUS_WAITINGDISCONNECTION     0x80
#define CONNMGR_STATUS_WAITINGCONNECTIONABORT   0x81

typedef struct _CONNMGR_CONNECTIONINFO
{
    DWORD cbSize;
    DWORD dwParams;
    DWORD dwFlags;
    DWORD dwPriority;
    BOOL bExclusive;
    BOOL bDisabled;
    GUID guidDestNet;
    HWND hWnd;
    UINT uMsg;
    LPARAM lParam;
    ULONG ulMaxCost;
    ULONG ulMinRcvBw;
    ULONG ulMaxConnLatency;
} CONNMGR_CONNECTIONINFO;

// The destination network "The Internet".
extern const GUID IID_DestNetInternet;

// Maps an address to the destination network that reaches it (on the desktop always the
// Internet); *pdwIndex, when given, is set to 0.
HRESULT WINAPI ConnMgrMapURL(LPCWSTR pwszURL, GUID* pguid, DWORD* pdwIndex);

// Brings a connection up and waits for it, at most dwTimeout ms. S_OK when the final status
// is CONNMGR_STATUS_CONNECTED; otherwise a failure, with the status reached in *pdwStatus.
// *phConnection is set in either case and must be given back with ConnMgrReleaseConnection.
HRESULT WINAPI ConnMgrEstablishConnectionSync(CONNMGR_CONNECTIONINFO* pConnInfo, HANDLE* phConnection,
                                              DWORD dwTimeout, DWORD* pdwStatus);

HRESULT WINAPI ConnMgrConnectionStatus(HANDLE hConnection, DWORD* pdwStatus);

// lCache non-zero lets the device keep the link up for others; the desktop keeps its network.
HRESULT WINAPI ConnMgrReleaseConnection(HANDLE hConnection, LONG lCache);
