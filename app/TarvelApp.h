#pragma once
// The application objects: CVKOApp, whose message loop releases the objects handed to the
// thread's release scope after each burst of messages, and CTarvelApp, which checks the
// device clock, sets the registry root, installs the device-backed property editors and makes
// the main controller's full-screen window.
#include "afxwin.h"
#include "app/DevicePropertyEditors.h"

class CMainController;

class CVKOApp : public CWinApp
{
public:
    CVKOApp();

    // The framework's loop with a release scope open on the thread: what a burst of messages
    // handed to it is released once the queue is empty, not after each message.
    virtual int Run();
};

class CTarvelApp : public CVKOApp
{
public:
    // Before this moment (2013-01-04 08:55:57 UTC) the device clock is wrong and the program
    // refuses to start.
    enum { EarliestClock = 1357289757 };

    CTarvelApp();

    virtual BOOL InitInstance();
    // The controller is deleted after its window: its threads are stopped and waited for
    // before the data and the queue go.
    virtual int ExitInstance();

    CMainController* GetController() const { return m_pController; }

    // The clock message for that moment, as the user sees it.
    static CString FormatClockMessage(__int64 now);

private:
    CMainController* m_pController;
    // The property rows' editors that stand on the devices (signatures, pictures, HTML, links).
    CDevicePropertyEditors m_editors;
};
