#pragma once
// The page of labelled rows: a page with a row layout that it runs whenever its size, its
// soft-key bar or the input panel changes. Derived pages call CreateContent first, then make
// their controls and add them as rows.
#include "ui/VKOWnd.h"

class CVKOFormLayout;

class CVKOLayoutWnd : public CVKOWnd
{
    DECLARE_DYNAMIC(CVKOLayoutWnd)

public:
    CVKOLayoutWnd();
    virtual ~CVKOLayoutWnd();

    CVKOFormLayout* GetLayout() const { return m_pLayout; }

    // The header at the top at its own height, the rows below it and above the soft-key bar
    // and the input panel.
    virtual void RecalcLayout();

protected:
    // Makes the header's window when the page has a header without one.
    virtual void CreateContent(const RECT& rect);

    CVKOFormLayout* m_pLayout;
};
