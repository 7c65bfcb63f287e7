#include "foundation/ScanSource.h"

namespace
{

CScanSource* g_pActiveScanSource = NULL;

}

CScanEvent::CScanEvent(DWORD dwCookie, const CString& text, const CString& extra)
    : m_dwCookie(dwCookie), m_strText(text), m_strExtra(extra)
{
}

CScanSource* CScanSource::GetActive()
{
    return g_pActiveScanSource;
}

void CScanSource::SetActive(CScanSource* pSource)
{
    g_pActiveScanSource = pSource;
}
