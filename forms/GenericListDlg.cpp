/*
 * Runs a list dialog in which a click or Enter on a row normally closes it with that row as the
 * result. Both notifications reach OnListClick, which reads the selection and passes the item to
 * the virtual OnItemChosen; the default there goes on to OnOK, which reads the selection again and
 * marks the dialog as ended. Drawing goes from the list through a static callback to the virtual
 * DrawItem, unless the caller set a renderer of its own.
 */
#include "forms/GenericListDlg.h"
#include "foundation/WindowMessages.h"
#include "ui/Dpi.h"
#include "ui/MessageBoxDlg.h"
#include "ui/VKOListObject.h"

IMPLEMENT_DYNAMIC(CGenericListDlg, CVKOLayoutDlg)

BEGIN_MESSAGE_MAP(CGenericListDlg, CVKOLayoutDlg)
    ON_NOTIFY(NM_CLICK, CGenericListDlg::idList, &CGenericListDlg::OnListClick)
    ON_NOTIFY(NM_RETURN, CGenericListDlg::idList, &CGenericListDlg::OnListClick)
    ON_MESSAGE(WM_VKO_DATA_CHANGED, &CGenericListDlg::OnDataChanged)
END_MESSAGE_MAP()

CGenericListDlg::CGenericListDlg(CPtrArray* pItems)
    : m_pChosen(NULL), m_nChosenIndex(-1), m_pItems(pItems), m_nRowHeight(ScaleY(30)),
      m_bMessageWhenNothingChosen(0), m_bOwnMessageBox(0), m_bAlternateRows(1), m_bCloseOnChoice(1),
      m_bSelectFirstRow(1), m_pfnDrawCallback(NULL), m_nDrawContext(0), m_bEnded(0)
{
}

CGenericListDlg::~CGenericListDlg()
{
    m_strEmptyText.Empty();
    m_strMessage.Empty();
    if (m_list.GetSafeHwnd() != NULL)
        m_list.DestroyWindow();
}

void CGenericListDlg::SetRowHeight(int nHeight)
{
    m_nRowHeight = nHeight;
    if (m_list.GetSafeHwnd() != NULL)
        m_list.SetRowHeight(nHeight);
}

// m_pChosen also holds the preselected item and the row last clicked, so it counts as the result
// only once OnOK has set m_bEnded. An OnItemChosen override has to use its argument, since this
// still returns NULL at that point.
CVKOObject* CGenericListDlg::GetSelected()
{
    return m_bEnded ? m_pChosen : NULL;
}

// The context is the dialog itself, which lets a plain function pointer reach a derived class's
// DrawItem.
void CGenericListDlg::DrawRowCallback(CVKOObject* pRow, CDC* pDC, const RECT* pRect, BOOL bSelected,
                                      DWORD_PTR nContext)
{
    CGenericListDlg* pDlg = (CGenericListDlg*)nContext;
    if (pDlg != NULL)
        pDlg->DrawItem(pRow, pDC, pRect, bSelected);
}

void CGenericListDlg::DrawItem(CVKOObject* pItem, CDC* pDC, const RECT* pRect, BOOL bSelected)
{
    // The type check must come before the cast, because the array holds untyped pointers.
    if (pItem == NULL || pRect == NULL || !pItem->IsKindOf(RUNTIME_CLASS(CVKOListObject)))
        return;
    ((CVKOListObject*)pItem)->GetItemPainter()->Draw(pDC, *pRect, bSelected);
}

BOOL CGenericListDlg::OnInitDialog()
{
    CVKOLayoutDlg::OnInitDialog();
    CRect empty(0, 0, 0, 0);
    m_list.CreateList(WS_CHILD | WS_VISIBLE | WS_BORDER, empty, this, idList);
    m_list.InsertColumn(0, _T(""), LVCFMT_LEFT, -1);
    m_list.SetItems(m_pItems);
    m_list.SetRowHeight(m_nRowHeight);
    m_list.SetEmptyText(m_strEmptyText);
    m_list.SetAlternateRows(m_bAlternateRows);
    m_list.SetPageZones(TRUE);
    m_list.SetFocus();
    if (m_pfnDrawCallback != NULL)
        m_list.SetDrawCallback(m_pfnDrawCallback, m_nDrawContext);
    else
        m_list.SetDrawCallback(&CGenericListDlg::DrawRowCallback, (DWORD_PTR)this);
    m_layout.AddRow(&m_list, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE | ROW_HIDE_BORDER, 1);
    RecalcLayout();
    // A preselected item takes precedence over the first row.
    if (m_list.GetItemCount() > 0)
    {
        if (m_pChosen != NULL)
            m_list.SelectItem(m_pChosen);
        else if (m_bSelectFirstRow)
            m_list.SelectIndex(0);
    }
    // FALSE keeps the focus on the list; with TRUE the dialog manager would set it to a control of
    // its own choice.
    return FALSE;
}

// Keeps the two members in step: without an item the index is -1.
void CGenericListDlg::ReadSelection()
{
    m_nChosenIndex = m_list.GetSafeHwnd() != NULL ? m_list.GetSelectedIndex() : -1;
    m_pChosen = m_list.GetItem(m_nChosenIndex);
    if (m_pChosen == NULL)
        m_nChosenIndex = -1;
}

void CGenericListDlg::OnListClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    (void)pNMHDR;
    *pResult = 0;
    ReadSelection();
    if (m_pChosen != NULL)
        OnItemChosen(m_pChosen);
}

void CGenericListDlg::OnItemChosen(CVKOObject* pItem)
{
    (void)pItem;
    if (m_bCloseOnChoice)
        OnOK();
}

// Also reached without a click, so the selection is read afresh. With no row chosen, the dialog
// stays open only if a message was set and the array has items; an empty list cancels, as there is
// nothing to pick.
void CGenericListDlg::OnOK()
{
    ReadSelection();
    if (m_pChosen != NULL)
    {
        m_bEnded = 1;
        CVKOLayoutDlg::OnOK();
        return;
    }
    if (m_pItems != NULL && m_pItems->GetSize() > 0 && m_bMessageWhenNothingChosen)
    {
        if (m_bOwnMessageBox)
            ShowMessage(m_strMessage);
        else
            AfxMessageBox(m_strMessage, MB_OK);
        return;
    }
    OnCancel();
}

// Drops the preselected item too, so a cancelled dialog reports neither an item nor an index.
void CGenericListDlg::OnCancel()
{
    m_pChosen = NULL;
    m_nChosenIndex = -1;
    m_bEnded = 0;
    CVKOLayoutDlg::OnCancel();
}

void CGenericListDlg::RecalcLayout()
{
    CVKOLayoutDlg::RecalcLayout();
    if (m_list.GetSafeHwnd() != NULL)
        m_list.Refresh();
}

LRESULT CGenericListDlg::OnDataChanged(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    if (m_list.GetSafeHwnd() != NULL)
        m_list.Refresh();
    return 1;
}
