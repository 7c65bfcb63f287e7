/*
 * Holds the record of a list row, the counted pointer that shares it, and the default painter for
 * it. A record keeps a reference on its model object, and the last CCountedPtr to go deletes the
 * record and so gives that reference back. DrawItem paints the themed background and frame, sets
 * the text colour and hands over to the virtual DrawContent, which lets list objects paint
 * themselves.
 */
#include "ui/VKOItemRenderer.h"
#include "ui/VKOListObject.h"
#include "ui/StyleManager.h"
#include "ui/Dpi.h"
#include "afxwin.h"

CVKOListItem::CVKOListItem()
    : m_bSelected(FALSE), m_nShade(1), m_pObject(NULL)
{
    SetRectEmpty(&m_rect);
    SetRectEmpty(&m_rcAction);
}

CVKOListItem::CVKOListItem(CVKOObject* pObject)
    : m_bSelected(FALSE), m_nShade(1), m_pObject(NULL)
{
    SetRectEmpty(&m_rect);
    SetRectEmpty(&m_rcAction);
    SetObject(pObject);
}

CVKOListItem::~CVKOListItem()
{
    SetObject(NULL);
}

void CVKOListItem::SetObject(CVKOObject* pObject)
{
    // The new reference is taken before the old one is released, so setting the same object again
    // can't drop its last reference.
    if (pObject != NULL)
        pObject->AddRef();
    CVKOObject* pOld = m_pObject;
    m_pObject = pObject;
    if (pOld != NULL)
        pOld->Release();
}

CCountedPtr::CCountedPtr()
    : m_pItem(NULL), m_pnCount(new LONG(1))
{
}

// Starts a count of its own, so a record is wrapped once and then shared by copying the pointer; a
// second wrap would delete it twice.
CCountedPtr::CCountedPtr(CVKOListItem* pItem)
    : m_pItem(pItem), m_pnCount(new LONG(1))
{
}

CCountedPtr::CCountedPtr(const CCountedPtr& other)
    : m_pItem(other.m_pItem), m_pnCount(other.m_pnCount)
{
    ++*m_pnCount;
}

CCountedPtr& CCountedPtr::operator=(const CCountedPtr& other)
{
    // Equal count pointers mean the same record, which also covers self-assignment.
    if (m_pnCount != other.m_pnCount)
    {
        ++*other.m_pnCount;
        Drop();
        m_pItem = other.m_pItem;
        m_pnCount = other.m_pnCount;
    }
    return *this;
}

CCountedPtr::~CCountedPtr()
{
    Drop();
}

void CCountedPtr::Drop()
{
    if (--*m_pnCount == 0)
    {
        delete m_pItem;
        delete m_pnCount;
    }
    // The pointer has no count now, so the caller must assign a new one or be the destructor.
    m_pItem = NULL;
    m_pnCount = NULL;
}

void GetListRowStyle(BOOL bSelected, DWORD nShade, int& nState, int& nVariant)
{
    // Selection overrides the shade: a selected plain row gets the pressed state with variant 0,
    // not 1.
    if (bSelected)
    {
        nState = STYLE_STATE_PRESSED;
        nVariant = 0;
    }
    else
    {
        nState = STYLE_STATE_NORMAL;
        nVariant = nShade != 0 ? 0 : 1;
    }
}

CVKOItemRenderer::CVKOItemRenderer()
{
}

CVKOItemRenderer::~CVKOItemRenderer()
{
}

void CVKOItemRenderer::AfterRow(CDC* pDC, int x1, int y1, int x2, int y2)
{
    (void)pDC;
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
}

void CVKOItemRenderer::DrawItem(CDC* pDC, CCountedPtr row)
{
    if (pDC == NULL || row.IsNull())
        return;
    int nState, nVariant;
    GetListRowStyle(row->m_bSelected, row->m_nShade, nState, nVariant);
    CStyleManager* pStyles = CStyleManager::GetInstance();
    const CThemeStyle* pStyle = pStyles->GetStyle(nState, STYLE_KIND_LIST_ROW, nVariant);
    pStyles->DrawBackground(pDC, row->m_rect, pStyle, nState, STYLE_KIND_LIST_ROW, nVariant);
    pStyles->DrawFrame(pDC, row->m_rect, pStyle, nState, STYLE_KIND_LIST_ROW, nVariant);
    pStyles->ApplyTextColor(pDC, row->m_rect, pStyle, nState, STYLE_KIND_LIST_ROW, nVariant);
    // Keeps the text drawn next from painting boxes over the styled background.
    pDC->SetBkMode(TRANSPARENT);
    DrawContent(pDC, row);
}

void CVKOItemRenderer::DrawContent(CDC* pDC, CCountedPtr row)
{
    CVKOObject* pObject = row.GetObject();
    if (pDC == NULL || pObject == NULL)
        return;
    // The checked cast reaches the painter base inside the object; Draw is virtual, so a row
    // class's own drawing runs.
    if (pObject->IsKindOf(RUNTIME_CLASS(CVKOListObject)))
    {
        ((CVKOListObject*)pObject)->GetItemPainter()->Draw(pDC, row->m_rect, row->m_bSelected);
        return;
    }
    CRect text(row->m_rect);
    text.left += ScaleX(2);
    CString caption = pObject->GetText();
    pDC->DrawText(caption, &text, DT_VCENTER);
}
