#pragma once
// The self-update that a log-on's update announcement starts: the update info made from the
// server's text and the hand-off of the update manager (devices/UpdateManager.h) with its
// question. The program closes when the hand-off has started.
#include "afx.h"

// Hands the server's update announcement of a log-on on: pszUpdateText is the text of the
// answer line, bMandatory is set for a mandatory update. TRUE when the update has started.
// Runs on the thread that called the log-on.
BOOL StartSelfUpdate(LPCTSTR pszUpdateText, BOOL bMandatory);

// The update manager's hand-off for the announcement, without closing anything.
BOOL RunSelfUpdate(LPCTSTR pszUpdateText, BOOL bMandatory);

// What StartSelfUpdate calls. The main controller installs one that runs RunSelfUpdate and
// closes the program when it returns TRUE; without one (SetSelfUpdateHook(NULL)) the request
// is only recorded and FALSE returned.
typedef BOOL (*SelfUpdateHook)(LPCTSTR pszUpdateText, BOOL bMandatory);
void SetSelfUpdateHook(SelfUpdateHook pHook);
// The requests that reached StartSelfUpdate so far, hook or not, and the last one's text and
// flag; FALSE when there was none since the last reset.
BOOL GetLastSelfUpdateRequest(CString& strUpdateText, BOOL& bMandatory);
int GetSelfUpdateRequestCount();
void ResetSelfUpdateRequests();

// Where the updater is fetched from: the property "DistributionServer" ("host" or
// "host:port", or a whole "http://..." address) when it is set, else the server setting's
// host, both over plain HTTP.
CString GetDistributionServer();
