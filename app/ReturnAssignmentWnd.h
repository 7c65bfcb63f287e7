#pragma once
// The first page of a driver route, "Return assignment": the driver id ("Sjåfør ID") and the
// route id ("Rute ID"), each typed on a keypad dialog under the mask "9999999999", and the
// "Scan packages" button, which fires the scan event with both ids (driver first) for the
// process to go on to the packages. An id that the mask refuses is not taken. The back key
// on a page with work in it (an id or a package) asks before that work is thrown away.
// User-interface thread only.
#include "ui/CustomButton.h"
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOTextField.h"

class CDriverRoute;
class CImageProvider;
class CKeypadDlg;

class CReturnAssignmentWnd : public CVKOLayoutWnd
{
    DECLARE_DYNAMIC(CReturnAssignmentWnd)

public:
    enum
    {
        DriverFieldId = 33950,
        RouteFieldId = 33951,
        ScanButtonId = 1337
    };

    // Takes a reference on the route, whose ids the page starts from; the images (NULL: a
    // button without image) are not owned.
    CReturnAssignmentWnd(CDriverRoute* pRoute, CImageProvider* pImages);
    virtual ~CReturnAssignmentWnd();

    virtual void OnClose();

    const CString& GetDriverId() const { return m_strDriverId; }
    const CString& GetRouteId() const { return m_strRouteId; }
    CVKOTextField& GetDriverField() { return m_fields[0]; }
    CVKOTextField& GetRouteField() { return m_fields[1]; }
    CCustomButton& GetScanButton() { return m_scanButton; }

    // How both id keypads are set up: letters first, at most 10 characters, the mask on.
    static void ConfigureIdKeypad(CKeypadDlg& dlg);

    CDelegateList m_scanEvent;   // CStringPairDelegate: driver id, route id

protected:
    virtual void CreateContent(const RECT& rect);
    virtual void OnRefresh();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    // The id's keypad dialog; TRUE when a value the mask takes was confirmed.
    BOOL EditId(int nField);
    void OnScanClicked(WPARAM, LPARAM);

    CDriverRoute* m_pRoute;
    CImageProvider* m_pImages;
    CString m_strDriverId;
    CString m_strRouteId;
    CVKOTextField m_fields[2];
    CCustomButton m_scanButton;
};
