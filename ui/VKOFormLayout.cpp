/*
 * Places a form's labelled rows from the top of a parent window downwards and its bottom controls
 * in wrapped lines along the lower edge. DoLayout measures the labels, chooses the row spacing,
 * and walks the rows with a label box and a control box that move down by each row's height plus
 * the spacing. LayoutControls divides one row's width among its controls and returns the height it
 * used. Rows without a visible control are skipped, so the layout has to run again after controls
 * are shown or hidden. The layout owns its rows, and a row owns its label and entries, but the
 * controls are never deleted here.
 */
#include "ui/VKOFormLayout.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "aygshell.h"

namespace
{

// Flags of the layout itself.
const UINT kSingleFillRow = 0x20;

// The labels draw in the handheld's system font: Tahoma, whatever the DC would default to.
const int kLabelFontHeight = 13;

// Goes by the registered window class, ignoring case, not by the C++ type. A failed query counts
// as no match.
BOOL HasClassName(HWND hWnd, LPCTSTR pszName)
{
    TCHAR name[64];
    if (::GetClassName(hWnd, name, 64) == 0)
        return FALSE;
    return lstrcmpi(name, pszName) == 0;
}

BOOL IsComboBox(HWND hWnd)
{
    return HasClassName(hWnd, _T("WCE_COMBOBOX")) || HasClassName(hWnd, _T("combobox"));
}

// LayoutControls casts a control to CVKOTextField on this answer, so no other kind of window may
// use these class names.
BOOL IsTextField(HWND hWnd)
{
    return HasClassName(hWnd, _T("WCE_VKOTEXT")) || HasClassName(hWnd, _T("VKOTEXT"));
}

// Reads the control's own WS_VISIBLE style. Unlike IsWindowVisible this ignores the parent, so
// controls of a dialog that is still hidden count as shown and can be laid out before it appears.
BOOL IsShown(const CWnd* pWnd)
{
    return pWnd != NULL && pWnd->GetSafeHwnd() != NULL && (pWnd->GetStyle() & WS_VISIBLE) != 0;
}

int ClientHeight(const CWnd* pWnd)
{
    CRect rc;
    pWnd->GetClientRect(&rc);
    return rc.Height();
}

CSize WindowSize(const CWnd* pWnd)
{
    CRect rc;
    pWnd->GetWindowRect(&rc);
    return rc.Size();
}

}

// ---------------------------------------------------------------------------------------
// Rows

CVKOFormRow::CVKOFormRow(CVKOFormLayout* pLayout, const CString& label, UINT nFlags, int nLines)
    : m_nLines(nLines),
      m_nControlGap(ScaleX(3)),
      m_strLabel(label),
      m_nFlags(nFlags),
      m_pLayout(pLayout)
{
}

// Deletes the entries only; the controls they point to belong to the caller. The label is the
// row's own window.
CVKOFormRow::~CVKOFormRow()
{
    for (INT_PTR i = 0; i < m_controls.GetSize(); i++)
        delete (CVKOFormControl*)m_controls.GetAt(i);
    m_controls.RemoveAll();
    if (m_label.GetSafeHwnd() != NULL)
        m_label.DestroyWindow();
}

// A NULL control is ignored. A row left without controls has no visible one, so DoLayout skips it
// together with its label.
void CVKOFormRow::AddControl(CWnd* pControl, UINT nFlags)
{
    if (pControl == NULL)
        return;
    CVKOFormControl* pEntry = new CVKOFormControl;
    pEntry->pControl = pControl;
    pEntry->nFlags = nFlags;
    m_controls.Add(pEntry);
}

BOOL CVKOFormRow::HasVisibleControl() const
{
    for (int i = 0; i < GetControlCount(); i++)
    {
        if (IsShown(GetControl(i)))
            return TRUE;
    }
    return FALSE;
}

// TRUE for a row without controls as well, which is why DoLayout also asks HasVisibleControl.
BOOL CVKOFormRow::AllControlsHaveWindows() const
{
    for (int i = 0; i < GetControlCount(); i++)
    {
        if (GetControl(i)->GetSafeHwnd() == NULL)
            return FALSE;
    }
    return TRUE;
}

// Places the visible controls from left to right between x and right. Returns the height of the
// tallest one that counts, but at least bottom - y, so the caller can put the next row below it.
int CVKOFormRow::LayoutControls(int x, int right, int y, int bottom, int availableBottom)
{
    int rowHeight = m_pLayout->m_nRowHeight;
    int nominalBottom = y + rowHeight;
    int height = bottom - y;
    int prevRight = x;
    BOOL bFirst = TRUE;

    int count = GetControlCount();
    for (int i = 0; i < count; i++)
    {
        CVKOFormControl* pEntry = GetEntry(i);
        CWnd* pControl = pEntry->pControl;
        if (!IsShown(pControl))
            continue;
        UINT flags = pEntry->nFlags;

        // Controls still to place, this one included.
        int remaining = 0;
        // Without ROW_SHARE_VISIBLE a hidden control further right keeps its share of the width
        // and leaves a hole. The current control is visible and counted, so the division below
        // never meets zero.
        for (int j = i; j < count; j++)
        {
            if (!(m_nFlags & ROW_SHARE_VISIBLE) || IsShown(GetControl(j)))
                remaining++;
        }

        CRect place;
        place.left = bFirst ? x : prevRight + m_nControlGap;
        // The rest of the width is split evenly. From x = 90 to right = 290 with a gap of 3, the
        // first of two controls gets (200 - 3) / 2 = 98 and ends at 188.
        if (flags & ROW_OWN_WIDTH)
            place.right = place.left + WindowSize(pControl).cx;
        else
            place.right = place.left + (right - prevRight - (remaining - 1) * m_nControlGap) / remaining;
        // The share is measured from the previous control's right edge, but the control starts one
        // gap later. In the example above the second one runs from 191 to 293 and is cut back to
        // 290.
        if (place.right > right)
            place.right = right;
        place.top = y;

        BOOL bCountsForRow = TRUE;
        if (flags & ROW_OWN_HEIGHT)
        {
            place.bottom = y + WindowSize(pControl).cy;
        }
        else if (IsComboBox(pControl->m_hWnd))
        {
            // The window of a combo box includes its drop-down list: as much room as the
            // screen has below the row, above the soft-key bar.
            int room = (GetSystemMetrics(SM_CYSCREEN) - 2 * CeGetMenuBarHeight()) - nominalBottom;
            // If there is more room above the row than below, the list gets the height above,
            // since it will open upwards. With a screen 320 high, menu bars of 26 and rows of 20,
            // y = 60 leaves 188 below and the bottom is 268; y = 200 leaves only 48, so the bottom
            // is 420.
            place.bottom = y > room ? nominalBottom + y : nominalBottom + room;
            // The closed list takes no space in the form, so its height must not push the next row
            // down.
            bCountsForRow = FALSE;
        }
        else if (IsTextField(pControl->m_hWnd))
        {
            // Measured at the width it gets.
            pControl->MoveWindow(place.left, y, place.Width(), rowHeight, FALSE);
            // The ideal height is kept between one row and the row's line count. With rows of 20
            // and three lines, 47 stays 47, 75 becomes 60 and 12 becomes 20.
            int lines = m_nLines > 0 ? m_nLines : 1;
            int needed = ((CVKOTextField*)pControl)->GetIdealSize().cy;
            if (needed > lines * rowHeight)
                needed = lines * rowHeight;
            if (needed < rowHeight)
                needed = rowHeight;
            place.bottom = y + needed;
        }
        else if (flags & (ROW_FILL | ROW_FILL_ALONE))
        {
            // The filled height counts for the row, so any row after this one starts below the
            // available bottom. Filling rows therefore belong at the end.
            place.bottom = availableBottom;
            // Grows the control by one border width to the left, right and bottom; the top edge
            // stays where it is.
            if ((flags & ROW_FILL_ALONE) && (flags & ROW_HIDE_BORDER))
            {
                int border = GetSystemMetrics(SM_CXBORDER);
                place.left -= border;
                place.right += border;
                place.bottom += border;
            }
        }
        else
        {
            place.bottom = y + (m_nLines > 0 ? m_nLines : 1) * rowHeight;
        }

        pControl->MoveWindow(&place, TRUE);
        if (bCountsForRow && place.bottom - y > height)
            height = place.bottom - y;
        prevRight = place.right;
        bFirst = FALSE;
    }
    return height;
}

// ---------------------------------------------------------------------------------------
// Layout

CVKOFormLayout::CVKOFormLayout(CWnd* pParent)
    : m_nFlags(0),
      m_nRowHeight(ScaleY(20)),
      m_pParent(pParent),
      m_nLeftMargin(ScaleX(10)),
      m_nRightMargin(ScaleX(10)),
      m_nBottomMargin(0),
      m_nTop(0),
      m_nBottomReserve(0),
      m_nLabelGap(ScaleX(10)),
      m_nMinRowSpacing(ScaleY(3)),
      m_nMaxRowSpacing(ScaleY(20)),
      m_nMaxControlWidth(ScaleX(200)),
      m_bCentred(TRUE),
      m_nLayoutCount(0),
      m_nTallestBottomControl(0),
      m_nLastSpacing(0),
      m_nLastLabelWidth(0)
{
}

// The bottom controls are only forgotten, while the rows are deleted with their labels.
CVKOFormLayout::~CVKOFormLayout()
{
    for (INT_PTR i = 0; i < m_rows.GetSize(); i++)
        delete (CVKOFormRow*)m_rows.GetAt(i);
    m_rows.RemoveAll();
    m_bottomControls.RemoveAll();
}

CFont* CVKOFormLayout::GetLabelFont()
{
    return GetCachedFont(kLabelFontHeight, FW_NORMAL, FALSE, FALSE);
}

// Adds a colon to a non-empty label that lacks one: "Weight" becomes "Weight:". The flags go to
// the row as well as to its first control; controls added later bring their own. The returned row
// stays owned by the layout.
CVKOFormRow* CVKOFormLayout::AddRow(CWnd* pControl, LPCTSTR pszLabel, UINT nFlags, int nLines)
{
    CString label(pszLabel != NULL ? pszLabel : _T(""));
    if (!label.IsEmpty() && label[label.GetLength() - 1] != _T(':'))
        label += _T(':');
    CVKOFormRow* pRow = new CVKOFormRow(this, label, nFlags, nLines);
    pRow->AddControl(pControl, nFlags);
    m_rows.Add(pRow);
    return pRow;
}

CVKOFormRow* CVKOFormLayout::AddRowId(CWnd* pControl, UINT nLabelId, UINT nFlags, int nLines)
{
    CString label;
    label.LoadString(nLabelId);
    return AddRow(pControl, label, nFlags, nLines);
}

// The height is measured now, so the control must already have its window, and a later change of
// its size is not noticed. Hidden controls count for the tallest height too.
void CVKOFormLayout::AddBottomControl(CWnd* pControl)
{
    if (pControl == NULL || pControl->GetSafeHwnd() == NULL)
        return;
    int height = ClientHeight(pControl);
    if (height > m_nTallestBottomControl)
        m_nTallestBottomControl = height;
    m_bottomControls.Add(pControl);
}

// The values are taken as pixels; unlike the constructor's defaults they are not scaled to the
// screen's dpi.
void CVKOFormLayout::SetMargins(int left, int top, int right, int bottom)
{
    m_nLeftMargin = left;
    m_nTop = top;
    m_nRightMargin = right;
    m_nBottomMargin = bottom;
}

BOOL CVKOFormLayout::HasVisibleBottomControls(int* pSumWidths) const
{
    int sum = 0;
    BOOL bAny = FALSE;
    for (INT_PTR i = 0; i < m_bottomControls.GetSize(); i++)
    {
        CWnd* pControl = (CWnd*)m_bottomControls.GetAt(i);
        if (!IsShown(pControl))
            continue;
        bAny = TRUE;
        sum += WindowSize(pControl).cx;
    }
    if (pSumWidths != NULL)
        *pSumWidths = sum;
    return bAny;
}

int CVKOFormLayout::GetAvailableBottom(const CRect& client) const
{
    int bottom = client.bottom;
    if (m_nBottomReserve != 0)
        bottom -= m_nBottomReserve;
    int sum = 0;
    if (HasVisibleBottomControls(&sum) && client.Width() > 0)
    {
        // Estimates the lines from the sum of the widths. With a client width of 240, controls of
        // 200 together need one line and 300 need two, each as high as the tallest control plus a
        // scaled 5.
        int n = sum / client.Width();
        bottom -= (ScaleY(5) + m_nTallestBottomControl) * (n + 1);
    }
    return bottom - m_nBottomMargin;
}

int CVKOFormLayout::GetContentHeight(int spacing, int clientWidth) const
{
    int height = 0;
    int sum = 0;
    if (HasVisibleBottomControls(&sum) && clientWidth > 0)
        height = (sum / clientWidth + 1) * (ScaleY(4) + m_nTallestBottomControl);
    // Rows are counted at their nominal line count, before anything is placed. A text field that
    // later turns out shorter still counts with all its lines.
    for (int i = 0; i < GetRowCount(); i++)
    {
        CVKOFormRow* pRow = GetRow(i);
        if (!pRow->HasVisibleControl())
            continue;
        if (pRow->m_nFlags & ROW_OWN_HEIGHT)
        {
            int tallest = 0;
            for (int j = 0; j < pRow->GetControlCount(); j++)
            {
                CWnd* pControl = pRow->GetControl(j);
                if (IsShown(pControl) && ClientHeight(pControl) > tallest)
                    tallest = ClientHeight(pControl);
            }
            height += tallest;
        }
        else
        {
            height += pRow->m_nLines * m_nRowHeight;
        }
        height += spacing;
    }
    return height;
}

int CVKOFormLayout::ComputeRowSpacing(const CRect& client) const
{
    int room = GetAvailableBottom(client) - m_nTop;
    int spacing = m_nMaxRowSpacing;
    // Takes the largest spacing that fits. Five one-line rows of 20 in a room of 180, without
    // bottom controls, need 200 at a spacing of 20 and 185 at 17, so the loop stops at 16 with
    // exactly 180. If even the minimum is too much, the rows run past the bottom.
    while (spacing > m_nMinRowSpacing && GetContentHeight(spacing, client.Width()) > room)
        spacing--;
    if (spacing < m_nMinRowSpacing)
        spacing = m_nMinRowSpacing;
    if (spacing > m_nMaxRowSpacing)
        spacing = m_nMaxRowSpacing;
    return spacing;
}

// Measures the labels of hidden rows as well, so the label column keeps its width when rows come
// and go. Returns 0 when there are no labels or the probe window can't be made.
int CVKOFormLayout::ComputeLabelWidth() const
{
    BOOL bAnyLabel = FALSE;
    for (int i = 0; i < GetRowCount() && !bAnyLabel; i++)
        bAnyLabel = !GetRow(i)->m_strLabel.IsEmpty();
    if (!bAnyLabel)
        return 0;

    // Measured in a label of the same kind as the rows' own.
    CVKOTextField probe;
    if (!probe.Create(_T(""), 0, CRect(0, 0, 0, 0), m_pParent, 0))
        return 0;
    int widest = 0;
    {
        // The inner block ends the DC's life before the probe window is destroyed, and the old
        // font goes back into the DC before that.
        CClientDC dc(&probe);
        CFont* pOldFont = dc.SelectObject(GetLabelFont());
        for (int i = 0; i < GetRowCount(); i++)
        {
            const CString& label = GetRow(i)->m_strLabel;
            if (label.IsEmpty())
                continue;
            int width = dc.GetTextExtent(label).cx;
            if (width > widest)
                widest = width;
        }
        dc.SelectObject(pOldFont);
    }
    probe.DestroyWindow();
    return widest > 0 ? widest + ScaleX(4) : 0;
}

void CVKOFormLayout::DoLayout()
{
    if (m_pParent == NULL || m_pParent->GetSafeHwnd() == NULL)
        return;
    // Counted only once the parent has a window; CVKOLayoutDlg::OnSizeChanged reads the count to
    // learn whether a layout has ever run.
    m_nLayoutCount++;

    int visibleRows = 0;
    CVKOFormRow* pOnlyRow = NULL;
    for (int i = 0; i < GetRowCount(); i++)
    {
        if (GetRow(i)->HasVisibleControl())
        {
            visibleRows++;
            pOnlyRow = GetRow(i);
        }
    }
    if (visibleRows == 1 && (pOnlyRow->m_nFlags & (ROW_FILL_ALONE | ROW_EDGE_TO_EDGE)))
        m_nFlags |= kSingleFillRow;

    CRect client;
    m_pParent->GetClientRect(&client);
    int labelWidth = ComputeLabelWidth();
    int spacing = ComputeRowSpacing(client);
    int availableBottom = GetAvailableBottom(client);
    m_nLastLabelWidth = labelWidth;
    m_nLastSpacing = spacing;

    int y = m_nTop + ((m_nFlags & kSingleFillRow) ? 0 : spacing);
    CRect labelBox(m_nLeftMargin, y, m_nLeftMargin + labelWidth, y + m_nRowHeight);
    CRect controlBox(labelBox.right + m_nLabelGap, y, client.right - m_nRightMargin, y + m_nRowHeight);
    // Keeps the controls from stretching over a wide screen; what is left over is shared out by
    // the centring below.
    if (controlBox.right > controlBox.left + m_nMaxControlWidth)
        controlBox.right = controlBox.left + m_nMaxControlWidth;
    if (m_bCentred)
    {
        // Evens out the space on both sides. With a client width of 480, margins of 10, labels of
        // 60, a gap of 10 and controls of at most 200, the boxes first span 10 to 280; left
        // becomes (10 + 200) / 2 = 105, and both boxes move by 95 to span 105 to 375.
        int left = ((labelBox.left - client.left) + (client.right - controlBox.right)) / 2;
        int shift = left - labelBox.left;
        labelBox.OffsetRect(shift, 0);
        controlBox.OffsetRect(shift, 0);
    }

    for (int i = 0; i < GetRowCount(); i++)
    {
        CVKOFormRow* pRow = GetRow(i);
        CVKOTextField& label = pRow->m_label;
        // Made hidden: it shows once its row has a place.
        if (label.GetSafeHwnd() == NULL && !pRow->m_strLabel.IsEmpty())
        {
            if (label.Create(pRow->m_strLabel, 0, labelBox, m_pParent, 0))
                label.SetTextFont(GetLabelFont());
        }
        // One control without a window is enough to skip the whole row. The boxes have not moved
        // yet, so a skipped row takes neither height nor spacing.
        if (!pRow->AllControlsHaveWindows() || !pRow->HasVisibleControl())
        {
            if (label.GetSafeHwnd() != NULL)
                label.ShowWindow(SW_HIDE);
            continue;
        }

        CRect range(controlBox);
        // Both flags leave the centred and limited box and go back to the client area, the first
        // within the margins, the second one scaled unit beyond each side.
        if (pRow->m_nFlags & ROW_FULL_WIDTH)
        {
            range.left = m_nLeftMargin;
            range.right = client.right - m_nRightMargin;
        }
        else if (pRow->m_nFlags & ROW_EDGE_TO_EDGE)
        {
            range.left = client.left - ScaleX(1);
            range.right = client.right + ScaleX(1);
        }
        int height = pRow->LayoutControls(range.left, range.right, controlBox.top, controlBox.bottom, availableBottom);

        if (label.GetSafeHwnd() != NULL)
        {
            label.MoveWindow(labelBox.left, controlBox.top + 2, labelWidth, m_nRowHeight, TRUE);
            label.ShowWindow(SW_SHOW);
        }

        labelBox.OffsetRect(0, height + spacing);
        controlBox.top += height + spacing;
        // Set back to a single row's height, so that a tall row does not become the minimum height
        // of the next one.
        controlBox.bottom = controlBox.top + m_nRowHeight;
    }

    LayoutBottomControls(client);
}

void CVKOFormLayout::LayoutBottomControls(const CRect& client)
{
    CPtrArray shown;
    for (INT_PTR i = 0; i < m_bottomControls.GetSize(); i++)
    {
        CWnd* pControl = (CWnd*)m_bottomControls.GetAt(i);
        if (IsShown(pControl))
            shown.Add(pControl);
    }
    if (shown.GetSize() == 0)
        return;

    // Wrapped into lines: a control that does not fit beside the others starts a new one.
    int width = client.Width();
    CDWordArray lineStarts;
    int lineWidth = 0;
    for (INT_PTR i = 0; i < shown.GetSize(); i++)
    {
        int w = WindowSize((CWnd*)shown.GetAt(i)).cx;
        // A control wider than the window still gets a line to itself. With a width of 240 and
        // controls of 100, 100 and 80, lines start at 0 and 2. Each line holds at least one
        // control, so the division by k below can't fail.
        if (i == 0 || lineWidth + w > width)
        {
            lineStarts.Add((DWORD)i);
            lineWidth = 0;
        }
        lineWidth += w;
    }

    int lineHeight = ScaleY(4) + m_nTallestBottomControl;
    int lines = (int)lineStarts.GetSize();
    // The block of lines ends above the reserve. Two lines of 28 in a client area 268 high start
    // at 212 and 240.
    int top = client.bottom - lines * lineHeight - m_nBottomReserve;
    for (int line = 0; line < lines; line++)
    {
        int first = (int)lineStarts[line];
        int end = line + 1 < lines ? (int)lineStarts[line + 1] : (int)shown.GetSize();
        int k = end - first;
        int cell = width / k;
        for (int j = 0; j < k; j++)
        {
            CWnd* pControl = (CWnd*)shown.GetAt(first + j);
            int w = WindowSize(pControl).cx;
            // Centres each control in an equal cell of its line. In the example above the first
            // line has cells of 120 with controls at 10 and 130, and the last control sits at 80
            // in a cell of 240.
            int left = j * cell + (cell - w) / 2;
            pControl->SetWindowPos(NULL, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        top += lineHeight;
    }
}
