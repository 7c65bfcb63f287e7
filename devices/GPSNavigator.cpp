/*
 * Gives the defaults that a back end inherits: binding succeeds with nothing to do, while address
 * search and the busy state answer FALSE.
 */
#include "devices/GPSNavigator.h"

IMPLEMENT_DYNAMIC(CGPSNavigator, CObject)

CGPSNavigator::CGPSNavigator() : m_pOwner(NULL)
{
}

CGPSNavigator::~CGPSNavigator()
{
}

BOOL CGPSNavigator::LoadInterface()
{
    return TRUE;
}

BOOL CGPSNavigator::SupportsAddressSearch()
{
    return FALSE;
}

BOOL CGPSNavigator::FindAddresses(CGPSAddress* pAddress, CPtrArray& candidates)
{
    (void)pAddress;
    (void)candidates;
    return FALSE;
}

BOOL CGPSNavigator::IsBusy()
{
    return FALSE;
}
