#pragma once
// The program's configuration in the registry profile (HKEY_CURRENT_USER, Software, Velmora,
// TarvelMobile), in three sections: "settings" (server, port, last user, saved password,
// scan mode), "credentials" (one stored credential per user for logging on offline) and
// "properties" (free name/value settings). The values live in process-wide variables.
#include "afx.h"
#include "afxcoll.h"

class CWinApp;

// The application whose registry profile holds the settings: the application object
// (AfxGetApp) unless another is set; SetSettingsApp(NULL) returns to it. With no application
// at all every value reads as its default and nothing can be written.
void SetSettingsApp(CWinApp* pApp);
CWinApp* GetSettingsApp();

// Name/value settings of the section "properties". Names are lower-cased both when set and
// when looked up, so look-ups ignore case.
class CRegistryProperties
{
public:
    CRegistryProperties();
    ~CRegistryProperties();

    // The value, or the empty text.
    CString Get(LPCTSTR pszName) const;
    // The value as a decimal integer; 0 when empty.
    int GetInt(LPCTSTR pszName) const;
    void Set(LPCTSTR pszName, LPCTSTR pszValue);
    void SetInt(LPCTSTR pszName, int nValue);
    INT_PTR GetCount() const { return m_values.GetCount(); }

    // Sets every value of "properties" that has data (the section is created when missing);
    // FALSE when the section can't be opened.
    BOOL Load();
    // Writes every pair as a string value; FALSE when any write failed.
    BOOL Save() const;

private:
    static CString KeyOf(LPCTSTR pszName);

    CMapStringToString m_values;

    CRegistryProperties(const CRegistryProperties&) = delete;
    CRegistryProperties& operator=(const CRegistryProperties&) = delete;
};

extern BOOL g_bSavePassword;
extern CString g_strServer;
extern int g_nPort;
extern int g_nScanMode;                 // 0 accept, 1 ask, 2 refuse duplicate barcodes
extern CRegistryProperties* g_pPropertyStore;
extern CString g_strUser;
extern CString g_strPassword;
// User name (exact) to stored text.
extern CMapStringToString g_storedLogons;

// A new property store ("ConnValidation" 30 unless stored), the save-password flag set, the
// values of "settings" and the stored credentials.
void LoadSettings();
// Properties, then "server", "port", "user", "pwd" (protected, or empty when the password is
// not to be saved, which also empties g_strPassword) and "scanmd". FALSE when a write failed.
BOOL SaveSettings();

// Every value of "credentials" with data, whatever its length, into g_storedLogons; FALSE,
// and the map as it was, when the section can't be opened.
BOOL LoadCredentials();
// Every entry of g_storedLogons as a string value of "credentials"; FALSE when a write failed.
BOOL SaveCredentials();
// A new stored text with a fresh salt for the user, kept in the map and saved.
BOOL StoreCredentials(LPCTSTR pszUser, LPCTSTR pszPassword);
// The user has a stored text that deciphers to its salt followed by exactly this password.
BOOL VerifyStoredCredentials(LPCTSTR pszUser, LPCTSTR pszPassword);
BOOL IsUserKnown(LPCTSTR pszUser);
CRegistryProperties* GetPropertyStore();

// The stored text of a credential: six characters of salt and the password, enciphered with
// the credential cipher, as base64. Empty when the cipher is not available.
CString MakeStoredCredential(LPCTSTR pszSalt, LPCTSTR pszPassword);
// The salt of a new credential: the tick count as "%.6d", cut to six characters.
CString MakeCredentialSalt(DWORD dwTickCount);
// Where StoreCredentials takes the tick count from: GetTickCount, unless a test steps it
// (NULL: GetTickCount again).
typedef DWORD (*CredentialTickSource)();
void SetCredentialTickSource(CredentialTickSource source);
