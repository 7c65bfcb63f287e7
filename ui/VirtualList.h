#pragma once
// The owner-data list control of the property window, the list menu and the list dialogs:
// the platform's list view in report mode without a header, told only how many rows there
// are. Every row is drawn by the owner's callback or by the row object's own painter, into
// one off-screen bitmap per paint. It adds zebra shading, row frames, a fixed row height, tap
// strips at the right edge that page, a selection kept while the focus is elsewhere, a
// watermark and a text for the empty list. The owner keeps the row array and refreshes the
// control after every change of it. User-interface thread only.
//
//     m_list.CreateList(WS_CHILD | WS_VISIBLE, rect, this, nId);
//     m_list.InsertColumn(0, _T(""));
//     m_list.SetItems(&m_rows);
//     m_list.SetRowHeight(ScaleY(30));
//     m_list.Refresh();
#include "afxcmn.h"
#include "foundation/VKOObject.h"

class CAlphaImage;

// Draws one row into pDC; called with the row object, the row's bounds, whether it is
// selected and the owner's word.
typedef void (*VirtualListDrawCallback)(CVKOObject* pRow, CDC* pDC, const RECT* pRect, BOOL bSelected,
                                        DWORD_PTR nUserData);

class CVirtualList : public CListCtrl
{
    DECLARE_DYNAMIC(CVirtualList)

public:
    CVirtualList();
    virtual ~CVirtualList();

    BOOL CreateList(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Not owned; NULL means no rows.
    void SetItems(CPtrArray* pItems);
    CPtrArray* GetItems() const { return m_pItems; }
    void Refresh();
    void FitColumnWidth();
    void SetRowHeight(int nHeight);
    int GetRowHeight() const { return m_nRowHeight; }
    void ApplyRowHeight();

    int GetSelectedIndex() const;
    CVKOObject* GetItem(int nIndex) const;
    CVKOObject* GetSelectedItem() const;
    void SelectIndex(int nIndex);
    void SelectItem(CVKOObject* pItem);
    int GetKeptIndex() const { return m_nKeptIndex; }

    void SetEmptyText(LPCTSTR pszText) { m_strEmptyText = pszText != NULL ? pszText : _T(""); }
    void SetAlternateRows(BOOL bOn) { m_bAlternateRows = bOn ? 1 : 0; }
    void SetRowBorders(BOOL bOn) { m_bRowBorders = bOn ? 1 : 0; }
    void SetPageZones(BOOL bOn) { m_bPageZones = bOn ? 1 : 0; }
    void SetShowSelection(BOOL bOn) { m_bShowSelection = bOn ? 1 : 0; }
    void SetKeepSelection(BOOL bOn) { m_bKeepSelection = bOn ? 1 : 0; }
    void SetDrawCallback(VirtualListDrawCallback pfnCallback, DWORD_PTR nUserData)
    {
        m_pfnDrawCallback = pfnCallback;
        m_nCallbackData = nUserData;
    }

    // Every virtual list of the process paints a gloss gradient instead of the list style.
    virtual void SetOwnBackground(BOOL bOwn);
    virtual void SetBackgroundColor(COLORREF color);
    // The watermark, shown while every row fits; not owned.
    virtual void DrawOverlay(CDC* pDC);
    virtual void SetWatermark(CAlphaImage* pImage);
    virtual void PageDown();
    virtual void PageUp();

    int GetPageZoneLeft() const;
    static BOOL IsOwnBackground() { return s_bOwnBackground; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    int GetRowCount() const { return m_pItems != NULL ? (int)m_pItems->GetSize() : 0; }
    BOOL RowsExceedPage() const;
    BOOL HandlePageTap(CPoint point, BOOL bPaging);
    LRESULT BeginPaint(HDC hdcTarget);
    // The list style's background and text colour.
    void FillListStyle(CDC* pDC, const RECT& rect);
    void DrawEmpty(HDC hdcTarget);
    void DrawRow(int nIndex);
    void EndPaint(HDC hdcTarget);
    // Frees the off-screen bitmap and its DC.
    void ReleasePaint();

    CPtrArray* m_pItems;
    BYTE m_bAlternateRows;
    BYTE m_bRowBorders;
    BYTE m_bPageZones;
    BYTE m_bPocketPC;
    BYTE m_bShowSelection;
    BYTE m_bKeepSelection;
    int m_nKeptIndex;
    VirtualListDrawCallback m_pfnDrawCallback;
    DWORD_PTR m_nCallbackData;
    COLORREF m_backgroundColor;
    BYTE m_bBackgroundSet;
    CDC m_memDC;
    CBitmap m_memBitmap;
    HGDIOBJ m_hOldMemBitmap;
    CSize m_memSize;
    BOOL m_bPainting;       // between the prepaint and the postpaint of one paint
    CPen m_dashedPen;
    CImageList m_imageList;
    int m_nRowHeight;
    CString m_strEmptyText;
    CAlphaImage* m_pWatermark;

    static BYTE s_bOwnBackground;
};

// The row painter of the property window, with the separator, label and check box that its
// rows share.
class CListItemRenderer : public CObject
{
public:
    explicit CListItemRenderer(int nFontSize);
    virtual ~CListItemRenderer();

    // Draws one row; *pbTruncated (when given) tells whether a text had to be shortened.
    virtual void Draw(CVKOObject* pRow, CDC* pDC, RECT& rect, BOOL bSelected, BOOL* pbTruncated, int nLabelWidth,
                      CAlphaImage* pIcon) = 0;
    // A line in the DC's pen across the middle of rect.
    virtual void DrawSeparator(CDC* pDC, const RECT& rect);
    // The text in bold, a little larger than the rows' font.
    virtual void DrawLabel(LPCTSTR pszText, CDC* pDC, RECT& rect);
    virtual BOOL ShowsSelection() const { return m_bShowsSelection; }
    // A rounded box in the check-box style at the right edge of rect, the image centred in it.
    void DrawCheckBox(CAlphaImage* pImage, CDC* pDC, const RECT& rect);

    int GetFontSize() const { return m_nFontSize; }

protected:
    int m_nFontSize;
    BYTE m_bShowsSelection;
};
