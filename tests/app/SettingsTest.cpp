/*
 * Checks that settings, properties and stored logons survive a trip through the registry, working
 * on global variables that the settings code fills and saves. The fixture points that code at a
 * throwaway profile, and the helpers write and read registry values directly, so a test sees what
 * was really stored. Tests clear the globals between a save and the next load, which stands in for
 * a restart of the program. Values read before LoadSettings() or LoadCredentials() runs are just
 * the reset state.
 */
#include <gtest/gtest.h>
#include <memory>
#include "afxwin.h"
#include "app/Settings.h"
#include "messaging/BuildSettings.h"
#include "messaging/PasswordCipher.h"
#include "UserDataTestSupport.h"
#include "support/SettingsReset.h"

namespace
{

// Each test has a profile of its own: an application of a unique name under the program's
// registry key, removed afterwards.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and tick count keep runs apart; the counter keeps apart tests of one
        // process that start within the same tick.
        static int counter = 0;
        name.Format(_T("SettingsTest-%lu-%lu-%d"), GetCurrentProcessId(), GetTickCount(), counter++);
        app.reset(new CWinApp(name));
        app->SetRegistryKey(_T("Velmora"));
        SetSettingsApp(app.get());
        ResetSettingVariables();
    }

    void TearDown() override
    {
        // Detached before app.reset() below, so the settings code is not left pointing at a
        // destroyed application.
        SetSettingsApp(NULL);
        CString key = KeyPath(NULL);
        // Contents go first, because RegDeleteKeyW refuses a key that still has subkeys.
        RegDeleteTreeW(HKEY_CURRENT_USER, key);
        RegDeleteKeyW(HKEY_CURRENT_USER, key);
        RegDeleteKeyW(HKEY_CURRENT_USER, _T("Software\\Velmora"));   // only when nothing else is there
        app.reset();
        ResetSettingVariables();
    }

    CString KeyPath(LPCTSTR section)
    {
        // Mirrors where MFC puts a profile after SetRegistryKey(): Software, the registry key, the
        // application name, then the section. A NULL section gives the profile's root, which
        // TearDown() deletes.
        CString path = _T("Software\\Velmora\\") + name;
        if (section != NULL)
            path += CString(_T("\\")) + section;
        return path;
    }

    void WriteString(LPCTSTR section, LPCTSTR value, const std::wstring& data)
    {
        // The size is in bytes and includes the terminator, so "x" is stored as 4 bytes and an
        // empty text as 2. The call creates a missing section key, so a test can write before
        // anything was saved. A failed assertion here leaves only this helper, not the calling
        // test.
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, KeyPath(section), value, REG_SZ, data.c_str(),
                                                 (DWORD)((data.size() + 1) * sizeof(wchar_t))));
    }

    // The value's data as text, "<missing>" when there is none, "<dword n>" for a number.
    std::wstring Read(LPCTSTR section, LPCTSTR value)
    {
        DWORD type = 0, size = 0;
        // The first call only asks for type and size; the second fetches the data.
        if (RegGetValueW(HKEY_CURRENT_USER, KeyPath(section), value, RRF_RT_ANY, &type, NULL, &size) != ERROR_SUCCESS)
            return L"<missing>";
        // The two extra zero bytes end the text even if the stored data has no terminator.
        std::vector<BYTE> data(size + 2);
        RegGetValueW(HKEY_CURRENT_USER, KeyPath(section), value, RRF_RT_ANY, &type, data.data(), &size);
        if (type == REG_DWORD)
            return L"<dword " + std::to_wstring(*(DWORD*)data.data()) + L">";
        return std::wstring((const wchar_t*)data.data());
    }

    CString name;
    std::unique_ptr<CWinApp> app;
};

TEST_F(SettingsTest, AFreshDeviceStartsEmpty)
{
    LoadSettings();
    EXPECT_TRUE(g_bSavePassword);
    EXPECT_EQ(L"", W(g_strServer));
    EXPECT_EQ(0, g_nPort);
    EXPECT_EQ(0, g_nScanMode);
    EXPECT_EQ(L"", W(g_strPassword));
    ASSERT_NE((CRegistryProperties*)NULL, GetPropertyStore());
    // With nothing stored, the property still has its default of 30.
    EXPECT_EQ(30, GetPropertyStore()->GetInt(_T("ConnValidation")));
    EXPECT_EQ(0, g_storedLogons.GetCount());
    EXPECT_FALSE(IsUserKnown(_T("alice")));
}

TEST_F(SettingsTest, SettingsLiveInTheProgramsProfile)
{
    LoadSettings();
    g_strServer = _T("server.example");
    g_nPort = 5222;
    g_strUser = _T("alice");
    g_nScanMode = 2;
    g_bSavePassword = FALSE;
    g_strPassword = _T("secret");
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(L"server.example", Read(_T("settings"), _T("server")));
    EXPECT_EQ(L"<dword 5222>", Read(_T("settings"), _T("port")));
    EXPECT_EQ(L"alice", Read(_T("settings"), _T("user")));
    EXPECT_EQ(L"<dword 2>", Read(_T("settings"), _T("scanmd")));
    // Not to be saved: the value is emptied, and so is the password until the next log-on.
    EXPECT_EQ(L"", Read(_T("settings"), _T("pwd")));
    EXPECT_EQ(L"", W(g_strPassword));
    // Properties are stored as text under a lower-case name, unlike the numbers in the settings
    // section, and the default is written although the test never set it.
    EXPECT_EQ(L"30", Read(_T("properties"), _T("connvalidation")));

    // Without this the checks below would pass on values left over in memory.
    ResetSettingVariables();
    LoadSettings();
    EXPECT_EQ(L"server.example", W(g_strServer));
    EXPECT_EQ(5222, g_nPort);
    EXPECT_EQ(L"alice", W(g_strUser));
    EXPECT_EQ(2, g_nScanMode);
}

TEST_F(SettingsTest, PropertiesAreFoundWhateverTheCaseOfTheirNames)
{
    WriteString(_T("properties"), _T("CONNVALIDATION"), L"10");
    WriteString(_T("properties"), _T("Other"), L"x");
    WriteString(_T("properties"), _T("empty"), L"");
    LoadSettings();
    CRegistryProperties* properties = GetPropertyStore();
    EXPECT_EQ(10, properties->GetInt(_T("ConnValidation")));
    EXPECT_EQ(L"x", W(properties->Get(_T("OTHER"))));
    // Three values were written but two count: the one with empty text is not taken in.
    EXPECT_EQ(2, properties->GetCount());
    // A third spelling must change the existing property; a new entry would make the count 3.
    properties->SetInt(_T("connValidation"), 20);
    EXPECT_EQ(2, properties->GetCount());
    ASSERT_TRUE(SaveSettings());
    LoadSettings();
    EXPECT_EQ(20, GetPropertyStore()->GetInt(_T("ConnValidation")));
}

TEST_F(SettingsTest, ASavedPasswordIsNeverStoredInPlainText)
{
    LoadSettings();
    g_strPassword = _T("s3cret pass");
    ASSERT_TRUE(SaveSettings());
    std::wstring stored = Read(_T("settings"), _T("pwd"));
    // Rules out an emptied value, which would also pass the search for plain text.
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(std::wstring::npos, stored.find(L"s3cret"));
    ResetSettingVariables();
    LoadSettings();
    EXPECT_EQ(L"s3cret pass", W(g_strPassword));

    // As older installations stored it: read as it is, protected by the next save.
    ResetSettingVariables();
    // Without this marker the loader takes the password value as plain text.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, KeyPath(_T("settings")), _T("pwd_protected"));
    WriteString(_T("settings"), _T("pwd"), L"plain old");
    LoadSettings();
    EXPECT_EQ(L"plain old", W(g_strPassword));
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(std::wstring::npos, Read(_T("settings"), _T("pwd")).find(L"plain"));
    ResetSettingVariables();
    LoadSettings();
    EXPECT_EQ(L"plain old", W(g_strPassword));

    // A protected value that does not decipher gives no password, never its own text.
    WriteString(_T("settings"), _T("pwd"), L"bm90IGEgY2lwaGVy");
    // The save above put the marker back, so the text just written is treated as enciphered.
    ResetSettingVariables();
    LoadSettings();
    EXPECT_EQ(L"", W(g_strPassword));
}

TEST_F(SettingsTest, StoredCredentialsVerifyOnlyTheExactPassword)
{
    LoadSettings();
    ASSERT_TRUE(StoreCredentials(_T("alice"), _T("Pa55 word")));
    EXPECT_TRUE(IsUserKnown(_T("alice")));
    // User names are matched by exact case, unlike property names.
    EXPECT_FALSE(IsUserKnown(_T("Alice")));
    struct Case { LPCTSTR user; LPCTSTR password; BOOL ok; };
    const Case cases[] = {
        { _T("alice"), _T("Pa55 word"), TRUE },
        { _T("alice"), _T("pa55 word"), FALSE },
        { _T("alice"), _T("Pa55 word "), FALSE },
        { _T("alice"), _T("Pa55 wor"), FALSE },
        { _T("alice"), _T(""), FALSE },
        { _T("Alice"), _T("Pa55 word"), FALSE },
        { _T("bob"), _T("Pa55 word"), FALSE },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.user) + L"/" + c.password);
        EXPECT_EQ(c.ok, VerifyStoredCredentials(c.user, c.password));
    }

    // The stored text is in the registry and serves the next start.
    std::wstring stored = Read(_T("credentials"), _T("alice"));
    EXPECT_EQ(std::wstring::npos, stored.find(L"Pa55"));
    // SaveSettings() was not called, so StoreCredentials() must have written the registry itself.
    ResetSettingVariables();
    LoadSettings();
    EXPECT_TRUE(VerifyStoredCredentials(_T("alice"), _T("Pa55 word")));

    // A text that does not decipher verifies nothing.
    g_storedLogons.SetAt(_T("mallory"), _T("QUJDREVGR0g="));
    // Being known only means having an entry; the empty password is tried because a failed
    // decipherment must not pass for an empty text.
    EXPECT_TRUE(IsUserKnown(_T("mallory")));
    EXPECT_FALSE(VerifyStoredCredentials(_T("mallory"), _T("")));
}

TEST_F(SettingsTest, AStoredTextIsSaltAndPasswordEnciphered)
{
    struct Case { DWORD ticks; LPCTSTR salt; };
    // The expected salts are the first six characters of the count as a signed number of at least
    // six digits: 0xFFFFFFFF is -1, written -000001 and cut to -00000.
    const Case salts[] = {
        { 0, _T("000000") }, { 1234, _T("001234") }, { 123456789, _T("123456") }, { 0xFFFFFFFF, _T("-00000") },
    };
    for (const Case& c : salts)
        EXPECT_EQ(c.salt, W(MakeCredentialSalt(c.ticks)));

    LoadSettings();
    // The tick count of each store, a second apart.
    static DWORD ticks;
    // The lambda below captures nothing and can use this variable only because it is static.
    ticks = 123456789;
    SetCredentialTickSource([] { return ticks; });
    // The destructor puts the tick source back even when a failed ASSERT leaves the test early.
    struct Restore { ~Restore() { SetCredentialTickSource(NULL); } } restore;
    CString first;
    for (int round = 0; round < 2; round++)
    {
        ASSERT_TRUE(StoreCredentials(_T("alice"), _T("pw")));
        CString stored;
        ASSERT_TRUE(g_storedLogons.Lookup(_T("alice"), stored));
        // The same salt and password must give the same text, so the stored one can be rebuilt
        // here.
        EXPECT_EQ(W(MakeStoredCredential(MakeCredentialSalt(ticks), _T("pw"))), W(stored));

        CPasswordCipher cipher(GetCredentialPassPhrase());
        CString plain;
        ASSERT_TRUE(cipher.Decrypt(stored, plain));
        // Six characters of salt plus the two of "pw".
        EXPECT_EQ(8, plain.GetLength());
        EXPECT_EQ(L"pw", W(plain.Mid(6)));
        // The second round replaces the user's entry instead of adding one.
        EXPECT_EQ(1, g_storedLogons.GetCount());
        if (round == 0)
        {
            first = stored;
            // 123456789 becomes 123457789, so the salt goes from 123456 to 123457.
            ticks += 1000;   // the salt's six digits of a nine-digit count change each second
        }
        else
            EXPECT_NE(W(first), W(stored));
    }
}

TEST_F(SettingsTest, LongCredentialsAreReadWhole)
{
    std::wstring user(300, L'u');
    std::wstring password(2000, L'p');
    password += L"!";
    LoadSettings();
    ASSERT_TRUE(StoreCredentials(user.c_str(), password.c_str()));
    ResetSettingVariables();
    LoadSettings();
    EXPECT_TRUE(VerifyStoredCredentials(user.c_str(), password.c_str()));
    // A prefix must fail; if long values were cut on the way, it could match.
    EXPECT_FALSE(VerifyStoredCredentials(user.c_str(), password.substr(0, 250).c_str()));

    // Values of any kind and length beside it: text is kept whole, what has no text is not.
    std::wstring longText(5000, L'x');
    WriteString(_T("credentials"), _T("long"), longText);
    WriteString(_T("credentials"), _T("empty"), L"");
    DWORD number = 7;
    RegSetKeyValueW(HKEY_CURRENT_USER, KeyPath(_T("credentials")), _T("binary"), REG_BINARY, &number, sizeof(number));
    // Emptied so that the count below comes from the registry alone.
    g_storedLogons.RemoveAll();
    ASSERT_TRUE(LoadCredentials());
    CString text;
    ASSERT_TRUE(g_storedLogons.Lookup(_T("long"), text));
    EXPECT_EQ(longText, W(text));
    EXPECT_FALSE(IsUserKnown(_T("empty")));
    EXPECT_FALSE(IsUserKnown(_T("binary")));
    // The 300-character user and "long".
    EXPECT_EQ(2, g_storedLogons.GetCount());
}

TEST_F(SettingsTest, AProfileThatCannotBeOpenedLeavesTheCredentialsAsTheyWere)
{
    g_storedLogons.SetAt(_T("alice"), _T("stored"));
    CWinApp noRegistry(_T("SettingsTest-NoRegistry"));
    // This application never had SetRegistryKey() called, so it has no registry profile to open.
    SetSettingsApp(&noRegistry);
    EXPECT_FALSE(LoadCredentials());
    EXPECT_EQ(1, g_storedLogons.GetCount());
    EXPECT_TRUE(IsUserKnown(_T("alice")));
    // Put back before the local application is destroyed at the end of the test.
    SetSettingsApp(app.get());
}

} // namespace
