/*
 * Keeps the ids and package lines of one route and turns them into an XML tree. The route holds
 * one reference per entry of m_lines, taken in AddLine and given back by RemoveLine,
 * RemoveAllLines or the destructor. The setters store ids unchecked and ToXml writes them as they
 * stand, so a caller that needs valid ids asks FindInvalidId first.
 */
#include "app/DriverRoute.h"
#include "app/PackageHeader.h"
#include "messaging/GuidText.h"
#include "messaging/XMLElement.h"

#include <time.h>

IMPLEMENT_DYNAMIC(CDriverRoute, CVKOObject)

CDriverRoute::CDriverRoute()
    : m_timestamp((__int64)_time64(NULL))
{
    NewGuidText(m_strGuid);
}

CDriverRoute::~CDriverRoute()
{
    RemoveAllLines();
}

void CDriverRoute::AddLine(CPackageLine* pLine)
{
    if (pLine == NULL)
        return;
    pLine->AddRef();
    m_lines.Add(pLine);
}

void CDriverRoute::RemoveLine(CPackageLine* pLine)
{
    for (INT_PTR i = 0; i < m_lines.GetSize(); i++)
    {
        if (m_lines.GetAt(i) == pLine)
        {
            // Taken out of the array before the release, which may delete the line. Of a line
            // added twice only the first entry goes.
            m_lines.RemoveAt(i);
            pLine->Release();
            return;
        }
    }
}

void CDriverRoute::RemoveAllLines()
{
    for (INT_PTR i = 0; i < m_lines.GetSize(); i++)
        ((CPackageLine*)m_lines.GetAt(i))->Release();
    m_lines.RemoveAll();
}

BOOL CDriverRoute::IsValidId(const CString& id)
{
    // Eleven digits fail here, while an empty id skips the loop and passes.
    if (id.GetLength() > MaxIdLength)
        return FALSE;
    for (int i = 0; i < id.GetLength(); i++)
    {
        TCHAR ch = id[i];
        if (ch < _T('0') || ch > _T('9'))
            return FALSE;
    }
    return TRUE;
}

int CDriverRoute::FindInvalidId() const
{
    if (!IsValidId(m_strDriverId))
        return InvalidDriverId;
    if (!IsValidId(m_strRouteId))
        return InvalidRouteId;
    return IdsValid;
}

CXMLElement* CDriverRoute::ToXml() const
{
    CXMLElement* pElement = new CXMLElement(_T("driver_route"), FALSE);
    pElement->AddAttribute(_T("guid"), m_strGuid);
    pElement->AddAttributeInt64(_T("timestamp"), m_timestamp);
    pElement->AddAttribute(_T("driver_id"), m_strDriverId);
    pElement->AddAttribute(_T("route_id"), m_strRouteId);
    for (INT_PTR i = 0; i < m_lines.GetSize(); i++)
        pElement->AddChild(((const CPackageLine*)m_lines.GetAt(i))->ToXml());
    return pElement;
}
