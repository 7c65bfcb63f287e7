#pragma once
// A row of square owner-drawn buttons (at most MaxItems) in a child window, with small
// scroll arrows at both ends when they do not all fit. A button's command reaches the
// container's parent as a posted WM_COMMAND. The container owns its items. User-interface
// thread only.
#include "afxwin.h"
#include "afxcoll.h"

class CAlphaImage;

// One button of a container: a caption and an image drawn by the derived class.
class CContainerItem : public CButton
{
    DECLARE_DYNAMIC(CContainerItem)

public:
    CContainerItem();
    // Deletes an owned image.
    virtual ~CContainerItem();

    // The button, always owner-drawn.
    virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) = 0;

    // The caption is drawn, not shown as the window's text; the window text follows it so
    // that whatever reads windows sees it too.
    void SetText(LPCTSTR pszCaption);
    const CString& GetText() const { return m_strCaption; }
    void SetCommandId(UINT nId) { m_nCommandId = nId; }
    UINT GetCommandId() const { return m_nCommandId; }
    UINT GetImageId() const { return m_nImageId; }
    // A new owned image from the PNG resource; on failure the item has none.
    BOOL LoadImage(UINT nResourceId);
    // Not owned; an owned image is deleted first.
    void SetImage(CAlphaImage* pImage);
    CAlphaImage* GetImage() const { return m_pImage; }
    void SetBackColor(COLORREF color);
    BOOL HasBackColor() const { return m_bBackColorSet; }
    COLORREF GetBackColor() const { return m_backColor; }
    void SetDimWhenDisabled(BOOL bDim) { m_bDimWhenDisabled = bDim ? 1 : 0; }
    BOOL IsFocusedLook() const { return m_bFocused; }

protected:
    void ReleaseImage();

    CString m_strCaption;
    UINT m_nCommandId;
    UINT m_nImageId;
    CAlphaImage* m_pImage;
    BYTE m_bOwnsImage;
    BYTE m_bFocused;
    COLORREF m_backColor;
    BYTE m_bBackColorSet;
    BYTE m_bDimWhenDisabled;
};

class CVKOContainer : public CWnd
{
    DECLARE_DYNAMIC(CVKOContainer)

public:
    enum { MaxItems = 10 };

    CVKOContainer();
    virtual ~CVKOContainer();

    // The side of an item and the width of an arrow, at this screen's dpi.
    static int GetItemSize();
    static int GetArrowWidth();

    // A child window of pParentWnd.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    virtual void Layout();
    virtual CContainerItem* CreateItem(UINT nImageId, UINT nCommandId) = 0;
    virtual void RemoveAllItems();

    // NULL when MaxItems exist, when no item can be made or its window can't be created.
    CContainerItem* AddItem(UINT nImageId, UINT nCommandId, LPCTSTR pszCaption);
    CContainerItem* AddItemId(UINT nImageId, UINT nCommandId, UINT nStringId);
    CContainerItem* FindItem(UINT nCommandId) const;
    int GetItemCount() const { return (int)m_items.GetSize(); }
    CContainerItem* GetItem(int nIndex) const;
    int GetIndexOf(const CContainerItem* pItem) const;

    int GetVisibleCount();
    BOOL CanScrollLeft() const { return m_nFirstVisible > 0; }
    BOOL CanScrollRight() const { return m_nLastVisible < GetItemCount() - 1; }
    void Scroll(int nDelta);
    // Repaints at once.
    void Refresh();

    int GetFirstVisible() const { return m_nFirstVisible; }
    int GetLastVisible() const { return m_nLastVisible; }
    const CRect& GetLeftArrowRect() const { return m_rcLeftArrow; }
    const CRect& GetRightArrowRect() const { return m_rcRightArrow; }
    void SetOwnColor(COLORREF color);
    COLORREF GetColor() const { return m_color; }
    void SetTopLine(BOOL bLine) { m_bTopLine = bLine ? 1 : 0; }

protected:
    // Item rectangles from the arrow's width on, S a side; the last one at the right edge
    // when all fit and bLastAtRight; the arrows bArrowInset shorter at the bottom.
    void LayoutItems(int nItemWidth, BOOL bLastAtRight, int nArrowInset);
    void DrawArrows(CDC* pDC);

    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    COLORREF m_color;
    BYTE m_bOwnColor;
    BYTE m_bTopLine;
    int m_nFirstVisible;
    int m_nLastVisible;
    CRect m_rcLeftArrow;
    CRect m_rcRightArrow;
    int m_nFocusIndex;
    CPtrArray m_items;
};
