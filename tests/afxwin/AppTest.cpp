// The application object: its registry profile, worker threads and the idle loop.
#include "AfxWinTestSupport.h"

#include <string>

namespace
{

// Gives each test a registry key of its own, named from the process id and tick count, so that
// runs side by side do not meet in the same values. SetUp selects the key before a test touches
// the profile, and TearDown removes it with everything below it.
class ProfileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_key = L"AfxWinTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
        AfxGetApp()->SetRegistryKey(m_key.c_str());
    }
    void TearDown() override
    {
        std::wstring path = L"Software\\" + m_key;
        // The tree goes first, because RegDeleteKey refuses a key that still has subkeys.
        RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
    }
    // Builds the place where a section is expected, so that a test can look there with the
    // registry functions instead of trusting the profile methods to check themselves.
    std::wstring SectionPath(LPCWSTR section) const
    {
        return L"Software\\" + m_key + L"\\" + AfxGetApp()->m_pszAppName + L"\\" + section;
    }
    std::wstring m_key;
};

TEST_F(ProfileTest, ValuesRoundTripUnderSoftwareKeyAppSection)
{
    CWinApp* pApp = AfxGetApp();
    EXPECT_STREQ(L"afxwin_tests", pApp->m_pszProfileName);

    // Nothing has been written under this fresh key yet, so these reads must give the caller's
    // default, or an empty string where none is passed.
    EXPECT_EQ(30u, pApp->GetProfileInt(L"settings", L"port", 30));          // missing: the default
    EXPECT_STREQ(L"none", pApp->GetProfileString(L"settings", L"server", L"none"));
    EXPECT_STREQ(L"", pApp->GetProfileString(L"settings", L"server"));

    EXPECT_TRUE(pApp->WriteProfileInt(L"settings", L"port", 4711));
    EXPECT_TRUE(pApp->WriteProfileInt(L"settings", L"neg", -3));
    EXPECT_TRUE(pApp->WriteProfileString(L"settings", L"server", L"host.example"));
    EXPECT_TRUE(pApp->WriteProfileString(L"settings", L"empty", L""));
    // Long enough to show that a value is not cut to some small buffer on the way in or out.
    CString longText(L'x', 5000);
    EXPECT_TRUE(pApp->WriteProfileString(L"credentials", L"driver", longText));
    BYTE blob[] = { 0, 1, 2, 254, 255 };
    EXPECT_TRUE(pApp->WriteProfileBinary(L"settings", L"blob", blob, sizeof(blob)));

    EXPECT_EQ(4711u, pApp->GetProfileInt(L"settings", L"port", 0));
    // The value comes back unsigned, as 4294967293; the cast restores -3.
    EXPECT_EQ(-3, (int)pApp->GetProfileInt(L"settings", L"neg", 0));
    EXPECT_STREQ(L"host.example", pApp->GetProfileString(L"settings", L"server"));
    // An entry that exists but is empty wins over the default.
    EXPECT_STREQ(L"", pApp->GetProfileString(L"settings", L"empty", L"default"));
    EXPECT_STREQ(longText, pApp->GetProfileString(L"credentials", L"driver"));
    EXPECT_EQ(30u, pApp->GetProfileInt(L"settings", L"server", 30));        // a text is no number

    LPBYTE pData = NULL;
    UINT nBytes = 0;
    ASSERT_TRUE(pApp->GetProfileBinary(L"settings", L"blob", &pData, &nBytes));
    ASSERT_EQ(sizeof(blob), nBytes);
    EXPECT_EQ(0, memcmp(blob, pData, nBytes));
    // GetProfileBinary allocates the buffer and the caller owns it, to be freed with delete[].
    delete[] pData;

    // Where the values are.
    HKEY hKey = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, SectionPath(L"settings").c_str(), 0, KEY_READ, &hKey));
    DWORD value = 0, size = sizeof(value), type = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(hKey, L"port", NULL, &type, (LPBYTE)&value, &size));
    EXPECT_EQ((DWORD)REG_DWORD, type);
    EXPECT_EQ(4711u, value);
    RegCloseKey(hKey);

    // Removing an entry, then a whole section.
    EXPECT_TRUE(pApp->WriteProfileString(L"settings", L"server", NULL));
    // Getting the default shows that writing NULL removed the entry, whereas the L"" written
    // earlier was stored as an empty text.
    EXPECT_STREQ(L"gone", pApp->GetProfileString(L"settings", L"server", L"gone"));
    // With both the entry and the value NULL the section's key itself goes, so opening it must
    // fail.
    EXPECT_TRUE(pApp->WriteProfileString(L"credentials", NULL, NULL));
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, SectionPath(L"credentials").c_str(), 0, KEY_READ, &hKey));
}

TEST_F(ProfileTest, StringsStoredWithoutTerminatorAreReadWhole)
{
    // Opens the section, creating it under the fresh key, and leaves the handle for the caller to
    // close.
    HKEY hSection = AfxGetApp()->GetSectionKey(L"settings");
    ASSERT_TRUE(hSection != NULL);
    // Three characters and half of a fourth, no terminating null.
    const BYTE raw[] = { 'a', 0, 'b', 0, 'c', 0, 'd' };
    // The seven bytes hold three whole characters and one byte over. Reading has to drop the odd
    // byte and supply the terminator itself.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(hSection, L"odd", 0, REG_SZ, raw, sizeof(raw)));
    const BYTE exact[] = { 'x', 0, 'y', 0 };
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(hSection, L"exact", 0, REG_SZ, exact, sizeof(exact)));
    RegCloseKey(hSection);

    EXPECT_STREQ(L"abc", AfxGetApp()->GetProfileString(L"settings", L"odd"));
    EXPECT_STREQ(L"xy", AfxGetApp()->GetProfileString(L"settings", L"exact"));
}

// ---------------------------------------------------------------------------------------

class CReceiverWnd : public CWnd
{
public:
    // Filled by the message handler on the window's own thread, so it needs no lock although the
    // messages come from elsewhere.
    std::vector<DWORD> senders;
    afx_msg LRESULT OnFromThread(WPARAM wParam, LPARAM)
    {
        senders.push_back((DWORD)wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReceiverWnd, CWnd)
    ON_MESSAGE(WM_USER + 7, &CReceiverWnd::OnFromThread)
END_MESSAGE_MAP()

UINT AFX_CDECL PostFromThread(LPVOID pParam)
{
    CReceiverWnd* pWnd = (CReceiverWnd*)pParam;
    // Another thread finds the window in the shared map, and posts to it.
    CWnd* pFound = CWnd::FromHandlePermanent(pWnd->m_hWnd);
    // Posts only if the lookup gave the very same object. If it did not, senders stays empty and
    // the test fails at its time limit.
    if (pFound == pWnd)
        pWnd->PostMessage(WM_USER + 7, GetCurrentThreadId());
    // Becomes the thread's exit code, which the test reads back.
    return 3;
}

TEST(Threads, WorkerThreadPostsToAWindowAndDeletesItself)
{
    CReceiverWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, NULL, L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    CWinThread* pThread = AfxBeginThread(PostFromThread, &wnd, THREAD_PRIORITY_LOWEST, 0, CREATE_SUSPENDED);
    ASSERT_TRUE(pThread != NULL);
    // Cleared while the thread is still suspended. Otherwise the object could delete itself when
    // the thread ends, and the wait on m_hThread and the delete below would use a dead object.
    pThread->m_bAutoDelete = FALSE;
    EXPECT_EQ(THREAD_PRIORITY_LOWEST, pThread->GetThreadPriority());
    DWORD id = pThread->m_nThreadID;
    pThread->ResumeThread();
    // This wait handles no window messages, which is fine because the worker posts and does not
    // wait for an answer. The message stays queued until PumpUntil runs.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pThread->m_hThread, 5000));
    DWORD code = 0;
    GetExitCodeThread(pThread->m_hThread, &code);
    EXPECT_EQ(3u, code);
    delete pThread;

    EXPECT_TRUE(PumpUntil([&] { return !wnd.senders.empty(); }));
    ASSERT_EQ(1u, wnd.senders.size());
    EXPECT_EQ(id, wnd.senders[0]);
    wnd.DestroyWindow();
}

// Counts its start, its exit and its destruction. The counters are static so that they can be read
// after the object is gone, and interlocked because they are raised on the new thread as well.
class CCountingThread : public CWinThread
{
public:
    static LONG sInits, sExits, sDeleted;
    // Read by InitInstance on the new thread, so it must be set before CreateThread.
    BOOL initResult = FALSE;
    virtual ~CCountingThread() { InterlockedIncrement(&sDeleted); }
    virtual BOOL InitInstance()
    {
        InterlockedIncrement(&sInits);
        // Leaves WM_QUIT in the new thread's own queue before its loop starts, so the loop finds
        // it without the test having to send anything.
        if (initResult)
            ::PostQuitMessage(9);   // Run then ends at once with ExitInstance
        return initResult;
    }
    virtual int ExitInstance()
    {
        InterlockedIncrement(&sExits);
        // The base version returns the code from WM_QUIT, here 9. When InitInstance failed there
        // was no loop, and the 4 shows that the exit code still comes from ExitInstance.
        return initResult ? CWinThread::ExitInstance() : 4;
    }
};
LONG CCountingThread::sInits = 0, CCountingThread::sExits = 0, CCountingThread::sDeleted = 0;

TEST(Threads, InitInstanceDecidesBetweenRunAndExitInstance)
{
    struct Case { BOOL init; DWORD code; } cases[] = { { FALSE, 4 }, { TRUE, 9 } };
    for (const Case& c : cases)
    {
        CCountingThread::sInits = CCountingThread::sExits = CCountingThread::sDeleted = 0;
        CCountingThread* pThread = new CCountingThread;
        pThread->initResult = c.init;
        pThread->m_bAutoDelete = FALSE;
        ASSERT_TRUE(pThread->CreateThread());
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pThread->m_hThread, 5000));
        DWORD code = 0;
        GetExitCodeThread(pThread->m_hThread, &code);
        EXPECT_EQ(c.code, code) << c.init;
        EXPECT_EQ(1, CCountingThread::sInits);
        EXPECT_EQ(1, CCountingThread::sExits);
        // Without auto-delete the object outlives its thread and is the test's to delete.
        EXPECT_EQ(0, CCountingThread::sDeleted);
        delete pThread;
    }

    // With auto-delete the object goes with its thread.
    CCountingThread::sDeleted = 0;
    CCountingThread* pAuto = new CCountingThread;
    // Suspended so that the thread cannot end, and delete pAuto, before its handle has been
    // copied.
    ASSERT_TRUE(pAuto->CreateThread(CREATE_SUSPENDED));
    HANDLE hCopy = NULL;
    // The object's own handle cannot be relied on once the object is deleted, so the wait uses a
    // duplicate that the test closes itself.
    DuplicateHandle(GetCurrentProcess(), pAuto->m_hThread, GetCurrentProcess(), &hCopy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    pAuto->ResumeThread();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hCopy, 5000));
    CloseHandle(hCopy);
    EXPECT_EQ(1, CCountingThread::sDeleted);
}

TEST(App, RunIdlesBetweenBurstsAndEndsAtQuit)
{
    // The idle phase runs once the queue is empty, not after each message of a burst.
    class CIdleLoop : public CWinThread
    {
    public:
        CReceiverWnd* pWnd = NULL;
        int phase = 0;
        std::vector<LONG> idleCounts;
        std::vector<size_t> handledAtIdle;
        // Returning TRUE asks for another idle call with a higher count; FALSE lets the loop wait
        // for messages. Each phase therefore sees 0, 1 and 2. The first phase ends by posting two
        // messages, the second by posting the quit message with code 6.
        virtual BOOL OnIdle(LONG lCount)
        {
            idleCounts.push_back(lCount);
            // Notes how many messages had been handled when an idle phase began. If idling
            // followed each message, a 1 would appear between the 0 and the 2.
            if (lCount == 0)
                handledAtIdle.push_back(pWnd->senders.size());
            if (lCount < 2)
                return TRUE;
            if (phase++ == 0)
            {
                pWnd->PostMessage(WM_USER + 7, 1);
                pWnd->PostMessage(WM_USER + 7, 2);
            }
            else
            {
                ::PostQuitMessage(6);
            }
            return FALSE;
        }
    };
    CReceiverWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, NULL, L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    // Handles what creating the window left in the queue, so that it cannot start an extra idle
    // phase.
    PumpPending();
    CIdleLoop loop;
    // The object is on the stack and must not delete itself when Run ends.
    loop.m_bAutoDelete = FALSE;
    loop.pWnd = &wnd;
    // Run is called directly, so the loop works on the test's own thread, which also owns wnd and
    // receives its messages.
    EXPECT_EQ(6, loop.Run());
    EXPECT_EQ((std::vector<LONG>{ 0, 1, 2, 0, 1, 2 }), loop.idleCounts);
    EXPECT_EQ((std::vector<size_t>{ 0, 2 }), loop.handledAtIdle);
    EXPECT_EQ((std::vector<DWORD>{ 1, 2 }), wnd.senders);
    wnd.DestroyWindow();
}

TEST(App, RegisteredClassesAreSharedAndCommandLineIsParsed)
{
    LPCTSTR a = AfxRegisterWndClass(CS_DBLCLKS, NULL, NULL, NULL);
    LPCTSTR b = AfxRegisterWndClass(CS_DBLCLKS, NULL, NULL, NULL);
    LPCTSTR c = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW, NULL, NULL, NULL);
    // Compares the pointers, not the text: equal parameters must give back the same stored name.
    // Adding a style gives a class with another name.
    EXPECT_TRUE(a == b);
    EXPECT_STRNE(a, c);
    WNDCLASSW wc;
    EXPECT_TRUE(GetClassInfoW(AfxGetInstanceHandle(), c, &wc));
    EXPECT_EQ((UINT)(CS_DBLCLKS | CS_HREDRAW), wc.style);

    CCommandLineInfo info;
    // The arguments after the text say whether it is a switch and whether it is the last one. The
    // unknown switch leaves the command alone, the first plain argument becomes the file name, and
    // the second does not replace it.
    info.ParseParam(L"silent", TRUE, FALSE);
    info.ParseParam(L"\\update.dat", FALSE, FALSE);
    info.ParseParam(L"second", FALSE, TRUE);
    EXPECT_STREQ(L"\\update.dat", info.m_strFileName);
    EXPECT_EQ(CCommandLineInfo::FileOpen, info.m_nShellCommand);
}

} // namespace
