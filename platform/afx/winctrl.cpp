// Standard and common controls.

#include "afxwinimpl.h"
#include "afxcmn.h"

#include <mutex>

// Wraps the Win32 standard and common controls in thin window classes, and adds an image list
// class that owns its handle. Each control's Create gives a window class name to CWnd; the list
// view and the progress bar run this function first so that their classes are registered. Later
// calls mostly turn arguments into one control message. Owner drawing runs the other way:
// OnChildNotify takes a message sent to the parent and hands it to DrawItem and its siblings. List
// view items travel in LVITEM structures, and image list handles pass through Attach and Detach.
void AFXAPI AfxInitCommonControls()
{
    // The flag lasts as long as the process, so registration runs once even when two threads
    // create their first control together; the later thread waits for the first to finish.
    static std::once_flag once;
    std::call_once(once, [] {
        INITCOMMONCONTROLSEX init;
        init.dwSize = sizeof(init);
        // A wrapper for another kind of common control needs its ICC flag here, unless one of
        // these sets covers it; otherwise its window class is unknown and creation fails.
        init.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES;
        ::InitCommonControlsEx(&init);
    });
}

// ---------------------------------------------------------------------------------------
// Standard controls

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

CStatic::~CStatic() {}

// STATIC, like the other standard class names down to SCROLLBAR, is registered by the system
// itself, so AfxInitCommonControls is not needed first.
BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(L"STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

// Empty, yet OnChildNotify still reports WM_DRAWITEM as handled, so nothing else paints an
// owner-drawn control that is left with this body.
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

// Windows sends WM_DRAWITEM to the parent, and here it comes back to the control it concerns. TRUE
// means handled; for other messages CWnd gives the answer.
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem((LPDRAWITEMSTRUCT)lParam);
    // A caller with no use for the message result may pass NULL; the return value still says that
    // the message was handled.
    if (pResult != NULL)
        *pResult = TRUE;
    return TRUE;
}

CButton::~CButton() {}

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(L"BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// Same route as in CStatic. The structure behind lParam is valid only while the message is being
// handled, so DrawItem must not keep the pointer.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem((LPDRAWITEMSTRUCT)lParam);
    if (pResult != NULL)
        *pResult = TRUE;
    return TRUE;
}

CEdit::~CEdit() {}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(L"EDIT", NULL, dwStyle, rect, pParentWnd, nID);
}

// EM_GETSEL also packs both positions into its return value, but only as 16-bit halves. Passing
// pointers gives full 32-bit positions, so a selection past character 65535 is still reported
// correctly.
void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    DWORD dwStart = 0, dwEnd = 0;
    ::SendMessage(m_hWnd, EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
    nStartChar = (int)dwStart;
    nEndChar = (int)dwEnd;
}

// The control is told one character less than the buffer holds: for a buffer of 80 it may copy 79,
// which leaves room for the terminator. A line index past the end gives 0 and an empty string.
int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const
{
    if (lpszBuffer == NULL || nMaxLength < 1)
        return 0;
    // The control reads the size from the buffer's first word; a buffer of one character
    // cannot hold it and the terminator both.
    if (nMaxLength > 0xFFFF)
        nMaxLength = 0xFFFF;
    *(LPWORD)lpszBuffer = (WORD)(nMaxLength - 1);
    int nGot = (int)::SendMessage(m_hWnd, EM_GETLINE, nIndex, (LPARAM)lpszBuffer);
    if (nGot < 0)
        nGot = 0;
    if (nGot > nMaxLength - 1)
        nGot = nMaxLength - 1;
    // EM_GETLINE does not terminate the text, so this write is required. The two clamps above keep
    // the index between 0 and nMaxLength - 1.
    lpszBuffer[nGot] = 0;
    return nGot;
}

// Takes both ends packed in one DWORD. Each half is sign-extended through short so that 0xFFFF
// arrives as -1: MAKELONG(0, -1) becomes start 0 and end -1, which selects all the text. Positions
// above 32767 turn negative in this form, so use the overload with two ints for them.
void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll)
{
    ::SendMessage(m_hWnd, EM_SETSEL, (WPARAM)(int)(short)LOWORD(dwSelection), (LPARAM)(int)(short)HIWORD(dwSelection));
    // Changing the selection does not scroll by itself, so the caret is brought into view here
    // unless the caller opts out.
    if (!bNoScroll)
        ::SendMessage(m_hWnd, EM_SCROLLCARET, 0, 0);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll)
{
    ::SendMessage(m_hWnd, EM_SETSEL, nStartChar, nEndChar);
    if (!bNoScroll)
        ::SendMessage(m_hWnd, EM_SCROLLCARET, 0, 0);
}

CListBox::~CListBox() {}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(L"LISTBOX", NULL, dwStyle, rect, pParentWnd, nID);
}

// A bad index and an empty item both leave rString empty, so the caller cannot tell them apart
// from the result.
void CListBox::GetText(int nIndex, CString& rString) const
{
    rString.Empty();
    int nLen = GetTextLen(nIndex);
    if (nLen == LB_ERR || nLen <= 0)
        return;
    // LB_GETTEXT also writes a terminator, hence nLen + 1. ReleaseBuffer must follow before the
    // string is used again.
    int nGot = (int)::SendMessage(m_hWnd, LB_GETTEXT, nIndex, (LPARAM)rString.GetBuffer(nLen + 1));
    // LB_ERR is -1, which ReleaseBuffer would take as a request to measure the text itself, so a
    // failed fetch is turned into length 0.
    rString.ReleaseBuffer(nGot >= 0 && nGot <= nLen ? nGot : 0);
}

// The reply holds the index of the nearest item in its low word and, in its high word, a flag that
// is nonzero when the point lies outside the client area. The index is thus limited to 16 bits.
// The point is in client coordinates.
UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const
{
    DWORD dw = (DWORD)::SendMessage(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
    bOutside = HIWORD(dw) != 0;
    return LOWORD(dw);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Calls every pair of items equal, so a sorted owner-drawn list gets no useful order from this
// body.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

// Owner-drawn list and combo boxes hear about their items through the parent.
static BOOL OwnerItemNotify(CWnd* pWnd, UINT message, LPARAM lParam, LRESULT* pResult,
                            void (*draw)(CWnd*, LPDRAWITEMSTRUCT), void (*measure)(CWnd*, LPMEASUREITEMSTRUCT),
                            int (*compare)(CWnd*, LPCOMPAREITEMSTRUCT), void (*remove)(CWnd*, LPDELETEITEMSTRUCT))
{
    // Shared by the list box and the combo box. The callbacks are plain function pointers, so the
    // lambdas passed in cannot capture anything and cast pWnd back to their own class. That cast
    // is unchecked: pWnd must really be of the caller's class.
    switch (message)
    {
    case WM_DRAWITEM:
        draw(pWnd, (LPDRAWITEMSTRUCT)lParam);
        break;
    case WM_MEASUREITEM:
        measure(pWnd, (LPMEASUREITEMSTRUCT)lParam);
        break;
    case WM_COMPAREITEM:
    {
        // Here the result is the sort order itself, negative, zero or positive, so this case
        // returns directly. Leaving through the common exit would replace it with TRUE, which
        // means that the first item sorts after the second.
        int n = compare(pWnd, (LPCOMPAREITEMSTRUCT)lParam);
        if (pResult != NULL)
            *pResult = n;
        return TRUE;
    }
    case WM_DELETEITEM:
        remove(pWnd, (LPDELETEITEMSTRUCT)lParam);
        break;
    default:
        // FALSE makes OnChildNotify go on to CWnd, with *pResult still untouched.
        return FALSE;
    }
    if (pResult != NULL)
        *pResult = TRUE;
    return TRUE;
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (OwnerItemNotify(this, message, lParam, pResult,
                        [](CWnd* p, LPDRAWITEMSTRUCT s) { static_cast<CListBox*>(p)->DrawItem(s); },
                        [](CWnd* p, LPMEASUREITEMSTRUCT s) { static_cast<CListBox*>(p)->MeasureItem(s); },
                        [](CWnd* p, LPCOMPAREITEMSTRUCT s) { return static_cast<CListBox*>(p)->CompareItem(s); },
                        [](CWnd* p, LPDELETEITEMSTRUCT s) { static_cast<CListBox*>(p)->DeleteItem(s); }))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

CComboBox::~CComboBox() {}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(L"COMBOBOX", NULL, dwStyle, rect, pParentWnd, nID);
}

// Follows the steps of CListBox::GetText with the combo box messages, so CB_ERR too ends as an
// empty string.
void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    rString.Empty();
    int nLen = GetLBTextLen(nIndex);
    if (nLen == CB_ERR || nLen <= 0)
        return;
    int nGot = (int)::SendMessage(m_hWnd, CB_GETLBTEXT, nIndex, (LPARAM)rString.GetBuffer(nLen + 1));
    rString.ReleaseBuffer(nGot >= 0 && nGot <= nLen ? nGot : 0);
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // These lambdas differ from those of CListBox only in the cast, which has to name the class of
    // this object.
    if (OwnerItemNotify(this, message, lParam, pResult,
                        [](CWnd* p, LPDRAWITEMSTRUCT s) { static_cast<CComboBox*>(p)->DrawItem(s); },
                        [](CWnd* p, LPMEASUREITEMSTRUCT s) { static_cast<CComboBox*>(p)->MeasureItem(s); },
                        [](CWnd* p, LPCOMPAREITEMSTRUCT s) { return static_cast<CComboBox*>(p)->CompareItem(s); },
                        [](CWnd* p, LPDELETEITEMSTRUCT s) { static_cast<CComboBox*>(p)->DeleteItem(s); }))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

CScrollBar::~CScrollBar() {}

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(L"SCROLLBAR", NULL, dwStyle, rect, pParentWnd, nID);
}

// ::SetScrollInfo returns the thumb position, where 0 is a valid value, and not success. Its
// result is therefore dropped and TRUE is returned in every case. The caller's fMask chooses which
// fields apply; cbSize is overwritten.
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw)
{
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
    return TRUE;
}

// The size and mask are written here, so the caller need not prepare the structure. nMask names
// the fields to fill in; the others are not to be read afterwards.
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask)
{
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
}

// Gives the last position the user can scroll to, which is below nMax once a page size above 1 is
// set: nMax 99 and nPage 10 give 99 - 9 = 90.
int CScrollBar::GetScrollLimit()
{
    SCROLLINFO info;
    if (!GetScrollInfo(&info, SIF_ALL))
        return 0;
    int nPage = (int)info.nPage - 1;
    // With no page size nPage becomes -1, and subtracting that would put the limit one past nMax,
    // so negative values count as 0.
    return info.nMax - (nPage > 0 ? nPage : 0);
}

// ---------------------------------------------------------------------------------------
// Image lists

IMPLEMENT_DYNAMIC(CImageList, CObject)

CImageList::~CImageList()
{
    // The object owns its handle, so a list still attached is destroyed along with it. Call Detach
    // first if the list must live on.
    DeleteImageList();
}

// Gives NULL when called through a null pointer, as SetImageList does when it gets no list. The
// volatile copy keeps the test alive: the language lets a compiler assume that this is never null
// and drop a direct comparison.
HIMAGELIST CImageList::GetSafeHandle() const
{
    const CImageList* volatile self = this;
    return self == NULL ? NULL : self->m_hImageList;
}

// As usual in MFC, the result may be a temporary wrapper that DeleteTempMap discards, so use it at
// once and do not store it.
CImageList* PASCAL CImageList::FromHandle(HIMAGELIST hImageList)
{
    return AfxFromHandle<CImageList>(AfxHandleImageList, hImageList);
}

CImageList* PASCAL CImageList::FromHandlePermanent(HIMAGELIST hImageList)
{
    return (CImageList*)AfxLookupPermanent(AfxHandleImageList, hImageList);
}

void PASCAL CImageList::DeleteTempMap()
{
    AfxDeleteTempMap(AfxHandleImageList);
}

// The Create methods pass their new handle straight in, so a failed creation arrives here as NULL
// and their result depends on the answer to that.
BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    return AfxAttachPermanent(AfxHandleImageList, this, m_hImageList, hImageList);
}

HIMAGELIST CImageList::Detach()
{
    return (HIMAGELIST)AfxDetachPermanent(AfxHandleImageList, this, m_hImageList);
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    AfxInitCommonControls();
    return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    return Create(MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask);
}

// cx is the width of one image, and the number of images follows from the width of the bitmap: a
// strip 64 pixels wide with cx 16 gives four. Pixels of colour crMask become transparent.
BOOL CImageList::Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask)
{
    AfxInitCommonControls();
    return Attach(ImageList_LoadImage(AfxGetResourceHandle(), lpszBitmapID, cx, nGrow, crMask, IMAGE_BITMAP, LR_CREATEDIBSECTION));
}

BOOL CImageList::DeleteImageList()
{
    if (m_hImageList == NULL)
        return FALSE;
    // Detach runs first, as the argument, so the handle leaves the map before it is destroyed. In
    // the other order the map could still lead to this object after the system reused the handle
    // value.
    return ImageList_Destroy(Detach());
}

// pbmMask may be null for a list without masks. The pixels are copied, so both bitmaps remain the
// caller's. Returns the index of the first new image, or -1 on failure.
int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask)
{
    return ImageList_Add(m_hImageList, (HBITMAP)pbmImage->GetSafeHandle(), (HBITMAP)pbmMask->GetSafeHandle());
}

// Builds the mask from the pixels that match crMask, and turns those pixels black in the source
// bitmap, so do not count on reusing it unchanged.
int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    return ImageList_AddMasked(m_hImageList, (HBITMAP)pbmImage->GetSafeHandle(), crMask);
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask)
{
    return ImageList_Replace(m_hImageList, nImage, (HBITMAP)pbmImage->GetSafeHandle(), (HBITMAP)pbmMask->GetSafeHandle());
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    return ImageList_Draw(m_hImageList, nImage, pDC->GetSafeHdc(), pt.x, pt.y, nStyle);
}

BOOL CImageList::DrawEx(CDC* pDC, int nImage, POINT pt, SIZE sz, COLORREF clrBk, COLORREF clrFg, UINT nStyle)
{
    return ImageList_DrawEx(m_hImageList, nImage, pDC->GetSafeHdc(), pt.x, pt.y, sz.cx, sz.cy, clrBk, clrFg, nStyle);
}

// ---------------------------------------------------------------------------------------
// List view

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

CListCtrl::~CListCtrl() {}

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // WC_LISTVIEW is unknown until the common controls library has registered it, so this has to
    // come before the window is created.
    AfxInitCommonControls();
    return CWnd::Create(WC_LISTVIEW, NULL, dwStyle, rect, pParentWnd, nID);
}

BOOL CListCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    AfxInitCommonControls();
    // Without WS_CHILD or WS_POPUP the system would make an overlapped top-level window, so
    // anything that is not a popup becomes a child of pParentWnd.
    if ((dwStyle & WS_POPUP) == 0)
        dwStyle |= WS_CHILD;
    return CWnd::CreateEx(dwExStyle, WC_LISTVIEW, NULL, dwStyle, rect, pParentWnd, nID);
}

// nMask decides which arguments the control reads; the others are ignored. SetItemData relies on
// this: it passes LVIF_PARAM alone, so its NULL text does not clear the item's text.
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam)
{
    LVITEM lvi;
    ZeroMemory(&lvi, sizeof(lvi));
    lvi.mask = nMask;
    lvi.iItem = nItem;
    lvi.iSubItem = nSubItem;
    lvi.stateMask = nStateMask;
    lvi.state = nState;
    lvi.pszText = (LPTSTR)lpszItem;
    lvi.iImage = nImage;
    lvi.lParam = lParam;
    return (BOOL)::SendMessage(m_hWnd, LVM_SETITEM, 0, (LPARAM)&lvi);
}

// The index goes in wParam, so iItem is left at zero; -1 applies the change to all items. Only
// bits set in nMask change: state 0 with mask LVIS_SELECTED deselects.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEM lvi;
    ZeroMemory(&lvi, sizeof(lvi));
    lvi.stateMask = nMask;
    lvi.state = nState;
    return (BOOL)::SendMessage(m_hWnd, LVM_SETITEMSTATE, nItem, (LPARAM)&lvi);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    CString str;
    LVITEM lvi;
    ZeroMemory(&lvi, sizeof(lvi));
    lvi.iSubItem = nSubItem;
    // The control reports only how much it copied: grow until the text fits with room to spare.
    for (int nLen = 128; nLen <= 0x100000; nLen *= 2)
    {
        lvi.cchTextMax = nLen;
        // GetBuffer may move the text when it grows, so the pointer has to be fetched again on
        // each pass.
        lvi.pszText = str.GetBuffer(nLen);
        int nRes = (int)::SendMessage(m_hWnd, LVM_GETITEMTEXT, nItem, (LPARAM)&lvi);
        if (nRes < 0)
            nRes = 0;
        // A count of nLen - 1 may mean an exact fit or a cut text, so it is not accepted. With 126
        // characters the first pass returns; with 127 the count is 127, not below 127, and the
        // pass with 256 settles it.
        if (nRes < nLen - 1)
        {
            str.ReleaseBuffer(nRes);
            return str;
        }
        // Drops the partial text, so if even the largest buffer is filled, the caller gets an
        // empty string and not a truncated one.
        str.ReleaseBuffer(0);
    }
    return str;
}

// Makes a single attempt with the caller's buffer: longer text is cut to nLen - 1 characters plus
// the terminator, and the count copied is returned.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const
{
    LVITEM lvi;
    ZeroMemory(&lvi, sizeof(lvi));
    lvi.iSubItem = nSubItem;
    lvi.cchTextMax = nLen;
    lvi.pszText = lpszText;
    return (int)::SendMessage(m_hWnd, LVM_GETITEMTEXT, nItem, (LPARAM)&lvi);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    LVITEM lvi;
    ZeroMemory(&lvi, sizeof(lvi));
    lvi.iSubItem = nSubItem;
    lvi.pszText = (LPTSTR)lpszText;
    return (BOOL)::SendMessage(m_hWnd, LVM_SETITEMTEXT, nItem, (LPARAM)&lvi);
}

// The structure starts zeroed, so a failed query returns 0, the same as an item whose data is 0.
DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEM lvi;
    ZeroMemory(&lvi, sizeof(lvi));
    lvi.mask = LVIF_PARAM;
    lvi.iItem = nItem;
    ::SendMessage(m_hWnd, LVM_GETITEM, 0, (LPARAM)&lvi);
    return (DWORD_PTR)lvi.lParam;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    return SetItem(nItem, 0, LVIF_PARAM, NULL, 0, 0, 0, (LPARAM)dwData);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

// Returns the index the item really got, or -1. In a sorted list it can differ from nItem, so use
// the returned value in later calls.
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam)
{
    LVITEM lvi;
    ZeroMemory(&lvi, sizeof(lvi));
    lvi.mask = nMask;
    lvi.iItem = nItem;
    lvi.state = nState;
    lvi.stateMask = nStateMask;
    lvi.pszText = (LPTSTR)lpszItem;
    lvi.iImage = nImage;
    lvi.lParam = lParam;
    return (int)::SendMessage(m_hWnd, LVM_INSERTITEM, 0, (LPARAM)&lvi);
}

// A POSITION holds the item index plus one, which leaves NULL free to mean the end. Position 4
// returns item 3; if item 7 is selected next, pos becomes 8, and if none is, -1 + 1 makes it NULL.
// Stop once pos is NULL.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    int nOldPos = (int)(DWORD_PTR)pos - 1;
    pos = (POSITION)(DWORD_PTR)(1 + GetNextItem(nOldPos, LVIS_SELECTED));
    return nOldPos;
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
{
    // The left field doubles as input: the control reads from it which part of the item to
    // measure, then overwrites the whole rectangle.
    lpRect->left = (LONG)nCode;
    return (BOOL)::SendMessage(m_hWnd, LVM_GETITEMRECT, nItem, (LPARAM)lpRect);
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const
{
    RECT rect;
    // Before the call top carries the subitem index and left the wanted area; the reply replaces
    // both. On failure ref keeps its old value.
    rect.top = iSubItem;
    rect.left = nArea;
    BOOL bRet = (BOOL)::SendMessage(m_hWnd, LVM_GETSUBITEMRECT, iItem, (LPARAM)&rect);
    if (bRet)
        ref = rect;
    return bRet;
}

// Returns -1 when no item lies under the point; the flags then tell where the point fell.
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    LVHITTESTINFO hti;
    ZeroMemory(&hti, sizeof(hti));
    hti.pt = pt;
    int nRes = (int)::SendMessage(m_hWnd, LVM_HITTEST, 0, (LPARAM)&hti);
    if (pFlags != NULL)
        *pFlags = hti.flags;
    return nRes;
}

// For width and subitem, -1 means not given: the mask bit stays off and the control uses its
// default. Zero is a real value, so a width of 0 makes a hidden column.
int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMN column;
    ZeroMemory(&column, sizeof(column));
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = (LPTSTR)(lpszColumnHeading != NULL ? lpszColumnHeading : _T(""));
    column.fmt = nFormat;
    if (nWidth != -1)
    {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1)
    {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return (int)::SendMessage(m_hWnd, LVM_INSERTCOLUMN, nCol, (LPARAM)&column);
}

CImageList* CListCtrl::GetImageList(int nImageList) const
{
    return CImageList::FromHandle((HIMAGELIST)::SendMessage(m_hWnd, LVM_GETIMAGELIST, nImageList, 0));
}

// Returns the list that was set before. A null pImageList removes the current one. The control
// destroys its lists along with itself unless it has LVS_SHAREIMAGELISTS, so without that style a
// CImageList must not keep owning the same handle.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    return CImageList::FromHandle((HIMAGELIST)::SendMessage(m_hWnd, LVM_SETIMAGELIST, nImageListType,
                                                            (LPARAM)pImageList->GetSafeHandle()));
}

// ---------------------------------------------------------------------------------------
// Progress bar

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

CProgressCtrl::~CProgressCtrl() {}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    AfxInitCommonControls();
    return CWnd::Create(PROGRESS_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
}

// The message's return value carries just one limit, so both are taken from the PBRANGE structure.
void CProgressCtrl::GetRange(int& nLower, int& nUpper) const
{
    PBRANGE range;
    ::SendMessage(m_hWnd, PBM_GETRANGE, FALSE, (LPARAM)&range);
    nLower = range.iLow;
    nUpper = range.iHigh;
}
