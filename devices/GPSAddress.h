#pragma once
// The address that the navigation hand-off works on: a name, street, house number, postal
// code and city, or a latitude and longitude, with a flag that says which of the two a
// navigator uses.
#include "afxcoll.h"
#include "foundation/VKOObject.h"

class CGPSAddress : public CVKOObject
{
    DECLARE_DYNAMIC(CGPSAddress)

public:
    CGPSAddress();
    CGPSAddress(const CGPSAddress& other);
    virtual ~CGPSAddress();

    // The texts list, every string, both coordinates and the flag.
    void Assign(const CGPSAddress& other);

    void SetName(LPCTSTR pszName) { m_strName = pszName; }
    const CString& GetName() const { return m_strName; }
    void SetStreet(LPCTSTR pszStreet) { m_strStreet = pszStreet; }
    const CString& GetStreet() const { return m_strStreet; }
    void SetHouseNumber(LPCTSTR pszNumber) { m_strHouseNumber = pszNumber; }
    const CString& GetHouseNumber() const { return m_strHouseNumber; }
    void SetPostalCode(LPCTSTR pszCode) { m_strPostalCode = pszCode; }
    const CString& GetPostalCode() const { return m_strPostalCode; }
    void SetCity(LPCTSTR pszCity) { m_strCity = pszCity; }
    const CString& GetCity() const { return m_strCity; }
    // Degrees.
    void SetLatitude(double latitude) { m_dLatitude = latitude; }
    double GetLatitude() const { return m_dLatitude; }
    void SetLongitude(double longitude) { m_dLongitude = longitude; }
    double GetLongitude() const { return m_dLongitude; }
    BOOL UsesCoordinates() const { return m_bUseCoordinates != 0; }
    void SetUsesCoordinates(BOOL bUse) { m_bUseCoordinates = bUse ? 1 : 0; }
    // Offered as choices in the address dialog's street box.
    CStringArray& GetTexts() { return m_texts; }
    const CStringArray& GetTexts() const { return m_texts; }

    // Both coordinates are non-zero.
    BOOL HasCoordinates() const { return m_dLatitude != 0.0 && m_dLongitude != 0.0; }

private:
    CGPSAddress& operator=(const CGPSAddress&) = delete;

    CStringArray m_texts;
    CString m_strName;
    CString m_strStreet;
    CString m_strHouseNumber;
    CString m_strPostalCode;
    CString m_strCity;
    double m_dLatitude;
    double m_dLongitude;
    BYTE m_bUseCoordinates;
};
