#pragma once
// The log-on: the first screen of the program and the screen of every later log-on. The
// page takes the user name and password and the "Save password" choice, shows the logo with
// the program's version, and offers the server settings and options pages from its menu. It
// saves the settings, logs on through the main controller and, on success, reports it and
// closes. User-interface thread only.
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOProcess.h"

class CMainController;

class CLogOnWnd : public CVKOLayoutWnd
{
    DECLARE_DYNAMIC(CLogOnWnd)

public:
    enum { UserNameId = 1001, PasswordId = 1002, SavePasswordId = 1003 };

    explicit CLogOnWnd(CMainController* pController);
    virtual ~CLogOnWnd();

    CEdit& GetUserNameField() { return m_userName; }
    CEdit& GetPasswordField() { return m_password; }
    CButton& GetSavePasswordBox() { return m_savePassword; }

    CDelegateList m_loggedOnEvent;          // the log-on succeeded
    CDelegateList m_serverSettingsEvent;    // the server settings are to be shown
    CDelegateList m_optionsEvent;           // the options are to be shown

protected:
    virtual void CreateContent(const RECT& rect);
    virtual void OnShown();

    afx_msg void OnPaint();
    afx_msg void OnOK();
    afx_msg void OnServerSettings();
    afx_msg void OnOptions();
    DECLARE_MESSAGE_MAP()

    CMainController* m_pController;
    CButton m_savePassword;
    CEdit m_userName;
    CEdit m_password;
    BOOL m_bFocusPassword;
};

class CLogOnProcess : public CVKOStackProcess
{
    DECLARE_DYNAMIC(CLogOnProcess)

public:
    explicit CLogOnProcess(CMainController* pController);
    virtual ~CLogOnProcess();

    virtual void Start(const RECT& client);

    CDelegateList m_doneEvent;   // the user is logged on

protected:
    void OnServerSettings();
    void OnOptions();
    void OnLoggedOn();

    CMainController* m_pController;
};

// The version the log-on page shows.
LPCTSTR GetProgramVersion();
