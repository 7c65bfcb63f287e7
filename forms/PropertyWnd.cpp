/*
 * Keeps an array of property rows, shows them through a virtual list that fills the window, and
 * turns taps and Enter into editing, opening or an action on the row. The list holds the address
 * of m_rows and paints by calling back into DrawRow, which passes the row to the painter, so array
 * and painter must outlive the list's window. OnListClick picks OnActionButton, OpenProperty or
 * EditProperty, and each asks the parent through NotifyParent before it acts. EditProperty then
 * runs the editor for the type and reports the outcome. Font size and row height are read at
 * creation, so they must be set before Create.
 */
#include "forms/PropertyWnd.h"
#include "forms/WindowClass.h"
#include "forms/FormsStrings.h"
#include "forms/PropertyEditorHooks.h"
#include "forms/PropertyItemRenderer.h"
#include "ui/AlphaImage.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/StyleManager.h"
#include "ui/TextEntryDlg.h"
#include "ui/VKODialog.h"
#include "ui/VKOSoftKeyBar.h"
#include "foundation/Utils.h"
#include "aygshell.h"

#include <algorithm>

namespace
{

// Create uses it both as the window class and as the window text.
const TCHAR kClassName[] = _T("PropertyWnd");

}

IMPLEMENT_DYNAMIC(CPropertyWnd, CWnd)

BEGIN_MESSAGE_MAP(CPropertyWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_PAINT()
    ON_NOTIFY(NM_CLICK, CPropertyWnd::idList, &CPropertyWnd::OnListClick)
    ON_NOTIFY(NM_RETURN, CPropertyWnd::idList, &CPropertyWnd::OnListReturn)
END_MESSAGE_MAP()

CPropertyWnd::CPropertyWnd()
    : m_bOwnBackground(0), m_bReadOnly(0), m_nFontSize(0), m_nRowHeight(0), m_strOkText(FormsString(IDS_SAVE)),
      m_pPainter(NULL), m_nMaxLabelPercent(0), m_nMinLabelPercent(0), m_bDeleteRowsOnDestroy(0),
      m_bKeepEntryOpenOnScan(0)
{
}

CPropertyWnd::~CPropertyWnd()
{
    // Runs while the list window still exists, so the closing Refresh in RemoveAll sees an emptied
    // array. With the flag at 0, the constructor's value, deleting the rows is left to a call of
    // RemoveAll.
    if (m_bDeleteRowsOnDestroy)
        RemoveAll();
    // The list paints through the painter: it goes first.
    if (m_list.GetSafeHwnd() != NULL)
        m_list.DestroyWindow();
    delete m_pPainter;
    m_pPainter = NULL;
    // Destroyed here, while the object is still a CPropertyWnd, instead of being left to the CWnd
    // destructor.
    if (m_hWnd != NULL)
        DestroyWindow();
}

// A class that can't be registered throws a resource exception, while a failing CreateEx returns
// FALSE, so a caller has to be ready for both.
BOOL CPropertyWnd::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!RegisterFormsWindowClass(kClassName))
        AfxThrowResourceException();
    return CWnd::CreateEx(0, kClassName, kClassName, dwStyle, rect, pParentWnd, nID);
}

// Returning -1 from here makes CreateEx fail, and with it Create.
int CPropertyWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // 0 means not set. The painter takes the size in its constructor and MeasureLabelWidth reads
    // the field later, so it must be fixed before either runs, or labels would be measured in
    // another size than they are drawn in.
    if (m_nFontSize == 0)
        m_nFontSize = 15;
    if (m_pPainter == NULL)
    {
        m_pPainter = new CPropertyItemRenderer(m_nFontSize);
        m_list.SetShowSelection(m_pPainter->ShowsSelection());
    }
    CRect client;
    GetClientRect(&client);
    if (!m_list.CreateList(WS_CHILD | WS_VISIBLE, client, this, idList))
        return -1;
    m_list.InsertColumn(0, _T(""), LVCFMT_LEFT, 227);
    // A height that was set is taken as it is, without scaling. Otherwise a read-only window gets
    // 22 and an editable one 28, scaled by ScaleY. The row height is also the width of the action
    // strip, see InActionStrip.
    int nHeight = m_nRowHeight != 0 ? m_nRowHeight : (m_bReadOnly ? ScaleY(22) : ScaleY(28));
    m_list.SetRowHeight(nHeight);
    // The list gets the address of the array, so rows added later need only a Refresh, not another
    // SetItems.
    m_list.SetItems(&m_rows);
    // The window travels as the context value, which DrawRowCallback casts back.
    m_list.SetDrawCallback(&CPropertyWnd::DrawRowCallback, (DWORD_PTR)this);
    m_list.SetAlternateRows(FALSE);
    m_list.SetRowBorders(FALSE);
    return 0;
}

void CPropertyWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // The size message can come while the list has no window yet; OnCreate gives the list the
    // client area itself.
    if (m_list.GetSafeHwnd() == NULL)
        return;
    m_list.MoveWindow(0, 0, cx, cy, TRUE);
    m_list.Refresh();
}

// The focus is passed on to the list, because Enter is handled through the list's NM_RETURN.
void CPropertyWnd::OnSetFocus(CWnd* pOldWnd)
{
    (void)pOldWnd;
    if (m_list.GetSafeHwnd() != NULL)
        m_list.SetFocus();
}

// The CPaintDC must stay although nothing is drawn: its constructor and destructor call BeginPaint
// and EndPaint, which validate the window. Without them WM_PAINT would keep coming.
void CPropertyWnd::OnPaint()
{
    // The list covers the whole window.
    CPaintDC dc(this);
}

void CPropertyWnd::SetOwnBackground(BOOL bOwn)
{
    // Kept here as well as in the list, because the editor dialogs take the setting from this
    // field when they open.
    m_bOwnBackground = bOwn ? 1 : 0;
    m_list.SetOwnBackground(bOwn);
}

// ---------------------------------------------------------------------------------------
// Rows

void CPropertyWnd::AddProperty(CVKOProperty* pProperty)
{
    if (pProperty == NULL)
        return;
    // A multi-line property never enters m_rows itself, only its pieces do. Before Create the rows
    // are just collected, and OnCreate hands them to the list.
    if (pProperty->GetType() == CVKOProperty::typeMultiLine)
        AddSplitRows(pProperty);
    else
        m_rows.Add(pProperty);
    if (m_list.GetSafeHwnd() != NULL)
        m_list.Refresh();
}

// Caption "Note" with the value "a#b " gives two rows, "Note" with "a" and an empty caption with
// "b": trailing white space goes, leading white space stays. The pieces have an empty id, so
// FindProperty does not find them by the source's id, and a later change to the source's value
// does not reach them.
void CPropertyWnd::AddSplitRows(CVKOProperty* pProperty)
{
    CStringArray pieces;
    SplitString(pProperty->GetValue(), _T("#"), pieces);
    BOOL bFirst = TRUE;
    for (INT_PTR i = 0; i < pieces.GetSize(); i++)
    {
        CString piece = pieces[i];
        piece.TrimRight();
        CVKOProperty* pRow = new CVKOProperty(_T(""), bFirst ? (LPCTSTR)pProperty->GetCaption() : _T(""), piece);
        pRow->SetType(CVKOProperty::typeMultiLine);
        m_rows.Add(pRow);
        bFirst = FALSE;
    }
    // The pieces stand for it: it is deleted with them, so that whoever handed it over does
    // not have to keep it.
    m_splitSources.Add(pProperty);
}

// Rows and split sources are different objects, so nothing is deleted twice as long as each
// property was added only once. Pointers got from GetRow or FindProperty are dead afterwards. The
// list is refreshed last, when no deleted row is left in the array to draw.
void CPropertyWnd::RemoveAll()
{
    for (INT_PTR i = 0; i < m_rows.GetSize(); i++)
        delete (CVKOProperty*)m_rows.GetAt(i);
    m_rows.RemoveAll();
    for (INT_PTR i = 0; i < m_splitSources.GetSize(); i++)
        delete (CVKOProperty*)m_splitSources.GetAt(i);
    m_splitSources.RemoveAll();
    if (m_list.GetSafeHwnd() != NULL)
        m_list.Refresh();
}

CVKOProperty* CPropertyWnd::GetRow(int nIndex) const
{
    // An index outside the array, -1 included, gives NULL, so callers can pass on a search result
    // unchecked.
    if (nIndex < 0 || nIndex >= m_rows.GetSize())
        return NULL;
    return (CVKOProperty*)m_rows.GetAt(nIndex);
}

CVKOProperty* CPropertyWnd::FindProperty(LPCTSTR pszId) const
{
    // NULL counts as the empty id, which matches the first row without an id, for example a piece
    // of a split property.
    CString id(pszId != NULL ? pszId : _T(""));
    for (int i = 0; i < GetRowCount(); i++)
    {
        CVKOProperty* pRow = GetRow(i);
        if (pRow != NULL && pRow->GetId() == id)
            return pRow;
    }
    return NULL;
}

// The loop does not stop at the first invalid row, so that all of them get their mark. Marks from
// an earlier call are not taken away here; EditProperty clears a row's mark when its value
// changes.
BOOL CPropertyWnd::Validate()
{
    BOOL bValid = TRUE;
    for (int i = 0; i < GetRowCount(); i++)
    {
        CVKOProperty* pRow = GetRow(i);
        if (pRow != NULL && pRow->IsInvalid())
        {
            pRow->SetMarkedInvalid(true);
            bValid = FALSE;
        }
    }
    return bValid;
}

// ---------------------------------------------------------------------------------------
// Drawing

void CPropertyWnd::DrawRowCallback(CVKOObject* pRow, CDC* pDC, const RECT* pRect, BOOL bSelected, DWORD_PTR nContext)
{
    CPropertyWnd* pWnd = (CPropertyWnd*)nContext;
    // Plain painting has no use for the truncation answer, hence NULL; ShowReadOnly is the caller
    // that asks for it.
    if (pWnd != NULL && pRect != NULL)
        pWnd->DrawRow(pRow, pDC, *pRect, bSelected, NULL);
}

// DrawRow calls this for each row it paints, and it measures all captions each time, so the value
// columns line up under each other. The cost grows with the rows: 10 painted rows out of 20 take
// up to 200 measurements.
int CPropertyWnd::MeasureLabelWidth(CDC* pDC, int nRowWidth) const
{
    CFont* pOldFont = pDC->SelectObject(GetCachedFont(m_nFontSize, 700, FALSE, FALSE));
    int nWidth = 0;
    for (int i = 0; i < GetRowCount(); i++)
    {
        CVKOProperty* pRow = GetRow(i);
        // Headings are drawn by DrawLabel over the row's full rectangle, so a long one must not
        // widen the label column.
        if (pRow == NULL || pRow->GetType() == CVKOProperty::typeHeading)
            continue;
        CString caption = pRow->GetCaption();
        if (pRow->IsRequired())
            caption += _T("*");
        CSize extent = pDC->GetTextExtent(caption);
        if (extent.cx > nWidth)
            nWidth = extent.cx;
    }
    pDC->SelectObject(pOldFont);
    // With a row 240 wide and a maximum of 40 percent, a widest caption of 130 is cut to 96. The
    // minimum is applied after the maximum, so it wins when the two contradict each other. 0
    // switches either limit off.
    if (m_nMaxLabelPercent > 0 && nWidth > nRowWidth * m_nMaxLabelPercent / 100)
        nWidth = nRowWidth * m_nMaxLabelPercent / 100;
    if (m_nMinLabelPercent > 0 && nWidth < nRowWidth * m_nMinLabelPercent / 100)
        nWidth = nRowWidth * m_nMinLabelPercent / 100;
    return nWidth;
}

// The order of the tests matters: the hook is asked only about address rows that have an attached
// object.
BOOL CPropertyWnd::IsNavigable(CVKOProperty* pProperty)
{
    return pProperty->GetType() == CVKOProperty::typeAddress && pProperty->GetAttachedObject() != NULL &&
           CPropertyEditorHooks::GetInstalled()->CanNavigate(pProperty);
}

CAlphaImage* CPropertyWnd::GetRowIcon(CVKOProperty* pProperty)
{
    // The property's own icon comes before the navigation image, which is shown only when the
    // address has a value.
    if (pProperty->GetIcon() != NULL)
        return pProperty->GetIcon();
    if (!pProperty->GetValue().IsEmpty() && IsNavigable(pProperty))
        return GetCachedImage(_T("IDR_PNG_NAVIGATE"), TRUE);
    return NULL;
}

void CPropertyWnd::DrawRow(CVKOObject* pRow, CDC* pDC, const RECT& rect, BOOL bSelected, BOOL* pbTruncated)
{
    // Cleared before any early return, so the caller gets a defined answer even for a row that
    // isn't drawn. Headings and separators leave it FALSE.
    if (pbTruncated != NULL)
        *pbTruncated = FALSE;
    if (pRow == NULL || pDC == NULL || m_pPainter == NULL || !pRow->IsKindOf(RUNTIME_CLASS(CVKOProperty)))
        return;
    CVKOProperty* pProperty = (CVKOProperty*)pRow;
    int nLabelWidth = MeasureLabelWidth(pDC, rect.right - rect.left);
    CStyleManager* pStyles = CStyleManager::GetInstance();
    const CThemeStyle* pStyle = pStyles->GetStyle(STYLE_STATE_NORMAL, STYLE_KIND_PROPERTY_ROW, 0);
    pStyles->ApplyTextColor(pDC, rect, pStyle, STYLE_STATE_NORMAL, STYLE_KIND_PROPERTY_ROW, 0);

    // The painter's methods take the rectangle by non-const reference, so they get a copy.
    RECT place = rect;
    switch (pProperty->GetType())
    {
    case CVKOProperty::typeHeading:
        m_pPainter->DrawLabel(pProperty->GetCaption(), pDC, place);
        break;
    case CVKOProperty::typeSeparator:
        m_pPainter->DrawSeparator(pDC, place);
        break;
    default:
    {
        CAlphaImage* pIcon = GetRowIcon(pProperty);
        // The flag is written into the property itself, so the row stays non-editable after this
        // painting too.
        if (m_bReadOnly)
            pProperty->SetEditable(false);
        m_pPainter->Draw(pProperty, pDC, place, bSelected, pbTruncated, nLabelWidth, pIcon);
        break;
    }
    }
}

// ---------------------------------------------------------------------------------------
// Taps and keys

BOOL CPropertyWnd::InActionStrip(const CPoint& point) const
{
    // The strip is a square at the right edge, as wide as a row is high: with a client width of
    // 240 and rows of 28 it begins at x = 212.
    CRect client;
    m_list.GetClientRect(&client);
    return point.x >= client.right - m_list.GetRowHeight();
}

void CPropertyWnd::OnListClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    // The point the list reports is where the pen touched, in its client coordinates.
    CPoint point = ((NMITEMACTIVATE*)pNMHDR)->ptAction;
    LVHITTESTINFO hit;
    ZeroMemory(&hit, sizeof(hit));
    hit.pt = point;
    int nIndex = m_list.HitTest(&hit);
    // A touch below the last row hits no item and is ignored.
    if (nIndex < 0 || (hit.flags & LVHT_ONITEM) == 0)
        return;
    CVKOObject* pRow = m_list.GetItem(nIndex);
    if (pRow == NULL)
        return;
    if (pRow->IsKindOf(RUNTIME_CLASS(CVKOProperty)))
    {
        CVKOProperty* pProperty = (CVKOProperty*)pRow;
        int nType = pProperty->GetType();
        BOOL bStrip = InActionStrip(point);
        // The property's own icon comes before its type: a link with an icon fires the action when
        // tapped in the strip and opens when tapped anywhere else.
        if (pProperty->GetIcon() != NULL && bStrip)
        {
            OnActionButton(pProperty);
            return;
        }
        if (nType == CVKOProperty::typeUnderlined || nType == CVKOProperty::typeLink || nType == CVKOProperty::typeHtml)
        {
            OpenProperty(pProperty);
            return;
        }
        // Phone, e-mail and navigable address rows have an action in the strip without an icon of
        // their own; elsewhere on the row a tap edits them.
        if (bStrip && (nType == CVKOProperty::typePhone || nType == CVKOProperty::typeEmail || IsNavigable(pProperty)))
        {
            OnActionButton(pProperty);
            return;
        }
    }
    // Taken before the editor runs, because the editor is modal and messages are handled
    // meanwhile; the mark is then put back on this row.
    int nSelected = m_list.GetSelectedIndex();
    EditProperty(pRow);
    m_list.SetSelectionMark(nSelected);
}

void CPropertyWnd::OnListReturn(NMHDR* pNMHDR, LRESULT* pResult)
{
    (void)pNMHDR;
    *pResult = 0;
    int nSelected = m_list.GetSelectedIndex();
    CVKOObject* pRow = m_list.GetItem(nSelected);
    if (pRow == NULL)
        return;
    // -1 stands for a row that isn't a property; it goes to EditProperty, which ignores it. Enter
    // has no touch point, so it never fires the strip's action.
    int nType = pRow->IsKindOf(RUNTIME_CLASS(CVKOProperty)) ? ((CVKOProperty*)pRow)->GetType() : -1;
    if (nType == CVKOProperty::typeUnderlined || nType == CVKOProperty::typeLink || nType == CVKOProperty::typeHtml)
        OpenProperty(pRow);
    else
        EditProperty(pRow);
    m_list.SetSelectionMark(nSelected);
}

// FALSE when there is no parent to ask, which callers read as no veto, so a row can still be
// edited. For CustomEdit the same FALSE means unchanged.
BOOL CPropertyWnd::NotifyParent(CVKOProperty* pProperty, UINT nCode, int nParam)
{
    CWnd* pParent = m_hWnd != NULL ? GetParent() : NULL;
    if (pParent == NULL || pParent->GetSafeHwnd() == NULL)
        return FALSE;
    CPropertyNotify record;
    ZeroMemory(&record, sizeof(record));
    record.hdr.hwndFrom = m_hWnd;
    record.hdr.idFrom = (UINT_PTR)GetDlgCtrlID();
    record.hdr.code = nCode;
    record.pProperty = pProperty;
    record.nParam = nParam;
    // SendMessage returns only after the parent has answered, so the record can live on the stack.
    // The parent must not keep its address.
    return pParent->SendMessage(WM_NOTIFY, (WPARAM)record.hdr.idFrom, (LPARAM)&record) != 0;
}

BOOL CPropertyWnd::CustomEdit(CVKOProperty* pProperty)
{
    return NotifyParent(pProperty, notifyCustomEdit, 0);
}

void CPropertyWnd::OnActionButton(CVKOProperty* pProperty)
{
    // The parent has the first say. Navigation is the only action the window does by itself, so a
    // phone or e-mail row does nothing when the parent doesn't handle it.
    if (pProperty == NULL || NotifyParent(pProperty, notifyAction, 0))
        return;
    if (IsNavigable(pProperty))
    {
        CPropertyEditorHooks::GetInstalled()->Navigate(this, pProperty);
        m_list.SetFocus();
    }
}

void CPropertyWnd::OpenProperty(CVKOObject* pRow)
{
    if (pRow == NULL || !pRow->IsKindOf(RUNTIME_CLASS(CVKOProperty)))
        return;
    CVKOProperty* pProperty = (CVKOProperty*)pRow;
    if (pProperty->GetType() == CVKOProperty::typeHeading || NotifyParent(pProperty, notifyBeforeOpen, 0))
        return;
    switch (pProperty->GetType())
    {
    case CVKOProperty::typeLink:
        if (!pProperty->GetValue().IsEmpty())
            CPropertyEditorHooks::GetInstalled()->OpenLink(this, pProperty);
        break;
    case CVKOProperty::typeHtml:
        CPropertyEditorHooks::GetInstalled()->ShowHtml(this, pProperty);
        break;
    default:
        // Underlined rows end up here. One that is editable or has an icon does nothing further
        // once the parent has been asked.
        if (!pProperty->IsEditable() && pProperty->GetIcon() == NULL)
            ShowReadOnly(pProperty);
        break;
    }
}

// Opens the dialog only for a text that doesn't fit its row. The row is painted into a bitmap
// nobody sees, so the painter's own fitting decides. If the DC or bitmap can't be made, the flag
// stays FALSE and no dialog opens.
void CPropertyWnd::ShowReadOnly(CVKOProperty* pProperty)
{
    if (pProperty == NULL || m_list.GetSafeHwnd() == NULL)
        return;
    CRect rowRect;
    // The first row stands in for the wanted one, since the rows share one width and height. An
    // empty list has no such row and ends the method.
    if (!m_list.GetItemRect(0, &rowRect, LVIR_BOUNDS))
        return;
    // Drawn as the row would be, only to learn whether its text fits.
    BOOL bTruncated = FALSE;
    HDC hScreen = ::GetDC(NULL);
    CDC memDC;
    CBitmap bitmap;
    // When the list is scrolled, the first row can lie above the client area with a bottom of 0 or
    // less; the bitmap is then still 1 high.
    if (memDC.CreateCompatibleDC(CDC::FromHandle(hScreen)) &&
        bitmap.CreateCompatibleBitmap(CDC::FromHandle(hScreen), (std::max)(1L, rowRect.right), (std::max)(1L, rowRect.bottom)))
    {
        CBitmap* pOldBitmap = memDC.SelectObject(&bitmap);
        DrawRow(pProperty, &memDC, rowRect, TRUE, &bTruncated);
        // A bitmap can't be deleted while it is selected into a DC, so the old one goes back
        // before the destructors run.
        memDC.SelectObject(pOldBitmap);
    }
    ::ReleaseDC(NULL, hScreen);
    if (!bTruncated)
        return;
    CTextEntryDlg dlg;
    dlg.SetReadOnly(TRUE);
    dlg.SetText(pProperty->GetText());
    dlg.SetTitle(pProperty->GetCaption());
    dlg.SetOwnBackground(m_bOwnBackground);
    if (CVKOSoftKeyBar* pBar = dlg.GetSoftKeyBar())
        pBar->AddItem(FormsString(IDS_CLOSE), IDOK, TRUE);
    dlg.DoModal();
}

void CPropertyWnd::EditProperty(CVKOObject* pRow)
{
    if (pRow == NULL || !pRow->IsKindOf(RUNTIME_CLASS(CVKOProperty)))
        return;
    CVKOProperty* pProperty = (CVKOProperty*)pRow;
    int nType = pProperty->GetType();
    // The parent is asked before the read-only tests, so its veto also covers mere viewing.
    if (nType == CVKOProperty::typeHeading || NotifyParent(pProperty, notifyBeforeEdit, 0))
        return;

    if (m_bReadOnly)
    {
        // Signatures and pictures are shown by their hooks, with TRUE as the last argument, and
        // only when there is a value. The viewing branches return without sending notifyAfterEdit.
        BOOL bHasValue = !pProperty->GetValue().IsEmpty();
        if (nType == CVKOProperty::typeSignature)
        {
            if (bHasValue)
                CPropertyEditorHooks::GetInstalled()->EditSignature(this, pProperty, TRUE);
        }
        else if (nType == CVKOProperty::typePicture)
        {
            if (bHasValue)
                CPropertyEditorHooks::GetInstalled()->EditPicture(this, pProperty, TRUE);
        }
        else
        {
            ShowReadOnly(pProperty);
        }
        m_list.SetFocus();
        return;
    }
    if (!pProperty->IsEditable())
    {
        ShowReadOnly(pProperty);
        m_list.SetFocus();
        return;
    }

    BOOL bChanged = FALSE;
    RunEditor(pProperty, bChanged);
    // A changed value loses its mark without being tested again; the next Validate sets it anew if
    // the value is still invalid.
    if (bChanged && pProperty->IsMarkedInvalid())
        pProperty->SetMarkedInvalid(false);
    // The row shows its new text at once, not only when something else repaints it.
    m_list.Refresh();
    // Sent after a cancelled editor too, with nParam 0. The answer is not used.
    NotifyParent(pProperty, notifyAfterEdit, bChanged ? 1 : 0);
    m_list.SetFocus();
}

void CPropertyWnd::RunEditor(CVKOProperty* pProperty, BOOL& bChanged)
{
    switch (pProperty->GetType())
    {
    case CVKOProperty::typeText:
    case CVKOProperty::typeAddress:
        bChanged = EditText(pProperty);
        break;
    case CVKOProperty::typeInteger:
        bChanged = EditInteger(pProperty);
        break;
    case CVKOProperty::typeDecimal:
    case CVKOProperty::typeAmount:
        bChanged = EditDecimal(pProperty);
        break;
    case CVKOProperty::typeDate:
    case CVKOProperty::typeTime:
    case CVKOProperty::typeDateTime:
        bChanged = EditDateTime(pProperty);
        break;
    case CVKOProperty::typePhone:
        bChanged = EditPhone(pProperty);
        break;
    case CVKOProperty::typeEmail:
        bChanged = EditEmail(pProperty);
        break;
    case CVKOProperty::typeCustom:
        bChanged = CustomEdit(pProperty);
        break;
    case CVKOProperty::typeYesNo:
        bChanged = EditYesNo(pProperty);
        break;
    case CVKOProperty::typeOption:
        bChanged = EditOption(pProperty);
        break;
    case CVKOProperty::typeOptionOrText:
        bChanged = EditOptionOrText(pProperty);
        break;
    case CVKOProperty::typeSignature:
        bChanged = EditSignature(pProperty);
        break;
    case CVKOProperty::typePicture:
        bChanged = EditPicture(pProperty);
        break;
    case CVKOProperty::typeCheckBox:
        // A check box has no dialog: the tap itself flips the value, so it always counts as
        // changed.
        pProperty->SetBool(!pProperty->IsTrue());
        bChanged = TRUE;
        m_list.Refresh();
        break;
    // Types without an editor, such as the pieces of a multi-line property, count as unchanged.
    default:
        bChanged = FALSE;
        break;
    }
}
