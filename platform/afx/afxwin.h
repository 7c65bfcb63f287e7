/*
 * Wraps Win32 windows, dialogs, device contexts, menus, controls and threads in C++ objects that
 * hold the handle and forward most calls straight to the API. A message taken from the queue by
 * CWinThread's loop is first offered to PreTranslateMessage; AfxWndProc then finds the CWnd of the
 * handle and calls its WindowProc, which works from the class's message map and hands the rest to
 * the window's former procedure. Commands and control notifications travel through OnCmdMsg, so
 * objects that are not windows can take them too. Handle maps tie handles to objects: Attach and
 * Detach manage lasting ties, while FromHandle may return a temporary wrapper that idle processing
 * frees, so such a pointer must not be kept across messages. An object is constructed first and
 * gets its handle in a second step, by a Create, Load, Attach or Subclass call.
 */
#pragma once
// Window part of the application framework: message maps and command routing, windows and
// dialogs, device contexts and GDI objects, menus, the standard controls, threads and the
// application object. Thin wrappers over the real Win32 objects; nothing is drawn by hand.
//
// Message map entries that name a handler take a member pointer written in full:
//     ON_COMMAND(ID_SAVE, &CMyWnd::OnSave)
// The ON_WM_xxx entries take no argument and bind the handler of MFC's name and signature.

#include "afx.h"
#include "afxcoll.h"
#include <windowsx.h>
#include <commctrl.h>

// windowsx.h defines these as macros, which would rename members of the classes below.
#undef SubclassWindow
#undef GetFirstChild
#undef GetNextSibling
#undef GetPrevSibling
#undef GetFirstSibling
#undef GetLastSibling
#undef GetWindowStyle
#undef GetWindowExStyle
#undef DeleteFont
#undef DeleteBitmap
#undef DeletePen
#undef DeleteBrush
#undef DeleteRgn
#undef SelectFont
#undef SelectBitmap
#undef SelectPen
#undef SelectBrush
#undef CopyRgn
#undef IntersectRgn
#undef SubtractRgn
#undef UnionRgn
#undef XorRgn
#undef GetWindowFont
#undef SetWindowFont
#undef MapWindowRect
// winuser.h's alias of GetWindow would rename the member of that name.
#undef GetNextWindow

#define afx_msg

// The classes refer to one another by pointer, and the handler typedefs need a class name before
// the class body, so the names are declared ahead of their definitions.
class CWnd;
class CDC;
class CMenu;
class CCmdUI;
class CWinThread;
class CWinApp;
class CScrollBar;
class CFont;
class CBitmap;
class CBrush;
class CPen;
class CRgn;
class CGdiObject;
class CCmdTarget;
class CImageList;

// ---------------------------------------------------------------------------------------
// Private messages of the framework (values as MFC's, all in the application range)

#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif
// Added to a message number when a parent's notification is handed back to the child that caused
// it, so the child's map can tell it from a message of its own. WM_COMMAND is 0x0111, so its
// reflected form is 0x0111 + 0xBC00 = 0xBD11, still below 0xC000 where registered messages begin.
#define WM_REFLECT_BASE 0xBC00
// Sent during idle processing, so user-interface state is refreshed after a burst of input and not
// once per message.
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_KICKIDLE 0x036A

// Command codes handed to OnCmdMsg.
#define CN_COMMAND 0
// All bits set, 0xFFFFFFFF. The map macros cut notification codes to 16 bits, at most 0xFFFF, so
// no control code can be mistaken for an update request. OnCmdMsg takes the code as an int, where
// the same value reads as -1.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// RunModalLoop flags.
#define MLF_NOIDLEMSG 0x0001
// The MLF values are single bits, so a caller of RunModalLoop can combine them with the or
// operator.
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004

// CWnd::m_nFlags bits.
#define WF_MODALLOOP 0x0004
// A bit apart from WF_MODALLOOP, so one can be set or cleared in m_nFlags without touching the
// other; both together are 0x000C.
#define WF_CONTINUEMODAL 0x0008

// ---------------------------------------------------------------------------------------
// Sizes, points and rectangles

class CPoint;
// CSize has operators that return points and rectangles by value. A declaration is enough for that
// here, but their bodies have to wait until CRect is complete.
class CRect;

// Adds no data and no virtual functions to SIZE, so a CSize has the same layout and can be given
// to API calls that expect a SIZE or a pointer to one. Keep it that way when adding members.
class CSize : public tagSIZE
{
public:
    // Unlike a plain SIZE, a default CSize starts at zero, not with undefined contents.
    CSize() { cx = 0; cy = 0; }
    CSize(int initCX, int initCY) { cx = initCX; cy = initCY; }
    CSize(SIZE initSize) { cx = initSize.cx; cy = initSize.cy; }
    CSize(POINT initPt) { cx = initPt.x; cy = initPt.y; }
    // Unpacks two 16-bit values, width in the low word. The casts to short keep the sign:
    // 0xFFF60014 gives cx = 20 and cy = -10, where a plain LOWORD and HIWORD would give 65526 for
    // the second.
    CSize(DWORD dwSize) { cx = (short)LOWORD(dwSize); cy = (short)HIWORD(dwSize); }

    BOOL operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
    BOOL operator!=(SIZE size) const { return cx != size.cx || cy != size.cy; }
    void operator+=(SIZE size) { cx += size.cx; cy += size.cy; }
    void operator-=(SIZE size) { cx -= size.cx; cy -= size.cy; }
    void SetSize(int CX, int CY) { cx = CX; cy = CY; }

    // The operand's type decides the result's type: size plus size is a size, while size plus
    // point, below, is a point.
    CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    inline CPoint operator+(POINT point) const;
    // Subtracts the point from the size, not the other way round: size (10, 10) minus point (3, 4)
    // is the point (7, 6).
    inline CPoint operator-(POINT point) const;
    // Uses the size as an offset: the result is a copy of the rectangle moved by (cx, cy), with
    // its width and height unchanged.
    inline CRect operator+(const RECT* lpRect) const;
    inline CRect operator-(const RECT* lpRect) const;
};

// Same layout as POINT, two LONGs and nothing else. CRect::TopLeft and BottomRight depend on this,
// since they view half of a RECT as a CPoint; a data member or virtual function added here would
// break them.
class CPoint : public tagPOINT
{
public:
    CPoint() { x = 0; y = 0; }
    CPoint(int initX, int initY) { x = initX; y = initY; }
    CPoint(POINT initPt) { x = initPt.x; y = initPt.y; }
    CPoint(SIZE initSize) { x = initSize.cx; y = initSize.cy; }
    // The coordinates packed in a mouse message's lParam (signed words).
    CPoint(LPARAM dwPoint) { x = (short)LOWORD(dwPoint); y = (short)HIWORD(dwPoint); }

    // The three overloads change this point in place; use the operators below for a moved copy.
    void Offset(int xOffset, int yOffset) { x += xOffset; y += yOffset; }
    void Offset(POINT point) { x += point.x; y += point.y; }
    void Offset(SIZE size) { x += size.cx; y += size.cy; }
    void SetPoint(int X, int Y) { x = X; y = Y; }

    BOOL operator==(POINT point) const { return x == point.x && y == point.y; }
    BOOL operator!=(POINT point) const { return x != point.x || y != point.y; }
    void operator+=(SIZE size) { x += size.cx; y += size.cy; }
    void operator-=(SIZE size) { x -= size.cx; y -= size.cy; }
    void operator+=(POINT point) { x += point.x; y += point.y; }
    void operator-=(POINT point) { x -= point.x; y -= point.y; }

    // Moving a point by a size or by another point yields a point again.
    CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
    CPoint operator-() const { return CPoint(-x, -y); }
    CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
    // The difference of two points is a distance, hence a CSize: (30, 50) - (10, 20) is (20, 30).
    // Subtracting a SIZE, above, gives a point.
    CSize operator-(POINT point) const { return CSize(x - point.x, y - point.y); }
    // Returns a copy of the rectangle moved by this point; the point itself does not change.
    inline CRect operator+(const RECT* lpRect) const;
    inline CRect operator-(const RECT* lpRect) const;
};

// A RECT with helpers and no data of its own, so it can be passed wherever the API takes a RECT.
// Left and top belong to the rectangle, right and bottom are the first coordinates outside it,
// which is why the width is right - left with no + 1.
class CRect : public tagRECT
{
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& srcRect) { ::CopyRect(this, &srcRect); }
    CRect(LPCRECT lpSrcRect) { ::CopyRect(this, lpSrcRect); }
    // The inner assignments set left and top and feed their values into the sums: point (10, 20)
    // with size (30, 40) gives left 10, top 20, right 40, bottom 60.
    CRect(POINT point, SIZE size) { right = (left = point.x) + size.cx; bottom = (top = point.y) + size.cy; }
    CRect(POINT topLeft, POINT bottomRight) { left = topLeft.x; top = topLeft.y; right = bottomRight.x; bottom = bottomRight.y; }

    // Negative when right lies left of left; call NormalizeRect first if the corners may come in
    // either order, as after a mouse drag.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(right - left, bottom - top); }
    // Views the first two LONGs of the RECT (left, top) as a CPoint. It returns a reference, so
    // assigning to the result moves that corner of this rectangle.
    CPoint& TopLeft() { return *((CPoint*)this); }
    // Stepping one CPoint further skips left and top and lands on right and bottom, which follow
    // them in RECT.
    CPoint& BottomRight() { return *((CPoint*)this + 1); }
    const CPoint& TopLeft() const { return *((const CPoint*)this); }
    const CPoint& BottomRight() const { return *((const CPoint*)this + 1); }
    // Integer division drops the half: for left 0 and right 5 the centre is 2. The two edges are
    // summed before halving, so coordinates near the limits of an int would overflow.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Forwards to the static overload, which can also swap the edges of a plain RECT.
    void SwapLeftRight() { SwapLeftRight(LPRECT(this)); }
    static void SwapLeftRight(LPRECT lpRect) { LONG temp = lpRect->left; lpRect->left = lpRect->right; lpRect->right = temp; }

    // Lets a CRect be passed by name to functions that take a RECT pointer. A const CRect offers
    // just the const form below, so it cannot be given to a function that writes to it.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Empty means zero or negative width or height; null, below, means all four values are zero.
    // The rectangle (5, 5, 5, 5) is empty but not null.
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    // A point on the left or top edge is inside, one on the right or bottom edge is not. The
    // rectangle has to be normalized, otherwise no point counts as inside.
    BOOL PtInRect(POINT point) const { return ::PtInRect(this, point); }

    void SetRect(int x1, int y1, int x2, int y2) { ::SetRect(this, x1, y1, x2, y2); }
    void SetRect(POINT topLeft, POINT bottomRight) { ::SetRect(this, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void CopyRect(LPCRECT lpSrcRect) { ::CopyRect(this, lpSrcRect); }
    BOOL EqualRect(LPCRECT lpRect) const { return ::EqualRect(this, lpRect); }

    // Moves both opposite sides, so the width grows by twice x: a rectangle 10 wide inflated by 3
    // becomes 16 wide.
    void InflateRect(int x, int y) { ::InflateRect(this, x, y); }
    void InflateRect(SIZE size) { ::InflateRect(this, size.cx, size.cy); }
    // The argument is no area here: its four fields are separate amounts by which the four sides
    // move outward.
    void InflateRect(LPCRECT lpRect) { left -= lpRect->left; top -= lpRect->top; right += lpRect->right; bottom += lpRect->bottom; }
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    // Shrinking is inflating by the negative amounts, so again both opposite sides move and the
    // width drops by twice x.
    void DeflateRect(int x, int y) { ::InflateRect(this, -x, -y); }
    void DeflateRect(SIZE size) { ::InflateRect(this, -size.cx, -size.cy); }
    void DeflateRect(LPCRECT lpRect) { left += lpRect->left; top += lpRect->top; right -= lpRect->right; bottom -= lpRect->bottom; }
    // Plain arithmetic with no lower limit: (0, 0, 10, 10) deflated by 6 on each side gives left 6
    // and right 4, an inverted rectangle that IsRectEmpty reports as empty.
    void DeflateRect(int l, int t, int r, int b) { left += l; top += t; right -= r; bottom -= b; }

    void OffsetRect(int x, int y) { ::OffsetRect(this, x, y); }
    void OffsetRect(SIZE size) { ::OffsetRect(this, size.cx, size.cy); }
    void OffsetRect(POINT point) { ::OffsetRect(this, point.x, point.y); }
    // Swaps edges that are the wrong way round so that width and height are not negative, as
    // PtInRect and the intersection and union calls expect.
    void NormalizeRect()
    {
        if (left > right) { LONG t = left; left = right; right = t; }
        if (top > bottom) { LONG t = top; top = bottom; bottom = t; }
    }
    // The far edge is set first because Height still needs the old top. With top 10, bottom 30 and
    // y = 50, bottom becomes 20 + 50 = 70 and then top 50; in the opposite order the height would
    // come out as 30 - 50 = -20.
    void MoveToY(int y) { bottom = Height() + y; top = y; }
    // As in MoveToY, right is computed from the old width before left is overwritten.
    void MoveToX(int x) { right = Width() + x; left = x; }
    void MoveToXY(int x, int y) { MoveToX(x); MoveToY(y); }
    void MoveToXY(POINT point) { MoveToX(point.x); MoveToY(point.y); }

    // When the two do not overlap the result is FALSE and this rectangle becomes empty. A source
    // may be this same rectangle, as the &= operator relies on.
    BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2) { return ::IntersectRect(this, lpRect1, lpRect2); }
    // The smallest rectangle around both; an empty source is ignored, so a running union can start
    // from an empty CRect.
    BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2) { return ::UnionRect(this, lpRect1, lpRect2); }
    // The remainder has to be a rectangle itself, so the second source is cut off just where it
    // spans the first one's full width or height; otherwise the result is the first source
    // unchanged.
    BOOL SubtractRect(LPCRECT lpRectSrc1, LPCRECT lpRectSrc2) { return ::SubtractRect(this, lpRectSrc1, lpRectSrc2); }

    // Returns void, so assignments of rectangles cannot be chained.
    void operator=(const RECT& srcRect) { ::CopyRect(this, &srcRect); }
    BOOL operator==(const RECT& rect) const { return ::EqualRect(this, &rect); }
    BOOL operator!=(const RECT& rect) const { return !::EqualRect(this, &rect); }
    void operator+=(POINT point) { ::OffsetRect(this, point.x, point.y); }
    void operator+=(SIZE size) { ::OffsetRect(this, size.cx, size.cy); }
    // The operand's type chooses the meaning: adding a point or a size moves the rectangle, adding
    // a rectangle inflates it by that rectangle's four amounts. The -= operators mirror this.
    void operator+=(LPCRECT lpRect) { InflateRect(lpRect); }
    void operator-=(POINT point) { ::OffsetRect(this, -point.x, -point.y); }
    void operator-=(SIZE size) { ::OffsetRect(this, -size.cx, -size.cy); }
    void operator-=(LPCRECT lpRect) { DeflateRect(lpRect); }
    // With no overlap this rectangle is left empty, and no result reports it; use IntersectRect
    // when the caller has to know.
    void operator&=(const RECT& rect) { ::IntersectRect(this, this, &rect); }
    void operator|=(const RECT& rect) { ::UnionRect(this, this, &rect); }

    // The binary operators work on a copy and leave this rectangle alone.
    CRect operator+(POINT pt) const { CRect rect(*this); ::OffsetRect(&rect, pt.x, pt.y); return rect; }
    CRect operator-(POINT pt) const { CRect rect(*this); ::OffsetRect(&rect, -pt.x, -pt.y); return rect; }
    CRect operator+(SIZE size) const { CRect rect(*this); ::OffsetRect(&rect, size.cx, size.cy); return rect; }
    CRect operator-(SIZE size) const { CRect rect(*this); ::OffsetRect(&rect, -size.cx, -size.cy); return rect; }
    // The same split as for the += operators: a rectangle operand holds amounts per side, not an
    // area to join; joining is the | operator.
    CRect operator+(LPCRECT lpRect) const { CRect rect(this); rect.InflateRect(lpRect); return rect; }
    CRect operator-(LPCRECT lpRect) const { CRect rect(this); rect.DeflateRect(lpRect); return rect; }
    CRect operator&(const RECT& rect2) const { CRect rect; ::IntersectRect(&rect, this, &rect2); return rect; }
    CRect operator|(const RECT& rect2) const { CRect rect; ::UnionRect(&rect, this, &rect2); return rect; }

    // Scales the four edges, not the size, and rounds each to the nearest integer, so a small
    // rectangle can lose its width: edges 1 and 2 times 1/2 become 1 and 1. Each edge comes out as
    // -1 when the divisor is zero, as ::MulDiv reports failure that way.
    CRect MulDiv(int nMultiplier, int nDivisor) const
    {
        return CRect(::MulDiv(left, nMultiplier, nDivisor), ::MulDiv(top, nMultiplier, nDivisor),
                     ::MulDiv(right, nMultiplier, nDivisor), ::MulDiv(bottom, nMultiplier, nDivisor));
    }
};

// These bodies stand after CRect because they return points and rectangles by value, or build a
// CRect from the pointer, which needs the complete types.
inline CPoint CSize::operator+(POINT point) const { return CPoint(cx + point.x, cy + point.y); }
inline CPoint CSize::operator-(POINT point) const { return CPoint(cx - point.x, cy - point.y); }
// Copies the RECT first and moves the copy, so the caller's rectangle is not modified.
inline CRect CSize::operator+(const RECT* lpRect) const { return CRect(lpRect) + *this; }
inline CRect CSize::operator-(const RECT* lpRect) const { return CRect(lpRect) - *this; }
inline CRect CPoint::operator+(const RECT* lpRect) const { return CRect(lpRect) + *this; }
inline CRect CPoint::operator-(const RECT* lpRect) const { return CRect(lpRect) - *this; }

// ---------------------------------------------------------------------------------------
// Message maps

typedef void (CCmdTarget::*AFX_PMSG)(void);
// Handlers of windows and of threads are first converted to their own class's pointer type and
// then to AFX_PMSG for storage. The code that calls one has to undo the conversions in reverse.
typedef void (CWnd::*AFX_PMSGW)(void);
typedef void (CWinThread::*AFX_PMSGT)(void);

// One row of a message map. The ON_ macros fill it by position, so the order of the fields is part
// of the contract; a new or moved field means changing the macros as well.
struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;   // window message, WM_COMMAND or WM_NOTIFY (+WM_REFLECT_BASE when reflected)
    UINT nCode;      // control or notification code, CN_UPDATE_COMMAND_UI
    UINT nID;        // first control or command id (0 for window messages)
    UINT nLastID;    // last id of a range
    UINT_PTR nSig;   // handler signature (AfxSig); for registered messages the UINT* of the message
    // The handler with its real type removed. It may be called just after casting it back to the
    // type that nSig names, as a call through the wrong member pointer type is undefined.
    AFX_PMSG pfn;
};

// A class's own rows plus the way to its base class, so a lookup can go from the most derived
// class towards CCmdTarget and an entry in a derived class comes before an inherited one.
struct AFX_MSGMAP
{
    // The base map is reached by calling a function, not through a stored address, so the base's
    // table is set up on first use whatever the order in which the classes were initialized.
    const AFX_MSGMAP* (PASCAL* pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// What a WM_NOTIFY handler receives through OnCmdMsg.
struct AFX_NOTIFY
{
    // Where the handler leaves the value that goes back to the control as the reply to WM_NOTIFY;
    // for some notifications this decides what the control does next.
    LRESULT* pResult;
    // Points at the common header of what is often a larger structure; the handler casts it
    // according to the notification code.
    NMHDR* pNMHDR;
};

// What a reflected WM_CTLCOLOR handler receives.
struct AFX_CTLCOLOR
{
    HWND hWnd;
    HDC hDC;
    UINT nCtlType;
};

// Given to OnCmdMsg, it turns the call into a question: instead of running the handler, the
// routing reports the object and the member pointer that would take the command. CCmdUI::DoUpdate
// needs this kind of answer to decide whether an item is enabled.
struct AFX_CMDHANDLERINFO
{
    CCmdTarget* pTarget;
    AFX_PMSG pmf;
};

// Names the argument list and result type of a handler, so the dispatcher knows how to unpack
// wParam and lParam and how to cast pfn. A new value needs a matching case in the dispatcher, and
// a value that does not fit the handler would call it with the wrong arguments.
enum AfxSig
{
    // Zero marks the closing row written by END_MESSAGE_MAP; a scan of the table stops there and
    // has no other length to go by.
    AfxSig_end = 0,
    // window messages (CWnd handlers)
    AfxSig_vv,        // void ()
    AfxSig_is,        // int (LPCREATESTRUCT)
    AfxSig_bs,        // BOOL (LPCREATESTRUCT)
    // Two values arrive packed in lParam for this shape, as with the client width and height of
    // WM_SIZE.
    AfxSig_vwii,      // void (UINT, int, int)
    AfxSig_vii,       // void (int, int)
    AfxSig_bD,        // BOOL (CDC*)
    AfxSig_vW,        // void (CWnd*)
    AfxSig_vptr,      // void (UINT_PTR)
    AfxSig_vb,        // void (BOOL)
    AfxSig_vwww,      // void (UINT, UINT, UINT)
    AfxSig_vwp,       // void (UINT, CPoint)
    AfxSig_vMwb,      // void (CMenu*, UINT, BOOL)
    AfxSig_vws,       // void (UINT, LPCTSTR)
    AfxSig_hDWw,      // HBRUSH (CDC*, CWnd*, UINT)
    AfxSig_hDw,       // HBRUSH (CDC*, UINT), reflected
    AfxSig_vOWNER_DRAW,     // void (int, LPDRAWITEMSTRUCT)
    AfxSig_vOWNER_MEASURE,  // void (int, LPMEASUREITEMSTRUCT)
    AfxSig_vOWNER_DELETE,   // void (int, LPDELETEITEMSTRUCT)
    AfxSig_iOWNER_COMPARE,  // int (int, LPCOMPAREITEMSTRUCT)
    AfxSig_vDRAW,     // void (LPDRAWITEMSTRUCT), reflected
    AfxSig_vMEASURE,  // void (LPMEASUREITEMSTRUCT), reflected
    AfxSig_vDELETE,   // void (LPDELETEITEMSTRUCT), reflected
    AfxSig_iCOMPARE,  // int (LPCOMPAREITEMSTRUCT), reflected
    AfxSig_lwl,       // LRESULT (WPARAM, LPARAM)
    AfxSig_vwwS,      // void (UINT, UINT, CScrollBar*)
    AfxSig_vww,       // void (UINT, UINT), reflected scrolls
    AfxSig_vwWb,      // void (UINT, CWnd*, BOOL)
    AfxSig_vbw,       // void (BOOL, UINT)
    AfxSig_wv,        // UINT ()
    AfxSig_vwl,       // void (UINT, LPARAM)
    AfxSig_vWp,       // void (CWnd*, CPoint)
    AfxSig_bWww,      // BOOL (CWnd*, UINT, UINT)
    // The wheel distance is a short because it comes from the high word of wParam and is negative
    // when the wheel turns towards the user.
    AfxSig_bwsp,      // BOOL (UINT, short, CPoint)
    AfxSig_vPOS,      // void (WINDOWPOS*)
    AfxSig_vbdw,      // void (BOOL, DWORD)
    AfxSig_vMMI,      // void (MINMAXINFO*)
    AfxSig_iWww,      // int (CWnd*, UINT, UINT)
    AfxSig_lp,        // LRESULT (CPoint)
    // The menu stays a raw handle here, whereas the WM_INITMENUPOPUP handler gets a CMenu pointer.
    AfxSig_vwwM,      // void (UINT, UINT, HMENU)
    // commands (CCmdTarget handlers)
    AfxSigCmd_v,      // void ()
    AfxSigCmd_w,      // void (UINT)
    AfxSigCmd_b,      // BOOL ()
    AfxSigCmd_bw,     // BOOL (UINT)
    AfxSigCmdUI,      // void (CCmdUI*)
    AfxSigNotify_v,   // void (NMHDR*, LRESULT*)
    AfxSigNotify_b,   // BOOL (NMHDR*, LRESULT*)
    AfxSigNotify_wv,  // void (UINT, NMHDR*, LRESULT*)
    AfxSigNotify_wb   // BOOL (UINT, NMHDR*, LRESULT*)
};

// Declares a static getter for the map of exactly this class and a virtual one that gives the map
// of the object's real class. The macro leaves the access at protected, so members that follow it
// need their own access specifier.
#define DECLARE_MESSAGE_MAP() \
protected: \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap(); \
    virtual const AFX_MSGMAP* GetMessageMap() const;

// Opens a function body and an array that END_MESSAGE_MAP closes, so the two must be used as a
// pair with nothing but entries between them. The typedefs let the ON_WM_ entries and the closing
// macro name the classes without arguments; the sizeof uses ThisClass even in a map without such
// entries. As the table sits inside a member function, entries can name protected and private
// handlers of the class.
#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() \
    { \
        typedef theClass ThisClass; \
        typedef baseClass TheBaseClass; \
        (void)sizeof(ThisClass*); \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Appends the terminating row, links the table to the base class named in BEGIN_MESSAGE_MAP and
// returns the finished map. A wrong base class there skips the handlers of the classes in between.
// Both objects are function-local statics, so each class has one copy for the life of the program.
#define END_MESSAGE_MAP() \
            { 0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0 } \
        }; \
        static const AFX_MSGMAP messageMap = { &TheBaseClass::GetThisMessageMap, &_messageEntries[0] }; \
        return &messageMap; \
    }

// A window handler of the given signature, stored as the generic member pointer.
#define AFX_WND_HANDLER(type, fn) ((AFX_PMSG)(AFX_PMSGW)(static_cast<type>(fn)))
// The static_cast checks the handler's signature at compile time and picks the right overload,
// while the outer cast merely erases the type. Without the inner one, a handler with the wrong
// parameters would compile and fail when called.
#define AFX_CMD_HANDLER(type, fn) ((AFX_PMSG)(static_cast<type>(fn)))

// Commands and control notifications
#define ON_COMMAND(id, memberFxn) \
    { WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSigCmd_v, AFX_CMD_HANDLER(void (CCmdTarget::*)(), memberFxn) },
// One row covers the ids from id to idLast, both included, and the handler gets the actual id to
// tell them apart.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    { WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSigCmd_w, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(UINT)>(memberFxn)) },
// The handler returns a BOOL and receives the id. By MFC's convention FALSE means not handled, so
// the command goes on to the next candidate.
#define ON_COMMAND_EX(id, memberFxn) \
    { WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSigCmd_bw, (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(UINT)>(memberFxn)) },
// The range form of ON_COMMAND_EX: both ends included, and the result again tells whether the
// command was taken.
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) \
    { WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSigCmd_bw, (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(UINT)>(memberFxn)) },
// The row differs from an ON_COMMAND row for the same id in its code and signature, so a command
// and its update handler can stand side by side in one map.
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
    { WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), AfxSigCmdUI, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(CCmdUI*)>(memberFxn)) },
// The handler runs for one item at a time and finds the id in the CCmdUI it is given.
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
    { WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), AfxSigCmdUI, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(CCmdUI*)>(memberFxn)) },

// The cast through WORD brings the code to the 16 bits in which it arrives in the high word of
// wParam. The id is that of the control, and this entry belongs in the parent's map.
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
    { WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), AfxSigCmd_v, AFX_CMD_HANDLER(void (CCmdTarget::*)(), memberFxn) },
// One handler for a row of controls with consecutive ids; the UINT it receives is the id of the
// control that sent the code.
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
    { WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), AfxSigCmd_w, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(UINT)>(memberFxn)) },
// Goes in the map of the control's own class. The id fields are zero because the control handles
// its own notification, whatever id its parent gave it.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
    { WM_COMMAND + WM_REFLECT_BASE, (UINT)(WORD)(wNotifyCode), 0, 0, AfxSigCmd_v, AFX_CMD_HANDLER(void (CCmdTarget::*)(), memberFxn) },
// Like ON_CONTROL_REFLECT, but the handler's BOOL says whether the notification ends here; by
// MFC's convention FALSE lets the parent handle it as well.
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
    { WM_COMMAND + WM_REFLECT_BASE, (UINT)(WORD)(wNotifyCode), 0, 0, AfxSigCmd_b, (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)()>(memberFxn)) },

// Common control codes are negative numbers: NM_CLICK is -2, and the cast through WORD stores it
// as 0xFFFE. That is the same low word as in MAKELONG(code, WM_NOTIFY), the form in which OnCmdMsg
// receives it; without the cast the sign bits would spoil the comparison.
#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
    { WM_NOTIFY, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), AfxSigNotify_v, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(memberFxn)) },
// Both ends of the id range are included, and the handler gets the id as an extra first argument.
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn) \
    { WM_NOTIFY, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), AfxSigNotify_wv, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(memberFxn)) },
// With a BOOL result, so that several objects may see one notification: by MFC's convention FALSE
// passes it on.
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn) \
    { WM_NOTIFY, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), AfxSigNotify_wb, (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(memberFxn)) },
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn) \
    { WM_NOTIFY, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), AfxSigNotify_wb, (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(memberFxn)) },
// For the control's own class, so it can react to its notification without the parent's help. The
// reply still goes out through the LRESULT pointer.
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn) \
    { WM_NOTIFY + WM_REFLECT_BASE, (UINT)(WORD)(wNotifyCode), 0, 0, AfxSigNotify_v, (AFX_PMSG)(static_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(memberFxn)) },
// The form that lets the parent have its turn too when the handler returns FALSE, by MFC's
// convention.
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn) \
    { WM_NOTIFY + WM_REFLECT_BASE, (UINT)(WORD)(wNotifyCode), 0, 0, AfxSigNotify_b, (AFX_PMSG)(static_cast<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(memberFxn)) },

// BN_CLICKED is 0, as is CN_COMMAND, so this expands to exactly the same row as ON_COMMAND for
// that id. A menu item and a button that share an id therefore share the handler, and two such
// entries for one id in a map duplicate each other.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
// A button sends its focus notifications just when it has the BS_NOTIFY style.
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
// Arrives after the new text has been drawn, EN_UPDATE below before it. Setting the text of the
// same control from either handler causes further notifications, so guard against recursion.
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
// Sent when typed or pasted text was cut because the limit or, without automatic scrolling, the
// width or height was reached.
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
// Sent when the user changes the selection, not after SetCurSel. The edit field still shows the
// old text at this point, so read the new item through GetCurSel and GetLBText.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
// Follows typing in the edit field once the change is on screen; CBN_EDITUPDATE comes before it is
// drawn. Picking an item from the list sends CBN_SELCHANGE instead.
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
// The user accepted an item; CBN_SELENDCANCEL below means the choice should be ignored, for
// example when another control was selected while the list was open.
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
// List boxes send their notifications just with the LBS_NOTIFY style, and this one not for
// selections made by SetCurSel.
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
// Static controls stay silent unless created with SS_NOTIFY.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// User and registered messages: LRESULT (WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) \
    { (UINT)(message), 0, 0, 0, AfxSig_lwl, AFX_WND_HANDLER(LRESULT (CWnd::*)(WPARAM, LPARAM), memberFxn) },
// The number of a registered message is known at run time at the earliest, so the row carries the
// marker 0xC000 and puts the address of the variable where the signature would be. The variable
// must therefore be a UINT that lives as long as the program, and must have received its value
// from RegisterWindowMessage before the message can match.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
    { 0xC000, 0, 0, 0, (UINT_PTR)(const UINT*)(&(nMessageVariable)), AFX_WND_HANDLER(LRESULT (CWnd::*)(WPARAM, LPARAM), memberFxn) },
// For messages posted to a thread and not to a window. The row shares AfxSig_vwl with
// OnSysCommand, but the stored pointer is a CWinThread member taking (WPARAM, LPARAM), so it has
// to be cast back through AFX_PMSGT.
#define ON_THREAD_MESSAGE(message, memberFxn) \
    { (UINT)(message), 0, 0, 0, AfxSig_vwl, (AFX_PMSG)(AFX_PMSGT)(static_cast<void (CWinThread::*)(WPARAM, LPARAM)>(memberFxn)) },

// Window messages
#define AFX_ON_WM(msg, sig, type, fn) { msg, 0, 0, 0, sig, AFX_WND_HANDLER(type, &ThisClass::fn) },

// These entries name the handler through ThisClass. If the class declares none, the inherited CWnd
// handler is bound, which just passes the message on, so the entry does no harm but has no effect.
// Returning -1 from OnCreate makes the creation fail and the window is destroyed.
#define ON_WM_CREATE() AFX_ON_WM(WM_CREATE, AfxSig_is, int (CWnd::*)(LPCREATESTRUCT), OnCreate)
// Arrives before WM_CREATE; returning FALSE stops the creation.
#define ON_WM_NCCREATE() AFX_ON_WM(WM_NCCREATE, AfxSig_bs, BOOL (CWnd::*)(LPCREATESTRUCT), OnNcCreate)
// Child windows still exist when this arrives, so they can be read or detached here; in
// WM_NCDESTROY they are already gone.
#define ON_WM_DESTROY() AFX_ON_WM(WM_DESTROY, AfxSig_vv, void (CWnd::*)(), OnDestroy)
// The last message a window receives; after it the handle is no longer valid.
#define ON_WM_NCDESTROY() AFX_ON_WM(WM_NCDESTROY, AfxSig_vv, void (CWnd::*)(), OnNcDestroy)
// A request to close, which the default answers by destroying the window. A handler that does not
// pass it on keeps the window open.
#define ON_WM_CLOSE() AFX_ON_WM(WM_CLOSE, AfxSig_vv, void (CWnd::*)(), OnClose)
// The two ints are the new client width and height, both zero when the window is minimized, so
// layout code must not divide by them.
#define ON_WM_SIZE() AFX_ON_WM(WM_SIZE, AfxSig_vwii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_ON_WM(WM_MOVE, AfxSig_vii, void (CWnd::*)(int, int), OnMove)
// The handler has to validate the update region, normally by constructing a CPaintDC. Otherwise
// the system keeps sending WM_PAINT.
#define ON_WM_PAINT() AFX_ON_WM(WM_PAINT, AfxSig_vv, void (CWnd::*)(), OnPaint)
#define ON_WM_NCPAINT() AFX_ON_WM(WM_NCPAINT, AfxSig_vv, void (CWnd::*)(), OnNcPaint)
// TRUE tells the system that the background is done. A window that paints its whole client area
// can return TRUE without drawing, which avoids flicker.
#define ON_WM_ERASEBKGND() AFX_ON_WM(WM_ERASEBKGND, AfxSig_bD, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_SETFOCUS() AFX_ON_WM(WM_SETFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_ON_WM(WM_KILLFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnKillFocus)
// Tells the window that it lost the mouse capture, also when it released it itself; the place to
// end a drag cleanly.
#define ON_WM_CAPTURECHANGED() AFX_ON_WM(WM_CAPTURECHANGED, AfxSig_vW, void (CWnd::*)(CWnd*), OnCaptureChanged)
#define ON_WM_TIMER() AFX_ON_WM(WM_TIMER, AfxSig_vptr, void (CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_ENABLE() AFX_ON_WM(WM_ENABLE, AfxSig_vb, void (CWnd::*)(BOOL), OnEnable)
// The arguments are the virtual key, the repeat count and the flags of lParam's high word. The key
// is not a character; translated text comes as WM_CHAR.
#define ON_WM_KEYDOWN() AFX_ON_WM(WM_KEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() AFX_ON_WM(WM_KEYUP, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() AFX_ON_WM(WM_CHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnChar)
// Keys pressed with Alt, and F10. A handler that keeps them from the default procedure disables
// menu access by keyboard and Alt+F4.
#define ON_WM_SYSKEYDOWN() AFX_ON_WM(WM_SYSKEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_ON_WM(WM_SYSKEYUP, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_ON_WM(WM_SYSCHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysChar)
// The first argument is the id given to RegisterHotKey, followed by the modifiers and the virtual
// key taken from lParam.
#define ON_WM_HOTKEY() AFX_ON_WM(WM_HOTKEY, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnHotKey)
// The point is in client coordinates and goes negative while the mouse is captured and moves left
// of or above the window.
#define ON_WM_LBUTTONDOWN() AFX_ON_WM(WM_LBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ON_WM(WM_LBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonUp)
// Sent just to windows whose class has CS_DBLCLKS, in place of the second button-down message.
#define ON_WM_LBUTTONDBLCLK() AFX_ON_WM(WM_LBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_ON_WM(WM_RBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_ON_WM(WM_RBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_ON_WM(WM_RBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDblClk)
#define ON_WM_MOUSEMOVE() AFX_ON_WM(WM_MOUSEMOVE, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMouseMove)
// The point is in screen coordinates, unlike the other mouse handlers that take flags and a point.
// The distance comes in units of 120 per notch, and finer wheels send smaller steps that should be
// added up.
#define ON_WM_MOUSEWHEEL() AFX_ON_WM(WM_MOUSEWHEEL, AfxSig_bwsp, BOOL (CWnd::*)(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_MOUSEACTIVATE() AFX_ON_WM(WM_MOUSEACTIVATE, AfxSig_iWww, int (CWnd::*)(CWnd*, UINT, UINT), OnMouseActivate)
// Return TRUE after setting a cursor; otherwise the default procedure sets the class cursor and
// the change is lost.
#define ON_WM_SETCURSOR() AFX_ON_WM(WM_SETCURSOR, AfxSig_bWww, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
// The point is in screen coordinates. The returned HT code decides how the system treats the mouse
// there: HTCAPTION, for one, makes that spot drag the window.
#define ON_WM_NCHITTEST() AFX_ON_WM(WM_NCHITTEST, AfxSig_lp, LRESULT (CWnd::*)(CPoint), OnNcHitTest)
// Screen coordinates, or (-1, -1) when the menu was asked for by keyboard; then the handler has to
// choose a position itself.
#define ON_WM_CONTEXTMENU() AFX_ON_WM(WM_CONTEXTMENU, AfxSig_vWp, void (CWnd::*)(CWnd*, CPoint), OnContextMenu)
// Comes just before a pop-up menu is shown, the moment for AfxUpdateMenuCmdUI. The BOOL is true
// for the window menu, whose items are system commands.
#define ON_WM_INITMENUPOPUP() AFX_ON_WM(WM_INITMENUPOPUP, AfxSig_vMwb, void (CWnd::*)(CMenu*, UINT, BOOL), OnInitMenuPopup)
#define ON_WM_MENUSELECT() AFX_ON_WM(WM_MENUSELECT, AfxSig_vwwM, void (CWnd::*)(UINT, UINT, HMENU), OnMenuSelect)
#define ON_WM_SETTINGCHANGE() AFX_ON_WM(WM_SETTINGCHANGE, AfxSig_vws, void (CWnd::*)(UINT, LPCTSTR), OnSettingChange)
// WM_WININICHANGE and WM_SETTINGCHANGE are the same message number and bind the same handler here,
// so one of the two entries is enough.
#define ON_WM_WININICHANGE() AFX_ON_WM(WM_WININICHANGE, AfxSig_vws, void (CWnd::*)(UINT, LPCTSTR), OnSettingChange)
// Win32 sends a separate WM_CTLCOLORxxx message per kind of control; this single entry covers
// them, and the UINT says which kind is asking. The brush returned is not deleted by the system,
// so it must outlive the call.
#define ON_WM_CTLCOLOR() AFX_ON_WM(WM_CTLCOLOR, AfxSig_hDWw, HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), OnCtlColor)
// CWnd declares no CtlColor, so a class using this entry has to supply one, or the map does not
// compile. The same goes for the other reflected entries unless the control class already has the
// member, as CButton has DrawItem.
#define ON_WM_CTLCOLOR_REFLECT() AFX_ON_WM(WM_CTLCOLOR + WM_REFLECT_BASE, AfxSig_hDw, HBRUSH (CWnd::*)(CDC*, UINT), CtlColor)
// Belongs in the parent's map; the int is the control's id, or 0 when a menu item is being drawn.
#define ON_WM_DRAWITEM() AFX_ON_WM(WM_DRAWITEM, AfxSig_vOWNER_DRAW, void (CWnd::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)
#define ON_WM_MEASUREITEM() AFX_ON_WM(WM_MEASUREITEM, AfxSig_vOWNER_MEASURE, void (CWnd::*)(int, LPMEASUREITEMSTRUCT), OnMeasureItem)
#define ON_WM_DELETEITEM() AFX_ON_WM(WM_DELETEITEM, AfxSig_vOWNER_DELETE, void (CWnd::*)(int, LPDELETEITEMSTRUCT), OnDeleteItem)
// The result orders two items: negative when the first sorts before the second, zero when equal,
// positive when after it.
#define ON_WM_COMPAREITEM() AFX_ON_WM(WM_COMPAREITEM, AfxSig_iOWNER_COMPARE, int (CWnd::*)(int, LPCOMPAREITEMSTRUCT), OnCompareItem)
#define ON_WM_DRAWITEM_REFLECT() AFX_ON_WM(WM_DRAWITEM + WM_REFLECT_BASE, AfxSig_vDRAW, void (CWnd::*)(LPDRAWITEMSTRUCT), DrawItem)
#define ON_WM_MEASUREITEM_REFLECT() AFX_ON_WM(WM_MEASUREITEM + WM_REFLECT_BASE, AfxSig_vMEASURE, void (CWnd::*)(LPMEASUREITEMSTRUCT), MeasureItem)
#define ON_WM_DELETEITEM_REFLECT() AFX_ON_WM(WM_DELETEITEM + WM_REFLECT_BASE, AfxSig_vDELETE, void (CWnd::*)(LPDELETEITEMSTRUCT), DeleteItem)
#define ON_WM_COMPAREITEM_REFLECT() AFX_ON_WM(WM_COMPAREITEM + WM_REFLECT_BASE, AfxSig_iCOMPARE, int (CWnd::*)(LPCOMPAREITEMSTRUCT), CompareItem)
// The scroll bar argument stands for a separate scroll bar control; for the window's own bar the
// message carries no control handle. The position in the message has just 16 bits, so long ranges
// need GetScrollInfo.
#define ON_WM_HSCROLL() AFX_ON_WM(WM_HSCROLL, AfxSig_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() AFX_ON_WM(WM_VSCROLL, AfxSig_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)
// For a scroll bar control that handles its own scrolling; it needs no pointer to the bar, as it
// is the bar.
#define ON_WM_HSCROLL_REFLECT() AFX_ON_WM(WM_HSCROLL + WM_REFLECT_BASE, AfxSig_vww, void (CWnd::*)(UINT, UINT), HScroll)
#define ON_WM_VSCROLL_REFLECT() AFX_ON_WM(WM_VSCROLL + WM_REFLECT_BASE, AfxSig_vww, void (CWnd::*)(UINT, UINT), VScroll)
#define ON_WM_ACTIVATE() AFX_ON_WM(WM_ACTIVATE, AfxSig_vwWb, void (CWnd::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_ACTIVATEAPP() AFX_ON_WM(WM_ACTIVATEAPP, AfxSig_vbdw, void (CWnd::*)(BOOL, DWORD), OnActivateApp)
// The status is zero when ShowWindow caused the change, non-zero when it follows from the parent
// window.
#define ON_WM_SHOWWINDOW() AFX_ON_WM(WM_SHOWWINDOW, AfxSig_vbw, void (CWnd::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_GETDLGCODE() AFX_ON_WM(WM_GETDLGCODE, AfxSig_wv, UINT (CWnd::*)(), OnGetDlgCode)
// The system uses the four low bits of the id for itself, so compare nID & 0xFFF0 with the SC_
// constants. Commands that are not handled must go on to the default, or moving, sizing and
// closing stop working.
#define ON_WM_SYSCOMMAND() AFX_ON_WM(WM_SYSCOMMAND, AfxSig_vwl, void (CWnd::*)(UINT, LPARAM), OnSysCommand)
// The structure may be changed here before the move takes effect; in WM_WINDOWPOSCHANGED it just
// reports what happened. If that second message is kept from the default procedure, WM_SIZE and
// WM_MOVE are not sent.
#define ON_WM_WINDOWPOSCHANGING() AFX_ON_WM(WM_WINDOWPOSCHANGING, AfxSig_vPOS, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED() AFX_ON_WM(WM_WINDOWPOSCHANGED, AfxSig_vPOS, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanged)
// A window with a sizing frame can receive this before WM_NCCREATE, so the handler must not rely
// on anything set up in OnCreate.
#define ON_WM_GETMINMAXINFO() AFX_ON_WM(WM_GETMINMAXINFO, AfxSig_vMMI, void (CWnd::*)(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_CANCELMODE() AFX_ON_WM(WM_CANCELMODE, AfxSig_vv, void (CWnd::*)(), OnCancelMode)
#define ON_WM_TIMECHANGE() AFX_ON_WM(WM_TIMECHANGE, AfxSig_vv, void (CWnd::*)(), OnTimeChange)

// ---------------------------------------------------------------------------------------
// Command targets

class CCmdTarget : public CObject
{
    // Adds the run-time class information through which objects of these classes can be
    // recognized; each such class needs the matching implementation macro in a source file.
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget();
    virtual ~CCmdTarget();

    // Routes a command (nCode CN_COMMAND), a command update (CN_UPDATE_COMMAND_UI, pExtra the
    // CCmdUI), a control notification (nCode the code) or a WM_NOTIFY (nCode
    // MAKELONG(code, WM_NOTIFY), pExtra an AFX_NOTIFY) to this object's handler. With
    // pHandlerInfo only tells whether a handler exists.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The three calls belong together: each Begin needs its End, and Restore brings the wait
    // cursor back after something else, such as a message box, has changed it in between.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Works on the map it is handed and needs no object. A row fits when message and code agree
    // and nID lies within nID to nLastID of the row; rows made for a single id have both ends
    // equal.
    static const AFX_MSGMAP_ENTRY* PASCAL FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID);

protected:
    // The same two members that DECLARE_MESSAGE_MAP declares, written out at the root of the
    // classes with message maps. Derived maps link towards this one.
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The state of one user-interface item (a menu item or a control) asked for its state
// before it is shown.
class CCmdUI
{
public:
    CCmdUI();
    virtual ~CCmdUI() {}

    // Virtual so that a derived class can show the state in another kind of item. A call also
    // counts as the handler's decision, which keeps DoUpdate from enabling or disabling the item
    // by itself.
    virtual void Enable(BOOL bOn = TRUE);
    // 0 clears the mark and 1 sets it; for a three-state button 2 means undetermined.
    virtual void SetCheck(int nCheck = 1);
    // Marks the item as one choice of a group, with a bullet and not a check mark in a menu.
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    // For an update handler that wants other objects asked as well: it marks the request as not
    // yet answered although a handler ran.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks pTarget's update handler; without one (and when the handler did not enable or
    // disable the item), an item with bDisableIfNoHndler is enabled exactly when pTarget
    // has a command handler for it.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    // The command id looked up in the target's map; as one CCmdUI can serve a whole loop of items,
    // handlers should not keep a pointer to it.
    UINT m_nID;
    UINT m_nIndex;        // menu item index
    CMenu* m_pMenu;       // the menu, NULL when not a menu item
    CMenu* m_pSubMenu;    // the item's sub-menu (its m_nID is then the sub-menu's first id)
    CWnd* m_pOther;       // the control, NULL for menu items
    // Tells DoUpdate whether the handler has settled the enabled state. It must start as FALSE for
    // each item, or the automatic disabling is skipped for the next one.
    BOOL m_bEnableChanged;
    BOOL m_bContinueRouting;
    UINT m_nIndexMax;
    CMenu* m_pParentMenu;
};

// Runs the command update of every item of a pop-up menu against pTarget: the loop a
// window runs in its WM_INITMENUPOPUP. Items of id 0xF000 and above (system commands) and
// separators are left alone; sub-menus are updated by their first item's id.
void AFXAPI AfxUpdateMenuCmdUI(CCmdTarget* pTarget, CMenu* pPopupMenu, BOOL bDisableIfNoHndler = TRUE);

// ---------------------------------------------------------------------------------------
// GDI objects

class CGdiObject : public CObject
{
    DECLARE_DYNAMIC(CGdiObject)
public:
    // An object without a GDI handle. One of the Create, Load or Attach calls supplies it later
    // and reports failure, which a constructor cannot return.
    CGdiObject() : m_hObject(NULL) {}
    virtual ~CGdiObject();

    HGDIOBJ m_hObject;
    operator HGDIOBJ() const { return m_hObject; }
    // Wrappers in this header use this for objects they get as pointers, while members working on
    // themselves read m_hObject directly.
    HGDIOBJ GetSafeHandle() const;

    // Looks for the object already tied to the handle and otherwise supplies a temporary wrapper.
    // The wrapper does not own the handle and goes away at idle time, so use the pointer at once
    // and do not store it.
    static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);
    static void PASCAL DeleteTempMap();
    // Ties the handle to this object. The Create functions pass the API's result straight in, so a
    // failed creation arrives as a null handle and the BOOL of Attach is what the caller sees.
    // Attach to an object that is still empty; an earlier handle would lose its owner.
    BOOL Attach(HGDIOBJ hObject);
    // Gives the handle back and leaves the object empty; from then on the caller has to delete the
    // GDI object.
    HGDIOBJ Detach();

    // Fails while the object is still selected into a device context, so select the previous
    // object back first.
    BOOL DeleteObject();
    // Returns the number of bytes written, or 0 on failure. The structure has to fit the kind of
    // object, as the typed Get functions in the derived classes make sure.
    int GetObject(int nCount, LPVOID lpObject) const { return ::GetObject(m_hObject, nCount, lpObject); }
    UINT GetObjectType() const { return (UINT)::GetObjectType(m_hObject); }
    // Stock objects belong to the system and are shared; deleting one is not needed and has no
    // effect.
    BOOL CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }
    BOOL UnrealizeObject() { return ::UnrealizeObject(m_hObject); }
    // Compares handles, not looks: two pens created with the same style and colour are different,
    // while two objects without a handle are equal.
    BOOL operator==(const CGdiObject& obj) const { return obj.m_hObject == m_hObject; }
    BOOL operator!=(const CGdiObject& obj) const { return obj.m_hObject != m_hObject; }
};

class CPen : public CGdiObject
{
    DECLARE_DYNAMIC(CPen)
public:
    static CPen* PASCAL FromHandle(HPEN hPen);

    CPen() {}
    // Creates the pen right away; the two-step form with CreatePen lets the caller test the
    // result.
    CPen(int nPenStyle, int nWidth, COLORREF crColor);
    CPen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount = 0, const DWORD* lpStyle = NULL);
    // Width 0 gives a line one pixel wide at whatever mapping mode or scale. Dashed and dotted
    // styles work just with a width of at most one pixel; wider ones come out solid.
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
    // The extended form for geometric and cosmetic pens. lpStyle holds dash and gap lengths and is
    // used with PS_USERSTYLE alone; in other cases leave the count at 0 and the pointer NULL.
    BOOL CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount = 0, const DWORD* lpStyle = NULL)
    {
        return Attach(::ExtCreatePen(nPenStyle, nWidth, pLogBrush, nStyleCount, lpStyle));
    }
    BOOL CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }
    operator HPEN() const { return (HPEN)m_hObject; }
    int GetLogPen(LOGPEN* pLogPen) { return ::GetObject(m_hObject, sizeof(LOGPEN), pLogPen); }
    int GetExtLogPen(EXTLOGPEN* pLogPen) { return ::GetObject(m_hObject, sizeof(EXTLOGPEN), pLogPen); }
};

class CBrush : public CGdiObject
{
    DECLARE_DYNAMIC(CBrush)
public:
    static CBrush* PASCAL FromHandle(HBRUSH hBrush);

    CBrush() {}
    // Explicit because a COLORREF is a plain number, which could otherwise turn into a brush
    // unnoticed in a call that expects one.
    explicit CBrush(COLORREF crColor);
    CBrush(int nIndex, COLORREF crColor);
    explicit CBrush(CBitmap* pBitmap);

    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
    BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush) { return Attach(::CreateBrushIndirect(lpLogBrush)); }
    // Defined outside the class because CBitmap is just a declared name at this point and its
    // handle cannot be read yet.
    BOOL CreatePatternBrush(CBitmap* pBitmap);
    // The memory has to hold the bitmap header, colour table and pixels in one piece. nUsage says
    // whether the table holds colours or palette indexes.
    BOOL CreateDIBPatternBrush(const void* lpPackedDIB, UINT nUsage) { return Attach(::CreateDIBPatternBrushPt(lpPackedDIB, nUsage)); }
    // This brush is owned and cached by the system, so it does not have to be destroyed by the
    // program.
    BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
    operator HBRUSH() const { return (HBRUSH)m_hObject; }
    int GetLogBrush(LOGBRUSH* pLogBrush) { return ::GetObject(m_hObject, sizeof(LOGBRUSH), pLogBrush); }
};

class CFont : public CGdiObject
{
    DECLARE_DYNAMIC(CFont)
public:
    static CFont* PASCAL FromHandle(HFONT hFont);

    CFont() {}
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirect(lpLogFont)); }
    // A negative nHeight asks for that character height, a positive one for the cell height
    // including internal leading. The same number therefore gives a larger font when negative.
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename)
    {
        return Attach(::CreateFont(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline,
                                   cStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality,
                                   nPitchAndFamily, lpszFacename));
    }
    // Point size in tenths of a point, for the given DC (the screen when NULL).
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = NULL);
    // As in CreatePointFont the size is in tenths of a point, here taken from lfHeight: 90 means 9
    // points, which is 90 * 96 / 720 = 12 pixels at 96 dots per inch.
    BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = NULL);
    operator HFONT() const { return (HFONT)m_hObject; }
    int GetLogFont(LOGFONT* pLogFont) { return ::GetObject(m_hObject, sizeof(LOGFONT), pLogFont); }
};

class CBitmap : public CGdiObject
{
    DECLARE_DYNAMIC(CBitmap)
public:
    static CBitmap* PASCAL FromHandle(HBITMAP hBitmap);

    CBitmap() {}
    BOOL LoadBitmap(LPCTSTR lpszResourceName);
    // MAKEINTRESOURCE packs the number into a string pointer, which the resource functions
    // recognize by its zero high part; it must not be read as text.
    BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
    // The NULL instance selects the system's predefined bitmaps, not the program's resources.
    BOOL LoadOEMBitmap(UINT nIDBitmap) { return Attach(::LoadBitmap(NULL, MAKEINTRESOURCE(nIDBitmap))); }
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
    {
        return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
    }
    BOOL CreateBitmapIndirect(LPBITMAP lpBitmap) { return Attach(::CreateBitmapIndirect(lpBitmap)); }
    // Pass the window or screen DC here. A fresh memory DC holds a monochrome bitmap, and a bitmap
    // made to match it would be monochrome too.
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    BOOL CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight);
    operator HBITMAP() const { return (HBITMAP)m_hObject; }
    int GetBitmap(BITMAP* pBitMap) { return ::GetObject(m_hObject, sizeof(BITMAP), pBitMap); }
    // The count is in bytes and the data in the format of the device bitmap, with scan lines
    // padded to 16 bits.
    DWORD SetBitmapBits(DWORD dwCount, const void* lpBits) { return ::SetBitmapBits((HBITMAP)m_hObject, dwCount, lpBits); }
    DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const { return ::GetBitmapBits((HBITMAP)m_hObject, dwCount, lpBits); }
    // Stores a preferred size in units of 0.1 millimetre for others to read back. It changes
    // neither the pixel size nor how the bitmap is drawn.
    CSize SetBitmapDimension(int nWidth, int nHeight);
    CSize GetBitmapDimension() const;
};

class CRgn : public CGdiObject
{
    DECLARE_DYNAMIC(CRgn)
public:
    static CRgn* PASCAL FromHandle(HRGN hRgn);

    CRgn() {}
    operator HRGN() const { return (HRGN)m_hObject; }

    // As with rectangles, the right and bottom edges are outside the region: (0, 0, 10, 10) covers
    // the pixels 0 to 9.
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
    BOOL CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
    BOOL CreateEllipticRgnIndirect(LPCRECT lpRect) { return Attach(::CreateEllipticRgnIndirect(lpRect)); }
    // nMode, ALTERNATE or WINDING, decides which inner areas of a self-crossing outline belong to
    // the region. The outline is closed automatically.
    BOOL CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode) { return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode)); }
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) { return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3)); }
    // Changes the existing region in place, which is cheaper than creating a new one but needs a
    // region to be attached.
    void SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn((HRGN)m_hObject, x1, y1, x2, y2); }
    void SetRectRgn(LPCRECT lpRect) { ::SetRectRgn((HRGN)m_hObject, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    // The result replaces the region of this object, so it must already have one; an empty one
    // from CreateRectRgn(0, 0, 0, 0) will do. It may also be one of the sources. The return value
    // tells whether the outcome is empty, a rectangle, complex or an error.
    int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode)
    {
        return ::CombineRgn((HRGN)m_hObject, (HRGN)pRgn1->GetSafeHandle(), (HRGN)pRgn2->GetSafeHandle(), nCombineMode);
    }
    // Replaces the contents of this object's existing region; the handle stays the same. RGN_COPY
    // uses one source, so the second is NULL.
    int CopyRgn(const CRgn* pRgnSrc) { return ::CombineRgn((HRGN)m_hObject, (HRGN)pRgnSrc->GetSafeHandle(), NULL, RGN_COPY); }
    BOOL EqualRgn(const CRgn* pRgn) const { return ::EqualRgn((HRGN)m_hObject, (HRGN)pRgn->GetSafeHandle()); }
    int OffsetRgn(int x, int y) { return ::OffsetRgn((HRGN)m_hObject, x, y); }
    int OffsetRgn(POINT point) { return ::OffsetRgn((HRGN)m_hObject, point.x, point.y); }
    int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox((HRGN)m_hObject, lpRect); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
    BOOL PtInRegion(POINT point) const { return ::PtInRegion((HRGN)m_hObject, point.x, point.y); }
    BOOL RectInRegion(LPCRECT lpRect) const { return ::RectInRegion((HRGN)m_hObject, lpRect); }
};

// ---------------------------------------------------------------------------------------
// Device contexts

class CDC : public CObject
{
    DECLARE_DYNAMIC(CDC)
public:
    CDC();
    virtual ~CDC();

    // The context that drawing goes to. It is public and convertible, so a CDC can be passed to
    // plain GDI functions.
    HDC m_hDC;
    // A second handle meant for queries. The inline functions of this class use m_hDC for both
    // drawing and queries, so setting this one does not redirect them.
    HDC m_hAttribDC;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const;
    CWnd* GetWindow() const;

    static CDC* PASCAL FromHandle(HDC hDC);
    static void PASCAL DeleteTempMap();
    BOOL Attach(HDC hDC);
    // Virtual so that a derived class can take part in giving up the handle. Afterwards the caller
    // has to release or delete the context in the way it was obtained.
    virtual HDC Detach();

    BOOL CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData);
    // An information context answers questions about the device but cannot be drawn on; it costs
    // less than a full context.
    BOOL CreateIC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData);
    // The new memory context starts with a bitmap of one monochrome pixel. Select a bitmap of the
    // needed size before drawing, and select the old one back before deleting either.
    BOOL CreateCompatibleDC(CDC* pDC);
    // For contexts made by the Create functions. One obtained from GetDC or GetWindowDC goes back
    // through ReleaseDC instead.
    BOOL DeleteDC();

    // Returns a level to hand to RestoreDC, 0 on failure. The saved state includes the selected
    // objects, colours, modes, origins and clipping.
    int SaveDC() { return ::SaveDC(m_hDC); }
    // Restoring a level also drops the levels saved after it; -1 stands for the most recent one.
    BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }

    // Selection: the previously selected object (a temporary wrapper when it is not one of
    // the program's own objects).
    CGdiObject* SelectStockObject(int nIndex);
    // Keep the returned object and select it back before the new one is deleted or goes out of
    // scope. As it may be a temporary wrapper, this has to happen within the same message.
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    // Works on memory contexts alone, and a bitmap can be selected into one context at a time.
    CBitmap* SelectObject(CBitmap* pBitmap);
    CGdiObject* SelectObject(CGdiObject* pObject);
    // Unlike the other overloads this returns the kind of clipping region, not the previous
    // object. GDI copies the region, so pRgn may be deleted straight afterwards.
    int SelectObject(CRgn* pRgn);
    // Takes and returns raw handles, so no temporary wrapper is made for the previous object.
    HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }

    CPen* GetCurrentPen() const { return CPen::FromHandle((HPEN)::GetCurrentObject(m_hDC, OBJ_PEN)); }
    CBrush* GetCurrentBrush() const { return CBrush::FromHandle((HBRUSH)::GetCurrentObject(m_hDC, OBJ_BRUSH)); }
    CFont* GetCurrentFont() const { return CFont::FromHandle((HFONT)::GetCurrentObject(m_hDC, OBJ_FONT)); }
    CBitmap* GetCurrentBitmap() const { return CBitmap::FromHandle((HBITMAP)::GetCurrentObject(m_hDC, OBJ_BITMAP)); }

    // Colours and modes
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    // Used for the gaps in opaque text and dashed lines and for converting to and from monochrome
    // bitmaps, not just for text. FillSolidRect changes it as well.
    COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    // TRANSPARENT leaves the surface behind text visible, OPAQUE fills it with the background
    // colour.
    int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
    UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
    // With TA_UPDATECP the text functions ignore their x and y and write at the current position,
    // moving it on.
    UINT SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
    int GetROP2() const { return ::GetROP2(m_hDC); }
    int SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
    int GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
    // After choosing HALFTONE the brush origin has to be set again, otherwise patterns are
    // misaligned.
    int SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
    int GetPolyFillMode() const { return ::GetPolyFillMode(m_hDC); }
    int SetPolyFillMode(int nPolyFillMode) { return ::SetPolyFillMode(m_hDC, nPolyFillMode); }
    COLORREF GetNearestColor(COLORREF crColor) const { return ::GetNearestColor(m_hDC, crColor); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    int SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
    // Takes effect for brushes selected afterwards. Setting it to a window's position lets a
    // pattern run on without a seam between neighbouring windows.
    CPoint SetBrushOrg(int x, int y);
    CPoint SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }
    CPoint GetBrushOrg() const;

    // Coordinates
    CPoint GetViewportOrg() const;
    // Returns the previous origin, so a caller can shift drawing for a child area and put the old
    // origin back.
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    CPoint OffsetViewportOrg(int nWidth, int nHeight);
    CPoint GetWindowOrg() const;
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    CPoint OffsetWindowOrg(int nWidth, int nHeight);
    void LPtoDP(LPPOINT lpPoints, int nCount = 1) const { ::LPtoDP(m_hDC, lpPoints, nCount); }
    // Treats the RECT as two points, its corners, and converts them in place. In a mapping mode
    // whose y axis points upward the result may need NormalizeRect.
    void LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hDC, (LPPOINT)lpRect, 2); }
    void DPtoLP(LPPOINT lpPoints, int nCount = 1) const { ::DPtoLP(m_hDC, lpPoints, nCount); }
    void DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hDC, (LPPOINT)lpRect, 2); }

    // Clipping
    int GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
    // A NULL region removes the clipping. GDI works with a copy, so the caller keeps the region
    // and may change or delete it. Its coordinates are device units, not logical ones.
    int SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, pRgn != NULL ? (HRGN)pRgn->m_hObject : NULL); }
    // Combines with the clipping already set, as nMode says. A NULL region is accepted with
    // RGN_COPY alone, where it removes the clipping.
    int SelectClipRgn(CRgn* pRgn, int nMode) { return ::ExtSelectClipRgn(m_hDC, pRgn != NULL ? (HRGN)pRgn->m_hObject : NULL, nMode); }
    // Can just make the clipping smaller; enclose it in SaveDC and RestoreDC to get the former
    // area back.
    int IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
    int IntersectClipRect(LPCRECT lpRect) { return ::IntersectClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    int ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
    int ExcludeClipRect(LPCRECT lpRect) { return ::ExcludeClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    int OffsetClipRgn(int x, int y) { return ::OffsetClipRgn(m_hDC, x, y); }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
    // A quick test for skipping drawing work: it is non-zero when some part of the rectangle lies
    // inside the clipping region.
    BOOL RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }

    // Lines and shapes
    CPoint GetCurrentPosition() const;
    // Returns the position before the move, which is where the next LineTo would have started.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    // Draws from the current position up to but not including the end point, which becomes the new
    // position. Joined lines therefore do not paint a shared pixel twice, and the very last pixel
    // has to be set separately if wanted.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT point) { return ::LineTo(m_hDC, point.x, point.y); }
    // Neither uses nor changes the current position and leaves the outline open; Polygon closes
    // and fills it.
    BOOL Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
    BOOL Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
    // The points of the polygons follow one another in one array, and lpPolyCounts gives how many
    // belong to each. Counts of 4 and 3 need 7 points and an nCount of 2.
    BOOL PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount) { return ::PolyPolygon(m_hDC, lpPoints, lpPolyCounts, nCount); }
    // Outlines with the current pen and fills with the current brush; select NULL_BRUSH for a mere
    // frame. Right and bottom are excluded: (0, 0, 10, 10) paints the pixels 0 to 9.
    BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
    BOOL Rectangle(LPCRECT lpRect) { return ::Rectangle(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) { return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3); }
    BOOL RoundRect(LPCRECT lpRect, POINT point) { return ::RoundRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, point.x, point.y); }
    BOOL Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
    BOOL Ellipse(LPCRECT lpRect) { return ::Ellipse(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    // The first four values bound the full ellipse, the last two points set the rays where the arc
    // starts and ends. It is drawn counterclockwise unless the direction was changed.
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) { return ::Arc(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4); }
    BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) { return ::Pie(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4); }
    BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) { return ::Chord(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4); }

    // Fills and frames
    void FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, (HBRUSH)pBrush->GetSafeHandle()); }
    // The border is one logical unit wide and drawn with the brush, so the current pen plays no
    // part.
    void FrameRect(LPCRECT lpRect, CBrush* pBrush) { ::FrameRect(m_hDC, lpRect, (HBRUSH)pBrush->GetSafeHandle()); }
    // Inverting the same rectangle twice restores the original pixels.
    void InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
    // Leaves the DC's background colour at clr, as the opaque text fill it uses does.
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    // Takes width and height, where the overload above takes edges. Like that one it leaves the
    // background colour changed.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    // The first colour is for the left and top sides, the second for right and bottom; swapping
    // them turns a raised look into a sunken one.
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    // With BF_ADJUST the rectangle is reduced to the area inside the edge, which is why lpRect is
    // not const.
    BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }
    // Drawn by inverting, so a second call with the same rectangle removes it. Erase it before
    // scrolling or redrawing underneath, or traces remain.
    void DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
    BOOL DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState) { return ::DrawFrameControl(m_hDC, lpRect, nType, nState); }
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush) { return ::FillRgn(m_hDC, (HRGN)pRgn->GetSafeHandle(), (HBRUSH)pBrush->GetSafeHandle()); }
    BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight)
    {
        return ::FrameRgn(m_hDC, (HRGN)pRgn->GetSafeHandle(), (HBRUSH)pBrush->GetSafeHandle(), nWidth, nHeight);
    }
    BOOL PaintRgn(CRgn* pRgn) { return ::PaintRgn(m_hDC, (HRGN)pRgn->GetSafeHandle()); }
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
    BOOL DrawIcon(POINT point, HICON hIcon) { return ::DrawIcon(m_hDC, point.x, point.y, hIcon); }
    // dwMode decides what pMesh points to: GRADIENT_RECT entries for the two rectangle modes,
    // GRADIENT_TRIANGLE entries for triangles. Vertex colours have 16 bits per channel, so full
    // red is 0xFF00 and not 0xFF.
    BOOL GradientFill(TRIVERTEX* pVertices, ULONG nVertices, void* pMesh, ULONG nMeshElements, DWORD dwMode)
    {
        return ::GradientFill(m_hDC, pVertices, nVertices, pMesh, nMeshElements, dwMode);
    }

    // Bitmaps
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) { return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop); }
    // The source has to be another wrapper holding a context, often a memory DC with a bitmap
    // selected; the raster operation says how the pixels are combined.
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop);
    // For AC_SRC_ALPHA the source needs 32 bits per pixel with colours already multiplied by their
    // alpha: half-transparent pure red is stored as alpha 128 and red 128.
    BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend);
    // Pixels of exactly clrTransparent are left out, so a source with smoothed edges shows a
    // fringe of mixed colours.
    BOOL TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                        int nSrcWidth, int nSrcHeight, UINT clrTransparent);
    // Yields CLR_INVALID for a point outside the clipping region; compare with that before using
    // it as a colour.
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT point) const { return ::GetPixel(m_hDC, point.x, point.y); }
    COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
    COLORREF SetPixel(POINT point, COLORREF crColor) { return ::SetPixel(m_hDC, point.x, point.y, crColor); }
    // Does not report the colour actually set, which makes it faster than SetPixel.
    BOOL SetPixelV(int x, int y, COLORREF crColor) { return ::SetPixelV(m_hDC, x, y, crColor); }

    // Text
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount) { return ::TextOut(m_hDC, x, y, lpszString, nCount); }
    // Passes the length along, so the text is not scanned for its end and embedded null characters
    // do not cut it short.
    BOOL TextOut(int x, int y, const CString& str) { return ::TextOut(m_hDC, x, y, str, str.GetLength()); }
    // The rectangle can serve for clipping, for filling or for both, as nOptions says. lpDxWidths
    // gives the distance from one character to the next and may be NULL for the font's own
    // spacing.
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount, LPINT lpDxWidths)
    {
        return ::ExtTextOut(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
    }
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths)
    {
        return ::ExtTextOut(m_hDC, x, y, nOptions, lpRect, str, str.GetLength(), lpDxWidths);
    }
    // nCount may be -1 for text ended by a null. With DT_CALCRECT nothing is drawn and lpRect is
    // adjusted to the size the text needs, so measure first and draw with a second call.
    int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) { return ::DrawText(m_hDC, lpszString, nCount, lpRect, nFormat); }
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat) { return ::DrawText(m_hDC, str, str.GetLength(), lpRect, nFormat); }
    // The text is not const because DT_MODIFYSTRING lets the function write the shortened text
    // back; the buffer then needs room for four characters more than the string.
    int DrawTextEx(LPTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat, LPDRAWTEXTPARAMS lpDTParams)
    {
        return ::DrawTextEx(m_hDC, lpszString, nCount, lpRect, nFormat, lpDTParams);
    }
    // The size depends on the font selected at the time of the call, so select it first. Line
    // breaks are not interpreted.
    CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
    // The same as GetTextExtent here, since output and attribute queries go to one context.
    CSize GetOutputTextExtent(LPCTSTR lpszString, int nCount) const { return GetTextExtent(lpszString, nCount); }
    CSize GetOutputTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetrics(m_hDC, lpMetrics); }
    BOOL GetOutputTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetrics(m_hDC, lpMetrics); }
    int GetTextFace(int nCount, LPTSTR lpszFacename) const { return ::GetTextFace(m_hDC, nCount, lpszFacename); }
    int GetTextFace(CString& rString) const;
    int SetTextCharacterExtra(int nCharExtra) { return ::SetTextCharacterExtra(m_hDC, nCharExtra); }
    // Fills one int per character, both ends included: from 'a' to 'z' the buffer needs 26.
    BOOL GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const { return ::GetCharWidth32(m_hDC, nFirstChar, nLastChar, lpBuffer); }
};

// Brackets the painting of one WM_PAINT message: BeginPaint on construction, EndPaint on
// destruction. Use it in a paint handler alone, as a local variable, so that the update region is
// validated on each way out.
class CPaintDC : public CDC
{
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* pWnd);
    virtual ~CPaintDC();

    // Filled by BeginPaint. rcPaint is the part that needs drawing, in client coordinates, and can
    // be used to skip the rest.
    PAINTSTRUCT m_ps;
protected:
    // Kept because ending the paint needs the window as well as the context.
    HWND m_hWnd;
};

// Draws on the client area outside WM_PAINT for as long as the object lives. It validates nothing,
// so whatever is drawn has to be repeated by the paint handler when the window is uncovered.
class CClientDC : public CDC
{
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd);
    virtual ~CClientDC();
protected:
    // Remembered so that the context can be released to the window it came from.
    HWND m_hWnd;
};

// Covers the whole window with its frame and caption, so (0, 0) is the window's corner and not
// that of the client area.
class CWindowDC : public CDC
{
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* pWnd);
    virtual ~CWindowDC();
protected:
    HWND m_hWnd;
};

// ---------------------------------------------------------------------------------------
// Menus

class CMenu : public CObject
{
    DECLARE_DYNAMIC(CMenu)
public:
    CMenu() : m_hMenu(NULL) {}
    virtual ~CMenu();

    HMENU m_hMenu;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const;
    BOOL operator==(const CMenu& menu) const { return menu.m_hMenu == m_hMenu; }
    BOOL operator!=(const CMenu& menu) const { return menu.m_hMenu != m_hMenu; }

    static CMenu* PASCAL FromHandle(HMENU hMenu);
    // Answers just for menus that belong to a lasting CMenu object and makes no temporary wrapper,
    // so it can be used to ask whether one exists.
    static CMenu* PASCAL FromHandlePermanent(HMENU hMenu);
    static void PASCAL DeleteTempMap();
    BOOL Attach(HMENU hMenu);
    // Gives up the handle without destroying the menu. Needed once another menu or a window has
    // taken it over, since that one then destroys it.
    HMENU Detach();

    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    // A menu that is neither assigned to a window nor added to another menu has to be destroyed by
    // the program.
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL LoadMenu(LPCTSTR lpszResourceName);
    BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }
    BOOL LoadMenuIndirect(const void* lpMenuTemplate) { return Attach(::LoadMenuIndirect(lpMenuTemplate)); }
    // Destroys the sub-menus along with the menu, so wrappers of theirs hold dead handles
    // afterwards.
    BOOL DestroyMenu();

    // The flags give the other two arguments their meaning: with MF_POPUP the id is the handle of
    // a sub-menu, with MF_SEPARATOR both are ignored, with MF_OWNERDRAW the text is a value of the
    // program's own.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL) { return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem); }
    // With MF_BITMAP the string argument carries the bitmap handle, hence the cast. The menu does
    // not own the bitmap, which has to live as long as the item.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp) { return ::AppendMenu(m_hMenu, nFlags | MF_BITMAP, nIDNewItem, (LPCTSTR)pBmp->GetSafeHandle()); }
    // The new item goes in front of nPosition, which is a command id or, with MF_BYPOSITION, an
    // index from 0. Position -1 by index appends.
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL)
    {
        return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    // Replaces the item as a whole: state such as a check mark has to be given again in nFlags,
    // and a sub-menu the item had is destroyed.
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL)
    {
        return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    // Takes a sub-menu out without destroying it, so it can be used again; DeleteMenu below
    // destroys it with the item.
    BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
    BOOL DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
    // Returns the former state, or 0xFFFFFFFF when there is no such item.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable) { return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable); }
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return (UINT)::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
    // Marks one item with a bullet and clears the others from nIDFirst to nIDLast in one step; the
    // three values are ids or positions, as nFlags says.
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags)
    {
        return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
    }
    BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }
    UINT GetDefaultItem(UINT gmdiFlags, BOOL fByPos = FALSE) { return ::GetMenuDefaultItem(m_hMenu, fByPos, gmdiFlags); }
    // An invalid menu makes the API return -1, which becomes 0xFFFFFFFF through the cast.
    UINT GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
    // Gives 0xFFFFFFFF for an item that opens a sub-menu and 0 for a separator, so neither can be
    // taken for a command.
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
    // For an item with a sub-menu the low byte holds the flags and the high byte the number of
    // items. The result is 0xFFFFFFFF if the item does not exist.
    UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
    int GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const { return ::GetMenuString(m_hMenu, nIDItem, lpString, nMaxCount, nFlags); }
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    // The caller has to set cbSize and fMask first; the mask says which fields are filled in. Note
    // that fByPos comes last here, not before the structure.
    BOOL GetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos = FALSE) { return ::GetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo); }
    BOOL SetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos = FALSE) { return ::SetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo); }
    CMenu* GetSubMenu(int nPos) const;
    // x and y are screen coordinates. The call returns when the menu is closed; the choice reaches
    // pWnd as WM_COMMAND, or comes back as the result with TPM_RETURNCMD.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = NULL);

    // For items with MF_OWNERDRAW: MeasureItem gives the size before the menu first shows,
    // DrawItem then paints the item in the state it is given.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
};

// ---------------------------------------------------------------------------------------
// Windows

struct CCreateContext;

// A C++ object for one window handle. Messages run from AfxWndProc through WindowProc and OnWndMsg
// to the handlers in the map, and what no handler takes goes to DefWindowProc and thus to
// m_pfnSuper. Object and window have separate lifetimes: the object exists before the window is
// created and after it is destroyed.
class CWnd : public CCmdTarget
{
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    virtual ~CWnd();

    // NULL until the window is created or attached and after it is gone. The inline members pass
    // it on unchecked, and some API functions give a NULL window a meaning of its own: SetTimer
    // then makes a timer without a window.
    HWND m_hWnd;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const;
    // Compares the handles, so a temporary wrapper and the permanent object of one window are
    // equal although their addresses differ.
    BOOL operator==(const CWnd& wnd) const { return wnd.m_hWnd == m_hWnd; }
    BOOL operator!=(const CWnd& wnd) const { return wnd.m_hWnd != m_hWnd; }

    // Insert-after values for SetWindowPos.
    static const CWnd wndTop;
    // These objects stand for Win32's special insert-after values and not for windows; pass their
    // address to SetWindowPos and nothing else.
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // The handle map: one CWnd per window of this process (guarded, other threads post to
    // windows). FromHandle gives a temporary CWnd, freed at idle time, for foreign windows.
    static CWnd* PASCAL FromHandle(HWND hWnd);
    // Returns just objects that were created, attached or subclassed by the program and makes no
    // temporary one, so it can tell the framework's own windows from foreign ones.
    static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
    static void PASCAL DeleteTempMap();
    // Ties an existing window to this object in the map without diverting its messages; for the
    // message map to see them, SubclassWindow is needed.
    BOOL Attach(HWND hWndNew);
    // Separates object and window without destroying the window, for instance before a local CWnd
    // object goes out of scope.
    HWND Detach();
    // Attaches the window and puts AfxWndProc in place of its procedure, which is kept in
    // m_pfnSuper for the default handling. Messages sent before this, WM_CREATE among them, have
    // already passed.
    BOOL SubclassWindow(HWND hWnd);
    // Looks the control up by id in the parent and subclasses it, the usual way to give a control
    // from a dialog template a class of its own in OnInitDialog.
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    // Puts the window's own procedure back before letting go of the handle, so messages no longer
    // reach this object.
    HWND UnsubclassWindow();

    // Creation. Create makes a child window (WS_CHILD is added unless WS_POPUP is asked
    // for); a NULL class is the framework's default one. For windows that are not children a
    // control id that is not a menu is dropped, as the device ignores it. The window is
    // attached and subclassed before its first message, so WM_NCCREATE and WM_CREATE reach
    // the message map.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = NULL);
    // One argument serves two purposes, as in Win32: the control id for a child window, a menu
    // handle for other windows.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                          int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                          LPVOID lpParam = NULL);
    // Takes a rectangle by its edges where the overload above takes width and height; nID is a
    // control id, so this is the form for child windows.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = NULL);
    virtual BOOL DestroyWindow();

    // The chance to change class, style or position before the window exists; FALSE cancels the
    // creation. There is no handle yet, so nothing here may use m_hWnd.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Called when the handle is already attached but before the procedure is exchanged. As it also
    // runs for windows made from a dialog template, it suits set-up that must not depend on
    // OnCreate.
    virtual void PreSubclassWindow();
    // The last call for a window, after its handle has been given up. An object made with new may
    // delete itself here, provided that nothing touches it afterwards.
    virtual void PostNcDestroy();

    // Message handling
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The search in the message map. TRUE means that a handler ran and *pResult is the answer;
    // FALSE sends the message on to the default procedure.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The low word of wParam is the id and the high word the notification code; lParam is the
    // control's handle, or 0 for menus and accelerators. TRUE ends the processing.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // The notification's sender and code are in the NMHDR that lParam points to, which stays valid
    // just for the duration of the call.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The child's side of reflection: called on the control with a message its parent received.
    // TRUE means that the control dealt with it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pLResult);
    // Sees a queued message before it is translated and dispatched; TRUE swallows it. Sent
    // messages do not pass through here.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Passes on the message being handled with the arguments it came with, so changes a handler
    // made to its own parameters have no effect on the default processing.
    LRESULT Default();

    // Reflection of child notifications to the child's own handlers.
    static BOOL PASCAL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = NULL);
    // Called on the child with the message its parent is handling at the moment, so it makes sense
    // just during that handling.
    BOOL SendChildNotifyLastMsg(LRESULT* pResult = NULL);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // Offers pMsg to PreTranslateMessage of the target window and each parent in turn, up
    // to and including hWndStop; TRUE when one of them consumed it.
    static BOOL PASCAL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
    BOOL PreTranslateInput(LPMSG lpMsg);

    // Modal loops (used by CDialog::DoModal)
    int RunModalLoop(DWORD dwFlags = 0);
    // Asked by the loop between messages; the loop goes on until this is FALSE, so an override can
    // end it on a condition of its own.
    virtual BOOL ContinueModal();
    // nResult is what RunModalLoop returns. The loop has to notice the change, so the call does
    // not leave it at once.
    virtual void EndModalLoop(int nResult);

    // Messages
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendMessage(m_hWnd, message, wParam, lParam); }
    // Returns before the message is handled, so a pointer in the arguments has to outlive the
    // caller, and no result comes back. May be used from other threads.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::PostMessage(m_hWnd, message, wParam, lParam); }
    // Waits for the result when the window belongs to the calling thread and returns at once
    // otherwise, so a hanging foreign window cannot block the caller.
    BOOL SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const { return ::SendNotifyMessage(m_hWnd, message, wParam, lParam); }
    // bDeep includes children of children; bOnlyPerm limits the sending to windows with a
    // permanent object, which avoids wrappers for foreign ones.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE, BOOL bOnlyPerm = FALSE);

    // Styles
    DWORD GetStyle() const { return (DWORD)::GetWindowLong(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLong(m_hWnd, GWL_EXSTYLE); }
    // Forwards to the static form, which also serves windows known by handle alone.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0) { return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags); }
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0) { return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags); }
    // Windows caches frame styles, so a changed border or caption shows after a SetWindowPos with
    // SWP_FRAMECHANGED; nFlags is meant for such flags.
    static BOOL PASCAL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
    static BOOL PASCAL ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);

    // Text and font
    void SetWindowText(LPCTSTR lpszString) { ::SetWindowText(m_hWnd, lpszString); }
    // nMaxCount includes the terminating null; longer text is cut. The CString form below needs no
    // buffer size.
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const { return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount); }
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
    // The window uses the font without taking ownership, so the CFont has to live at least as long
    // as the window shows it.
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;
    // Returns the former icon. The BOOL doubles as the message's type: TRUE is 1, ICON_BIG, and
    // FALSE is 0, ICON_SMALL. The window does not own the icon.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon) { return (HICON)::SendMessage(m_hWnd, WM_SETICON, bBigIcon, (LPARAM)hIcon); }
    HICON GetIcon(BOOL bBigIcon) const { return (HICON)::SendMessage(m_hWnd, WM_GETICON, bBigIcon, 0); }

    // Size and position
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) { ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint); }
    // Turns edges into the width and height that the API expects. For a child the position is
    // relative to the parent's client area, for other windows to the screen.
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE)
    {
        ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
    }
    // The z-order and the position can be changed in one step; leave either alone with
    // SWP_NOZORDER, SWP_NOMOVE or SWP_NOSIZE.
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    // Screen coordinates. To place a child by them, convert with the parent's ScreenToClient
    // first.
    void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
    // Left and top come back as 0, so right and bottom are the client width and height.
    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
    void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
    void ScreenToClient(LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const { ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), lpPoint, nCount); }
    // Treats the RECT as two points in one call, which lets Windows keep left and right in order
    // for mirrored windows; converting the corners one by one would not.
    void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const { ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), (LPPOINT)lpRect, 2); }
    void CenterWindow(CWnd* pAlternateOwner = NULL);
    // Win32 refuses the structure unless length is set, so it is filled in for the caller here.
    // SetWindowPlacement below does not do this: a structure that did not come from this function
    // needs its length set.
    BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const { lpwndpl->length = sizeof(WINDOWPLACEMENT); return ::GetWindowPlacement(m_hWnd, lpwndpl); }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) { return ::SetWindowPlacement(m_hWnd, lpwndpl); }
    // On success the system owns the region: the caller must neither change nor delete it
    // afterwards, and a CRgn passed in has to be detached.
    int SetWindowRgn(HRGN hRgn, BOOL bRedraw) { return ::SetWindowRgn(m_hWnd, hRgn, bRedraw); }
    // Copies into the region given, which must already exist.
    int GetWindowRgn(HRGN hRgn) const { return ::GetWindowRgn(m_hWnd, hRgn); }

    // State
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    // Checks the parents too, so it is FALSE for a shown child of a hidden window. Being covered
    // by other windows does not count.
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    // Returns non-zero if the window was disabled before, not whether the call succeeded. Move the
    // focus away before disabling the window that has it.
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    // True for children of children as well, but not for the window itself.
    BOOL IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd->GetSafeHwnd()); }
    BOOL FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }

    // Painting
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, NULL, bErase); }
    // Marks the area and returns; the painting follows when the queue has nothing more urgent.
    // Several calls before that are joined into one WM_PAINT.
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
    void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE) { ::InvalidateRgn(m_hWnd, (HRGN)pRgn->GetSafeHandle(), bErase); }
    void ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
    void ValidateRgn(CRgn* pRgn) { ::ValidateRgn(m_hWnd, (HRGN)pRgn->GetSafeHandle()); }
    // Sends WM_PAINT directly, past the queue, and does nothing when no area is marked.
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(LPCRECT lpRectUpdate = NULL, CRgn* prgnUpdate = NULL, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    // Switching the drawing off around many insertions avoids flicker. Switching it on again does
    // not repaint by itself, so follow it with Invalidate.
    void SetRedraw(BOOL bRedraw = TRUE) { ::SendMessage(m_hWnd, WM_SETREDRAW, bRedraw, 0); }
    BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }
    int GetUpdateRgn(CRgn* pRgn, BOOL bErase = FALSE) { return ::GetUpdateRgn(m_hWnd, (HRGN)pRgn->GetSafeHandle(), bErase); }
    // The lock exists once for the whole desktop, so hold it briefly. The static part is why
    // unlocking passes NULL and not this window.
    BOOL LockWindowUpdate() { return ::LockWindowUpdate(m_hWnd); }
    void UnlockWindowUpdate() { ::LockWindowUpdate(NULL); }
    // Give the context back with ReleaseDC on the same window and thread. The returned CDC may be
    // a temporary wrapper, so finish with it within the message.
    CDC* GetDC();
    CDC* GetWindowDC();
    CDC* GetDCEx(CRgn* prgnClip, DWORD flags);
    int ReleaseDC(CDC* pDC);
    // For WM_PAINT handlers alone, and to be matched by EndPaint with the same structure; CPaintDC
    // does both.
    CDC* BeginPaint(LPPAINTSTRUCT lpPaint);
    void EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }
    BOOL PrintWindow(CDC* pDC, UINT nFlags) const { return ::PrintWindow(m_hWnd, pDC->GetSafeHdc(), nFlags); }

    // Timers
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void (CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD) = NULL)
    {
        return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
    }
    // A WM_TIMER already in the queue is not removed, so the handler can run once more after this.
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

    // Focus, capture, activation
    static CWnd* PASCAL GetFocus() { return CWnd::FromHandle(::GetFocus()); }
    // Returns the window that had the focus before. Focus, capture and active window belong to the
    // thread's input queue, so these functions know nothing of windows of other threads.
    CWnd* SetFocus() { return CWnd::FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* PASCAL GetCapture() { return CWnd::FromHandle(::GetCapture()); }
    // Directs mouse messages to this window even outside its area until the capture is released;
    // every way out of a drag must release it.
    CWnd* SetCapture() { return CWnd::FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* PASCAL GetActiveWindow() { return CWnd::FromHandle(::GetActiveWindow()); }
    CWnd* SetActiveWindow() { return CWnd::FromHandle(::SetActiveWindow(m_hWnd)); }
    static CWnd* PASCAL GetForegroundWindow() { return CWnd::FromHandle(::GetForegroundWindow()); }
    // The system may refuse this to a process that is not in the foreground and flash the taskbar
    // button instead.
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
    static CWnd* PASCAL GetDesktopWindow() { return CWnd::FromHandle(::GetDesktopWindow()); }
    // Takes screen coordinates and passes over hidden and disabled windows.
    static CWnd* PASCAL WindowFromPoint(POINT point) { return CWnd::FromHandle(::WindowFromPoint(point)); }
    // Searches the top-level windows. Either argument may be NULL to match whatever is there.
    static CWnd* PASCAL FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName) { return CWnd::FromHandle(::FindWindow(lpszClassName, lpszWindowName)); }
    // Takes client coordinates, unlike WindowFromPoint, and also finds hidden or disabled
    // children; the overload with flags can skip those.
    CWnd* ChildWindowFromPoint(POINT point) const { return CWnd::FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }
    CWnd* ChildWindowFromPoint(POINT point, UINT nFlags) const { return CWnd::FromHandle(::ChildWindowFromPointEx(m_hWnd, point, nFlags)); }

    // Relatives
    CWnd* GetParent() const { return CWnd::FromHandle(::GetParent(m_hWnd)); }
    // Returns the former parent. The WS_CHILD and WS_POPUP styles are not adjusted, so change them
    // separately when a window becomes a child or stops being one.
    CWnd* SetParent(CWnd* pWndNewParent) { return CWnd::FromHandle(::SetParent(m_hWnd, pWndNewParent->GetSafeHwnd())); }
    // The Win32 owner, which child windows do not have; GetParent gives the parent for a child and
    // the owner for a pop-up.
    CWnd* GetOwner() const { return CWnd::FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
    CWnd* GetTopLevelParent() const;
    CWnd* GetParentOwner() const;
    CWnd* GetWindow(UINT nCmd) const { return CWnd::FromHandle(::GetWindow(m_hWnd, nCmd)); }
    // The next window in z-order at the same level; GW_HWNDPREV walks the other way.
    CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const { return CWnd::FromHandle(::GetWindow(m_hWnd, nFlag)); }
    CWnd* GetTopWindow() const { return CWnd::FromHandle(::GetTopWindow(m_hWnd)); }
    CWnd* GetLastActivePopup() const { return CWnd::FromHandle(::GetLastActivePopup(m_hWnd)); }
    // The owner a modal window should take: pParent's top-level window, or, without one,
    // the last active pop-up of the main window (of the thread's active window when there is
    // no main window). pWndTop receives the top-level window.
    static CWnd* PASCAL GetSafeOwner(CWnd* pParent = NULL, HWND* pWndTop = NULL);

    // Dialog items
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int nID) { return (int)::SetWindowLongPtr(m_hWnd, GWLP_ID, nID); }
    CWnd* GetDlgItem(int nID) const { return CWnd::FromHandle(::GetDlgItem(m_hWnd, nID)); }
    // Delivers the raw handle without a temporary CWnd, which is preferable in loops over many
    // controls.
    void GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
    void SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemText(m_hWnd, nID, lpszString); }
    int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const { return (int)::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount); }
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
    // Text that is no number gives 0, just as a real 0 does; pass lpTrans to tell them apart.
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = NULL, BOOL bSigned = TRUE) const { return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned); }
    void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
    // 0 for unchecked, 1 for checked and 2 for the undetermined state of a three-state button.
    UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
    // Clears the buttons with ids from the first to the last and sets the one given, so the ids of
    // a group have to be consecutive.
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) { ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton); }
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam); }
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const { return CWnd::FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious)); }
    CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const { return CWnd::FromHandle(::GetNextDlgGroupItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious)); }
    // TRUE means that the message has been dealt with completely, so it must not be translated or
    // dispatched again.
    BOOL IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessage(m_hWnd, lpMsg); }
    // No data exchange takes place here: both directions simply succeed. A dialog that wants to
    // move values between members and controls overrides this.
    virtual BOOL UpdateData(BOOL bSaveAndValidate = TRUE) { (void)bSaveAndValidate; return TRUE; }

    // Menus
    CMenu* GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
    // The former menu is not destroyed and has to be kept or destroyed by the caller. The window
    // destroys the menu it has when it is destroyed itself.
    BOOL SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu->GetSafeHmenu()); }
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
    // FALSE gives a copy of the window menu that may be changed; TRUE throws the changes away, and
    // the API then returns NULL.
    CMenu* GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

    // Scrolling
    int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
    void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos); }
    void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) { ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw); }
    void ShowScrollBar(UINT nBar, BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, nBar, bShow); }
    BOOL EnableScrollBar(int nSBFlags, UINT nArrowFlags = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, nSBFlags, nArrowFlags); }
    // Sets range, page and position in one step, as fMask says. The API wants cbSize filled in.
    BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
    // The last position a user can reach is less than the range's maximum when a page size is set:
    // with a range of 0 to 99 and a page of 10 it is 90.
    int GetScrollLimit(int nBar);
    // Moves the picture and, without lpRect, the child windows too, and marks the uncovered strip
    // for painting. Update the scroll position as well, or the repainting will not match.
    void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = NULL, LPCRECT lpClipRect = NULL) { ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect); }
    int ScrollWindowEx(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, CRgn* prgnUpdate, LPRECT lpRectUpdate, UINT flags)
    {
        return ::ScrollWindowEx(m_hWnd, dx, dy, lpRectScroll, lpRectClip, (HRGN)prgnUpdate->GetSafeHandle(), lpRectUpdate, flags);
    }

    // Caret
    void CreateSolidCaret(int nWidth, int nHeight) { ::CreateCaret(m_hWnd, (HBITMAP)0, nWidth, nHeight); }
    // The size of the caret comes from the bitmap, so width and height are 0. The bitmap has to
    // live as long as the caret.
    void CreateCaret(CBitmap* pBitmap) { ::CreateCaret(m_hWnd, (HBITMAP)pBitmap->GetSafeHandle(), 0, 0); }
    // Static because a thread's queue has a single caret, whichever window owns it.
    static void PASCAL SetCaretPos(POINT point) { ::SetCaretPos(point.x, point.y); }
    static CPoint PASCAL GetCaretPos();
    void ShowCaret() { ::ShowCaret(m_hWnd); }
    // Hiding adds up: after two calls the caret needs two ShowCaret calls to appear.
    void HideCaret() { ::HideCaret(m_hWnd); }

    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = NULL, UINT nType = MB_OK);

    // Handlers: the defaults hand the message on to the window's original procedure.
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg BOOL OnNcCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    // Where the tie between object and window ends; an override should go on to the base class.
    afx_msg void OnNcDestroy();
    afx_msg void OnClose();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnPaint();
    afx_msg void OnNcPaint();
    // pDC belongs to the system for this message and must not be released or kept.
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnHotKey(UINT nHotKeyId, UINT nKey1, UINT nKey2);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    // zDelta is a multiple or fraction of 120, positive when the wheel turns away from the user.
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    // Set text colour and background on pDC and return a brush for the rest. Create the brush once
    // and keep it; one made for each call would never be freed.
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    afx_msg void OnDeleteItem(int nIDCtl, LPDELETEITEMSTRUCT lpDeleteItemStruct);
    afx_msg int OnCompareItem(int nIDCtl, LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    // Tells the dialog manager which keys the control wants for itself, as a combination of DLGC_
    // flags; without them arrows, Tab and Enter serve the dialog's navigation.
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    // The structure comes filled with the system's values; change just the fields that need other
    // limits.
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg void OnCancelMode();
    afx_msg void OnTimeChange();

    // Holds the WF_ bits, which keep track of a modal loop on this window.
    UINT m_nFlags;
    WNDPROC m_pfnSuper;      // the window's own procedure, which DefWindowProc calls

protected:
    // Makes an object for a given handle value without creating a window. Protected and explicit
    // so that ordinary code goes through FromHandle or Attach, which know the handle map.
    explicit CWnd(HWND hWnd);
    // Carries the value given to EndModalLoop over to the return of RunModalLoop.
    int m_nModalResult;

    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend class CDialog;

    DECLARE_MESSAGE_MAP()
};

// The window procedure of every framework window: finds the CWnd and calls its WindowProc.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// A window class of our own (DefWindowProc; the framework subclasses at creation); the name
// stays valid for the life of the process. Raises CResourceException* when it cannot be
// registered.
LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = 0, HBRUSH hbrBackground = 0, HICON hIcon = 0);
// For classes the program fills in itself; AfxRegisterWndClass above makes up a name from nothing
// but the style, cursor, brush and icon.
BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass);

// Diagnostics (for tests): windows in the permanent map; all objects in the permanent maps
// (windows, DCs, GDI objects, menus, image lists); this thread's temporary wrappers.
int AFXAPI AfxGetPermanentWindowCount();
// Taken before and after a test these figures reveal objects that were not released; the temporary
// ones drop after idle processing or DeleteTempMap.
int AFXAPI AfxGetPermanentObjectCount();
int AFXAPI AfxGetTemporaryObjectCount();

// ---------------------------------------------------------------------------------------
// Dialogs, from in-memory templates (or dialog resources)

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    // Leaves the template open: follow with InitModalIndirect and DoModal, or with one of the
    // Create functions for a modeless dialog.
    CDialog();
    // Stores what DoModal needs; the window is made when DoModal is called and not here.
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = NULL);
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    virtual ~CDialog();

    // Modeless
    virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = NULL);
    // Modeless: returns as soon as the dialog exists. The object has to outlive the window, so a
    // local variable will not do.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }
    virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = NULL, void* lpDialogInit = NULL);
    // Takes the template as a global memory handle, where the overload above takes a pointer to
    // the template itself.
    virtual BOOL CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = NULL);

    // Modal: the template is copied by the system when the dialog is made, so it need only
    // live until DoModal returns.
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = NULL, void* lpDialogInit = NULL);
    // The memory handle is kept in the object for DoModal, so it must stay allocated until that
    // returns.
    BOOL InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = NULL);
    // Runs the dialog's own message loop: the owner is disabled while it runs, the dialog
    // is shown at the loop's first idle moment. -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    // Ends the modal loop, and nResult becomes the result of DoModal. A modeless dialog is closed
    // with DestroyWindow instead.
    void EndDialog(int nResult);

    // The controls exist but nothing is visible yet. Return TRUE to let the system focus the first
    // control, FALSE after setting the focus yourself.
    virtual BOOL OnInitDialog();
    // Run for IDOK, which Enter also triggers when no other button is the default. A modeless
    // dialog has to override this and OnCancel, because ending a modal loop does not destroy its
    // window.
    virtual void OnOK();
    // Run for IDCANCEL, that is for the button, for Esc and for the close box alike.
    virtual void OnCancel();
    virtual void OnSetFont(CFont* pFont) { (void)pFont; }

    // Where a dialog whose template gives it no size is placed before OnInitDialog (screen
    // coordinates); FALSE leaves it where the template put it. The default is the desktop's
    // work area; the system's base dialog places its dialogs between the shell's bars.
    virtual BOOL GetDefaultPosition(CRect& rect);

    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // The low word is the id of the default button and the high word DC_HASDEFID when there is
    // one; a result of 0 means none.
    DWORD GetDefID() const { return (DWORD)::SendMessage(m_hWnd, DM_GETDEFID, 0, 0); }
    void SetDefID(UINT nID) { ::SendMessage(m_hWnd, DM_SETDEFID, nID, 0); }
    // With lParam 0 the message moves by tab order: wParam 0 goes forward and, in PrevDlgCtrl, 1
    // goes back.
    void NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    // With lParam 1 wParam is the control's handle. Prefer this to SetFocus in a dialog, since it
    // also keeps the default button's border and the selection in edit fields right.
    void GotoDlgCtrl(CWnd* pWndCtrl) { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->GetSafeHwnd(), 1); }
    // Converts dialog units to pixels by the dialog's font, so the dialog must already exist.
    void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

    UINT m_nIDHelp;
    // One of three possible sources of the template: a resource name or id here, a memory handle
    // or a direct pointer in the next two fields.
    LPCTSTR m_lpszTemplateName;
    HGLOBAL m_hDialogTemplate;
    LPCDLGTEMPLATE m_lpDialogTemplate;
    void* m_lpDialogInit;
    // The parent requested by the caller; the owner actually used is found when the dialog is run.
    CWnd* m_pParentWnd;
    // The top-level window involved while the dialog runs, remembered so that it can be set right
    // again afterwards.
    HWND m_hWndTop;

protected:
    BOOL m_bNoTemplateSize;   // the template gave no size: GetDefaultPosition places it
    BOOL CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst);
    // PreModal settles the owner and PostModal undoes the preparations, so once the first was
    // called the second has to follow, also when the dialog could not be made.
    HWND PreModal();
    void PostModal();

    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()
};

// A dialog procedure answers TRUE or FALSE for handled or not, where a window procedure returns
// the message's result.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------------------
// Standard controls

class CStatic : public CWnd
{
    DECLARE_DYNAMIC(CStatic)
public:
    CStatic() {}
    virtual ~CStatic();
    // The default id 0xffff is the 16-bit form of -1, used for labels that are not looked up; give
    // a real id to a control that has to be found or sends clicks.
    virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);

    // Hides CWnd::SetIcon with its two arguments: on a CStatic the name means the picture shown in
    // the control. The former icon is returned and remains the caller's.
    HICON SetIcon(HICON hIcon) { return (HICON)::SendMessage(m_hWnd, STM_SETICON, (WPARAM)hIcon, 0); }
    HICON GetIcon() const { return (HICON)::SendMessage(m_hWnd, STM_GETICON, 0, 0); }
    // The bitmap returned is the one shown before; the control does not delete it when it is
    // replaced, so the caller should.
    HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)::SendMessage(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap); }
    HBITMAP GetBitmap() const { return (HBITMAP)::SendMessage(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0); }
    HCURSOR SetCursor(HCURSOR hCursor) { return (HCURSOR)::SendMessage(m_hWnd, STM_SETIMAGE, IMAGE_CURSOR, (LPARAM)hCursor); }
    HCURSOR GetCursor() { return (HCURSOR)::SendMessage(m_hWnd, STM_GETIMAGE, IMAGE_CURSOR, 0); }

    // Called for a static control with SS_OWNERDRAW, through the parent's WM_DRAWITEM and
    // OnChildNotify.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
};

class CButton : public CWnd
{
    DECLARE_DYNAMIC(CButton)
public:
    CButton() {}
    virtual ~CButton();
    virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    UINT GetState() const { return (UINT)::SendMessage(m_hWnd, BM_GETSTATE, 0, 0); }
    // Changes just the pressed look; the check mark is separate and set by SetCheck.
    void SetState(BOOL bHighlight) { ::SendMessage(m_hWnd, BM_SETSTATE, bHighlight, 0); }
    int GetCheck() const { return (int)::SendMessage(m_hWnd, BM_GETCHECK, 0, 0); }
    // Changes the mark without notifying the parent, and does not clear the other radio buttons of
    // a group; see CheckRadioButton for that.
    void SetCheck(int nCheck) { ::SendMessage(m_hWnd, BM_SETCHECK, nCheck, 0); }
    // Button styles occupy the low word of the window style, and the mask removes general bits
    // such as WS_VISIBLE.
    UINT GetButtonStyle() const { return (UINT)::GetWindowLong(m_hWnd, GWL_STYLE) & 0xFFFF; }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { ::SendMessage(m_hWnd, BM_SETSTYLE, nStyle, bRedraw); }
    HICON SetIcon(HICON hIcon) { return (HICON)::SendMessage(m_hWnd, BM_SETIMAGE, IMAGE_ICON, (LPARAM)hIcon); }
    HICON GetIcon() const { return (HICON)::SendMessage(m_hWnd, BM_GETIMAGE, IMAGE_ICON, 0); }
    HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)::SendMessage(m_hWnd, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap); }
    HBITMAP GetBitmap() const { return (HBITMAP)::SendMessage(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0); }
    // Acts like a real click, so the parent receives BN_CLICKED before this returns.
    void Click() { ::SendMessage(m_hWnd, BM_CLICK, 0, 0); }

    // Called for an owner-drawn button (BS_OWNERDRAW) through the parent's WM_DRAWITEM.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    // Receives messages the parent reflects; this is how an owner-drawn button comes to have
    // DrawItem called on itself.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
};

class CEdit : public CWnd
{
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit() {}
    virtual ~CEdit();
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL CanUndo() const { return (BOOL)::SendMessage(m_hWnd, EM_CANUNDO, 0, 0); }
    int GetLineCount() const { return (int)::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0); }
    // Set when the user edits the text and cleared when the text is replaced by WM_SETTEXT.
    BOOL GetModify() const { return (BOOL)::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0); }
    void SetModify(BOOL bModified = TRUE) { ::SendMessage(m_hWnd, EM_SETMODIFY, bModified, 0); }
    void GetRect(LPRECT lpRect) const { ::SendMessage(m_hWnd, EM_GETRECT, 0, (LPARAM)lpRect); }
    // Packs start and end in two 16-bit words, so positions beyond 65535 do not fit; the overload
    // below returns them separately.
    DWORD GetSel() const { return (DWORD)::SendMessage(m_hWnd, EM_GETSEL, 0, 0); }
    void GetSel(int& nStartChar, int& nEndChar) const;
    // The first word of the buffer has to hold its size before the call. The copied line has no
    // terminating null, so add one using the returned length.
    int GetLine(int nIndex, LPTSTR lpszBuffer) const { return (int)::SendMessage(m_hWnd, EM_GETLINE, nIndex, (LPARAM)lpszBuffer); }
    // The buffer's first word must hold its size; MFC's two-argument form sets it here.
    int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
    void EmptyUndoBuffer() { ::SendMessage(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0); }
    // Affects what is read from the control, not how it looks: with TRUE the places where lines
    // were wrapped are marked by an additional CR CR LF in the text.
    BOOL FmtLines(BOOL bAddEOL) { return (BOOL)::SendMessage(m_hWnd, EM_FMTLINES, bAddEOL, 0); }
    // Limits what the user may type, not text set by the program. 0 stands for the largest size
    // possible.
    void LimitText(int nChars = 0) { ::SendMessage(m_hWnd, EM_LIMITTEXT, nChars, 0); }
    void SetLimitText(UINT nMax) { ::SendMessage(m_hWnd, EM_SETLIMITTEXT, nMax, 0); }
    UINT GetLimitText() const { return (UINT)::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0); }
    // -1 asks for the line with the caret or the start of the selection.
    int LineFromChar(int nIndex = -1) const { return (int)::SendMessage(m_hWnd, EM_LINEFROMCHAR, nIndex, 0); }
    int LineIndex(int nLine = -1) const { return (int)::SendMessage(m_hWnd, EM_LINEINDEX, nLine, 0); }
    int LineLength(int nLine = -1) const { return (int)::SendMessage(m_hWnd, EM_LINELENGTH, nLine, 0); }
    // The message wants characters in wParam and lines in lParam, the reverse of the parameter
    // order here.
    void LineScroll(int nLines, int nChars = 0) { ::SendMessage(m_hWnd, EM_LINESCROLL, nChars, nLines); }
    // Inserts at the caret when nothing is selected, so selecting the end first appends text.
    // bCanUndo allows the user to take it back.
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE) { ::SendMessage(m_hWnd, EM_REPLACESEL, bCanUndo, (LPARAM)lpszNewText); }
    // 0 makes the text readable again. The display follows after the control has been redrawn.
    void SetPasswordChar(TCHAR ch) { ::SendMessage(m_hWnd, EM_SETPASSWORDCHAR, ch, 0); }
    TCHAR GetPasswordChar() const { return (TCHAR)::SendMessage(m_hWnd, EM_GETPASSWORDCHAR, 0, 0); }
    void SetRect(LPCRECT lpRect) { ::SendMessage(m_hWnd, EM_SETRECT, 0, (LPARAM)lpRect); }
    // The same as SetRect without redrawing; both work on multiline controls alone.
    void SetRectNP(LPCRECT lpRect) { ::SendMessage(m_hWnd, EM_SETRECTNP, 0, (LPARAM)lpRect); }
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
    // 0 and -1 select the whole text; a start of -1 removes the selection.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return (BOOL)::SendMessage(m_hWnd, EM_SETREADONLY, bReadOnly, 0); }
    // Distances are in dialog units. A count of 1 repeats the single distance, 0 restores the
    // default. The control does not redraw itself for this.
    BOOL SetTabStops(int nTabStops, LPINT rgTabStops) { return (BOOL)::SendMessage(m_hWnd, EM_SETTABSTOPS, nTabStops, (LPARAM)rgTabStops); }
    // Sets both margins in pixels at once, left in the low word and right in the high word.
    void SetMargins(UINT nLeft, UINT nRight) { ::SendMessage(m_hWnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(nLeft, nRight)); }
    DWORD GetMargins() const { return (DWORD)::SendMessage(m_hWnd, EM_GETMARGINS, 0, 0); }
    int GetFirstVisibleLine() const { return (int)::SendMessage(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0); }
    // The low word of the result is the character index and the high word the line, so in long
    // texts the index is incomplete. The point is in client coordinates.
    int CharFromPos(CPoint pt) const { return (int)::SendMessage(m_hWnd, EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y)); }
    // Goes through the constructor that unpacks signed words, so a character scrolled out above or
    // to the left gives negative coordinates as it should.
    CPoint PosFromChar(UINT nChar) const { return CPoint((LPARAM)::SendMessage(m_hWnd, EM_POSFROMCHAR, nChar, 0)); }
    void Clear() { ::SendMessage(m_hWnd, WM_CLEAR, 0, 0); }
    void Copy() { ::SendMessage(m_hWnd, WM_COPY, 0, 0); }
    void Cut() { ::SendMessage(m_hWnd, WM_CUT, 0, 0); }
    void Paste() { ::SendMessage(m_hWnd, WM_PASTE, 0, 0); }
    BOOL Undo() { return (BOOL)::SendMessage(m_hWnd, EM_UNDO, 0, 0); }
};

class CListBox : public CWnd
{
    DECLARE_DYNAMIC(CListBox)
public:
    CListBox() {}
    virtual ~CListBox();
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // List box functions report errors as LB_ERR, which is -1, so check for a negative value
    // before using a count or an index.
    int GetCount() const { return (int)::SendMessage(m_hWnd, LB_GETCOUNT, 0, 0); }
    int GetHorizontalExtent() const { return (int)::SendMessage(m_hWnd, LB_GETHORIZONTALEXTENT, 0, 0); }
    void SetHorizontalExtent(int cxExtent) { ::SendMessage(m_hWnd, LB_SETHORIZONTALEXTENT, cxExtent, 0); }
    int GetTopIndex() const { return (int)::SendMessage(m_hWnd, LB_GETTOPINDEX, 0, 0); }
    int SetTopIndex(int nIndex) { return (int)::SendMessage(m_hWnd, LB_SETTOPINDEX, nIndex, 0); }
    // A stored value of -1 looks the same as LB_ERR. The list box does not interpret or free the
    // data, which is left to the program.
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)::SendMessage(m_hWnd, LB_GETITEMDATA, nIndex, 0); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) { return (int)::SendMessage(m_hWnd, LB_SETITEMDATA, nIndex, (LPARAM)dwItemData); }
    void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
    int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
    int GetItemRect(int nIndex, LPRECT lpRect) const { return (int)::SendMessage(m_hWnd, LB_GETITEMRECT, nIndex, (LPARAM)lpRect); }
    int GetSel(int nIndex) const { return (int)::SendMessage(m_hWnd, LB_GETSEL, nIndex, 0); }
    // The buffer needs GetTextLen(nIndex) + 1 characters; nothing limits the copy.
    int GetText(int nIndex, LPTSTR lpszBuffer) const { return (int)::SendMessage(m_hWnd, LB_GETTEXT, nIndex, (LPARAM)lpszBuffer); }
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const { return (int)::SendMessage(m_hWnd, LB_GETTEXTLEN, nIndex, 0); }
    void SetColumnWidth(int cxWidth) { ::SendMessage(m_hWnd, LB_SETCOLUMNWIDTH, cxWidth, 0); }
    // Except in lists with items of variable height nIndex must be 0, and the height then applies
    // to all items.
    int SetItemHeight(int nIndex, UINT cyItemHeight) { return (int)::SendMessage(m_hWnd, LB_SETITEMHEIGHT, nIndex, MAKELONG(cyItemHeight, 0)); }
    int GetItemHeight(int nIndex) const { return (int)::SendMessage(m_hWnd, LB_GETITEMHEIGHT, nIndex, 0); }
    // For single-selection lists. -1 means that nothing is selected; multiple-selection lists use
    // GetSelItems.
    int GetCurSel() const { return (int)::SendMessage(m_hWnd, LB_GETCURSEL, 0, 0); }
    int SetCurSel(int nSelect) { return (int)::SendMessage(m_hWnd, LB_SETCURSEL, nSelect, 0); }
    // For multiple-selection lists. The flag goes in wParam and the index in lParam, the reverse
    // of the parameters; index -1 means the whole list.
    int SetSel(int nIndex, BOOL bSelect = TRUE) { return (int)::SendMessage(m_hWnd, LB_SETSEL, bSelect, nIndex); }
    int GetCaretIndex() const { return (int)::SendMessage(m_hWnd, LB_GETCARETINDEX, 0, 0); }
    int SetCaretIndex(int nIndex, BOOL bScroll = TRUE) { return (int)::SendMessage(m_hWnd, LB_SETCARETINDEX, nIndex, MAKELONG(bScroll, 0)); }
    int GetSelCount() const { return (int)::SendMessage(m_hWnd, LB_GETSELCOUNT, 0, 0); }
    // The array has to hold nMaxItems ints; size it by GetSelCount.
    int GetSelItems(int nMaxItems, LPINT rgIndex) const { return (int)::SendMessage(m_hWnd, LB_GETSELITEMS, nMaxItems, (LPARAM)rgIndex); }
    // With LBS_SORT the string goes to its sorted place, so use the returned index for SetItemData
    // and not the count.
    int AddString(LPCTSTR lpszItem) { return (int)::SendMessage(m_hWnd, LB_ADDSTRING, 0, (LPARAM)lpszItem); }
    // Returns how many items are left. Those after it move up by one, so delete several from the
    // end towards the start.
    int DeleteString(UINT nIndex) { return (int)::SendMessage(m_hWnd, LB_DELETESTRING, nIndex, 0); }
    // Index -1 appends. The position is taken as given even in a sorted list.
    int InsertString(int nIndex, LPCTSTR lpszItem) { return (int)::SendMessage(m_hWnd, LB_INSERTSTRING, nIndex, (LPARAM)lpszItem); }
    void ResetContent() { ::SendMessage(m_hWnd, LB_RESETCONTENT, 0, 0); }
    // Finds items that begin with the text, ignoring case. The search starts after nStartAfter and
    // wraps around to the beginning; -1 searches the whole list.
    int FindString(int nStartAfter, LPCTSTR lpszItem) const { return (int)::SendMessage(m_hWnd, LB_FINDSTRING, nStartAfter, (LPARAM)lpszItem); }
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const { return (int)::SendMessage(m_hWnd, LB_FINDSTRINGEXACT, nIndexStart, (LPARAM)lpszFind); }
    // Finds by the same prefix rule as FindString and selects the item; on failure the selection
    // stays as it was.
    int SelectString(int nStartAfter, LPCTSTR lpszItem) { return (int)::SendMessage(m_hWnd, LB_SELECTSTRING, nStartAfter, (LPARAM)lpszItem); }
    // Returns the item nearest to the point even when the point misses the items; bOutside is what
    // tells the two cases apart.
    UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const;

    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    // Needed for owner-drawn lists that are sorted but hold no strings: the list box cannot
    // compare the items itself.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    // Called for items being removed, the place to free what their item data points to.
    virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
};

class CComboBox : public CWnd
{
    DECLARE_DYNAMIC(CComboBox)
public:
    CComboBox() {}
    virtual ~CComboBox();
    // The height of rect includes the open list, not just the visible field; too small a height
    // leaves no room for the list.
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetCount() const { return (int)::SendMessage(m_hWnd, CB_GETCOUNT, 0, 0); }
    int GetCurSel() const { return (int)::SendMessage(m_hWnd, CB_GETCURSEL, 0, 0); }
    int SetCurSel(int nSelect) { return (int)::SendMessage(m_hWnd, CB_SETCURSEL, nSelect, 0); }
    // Start in the low word, end in the high word, 16 bits each.
    DWORD GetEditSel() const { return (DWORD)::SendMessage(m_hWnd, CB_GETEDITSEL, 0, 0); }
    BOOL LimitText(int nMaxChars) { return (BOOL)::SendMessage(m_hWnd, CB_LIMITTEXT, nMaxChars, 0); }
    // Both positions are packed into lParam: 0 and -1 give 0xFFFF0000, which selects the whole
    // text.
    BOOL SetEditSel(int nStartChar, int nEndChar) { return (BOOL)::SendMessage(m_hWnd, CB_SETEDITSEL, 0, MAKELONG(nStartChar, nEndChar)); }
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)::SendMessage(m_hWnd, CB_GETITEMDATA, nIndex, 0); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) { return (int)::SendMessage(m_hWnd, CB_SETITEMDATA, nIndex, (LPARAM)dwItemData); }
    void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
    int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
    // The buffer needs GetLBTextLen(nIndex) + 1 characters.
    int GetLBText(int nIndex, LPTSTR lpszText) const { return (int)::SendMessage(m_hWnd, CB_GETLBTEXT, nIndex, (LPARAM)lpszText); }
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const { return (int)::SendMessage(m_hWnd, CB_GETLBTEXTLEN, nIndex, 0); }
    // Index -1 sets the height of the selection field, 0 that of the list items when they share
    // one height.
    int SetItemHeight(int nIndex, UINT cyItemHeight) { return (int)::SendMessage(m_hWnd, CB_SETITEMHEIGHT, nIndex, MAKELONG(cyItemHeight, 0)); }
    int GetItemHeight(int nIndex) const { return (int)::SendMessage(m_hWnd, CB_GETITEMHEIGHT, nIndex, 0); }
    // Compares the whole string without regard to case, where FindString is content with a
    // matching beginning.
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const { return (int)::SendMessage(m_hWnd, CB_FINDSTRINGEXACT, nIndexStart, (LPARAM)lpszFind); }
    int SetExtendedUI(BOOL bExtended = TRUE) { return (int)::SendMessage(m_hWnd, CB_SETEXTENDEDUI, bExtended, 0); }
    BOOL GetExtendedUI() const { return (BOOL)::SendMessage(m_hWnd, CB_GETEXTENDEDUI, 0, 0); }
    void GetDroppedControlRect(LPRECT lprect) const { ::SendMessage(m_hWnd, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)lprect); }
    BOOL GetDroppedState() const { return (BOOL)::SendMessage(m_hWnd, CB_GETDROPPEDSTATE, 0, 0); }
    int GetDroppedWidth() const { return (int)::SendMessage(m_hWnd, CB_GETDROPPEDWIDTH, 0, 0); }
    int SetDroppedWidth(UINT nWidth) { return (int)::SendMessage(m_hWnd, CB_SETDROPPEDWIDTH, nWidth, 0); }
    int GetTopIndex() const { return (int)::SendMessage(m_hWnd, CB_GETTOPINDEX, 0, 0); }
    int SetTopIndex(int nIndex) { return (int)::SendMessage(m_hWnd, CB_SETTOPINDEX, nIndex, 0); }
    void ShowDropDown(BOOL bShowIt = TRUE) { ::SendMessage(m_hWnd, CB_SHOWDROPDOWN, bShowIt, 0); }
    // Returns the index the string was given, which CBS_SORT makes unpredictable, or a negative
    // error code.
    int AddString(LPCTSTR lpszString) { return (int)::SendMessage(m_hWnd, CB_ADDSTRING, 0, (LPARAM)lpszString); }
    int DeleteString(UINT nIndex) { return (int)::SendMessage(m_hWnd, CB_DELETESTRING, nIndex, 0); }
    int InsertString(int nIndex, LPCTSTR lpszString) { return (int)::SendMessage(m_hWnd, CB_INSERTSTRING, nIndex, (LPARAM)lpszString); }
    void ResetContent() { ::SendMessage(m_hWnd, CB_RESETCONTENT, 0, 0); }
    int FindString(int nStartAfter, LPCTSTR lpszString) const { return (int)::SendMessage(m_hWnd, CB_FINDSTRING, nStartAfter, (LPARAM)lpszString); }
    int SelectString(int nStartAfter, LPCTSTR lpszString) { return (int)::SendMessage(m_hWnd, CB_SELECTSTRING, nStartAfter, (LPARAM)lpszString); }
    // The clipboard functions act on the edit field, so they do nothing in a pure drop-down list.
    void Clear() { ::SendMessage(m_hWnd, WM_CLEAR, 0, 0); }
    void Copy() { ::SendMessage(m_hWnd, WM_COPY, 0, 0); }
    void Cut() { ::SendMessage(m_hWnd, WM_CUT, 0, 0); }
    void Paste() { ::SendMessage(m_hWnd, WM_PASTE, 0, 0); }

    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
};

// A scroll bar that is a window of its own, hence SB_CTL throughout. Its functions hide those of
// CWnd that take a bar argument, because the window itself is the bar meant.
class CScrollBar : public CWnd
{
    DECLARE_DYNAMIC(CScrollBar)
public:
    CScrollBar() {}
    virtual ~CScrollBar();
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    // Moves the thumb without sending a scroll message, so the parent has to be updated
    // separately.
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
    void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos); }
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw); }
    void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
    BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags); }
    BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
    int GetScrollLimit();
};

// ---------------------------------------------------------------------------------------
// Threads and the application

typedef UINT (AFX_CDECL* AFX_THREADPROC)(LPVOID);

// A thread or the main program as an object that owns its message loop. A thread given a function
// just runs that function; without one the object's InitInstance, Run and ExitInstance do the
// work. The derived CWinApp uses the same loop.
class CWinThread : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    // For worker threads: the function and its argument are kept in m_pfnThreadProc and
    // m_pThreadParams until CreateThread starts them. The argument has to stay valid until the new
    // thread has finished with it.
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    virtual ~CWinThread();

    // Starts the thread: it runs the thread function, or InitInstance and then Run (or
    // ExitInstance when InitInstance fails). With m_bAutoDelete the object deletes itself
    // when the thread ends.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);

    // The window whose life stands for that of the thread, and through which idle processing sends
    // its updates.
    CWnd* m_pMainWnd;
    CWnd* m_pActiveWnd;
    // With TRUE the object may be gone as soon as the thread ends, so m_hThread must not be read
    // later. To wait for the thread set it to FALSE before the thread runs, and delete the object
    // yourself.
    BOOL m_bAutoDelete;
    HANDLE m_hThread;
    DWORD m_nThreadID;
    // One message per thread object. A nested modal loop overwrites it, so do not expect it to be
    // unchanged after showing a dialog.
    MSG m_msgCur;          // the message being pumped
    operator HANDLE() const { return m_hThread; }

    int GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
    BOOL SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
    // Suspensions are counted and each needs its own resume. Stopping a thread that holds a lock
    // can block the others.
    DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
    // Also starts a thread created with CREATE_SUSPENDED. The result is the former count, so 1
    // means that the thread is running now.
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
    // Fails until the thread has a message queue, which it gets with its first queue call. Such
    // messages belong to no window, so a modal loop run by the system loses them.
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) { return ::PostThreadMessage(m_nThreadID, message, wParam, lParam); }

    // The set-up on the new thread. FALSE skips the loop and goes directly to ExitInstance.
    virtual BOOL InitInstance();
    // The message loop: OnIdle with a rising count while no message waits, then messages
    // one by one until the queue is empty again; ends with ExitInstance at WM_QUIT.
    virtual int Run();
    // Runs for each queued message before it is translated and dispatched; TRUE stops it there.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // One message: FALSE at WM_QUIT.
    virtual BOOL PumpMessage();
    // Sends WM_IDLEUPDATECMDUI through the main window and frees the temporary wrappers
    // made by FromHandle; FALSE: no more idle work. (CWinApp: count 0 updates and asks for
    // more, count 1 frees.)
    virtual BOOL OnIdle(LONG lCount);
    // Decides whether a message makes idle work necessary again. Repeated mouse moves at the same
    // place, for instance, should not.
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // Runs on the thread once the loop is over; its result becomes the exit code.
    virtual int ExitInstance();
    virtual CWnd* GetMainWnd();
    // Lets the object remove itself at the end of the thread, depending on m_bAutoDelete; nothing
    // may use it after this.
    virtual void Delete();

    AFX_THREADPROC m_pfnThreadProc;
    LPVOID m_pThreadParams;

protected:
    // With m_nMsgLast this remembers the last mouse message, so a move that changes nothing can be
    // recognized.
    CPoint m_ptCursorLast;
    UINT m_nMsgLast;
    void CommonConstruct();
    // The entry function has the signature that _beginthreadex expects and receives the thread
    // object as its void pointer; it is a friend to reach the protected members.
    friend unsigned __stdcall AfxThreadEntry(void* pParam);
};

// Makes the thread object and starts it. To change members such as m_bAutoDelete safely, pass
// CREATE_SUSPENDED, set them and then call ResumeThread; otherwise the thread may have ended
// already.
CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                                  UINT nStackSize = 0, DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
// For threads with a message loop of their own: the object is made from the run-time class, so the
// class has to support dynamic creation.
CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                                  DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
// To be called on the thread that is to end. Objects on its stack are not destroyed, so returning
// from the thread function is the better way out where possible.
void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
CWinThread* AFXAPI AfxGetThread();
MSG* AFXAPI AfxGetCurrentMessage();
BOOL AFXAPI AfxPumpMessage();
BOOL AFXAPI AfxPreTranslateMessage(MSG* pMsg);
// Asks the loop of the current thread to end; messages already queued are handled first.
void AFXAPI AfxPostQuitMessage(int nExitCode);

// Collects what the command line asks for, one parameter at a time, so that a derived class can
// add switches of its own in ParseParam and pass the others to the base.
class CCommandLineInfo : public CObject
{
public:
    CCommandLineInfo();
    virtual ~CCommandLineInfo();

    // pszParam without its leading '/' or '-' when bFlag; the first plain parameter
    // becomes m_strFileName.
    virtual void ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash;
    BOOL m_bRunEmbedded;
    BOOL m_bRunAutomated;
    // FileNothing is -1, apart from the values counted up from FileNew = 0, so that zero already
    // means a command.
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 } m_nShellCommand;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;
};

// The program itself as its main thread, plus its name, command line, settings and resource
// loading. An executable has one such object, made before the entry point runs, so its constructor
// must not rely on anything AfxWinInit sets up.
class CWinApp : public CWinThread
{
    DECLARE_DYNAMIC(CWinApp)
public:
    // Without a name the application takes its executable's name.
    explicit CWinApp(LPCTSTR lpszAppName = NULL);
    virtual ~CWinApp();

    LPCTSTR m_pszAppName;
    // Set during start-up along with the command line and the show state, so usable from
    // InitApplication on.
    HINSTANCE m_hInstance;
    LPTSTR m_lpCmdLine;
    int m_nCmdShow;
    LPCTSTR m_pszExeName;
    LPCTSTR m_pszHelpFilePath;
    // The file used for the profile functions as long as no registry key is set; m_pszRegistryKey
    // switches them over to the registry.
    LPCTSTR m_pszProfileName;
    LPCTSTR m_pszRegistryKey;

    virtual BOOL InitApplication();
    // The place to create the main window and store it in m_pMainWnd. FALSE ends the program
    // without entering the loop.
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL OnIdle(LONG lCount);
    // A single place for message boxes, so that an application can change how they look or behave
    // by overriding this.
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    // The profile: with a registry key, HKEY_CURRENT_USER\Software\<key>\<application
    // name>\<section>; without, the private profile file m_pszProfileName.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);
    HKEY GetAppRegistryKey();                    // caller closes; made when missing
    HKEY GetSectionKey(LPCTSTR lpszSection);     // caller closes; made when missing
    // The result is unsigned although the default is an int: a default of -1 comes back as
    // 0xFFFFFFFF, so cast it before comparing.
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = NULL);
    // A NULL value removes the entry; a NULL entry removes the whole section.
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    // *ppData is allocated with new[]; the caller deletes it.
    BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    // Stores the bytes as they are, so a structure written this way has to be checked for its size
    // when GetProfileBinary reads it back.
    BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);

    // Resources come from the handle that AfxGetResourceHandle names, which need not be the
    // executable. Cursors loaded this way are shared and must not be destroyed.
    HCURSOR LoadCursor(LPCTSTR lpszResourceName) const { return ::LoadCursor(AfxGetResourceHandle(), lpszResourceName); }
    HCURSOR LoadCursor(UINT nIDResource) const { return ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource)); }
    // The NULL instance selects the system's own cursors, named by the IDC_ constants.
    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadCursor(NULL, lpszCursorName); }
    HCURSOR LoadOEMCursor(UINT nIDCursor) const { return ::LoadCursor(NULL, MAKEINTRESOURCE(nIDCursor)); }
    // Gives the icon in the system's large size; a small icon needs LoadImage.
    HICON LoadIcon(LPCTSTR lpszResourceName) const { return ::LoadIcon(AfxGetResourceHandle(), lpszResourceName); }
    HICON LoadIcon(UINT nIDResource) const { return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource)); }
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIcon(NULL, lpszIconName); }
    HICON LoadOEMIcon(UINT nIDIcon) const { return ::LoadIcon(NULL, MAKEINTRESOURCE(nIDIcon)); }

    // Splits the command line and hands the pieces to rCmdInfo.ParseParam, telling it which is a
    // switch and which is the last one. The results are then in rCmdInfo.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);

protected:
    void SetAppName(LPCTSTR lpszAppName);
};

// The one application object; code that runs before it is constructed cannot use this.
CWinApp* AFXAPI AfxGetApp();
LPCTSTR AFXAPI AfxGetAppName();
// The current thread's main window; on a thread without one, the application's.
CWnd* AFXAPI AfxGetMainWnd();
// Use this rather than ::MessageBox so that the application's DoMessageBox has a say in it.
int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text comes from the string resource with this id. The default help id of -1 stands for none
// given, as 0 could be meant.
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
void AFXAPI AfxEnableControlContainer();
// Registers the window classes of the common controls, which has to happen before such a control
// or a dialog containing one is created.
void AFXAPI AfxInitCommonControls();

// The program's start-up and message loop, as wWinMain/WinMain run it: AfxWinInit, the
// single-instance check, InitApplication, InitInstance and Run. An executable gets its
// entry point from the framework simply by having a CWinApp object.
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
// The counterpart of AfxWinInit, called once when the program ends; windows and GDI wrappers
// should be gone by then.
void AFXAPI AfxWinTerm();
// Returns the exit code of the process. Its arguments are those of the system's entry point and go
// on to AfxWinInit.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
