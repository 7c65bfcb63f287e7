/*
 * Shows the main menu, a list of event codes above a toolbar, and turns the user's choice into the
 * next page or process. The menu page mostly just fires events; the process subscribes to them in
 * Start, pushing the history and GPS status pages on its own stack, and inspections, routes, event
 * registrations and log-ons on the controller. Exit goes straight from the page to the controller.
 * Two paths keep the menu current: a timer that looks at the connection and GPS buttons, and
 * OnRefresh, which also reloads the list, the toolbar and the header.
 */
#include "app/MainProcess.h"
#include "app/DataStore.h"
#include "app/DriverRouteProcess.h"
#include "app/EventCodeList.h"
#include "app/EventRegistrationProcess.h"
#include "app/LogOnProcess.h"
#include "app/InspectionProcess.h"
#include "app/MainController.h"
#include "app/RegistrationHistoryWnd.h"
#include "app/RowPainters.h"
#include "app/UserData.h"
#include "devices/GPSStatusWnd.h"
#include "devices/GPSTracker.h"
#include "resources/resource.h"
#include "ui/Dpi.h"
#include "ui/ImageProvider.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOHeader.h"
#include "ui/VKOSoftKeyBar.h"

IMPLEMENT_DYNAMIC(CMainMenuWnd, CVKOLayoutWnd)

BEGIN_MESSAGE_MAP(CMainMenuWnd, CVKOLayoutWnd)
    ON_COMMAND(ID_MENU_CONNECT, &CMainMenuWnd::OnConnect)
    ON_COMMAND(ID_MENU_HISTORY, &CMainMenuWnd::OnHistory)
    ON_COMMAND(ID_MENU_INSPECTION, &CMainMenuWnd::OnInspection)
    ON_COMMAND(ID_MENU_ROUTE, &CMainMenuWnd::OnRoute)
    ON_COMMAND(ID_MENU_GPS_STATUS, &CMainMenuWnd::OnGpsStatus)
    ON_COMMAND(ID_MENU_EXIT, &CMainMenuWnd::OnExit)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CMainMenuWnd::CMainMenuWnd(CMainController* pController, CGPSTracker* pTracker)
    : m_pController(pController), m_pTracker(pTracker), m_pEventCodes(NULL), m_pShownGpsState(NULL)
{
}

CMainMenuWnd::~CMainMenuWnd()
{
    if (m_hWnd != NULL)
        KillTimer(TimerId);
    if (m_toolbar.GetSafeHwnd() != NULL)
        m_toolbar.DestroyWindow();
    // The list's window goes before the event codes are released, because they are its model and
    // it must not draw from them afterwards.
    if (m_list.GetSafeHwnd() != NULL)
        m_list.DestroyWindow();
    m_list.m_selectionEvent.RemoveAll();
    if (m_pEventCodes != NULL)
        m_pEventCodes->Release();
    m_pEventCodes = NULL;
    delete m_pShownGpsState;
    m_pShownGpsState = NULL;
    m_connectEvent.RemoveAll();
    m_historyEvent.RemoveAll();
    m_inspectionEvent.RemoveAll();
    m_routeEvent.RemoveAll();
    m_gpsStatusEvent.RemoveAll();
    m_eventCodeEvent.RemoveAll();
}

namespace
{

// The resource text is used as a format and must hold one integer place for the count; without a
// store the count is 0.
CString UnsentTitle(CDataStore* pStore)
{
    CString format, title;
    format.LoadString(IDS_UNSENT_ITEMS);
    title.Format(format, pStore != NULL ? pStore->GetUnsentCount() : 0);
    return title;
}

}

void CMainMenuWnd::CreateContent(const RECT& rect)
{
    m_pSoftKeyBar->EnableSip(FALSE);
    CDataStore* pStore = m_pController != NULL ? m_pController->GetDataStore() : NULL;

    CString title = UnsentTitle(pStore);
    CVKOHeader* pHeader = new CVKOHeader(title, ScaleY(28));
    pHeader->SetSubtitle(m_pController != NULL ? m_pController->GetUser() : CString());
    CImageProvider* pImages = m_pController != NULL ? m_pController->GetImageProvider() : NULL;
    pHeader->SetIcon(pImages != NULL ? pImages->GetImage(_T("logo"), 24) : NULL, FALSE);
    SetHeader(pHeader);
    SetWindowText(title);
    CVKOLayoutWnd::CreateContent(rect);

    m_pEventCodes = new CEventCodeList(pStore);
    m_list.SetModel(m_pEventCodes);
    // Created with an empty rectangle, as the layout row added next gives the list its size; the
    // toolbar gets its own in RecalcLayout.
    m_list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, ListId);
    m_pLayout->AddRow(&m_list, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);
    CEventCodeRenderer* pRenderer = new CEventCodeRenderer;
    m_list.SetRenderer(pRenderer);
    // Gives up the reference from new, since the page does not use the renderer again. The event
    // codes differ: the page keeps their reference until its destructor.
    pRenderer->Release();
    m_list.m_selectionEvent.Subscribe(new CDelegate(this, &CMainMenuWnd::OnEventCodeSelected));
    m_list.SetAlternateRows(TRUE);
    m_list.SetItemHeight(ScaleY(40));

    // Keeps the strip free that RecalcLayout gives to the toolbar. Both use ScaleY(45) and must
    // change together, or the list would run under the toolbar.
    m_pLayout->SetBottomMargin(ScaleY(45));
    m_toolbar.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, ToolbarId);
    UpdateToolbar();
    SetTimer(TimerId, TimerMs, NULL);
}

CString CMainMenuWnd::GetTitleText() const
{
    return m_pHeader != NULL ? m_pHeader->GetTitle() : CString();
}

void CMainMenuWnd::SetButton(UINT nCommandId, UINT nCaptionId, LPCTSTR pszImage)
{
    // A button that the settings hide is not in the toolbar, and the call then does nothing.
    CContainerItem* pItem = m_toolbar.FindItem(nCommandId);
    if (pItem == NULL)
        return;
    CString caption;
    caption.LoadString(nCaptionId);
    pItem->SetText(caption);
    CImageProvider* pImages = m_pController != NULL ? m_pController->GetImageProvider() : NULL;
    pItem->SetImage(pImages != NULL ? pImages->GetImage(pszImage, 32) : NULL);
}

void CMainMenuWnd::UpdateToolbar()
{
    // A refresh may come before CreateContent has made the toolbar.
    if (m_toolbar.GetSafeHwnd() == NULL)
        return;
    // The order of the rows is the order of the buttons on the toolbar.
    const struct
    {
        UINT nCommandId;
        UINT nCaptionId;
        LPCTSTR pszImage;
        int nShown;     // 0 always, 1 inspection, 2 route, 3 GPS
    } buttons[] = {
        { ID_MENU_CONNECT, IDS_TOOL_CONNECT, _T("connect"), 0 },
        { ID_MENU_HISTORY, IDS_TOOL_HISTORY, _T("history"), 0 },
        { ID_MENU_INSPECTION, IDS_TOOL_INSPECTION, _T("control"), 1 },
        { ID_MENU_ROUTE, IDS_TOOL_ROUTE, _T("driver_route"), 2 },
        { ID_MENU_GPS_STATUS, IDS_TOOL_GPS_STATUS, _T("gps_error"), 3 },
        { ID_MENU_EXIT, IDS_TOOL_EXIT, _T("exit"), 0 },
    };
    BOOL shown[_countof(buttons)];
    int nShown = 0;
    for (int i = 0; i < (int)_countof(buttons); i++)
    {
        int nKind = buttons[i].nShown;
        // With inspections off, routes on and GPS mode 0, rows 0, 1, 3 and 5 are shown and nShown
        // ends at 4.
        shown[i] = !((nKind == 1 && !IsInspectionEnabled()) || (nKind == 2 && !IsDriverRouteEnabled())
                     || (nKind == 3 && GetGpsMode() == 0));
        if (shown[i])
            nShown++;
    }
    // Every refresh comes here, one for each element of the server's stream: buttons made
    // anew each time would swallow a tap whose pen went down on the ones they replace.
    BOOL bSame = m_toolbar.GetItemCount() == nShown;
    // nItem moves on only at shown rows, so it follows the toolbar while i follows the table: with
    // just the inspection row hidden, toolbar item 2 is compared with the route row. The loop runs
    // only when the counts agree, which keeps nItem in range.
    for (int i = 0, nItem = 0; bSame && i < (int)_countof(buttons); i++)
    {
        if (shown[i])
            bSame = m_toolbar.GetItem(nItem++)->GetCommandId() == buttons[i].nCommandId;
    }
    if (!bSame)
    {
        // The container's own removal: the toolbar keeps its popup.
        m_toolbar.CVKOContainer::RemoveAllItems();
        for (int i = 0; i < (int)_countof(buttons); i++)
        {
            if (shown[i])
                m_toolbar.AddItemId(0, buttons[i].nCommandId, buttons[i].nCaptionId);
        }
    }
    // Runs even when the buttons were kept, and puts the connect and GPS buttons back to the
    // table's captions and images. OnRefresh therefore has to call UpdateConnectButton and
    // UpdateGpsButtonIfChanged after this method.
    for (int i = 0; i < (int)_countof(buttons); i++)
    {
        if (shown[i])
            SetButton(buttons[i].nCommandId, buttons[i].nCaptionId, buttons[i].pszImage);
    }
    m_toolbar.Layout();
}

void CMainMenuWnd::UpdateConnectButton()
{
    if (m_toolbar.FindItem(ID_MENU_CONNECT) == NULL || m_pController == NULL)
        return;
    // IsOnline is asked first, so "connecting" is left for a connection that is not online yet.
    // Both states offer to disconnect, which is what CMainProcess::OnConnect does in either of
    // them.
    if (m_pController->IsOnline())
        SetButton(ID_MENU_CONNECT, IDS_TOOL_DISCONNECT, _T("connected"));
    else if (m_pController->IsConnected())
        SetButton(ID_MENU_CONNECT, IDS_TOOL_DISCONNECT, _T("connecting"));
    else
        SetButton(ID_MENU_CONNECT, IDS_TOOL_CONNECT, _T("connect"));
    m_toolbar.Refresh();
}

void CMainMenuWnd::UpdateGpsButtonIfChanged()
{
    if (m_toolbar.FindItem(ID_MENU_GPS_STATUS) == NULL)
        return;
    int nState = m_pTracker != NULL ? m_pTracker->GetState() : CGPSTracker::StateOff;
    // A NULL m_pShownGpsState means that no state has been shown yet and forces the update.
    // Otherwise an unchanged state ends here, and the timer does not fetch the same image again at
    // each tick.
    if (m_pShownGpsState != NULL && *m_pShownGpsState == nState)
        return;
    if (m_pShownGpsState == NULL)
        m_pShownGpsState = new int;
    *m_pShownGpsState = nState;
    UpdateGpsButton();
}

void CMainMenuWnd::UpdateGpsButton()
{
    int nState = m_pShownGpsState != NULL ? *m_pShownGpsState : CGPSTracker::StateOff;
    // Off and fix have images of their own; any other tracker state shows "gps_error".
    LPCTSTR pszImage = nState == CGPSTracker::StateOff ? _T("gps_off")
                       : nState == CGPSTracker::StateFix ? _T("gps_ok")
                                                         : _T("gps_error");
    SetButton(ID_MENU_GPS_STATUS, IDS_TOOL_GPS_STATUS, pszImage);
    m_toolbar.Refresh();
}

void CMainMenuWnd::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TimerId)
    {
        CVKOLayoutWnd::OnTimer(nIDEvent);
        return;
    }
    // Polled, so a change of connection or tracker state appears at the next tick even if no
    // refresh message comes.
    UpdateConnectButton();
    UpdateGpsButtonIfChanged();
    m_toolbar.Refresh();
}

void CMainMenuWnd::RecalcLayout()
{
    CVKOLayoutWnd::RecalcLayout();
    // The base can lay out the page before the toolbar exists.
    if (m_toolbar.GetSafeHwnd() == NULL)
        return;
    CRect client;
    GetClientRect(&client);
    int nHeight = ScaleY(45);
    // Placed after the base's layout, along the bottom edge: where ScaleY(45) gives 45, a client
    // area 300 high puts the toolbar's top at 255.
    m_toolbar.MoveWindow(0, client.bottom - nHeight, client.Width(), nHeight, FALSE);
    m_toolbar.Layout();
}

void CMainMenuWnd::OnRefresh()
{
    // The model is reloaded before the list that shows it, or the list would take over the old
    // codes.
    if (m_pEventCodes != NULL)
        m_pEventCodes->Reload();
    m_list.Reload();
    // Forgetting the shown state makes UpdateGpsButtonIfChanged set the image even if the
    // tracker's state is the same, which is needed because UpdateToolbar has just put the table's
    // image back.
    delete m_pShownGpsState;
    m_pShownGpsState = NULL;
    UpdateToolbar();
    UpdateConnectButton();
    UpdateGpsButtonIfChanged();
    m_toolbar.Refresh();

    CString title = UnsentTitle(m_pController != NULL ? m_pController->GetDataStore() : NULL);
    if (m_pHeader != NULL)
    {
        m_pHeader->SetTitle(title);
        m_pHeader->SetSubtitle(m_pController != NULL ? m_pController->GetUser() : CString());
        m_pHeader->Invalidate();
    }
    // What the header says, for whatever reads the page's window.
    SetWindowText(title);
    // Not while the pen is down on a toolbar button: the button that loses the focus lets
    // go of the pen, and the tap comes to nothing.
    HWND hCapture = ::GetCapture();
    // The capture may be with the toolbar itself or with a window inside it, so both are checked.
    BOOL bTapping = hCapture != NULL && m_toolbar.GetSafeHwnd() != NULL
                    && (hCapture == m_toolbar.GetSafeHwnd() || ::IsChild(m_toolbar.GetSafeHwnd(), hCapture));
    if (m_list.GetSafeHwnd() != NULL && !bTapping)
        m_list.SetFocus();
}

void CMainMenuWnd::OnEventCodeSelected(CVKOObject* pCode)
{
    // A selection of nothing is not passed on. The code travels as a pointer in the WPARAM, and
    // CMainProcess::OnEventCode casts it back.
    if (pCode != NULL)
        FireEvent(m_eventCodeEvent, (WPARAM)pCode, 0);
}

void CMainMenuWnd::OnConnect()
{
    FireEvent(m_connectEvent);
}

void CMainMenuWnd::OnHistory()
{
    FireEvent(m_historyEvent);
}

void CMainMenuWnd::OnInspection()
{
    FireEvent(m_inspectionEvent);
}

void CMainMenuWnd::OnRoute()
{
    FireEvent(m_routeEvent);
}

void CMainMenuWnd::OnGpsStatus()
{
    FireEvent(m_gpsStatusEvent);
}

void CMainMenuWnd::OnExit()
{
    if (m_pController != NULL)
        m_pController->Close();
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CMainProcess, CVKOStackProcess)

CMainProcess::CMainProcess(CGPSTracker* pTracker)
    : m_pController(NULL), m_pTracker(pTracker)
{
}

CMainProcess::~CMainProcess()
{
}

CMainMenuWnd* CMainProcess::GetMenu() const
{
    // Start pushes the menu first, so it is page 0 even while a history or GPS page covers it.
    if (GetPageCount() == 0)
        return NULL;
    CVKOWnd* pPage = GetPage(0);
    return pPage != NULL && pPage->IsKindOf(RUNTIME_CLASS(CMainMenuWnd)) ? (CMainMenuWnd*)pPage : NULL;
}

void CMainProcess::Start(const RECT& client)
{
    (void)client;
    CVKOProcessController* pController = GetController();
    // The kind is checked before the cast. Under any other controller m_pController stays NULL,
    // and the handlers below then do nothing.
    m_pController = pController != NULL && pController->IsKindOf(RUNTIME_CLASS(CMainController))
                        ? (CMainController*)pController
                        : NULL;
    CMainMenuWnd* pMenu = new CMainMenuWnd(m_pController, m_pTracker);
    // The events are subscribed before the page is shown, so that none can fire without a
    // receiver.
    pMenu->m_connectEvent.Subscribe(new CDelegate(this, &CMainProcess::OnConnect));
    pMenu->m_historyEvent.Subscribe(new CDelegate(this, &CMainProcess::OnHistory));
    pMenu->m_inspectionEvent.Subscribe(new CDelegate(this, &CMainProcess::OnInspection));
    pMenu->m_gpsStatusEvent.Subscribe(new CDelegate(this, &CMainProcess::OnGpsStatus));
    pMenu->m_routeEvent.Subscribe(new CDelegate(this, &CMainProcess::OnRoute));
    pMenu->m_eventCodeEvent.Subscribe(new CDelegate(this, &CMainProcess::OnEventCode));
    PushAndShowPage(pMenu);
    // Mode 2 starts the tracker together with the menu. Mode 0 hides the GPS button, and other
    // modes show it without starting the tracker here.
    if (GetGpsMode() == 2 && m_pTracker != NULL)
        m_pTracker->Start();
}

void CMainProcess::OnHistory()
{
    if (m_pController == NULL)
        return;
    CRegistrationHistoryWnd* pPage =
        new CRegistrationHistoryWnd(m_pController->GetDataStore(), m_pController->GetImageProvider());
    CString close;
    close.LoadString(IDS_CLOSE);
    pPage->SetBackText(close);
    // The page goes on this process's own stack, so the main process stays the controller's top
    // and refreshes still reach the page.
    PushAndShowPage(pPage);
}

void CMainProcess::OnInspection()
{
    // Pushed on the controller, the inspection becomes its top process, and
    // CMainController::OnRefresh passes the main process over until it is on top again.
    if (m_pController != NULL)
        m_pController->Push(new CInspectionProcess(m_pController->GetDataStore()));
}

void CMainProcess::OnRoute()
{
    if (m_pController != NULL)
        m_pController->Push(new CDriverRouteProcess());
}

void CMainProcess::OnEventCode(WPARAM wCode, LPARAM)
{
    // Cast to the base class that the menu passed, so that IsKindOf can confirm an event code
    // before the narrower cast.
    CVKOObject* pObject = (CVKOObject*)wCode;
    if (m_pController == NULL || pObject == NULL || !pObject->IsKindOf(RUNTIME_CLASS(CEventCode)))
        return;
    CEventRegistrationProcess* pProcess = NewEventRegistrationProcess((CEventCode*)pObject, m_pTracker);
    CString cancel;
    cancel.LoadString(IDS_CANCEL);
    pProcess->SetBackText(cancel);
    m_pController->Push(pProcess);
}

void CMainProcess::OnGpsStatus()
{
    if (m_pController == NULL)
        return;
    CGPSStatusWnd* pPage = new CGPSStatusWnd(m_pTracker, m_pController->GetImageProvider());
    CString close;
    close.LoadString(IDS_CLOSE);
    pPage->SetBackText(close);
    PushAndShowPage(pPage);
}

void CMainProcess::OnConnect()
{
    if (m_pController == NULL)
        return;
    // A log-on starts only when there is no connection at all. A tap while one is still being set
    // up falls through and disconnects it.
    if (!m_pController->IsOnline() && !m_pController->IsConnected())
    {
        m_pController->Push(new CLogOnProcess(m_pController));
        return;
    }
    m_pController->Disconnect();
    // Shows the new state on the button at once instead of at the next timer tick.
    RefreshTopPage();
}
