/*
 * Shows the tracker's latest position as four text rows and lets one button start or stop the
 * tracker. CreateContent builds the controls once, fills them and starts a timer; each tick then
 * leads through Refresh to new row values. AddRows takes one position from the tracker and turns
 * it into texts with the static functions, which accept NULL for "no recent position". Toggle acts
 * on the tracker's state and then redraws button and rows from what the tracker reports.
 */
#include "devices/GPSStatusWnd.h"
#include "devices/GPSClock.h"
#include "devices/GPSTracker.h"
#include "foundation/ObjectScope.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/ImageProvider.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOSoftKeyBar.h"
#include "resources/resource.h"

#include <math.h>

IMPLEMENT_DYNAMIC(CGPSStatusWnd, CVKOLayoutWnd)

BEGIN_MESSAGE_MAP(CGPSStatusWnd, CVKOLayoutWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace
{

// The caption is kept as a resource id and loaded whenever it is asked for.
struct RowText
{
    LPCTSTR id;
    UINT nCaption;
};

// The order must match the array of values in AddRows, which is paired with these rows by index
// alone.
const RowText kRows[CGPSStatusWnd::RowCount] = {
    { _T("signal_quality"), IDS_GPS_SIGNAL_QUALITY },
    { _T("latitude"), IDS_GPS_LATITUDE },
    { _T("longitude"), IDS_GPS_LONGITUDE },
    { _T("age"), IDS_GPS_AGE },
};

// A hemisphere letter and the degrees without their sign: a position south of the equator
// or west of Greenwich is as real as any other. Exactly 0 never reaches here as a position
// (the tracker does not keep it), so it reads as no value.
CString DegreesText(double degrees, LPCTSTR pszPositive, LPCTSTR pszNegative)
{
    // Written as two comparisons so that a NaN, for which both are false, also reads as not
    // available.
    if (!(degrees > 0) && !(degrees < 0))
        return CString(MAKEINTRESOURCE(IDS_GPS_NOT_AVAILABLE));
    CString text;
    // The letter carries the sign: a latitude of -33.8688 gives "S33.868800".
    text.Format(_T("%s%.6f"), degrees > 0 ? pszPositive : pszNegative, fabs(degrees));
    return text;
}

} // namespace

CGPSStatusWnd::CGPSStatusWnd(CGPSTracker* pTracker, CImageProvider* pImages)
    : m_pTracker(pTracker), m_pImages(pImages)
{
}

CGPSStatusWnd::~CGPSStatusWnd()
{
    // The window goes while the row fields and the button, which are its children, still exist as
    // members.
    if (m_hWnd != NULL)
        DestroyWindow();
}

LPCTSTR CGPSStatusWnd::GetRowId(int nRow)
{
    return nRow >= 0 && nRow < RowCount ? kRows[nRow].id : _T("");
}

CString CGPSStatusWnd::GetRowCaption(int nRow) const
{
    return nRow >= 0 && nRow < RowCount ? CString(MAKEINTRESOURCE(kRows[nRow].nCaption)) : CString();
}

// Reads back what the control shows, not the tracker, so the value is as old as the last AddRows.
// A bad index or a row whose control was not created gives an empty text.
CString CGPSStatusWnd::GetRowValue(int nRow) const
{
    CString text;
    if (nRow >= 0 && nRow < RowCount && m_values[nRow].GetSafeHwnd() != NULL)
        m_values[nRow].GetWindowText(text);
    return text;
}

CString CGPSStatusWnd::SignalText(const CGPSPosition* pPosition)
{
    // No position counts as 0 satellites and reads as no signal. 1 or 2 satellites are poor, 3 or
    // more good; the tracker draws the line for a fix at 3 as well.
    int nSatellites = pPosition != NULL ? pPosition->GetSatellites() : 0;
    if (nSatellites <= 0)
        return CString(MAKEINTRESOURCE(IDS_GPS_NO_SIGNAL));
    CString text;
    text.Format(CString(MAKEINTRESOURCE(nSatellites >= 3 ? IDS_GPS_GOOD : IDS_GPS_POOR)), nSatellites);
    return text;
}

CString CGPSStatusWnd::LatitudeText(const CGPSPosition* pPosition)
{
    if (pPosition == NULL)
        return CString(MAKEINTRESOURCE(IDS_GPS_NOT_AVAILABLE));
    return DegreesText(pPosition->GetLatitude(), _T("N"), _T("S"));
}

CString CGPSStatusWnd::LongitudeText(const CGPSPosition* pPosition)
{
    if (pPosition == NULL)
        return CString(MAKEINTRESOURCE(IDS_GPS_NOT_AVAILABLE));
    return DegreesText(pPosition->GetLongitude(), _T("E"), _T("W"));
}

CString CGPSStatusWnd::AgeText(const CGPSPosition* pPosition)
{
    if (pPosition == NULL)
        return CString(MAKEINTRESOURCE(IDS_GPS_NOT_AVAILABLE));
    // The clock the tracker judged the position's age by.
    CString text;
    // The cast fixes the size of the argument, since Format cannot convert a 64-bit value by
    // itself.
    text.Format(CString(MAKEINTRESOURCE(IDS_GPS_AGE_MINUTES)), (int)pPosition->GetAgeMinutes(GPSNow()));
    return text;
}

void CGPSStatusWnd::CreateContent(const RECT& rect)
{
    GetOrCreateHeader(CString(MAKEINTRESOURCE(IDS_GPS_STATUS)), ScaleY(25));
    m_pSoftKeyBar->EnableSip(FALSE);
    CVKOLayoutWnd::CreateContent(rect);

    // The rows start with no size; the layout they are added to places them.
    CRect none(0, 0, 0, 0);
    for (int i = 0; i < RowCount; i++)
    {
        // Without a control id: a text field with one is drawn as a link.
        if (!m_values[i].Create(_T(""), WS_CHILD | WS_VISIBLE, none, this, 0))
            continue;
        m_values[i].SetTextFont(GetCachedFont(16, FW_BOLD, FALSE, FALSE));
        m_pLayout->AddRow(&m_values[i], GetRowCaption(i), 0, 1);
    }
    // Comes after the loop because it writes only into controls that exist.
    AddRows();

    CRect buttonRect(0, 0, ScaleX(232), ScaleY(45));
    if (m_toggleButton.Create(_T(""), WS_CHILD | WS_VISIBLE, buttonRect, this, ToggleId))
    {
        m_toggleButton.SetFont(GetCachedFont(17, FW_BOLD, FALSE, FALSE));
        m_toggleButton.GetClickEvent().Subscribe(new CDelegate(this, &CGPSStatusWnd::Toggle));
        UpdateToggle();
        m_pLayout->AddBottomControl(&m_toggleButton);
    }
    SetTimer(TimerId, RefreshMilliseconds);
}

// Adds no controls despite its name: it sets the texts of the existing ones.
void CGPSStatusWnd::AddRows()
{
    CObjectScope scope;
    // One reading serves all four rows, so they describe the same fix. The position comes back
    // autoreleased and is used only inside this scope.
    CGPSPosition* pPosition = m_pTracker != NULL ? m_pTracker->GetRecentPosition() : NULL;
    CString values[RowCount] = { SignalText(pPosition), LatitudeText(pPosition), LongitudeText(pPosition),
                                 AgeText(pPosition) };
    for (int i = 0; i < RowCount; i++)
    {
        if (m_values[i].GetSafeHwnd() == NULL)
            continue;
        m_values[i].SetWindowText(values[i]);
        m_values[i].Invalidate();
    }
}

void CGPSStatusWnd::UpdateToggle()
{
    // A missing tracker looks switched off. A tracker still waiting for a fix counts as on, so the
    // button then offers to disable it.
    BOOL bOff = m_pTracker == NULL || m_pTracker->GetState() == CGPSTracker::StateOff;
    m_toggleButton.SetWindowText(CString(MAKEINTRESOURCE(bOff ? IDS_GPS_ENABLE : IDS_GPS_DISABLE)));
    m_toggleButton.SetImage(m_pImages != NULL ? m_pImages->GetImage(bOff ? _T("acked") : _T("failed"), 24) : NULL,
                            FALSE);
    m_toggleButton.Invalidate();
}

void CGPSStatusWnd::OnRefresh()
{
    AddRows();
    if (m_hWnd != NULL)
        Invalidate();
}

// The result of Start needs no check here: a failed start puts the tracker back to StateOff, and
// UpdateToggle reads the state afresh.
void CGPSStatusWnd::Toggle(WPARAM, LPARAM)
{
    if (m_pTracker == NULL)
        return;
    if (m_pTracker->GetState() != CGPSTracker::StateOff)
        m_pTracker->Stop();
    else
        m_pTracker->Start();
    UpdateToggle();
    Refresh();
}

void CGPSStatusWnd::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TimerId)
        Refresh();
    else
        CVKOLayoutWnd::OnTimer(nIDEvent);
}
