/*
 * Holds an address for navigation and copies it member by member, with the copy constructor going
 * through the same Assign that callers use.
 */
#include "devices/GPSAddress.h"

IMPLEMENT_DYNAMIC(CGPSAddress, CVKOObject)

CGPSAddress::CGPSAddress() : m_dLatitude(0.0), m_dLongitude(0.0), m_bUseCoordinates(0)
{
}

CGPSAddress::CGPSAddress(const CGPSAddress& other)
    : CVKOObject(), m_dLatitude(0.0), m_dLongitude(0.0), m_bUseCoordinates(0)
{
    Assign(other);
}

CGPSAddress::~CGPSAddress()
{
}

void CGPSAddress::Assign(const CGPSAddress& other)
{
    // Returns early so that the texts list is never copied onto itself.
    if (&other == this)
        return;
    m_texts.Copy(other.m_texts);
    m_strName = other.m_strName;
    m_strStreet = other.m_strStreet;
    m_strHouseNumber = other.m_strHouseNumber;
    m_strPostalCode = other.m_strPostalCode;
    m_strCity = other.m_strCity;
    m_dLatitude = other.m_dLatitude;
    m_dLongitude = other.m_dLongitude;
    m_bUseCoordinates = other.m_bUseCoordinates;
}
