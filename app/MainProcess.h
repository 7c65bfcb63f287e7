#pragma once
// The main menu and the process that shows it after a successful log-on: the user's event
// codes as a list above a toolbar (Connect/Disconnect, History, Inspection, Route, GPS
// status, Exit), under a header that counts the packages the server has not yet confirmed
// and names the user. The process turns the page's events into the other workflows and
// starts the GPS tracker in the tracking mode. User-interface thread only: the connection and
// GPS states are sampled every 10 seconds and on the controller's refreshes.
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOListView.h"
#include "ui/VKOProcess.h"
#include "ui/VKOToolbar.h"

class CMainController;
class CGPSTracker;
class CEventCodeList;

class CMainMenuWnd : public CVKOLayoutWnd
{
    DECLARE_DYNAMIC(CMainMenuWnd)

public:
    enum { ToolbarId = 1001, ListId = 1002, TimerId = 1, TimerMs = 10000 };

    CMainMenuWnd(CMainController* pController, CGPSTracker* pTracker);
    virtual ~CMainMenuWnd();

    virtual void RecalcLayout();

    CVKOListView& GetList() { return m_list; }
    CVKOToolbar2& GetToolbar() { return m_toolbar; }
    CEventCodeList* GetEventCodes() const { return m_pEventCodes; }
    // The header's title as last set.
    CString GetTitleText() const;

    void UpdateToolbar();
    void UpdateConnectButton();
    void UpdateGpsButtonIfChanged();

    CDelegateList m_connectEvent;
    CDelegateList m_historyEvent;
    CDelegateList m_inspectionEvent;
    CDelegateList m_routeEvent;
    CDelegateList m_gpsStatusEvent;
    CDelegateList m_eventCodeEvent;   // fired with the tapped CEventCode

protected:
    virtual void CreateContent(const RECT& rect);
    virtual void OnRefresh();
    void UpdateGpsButton();
    void SetButton(UINT nCommandId, UINT nCaptionId, LPCTSTR pszImage);
    void OnEventCodeSelected(CVKOObject* pCode);

    afx_msg void OnConnect();
    afx_msg void OnHistory();
    afx_msg void OnInspection();
    afx_msg void OnRoute();
    afx_msg void OnGpsStatus();
    afx_msg void OnExit();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

    CVKOListView m_list;
    CVKOToolbar2 m_toolbar;
    CMainController* m_pController;
    CGPSTracker* m_pTracker;
    CEventCodeList* m_pEventCodes;
    int* m_pShownGpsState;
};

class CMainProcess : public CVKOStackProcess
{
    DECLARE_DYNAMIC(CMainProcess)

public:
    // The tracker is not owned.
    explicit CMainProcess(CGPSTracker* pTracker);
    virtual ~CMainProcess();

    virtual void Start(const RECT& client);

    // The main menu, the bottom page; NULL before Start.
    CMainMenuWnd* GetMenu() const;

protected:
    void OnConnect();
    // The registration history above the menu; its back key comes back to the menu.
    void OnHistory();
    // The inspection control as a process of its own above the main one.
    void OnInspection();
    // The GPS status page above the menu.
    void OnGpsStatus();
    // The driver route as a process of its own above the main one.
    void OnRoute();
    // A registration of the tapped event code (its CEventCode as first word) as a process
    // of its own above the main one.
    void OnEventCode(WPARAM wCode, LPARAM);

    CMainController* m_pController;
    CGPSTracker* m_pTracker;
};
