#pragma once
// The thin vertical scroll bar of the kinetic scroll view: a thumb sized to the share of the
// content that the view shows, dragged with the pen or centred where the track is tapped.
// Moving it fires the position listeners with the new content position.
#include "afxwin.h"
#include "foundation/Delegate.h"

class CVKOScrollBar : public CWnd
{
    DECLARE_DYNAMIC(CVKOScrollBar)

public:
    CVKOScrollBar();
    virtual ~CVKOScrollBar();

    // A child window (WS_CHILD is added) with the text "VKOScrollbar".
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // The content height in pixels; the thumb shows the view's share of it.
    void SetRange(int nExtent);
    // Places the thumb for a content position without firing the listeners.
    void SetPos(int nPosition);

    int GetPos() const { return m_nPos; }
    int GetRange() const { return m_nExtent; }
    const CRect& GetThumbRect() const { return m_rcThumb; }

    // Fired with the new content position (first word) when the pen moves the thumb.
    CDelegateList m_positionListeners;

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // The thumb's height and the pixels ratio for a client of that size.
    void Layout(int nWidth, int nHeight);
    BOOL IsScrollable(int nViewHeight) const { return m_nExtent > nViewHeight; }
    void ClampThumb(int nViewHeight);
    void TrackPen(int nViewHeight);
    void Draw(HDC hdc, const CRect& client);

    CPoint m_ptPen;
    int m_nDragOffset;
    CRect m_rcThumb;
    BYTE m_bDragging;
    int m_nPos;
    int m_nExtent;
    double m_dRatio;
};
