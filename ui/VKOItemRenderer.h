#pragma once
// The rows of the kinetic list view as its renderers see them: CVKOListItem, the state of
// one row, shared through CCountedPtr; and CVKOItemRenderer, the default row painter, from
// which the pages' painters derive (they override DrawContent alone). User-interface thread
// only.
#include "afx.h"
#include "foundation/VKOObject.h"

class CDC;

// One row: the model's object (one reference held), where the row lies, the zone a renderer
// marked as its action zone, and how it is to be drawn.
class CVKOListItem
{
public:
    CVKOListItem();
    explicit CVKOListItem(CVKOObject* pObject);
    ~CVKOListItem();

    CVKOObject* GetObject() const { return m_pObject; }
    // Takes a reference on the new object and releases the old one.
    void SetObject(CVKOObject* pObject);

    RECT m_rect;          // while a renderer draws: (0, 0, row width, row height)
    RECT m_rcAction;      // empty until a renderer sets it, in the coordinates it draws in
    BYTE m_bSelected;
    DWORD m_nShade;       // 1 for shaded rows, 0 for the plain ones between them

private:
    CVKOListItem(const CVKOListItem&) = delete;
    CVKOListItem& operator=(const CVKOListItem&) = delete;

    CVKOObject* m_pObject;
};

// A shared pointer to a row record: the record goes (and releases its object) with the last
// copy. A pointer holding NULL means that there is no row.
class CCountedPtr
{
public:
    CCountedPtr();
    // Takes ownership of pItem (which may be NULL).
    explicit CCountedPtr(CVKOListItem* pItem);
    CCountedPtr(const CCountedPtr& other);
    CCountedPtr& operator=(const CCountedPtr& other);
    ~CCountedPtr();

    CVKOListItem* Get() const { return m_pItem; }
    CVKOListItem* operator->() const { return m_pItem; }
    BOOL IsNull() const { return m_pItem == NULL; }
    // The row's object, or NULL for no row.
    CVKOObject* GetObject() const { return m_pItem != NULL ? m_pItem->GetObject() : NULL; }
    LONG GetUseCount() const { return m_pnCount != NULL ? *m_pnCount : 0; }

private:
    void Drop();

    CVKOListItem* m_pItem;
    LONG* m_pnCount;
};

class CVKOItemRenderer : public CVKOObject
{
public:
    CVKOItemRenderer();
    virtual ~CVKOItemRenderer();

    // After each row: x1 0, y1 the row's last pixel line, x2 the row width, y2 the lower
    // edge of the next row. Nothing by default.
    virtual void AfterRow(CDC* pDC, int x1, int y1, int x2, int y2);
    // Background, frame and text colour of the list-row style, then DrawContent.
    virtual void DrawItem(CDC* pDC, CCountedPtr row);
    // A list object draws itself; any other object's text is drawn inset ScaleX(2).
    virtual void DrawContent(CDC* pDC, CCountedPtr row);
};

// The style variant and state of a kinetic list row: selected rows are pressed; shaded
// rows take variant 0, the plain rows between them variant 1.
void GetListRowStyle(BOOL bSelected, DWORD nShade, int& nState, int& nVariant);
