#pragma once
// A driver route (a return assignment): which packages a driver brings back on a route. The
// driver and route ids are typed on the return-assignment page, the packages scanned or
// typed on the package pages; the document "driver_route" is built when the user finishes.
// User-interface thread only.
#include "afxcoll.h"
#include "foundation/VKOObject.h"

class CPackageLine;
class CXMLElement;

class CDriverRoute : public CVKOObject
{
    DECLARE_DYNAMIC(CDriverRoute)

public:
    enum { MaxIdLength = 10 };

    // A new GUID and the current time.
    CDriverRoute();
    // Releases every line.
    virtual ~CDriverRoute();

    const CString& GetGuid() const { return m_strGuid; }
    __int64 GetTimestamp() const { return m_timestamp; }
    void SetTimestamp(__int64 timestamp) { m_timestamp = timestamp; }
    const CString& GetRouteId() const { return m_strRouteId; }
    void SetRouteId(LPCTSTR pszId) { m_strRouteId = pszId != NULL ? pszId : _T(""); }
    const CString& GetDriverId() const { return m_strDriverId; }
    void SetDriverId(LPCTSTR pszId) { m_strDriverId = pszId != NULL ? pszId : _T(""); }

    // Takes a reference and appends.
    void AddLine(CPackageLine* pLine);
    // Releases the line and takes it out; nothing when the route does not hold it.
    void RemoveLine(CPackageLine* pLine);
    int GetLineCount() const { return (int)m_lines.GetSize(); }
    CPackageLine* GetLine(int nIndex) const { return (CPackageLine*)m_lines.GetAt(nIndex); }
    const CPtrArray& GetLines() const { return m_lines; }
    void RemoveAllLines();

    // What the id keypads' mask "9999999999" lets through: up to 10 decimal digits. Empty is
    // allowed, since neither id is required; letters typed on the keypad's letter keys are not.
    static BOOL IsValidId(const CString& id);
    // Which id the mask refuses, the driver's first: 0 none, 1 the driver id, 2 the route id.
    enum { IdsValid = 0, InvalidDriverId = 1, InvalidRouteId = 2 };
    int FindInvalidId() const;

    // A new "driver_route" element that the caller deletes: "guid", "timestamp",
    // "driver_id", "route_id", then one "pl" per line in order.
    CXMLElement* ToXml() const;

private:
    CString m_strGuid;
    __int64 m_timestamp;
    CString m_strRouteId;
    CString m_strDriverId;
    CPtrArray m_lines;   // CPackageLine*, one reference each

    CDriverRoute(const CDriverRoute&) = delete;
    CDriverRoute& operator=(const CDriverRoute&) = delete;
};
