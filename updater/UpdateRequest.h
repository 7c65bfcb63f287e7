#pragma once
// The update request "update.dat" that the main program writes into its own folder before
// it starts the updater: UTF-16 little-endian, lines of key "=" value ended by a line feed
// (url, app-name, return-path, install-mode). The reader undoes exactly the writer's
// escapes ("\\", "\n", "\r", "\t", "\#"), ignores carriage returns and "#" comments, and
// compares keys without case.
#include "afx.h"

class CUpdateRequest
{
public:
    enum
    {
        InstallQuiet = 0,        // download and install without any window
        InstallSilent = 1,       // the installer runs silently under the updater's progress display
        InstallInteractive = 2   // the installer shows its own screens
    };

    CUpdateRequest();

    void SetUrl(LPCTSTR pszUrl) { m_strUrl = pszUrl; }
    const CString& GetUrl() const { return m_strUrl; }
    void SetAppName(LPCTSTR pszName) { m_strAppName = pszName; }
    const CString& GetAppName() const { return m_strAppName; }
    void SetReturnPath(LPCTSTR pszPath) { m_strReturnPath = pszPath; }
    const CString& GetReturnPath() const { return m_strReturnPath; }
    void SetInstallMode(int nMode) { m_nInstallMode = nMode; }
    int GetInstallMode() const { return m_nInstallMode; }

private:
    CString m_strUrl;
    CString m_strAppName;
    CString m_strReturnPath;
    int m_nInstallMode;
};

// Reads the request at pszPath into a new request held by pHolder (an earlier one there is
// deleted first). NULL, with pHolder empty, when the path is empty, the file cannot be
// opened or read, or a key or value is longer than any request has a use for.
CUpdateRequest* ReadUpdateRequest(CUpdateRequest*& pHolder, LPCTSTR pszPath);
// Sets the value of a known key; other keys are ignored.
void SetUpdateRequestValue(CUpdateRequest* pRequest, const CString& key, const CString& value);

// The main program that the updater starts again: TarvelMobile.exe in the folder of the
// request, which is the main program's own folder. Never a path read from the request, which
// anyone who can write that file could name. Empty when the request path names no folder.
CString GetInstalledProgramPath(LPCTSTR pszRequestPath);
