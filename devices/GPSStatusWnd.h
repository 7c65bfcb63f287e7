#pragma once
// The page "GPS status": the tracker's signal quality, latitude, longitude and position age
// as four read-only rows, and one button that switches tracking on or off for the whole
// program. It reads the tracker on the user-interface thread, at every 10-second tick and
// whenever it is shown or refreshed; the tracker's own lock keeps each reading consistent.
//
//     CGPSStatusWnd* pPage = new CGPSStatusWnd(pTracker, pImages);
//     pPage->SetBackText(_T("Close"));
//     PushAndShowPage(pPage);
#include "ui/CustomButton.h"
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOTextField.h"

class CGPSTracker;
class CGPSPosition;
class CImageProvider;

class CGPSStatusWnd : public CVKOLayoutWnd
{
    DECLARE_DYNAMIC(CGPSStatusWnd)

public:
    enum
    {
        ToggleId = 1337,
        TimerId = 1000,
        RefreshMilliseconds = 10000,
        RowCount = 4
    };

    // Neither the tracker nor the image provider (NULL: a button without image) is owned;
    // both must outlive the page.
    CGPSStatusWnd(CGPSTracker* pTracker, CImageProvider* pImages);
    virtual ~CGPSStatusWnd();

    // The rows' ids, captions and values as they stand, in order.
    static LPCTSTR GetRowId(int nRow);
    CString GetRowCaption(int nRow) const;
    CString GetRowValue(int nRow) const;
    CCustomButton& GetToggleButton() { return m_toggleButton; }

    // The values of the rows for a position (NULL: no recent position).
    static CString SignalText(const CGPSPosition* pPosition);
    static CString LatitudeText(const CGPSPosition* pPosition);
    static CString LongitudeText(const CGPSPosition* pPosition);
    static CString AgeText(const CGPSPosition* pPosition);

protected:
    virtual void CreateContent(const RECT& rect);
    virtual void OnRefresh();

    void AddRows();
    void UpdateToggle();
    void Toggle(WPARAM wParam, LPARAM lParam);

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

    CGPSTracker* m_pTracker;
    CImageProvider* m_pImages;
    CVKOTextField m_values[RowCount];
    CCustomButton m_toggleButton;
};
