/*
 * Collects the driver id and the route id for a driver route. The page works on its own copies of
 * both, taken from the route in the constructor: a tap on a field arrives in OnCommand, EditId
 * runs the keypad and stores an accepted value, and OnRefresh shows it. The scan button passes the
 * two copies on through m_scanEvent; nothing here writes them back to the route.
 */
#include "app/ReturnAssignmentWnd.h"
#include "app/DriverRoute.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/ImageProvider.h"
#include "ui/KeypadDlg.h"
#include "ui/MessageBoxDlg.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOHeader.h"
#include "ui/VKOSoftKeyBar.h"
#include "resources/resource.h"

IMPLEMENT_DYNAMIC(CReturnAssignmentWnd, CVKOLayoutWnd)

namespace
{

// "%C" is the key that types a C: a plain "C" would be the clear key.
const TCHAR kIdKeys[] = _T("A;B;%C;D;E;F;G;H;I;J;K;L;M;N;O;P;Q;R;S;T;U;V;W;X;Y;Z");
const TCHAR kIdMask[] = _T("9999999999");
// Same order as m_fields and the nField of EditId: 0 is the driver id, 1 the route id.
const UINT kCaptions[2] = { IDS_ROUTE_DRIVER_ID, IDS_ROUTE_ROUTE_ID };

} // namespace

CReturnAssignmentWnd::CReturnAssignmentWnd(CDriverRoute* pRoute, CImageProvider* pImages)
    : m_pRoute(pRoute), m_pImages(pImages)
{
    if (m_pRoute != NULL)
    {
        m_pRoute->AddRef();
        m_strDriverId = m_pRoute->GetDriverId();
        m_strRouteId = m_pRoute->GetRouteId();
    }
}

CReturnAssignmentWnd::~CReturnAssignmentWnd()
{
    // The window goes while the fields and the button still exist as members. The click delegate
    // made in CreateContent points at this page, so it is removed next.
    if (m_hWnd != NULL)
        DestroyWindow();
    m_scanButton.GetClickEvent().RemoveAll();
    m_scanEvent.RemoveAll();
    if (m_pRoute != NULL)
        m_pRoute->Release();
    m_pRoute = NULL;
}

void CReturnAssignmentWnd::ConfigureIdKeypad(CKeypadDlg& dlg)
{
    // Where ScaleY(1) is 1 the screen is not scaled up and the plain icon is set; where it is 2,
    // for example, the VGA one.
    CKeypadWnd::SetDefaultBackspaceIcon(ScaleY(1) == 1 ? IDB_PNG_BACKSPACE : IDB_PNG_BACKSPACE_VGA);
    dlg.SetMode(CKeypadWnd::modeLetters);
    dlg.SetMaxLength(CDriverRoute::MaxIdLength);
    dlg.SetThemed(TRUE);
    dlg.SetMaskActive(TRUE);
    dlg.SetMask(kIdMask);
    dlg.SetKeys(kIdKeys);
}

void CReturnAssignmentWnd::CreateContent(const RECT& rect)
{
    GetOrCreateHeader(CString(MAKEINTRESOURCE(IDS_ROUTE_TITLE)), ScaleY(25));
    m_pSoftKeyBar->EnableSip(FALSE);
    CVKOLayoutWnd::CreateContent(rect);

    // The fields start with an empty rectangle and get their place from the layout row. A field
    // that could not be created gets no row, and OnRefresh passes over it.
    CRect none(0, 0, 0, 0);
    for (int i = 0; i < 2; i++)
    {
        // With a control id and no border the field is a link: a tap opens its keypad.
        if (!m_fields[i].Create(_T(""), WS_CHILD | WS_VISIBLE, none, this, i == 0 ? DriverFieldId : RouteFieldId))
            continue;
        m_fields[i].SetTextFont(GetCachedFont(16, FW_BOLD, FALSE, FALSE));
        m_pLayout->AddRow(&m_fields[i], CString(MAKEINTRESOURCE(kCaptions[i])), 0, 1);
    }

    CRect buttonRect(0, 0, ScaleX(232), ScaleY(45));
    if (m_scanButton.Create(CString(MAKEINTRESOURCE(IDS_ROUTE_SCAN_PACKAGES)), WS_CHILD | WS_VISIBLE, buttonRect, this, ScanButtonId))
    {
        if (m_pImages != NULL)
            m_scanButton.SetImage(m_pImages->GetImage(_T("package_add"), 24), FALSE);
        m_scanButton.SetFont(GetCachedFont(17, FW_BOLD, FALSE, FALSE));
        m_scanButton.GetClickEvent().Subscribe(new CDelegate(this, &CReturnAssignmentWnd::OnScanClicked));
        m_pLayout->AddBottomControl(&m_scanButton);
    }
    OnRefresh();
}

void CReturnAssignmentWnd::OnRefresh()
{
    const CString* values[2] = { &m_strDriverId, &m_strRouteId };
    for (int i = 0; i < 2; i++)
    {
        if (m_fields[i].GetSafeHwnd() == NULL)
            continue;
        m_fields[i].SetWindowText(*values[i]);
        m_fields[i].Invalidate();
    }
}

BOOL CReturnAssignmentWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nId = LOWORD(wParam);
    // A high word of 0 is a plain click; other notifications from the same ids go to the base
    // class.
    if ((nId == DriverFieldId || nId == RouteFieldId) && HIWORD(wParam) == 0)
    {
        EditId(nId == DriverFieldId ? 0 : 1);
        return TRUE;
    }
    return CVKOLayoutWnd::OnCommand(wParam, lParam);
}

BOOL CReturnAssignmentWnd::EditId(int nField)
{
    // A reference, so that the assignment at the end changes the member itself. Cancel and a
    // refused id both return before it and leave the old value standing.
    CString& value = nField == 0 ? m_strDriverId : m_strRouteId;
    CKeypadDlg dlg;
    ConfigureIdKeypad(dlg);
    dlg.SetTitle(CString(MAKEINTRESOURCE(kCaptions[nField])));
    dlg.SetValue(value);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    CString typed = dlg.GetValueText();
    if (!CDriverRoute::IsValidId(typed))
    {
        CString message;
        message.Format(CString(MAKEINTRESOURCE(IDS_ROUTE_BAD_ID)), (LPCTSTR)CString(MAKEINTRESOURCE(kCaptions[nField])));
        ShowMessage(message);
        return FALSE;
    }
    value = typed;
    OnRefresh();
    return TRUE;
}

void CReturnAssignmentWnd::OnScanClicked(WPARAM, LPARAM)
{
    FireStringPairEvent(m_scanEvent, m_strDriverId, m_strRouteId);
}

void CReturnAssignmentWnd::OnClose()
{
    // Ids that the route brought along count as work too, so a page opened on a route with an id
    // asks even if nothing was typed.
    BOOL bStarted = !m_strDriverId.IsEmpty() || !m_strRouteId.IsEmpty()
                    || (m_pRoute != NULL && m_pRoute->GetLineCount() > 0);
    if (bStarted && !AskYesNo(CString(MAKEINTRESOURCE(IDS_ROUTE_ASK_DISCARD))))
        return;
    CVKOLayoutWnd::OnClose();
}
