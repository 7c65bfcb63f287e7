#pragma once
// A picture shown scaled to fit and centred: CPictureWnd is the control (a text instead when
// there is no picture, "ERROR" when it can't be shown; a tap is posted to the parent as its
// command), CPictureViewDlg the modal dialog that shows one picture in all of its room.
//
// The picture is not owned: whoever hands it in keeps it referenced while it is shown.
// User-interface thread.
#include "afxwin.h"
#include "ui/VKODialog.h"

class CPicture;

class CPictureWnd : public CWnd
{
    DECLARE_DYNAMIC(CPictureWnd)

public:
    CPictureWnd();
    virtual ~CPictureWnd();

    // A control id of 0 makes taps do nothing.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Shows the picture at once when the window exists; NULL shows the caption.
    void SetPicture(CPicture* pPicture);
    CPicture* GetPicture() const { return m_pPicture; }
    // Shown without a picture; empty shows the prompt of the device.
    void SetCaption(LPCTSTR pszCaption) { m_strCaption = pszCaption != NULL ? pszCaption : _T(""); }
    const CString& GetCaption() const { return m_strCaption; }

protected:
    void Draw(HDC hdc, const CRect& client);
    void DrawCentredText(HDC hdc, const CRect& client, const CString& text);

    afx_msg void OnPaint();
    afx_msg LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    CPicture* m_pPicture;
    CString m_strCaption;
};

class CPictureViewDlg : public CVKOLayoutDlg
{
public:
    CPictureViewDlg(CPicture* pPicture, LPCTSTR pszCaption);
    virtual ~CPictureViewDlg();

    CPictureWnd& GetPictureWnd() { return m_pictureWnd; }

    virtual BOOL OnInitDialog();

protected:
    CPicture* m_pPicture;
    CPictureWnd m_pictureWnd;
};
