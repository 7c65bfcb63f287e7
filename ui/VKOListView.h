#pragma once
// The owner-drawn list of the application's pages: rows read from a list model, drawn by a
// row renderer, scrolled by finger and fling. The selected row is kept by its key across
// reloads; selection, a tap on the selected row's action zone and a long press are reported
// through single-subscriber events; Up and Down move the selection. Painting is
// double-buffered and rows drawn before are copied from a cache of row bitmaps.
// User-interface thread only; a page reloads it from its refresh.
//
//     m_list.SetModel(pModel);
//     m_list.SetRenderer(pRenderer);
//     m_list.SetAlternateRows(TRUE);
//     m_list.SetEmptyText(_T("No items"));
//     m_list.Create(WS_CHILD | WS_VISIBLE, rect, this, 0);
//     m_list.SetItemHeight(ScaleY(40));
//     m_list.m_selectionEvent.Subscribe(new CDelegate(this, &CMyPage::OnRowSelected));
#include "ui/VKOScrollView.h"
#include "ui/VKOItemRenderer.h"
#include "ui/ObjectListModel.h"
#include "foundation/Delegate.h"

class CVKOListView : public CVKOScrollView
{
public:
    CVKOListView();
    virtual ~CVKOListView();

    // Takes a reference on the model (the old one is released) and reloads.
    void SetModel(CObjectListModel* pModel);
    CObjectListModel* GetModel() const { return m_pModel; }
    // Takes a reference on the renderer (the old one is released); nothing is redrawn.
    void SetRenderer(CVKOItemRenderer* pRenderer);
    CVKOItemRenderer* GetRenderer() const { return m_pRenderer; }
    void SetAlternateRows(BOOL bAlternate) { m_bAlternateRows = bAlternate ? 1 : 0; }
    void SetEmptyText(LPCTSTR pszText) { m_strEmptyText = pszText != NULL ? pszText : _T(""); }
    // Row heights below one pixel are taken as one: positions are divided by it.
    void SetItemHeight(int nHeight);
    int GetItemHeight() const { return m_nRowHeight; }
    void SetBackgroundColor(COLORREF color) { m_backgroundColor = color; }
    void SetOwnBackground(BOOL bOwn) { m_bOwnBackground = bOwn ? 1 : 0; }
    void SetTextColor(COLORREF color) { m_textColor = color; }
    void SetOwnTextColor(BOOL bOwn) { m_bOwnTextColor = bOwn ? 1 : 0; }
    void SetPageStrip(BOOL bOn) { m_bPageStrip = bOn ? 1 : 0; }
    void SetLongPressEnabled(BOOL bOn) { m_bLongPress = bOn ? 1 : 0; }

    void SelectIndex(int nIndex, BOOL bNotify);
    void SetSelection(CCountedPtr row, BOOL bNotify);
    // The selected row's record (holding NULL when none is selected) and key.
    CCountedPtr GetSelectedRow() const { return m_selectedRow; }
    const CString& GetSelectedKey() const { return m_strSelectedKey; }
    // The selected object's index in the model, or -1.
    int GetSelectedIndex();
    void RecalcContent();
    void PageUpDown(int x, int y);
    int GetPageZoneLeft();

    virtual void OnTap(int x, int y);
    virtual BOOL OnLongPress(int x, int y);
    virtual void OnPress(int x, int y);
    virtual void OnRelease(int x, int y);
    virtual void SetRightMargin(int nWidth);
    virtual void Reload();
    virtual int GetLastIndex();
    virtual int IndexFromPoint(int x, int y);
    virtual CCountedPtr GetItem(int nIndex);
    virtual BOOL OnKeyDown(UINT nKey);

    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // The row cache, for its owner's figures: entries, their most, and their bitmaps' bytes.
    int GetCacheCount() const { return (int)m_rowCache.GetSize(); }
    int GetCacheCapacity() const { return m_nCacheCapacity; }
    size_t GetCacheBytes() const;
    DWORD GetUseCounter() const { return m_nUseCounter; }

    // Fired with (row object, CVKOListItem*) when a row is selected by a tap.
    CDelegateList m_selectionEvent;
    // Fired with (row object, CVKOListItem*) when the selected row's action zone is tapped.
    CDelegateList m_actionEvent;
    // Fired with (row object or NULL, MAKELPARAM(x, y)) on a long press, when enabled.
    CDelegateList m_longPressEvent;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnGetCount(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetItemHeight(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // A row's bitmap stays selected in a DC of its own: selecting bitmaps is what would
    // cost most in a paint that only copies rows.
    struct CacheEntry
    {
        CacheEntry() : nStamp(0), hdc(NULL), hBitmap(NULL), hOldBitmap(NULL), cx(0), cy(0), nBytes(0) {}
        ~CacheEntry();
        DWORD nStamp;
        CCountedPtr row;
        HDC hdc;
        HBITMAP hBitmap;
        HGDIOBJ hOldBitmap;
        int cx;
        int cy;
        size_t nBytes;
    };

    BOOL HasModelRows() { return m_pModel != NULL && GetLastIndex() >= 0; }
    void DrawRow(CDC* pDC, CCountedPtr row);
    // A cache entry (not yet stored) with the row drawn into it, or NULL.
    CacheEntry* DrawIntoEntry(CDC* pDC, CCountedPtr row, int cx, int cy);
    // The entry a full cache gives up, taken out of it; NULL while there is room.
    CacheEntry* TakeVictim();
    // The off-screen frame for a client of this size, kept selected between paints.
    BOOL PrepareFrame(CDC* pDC, int cx, int cy);
    void FreeFrame();
    void DropFromCache(CVKOObject* pObject);
    void ClearCache();
    // The font that the list's texts start in: the window's, else the GUI font.
    HFONT GetListFont();

    CObjectListModel* m_pModel;
    CVKOItemRenderer* m_pRenderer;
    int m_nRowHeight;
    int m_nRightMargin;
    CString m_strEmptyText;
    COLORREF m_textColor;
    BYTE m_bOwnTextColor;
    CCountedPtr m_selectedRow;
    CString m_strSelectedKey;
    HBITMAP m_hFrameBitmap;
    HDC m_hFrameDC;
    HGDIOBJ m_hOldFrameBitmap;
    CRect m_rcFrame;
    COLORREF m_backgroundColor;
    BYTE m_bOwnBackground;
    BYTE m_bAlternateRows;
    BYTE m_bPageStrip;
    BYTE m_bLongPress;
    CPtrArray m_rowCache;
    DWORD m_nUseCounter;
    int m_nCacheCapacity;
};
