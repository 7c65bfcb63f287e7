/*
 * Passes addresses to the TomTom bridge library and reads the navigator's position from it. Every
 * call that needs the bridge first goes through Resolve, which checks the registry, loads the
 * signed library and fills the table of entry points once. After that the calls go straight
 * through the table, and the bridge's answer becomes the result.
 */
#include "devices/GPSTomTomNavigator.h"
#include "devices/SignedLibrary.h"
#include "ceregistry.h"

// The pointers in m_entries may be called only once m_bResolved is set, and only while m_library
// keeps the library loaded.
CGPSTomTomNavigator::CGPSTomTomNavigator() : m_bResolved(0)
{
    ZeroMemory(&m_entries, sizeof(m_entries));
}

CGPSTomTomNavigator::~CGPSTomTomNavigator()
{
}

BOOL CGPSTomTomNavigator::IsInstalled()
{
    static const LPCWSTR keys[] = { L"\\Software\\Apps\\TomTom Navigator",
                                    L"\\Software\\Apps\\TomTom Navigator 6 by kelvaro" };
    // One key that opens is enough; its values are not read.
    for (LPCWSTR pszKey : keys)
    {
        HKEY hKey = NULL;
        if (CeRegOpenMachineKey(pszKey, KEY_READ, &hKey) == ERROR_SUCCESS)
        {
            RegCloseKey(hKey);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CGPSTomTomNavigator::LoadInterface()
{
    static const CLibraryEntry kEntries[] = {
        LIBRARY_ENTRY(Entries, pNavigateToCoordinate, "NavigateToCoordinate"),
        LIBRARY_ENTRY(Entries, pNavigateToAddress, "NavigateToAddress"),
        LIBRARY_ENTRY(Entries, pShowCoordinateOnMap, "ShowCoordinateOnMap"),
        LIBRARY_ENTRY(Entries, pShowAddressOnMap, "ShowAddressOnMap"),
        LIBRARY_ENTRY(Entries, pCancelNavigation, "CancelNavigation"),
        LIBRARY_ENTRY(Entries, pGetCurrentPos, "GetCurrentPos"),
    };
    return LoadSignedLibrary(m_library, GetBridgeDllName(), kEntries, &m_entries);
}

// Only success is remembered. After a failure the next call tries again, so a navigator installed
// in the meantime is found.
BOOL CGPSTomTomNavigator::Resolve()
{
    if (m_bResolved)
        return TRUE;
    // The registry is asked first, so no library is loaded on a device without the navigator.
    if (!IsInstalled() || !LoadInterface())
        return FALSE;
    m_bResolved = 1;
    return TRUE;
}

BOOL CGPSTomTomNavigator::GetCurrentPos(double* pLatitude, double* pLongitude, double* pHeading, double* pSpeed)
{
    // The pointers are checked before Resolve, so a bad call does not load the library.
    if (pLatitude == NULL || pLongitude == NULL || pHeading == NULL || pSpeed == NULL || !Resolve())
        return FALSE;
    return m_entries.pGetCurrentPos(pLatitude, pLongitude, pHeading, pSpeed) != 0;
}

BOOL CGPSTomTomNavigator::NavigateTo(CGPSAddress* pAddress)
{
    if (pAddress == NULL || !Resolve())
        return FALSE;
    if (pAddress->UsesCoordinates())
        return m_entries.pNavigateToCoordinate(pAddress->GetName(), pAddress->GetLatitude(),
                                               pAddress->GetLongitude()) != 0;
    // Four of the five arguments after the name are plain texts alike, so the compiler would not
    // notice a swapped order.
    return m_entries.pNavigateToAddress(pAddress->GetName(), pAddress->GetStreet(), pAddress->GetHouseNumber(),
                                        pAddress->GetPostalCode(), pAddress->GetCity()) != 0;
}

BOOL CGPSTomTomNavigator::ShowOnMap(CGPSAddress* pAddress)
{
    if (pAddress == NULL || !Resolve())
        return FALSE;
    if (pAddress->UsesCoordinates())
        return m_entries.pShowCoordinateOnMap(pAddress->GetName(), pAddress->GetLatitude(),
                                              pAddress->GetLongitude()) != 0;
    return m_entries.pShowAddressOnMap(pAddress->GetName(), pAddress->GetStreet(), pAddress->GetHouseNumber(),
                                       pAddress->GetPostalCode(), pAddress->GetCity()) != 0;
}

BOOL CGPSTomTomNavigator::CancelNavigation()
{
    // May load the library just to cancel, when no earlier call has done so.
    if (!Resolve())
        return FALSE;
    return m_entries.pCancelNavigation() != 0;
}
