#pragma once
// The main program's side of the self-update: when the server announces a newer version at
// log-on, ask the user (a mandatory update is only confirmed), make sure the maker's
// updater is present (fetching it when it is not), write the update request "update.dat",
// copy the updater to "\Swaprunner.exe" and start it with the request's path; without an
// updater, open the update's address in the browser. The caller closes the program when
// the hand-off started.
//
// Every updater is started only after its signature has been checked as the maker's
// (CodeSignature.h): a fetched one before it takes its name, a present one before it is
// copied, and the copy at the run location while it is held for the start. A file that
// fails is deleted and the user is told.
//
// Runs on the user-interface thread (the one that ran the log-on): it shows message boxes
// and blocks while the updater downloads.
#include "afx.h"

class CUpdateInfo : public CObject
{
    DECLARE_DYNAMIC(CUpdateInfo)
public:
    enum { InstallSilent = 1, InstallInteractive = 2 };

    // Empty texts, install mode 2, not mandatory.
    CUpdateInfo();

    // The server's text: the address, ";" and a description (a ";" at the very start is
    // part of the address). An address that ends in "[S]" installs silently and loses the
    // marker.
    void Parse(LPCTSTR pszText);

    void SetUrl(LPCTSTR pszUrl) { m_strUrl = pszUrl; }
    const CString& GetUrl() const { return m_strUrl; }
    void SetAppName(LPCTSTR pszName) { m_strAppName = pszName; }
    const CString& GetAppName() const { return m_strAppName; }
    void SetReturnPath(LPCTSTR pszPath) { m_strReturnPath = pszPath; }
    const CString& GetReturnPath() const { return m_strReturnPath; }
    void SetInstallMode(int nMode) { m_nInstallMode = nMode; }
    int GetInstallMode() const { return m_nInstallMode; }
    void SetDescription(LPCTSTR pszDescription) { m_strDescription = pszDescription; }
    const CString& GetDescription() const { return m_strDescription; }
    void SetMandatory(BOOL bMandatory) { m_bMandatory = bMandatory ? 1 : 0; }
    BOOL IsMandatory() const { return m_bMandatory != 0; }

private:
    CString m_strUrl;
    CString m_strAppName;
    CString m_strReturnPath;
    int m_nInstallMode;
    CString m_strDescription;
    BYTE m_bMandatory;
};

// The update request "update.dat" in the running program's folder: UTF-16 little-endian
// without byte-order mark, four lines each ended by a line feed:
//   url=<url>  app-name=<name>  return-path=<path>  install-mode=<decimal>
// In the three texts a backslash is written "\\", a line feed "\n", a carriage return
// "\r", a tab "\t" and "#" as "\#", so that every value reads back as it was and none can
// start a key or a comment of its own.
class CUpdateDataFile
{
public:
    // Folder of the running program with its trailing "\"; empty when the module path has no
    // "\".
    static CString GetProgramFolder();
    static CString GetPath();
    // The text of the request, as written.
    static CString Format(const CUpdateInfo& info);
    // Writes the request whole (a temporary file, flushed, moved over the old one) and reads
    // it back; FALSE when it is not on disk exactly as formatted.
    static BOOL Write(const CUpdateInfo& info);
    static CString Escape(const CString& value);
};

// Opens an update's address in the browser, after the question unless it was answered.
class CUpdatePrompt
{
public:
    CUpdatePrompt();

    void SetTexts(LPCTSTR pszOptional, LPCTSTR pszMandatory);
    void SetAnswered(BOOL bAnswered) { m_bAnswered = bAnswered; }
    // TRUE when the browser was started. Only a web address (http or https, nothing in it
    // that a command line would split) is handed over.
    BOOL Ask(LPCTSTR pszText, BOOL bMandatory);

    static LPCTSTR GetBrowserPath() { return _T("\\windows\\iexplore.exe"); }

private:
    CString m_strOptional;
    CString m_strMandatory;
    BOOL m_bAnswered;
};

class CUpdateManager
{
public:
    // Loads the two questions from the string table.
    CUpdateManager();
    virtual ~CUpdateManager();

    // TRUE when the updater (or the browser) was started; the caller then closes the program.
    BOOL StartUpdate(CUpdateInfo* pInfo, BOOL bAsk);

    // The distribution server: scheme, host and port ("http://host:port"); the updater is
    // fetched from its "/dist/updater.exe".
    void SetDistributionServer(LPCTSTR pszServer) { m_strServer = pszServer; }
    const CString& GetDistributionServer() const { return m_strServer; }
    // How long a stalled updater download waits (default CHttpDownload's).
    void SetDataTimeout(DWORD dwMilliseconds) { m_dwDataTimeout = dwMilliseconds; }

    static LPCTSTR GetRunPath() { return _T("\\Swaprunner.exe"); }
    static CString GetUpdaterPath();

    // The question for an update: the mandatory or the optional text, with "(" description
    // ")" after it when there is a description.
    static CString MakeQuestion(LPCTSTR pszOptional, LPCTSTR pszMandatory, BOOL bMandatory,
                                const CString& description);
    // The platform's message box for the question: OK for a mandatory update (always
    // TRUE), Yes/No for an optional one (TRUE only for Yes).
    static BOOL AskUser(const CString& question, BOOL bMandatory, LPCTSTR pszCaption);

private:
    BOOL EnsureUpdater(const CString& updater, LPCTSTR pszCaption);
    BOOL RunUpdater(const CString& updater, const CUpdateInfo& info, LPCTSTR pszCaption);
    void Tell(UINT nTextId, LPCTSTR pszCaption);

    CString m_strOptional;
    CString m_strMandatory;
    CString m_strServer;
    DWORD m_dwDataTimeout;

    CUpdateManager(const CUpdateManager&) = delete;
    CUpdateManager& operator=(const CUpdateManager&) = delete;
};
