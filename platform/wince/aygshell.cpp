/*
 * Provides the Windows CE shell's soft-key menu bar and the caption's Done button on desktop
 * windows. SHCreateMenuBar turns a menu into a MenuBar record hung on a popup window; BarProc
 * paints it, tracks taps and posts the chosen command to the owner. Subclass procedures on the
 * owner and its top-level window move the bar away while either is disabled, and keep the strip of
 * shown bars cut out of the top-level window's region. Per-window state such as full-screen flags,
 * Done button and current cut lives in window properties, where a missing property reads as zero.
 */
#include "aygshell.h"
#include "ceshellpriv.h"
#include <string>
#include <vector>

#ifndef MOD_KEYUP
#define MOD_KEYUP 0x1000
#endif

namespace
{

const wchar_t kFullScreenProp[] = L"TarvelCeFullScreen";
const wchar_t kDoneButtonProp[] = L"TarvelCeDoneButton";
const wchar_t kShapedProp[] = L"TarvelCeShapedForBar";
const wchar_t kShapePendingProp[] = L"TarvelCeShapePending";
// The two corners of the strip now cut out, each packed into one value as two 16-bit halves. They
// count only while kShapedProp is set.
const wchar_t kCutTopLeftProp[] = L"TarvelCeCutTopLeft";
const wchar_t kCutBottomRightProp[] = L"TarvelCeCutBottomRight";
const wchar_t kDoneTrackProp[] = L"TarvelCeDoneTracking";

// A tap on the caption's Done button: the hit-test code, and where the pen is while it is held.
const LRESULT kDoneHit = HTCLOSE;
// Both values are nonzero because a missing property reads as 0, which stands for "not tracking".
const UINT_PTR kDoneInside = 1;
const UINT_PTR kDoneOutside = 2;

// How often a shape that would give the bars' strip back waits for other posted messages.
const WPARAM kShapeWaits = 1000;

// Negative, so that neither can be mistaken for an index into MenuBar::keys.
const int kNone = -1;
const int kSipButton = -2;

const COLORREF kBarTop = RGB(72, 72, 72);
const COLORREF kBarBottom = RGB(18, 18, 18);
const COLORREF kBarEdge = RGB(120, 120, 120);
const COLORREF kKeyText = RGB(255, 255, 255);
const COLORREF kKeyDisabled = RGB(120, 120, 120);
const COLORREF kKeyPressed = RGB(0, 82, 104);

// One key of the bar, filled from a menu item by ReadKeys and changed later through the toolbar
// messages.
struct SoftKey
{
    std::wstring text;
    int command = 0;
    BYTE state = TBSTATE_ENABLED;
    BYTE style = BTNS_BUTTON;
    // A submenu of MenuBar::menu. It goes with that menu and is not destroyed on its own.
    HMENU popup = NULL;
    DWORD_PTR data = 0;
};

// Allocated by SHCreateMenuBar and reached through the window's user data. WM_DESTROY releases the
// font, an owned menu and the subclasses; WM_NCDESTROY deletes the record itself.
struct MenuBar
{
    HWND hwnd = NULL;
    HWND owner = NULL;        // gets the commands; may be a child window
    DWORD flags = 0;
    HMENU menu = NULL;
    // TRUE for a menu loaded here from a resource id; a menu handed in as a handle stays the
    // caller's to destroy.
    BOOL ownsMenu = FALSE;
    COLORREF back = 0;
    HFONT font = NULL;
    std::vector<SoftKey> keys;
    // A key index, kSipButton or kNone.
    int pressed = kNone;
    BOOL tracking = FALSE;    // a key's menu is open
    BOOL subclassed = FALSE;
    HWND root = NULL;         // the top-level window that a modal window disables
    BOOL rootSubclassed = FALSE;
};

BOOL OwnerTakesInput(const MenuBar* bar);
ATOM BarClassAtom();

// Scales from 96 dpi and rounds halves away from zero: 26 at 120 dpi gives (3120 + 48) / 96 = 33.
// The sign is taken off first, so -26 gives -33.
int ScaleWith(int v, int dpi)
{
    int a = v < 0 ? -v : v;
    int s = (a * dpi + 48) / 96;
    return v < 0 ? -s : s;
}

int ScreenDpi(int cap)
{
    HDC dc = GetDC(NULL);
    int v = dc != NULL ? GetDeviceCaps(dc, cap) : 96;
    if (dc != NULL)
        ReleaseDC(NULL, dc);
    return v > 0 ? v : 96;
}

// NULL until SHCreateMenuBar has filled the record in, and again from WM_NCDESTROY on. The pointer
// means something only in the process that made the bar, which is why SHFindMenuBar compares
// process ids before it calls this.
MenuBar* BarOf(HWND hwnd)
{
    return (MenuBar*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
}

// The button can be turned off in three places: the bar's own flags, the owner's full-screen state
// and that of the owner's top-level window. One of them is enough.
BOOL ShowsSipButton(const MenuBar* bar)
{
    if (bar->flags & SHCMBF_HIDESIPBUTTON)
        return FALSE;
    if (bar->owner != NULL)
    {
        if (CeGetFullScreenState(bar->owner) & SHFS_HIDESIPBUTTON)
            return FALSE;
        HWND root = GetAncestor(bar->owner, GA_ROOT);
        if (root != NULL && (CeGetFullScreenState(root) & SHFS_HIDESIPBUTTON))
            return FALSE;
    }
    return TRUE;
}

// The keys share the width; the input-panel button sits between the left and the right half.
// A bar of one key keeps it on the left, as a device does.
void Layout(const MenuBar* bar, std::vector<RECT>& keys, RECT& sip)
{
    RECT rc;
    GetClientRect(bar->hwnd, &rc);
    int sipWidth = ShowsSipButton(bar) ? CeScaleX(36) : 0;
    int n = (int)bar->keys.size();
    // At least two columns are laid out. With a width of 240 and a 36 wide panel button, one key
    // gives columns of 102: the key at 0 to 102, the button at 102 to 138, and the rest empty.
    // Three keys give columns of 68, two of them left of the button.
    int cols = n < 2 ? 2 : n;
    int leftCols = (cols + 1) / 2;
    int keyWidth = (rc.right - sipWidth) / cols;
    keys.resize(n);
    SetRectEmpty(&sip);
    int x = 0;
    for (int i = 0; i < cols; i++)
    {
        // Without a panel button sipWidth is 0 and the rectangle comes out empty, which both
        // HitTest and Paint take as "not there".
        if (i == leftCols)
        {
            SetRect(&sip, x, 0, x + sipWidth, rc.bottom);
            x += sipWidth;
        }
        // The last column runs to the right edge, so the remainder of the division leaves no gap.
        RECT key = { x, 0, i == cols - 1 ? rc.right : x + keyWidth, rc.bottom };
        if (i < n)
            keys[i] = key;
        x = key.right;
    }
}

int HitTest(const MenuBar* bar, POINT pt)
{
    std::vector<RECT> keys;
    RECT sip;
    Layout(bar, keys, sip);
    if (PtInRect(&sip, pt))
        return kSipButton;
    for (size_t i = 0; i < keys.size(); i++)
    {
        // A hidden key keeps its column but cannot be hit; its neighbours do not move.
        if (PtInRect(&keys[i], pt))
            return (bar->keys[i].state & TBSTATE_HIDDEN) ? kNone : (int)i;
    }
    return kNone;
}

// While a modal window holds the bar's window back, the bar waits just below the screen, so
// that the strip shows the keys of the window in front (or none). Shown or hidden stays the
// program's to say.
void Place(const MenuBar* bar, BOOL show)
{
    int cx = GetSystemMetrics(SM_CXSCREEN);
    int cy = GetSystemMetrics(SM_CYSCREEN);
    int h = CeGetMenuBarHeight();
    int y = OwnerTakesInput(bar) ? cy - h : cy;
    // The resulting WM_WINDOWPOSCHANGED makes BarProc schedule the root's new shape, so callers
    // need not ask for it. Passing FALSE for show does not hide a bar, it just leaves its
    // visibility alone.
    SetWindowPos(bar->hwnd, NULL, 0, y, cx, h,
                 SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : 0));
}

void FillGradient(HDC dc, const RECT& rc, COLORREF top, COLORREF bottom)
{
    TRIVERTEX v[2] = {};
    v[0].x = rc.left;
    v[0].y = rc.top;
    // TRIVERTEX colours have 16 bits a channel, so the 8-bit value goes into the high byte: 72
    // becomes 18432.
    v[0].Red = (COLOR16)(GetRValue(top) << 8);
    v[0].Green = (COLOR16)(GetGValue(top) << 8);
    v[0].Blue = (COLOR16)(GetBValue(top) << 8);
    v[1].x = rc.right;
    v[1].y = rc.bottom;
    v[1].Red = (COLOR16)(GetRValue(bottom) << 8);
    v[1].Green = (COLOR16)(GetGValue(bottom) << 8);
    v[1].Blue = (COLOR16)(GetBValue(bottom) << 8);
    GRADIENT_RECT g = { 0, 1 };
    GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
}

// An opaque ExtTextOutW without text fills the rectangle with the background colour, so no brush
// has to be made and deleted.
void FillSolid(HDC dc, const RECT& rc, COLORREF color)
{
    COLORREF old = SetBkColor(dc, color);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, NULL, 0, NULL);
    SetBkColor(dc, old);
}

// A small keyboard: a frame with two rows of keys and a space bar.
void DrawSipGlyph(HDC dc, const RECT& button, BOOL lit)
{
    int w = CeScaleX(20), h = CeScaleY(13);
    int x = (button.left + button.right - w) / 2;
    int y = (button.top + button.bottom - h) / 2;
    RECT frame = { x, y, x + w, y + h };
    if (lit)
        FillSolid(dc, frame, kKeyPressed);
    HBRUSH edge = CreateSolidBrush(kKeyText);
    FrameRect(dc, &frame, edge);
    int dot = CeScaleX(2);
    // At 96 dpi w is 20, so step is 3 and dot 2. The first row's keys then start at x + 2, 5, 8
    // and 11, and the second row is shifted by step / 2 = 1.
    int step = (w - 2) / 5;
    for (int row = 0; row < 2; row++)
    {
        for (int col = 0; col < 4; col++)
        {
            int kx = x + 2 + step * col + (step - dot) / 2 + (row ? step / 2 : 0);
            int ky = y + 2 + row * (dot + 1);
            RECT key = { kx, ky, kx + dot, ky + dot };
            FillRect(dc, &key, edge);
        }
    }
    RECT space = { x + step + 1, y + h - 2 - dot, x + w - step - 1, y + h - 2 };
    FillRect(dc, &space, edge);
    DeleteObject(edge);
}

// Everything is drawn into a memory bitmap and copied over in one go. WM_ERASEBKGND erases
// nothing, so this has to cover the whole client area.
void Paint(MenuBar* bar, HDC target)
{
    RECT rc;
    GetClientRect(bar->hwnd, &rc);
    if (rc.right <= 0 || rc.bottom <= 0)
        return;
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, rc.right, rc.bottom);
    if (dc == NULL || bitmap == NULL)
    {
        // Either of the two may have been created although the other failed.
        if (bitmap != NULL)
            DeleteObject(bitmap);
        if (dc != NULL)
            DeleteDC(dc);
        return;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);

    if (bar->flags & SHCMBF_COLORBK)
        FillSolid(dc, rc, bar->back);
    else
        FillGradient(dc, rc, kBarTop, kBarBottom);
    RECT edge = { 0, 0, rc.right, 1 };
    FillSolid(dc, edge, kBarEdge);

    std::vector<RECT> keys;
    RECT sip;
    Layout(bar, keys, sip);
    HGDIOBJ oldFont = SelectObject(dc, bar->font ? (HGDIOBJ)bar->font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < keys.size(); i++)
    {
        const SoftKey& key = bar->keys[i];
        if (key.state & TBSTATE_HIDDEN)
            continue;
        RECT r = keys[i];
        if (bar->pressed == (int)i)
        {
            // Starts at 1 to leave the edge line along the top visible.
            RECT lit = { r.left, 1, r.right, r.bottom };
            FillSolid(dc, lit, kKeyPressed);
        }
        InflateRect(&r, -CeScaleX(2), 0);
        SetTextColor(dc, (key.state & TBSTATE_ENABLED) ? kKeyText : kKeyDisabled);
        DrawTextW(dc, key.text.c_str(), (int)key.text.size(), &r,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_HIDEPREFIX);
    }
    // Lit while the input panel is up as well as while the button is held.
    if (!IsRectEmpty(&sip))
        DrawSipGlyph(dc, sip, CeIsSipUp() || bar->pressed == kSipButton);
    SelectObject(dc, oldFont);

    BitBlt(target, 0, 0, rc.right, rc.bottom, dc, 0, 0, SRCCOPY);
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void SetPressed(MenuBar* bar, int pressed)
{
    if (bar->pressed != pressed)
    {
        bar->pressed = pressed;
        InvalidateRect(bar->hwnd, NULL, FALSE);
    }
}

// The menu opens above the key, towards the middle of the screen.
void TrackPopup(HWND hwnd, int index)
{
    MenuBar* bar = BarOf(hwnd);
    HMENU popup = bar->keys[index].popup;
    if (!IsMenu(popup))
        return;
    std::vector<RECT> keys;
    RECT sip;
    Layout(bar, keys, sip);
    RECT key = keys[index];
    MapWindowPoints(hwnd, NULL, (POINT*)&key, 2);
    int screenMiddle = GetSystemMetrics(SM_CXSCREEN) / 2;
    BOOL leftSide = (key.left + key.right) / 2 < screenMiddle;
    // TrackPopupMenuEx needs a window of the calling thread. An owner of another thread is
    // therefore replaced by the bar itself as the menu's window, while the command still goes to
    // the owner.
    HWND menuOwner = hwnd;
    if (bar->owner != NULL && GetWindowThreadProcessId(bar->owner, NULL) == GetCurrentThreadId())
        menuOwner = bar->owner;
    // Copied now, because the record may be gone by the time the menu closes.
    HWND owner = bar->owner;

    SetPressed(bar, index);
    // Set before the menu opens: the menu takes the capture, and without this flag the capture
    // messages in BarProc would unlight the key.
    bar->tracking = TRUE;
    // Paints the lit key at once, before the menu's own message loop starts.
    UpdateWindow(hwnd);
    // TPM_RETURNCMD hands the choice back instead of sending it, so that it can be posted to the
    // owner below; 0 means nothing was chosen. On a 240 wide screen a key at 0 to 102 has its
    // middle at 51, left of 120, so its menu is aligned to the key's left edge.
    UINT flags = TPM_RETURNCMD | TPM_LEFTBUTTON | TPM_BOTTOMALIGN | (leftSide ? TPM_LEFTALIGN : TPM_RIGHTALIGN);
    UINT command = (UINT)TrackPopupMenuEx(popup, flags, leftSide ? key.left : key.right, key.top,
                                          menuOwner, NULL);
    // The menu's handlers may have destroyed the bar meanwhile.
    if (IsWindow(hwnd) && BarOf(hwnd) != NULL)
    {
        BarOf(hwnd)->tracking = FALSE;
        SetPressed(BarOf(hwnd), kNone);
    }
    if (command != 0 && owner != NULL)
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

// Called on pen-up, after the capture is released and the key unlit. The state is tested again
// here because handlers may have changed it since the pen came down.
void Activate(HWND hwnd, int index)
{
    MenuBar* bar = BarOf(hwnd);
    if (index == kSipButton)
    {
        SipShowIM(CeIsSipUp() ? SIPF_OFF : SIPF_ON);
        return;
    }
    if (index < 0 || index >= (int)bar->keys.size())
        return;
    const SoftKey& key = bar->keys[index];
    if (!(key.state & TBSTATE_ENABLED) || (key.state & TBSTATE_HIDDEN))
        return;
    if (key.popup != NULL)
        TrackPopup(hwnd, index);
    else if (bar->owner != NULL)
        PostMessageW(bar->owner, WM_COMMAND, MAKEWPARAM(key.command, 0), 0);
}

// Taps reach a window only while it takes input: a modal dialog over it holds them back.
BOOL OwnerTakesInput(const MenuBar* bar)
{
    if (bar->owner == NULL)
        return TRUE;
    HWND root = GetAncestor(bar->owner, GA_ROOT);
    // Both are tested because disabling a top-level window does not mark its children disabled:
    // IsWindowEnabled on a child would still say TRUE.
    return IsWindowEnabled(bar->owner) && (root == NULL || IsWindowEnabled(root));
}

// Finds a key by position or by command, and gives -1 when there is none. When several keys share
// a command the first one wins; keys with a submenu start out with command 0.
int FindKey(const MenuBar* bar, WPARAM wp, BOOL byIndex)
{
    if (byIndex)
        return wp < bar->keys.size() ? (int)wp : -1;
    for (size_t i = 0; i < bar->keys.size(); i++)
    {
        if (bar->keys[i].command == (int)wp)
            return (int)i;
    }
    return -1;
}

// Follows the toolbar message: the caller sets cbSize and dwMask, gets the fields the mask asks
// for, and receives the key's index, or -1 for a short structure or an unknown key.
LRESULT GetButtonInfo(MenuBar* bar, WPARAM wp, TBBUTTONINFOW* info)
{
    if (info == NULL || info->cbSize < sizeof(TBBUTTONINFOW))
        return -1;
    int i = FindKey(bar, wp, (info->dwMask & TBIF_BYINDEX) != 0);
    if (i < 0)
        return -1;
    const SoftKey& key = bar->keys[i];
    if (info->dwMask & TBIF_COMMAND)
        info->idCommand = key.command;
    if (info->dwMask & TBIF_STATE)
        info->fsState = key.state;
    if (info->dwMask & TBIF_STYLE)
        info->fsStyle = key.style;
    if (info->dwMask & TBIF_IMAGE)
        info->iImage = I_IMAGENONE;
    if (info->dwMask & TBIF_LPARAM)
        info->lParam = key.data;
    if (info->dwMask & TBIF_SIZE)
    {
        std::vector<RECT> keys;
        RECT sip;
        Layout(bar, keys, sip);
        info->cx = (WORD)(keys[i].right - keys[i].left);
    }
    // lstrcpynW cuts the text to cchText characters including the terminator.
    if ((info->dwMask & TBIF_TEXT) && info->pszText != NULL && info->cchText > 0)
        lstrcpynW(info->pszText, key.text.c_str(), info->cchText);
    return i;
}

// Image and size bits in the mask are passed over: keys show no images, and Layout decides their
// widths.
LRESULT SetButtonInfo(MenuBar* bar, WPARAM wp, const TBBUTTONINFOW* info)
{
    if (info == NULL || info->cbSize < sizeof(TBBUTTONINFOW))
        return FALSE;
    int i = FindKey(bar, wp, (info->dwMask & TBIF_BYINDEX) != 0);
    if (i < 0)
        return FALSE;
    SoftKey& key = bar->keys[i];
    if (info->dwMask & TBIF_COMMAND)
        key.command = info->idCommand;
    if (info->dwMask & TBIF_STATE)
        key.state = info->fsState;
    if (info->dwMask & TBIF_STYLE)
        key.style = info->fsStyle;
    if (info->dwMask & TBIF_LPARAM)
        key.data = info->lParam;
    if (info->dwMask & TBIF_TEXT)
    {
        // LPSTR_TEXTCALLBACKW is a marker and not a pointer to text, so it must not be read; the
        // key's text is cleared instead.
        if (info->pszText != NULL && info->pszText != LPSTR_TEXTCALLBACKW)
            key.text = info->pszText;
        else
            key.text.clear();
    }
    InvalidateRect(bar->hwnd, NULL, FALSE);
    return TRUE;
}

// The bar of root that comes after bar among the top-level windows (the first for NULL), only
// a shown one with shownOnly; NULL when there is none. Bars are owned by their root.
HWND NextBarOf(HWND root, HWND bar, BOOL shownOnly)
{
    for (bar = GetWindow(bar != NULL ? bar : root, bar != NULL ? GW_HWNDNEXT : GW_HWNDFIRST); bar != NULL;
         bar = GetWindow(bar, GW_HWNDNEXT))
    {
        // The class has to match before BarOf is used: other popups owned by the root may keep
        // something else in their user data.
        if (GetWindow(bar, GW_OWNER) != root || (shownOnly && !IsWindowVisible(bar)) ||
            (ATOM)GetClassLongPtrW(bar, GCW_ATOM) != BarClassAtom())
            continue;
        const MenuBar* data = BarOf(bar);
        if (data != NULL && data->root == root)
            return bar;
    }
    return NULL;
}

UINT ReshapeMessage();

// The desktop raises a window above all others whenever the focus moves into it, also above
// its own bars, and again when it was mapped with the focus already inside. The device's shell
// never lets anything cover its bar, so the top-level window leaves the strip of each of its
// bars that is shown out of its shape (a window region of this layer's). With waits left (a
// posted request), the strip is given back only once the messages already waiting have run,
// so that a process that ends and the one shown in its place leave the shape as it was.
void ShapeAroundBars(HWND root, HWND leaving, WPARAM waits)
{
    // SetWindowRgn sends messages to the root while it runs; the flag turns away a nested call
    // that would work on half-updated properties. It is kept per thread because windows belong to
    // threads.
    static thread_local BOOL shaping = FALSE;
    if (shaping || root == NULL || !IsWindow(root) || GetWindowThreadProcessId(root, NULL) != GetCurrentThreadId())
        return;
    // Cleared before the work starts, so that a change arriving from here on can post a new
    // request.
    RemovePropW(root, kShapePendingProp);
    RECT rootRect;
    GetWindowRect(root, &rootRect);
    // In the root's window coordinates; the bars of one screen all lie in the same strip.
    RECT cut = { 0, 0, 0, 0 };
    for (HWND bar = NextBarOf(root, NULL, TRUE); bar != NULL; bar = NextBarOf(root, bar, TRUE))
    {
        // During its WM_DESTROY a bar is still found among the windows, but its strip must no
        // longer count.
        if (bar == leaving)
            continue;
        RECT barRect, overlap;
        GetWindowRect(bar, &barRect);
        if (!IntersectRect(&overlap, &barRect, &rootRect))
            continue;
        // For a root that covers 26 to 320 on the screen and a bar at 294 to 320, the cut becomes
        // 268 to 294 in window coordinates.
        OffsetRect(&overlap, -rootRect.left, -rootRect.top);
        UnionRect(&cut, &cut, &overlap);
    }
    // The strip cut out last time, or empty when the window has its full shape.
    RECT before = { 0, 0, 0, 0 };
    if (GetPropW(root, kShapedProp) != NULL)
    {
        DWORD_PTR lt = (DWORD_PTR)GetPropW(root, kCutTopLeftProp), rb = (DWORD_PTR)GetPropW(root, kCutBottomRightProp);
        SetRect(&before, (short)LOWORD(lt), (short)HIWORD(lt), (short)LOWORD(rb), (short)HIWORD(rb));
    }
    if (EqualRect(&before, &cut))
        return;
    // Only giving the strip back is put off; a new cut is made at once. Each repost lowers waits
    // by one, from 1000 down to 0, so a queue that never empties cannot delay it forever.
    if (waits > 0 && IsRectEmpty(&cut) && (HIWORD(GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE))
    {
        SetPropW(root, kShapePendingProp, (HANDLE)1);
        PostMessageW(root, ReshapeMessage(), waits - 1, 0);
        return;
    }

    shaping = TRUE;
    if (!IsRectEmpty(&cut))
    {
        // A window region is measured from the window's top left corner, frame included, hence the
        // root's full size from 0, 0 with the strip taken out.
        HRGN shape = CreateRectRgn(0, 0, rootRect.right - rootRect.left, rootRect.bottom - rootRect.top);
        HRGN hole = CreateRectRgnIndirect(&cut);
        CombineRgn(shape, shape, hole, RGN_DIFF);
        DeleteObject(hole);
        SetPropW(root, kShapedProp, (HANDLE)1);
        SetPropW(root, kCutTopLeftProp, (HANDLE)(DWORD_PTR)MAKELONG(cut.left, cut.top));
        SetPropW(root, kCutBottomRightProp, (HANDLE)(DWORD_PTR)MAKELONG(cut.right, cut.bottom));
        // No redraw is asked for here, since the code below repaints just the part that comes
        // back.
        SetWindowRgn(root, shape, FALSE);   // the window owns the region from here on
    }
    else
    {
        RemovePropW(root, kShapedProp);
        RemovePropW(root, kCutTopLeftProp);
        RemovePropW(root, kCutBottomRightProp);
        SetWindowRgn(root, NULL, FALSE);
    }
    shaping = FALSE;

    // Only what the window shows again needs painting: the strips of bars gone.
    HRGN uncovered = CreateRectRgnIndirect(&before);
    HRGN still = CreateRectRgnIndirect(&cut);
    // ERROR and NULLREGION are the two lowest results, so the test passes only when some area is
    // really uncovered. If the strip grew from empty, there is nothing to repaint.
    if (CombineRgn(uncovered, uncovered, still, RGN_DIFF) > NULLREGION)
    {
        POINT origin = { 0, 0 };
        ClientToScreen(root, &origin);
        // RedrawWindow wants client coordinates, but the region is in window coordinates. With the
        // client area starting 22 below the window's top, the region moves up by 22.
        OffsetRgn(uncovered, rootRect.left - origin.x, rootRect.top - origin.y);
        RedrawWindow(root, NULL, uncovered, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    DeleteObject(still);
    DeleteObject(uncovered);
}

// A registered message is posted to the root, a window of the program's own class, without
// clashing with the WM_USER or WM_APP numbers it may use.
UINT ReshapeMessage()
{
    static const UINT message = RegisterWindowMessageW(L"TarvelCeShapeAroundBars");
    return message;
}

// Once the thread's messages of the moment have run: a page that hides its bar and the next
// that shows one at the same place leave the shape as it was.
void ScheduleShape(HWND root)
{
    // The pending property folds a burst of moves, shows and hides into one posted message. A root
    // of another thread is left alone, as RootProc can only be installed from the window's own
    // thread.
    if (root == NULL || !IsWindow(root) || GetWindowThreadProcessId(root, NULL) != GetCurrentThreadId() ||
        GetPropW(root, kShapePendingProp) != NULL)
        return;
    SetPropW(root, kShapePendingProp, (HANDLE)1);
    PostMessageW(root, ReshapeMessage(), kShapeWaits, 0);
}

// The bar leaves the screen while its window or that window's top-level window is disabled,
// and comes back when both take input again.
void FollowEnabled(HWND barWnd)
{
    if (IsWindow(barWnd) && BarOf(barWnd) != NULL)
        Place(BarOf(barWnd), FALSE);
}

// The subclass id is the bar's handle, so several bars on one owner each have their own entry and
// find their own bar.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR)
{
    // A child window's bar is not owned by it in the desktop's sense, so it is ended here.
    if (msg == WM_DESTROY)
    {
        HWND bar = (HWND)id;
        RemoveWindowSubclass(hwnd, OwnerProc, id);
        if (IsWindow(bar))
            DestroyWindow(bar);
    }
    else if (msg == WM_ENABLE)
    {
        FollowEnabled((HWND)id);
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK RootProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR)
{
    if (msg == ReshapeMessage())
    {
        // Not passed on: with several bars RootProc is installed once for each, and the first one
        // called does the work for all of them.
        ShapeAroundBars(hwnd, NULL, wp);
        return 0;
    }
    // The window handles the message first, so the steps below act on the state it leaves.
    LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
    if (msg == WM_ENABLE)
    {
        FollowEnabled((HWND)id);
    }
    else if (msg == WM_WINDOWPOSCHANGED)
    {
        const WINDOWPOS* pos = (const WINDOWPOS*)lp;
        // Both flags set means that neither position nor size changed, as with a mere change of
        // z-order; the cut then stays valid.
        if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
            ScheduleShape(hwnd);
    }
    else if (msg == WM_NCDESTROY)
    {
        // Properties have to be taken off before the window is gone, and this is the last message
        // it receives.
        RemoveWindowSubclass(hwnd, RootProc, id);
        RemovePropW(hwnd, kShapedProp);
        RemovePropW(hwnd, kShapePendingProp);
        RemovePropW(hwnd, kCutTopLeftProp);
        RemovePropW(hwnd, kCutBottomRightProp);
    }
    return result;
}

LRESULT CALLBACK BarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    MenuBar* bar = BarOf(hwnd);
    if (bar == NULL)
        return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg)
    {
    // A tap must not take activation, and with it the focus, away from the program's window.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(bar, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    {
        // The halves are read as signed: coordinates left of or above the window are negative, on
        // a captured pen-up for instance.
        POINT pt = { (short)LOWORD(lp), (short)HIWORD(lp) };
        int hit = HitTest(bar, pt);
        if (hit == kNone || !OwnerTakesInput(bar))
            return 0;
        if (hit >= 0 && !(bar->keys[hit].state & TBSTATE_ENABLED))
            return 0;
        SetCapture(hwnd);
        SetPressed(bar, hit);
        return 0;
    }
    case WM_LBUTTONUP:
    {
        // Read before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED
        // straight away and that resets pressed to kNone.
        int pressed = bar->pressed;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        SetPressed(bar, kNone);
        POINT pt = { (short)LOWORD(lp), (short)HIWORD(lp) };
        // Fires only if the pen is lifted on the key it came down on, and only if no modal window
        // has disabled the owner in between.
        if (pressed != kNone && HitTest(bar, pt) == pressed && OwnerTakesInput(bar))
            Activate(hwnd, pressed);
        return 0;
    }
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        if (!bar->tracking)
            SetPressed(bar, kNone);
        break;
    case WM_CAPTURECHANGED:
        if (!bar->tracking)
            SetPressed(bar, kNone);
        break;
    case WM_WINDOWPOSCHANGED:
    {
        const WINDOWPOS* pos = (const WINDOWPOS*)lp;
        // Showing and hiding count too, because only shown bars are cut out of the root.
        if ((pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) || (pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
            ScheduleShape(bar->root);
        break;
    }
    // The screen size may have changed, and Place works out the bar's position from it anew.
    case WM_DISPLAYCHANGE:
        Place(bar, FALSE);
        break;
    case WM_SETTINGCHANGE:
        if (wp == SPI_SETWORKAREA)
            Place(bar, FALSE);
        break;

    case TB_BUTTONCOUNT:
        return (LRESULT)bar->keys.size();
    case TB_COMMANDTOINDEX:
        return FindKey(bar, wp, FALSE);
    case TB_GETITEMRECT:
    {
        int i = FindKey(bar, wp, TRUE);
        if (i < 0 || lp == 0)
            return FALSE;
        std::vector<RECT> keys;
        RECT sip;
        Layout(bar, keys, sip);
        *(RECT*)lp = keys[i];
        return TRUE;
    }
    case TB_ENABLEBUTTON:
    {
        int i = FindKey(bar, wp, FALSE);
        if (i < 0)
            return FALSE;
        if (LOWORD(lp))
            bar->keys[i].state |= TBSTATE_ENABLED;
        else
            bar->keys[i].state &= ~TBSTATE_ENABLED;
        InvalidateRect(hwnd, NULL, FALSE);
        return TRUE;
    }
    case TB_ISBUTTONENABLED:
    {
        int i = FindKey(bar, wp, FALSE);
        return i >= 0 && (bar->keys[i].state & TBSTATE_ENABLED);
    }
    case TB_GETBUTTONINFOW:
        return GetButtonInfo(bar, wp, (TBBUTTONINFOW*)lp);
    case TB_SETBUTTONINFOW:
        return SetButtonInfo(bar, wp, (const TBBUTTONINFOW*)lp);

    case SHCMBM_GETMENU:
        return (LRESULT)bar->menu;
    case SHCMBM_GETSUBMENU:
    {
        int i = FindKey(bar, (WPARAM)lp, FALSE);
        if (i < 0 || !IsMenu(bar->keys[i].popup))
            return 0;
        return (LRESULT)bar->keys[i].popup;
    }
    case SHCMBM_OVERRIDEKEY:
        return TRUE;   // a Pocket PC takes the request; its keys stay as they are

    case WM_DESTROY:
        // The subclass entries carry this bar's handle as their id, so they must not outlive it.
        if (bar->subclassed && IsWindow(bar->owner))
            RemoveWindowSubclass(bar->owner, OwnerProc, (UINT_PTR)hwnd);
        bar->subclassed = FALSE;
        if (bar->rootSubclassed && IsWindow(bar->root))
            RemoveWindowSubclass(bar->root, RootProc, (UINT_PTR)hwnd);
        bar->rootSubclassed = FALSE;
        // The root's other bars take the new shape on; without them it is made at once.
        {
            HWND other = NextBarOf(bar->root, NULL, FALSE);
            if (other == hwnd)
                other = NextBarOf(bar->root, hwnd, FALSE);
            if (other != NULL)
                ScheduleShape(bar->root);
            else
                ShapeAroundBars(bar->root, hwnd, 0);
        }
        if (bar->ownsMenu && bar->menu != NULL)
            DestroyMenu(bar->menu);
        bar->menu = NULL;
        if (bar->font != NULL)
            DeleteObject(bar->font);
        bar->font = NULL;
        break;
    case WM_NCDESTROY:
        // Cleared before the record is freed, so that BarOf cannot return a dead pointer.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete bar;
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

ATOM BarClassAtom()
{
    // The class is registered on first use and the atom kept; NextBarOf compares window classes
    // against it. A failed registration leaves 0, which SHCreateMenuBar reports as failure.
    static const ATOM atom = []() {
        WNDCLASSW wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = BarProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.hCursor = LoadCursorW(NULL, IDC_ARROW);
        wc.lpszClassName = CE_MENUBAR_CLASS;
        return RegisterClassW(&wc);
    }();
    return atom;
}

BOOL RegisterBarClass()
{
    return BarClassAtom() != 0;
}

void ReadKeys(MenuBar* bar)
{
    if (bar->menu == NULL)
        return;
    int count = GetMenuItemCount(bar->menu);
    for (int i = 0; i < count; i++)
    {
        wchar_t text[256] = L"";
        MENUITEMINFOW mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        mii.dwTypeData = text;
        mii.cch = sizeof(text) / sizeof(text[0]);
        // Separators and items that cannot be read give no key, so a key's index may be lower than
        // its item's position in the menu.
        if (!GetMenuItemInfoW(bar->menu, (UINT)i, TRUE, &mii) || (mii.fType & MFT_SEPARATOR))
            continue;
        SoftKey key;
        key.text = text;
        key.popup = mii.hSubMenu;
        // For an item with a submenu the command starts as 0, since a tap opens the menu and the
        // command comes from there.
        key.command = mii.hSubMenu != NULL ? 0 : (int)mii.wID;
        key.state = (mii.fState & MFS_DISABLED) ? 0 : TBSTATE_ENABLED;
        key.style = mii.hSubMenu != NULL ? BTNS_DROPDOWN : BTNS_BUTTON;
        bar->keys.push_back(key);
    }
}


// ---- The caption's Done button ----------------------------------------------------------

// In screen coordinates: a rounded key at the right end of the caption, as high as the
// caption less a margin.
BOOL DoneButtonRect(HWND hwnd, RECT* prc)
{
    DWORD state = CeGetDoneButtonState(hwnd);
    if ((state != SHDB_SHOW && state != SHDB_SHOWCANCEL) || prc == NULL)
        return FALSE;
    // WS_CAPTION is made of two bits, one of which is WS_BORDER, so the whole mask has to match; a
    // plain border is no caption.
    if ((GetWindowLongW(hwnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION)
        return FALSE;
    RECT window, client;
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    POINT origin = { 0, 0 };
    ClientToScreen(hwnd, &origin);
    // The caption is taken to end where the client area begins. With that edge at 30, a caption of
    // 22 and a margin of 2, top is 8, the height 18 and the width 27.
    int top = origin.y - GetSystemMetrics(SM_CYCAPTION);
    if (top < window.top)
        top = window.top;
    int margin = CeScaleY(2);
    int height = origin.y - top - 2 * margin;
    int width = height * 3 / 2;
    int right = origin.x + client.right - CeScaleX(2);
    // No button when the caption is too low or the window too narrow to hold it.
    if (height <= 0 || right - width <= window.left)
        return FALSE;
    SetRect(prc, right - width, top + margin, right, top + margin + height);
    return TRUE;
}

void PaintDoneButton(HWND hwnd)
{
    RECT rc;
    if (!DoneButtonRect(hwnd, &rc))
        return;
    RECT window;
    GetWindowRect(hwnd, &window);
    // DoneButtonRect gives screen coordinates, while a window DC counts from the window's top left
    // corner.
    OffsetRect(&rc, -window.left, -window.top);
    HDC target = GetWindowDC(hwnd);
    if (target == NULL)
        return;
    BOOL lit = (UINT_PTR)GetPropW(hwnd, kDoneTrackProp) == kDoneInside;
    int height = rc.bottom - rc.top;
    HBRUSH fill = CreateSolidBrush(lit ? kKeyPressed : kBarTop);
    HPEN edge = CreatePen(PS_SOLID, 1, kKeyText);
    HFONT font = CreateFontW(-(height * 3 / 4), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    HGDIOBJ oldBrush = SelectObject(target, fill);
    HGDIOBJ oldPen = SelectObject(target, edge);
    HGDIOBJ oldFont = SelectObject(target, font);
    RoundRect(target, rc.left, rc.top, rc.right, rc.bottom, height / 2, height / 2);
    int oldMode = SetBkMode(target, TRANSPARENT);
    COLORREF oldColor = SetTextColor(target, kKeyText);
    const wchar_t* text = CeGetDoneButtonState(hwnd) == SHDB_SHOWCANCEL ? L"X" : L"ok";
    DrawTextW(target, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(target, oldColor);
    SetBkMode(target, oldMode);
    // The old objects go back in before the new ones are deleted, as GDI objects must not be
    // deleted while selected.
    SelectObject(target, oldFont);
    SelectObject(target, oldPen);
    SelectObject(target, oldBrush);
    DeleteObject(font);
    DeleteObject(edge);
    DeleteObject(fill);
    ReleaseDC(hwnd, target);
}

// The button is tracked like a soft key: it fires when the pen is lifted where it came down.
LRESULT CALLBACK DoneButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR)
{
    // Read once per message: 0 when the pen is not held on the button, otherwise kDoneInside or
    // kDoneOutside.
    UINT_PTR tracking = (UINT_PTR)GetPropW(hwnd, kDoneTrackProp);
    switch (msg)
    {
    case WM_NCHITTEST:
    {
        POINT pt = { (short)LOWORD(lp), (short)HIWORD(lp) };
        RECT rc;
        // With this answer a tap on the button arrives as WM_NCLBUTTONDOWN with the same code in
        // wp.
        if (DoneButtonRect(hwnd, &rc) && PtInRect(&rc, pt))
            return kDoneHit;
        break;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    {
        RECT rc;
        if (wp != (WPARAM)kDoneHit || !DoneButtonRect(hwnd, &rc))
            break;
        SetPropW(hwnd, kDoneTrackProp, (HANDLE)kDoneInside);
        SetCapture(hwnd);
        PaintDoneButton(hwnd);
        // Not passed on, because the default handling of a press on HTCLOSE would run the system's
        // own close button.
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    {
        if (tracking == 0)
            break;
        POINT pt = { (short)LOWORD(lp), (short)HIWORD(lp) };
        // With the capture held, mouse messages come in client coordinates, but the button's
        // rectangle is in screen coordinates.
        ClientToScreen(hwnd, &pt);
        RECT rc;
        BOOL inside = DoneButtonRect(hwnd, &rc) && PtInRect(&rc, pt);
        if (msg == WM_MOUSEMOVE)
        {
            // Sliding off the button unlights it and sliding back lights it again; the press is
            // not given up until the pen is lifted or the capture lost.
            SetPropW(hwnd, kDoneTrackProp, (HANDLE)(inside ? kDoneInside : kDoneOutside));
            PaintDoneButton(hwnd);
            return 0;
        }
        // Removed before the capture is released, so that the WM_CAPTURECHANGED sent by
        // ReleaseCapture finds no tracking and does nothing.
        RemovePropW(hwnd, kDoneTrackProp);
        if (GetCapture() == hwnd)
            ReleaseCapture();
        PaintDoneButton(hwnd);
        if (inside)
            PostMessageW(hwnd, WM_COMMAND, CeGetDoneButtonState(hwnd) == SHDB_SHOWCANCEL ? IDCANCEL : IDOK, 0);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (tracking != 0 && (HWND)lp != hwnd)
        {
            RemovePropW(hwnd, kDoneTrackProp);
            PaintDoneButton(hwnd);
        }
        break;
    case WM_NCPAINT:
    case WM_NCACTIVATE:
    case WM_SETTEXT:
    {
        // The desktop paints the caption here, over the button.
        LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
        PaintDoneButton(hwnd);
        return result;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, DoneButtonProc, id);
        RemovePropW(hwnd, kDoneTrackProp);
        break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

} // namespace

int CeScaleX(int v)
{
    // Read on the first call and kept, so a later change of the screen's dpi is not followed.
    // CeScaleY does the same for heights.
    static const int dpi = ScreenDpi(LOGPIXELSX);
    return ScaleWith(v, dpi);
}

int CeScaleY(int v)
{
    static const int dpi = ScreenDpi(LOGPIXELSY);
    return ScaleWith(v, dpi);
}

int CeGetMenuBarHeight()
{
    return CeScaleY(26);
}

// The height depends on the foreground window: 0 while that window has its taskbar hidden through
// SHFullScreen.
int CeGetTopBarHeight()
{
    HWND foreground = GetForegroundWindow();
    if (foreground != NULL && (CeGetFullScreenState(foreground) & SHFS_HIDETASKBAR))
        return 0;
    return CeScaleY(26);
}

// Repaints this process's bars, whose panel button depends on the full-screen state. Each search
// goes on after the bar found last and ends at NULL.
void CeRefreshMenuBars()
{
    DWORD self = GetCurrentProcessId();
    HWND bar = NULL;
    while ((bar = FindWindowExW(NULL, bar, CE_MENUBAR_CLASS, NULL)) != NULL)
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(bar, &pid);
        if (pid == self)
            InvalidateRect(bar, NULL, FALSE);
    }
}

// Needs either SHCMBF_EMPTYBAR or SHCMBF_HMENU; other requests fail with ERROR_NOT_SUPPORTED. The
// empty bar is tested first and wins if both are set.
BOOL SHCreateMenuBar(SHMENUBARINFO* pmbi)
{
    if (pmbi == NULL || pmbi->cbSize < sizeof(SHMENUBARINFO))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Cleared early, so that a failure further down leaves no stale handle with the caller.
    pmbi->hwndMB = NULL;
    HWND owner = pmbi->hwndParent;
    if (owner != NULL && !IsWindow(owner))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }

    HMENU menu = NULL;
    BOOL ownsMenu = FALSE;
    if (pmbi->dwFlags & SHCMBF_EMPTYBAR)
    {
    }
    else if (pmbi->dwFlags & SHCMBF_HMENU)
    {
        // A resource id is a small number; anything larger is the handle of a built menu.
        if (IS_INTRESOURCE(pmbi->nToolBarId))
        {
            HINSTANCE inst = pmbi->hInstRes != NULL ? pmbi->hInstRes : GetModuleHandleW(NULL);
            menu = LoadMenuW(inst, MAKEINTRESOURCEW(pmbi->nToolBarId));
            if (menu == NULL)
                return FALSE;
            ownsMenu = TRUE;
        }
        else
        {
            menu = (HMENU)pmbi->nToolBarId;
            if (!IsMenu(menu))
            {
                SetLastError(ERROR_INVALID_MENU_HANDLE);
                return FALSE;
            }
        }
    }
    else
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }

    // The popup is owned by the top-level window even when the commands go to a child, so the
    // system destroys the bar along with its root. NextBarOf relies on this ownership.
    HWND root = owner != NULL ? GetAncestor(owner, GA_ROOT) : NULL;
    HWND hwnd = NULL;
    if (RegisterBarClass())
        hwnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, CE_MENUBAR_CLASS, L"",
                               WS_POPUP | WS_CLIPSIBLINGS, 0, 0, 0, 0, root, NULL,
                               GetModuleHandleW(NULL), NULL);
    if (hwnd == NULL)
    {
        // Saved because DestroyMenu may overwrite the error that CreateWindowExW left.
        DWORD error = GetLastError();
        if (ownsMenu)
            DestroyMenu(menu);
        SetLastError(error);
        return FALSE;
    }

    MenuBar* bar = new MenuBar;
    bar->hwnd = hwnd;
    bar->owner = owner;
    bar->flags = pmbi->dwFlags;
    bar->menu = menu;
    bar->ownsMenu = ownsMenu;
    bar->back = pmbi->clrBk;
    bar->font = CreateFontW(-CeScaleY(12), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    ReadKeys(bar);
    // Messages sent during creation have gone to DefWindowProcW. The record has to be attached
    // before Place, whose position message must reach BarProc with the bar in hand.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)bar);
    bar->root = root;
    // SetWindowSubclass works only on windows of the calling thread. For an owner elsewhere the
    // bar goes without the enable tracking and the cut.
    if (owner != NULL && GetWindowThreadProcessId(owner, NULL) == GetCurrentThreadId())
    {
        bar->subclassed = SetWindowSubclass(owner, OwnerProc, (UINT_PTR)hwnd, 0);
        if (root != NULL)
            bar->rootSubclassed = SetWindowSubclass(root, RootProc, (UINT_PTR)hwnd, 0);
    }

    Place(bar, !(pmbi->dwFlags & SHCMBF_HIDDEN));
    pmbi->hwndMB = hwnd;
    return TRUE;
}

// Matches the exact window given as hwndParent; a bar created for a child is not found through its
// top-level window.
HWND SHFindMenuBar(HWND hwnd)
{
    if (hwnd == NULL)
        return NULL;
    DWORD self = GetCurrentProcessId();
    HWND bar = NULL;
    while ((bar = FindWindowExW(NULL, bar, CE_MENUBAR_CLASS, NULL)) != NULL)
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(bar, &pid);
        if (pid != self)
            continue;
        MenuBar* data = BarOf(bar);
        if (data != NULL && data->owner == hwnd)
            return bar;
    }
    return NULL;
}

DWORD CeGetFullScreenState(HWND hwnd)
{
    if (hwnd == NULL)
        return 0;
    return (DWORD)(UINT_PTR)GetPropW(hwnd, kFullScreenProp);
}

BOOL SHFullScreen(HWND hwnd, DWORD dwState)
{
    if (hwnd == NULL || !IsWindow(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    static const DWORD pairs[][2] = {
        { SHFS_SHOWTASKBAR, SHFS_HIDETASKBAR },
        { SHFS_SHOWSIPBUTTON, SHFS_HIDESIPBUTTON },
        { SHFS_SHOWSTARTICON, SHFS_HIDESTARTICON },
    };
    DWORD state = CeGetFullScreenState(hwnd);
    // Show bits clear the stored hide bit and hide bits set it; a pair with neither keeps its
    // earlier state. With both given, hide wins because it is applied second.
    for (const auto& pair : pairs)
    {
        if (dwState & pair[0])
            state &= ~pair[1];
        if (dwState & pair[1])
            state |= pair[1];
    }
    // Only hide bits are ever stored, so a state of 0 means the default and needs no property.
    if (state != 0)
        SetPropW(hwnd, kFullScreenProp, (HANDLE)(UINT_PTR)state);
    else
        RemovePropW(hwnd, kFullScreenProp);
    CeRefreshMenuBars();
    return TRUE;
}

BOOL SHDoneButton(HWND hwnd, DWORD dwState)
{
    if (hwnd == NULL || !IsWindow(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (dwState != SHDB_SHOW && dwState != SHDB_HIDE && dwState != SHDB_SHOWCANCEL)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SetPropW(hwnd, kDoneButtonProp, (HANDLE)(UINT_PTR)dwState);
    // Hiding leaves the subclass in place: DoneButtonRect then returns FALSE and the procedure
    // passes messages through. Showing again with the same id adds no second entry.
    if (GetWindowThreadProcessId(hwnd, NULL) == GetCurrentThreadId() && dwState != SHDB_HIDE)
        SetWindowSubclass(hwnd, DoneButtonProc, 0, 0);
    // Repainting the frame brings a WM_NCPAINT, upon which DoneButtonProc draws the button over
    // the caption.
    RedrawWindow(hwnd, NULL, NULL, RDW_FRAME | RDW_INVALIDATE);
    return TRUE;
}

BOOL CeGetDoneButtonRect(HWND hwnd, RECT* prc)
{
    return hwnd != NULL && IsWindow(hwnd) && DoneButtonRect(hwnd, prc);
}

DWORD CeGetDoneButtonState(HWND hwnd)
{
    if (hwnd == NULL)
        return 0;
    return (DWORD)(UINT_PTR)GetPropW(hwnd, kDoneButtonProp);
}

void SHSendBackToFocusWindow(UINT uMsg, WPARAM wp, LPARAM lp)
{
    HWND focus = GetFocus();
    if (focus == NULL)
        return;
    wchar_t cls[32] = L"";
    GetClassNameW(focus, cls, 32);
    BOOL edit = lstrcmpiW(cls, L"Edit") == 0 || lstrcmpiW(cls, L"WCE_EDIT") == 0;
    // In an edit control the Back hotkey becomes a backspace character, one for each press; the
    // key-up message is dropped so that a press does not delete twice. Other messages and windows
    // get the message as it came.
    if (uMsg == WM_HOTKEY && HIWORD(lp) == VK_TBACK && edit)
    {
        if (!(LOWORD(lp) & MOD_KEYUP))
            SendMessageW(focus, WM_CHAR, VK_BACK, 1);
        return;
    }
    SendMessageW(focus, uMsg, wp, lp);
}
