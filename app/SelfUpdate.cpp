#include "app/SelfUpdate.h"
#include "app/Settings.h"
#include "devices/UpdateManager.h"

CString GetDistributionServer()
{
    CString server;
    CRegistryProperties* pProperties = GetPropertyStore();
    if (pProperties != NULL)
        server = pProperties->Get(_T("DistributionServer"));
    if (server.IsEmpty())
        server = g_strServer;
    server.Trim();
    if (server.IsEmpty())
        return server;
    CString lower(server);
    lower.MakeLower();
    if (lower.Find(_T("http://")) != 0 && lower.Find(_T("https://")) != 0)
        server = _T("http://") + server;
    return server;
}

BOOL RunSelfUpdate(LPCTSTR pszUpdateText, BOOL bMandatory)
{
    CUpdateInfo info;
    info.Parse(pszUpdateText != NULL ? pszUpdateText : _T(""));
    info.SetMandatory(bMandatory);
    info.SetAppName(_T("TarvelMobile"));
    CUpdateManager manager;
    manager.SetDistributionServer(GetDistributionServer());
    return manager.StartUpdate(&info, TRUE);
}
