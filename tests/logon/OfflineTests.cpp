/*
 * Checks log-ons that end without an answer from the server: accepted or refused from the stored
 * credentials, or turned down before a connection is made. Where an offline log-on has to succeed,
 * the test first logs on online and waits for the update, which leaves credentials and data
 * behind. The server's connection count then shows whether a log-on tried to reach it.
 */
#include "LogOnTestSupport.h"
#include "app/Settings.h"
#include "app/UserData.h"

TEST_F(LogOnTest, OfflineLogOnChecksTheStoredCredentials)
{
    {
        // The inner scope releases the online result before the connection is dropped.
        ResultHolder online(LogOnAs(_T("driver"), _T("secret")));
        ASSERT_TRUE(online.p != nullptr && online->IsOk());
        ASSERT_TRUE(WaitForUpdate());
    }
    m_manager->Disconnect();
    CDeadPort unreachable;
    UseServer(unreachable.Port());
    // Taken after the online log-on, so an equal count at the end proves that none of the cases
    // reached the test server.
    int connections = m_server->Connections();

    // The password has to match exactly: a capital letter or a trailing blank is enough to refuse
    // it. An unknown user gets a different message from a known user with a wrong password.
    const struct { LPCTSTR user; LPCTSTR password; bool ok; const wchar_t* message; } cases[] = {
        { _T("driver"), _T("secret"), true, L"You are now offline as 'driver'\n\nYou need to log in to send data" },
        { _T("driver"), _T("Secret"), false, L"Wrong password." },
        { _T("driver"), _T("secret "), false, L"Wrong password." },
        { _T("stranger"), _T("secret"), false, L"You need to be online to log on with this user" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(CString(c.user)) + " / " + Narrow(CString(c.password)));
        ResultHolder result(LogOnAs(c.user, c.password));
        ASSERT_NE(nullptr, result.p);
        EXPECT_EQ(c.ok, result->IsOk() != FALSE);
        EXPECT_EQ(c.message, Wide(result->GetMessageText()));
        EXPECT_FALSE(m_manager->IsOnline());
        EXPECT_FALSE(m_manager->IsConnected());
        // A failed log-on leaves nobody logged on; an offline one works with the saved data.
        EXPECT_EQ(c.ok ? std::wstring(c.user) : L"", Wide(m_controller->GetUser()));
        if (c.ok)
        {
            // The setting came with the demo data of the online log-on, so finding it shows that
            // the saved data is there offline.
            EXPECT_NE(nullptr, m_controller->Store().FindSetting(_T("gps_mode")));
        }
        EXPECT_FALSE(m_controller->IsWaitCursorShown());
    }
    EXPECT_EQ(connections, m_server->Connections());
    // A refused log-on must not add the user to the known ones.
    EXPECT_FALSE(IsUserKnown(_T("stranger")));
    EXPECT_TRUE(m_controller->Boxes().empty());
}

TEST_F(LogOnTest, IncompleteSettingsMakeNoConnection)
{
    // Each row lacks one setting: the server, the port, the user or the password.
    const struct { LPCTSTR server; int port; LPCTSTR user; LPCTSTR password; } cases[] = {
        { _T(""), 1, _T("driver"), _T("secret") },
        { _T("127.0.0.1"), 0, _T("driver"), _T("secret") },
        { _T("127.0.0.1"), 1, _T(""), _T("secret") },
        { _T("127.0.0.1"), 1, _T("driver"), _T("") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(CString(c.server)) + ":" + std::to_string(c.port) + " " + Narrow(CString(c.user)) + "/" +
                     Narrow(CString(c.password)));
        g_strServer = c.server;
        // A port of 1 in the table only means present. The live server's port takes its place, so
        // that a connection made by mistake would show up in the count below.
        g_nPort = c.port != 0 ? (int)m_server->Port() : 0;
        SetCredentials(c.user, c.password);
        // Incomplete settings give no result object at all, unlike a refused log-on, which returns
        // one with a message.
        EXPECT_EQ(nullptr, m_manager->LogOn());
        EXPECT_FALSE(m_manager->IsConnected());
    }
    EXPECT_EQ(0, m_server->Connections());
}

TEST_F(LogOnTest, LineBreaksInTheCredentialsAreRefusedBeforeAnythingIsSent)
{
    // The log-on block puts user and password on lines of their own. With "driver\nroot" as the
    // user, "root" would land on the password's line, so LF, CR and the pair are all refused.
    const struct { LPCTSTR user; LPCTSTR password; } cases[] = {
        { _T("driver\nroot"), _T("secret") },
        { _T("driver"), _T("secret\r\nadmin") },
        { _T("driver\r"), _T("secret") },
    };
    for (const auto& c : cases)
    {
        ResultHolder result(LogOnAs(c.user, c.password));
        ASSERT_NE(nullptr, result.p);
        EXPECT_FALSE(result->IsOk());
        EXPECT_EQ(std::wstring(CConnectionManager::LineBreakText()), Wide(result->GetMessageText()));
        EXPECT_EQ(L"", Wide(m_controller->GetUser()));
    }
    EXPECT_EQ(0, m_server->Connections());
    // Refused credentials are not kept for offline use either.
    EXPECT_EQ(0, (int)g_storedLogons.GetCount());
}

// A server that takes the connection and ends it without a verdict, at once or once the
// log-on has reached it, lets the log-on go offline straight away, whether the connection
// would reconnect by itself or not (a log-on that waited for its time-out would fail instead).
TEST_F(LogOnTest, AServerThatHangsUpGoesOfflineAtOnce)
{
    {
        ResultHolder online(LogOnAs(_T("driver"), _T("secret")));
        ASSERT_TRUE(online.p != nullptr && online->IsOk());
        ASSERT_TRUE(WaitForUpdate());
    }
    m_manager->Disconnect();

    // Both ways of hanging up are tried with each keep-alive setting, which makes four cases.
    const struct { const char* hangUp; int keepAlive; } cases[] = {
        { "refuse", 30 }, { "refuse", 0 }, { "hang-up", 30 }, { "hang-up", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.hangUp) + ", keep-alive " + std::to_string(c.keepAlive));
        GetPropertyStore()->SetInt(_T("ConnValidation"), c.keepAlive);
        ASSERT_TRUE(m_server->Do(std::string(c.hangUp) + " on"));
        // Read anew for each case; the check below wants it to have grown, which proves that the
        // log-on did try the server and did not go offline by itself.
        int connections = m_server->Connections();
        ResultHolder result(LogOnAs(_T("driver"), _T("secret")));
        // Switched off before the checks, so that "refuse" is no longer in force when the
        // "hang-up" cases run.
        ASSERT_TRUE(m_server->Do(std::string(c.hangUp) + " off"));
        ASSERT_NE(nullptr, result.p);
        EXPECT_TRUE(result->IsOk());
        EXPECT_EQ(L"You are now offline as 'driver'\n\nYou need to log in to send data", Wide(result->GetMessageText()));
        EXPECT_LT(connections, m_server->Connections());
        EXPECT_FALSE(m_manager->IsOnline());
        // Nothing is left trying to reach the server behind the offline log-on.
        EXPECT_FALSE(m_manager->IsConnected());
        EXPECT_EQ(L"driver", Wide(m_controller->GetUser()));
        EXPECT_FALSE(m_controller->IsWaitCursorShown());
    }
    EXPECT_TRUE(m_controller->Boxes().empty());
}
