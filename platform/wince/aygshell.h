#pragma once
// The Windows CE shell services that no desktop has: the soft-key menu bar, the input panel
// preferences, the full-screen and Done-button calls, the back-key helpers, and the screen
// geometry that follows from them.
//
// The screen of a handheld, as laid out here (all heights scaled from 96 dpi by
// sign(v) * ((|v| * dpi + 48) / 96) with the screen's LOGPIXELSY):
//   - the top bar (the shell's title strip): CeGetTopBarHeight(), 26 px, at the top. Nothing
//     is drawn there on a desktop; its room is kept free unless the foreground window hid it
//     with SHFullScreen(SHFS_HIDETASKBAR), which gives that window the whole screen;
//   - the menu bar: CeGetMenuBarHeight(), 26 px, at the bottom, across the screen;
//   - the input panel, when up: CeGetSipPanelHeight(), 80 px, directly above the menu bar.
//
// Menu bars are real windows of this process (class CE_MENUBAR_CLASS): top-level, owned by
// the top-level window of the window they were made for, dark, with the soft-key texts in
// Tahoma bold, disabled keys greyed, and the input-panel button between the left and the right
// keys. Nothing covers a shown bar: the desktop raises a window whenever the focus moves into
// it, so while a bar is shown its top-level window leaves the bar's strip out of its shape (a
// window region that this layer sets and takes away again). A tap on a plain key posts
// WM_COMMAND (wParam the key's command id, lParam 0, as from a menu) to the bar's window. A tap
// on a key with a pop-up menu opens that menu above the key with TrackPopupMenu, the bar's
// window being the menu's owner, so that the window gets WM_INITMENUPOPUP before the menu
// shows; the chosen entry is posted as WM_COMMAND likewise.
// While the window or its top-level window is disabled (a modal dialog over it) taps do
// nothing and the bar waits just below the screen, so that the strip shows only the keys of
// the window in front; it comes back when the window takes input again. The bar answers the
// toolbar button messages (TB_GETBUTTONINFO and TB_SETBUTTONINFO by index with TBIF_BYINDEX or
// by command id: text, state, command, style, lParam; TB_BUTTONCOUNT, TB_COMMANDTOINDEX,
// TB_GETITEMRECT, TB_ENABLEBUTTON, TB_ISBUTTONENABLED) and SHCMBM_GETMENU, SHCMBM_GETSUBMENU
// and SHCMBM_OVERRIDEKEY. Tests find a key with TB_GETITEMRECT and tap it by sending
// WM_LBUTTONDOWN and WM_LBUTTONUP to the bar; the input-panel button is at the bar's middle.
//
// The platform is a Pocket PC (ceplatform.h): the SmartPhone's back-key override is accepted
// and has no effect.
#include <windows.h>
#include <commctrl.h>
#include "sipapi.h"
#include "ceimaging.h"

#define CE_MENUBAR_CLASS L"TarvelMenuBar"

// ---- Menu bar --------------------------------------------------------------------------

#define SHCMBF_EMPTYBAR 0x0001        // a bar without keys
#define SHCMBF_HIDDEN 0x0002          // created hidden
#define SHCMBF_HIDESIPBUTTON 0x0004   // no input-panel button on this bar
#define SHCMBF_COLORBK 0x0008         // clrBk is the background
#define SHCMBF_HMENU 0x0010           // nToolBarId is a MENU resource id or a menu handle

// cbSize is sizeof(SHMENUBARINFO) of this declaration. nToolBarId is pointer-sized because a
// menu built in code travels in it as its handle.
struct SHMENUBARINFO
{
    DWORD cbSize;
    HWND hwndParent;       // the bar's window: it gets the commands; NULL for none
    DWORD dwFlags;
    UINT_PTR nToolBarId;   // with SHCMBF_HMENU: a MENU resource id of hInstRes, or an HMENU
    HINSTANCE hInstRes;    // NULL means the program's own module
    int nBmpId;            // bitmaps are not supported; ignored
    int cBmpImages;
    HWND hwndMB;           // out: the bar
    COLORREF clrBk;        // with SHCMBF_COLORBK
};
typedef SHMENUBARINFO* PSHMENUBARINFO;

// Creates a bar with one soft key per top-level item of the menu (separators skipped; a
// disabled item gives a disabled key; a pop-up item gives a key that opens it). A menu
// loaded from a resource belongs to the bar and goes with it; a menu handle passed in stays
// its caller's, and the bar opens its pop-ups only while it is still a menu. The bar is
// destroyed with its window (also when that is a child window). FALSE with the last error
// set, and hwndMB NULL, when the record is too small, the window is not one, the menu can't
// be loaded, or neither SHCMBF_HMENU nor SHCMBF_EMPTYBAR is given (toolbar resources are not
// supported).
BOOL SHCreateMenuBar(SHMENUBARINFO* pmbi);

// The bar created for hwnd (the newest when there are several), or NULL.
HWND SHFindMenuBar(HWND hwnd);

#define SHCMBM_GETSUBMENU (WM_USER + 401)   // lParam a key's command id -> its pop-up menu
#define SHCMBM_GETMENU (WM_USER + 402)      // -> the bar's menu (NULL for an empty bar)
#define SHCMBM_OVERRIDEKEY (WM_USER + 403)  // wParam a key, lParam MAKELPARAM(mask, flags)

#define SHMBOF_NODEFAULT 0x00000001
#define SHMBOF_NOTIFY 0x00000002

// The handheld's soft keys and back key.
#ifndef VK_TSOFT1
#define VK_TSOFT1 VK_F1
#endif
#ifndef VK_TSOFT2
#define VK_TSOFT2 VK_F2
#endif
#ifndef VK_TBACK
#define VK_TBACK VK_ESCAPE
#endif

// ---- Input panel preferences -----------------------------------------------------------

enum SIPSTATE
{
    SIP_UP = 0,
    SIP_DOWN,
    SIP_FORCEDOWN,
    SIP_UNCHANGED,
    SIP_INPUTDIALOG
};

// What hwnd wants of the input panel. SIP_UP raises it, SIP_DOWN and SIP_FORCEDOWN lower it
// at once, SIP_UNCHANGED and SIP_INPUTDIALOG change nothing. hwnd may be NULL; FALSE for a
// handle that is not a window or an unknown state.
BOOL SHSipPreference(HWND hwnd, SIPSTATE st);

// SPI_GETSIPINFO and SPI_SETSIPINFO with a SIPINFO in pvParam (see SipGetInfo, SipSetInfo);
// every other request fails with ERROR_NOT_SUPPORTED.
BOOL SHSipInfo(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);

// ---- Full screen, Done button, back key ------------------------------------------------

#define SHFS_SHOWTASKBAR 0x0001
#define SHFS_HIDETASKBAR 0x0002
#define SHFS_SHOWSIPBUTTON 0x0004
#define SHFS_HIDESIPBUTTON 0x0008
#define SHFS_SHOWSTARTICON 0x0010
#define SHFS_HIDESTARTICON 0x0020

// Keeps, per window, which of the task bar, the input-panel button and the start icon it
// hides. A hidden task bar frees the top bar's room while that window is the foreground
// window; a hidden input-panel button leaves that window's menu bars without it. The
// window is not moved. FALSE for a handle that is not a window.
BOOL SHFullScreen(HWND hwnd, DWORD dwState);

// The SHFS_HIDE* bits now in effect for hwnd (0 for none or no window).
DWORD CeGetFullScreenState(HWND hwnd);

#define SHDB_SHOW 0x0001
#define SHDB_HIDE 0x0002
#define SHDB_SHOWCANCEL 0x0004

// Keeps, per window, whether the caption's Done (or Cancel) button is shown. A window with a
// caption shows it at the caption's right end, "ok" (or "X" for Cancel), and a tap released
// on it posts WM_COMMAND IDOK (IDCANCEL) to the window. A window without a caption only keeps
// the state: the device shows its button in the top bar, which is not drawn on a desktop.
// FALSE for a handle that is not a window or an unknown state.
BOOL SHDoneButton(HWND hwnd, DWORD dwState);

// The last SHDB_* state set for hwnd, 0 when none was.
DWORD CeGetDoneButtonState(HWND hwnd);

// Where the caption's Done (or Cancel) button of hwnd is, in screen coordinates; FALSE when
// none is shown.
BOOL CeGetDoneButtonRect(HWND hwnd, RECT* prc);

// Hands a key message back to the focused window. The back key (WM_HOTKEY with VK_TBACK in
// the high word of lp) pressed in an edit control deletes the character before the caret,
// as a device's edit control does; on release, and for every other message, the message is
// sent to the focused window as it is.
void SHSendBackToFocusWindow(UINT uMsg, WPARAM wp, LPARAM lp);

// ---- Screen geometry -------------------------------------------------------------------

int CeGetTopBarHeight();     // 0 while the foreground window hides the task bar
int CeGetMenuBarHeight();

// The screen less the top bar and the menu bar: where a dialog that is not full screen goes.
BOOL CeGetWorkArea(RECT* prc);

// The work area less the input panel when it is up (SIPINFO.rcVisibleDesktop).
BOOL CeGetVisibleDesktop(RECT* prc);

// The input panel's place (SIPINFO.rcSipRect).
BOOL CeGetSipRect(RECT* prc);
