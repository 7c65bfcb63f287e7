#pragma once
// The wait cursor while the user-interface thread works on something the user waits for.
#include <windows.h>

class CWaitCursorScope
{
public:
    CWaitCursorScope() : m_hOld(NULL), m_bShown(FALSE) { Show(); }
    ~CWaitCursorScope() { Hide(); }

    void Show()
    {
        if (m_bShown)
            return;
        m_hOld = SetCursor(LoadCursor(NULL, IDC_WAIT));
        m_bShown = TRUE;
    }
    // Back to the cursor before, while a dialog asks the user.
    void Hide()
    {
        if (!m_bShown)
            return;
        SetCursor(m_hOld);
        m_bShown = FALSE;
    }

private:
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

    HCURSOR m_hOld;
    BOOL m_bShown;
};
