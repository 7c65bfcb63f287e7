#include "LogOnTestSupport.h"
#include "app/SelfUpdate.h"
#include "app/Settings.h"

namespace
{

BOOL gHookAnswer = FALSE;
DWORD gHookThread = 0;

BOOL TestSelfUpdateHook(LPCTSTR, BOOL)
{
    gHookThread = GetCurrentThreadId();
    return gHookAnswer;
}

}

// The server's refusals end the log-on at once with an empty message; the text reaches the
// user as a message box posted to the controller.
TEST_F(LogOnTest, RefusalsArePostedAndEndTheLogOnAtOnce)
{
    const struct { const char* answer; const wchar_t* box; } cases[] = {
        { "401 Invalid", L"Invalid username or password." },
        { "403 Forbidden", L"No access to service." },
        { "999 Strange", L"Error logging on." },
    };
    m_manager->SetLogOnTimeout(30000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(m_server->Do(std::string("answer ") + c.answer));
        size_t boxes = m_controller->Boxes().size();
        ULONGLONG start = GetTickCount64();
        ResultHolder result(LogOnAs(_T("driver"), _T("secret")));
        ASSERT_NE(nullptr, result.p);
        EXPECT_LT(GetTickCount64() - start, 10000u);
        EXPECT_FALSE(result->IsOk());
        EXPECT_EQ(L"", Wide(result->GetMessageText()));
        EXPECT_FALSE(m_manager->IsOnline());
        EXPECT_FALSE(m_manager->IsConnected());
        PumpUntil([&] { return m_controller->Boxes().size() > boxes; });
        ASSERT_EQ(boxes + 1, m_controller->Boxes().size());
        EXPECT_EQ(c.box, m_controller->Boxes().back());
        EXPECT_EQ((UINT)MessageBoxIconError, m_controller->BoxIcons().back());
        EXPECT_FALSE(m_controller->IsWaitCursorShown());
    }
    EXPECT_FALSE(IsUserKnown(_T("driver")));
    EXPECT_EQ(0, m_server->Requests("updates"));
}

// An update announcement goes to the update hand-off on the log-on's own thread. A
// mandatory update counts as a log-on only when the hand-off started; an optional one
// leaves the verdict to the server's next answer.
TEST_F(LogOnTest, UpdateAnnouncements)
{
    const struct
    {
        std::vector<std::string> answers;
        BOOL hook;
        bool ok;
        bool mandatory;
        const wchar_t* box;
    } cases[] = {
        { { "601 Version 2.0 is required" }, TRUE, true, true, nullptr },
        { { "601 Version 2.0 is required" }, FALSE, false, true, nullptr },
        { { "602 Version 2.1 is out", "220 OK" }, FALSE, true, false, nullptr },
        { { "602 Version 2.1 is out", "220 OK" }, TRUE, true, false, nullptr },
        { { "602 Version 2.1 is out", "401 Invalid" }, TRUE, false, false, L"Invalid username or password." },
    };
    SetSelfUpdateHook(TestSelfUpdateHook);
    m_manager->SetLogOnTimeout(30000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answers[0] + " / " + c.answers.back() + (c.hook ? " started" : " not started"));
        for (const std::string& answer : c.answers)
            ASSERT_TRUE(m_server->Do("answer " + answer));
        ResetSelfUpdateRequests();
        gHookAnswer = c.hook;
        gHookThread = 0;
        g_storedLogons.RemoveAll();
        size_t boxes = m_controller->Boxes().size();
        int logOns = m_server->Requests("updates");

        ResultHolder result(LogOnAs(_T("driver"), _T("secret")));
        ASSERT_NE(nullptr, result.p);
        EXPECT_EQ(c.ok, result->IsOk() != FALSE);
        EXPECT_EQ(L"", Wide(result->GetMessageText()));

        CString text;
        BOOL mandatory = FALSE;
        EXPECT_EQ(1, GetSelfUpdateRequestCount());
        ASSERT_TRUE(GetLastSelfUpdateRequest(text, mandatory));
        EXPECT_EQ(c.mandatory ? L"Version 2.0 is required" : L"Version 2.1 is out", Wide(text));
        EXPECT_EQ(c.mandatory, mandatory != FALSE);
        EXPECT_EQ(GetCurrentThreadId(), gHookThread);

        // Only the server's "220" stores the credentials and asks for the data.
        bool loggedOn = c.answers.back() == "220 OK";
        EXPECT_EQ(loggedOn, IsUserKnown(_T("driver")) != FALSE);
        EXPECT_EQ(loggedOn, m_manager->IsOnline() != FALSE);
        if (loggedOn)
        {
            EXPECT_TRUE(PumpUntil([&] { return m_server->Requests("updates") == logOns + 1; }));
        }

        if (c.box != nullptr)
        {
            PumpUntil([&] { return m_controller->Boxes().size() > boxes; });
            ASSERT_EQ(boxes + 1, m_controller->Boxes().size());
            EXPECT_EQ(c.box, m_controller->Boxes().back());
        }
        else
        {
            PumpFor(100);   // time for a box that must not come
            EXPECT_EQ(boxes, m_controller->Boxes().size());
        }
    }
}

// A log-on that ran out of time is over: the "220" that comes later logs nobody on.
TEST_F(LogOnTest, ALogOnThatTimedOutStaysFailed)
{
    // An answer far behind the time-out, so that a log-on that waited for it shows.
    m_manager->SetLogOnTimeout(1000);
    ASSERT_TRUE(m_server->Do("answer-delay 15000"));
    ULONGLONG start = GetTickCount64();
    ResultHolder result(LogOnAs(_T("driver"), _T("secret")));
    ULONGLONG took = GetTickCount64() - start;
    ASSERT_NE(nullptr, result.p);
    EXPECT_FALSE(result->IsOk());
    EXPECT_EQ(L"", Wide(result->GetMessageText()));
    EXPECT_GE(took, 900u);
    EXPECT_LT(took, 10000u);
    EXPECT_EQ(L"", Wide(m_controller->GetUser()));

    // The connection went with the failed log-on, before the server's answer.
    EXPECT_TRUE(m_server->Do("wait-closed 10000"));
    EXPECT_FALSE(m_manager->IsConnected());
    PumpFor(2500);
    EXPECT_EQ(1, m_server->Connections());
    EXPECT_FALSE(m_manager->IsOnline());
    EXPECT_FALSE(IsUserKnown(_T("driver")));
    EXPECT_EQ(std::string::npos, m_server->Received().find("<update"));
    EXPECT_FALSE(m_manager->IsBusy());
    EXPECT_FALSE(m_controller->IsWaitCursorShown());

    // The next log-on is answered in time.
    ASSERT_TRUE(m_server->Do("answer-delay 0"));
    ResultHolder again(LogOnAs(_T("driver"), _T("secret")));
    ASSERT_NE(nullptr, again.p);
    EXPECT_TRUE(again->IsOk());
    EXPECT_TRUE(IsUserKnown(_T("driver")));
}
