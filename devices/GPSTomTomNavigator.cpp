#include "devices/GPSTomTomNavigator.h"
#include "devices/SignedLibrary.h"
#include "ceregistry.h"

CGPSTomTomNavigator::CGPSTomTomNavigator() : m_hModule(NULL), m_bResolved(0)
{
    ZeroMemory(&m_entries, sizeof(m_entries));
}

CGPSTomTomNavigator::~CGPSTomTomNavigator()
{
    if (m_hModule != NULL)
        FreeLibrary(m_hModule);
}

BOOL CGPSTomTomNavigator::IsInstalled()
{
    static const LPCWSTR keys[] = { L"\\Software\\Apps\\TomTom Navigator",
                                    L"\\Software\\Apps\\TomTom Navigator 6 by kelvaro" };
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
    if (m_hModule != NULL)
        return TRUE;
    const CLibraryEntry table[] = {
        { "NavigateToCoordinate", (void**)&m_entries.pNavigateToCoordinate },
        { "NavigateToAddress", (void**)&m_entries.pNavigateToAddress },
        { "ShowCoordinateOnMap", (void**)&m_entries.pShowCoordinateOnMap },
        { "ShowAddressOnMap", (void**)&m_entries.pShowAddressOnMap },
        { "CancelNavigation", (void**)&m_entries.pCancelNavigation },
        { "GetCurrentPos", (void**)&m_entries.pGetCurrentPos },
    };
    m_hModule = LoadSignedLibrary(GetBridgeDllName(), table, _countof(table));
    return m_hModule != NULL;
}

BOOL CGPSTomTomNavigator::Resolve()
{
    if (m_bResolved)
        return TRUE;
    if (!IsInstalled() || !LoadInterface())
        return FALSE;
    m_bResolved = 1;
    return TRUE;
}

BOOL CGPSTomTomNavigator::GetCurrentPos(double* pLatitude, double* pLongitude, double* pHeading, double* pSpeed)
{
    if (pLatitude == NULL || pLongitude == NULL || pHeading == NULL || pSpeed == NULL || !Resolve())
        return FALSE;
    return m_entries.pGetCurrentPos(pLatitude, pLongitude, pHeading, pSpeed) != 0;
}
