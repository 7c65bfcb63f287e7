#pragma once
// The two pages that the log-on offers from its menu: the server settings (address and port
// of the connection) and the options (what a repeated barcode does in a registration). Both
// write the connection settings at once and close; leaving them otherwise changes nothing.
// User-interface thread only.
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOListView.h"

class CVKOObjectList;

class CServerSettingsWnd : public CVKOLayoutWnd
{
    DECLARE_DYNAMIC(CServerSettingsWnd)

public:
    enum { ServerId = 1001, PortId = 1002, MaxPort = 65535 };

    CServerSettingsWnd();
    virtual ~CServerSettingsWnd();

    CEdit& GetServerField() { return m_server; }
    CEdit& GetPortField() { return m_port; }

    // The port field's text as a port: empty gives 0; FALSE for anything but digits or for
    // more than MaxPort.
    static BOOL ParsePort(const CString& text, int& nPort);

    CDelegateList m_event;   // nothing subscribes or fires it

protected:
    virtual void CreateContent(const RECT& rect);

    afx_msg void OnOK();
    DECLARE_MESSAGE_MAP()

    CEdit m_server;
    CEdit m_port;
};

class CScanPolicyWnd : public CVKOLayoutWnd
{
    DECLARE_DYNAMIC(CScanPolicyWnd)

public:
    CScanPolicyWnd();
    virtual ~CScanPolicyWnd();

    CVKOListView& GetList() { return m_list; }
    CVKOObjectList* GetChoices() const { return m_pChoices; }

protected:
    virtual void CreateContent(const RECT& rect);
    void OnChoice(CVKOObject* pRow);

    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    CVKOListView m_list;
    CVKOObjectList* m_pChoices;
};
