/*
 * Keeps the settings, the properties and the stored logons in globals and moves them between
 * memory and three registry sections. LoadSettings fills the property store, then the plain
 * settings, then the logons; SaveSettings writes the first two, while StoreCredentials has the
 * logons written through SaveCredentials. Passwords are enciphered before they are written.
 * Registry access goes through the application object from GetSettingsApp, so SetSettingsApp must
 * be called before loading if it is to be any other than the one AfxGetApp gives.
 */
#include "app/Settings.h"
#include "app/UserData.h"
#include "afxwin.h"
#include "messaging/BuildSettings.h"
#include "messaging/PasswordCipher.h"
#include <algorithm>
#include <string>

BOOL g_bSavePassword = FALSE;
CString g_strServer;
int g_nPort = 0;
int g_nScanMode = 0;
CRegistryProperties* g_pPropertyStore = NULL;
CString g_strUser;
CString g_strPassword;
CMapStringToString g_storedLogons;

namespace
{

const TCHAR kSettings[] = _T("settings");
const TCHAR kCredentials[] = _T("credentials");
const TCHAR kProperties[] = _T("properties");

const TCHAR kServer[] = _T("server");
const TCHAR kPort[] = _T("port");
const TCHAR kUser[] = _T("user");
const TCHAR kPassword[] = _T("pwd");
// 1 while "pwd" holds the password enciphered; older installations kept it in plain text
// and have no such value.
const TCHAR kPasswordProtected[] = _T("pwd_protected");
const TCHAR kScanMode[] = _T("scanmd");

const TCHAR kConnValidation[] = _T("ConnValidation");

CWinApp* g_pSettingsApp = NULL;

// Registry data as the program reads it: string values as their text up to the first zero,
// numbers as decimal text. FALSE for other kinds of value.
BOOL DataToText(DWORD dwType, const BYTE* pData, DWORD cbData, CString& text)
{
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ || dwType == REG_MULTI_SZ)
    {
        // The data need not end in a zero, so cbData bounds the loop, and an odd last byte falls
        // away: 7 bytes give at most 3 characters. Of a multi-string only the first is read.
        const WCHAR* pChars = (const WCHAR*)pData;
        DWORD cch = cbData / sizeof(WCHAR);
        DWORD n = 0;
        while (n < cch && pChars[n] != 0)
            n++;
        text.SetString(pChars, (int)n);
        return TRUE;
    }
    // The size is tested as well, since the registry keeps whatever length was written under the
    // type. The number is read as signed: 0xFFFFFFFF becomes "-1".
    if (dwType == REG_DWORD && cbData == sizeof(DWORD))
    {
        DWORD dw;
        memcpy(&dw, pData, sizeof(dw));
        text.Format(_T("%d"), (int)dw);
        return TRUE;
    }
    return FALSE;
}

// Every value of the section that has text, as name, text, name, text ... whatever the
// lengths of names and data. FALSE when the section can't be opened.
BOOL ReadSectionTexts(LPCTSTR pszSection, CStringArray& pairs)
{
    CWinApp* pApp = GetSettingsApp();
    // GetSectionKey hands over an open key, which has to be closed on every way out below.
    HKEY hKey = pApp != NULL ? pApp->GetSectionKey(pszSection) : NULL;
    if (hKey == NULL)
        return FALSE;
    DWORD cchMaxName = 0, cbMaxData = 0;
    if (RegQueryInfoKey(hKey, NULL, NULL, NULL, NULL, NULL, NULL, NULL, &cchMaxName, &cbMaxData,
                        NULL, NULL) != ERROR_SUCCESS)
    {
        RegCloseKey(hKey);
        return FALSE;
    }
    // The longest name is reported without its terminating zero, hence the 1 more. The extra two
    // bytes keep the data buffer from having no size when the section holds no data.
    std::wstring name(cchMaxName + 1, L'\0');
    std::basic_string<BYTE> data(cbMaxData + sizeof(WCHAR), 0);
    for (DWORD dwIndex = 0;;)
    {
        // RegEnumValue overwrites both sizes with what it read, so they are set back to the full
        // buffers on each round.
        DWORD cchName = (DWORD)name.size();
        DWORD cbData = (DWORD)data.size();
        DWORD dwType = 0;
        LONG lResult = RegEnumValue(hKey, dwIndex, &name[0], &cchName, NULL, &dwType, &data[0], &cbData);
        if (lResult == ERROR_NO_MORE_ITEMS)
            break;
        if (lResult == ERROR_MORE_DATA)
        {
            // The value grew since the sizes were asked; ask again and read it once more.
            if (RegQueryInfoKey(hKey, NULL, NULL, NULL, NULL, NULL, NULL, NULL, &cchMaxName, &cbMaxData,
                                NULL, NULL) != ERROR_SUCCESS)
                break;
            if (cchMaxName + 1 <= name.size() && cbMaxData + sizeof(WCHAR) <= data.size())
            {
                dwIndex++;      // cannot be read: skip it rather than loop
                continue;
            }
            name.resize(std::max<size_t>(name.size(), cchMaxName + 1));
            data.resize(std::max<size_t>(data.size(), cbMaxData + sizeof(WCHAR)));
            // dwIndex stays the same, so the next round reads this value again with the larger
            // buffers.
            continue;
        }
        if (lResult != ERROR_SUCCESS)
            break;
        CString text;
        // Empty values are left out, so a default set before loading survives an empty registry
        // value.
        if (DataToText(dwType, data.data(), cbData, text) && !text.IsEmpty())
        {
            pairs.Add(CString(name.c_str(), (int)cchName));
            pairs.Add(text);
        }
        dwIndex++;
    }
    // For the credentials section the buffer has held stored logons, so it is zeroed before it is
    // freed.
    SecureZeroMemory(&data[0], data.size());
    RegCloseKey(hKey);
    return TRUE;
}

void WipeText(CString& text)
{
    if (!text.IsEmpty())
    {
        // A buffer shared with other strings is split off by GetBuffer, so the zeros reach this
        // CString alone and its copies keep their text.
        int n = text.GetLength();
        LPWSTR p = text.GetBuffer(n);
        SecureZeroMemory(p, n * sizeof(WCHAR));
        text.ReleaseBuffer(0);
    }
}

BOOL ProtectPassword(LPCTSTR pszPassword, CString& protectedText)
{
    CPasswordCipher cipher(GetCredentialPassPhrase());
    return cipher.IsReady() && cipher.Encrypt(pszPassword, protectedText);
}

BOOL UnprotectPassword(LPCTSTR pszProtected, CString& password)
{
    CPasswordCipher cipher(GetCredentialPassPhrase());
    return cipher.IsReady() && cipher.Decrypt(pszProtected, password);
}

} // namespace

// ---------------------------------------------------------------------------------------

void SetSettingsApp(CWinApp* pApp)
{
    g_pSettingsApp = pApp;
}

CWinApp* GetSettingsApp()
{
    return g_pSettingsApp != NULL ? g_pSettingsApp : AfxGetApp();
}

// ---------------------------------------------------------------------------------------

CRegistryProperties::CRegistryProperties()
{
    m_values.InitHashTable(17);
}

CRegistryProperties::~CRegistryProperties()
{
}

CString CRegistryProperties::KeyOf(LPCTSTR pszName)
{
    // Names are compared in lower case, so "ConnValidation" and "connvalidation" are one property.
    // Save writes the lower-case form, which still hits the same registry value, as value names
    // there ignore case.
    CString key = pszName;
    key.MakeLower();
    return key;
}

CString CRegistryProperties::Get(LPCTSTR pszName) const
{
    CString value;
    m_values.Lookup(KeyOf(pszName), value);
    return value;
}

int CRegistryProperties::GetInt(LPCTSTR pszName) const
{
    return ReadDecimalInt(Get(pszName));
}

void CRegistryProperties::Set(LPCTSTR pszName, LPCTSTR pszValue)
{
    m_values.SetAt(KeyOf(pszName), pszValue != NULL ? pszValue : _T(""));
}

void CRegistryProperties::SetInt(LPCTSTR pszName, int nValue)
{
    CString text;
    text.Format(_T("%d"), nValue);
    Set(pszName, text);
}

BOOL CRegistryProperties::Load()
{
    CStringArray pairs;
    if (!ReadSectionTexts(kProperties, pairs))
        return FALSE;
    // Adds to what the store holds: a registry value replaces the one in memory, and names without
    // one in the registry stay.
    for (INT_PTR i = 0; i + 1 < pairs.GetSize(); i += 2)
        Set(pairs[i], pairs[i + 1]);
    return TRUE;
}

BOOL CRegistryProperties::Save() const
{
    BOOL bOk = TRUE;
    CWinApp* pApp = GetSettingsApp();
    if (pApp == NULL)
        return FALSE;
    POSITION pos = m_values.GetStartPosition();
    while (pos != NULL)
    {
        CString name, value;
        m_values.GetNextAssoc(pos, name, value);
        // A failed write is remembered, but the remaining values are still tried.
        if (!pApp->WriteProfileString(kProperties, name, value))
            bOk = FALSE;
    }
    return bOk;
}

// ---------------------------------------------------------------------------------------

namespace
{

void ReadSettings(CWinApp* pApp)
{
    // The global is its own default here and in the reads like it, so a value missing from the
    // registry leaves it as it was.
    g_strServer = pApp->GetProfileString(kSettings, kServer, g_strServer);
    g_nPort = pApp->GetProfileInt(kSettings, kPort, g_nPort);
    g_strUser = pApp->GetProfileString(kSettings, kUser, g_strUser);
    if (pApp->GetProfileInt(kSettings, kPasswordProtected, 0) == 1)
    {
        CString stored = pApp->GetProfileString(kSettings, kPassword, _T(""));
        CString password;
        // A text that can't be deciphered gives an empty password, not the enciphered text.
        if (!stored.IsEmpty() && !UnprotectPassword(stored, password))
            password.Empty();
        WipeText(g_strPassword);
        g_strPassword = password;
        WipeText(password);
    }
    else
    {
        // As older installations kept it; the next SaveSettings protects it.
        g_strPassword = pApp->GetProfileString(kSettings, kPassword, g_strPassword);
    }
    g_nScanMode = pApp->GetProfileInt(kSettings, kScanMode, g_nScanMode);
}

} // namespace

void LoadSettings()
{
    // Pointers got earlier from GetPropertyStore are invalid from here on.
    delete g_pPropertyStore;
    g_pPropertyStore = new CRegistryProperties;
    g_bSavePassword = TRUE;
    // Set before Load, so that a value in the registry wins over the 30.
    g_pPropertyStore->SetInt(kConnValidation, 30);
    g_pPropertyStore->Load();

    CWinApp* pApp = GetSettingsApp();
    if (pApp != NULL)
        ReadSettings(pApp);
    LoadCredentials();
}

BOOL SaveSettings()
{
    BOOL bOk = TRUE;
    if (g_pPropertyStore != NULL && !g_pPropertyStore->Save())
        bOk = FALSE;
    CWinApp* pApp = GetSettingsApp();
    if (pApp == NULL)
        return FALSE;
    // &= has no short circuit, so each write is tried even after an earlier one failed.
    bOk &= pApp->WriteProfileString(kSettings, kServer, g_strServer);
    bOk &= pApp->WriteProfileInt(kSettings, kPort, g_nPort);
    bOk &= pApp->WriteProfileString(kSettings, kUser, g_strUser);

    CString stored;
    if (g_bSavePassword && !g_strPassword.IsEmpty())
    {
        if (!ProtectPassword(g_strPassword, stored))
        {
            // Never fall back to the plain password: an empty one is asked for again.
            stored.Empty();
            bOk = FALSE;
        }
    }
    // With saving switched off the password is cleared in the running program too, not only in the
    // registry.
    if (!g_bSavePassword)
        WipeText(g_strPassword);
    // Cleared: the empty text goes before the marker; set: the marker goes first. A failure
    // half-way thus never has a protected text read back as a plain password.
    if (stored.IsEmpty())
    {
        bOk &= pApp->WriteProfileString(kSettings, kPassword, _T(""));
        bOk &= pApp->WriteProfileInt(kSettings, kPasswordProtected, 1);
    }
    else
    {
        bOk &= pApp->WriteProfileInt(kSettings, kPasswordProtected, 1);
        bOk &= pApp->WriteProfileString(kSettings, kPassword, stored);
    }
    bOk &= pApp->WriteProfileInt(kSettings, kScanMode, g_nScanMode);
    return bOk;
}

BOOL LoadCredentials()
{
    CStringArray pairs;
    if (!ReadSectionTexts(kCredentials, pairs))
        return FALSE;
    for (INT_PTR i = 0; i + 1 < pairs.GetSize(); i += 2)
        g_storedLogons.SetAt(pairs[i], pairs[i + 1]);
    return TRUE;
}

BOOL SaveCredentials()
{
    BOOL bOk = TRUE;
    CWinApp* pApp = GetSettingsApp();
    if (pApp == NULL)
        return FALSE;
    POSITION pos = g_storedLogons.GetStartPosition();
    while (pos != NULL)
    {
        CString user, stored;
        g_storedLogons.GetNextAssoc(pos, user, stored);
        if (!pApp->WriteProfileString(kCredentials, user, stored))
            bOk = FALSE;
    }
    return bOk;
}

CString MakeCredentialSalt(DWORD dwTickCount)
{
    CString salt;
    // Gives six characters whatever the count: 1234 becomes "001234", 123456789 becomes "123456".
    // VerifyStoredCredentials relies on this length.
    salt.Format(_T("%.6d"), (int)dwTickCount);
    return salt.Left(6);
}

CString MakeStoredCredential(LPCTSTR pszSalt, LPCTSTR pszPassword)
{
    // The salt goes in front of the password and both are enciphered together; an empty result
    // tells the caller that this failed.
    CString plain = pszSalt;
    plain += pszPassword;
    CString stored;
    if (!ProtectPassword(plain, stored))
        stored.Empty();
    WipeText(plain);
    return stored;
}

namespace
{

DWORD SystemTicks()
{
    return GetTickCount();
}

CredentialTickSource g_credentialTicks = SystemTicks;

}

void SetCredentialTickSource(CredentialTickSource source)
{
    g_credentialTicks = source != NULL ? source : SystemTicks;
}

BOOL StoreCredentials(LPCTSTR pszUser, LPCTSTR pszPassword)
{
    if (pszUser == NULL || pszUser[0] == 0 || pszPassword == NULL)
        return FALSE;
    CString stored = MakeStoredCredential(MakeCredentialSalt(g_credentialTicks()), pszPassword);
    if (stored.IsEmpty())
        return FALSE;
    // The logon counts in memory from here on, even if the registry write after it fails and FALSE
    // is returned.
    g_storedLogons.SetAt(pszUser, stored);
    return SaveCredentials();
}

BOOL VerifyStoredCredentials(LPCTSTR pszUser, LPCTSTR pszPassword)
{
    CString stored;
    if (pszUser == NULL || pszPassword == NULL || !g_storedLogons.Lookup(pszUser, stored))
        return FALSE;
    CString plain;
    if (!UnprotectPassword(stored, plain))
        return FALSE;
    // Skips the six salt characters: "001234abc" matches the password "abc". The length test
    // refuses a text too short to hold a salt.
    BOOL bMatch = plain.GetLength() >= 6 && plain.Mid(6) == pszPassword;
    WipeText(plain);
    return bMatch;
}

BOOL IsUserKnown(LPCTSTR pszUser)
{
    CString stored;
    return pszUser != NULL && g_storedLogons.Lookup(pszUser, stored);
}

CRegistryProperties* GetPropertyStore()
{
    return g_pPropertyStore;
}
