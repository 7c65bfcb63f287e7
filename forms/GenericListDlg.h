#pragma once
// A modal dialog that shows the caller's array of list objects, each drawing itself, and
// returns the one the user taps (or picks with Enter). No search box, no filter: derived
// dialogs change how rows are drawn and what a choice does. The caller owns the array and its
// items and keeps them alive while the dialog exists; the data-changed broadcast (WM_USER+20)
// repaints the rows with the items' current texts.
#include "ui/VKODialog.h"
#include "ui/VirtualList.h"

class CGenericListDlg : public CVKOLayoutDlg
{
    DECLARE_DYNAMIC(CGenericListDlg)

public:
    enum { idList = 1111 };

    // Not copied: the list shows this array.
    explicit CGenericListDlg(CPtrArray* pItems);
    virtual ~CGenericListDlg();

    // Given to the list at once when it exists.
    void SetRowHeight(int nHeight);
    int GetRowHeight() const { return m_nRowHeight; }
    void SetPreselected(CVKOObject* pItem) { m_pChosen = pItem; }
    void SetEmptyText(LPCTSTR pszText) { m_strEmptyText = pszText != NULL ? pszText : _T(""); }
    // OK without a chosen row shows the text (in the program's message box with bOwnBox)
    // instead of cancelling.
    void SetNothingChosenMessage(LPCTSTR pszText, BOOL bOwnBox)
    {
        m_strMessage = pszText != NULL ? pszText : _T("");
        m_bMessageWhenNothingChosen = 1;
        m_bOwnMessageBox = bOwnBox ? 1 : 0;
    }
    void SetAlternateRows(BOOL bOn) { m_bAlternateRows = bOn ? 1 : 0; }
    void SetCloseOnChoice(BOOL bClose) { m_bCloseOnChoice = bClose ? 1 : 0; }
    void SetSelectFirstRow(BOOL bSelect) { m_bSelectFirstRow = bSelect ? 1 : 0; }
    void SetRowRenderer(VirtualListDrawCallback pfnCallback, DWORD_PTR nContext)
    {
        m_pfnDrawCallback = pfnCallback;
        m_nDrawContext = nContext;
    }

    // After OK: the chosen item; NULL otherwise.
    virtual CVKOObject* GetSelected();
    virtual void OnItemChosen(CVKOObject* pItem);
    // A list object draws itself; anything else is not drawn.
    virtual void DrawItem(CVKOObject* pItem, CDC* pDC, const RECT* pRect, BOOL bSelected);

    int GetChosenIndex() const { return m_nChosenIndex; }
    CVirtualList& GetList() { return m_list; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void RecalcLayout();

protected:
    static void DrawRowCallback(CVKOObject* pRow, CDC* pDC, const RECT* pRect, BOOL bSelected, DWORD_PTR nContext);
    void ReadSelection();

    afx_msg void OnListClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnDataChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CVKOObject* m_pChosen;
    int m_nChosenIndex;
    CVirtualList m_list;
    CPtrArray* m_pItems;
    int m_nRowHeight;
    CString m_strEmptyText;
    BYTE m_bMessageWhenNothingChosen;
    BYTE m_bOwnMessageBox;
    CString m_strMessage;
    BYTE m_bAlternateRows;
    BYTE m_bCloseOnChoice;
    BYTE m_bSelectFirstRow;
    VirtualListDrawCallback m_pfnDrawCallback;
    DWORD_PTR m_nDrawContext;
    BYTE m_bEnded;
};
