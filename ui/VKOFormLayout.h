#pragma once
// The row layout of pages and dialogs: each row has a label on the left (its text with a
// colon) and one or more controls to its right; controls that belong to the bottom of the
// screen (buttons) are wrapped into lines above the bottom edge.
//
// The space between the rows adapts to the screen: the largest spacing between the minimum
// and the maximum at which every row fits above the soft-key bar and the input panel (the
// bottom reserve). Every size is written at 96 dpi and scaled when the layout is made. The
// controls belong to the window that created them; the layout only moves them.
#include "afxwin.h"
#include "ui/VKOTextField.h"

class CVKOFormLayout;

// Row flags, given to AddRow and kept by the row and by its control.
enum
{
    ROW_FILL = 0x01,            // the control reaches down to the available bottom
    ROW_FULL_WIDTH = 0x02,      // from the left margin to the right margin, no label column
    ROW_FILL_ALONE = 0x04,      // fill; as the only visible row, no spacing above it
    ROW_EDGE_TO_EDGE = 0x08,    // the whole client width and one pixel more on each side
    ROW_HIDE_BORDER = 0x10,     // with ROW_FILL_ALONE: left, right and bottom borders off screen
    ROW_OWN_WIDTH = 0x40,       // the control keeps its own width
    ROW_OWN_HEIGHT = 0x80,      // the control keeps its own height
    ROW_SHARE_VISIBLE = 0x100   // the width shares count only the row's visible controls
};

struct CVKOFormControl
{
    CWnd* pControl;     // not owned
    CString text;
    UINT nFlags;
};

class CVKOFormRow
{
public:
    CVKOFormRow(CVKOFormLayout* pLayout, const CString& label, UINT nFlags, int nLines);
    virtual ~CVKOFormRow();

    // Another control in the row, to the right of those added before.
    void AddControl(CWnd* pControl, UINT nFlags);

    int GetControlCount() const { return (int)m_controls.GetSize(); }
    CWnd* GetControl(int nIndex) const { return GetEntry(nIndex)->pControl; }
    const CString& GetLabelText() const { return m_strLabel; }
    // The label's window; it has none while the label is empty or the row was never laid out.
    CVKOTextField* GetLabel() { return &m_label; }
    UINT GetFlags() const { return m_nFlags; }
    int GetLines() const { return m_nLines; }

    BOOL HasVisibleControl() const;
    BOOL AllControlsHaveWindows() const;

protected:
    friend class CVKOFormLayout;

    CVKOFormControl* GetEntry(int nIndex) const { return (CVKOFormControl*)m_controls.GetAt(nIndex); }
    // Places the controls into x..right and y..bottom; returns the row's height.
    int LayoutControls(int x, int right, int y, int bottom, int availableBottom);

    CPtrArray m_controls;
    int m_nLines;
    int m_nControlGap;
    CString m_strLabel;
    CVKOTextField m_label;
    UINT m_nFlags;
    CVKOFormLayout* m_pLayout;
};

class CVKOFormLayout
{
public:
    explicit CVKOFormLayout(CWnd* pParent);
    virtual ~CVKOFormLayout();

    // A row with that label (a colon is appended unless the text is empty or ends with
    // one), flags and height in lines, holding the control.
    CVKOFormRow* AddRow(CWnd* pControl, LPCTSTR pszLabel, UINT nFlags, int nLines);
    CVKOFormRow* AddRowId(CWnd* pControl, UINT nLabelId, UINT nFlags, int nLines);
    // Only a control that has a window is taken.
    void AddBottomControl(CWnd* pControl);

    void SetMargins(int left, int top, int right, int bottom);
    void SetTop(int top) { m_nTop = top; }
    void SetBottomMargin(int margin) { m_nBottomMargin = margin; }
    void SetBottomReserve(int reserve) { m_nBottomReserve = reserve; }
    void SetMinRowSpacing(int spacing) { m_nMinRowSpacing = spacing; }
    void SetMaxRowSpacing(int spacing) { m_nMaxRowSpacing = spacing; }
    // A fixed spacing: minimum and maximum both.
    void SetRowSpacing(int spacing) { m_nMinRowSpacing = m_nMaxRowSpacing = spacing; }

    int GetRowCount() const { return (int)m_rows.GetSize(); }
    CVKOFormRow* GetRow(int nIndex) const { return (CVKOFormRow*)m_rows.GetAt(nIndex); }
    int GetLayoutCount() const { return m_nLayoutCount; }
    int GetTop() const { return m_nTop; }
    int GetBottomReserve() const { return m_nBottomReserve; }
    int GetRowHeight() const { return m_nRowHeight; }
    int GetMinRowSpacing() const { return m_nMinRowSpacing; }
    int GetMaxRowSpacing() const { return m_nMaxRowSpacing; }
    // The spacing and the label column of the last pass.
    int GetLastRowSpacing() const { return m_nLastSpacing; }
    int GetLastLabelWidth() const { return m_nLastLabelWidth; }
    CWnd* GetParent() const { return m_pParent; }

    // Places every row and bottom control in the parent's client area.
    void DoLayout();

    // The font of the row labels; NULL until the first label is made.
    static CFont* GetLabelFont();

protected:
    friend class CVKOFormRow;

    BOOL HasVisibleBottomControls(int* pSumWidths) const;
    int GetAvailableBottom(const CRect& client) const;
    int GetContentHeight(int spacing, int clientWidth) const;
    int ComputeRowSpacing(const CRect& client) const;
    int ComputeLabelWidth() const;
    void LayoutBottomControls(const CRect& client);

    UINT m_nFlags;
    int m_nRowHeight;
    CPtrArray m_rows;
    CWnd* m_pParent;
    CPtrArray m_bottomControls;
    int m_nLeftMargin;
    int m_nRightMargin;
    int m_nBottomMargin;
    int m_nTop;
    int m_nBottomReserve;
    int m_nLabelGap;
    int m_nMinRowSpacing;
    int m_nMaxRowSpacing;
    int m_nMaxControlWidth;
    BOOL m_bCentred;
    int m_nLayoutCount;
    int m_nTallestBottomControl;
    int m_nLastSpacing;
    int m_nLastLabelWidth;
};
