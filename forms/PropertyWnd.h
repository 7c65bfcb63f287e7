#pragma once
// The control that shows property rows (CVKOProperty) on an owner-data list and lets the
// user edit them: a tap or Enter on a row runs the editor of its type, opens a link, HTML
// text or a read-only view of a long value, or, in the row's right-hand action strip, fires
// an action. Everything is reported to the parent by WM_NOTIFY (a CPropertyNotify record);
// the parent may veto or take over. The rows belong to the window's owner: the window deletes
// them only in RemoveAll. User-interface thread only; editors are modal dialogs run from the
// tap.
//
//     m_properties.Create(WS_CHILD | WS_VISIBLE, rect, this, 2007);
//     CVKOProperty* pWeight = new CVKOProperty(_T("weight"), _T("Weight"), _T(""));
//     pWeight->SetType(CVKOProperty::typeDecimal);
//     m_properties.AddProperty(pWeight);
#include "afxwin.h"
#include "forms/VKOProperty.h"
#include "ui/VirtualList.h"

class CPropertyItemRenderer;
class CTextEntryDlg;
class CVKODialog;

// What the property window sends its parent with WM_NOTIFY (wParam its control id). The
// parent answers non-zero to veto or to say that it handled the row.
struct CPropertyNotify
{
    NMHDR hdr;
    CVKOProperty* pProperty;
    int nParam;
};

class CPropertyWnd : public CWnd
{
    DECLARE_DYNAMIC(CPropertyWnd)

public:
    enum { idList = 1000 };
    enum
    {
        notifyBeforeEdit = 1041,    // before any edit or view; non-zero: leave the row alone
        notifyAfterEdit = 1042,     // after the edit step; nParam 1 when the value changed
        notifyCustomEdit = 1043,    // a type-10 row; non-zero: the parent edited it, it changed
        notifyBeforeOpen = 1044,    // before a link, HTML or underlined row opens; non-zero: don't
        notifyAction = 1045         // a tap in the action strip; non-zero: the parent handled it
    };

    CPropertyWnd();
    virtual ~CPropertyWnd();

    // Registers "PropertyWnd" when needed; FALSE when the window can't be made.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Appends the row; a type-18 property is split at '#' into rows of its own, and kept to
    // be deleted with them.
    void AddProperty(CVKOProperty* pProperty);
    // Deletes every row.
    void RemoveAll();
    // The first row with that id (case-sensitive), or NULL.
    CVKOProperty* FindProperty(LPCTSTR pszId) const;
    // Marks every invalid row; TRUE when none was. Does not repaint.
    BOOL Validate();

    // Decides the row height only when set before Create.
    void SetReadOnly(BOOL bReadOnly) { m_bReadOnly = bReadOnly ? 1 : 0; }
    BOOL IsReadOnly() const { return m_bReadOnly != 0; }
    virtual void SetOwnBackground(BOOL bOwn);
    BOOL GetOwnBackground() const { return m_bOwnBackground != 0; }
    // Before Create; 0 takes the default (22 px read-only, else 28 px, at 96 dpi).
    void SetRowHeight(int nHeight) { m_nRowHeight = nHeight; }
    int GetRowHeight() const { return m_nRowHeight; }
    int GetFontSize() const { return m_nFontSize; }
    // The left soft key of the editor dialogs ("Save").
    const CString& GetOkText() const { return m_strOkText; }

    virtual void DrawRow(CVKOObject* pRow, CDC* pDC, const RECT& rect, BOOL bSelected, BOOL* pbTruncated);
    // Sends 1043; the parent's answer.
    virtual BOOL CustomEdit(CVKOProperty* pProperty);

    void EditProperty(CVKOObject* pRow);
    void OpenProperty(CVKOObject* pRow);
    void ShowReadOnly(CVKOProperty* pProperty);
    void OnActionButton(CVKOProperty* pProperty);
    // FALSE while the window or its parent has no handle, else whether the parent answered
    // non-zero.
    BOOL NotifyParent(CVKOProperty* pProperty, UINT nCode, int nParam);

    // The editors: each runs its dialog and returns whether the value changed.
    BOOL EditText(CVKOProperty* pProperty);
    BOOL EditInteger(CVKOProperty* pProperty);
    BOOL EditDecimal(CVKOProperty* pProperty);
    BOOL EditDateTime(CVKOProperty* pProperty);
    BOOL EditPhone(CVKOProperty* pProperty);
    BOOL EditEmail(CVKOProperty* pProperty);
    BOOL EditYesNo(CVKOProperty* pProperty);
    BOOL EditOption(CVKOProperty* pProperty);
    BOOL EditOptionOrText(CVKOProperty* pProperty);
    BOOL EnterFreeText(CVKOProperty* pProperty);
    BOOL EditSignature(CVKOProperty* pProperty);
    BOOL EditPicture(CVKOProperty* pProperty);

    // Accepted by the e-mail editor: an at sign and a point, neither of them first.
    static BOOL IsAcceptableEmail(const CString& text);

    CVirtualList& GetList() { return m_list; }
    int GetRowCount() const { return (int)m_rows.GetSize(); }
    CVKOProperty* GetRow(int nIndex) const;
    // The widest caption (with its "*") over the rows, in the bold label font.
    int MeasureLabelWidth(CDC* pDC, int nRowWidth) const;
    // The icon a row shows in its action strip, or NULL.
    CAlphaImage* GetRowIcon(CVKOProperty* pProperty);

protected:
    void AddSplitRows(CVKOProperty* pProperty);
    // Save and Cancel (or the back text instead of Cancel), for the editors that confirm.
    void AddConfirmKeys(CVKODialog& dlg);
    void AddCancelKey(CVKODialog& dlg);
    void ForceSipDown();
    // Save and Cancel, the dialog run, the input panel put away; FALSE unless saved.
    BOOL RunTextEntry(CTextEntryDlg& dlg, CString& text);
    void RunEditor(CVKOProperty* pProperty, BOOL& bChanged);
    BOOL InActionStrip(const CPoint& point) const;
    BOOL IsNavigable(CVKOProperty* pProperty);
    // The chosen option of a choice list into the row: its value, and its text unless the
    // value is empty.
    static BOOL TakeOption(CVKOProperty* pProperty, const CPropertyOption* pOption);
    // The selection list of the options, filtered by substring; TRUE when the chosen one
    // changed the row.
    BOOL PickOption(CVKOProperty* pProperty, CPtrArray& items, BOOL bSorted);
    static void DrawRowCallback(CVKOObject* pRow, CDC* pDC, const RECT* pRect, BOOL bSelected, DWORD_PTR nContext);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnPaint();
    afx_msg void OnListClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListReturn(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

    BYTE m_bOwnBackground;
    CVirtualList m_list;
    BYTE m_bReadOnly;
    int m_nFontSize;
    int m_nRowHeight;
    CPtrArray m_rows;            // CVKOProperty*, in display order
    CPtrArray m_splitSources;    // the type-18 properties whose pieces are rows
    CString m_strOkText;
    CPropertyItemRenderer* m_pPainter;
    int m_nMaxLabelPercent;      // 0: no limit
    int m_nMinLabelPercent;
    CString m_strBackText;
    BYTE m_bDeleteRowsOnDestroy;
    BYTE m_bKeepEntryOpenOnScan;
};
