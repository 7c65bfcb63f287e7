#pragma once
// The settings' globals as a fresh program start has them, so that no test sees what an
// earlier one loaded.
#include "app/Settings.h"

inline void ResetSettingVariables()
{
    g_bSavePassword = FALSE;
    g_strServer.Empty();
    g_nPort = 0;
    g_nScanMode = 0;
    g_strUser.Empty();
    g_strPassword.Empty();
    g_storedLogons.RemoveAll();
    delete g_pPropertyStore;
    g_pPropertyStore = NULL;
}
