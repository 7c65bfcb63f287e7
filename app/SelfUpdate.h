#pragma once
// The self-update that a log-on's update announcement starts, as the main controller hands
// it on (SetSelfUpdateHook, ControllerMessages.h): the update info made from the server's
// text, the hand-off of the update manager (devices/UpdateManager.h) with its question.
// The controller closes the program when it returns TRUE.
#include "afx.h"

// Runs on the thread that ran the log-on.
BOOL RunSelfUpdate(LPCTSTR pszUpdateText, BOOL bMandatory);

// Where the updater is fetched from: the property "DistributionServer" ("host" or
// "host:port", or a whole "http://..." address) when it is set, else the server setting's
// host, both over plain HTTP.
CString GetDistributionServer();
