#pragma once
// The modal dialog in which the user picks one list object: a list whose rows the items (or
// the owner's callback) draw, and above it a type-ahead search box while the list is longer
// than one screen. A tap on a row chooses it at once; Enter chooses the selected row. The
// caller keeps the items alive until the dialog is gone and deletes them.
//
//     CSelectListDlg dlg;
//     dlg.SetTitle(_T("Kind"));
//     dlg.SetItems(options);
//     dlg.SetCustomMatch(FALSE);
//     dlg.SetContainsMatch(TRUE);
//     if (dlg.DoModal() == IDOK && dlg.GetSelected() != NULL) ...
#include "ui/CustomEdit.h"
#include "ui/VKODialog.h"
#include "ui/VKOListObject.h"
#include "ui/VirtualList.h"

#include <string>
#include <vector>

// The dialog's own "<None>" entry.
class CSelectListItem : public CVKOListObject
{
public:
    explicit CSelectListItem(LPCTSTR pszText) : m_strText(pszText != NULL ? pszText : _T("")) {}
    virtual CString GetText() const { return m_strText; }

private:
    CString m_strText;
};

class CSelectListDlg : public CVKOLayoutDlg
{
public:
    enum
    {
        idSearch = 1000,
        idList = 1001,
        cmdClearSearch = 3
    };

    CSelectListDlg();
    virtual ~CSelectListDlg();

    // Copies the array of CVKOListObject pointers (not the items); sorts the copy once when
    // sorting is on.
    void SetItems(const CPtrArray& items);
    void SetSorted(BOOL bSorted) { m_bSorted = bSorted ? 1 : 0; }
    void SetRowHeight(int nHeight) { m_nRowHeight = nHeight; }
    // On: each item's own Matches decides (prefix). Off: the texts are compared, letters
    // folded, by prefix or by substring.
    void SetCustomMatch(BOOL bCustom) { m_bCustomMatch = bCustom ? 1 : 0; }
    void SetContainsMatch(BOOL bContains) { m_bContainsMatch = bContains ? 1 : 0; }
    void SetRowRenderer(VirtualListDrawCallback pfnCallback, DWORD_PTR nContext)
    {
        m_pfnDrawCallback = pfnCallback;
        m_nDrawContext = nContext;
    }
    void SetAddNoneEntry(BOOL bAdd) { m_bAddNoneEntry = bAdd ? 1 : 0; }
    void SetInitialSearchText(LPCTSTR pszText) { m_strInitialSearch = pszText != NULL ? pszText : _T(""); }
    void SetPreselected(CVKOObject* pItem) { m_pChosen = pItem; }

    // After OK: the chosen item; NULL for the dialog's own "<None>", no row, or Cancel.
    CVKOObject* GetSelected() const { return m_pChosen; }

    // Shows the items that pass the filter (all of them while they fit one page).
    void FilterItems(const CString& filter);

    CCustomEdit& GetSearchBox() { return m_searchBox; }
    CVirtualList& GetList() { return m_list; }
    const CPtrArray& GetShownItems() const { return m_shownItems; }
    int GetItemCount() const { return m_pAllItems != NULL ? (int)m_pAllItems->GetSize() : 0; }

    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void RecalcLayout();

    // Lower case with the letters that users type without their marks folded: æ å ä â á à
    // to a, ø ö to o, é è ê ë to e.
    static void FoldText(std::wstring& text);

protected:
    void InsertNoneEntry();
    // The filter's test over every item, by the folded texts when custom match is off.
    void CollectMatches(const CString& filter);
    void ShowSearchBox(BOOL bShow);

    afx_msg void OnSearchChanged();
    afx_msg void OnListClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListReturn(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnClearSearch();
    DECLARE_MESSAGE_MAP()

    CCustomEdit m_searchBox;
    CVirtualList m_list;
    int m_nRowHeight;
    CString m_strInitialSearch;
    CPtrArray m_shownItems;
    CPtrArray* m_pAllItems;
    CVKOObject* m_pChosen;
    BYTE m_bSorted;
    BYTE m_bSortedOnce;
    BYTE m_bCustomMatch;
    BYTE m_bContainsMatch;
    BYTE m_bAddNoneEntry;
    CSelectListItem* m_pNoneEntry;
    VirtualListDrawCallback m_pfnDrawCallback;
    DWORD_PTR m_nDrawContext;
    // The items' texts, folded, in the order of the items: made once per set of items, so
    // that each keystroke only compares.
    std::vector<std::wstring> m_foldedTexts;
};
