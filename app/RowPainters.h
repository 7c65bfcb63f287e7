#pragma once
// The row painters of the delivery application's lists: history entries, event codes (the
// main menu), status values and locations. Each draws the content of one row of a kinetic
// list view; the base paints the row's background and sets its text colour first.
// User-interface thread only.
#include "ui/VKOItemRenderer.h"

class CImageProvider;

// A history entry: its state icon ("failed", "acked" or "sent" at 24 px), the event and
// time on the first line, the location and the number of packages on the second.
class CHistoryRenderer : public CVKOItemRenderer
{
public:
    // The provider is not owned and must outlive the renderer.
    explicit CHistoryRenderer(CImageProvider* pImages);

    virtual void DrawContent(CDC* pDC, CCountedPtr row);

    // The name of the state icon of an entry.
    static LPCTSTR GetStateImageName(BOOL bAcked, BOOL bFailed);

private:
    CImageProvider* m_pImages;
};

// An event code: its icon at the top-left corner, magenta transparent, then its name.
class CEventCodeRenderer : public CVKOItemRenderer
{
public:
    virtual void DrawContent(CDC* pDC, CCountedPtr row);
};

// A status value: its text; a selected row's in the highlight-text colour.
class CEventFieldValueRenderer : public CVKOItemRenderer
{
public:
    virtual void DrawContent(CDC* pDC, CCountedPtr row);
};

// A location: its name.
class CLocationRenderer : public CVKOItemRenderer
{
public:
    virtual void DrawContent(CDC* pDC, CCountedPtr row);
};

// A counted article: its name and, when its count is above 0, the count in a white box at
// the right.
class CArticleRenderer : public CVKOItemRenderer
{
public:
    virtual void DrawContent(CDC* pDC, CCountedPtr row);
};
