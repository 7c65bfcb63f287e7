#pragma once
// The invisible window through which a driver gets messages on the user-interface thread
// (the trigger's hot key, a library's read completions). The driver sees each message of
// its window once: in the message loop's pre-translation, or in the window procedure when a
// loop without pre-translation dispatched it.
#include "afxwin.h"

class CScannerMessageSink
{
public:
    // TRUE when the message was the driver's and is done with.
    virtual BOOL OnScannerWndMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~CScannerMessageSink() {}
};

class CScannerHiddenWnd : public CWnd
{
public:
    explicit CScannerHiddenWnd(CScannerMessageSink* pSink);
    virtual ~CScannerHiddenWnd();

    // Extended style 0, a class of the framework without cursor, brush or icon, style 0
    // (not visible), an empty rectangle and id 0.
    BOOL CreateHidden(LPCTSTR pszWindowName, CWnd* pParent);
    // Destroys the window when it exists.
    void DestroyHidden();

    virtual BOOL PreTranslateMessage(MSG* pMsg);

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    CScannerMessageSink* m_pSink;
};

// Creates any framework window as the scanners' hidden windows are made.
BOOL CreateHiddenScannerWindow(CWnd* pWnd, LPCTSTR pszWindowName, CWnd* pParent);
