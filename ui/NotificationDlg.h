#pragma once
// A small modeless popup with one message and an icon by severity. It beeps when it appears,
// goes away when it is tapped or its Done button is pressed, and deletes itself when its
// window is gone. Any number of them can be open at once.
//
//     CNotificationDlg* pDlg = new CNotificationDlg;
//     if (!pDlg->Show(text, MB_ICONHAND, CWnd::GetForegroundWindow()))
//         delete pDlg;          // nothing was shown: the object is still the caller's
#include "afxwin.h"

class CNotificationDlg : public CDialog
{
    DECLARE_DYNAMIC(CNotificationDlg)

public:
    CNotificationDlg();
    virtual ~CNotificationDlg();

    // Shows lpszText (NULL counts as empty) with the icon of nIconType (MB_ICONHAND,
    // MB_ICONQUESTION, MB_ICONEXCLAMATION or MB_ICONASTERISK; any other value shows the
    // error icon). TRUE: the popup is up and owns itself. FALSE (an empty text, no window
    // could be made, or the object shows a popup already): nothing new is shown and a
    // caller who still owns the object keeps it.
    BOOL Show(LPCTSTR lpszText, UINT nIconType, CWnd* pParentWnd);

    const CString& GetText() const { return m_strText; }
    UINT GetIconType() const { return m_nIconType; }
    // The strip's icon for the type: 0 error, 1 question, 2 warning, 3 information.
    static int GetIconIndex(UINT nIconType);

    virtual BOOL OnInitDialog();
    // A template without a size would be placed over the work area: the popup stays at
    // 0 x 0 until its first paint places it.
    virtual BOOL GetDefaultPosition(CRect& rect);

protected:
    virtual void PostNcDestroy();

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    afx_msg void OnDone();
    // The same picture into another device context (a screenshot's), without placing the
    // popup.
    afx_msg LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // The text's rectangle (from 0, 0) when word-wrapped at the popup's text width, and the
    // popup's size (caption and frame included) for it.
    CSize MeasureText(CDC* pDC, CRect& textRect) const;
    // Paints the icon and the text; the popup's size for them.
    CSize Draw(CDC* pDC);
    // Moves and sizes the popup to its place (once).
    void Place(CSize size);

    CString m_strText;
    BOOL m_bFirstPaint;
    UINT m_nIconType;
    CDC m_iconStrip;
    CBitmap m_iconBitmap;
    HGDIOBJ m_hOldStripBitmap;
    BOOL m_bCreating;          // inside Show: a failed creation must not delete the object
    BOOL m_bCreateFailed;
    BOOL m_bDestroying;        // in the destructor: the window goes, the object is going
};
