/*
 * Lets the user choose one object from a list, with a search box that narrows the list while
 * typing. SetItems copies the pointers into m_pAllItems, and FilterItems refills m_shownItems, the
 * array the list displays, from it. Both arrays point to the same objects, of which the dialog
 * owns only the none entry. Opening, typing and clearing the search all lead to FilterItems, and
 * OnOK puts the selected object into m_pChosen. Sorting is read in SetItems, row height and draw
 * callback in OnInitDialog, so they must be set before those run.
 */
#include "forms/SelectListDlg.h"
#include "forms/FormsStrings.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"

#include <cstdlib>
#include <cwchar>

namespace
{

// qsort passes the addresses of the array's elements, which are themselves pointers, hence the
// double indirection. A null first element counts as smaller than an object and equal to another
// null.
int __cdecl CompareItems(const void* pFirst, const void* pSecond)
{
    const CVKOObject* a = *(const CVKOObject* const*)pFirst;
    const CVKOObject* b = *(const CVKOObject* const*)pSecond;
    if (a == NULL)
        return b == NULL ? 0 : -1;
    return a->Compare(b);
}

// The search box's text size, as the row labels.
const int kSearchFontHeight = 13;

}

BEGIN_MESSAGE_MAP(CSelectListDlg, CVKOLayoutDlg)
    ON_EN_CHANGE(CSelectListDlg::idSearch, &CSelectListDlg::OnSearchChanged)
    ON_NOTIFY(NM_CLICK, CSelectListDlg::idList, &CSelectListDlg::OnListClick)
    ON_NOTIFY(NM_RETURN, CSelectListDlg::idList, &CSelectListDlg::OnListReturn)
    ON_COMMAND(CSelectListDlg::cmdClearSearch, &CSelectListDlg::OnClearSearch)
END_MESSAGE_MAP()

CSelectListDlg::CSelectListDlg()
    : m_nRowHeight(ScaleY(26)), m_pAllItems(NULL), m_pChosen(NULL), m_bSorted(0), m_bSortedOnce(0),
      m_bCustomMatch(1), m_bContainsMatch(0), m_bAddNoneEntry(0), m_pNoneEntry(NULL), m_pfnDrawCallback(NULL),
      m_nDrawContext(0)
{
}

CSelectListDlg::~CSelectListDlg()
{
    // The list shows the arrays below: it goes first.
    if (m_list.GetSafeHwnd() != NULL)
        m_list.DestroyWindow();
    if (m_searchBox.GetSafeHwnd() != NULL)
        m_searchBox.DestroyWindow();
    // The none entry is the one listed object made here. Deleting m_pAllItems frees the array of
    // pointers, not the objects, which the caller must keep alive while the dialog uses them.
    delete m_pNoneEntry;
    delete m_pAllItems;
    m_shownItems.RemoveAll();
}

void CSelectListDlg::SetItems(const CPtrArray& items)
{
    delete m_pAllItems;
    m_pAllItems = new CPtrArray;
    // CollectMatches tells a stale cache only by its size, so a new list with the same number of
    // items would be searched with the old texts if this were left out.
    m_foldedTexts.clear();
    if (m_bAddNoneEntry && m_pNoneEntry == NULL)
    {
        m_pNoneEntry = new CSelectListItem(FormsString(IDS_NONE));
        m_pAllItems->Add(m_pNoneEntry);
    }
    for (INT_PTR i = 0; i < items.GetSize(); i++)
        m_pAllItems->Add(items.GetAt(i));
    if (m_bSorted && !m_bSortedOnce && m_pAllItems->GetSize() > 1)
    {
        // Sorts the pointers in the dialog's own copy, so the caller's array keeps its order.
        qsort(m_pAllItems->GetData(), (size_t)m_pAllItems->GetSize(), sizeof(void*), &CompareItems);
        m_bSortedOnce = 1;
    }
}

void CSelectListDlg::InsertNoneEntry()
{
    // Covers the cases where SetItems has not made the entry, for example when it was never
    // called.
    if (!m_bAddNoneEntry || m_pNoneEntry != NULL)
        return;
    if (m_pAllItems == NULL)
        m_pAllItems = new CPtrArray;
    m_pNoneEntry = new CSelectListItem(FormsString(IDS_NONE));
    // Put in front after any sorting, so it stays on top. All indexes move by one, which makes the
    // folded texts stale.
    m_pAllItems->InsertAt(0, m_pNoneEntry);
    m_foldedTexts.clear();
}

BOOL CSelectListDlg::OnInitDialog()
{
    SetHeaderFrame(FALSE);
    CVKOLayoutDlg::OnInitDialog();
    InsertNoneEntry();

    CRect empty(0, 0, 0, 0);
    // Created hidden and without a size: the layout places it, and FilterItems decides whether it
    // is shown.
    m_searchBox.Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, empty, this, idSearch);
    m_searchBox.SetFont(GetCachedFont(kSearchFontHeight, FW_NORMAL, FALSE, FALSE));
    m_layout.AddRow(&m_searchBox, _T(""), ROW_FULL_WIDTH, 1);

    m_list.CreateList(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                          LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER,
                      empty, this, idList);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, _T(""), LVCFMT_LEFT, 226);
    m_list.SetEmptyText(FormsString(IDS_NO_MATCHES));
    m_list.SetRowHeight(m_nRowHeight);
    m_list.SetPageZones(TRUE);
    m_list.SetOwnBackground(m_bOwnBackground);
    m_list.SetDrawCallback(m_pfnDrawCallback, m_nDrawContext);
    m_list.SetItems(&m_shownItems);
    m_layout.AddRow(&m_list, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE | ROW_HIDE_BORDER, 1);

    if (m_strInitialSearch.IsEmpty() && m_pChosen != NULL)
    {
        // The chosen item's text is selected as a whole, so the first key typed replaces it. The
        // FilterItems call below still gets the empty initial search, so the list shows all items
        // around the chosen one.
        m_searchBox.SetText(m_pChosen->GetText());
        m_searchBox.SendMessage(EM_SETSEL, 0, -1);
        m_searchBox.SendMessage(EM_SCROLLCARET, 0, 0);
        m_searchBox.SetFocus();
    }
    else if (!m_strInitialSearch.IsEmpty())
    {
        m_searchBox.SetText(m_strInitialSearch);
        // Start and end of the selection are both the text's length, which puts the caret behind
        // it so that typing continues the search. A preset choice is dropped.
        m_searchBox.SendMessage(EM_SETSEL, (WPARAM)m_strInitialSearch.GetLength(), m_strInitialSearch.GetLength());
        m_searchBox.SetFocus();
        m_pChosen = NULL;
    }
    else
    {
        m_list.SetFocus();
    }

    m_layout.SetRowSpacing(ScaleY(4));
    // The layout must run before FilterItems, which compares the number of items with the rows
    // that fit on a page and so needs the list's real height.
    RecalcLayout();
    FilterItems(m_strInitialSearch);
    // Selected only now, because FilterItems refills the list.
    if (m_pChosen != NULL)
        m_list.SelectItem(m_pChosen);
    if (GetItemCount() > 15)
        ShowSip();
    // FALSE tells the dialog manager that the focus has already been set.
    return FALSE;
}

void CSelectListDlg::ShowSearchBox(BOOL bShow)
{
    // bShow must be exactly TRUE or FALSE, since it is compared with a 0 or 1 result. An unchanged
    // state returns early and saves a new layout and refresh at each key.
    BOOL bShown = (m_searchBox.GetStyle() & WS_VISIBLE) != 0;
    if (bShown == bShow && m_layout.GetLayoutCount() > 0)
        return;
    m_searchBox.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    m_layout.SetRowSpacing(bShow ? ScaleY(4) : 0);
    RecalcLayout();
}

void CSelectListDlg::FoldText(std::wstring& text)
{
    // Lower case comes first, so the switch needs only the small letters. Each letter is replaced
    // by exactly one other and the length stays the same: "Smørbrød" becomes "smorbrod". An empty
    // text has no buffer to convert.
    if (!text.empty())
        ::CharLowerBuffW(&text[0], (DWORD)text.size());
    for (wchar_t& c : text)
    {
        switch (c)
        {
        case L'\x00E6':   // æ
        case L'\x00E5':   // å
        case L'\x00E4':   // ä
        case L'\x00E2':   // â
        case L'\x00E1':   // á
        case L'\x00E0':   // à
            c = L'a';
            break;
        case L'\x00F8':   // ø
        case L'\x00F6':   // ö
            c = L'o';
            break;
        case L'\x00E9':   // é
        case L'\x00E8':   // è
        case L'\x00EA':   // ê
        case L'\x00EB':   // ë
            c = L'e';
            break;
        default:
            break;
        }
    }
}

void CSelectListDlg::CollectMatches(const CString& filter)
{
    INT_PTR nCount = m_pAllItems->GetSize();
    // The items judge for themselves here and get the filter in lower case but with its accents;
    // folding applies only to the other way below.
    if (m_bCustomMatch)
    {
        CString lower(filter);
        lower.MakeLower();
        for (INT_PTR i = 0; i < nCount; i++)
        {
            CVKOObject* pItem = (CVKOObject*)m_pAllItems->GetAt(i);
            if (pItem != NULL && pItem->Matches(lower, 0))
                m_shownItems.Add(pItem);
        }
        return;
    }
    // Built at the first search and reused for the following keys. A null item gets an empty text,
    // so that the index of a text stays the index of its item.
    if (m_foldedTexts.size() != (size_t)nCount)
    {
        m_foldedTexts.clear();
        m_foldedTexts.reserve((size_t)nCount);
        for (INT_PTR i = 0; i < nCount; i++)
        {
            CVKOObject* pItem = (CVKOObject*)m_pAllItems->GetAt(i);
            std::wstring text = pItem != NULL ? (LPCTSTR)pItem->GetText() : L"";
            FoldText(text);
            m_foldedTexts.push_back(text);
        }
    }
    std::wstring folded = (LPCTSTR)filter;
    FoldText(folded);
    const wchar_t* pszFilter = folded.c_str();
    size_t nLength = folded.size();
    for (INT_PTR i = 0; i < nCount; i++)
    {
        const std::wstring& text = m_foldedTexts[(size_t)i];
        // For the filter "and", the contains search finds both "Andes" and "Sand", the prefix
        // search only "Andes".
        BOOL bPass = m_bContainsMatch ? wcsstr(text.c_str(), pszFilter) != NULL
                                      : wcsncmp(text.c_str(), pszFilter, nLength) == 0;
        if (bPass)
            m_shownItems.Add(m_pAllItems->GetAt(i));
    }
}

void CSelectListDlg::FilterItems(const CString& filter)
{
    if (m_pAllItems == NULL || m_list.GetSafeHwnd() == NULL)
        return;
    m_list.DeleteAllItems();
    m_shownItems.RemoveAll();
    m_list.SetRedraw(FALSE);
    int nCount = GetItemCount();
    // When everything fits on one page, the box is hidden and the filter ignored: 8 items on a
    // page of 10 are all shown whatever the search text.
    if (nCount <= m_list.GetCountPerPage())
    {
        ShowSearchBox(FALSE);
        m_shownItems.Append(*m_pAllItems);
    }
    else
    {
        ShowSearchBox(TRUE);
        if (filter.IsEmpty())
            m_shownItems.Append(*m_pAllItems);
        else
            CollectMatches(filter);
    }
    m_list.SetItems(&m_shownItems);
    // A single hit is selected at once, so Enter takes it. The focus leaves the search box, but
    // PreTranslateMessage sends further typing back there.
    if (m_shownItems.GetSize() == 1)
    {
        m_list.SetFocus();
        m_list.SelectIndex(0);
    }
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
    m_list.UpdateWindow();
    m_list.Refresh();
}

BOOL CSelectListDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_CHAR && m_searchBox.GetSafeHwnd() != NULL && (m_searchBox.GetStyle() & WS_VISIBLE) != 0)
    {
        if (pMsg->hwnd == m_searchBox.m_hWnd)
        {
            // Enter in the search box confirms the dialog instead of reaching the edit control.
            if (pMsg->wParam == VK_RETURN)
            {
                OnOK();
                return TRUE;
            }
        }
        else
        {
            // Typing anywhere in the dialog goes into the search box; keys queued for the list
            // before the focus moved follow in their order instead of being lost.
            m_searchBox.SetFocus();
            // The posted character passes through here again, now addressed to the search box, and
            // goes on to the base class.
            m_searchBox.PostMessage(WM_CHAR, pMsg->wParam, pMsg->lParam);
            return TRUE;
        }
    }
    return CVKOLayoutDlg::PreTranslateMessage(pMsg);
}

void CSelectListDlg::OnSearchChanged()
{
    CString text;
    m_searchBox.GetText(text);
    FilterItems(text);
}

void CSelectListDlg::OnClearSearch()
{
    m_searchBox.SetText(_T(""));
    FilterItems(CString());
}

void CSelectListDlg::OnListClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    // The point the list reports is where the pen touched, in its client coordinates.
    NMITEMACTIVATE* pActivate = (NMITEMACTIVATE*)pNMHDR;
    LVHITTESTINFO hit;
    ZeroMemory(&hit, sizeof(hit));
    hit.pt = pActivate->ptAction;
    // Only a tap on an item confirms; one on the empty area below the items leaves the dialog
    // open.
    if (m_list.HitTest(&hit) >= 0 && (hit.flags & LVHT_ONITEM) != 0)
        OnOK();
}

void CSelectListDlg::OnListReturn(NMHDR* pNMHDR, LRESULT* pResult)
{
    (void)pNMHDR;
    *pResult = 0;
    OnOK();
}

void CSelectListDlg::OnOK()
{
    // Without a selection the dialog still closes with OK and m_pChosen is NULL, just as for the
    // none entry, so a caller can't tell these two apart by the choice.
    m_pChosen = m_list.GetSafeHwnd() != NULL ? m_list.GetSelectedItem() : NULL;
    if (m_pChosen != NULL && m_pChosen == m_pNoneEntry)
        m_pChosen = NULL;
    CVKOLayoutDlg::OnOK();
}

void CSelectListDlg::OnCancel()
{
    // Clears a preset choice too, so that it isn't taken for the user's.
    m_pChosen = NULL;
    CVKOLayoutDlg::OnCancel();
}

void CSelectListDlg::RecalcLayout()
{
    CVKOLayoutDlg::RecalcLayout();
    // The base class can lay out the dialog before the list has been created, hence the test.
    if (m_list.GetSafeHwnd() != NULL)
        m_list.Refresh();
}
