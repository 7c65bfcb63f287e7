// The queue under sudden death: a child process adds, fails and removes entries in a loop
// and is killed at random moments; after each kill the queue must load every entry that
// was reported added and not removed, each whole.
#include "app/OutgoingQueue.h"
#include <gtest/gtest.h>
#include <shellapi.h>
#include <map>
#include <random>
#include "QueueTestSupport.h"
#include "support/ProcessStart.h"

namespace
{

const wchar_t kChildFlag[] = L"--queue-crash-child";

// Deterministic content of an entry, 100 to 20,000 characters long, with everything that
// the queue file has to escape or encode.
CString ContentFor(const CString& guid)
{
    unsigned length = 100 + wcstoul(Str(guid).substr(0, 4).c_str(), NULL, 16) % 19900;
    CString content = _T("<doc g=\"") + guid + _T("\">");
    const TCHAR pattern[] = _T("x&y<z>\"q'\x00e9\x0416\t\n");
    int patternLength = lstrlen(pattern);
    for (unsigned i = 0; i < length; i++)
        content += pattern[i % patternLength];
    content += _T("</doc>");
    return content;
}

// What the journal says about one guid.
struct EntryLog
{
    bool addStarted = false;
    bool added = false;
    bool addRefused = false;
    int failStarted = 0;
    int failDone = 0;
    bool removeStarted = false;
    bool removed = false;
};

struct Journal
{
    std::map<std::wstring, EntryLog> entries;
    std::vector<std::wstring> live;   // reported added, no removal begun, in order
    int operations = 0;
    bool interrupted = false;         // the last operation began and did not end
};

Journal ReadJournal(const std::wstring& path)
{
    Journal journal;
    std::string bytes;
    ReadFileBytes(path, bytes);
    size_t start = 0;
    char pending = 0;
    while (true)
    {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            break;   // a line cut off by the kill: its operation had not begun
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (line.size() < 3)
            continue;
        std::wstring guid(line.begin() + 2, line.end());
        EntryLog& log = journal.entries[guid];
        char op = line[0];
        switch (op)
        {
        case 'A': log.addStarted = true; break;
        case 'a': log.added = true; journal.live.push_back(guid); break;
        case 'x': log.addRefused = true; break;
        case 'F': log.failStarted++; break;
        case 'f': log.failDone++; break;
        case 'R':
            log.removeStarted = true;
            journal.live.erase(std::remove(journal.live.begin(), journal.live.end(), guid), journal.live.end());
            break;
        case 'r': log.removed = true; break;
        }
        if (op >= 'A' && op <= 'Z')
            journal.operations++;
        pending = op;
    }
    journal.interrupted = pending >= 'A' && pending <= 'Z';
    return journal;
}

class CJournalWriter
{
public:
    explicit CJournalWriter(const std::wstring& path)
    {
        m_file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    }
    ~CJournalWriter() { CloseHandle(m_file); }
    BOOL IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
    void Log(char op, const CString& guid)
    {
        std::string line(1, op);
        line += ' ';
        for (int i = 0; i < guid.GetLength(); i++)
            line += (char)guid[i];
        line += '\n';
        DWORD written = 0;
        if (!WriteFile(m_file, line.data(), (DWORD)line.size(), &written, NULL) || written != line.size())
            ExitProcess(3);
        FlushFileBuffers(m_file);
    }

private:
    HANDLE m_file;
};

int RunCrashChild(const wchar_t* folder, const wchar_t* journalPath, unsigned seed, const wchar_t* readyName,
                  const wchar_t* goName)
{
    // Started ahead of its turn: the folder is the last child's until the test says go.
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, goName);
    if (go == NULL || WaitForSingleObject(go, 60000) != WAIT_OBJECT_0)
        return 4;
    CloseHandle(go);
    Journal journal = ReadJournal(journalPath);
    std::vector<CString> live;
    for (const std::wstring& guid : journal.live)
        live.push_back(CString(guid.c_str()));
    CJournalWriter writer(journalPath);
    if (!writer.IsOpen())
        return 2;
    COutgoingQueue queue(folder);
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName);
    if (ready != NULL)
    {
        SetEvent(ready);
        CloseHandle(ready);
    }
    std::mt19937 random(seed);
    for (;;)
    {
        unsigned roll = random() % 100;
        if (live.size() < 10 || (roll < 50 && live.size() < 60))
        {
            CString guid = NewGuid();
            writer.Log('A', guid);
            BOOL added = AddEntry(queue, guid, ContentFor(guid));
            writer.Log(added ? 'a' : 'x', guid);
            if (added)
                live.push_back(guid);
        }
        else
        {
            size_t index = random() % live.size();
            CString guid = live[index];
            if (roll < 75)
            {
                writer.Log('F', guid);
                queue.MarkFailed(guid);
                writer.Log('f', guid);
            }
            else
            {
                writer.Log('R', guid);
                live.erase(live.begin() + index);
                queue.Remove(guid);
                writer.Log('r', guid);
            }
        }
    }
}

// The child runs before the tests are set up, from the program's start.
struct CCrashChildHook
{
    CCrashChildHook()
    {
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        if (argv != NULL && argc == 7 && wcscmp(argv[1], kChildFlag) == 0)
            ExitProcess((UINT)RunCrashChild(argv[2], argv[3], (unsigned)wcstoul(argv[4], NULL, 10), argv[5], argv[6]));
        LocalFree(argv);
    }
} gCrashChildHook;

// One child, started ahead of its turn: a process starts slowly under Wine, and the next child
// starts while the test checks what the last one left. It is ended with the object.
class CCrashChild
{
public:
    CCrashChild() = default;
    CCrashChild(const CCrashChild&) = delete;
    CCrashChild& operator=(const CCrashChild&) = delete;
    ~CCrashChild() { End(); }

    bool Start(const std::wstring& folder, const std::wstring& journalPath, unsigned seed)
    {
        End();
        static LONG children = 0;
        LONG number = InterlockedIncrement(&children);
        wchar_t exe[MAX_PATH];
        if (GetModuleFileNameW(NULL, exe, MAX_PATH) == 0)
            return Failed("GetModuleFileName");
        std::wstring prefix = L"Local\\tarvel-queue-crash-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(number);
        std::wstring readyName = prefix + L"-ready", goName = prefix + L"-go";
        m_ready = CreateEventW(NULL, TRUE, FALSE, readyName.c_str());
        m_go = CreateEventW(NULL, TRUE, FALSE, goName.c_str());
        if (m_ready == NULL || m_go == NULL)
            return Failed("CreateEvent");
        std::wstring command = L"\"" + std::wstring(exe) + L"\" " + kChildFlag + L" \"" + folder + L"\" \"" +
                               journalPath + L"\" " + std::to_wstring(seed) + L" " + readyName + L" " + goName;
        STARTUPINFOW startup = { sizeof(startup) };
        PROCESS_INFORMATION process = {};
        if (!CreateProcessRetrying(NULL, &command[0], FALSE, &startup, &process))
            return Failed("CreateProcess");
        CloseHandle(process.hThread);
        m_process = process.hProcess;
        return true;
    }

    // What failed in the last Start.
    const std::string& Error() const { return m_error; }

    // Lets it go and waits until its loop runs; false when it ended first or took too long.
    bool Go()
    {
        SetEvent(m_go);
        HANDLE waits[] = { m_ready, m_process };
        return WaitForMultipleObjects(2, waits, FALSE, 60000) == WAIT_OBJECT_0;
    }

    // STILL_ACTIVE while it runs.
    DWORD ExitCode() const
    {
        DWORD code = 0;
        return m_process != NULL && GetExitCodeProcess(m_process, &code) ? code : 0xFFFFFFFF;
    }

    void Kill()
    {
        TerminateProcess(m_process, 9);
        WaitForSingleObject(m_process, INFINITE);
        End();
    }

private:
    bool Failed(const char* what)
    {
        m_error = std::string(what) + " failed with error " + std::to_string(GetLastError());
        return false;
    }

    void End()
    {
        if (m_process != NULL)
        {
            TerminateProcess(m_process, 9);
            WaitForSingleObject(m_process, INFINITE);
            CloseHandle(m_process);
        }
        for (HANDLE* h : { &m_ready, &m_go })
            if (*h != NULL)
                CloseHandle(*h);
        m_process = m_ready = m_go = NULL;
    }

    HANDLE m_process = NULL;
    HANDLE m_ready = NULL;
    HANDLE m_go = NULL;
    std::string m_error;
};

} // namespace

// 220 kills in all, in four queues of their own: the parts run side by side (in entries of
// their own), and each queue fills to its working size within its first kills.
class QueueCrash : public testing::TestWithParam<unsigned>
{
};

TEST_P(QueueCrash, KilledWritersLoseNothingReported)
{
    const int kKills = 55;
    TempDir dir;
    std::wstring folder = dir / L"msg";
    std::wstring journalPath = dir / L"journal.txt";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL));
    std::mt19937 random(GetParam());

    int interrupted = 0, loadedTotal = 0, maxEntries = 0;
    int checked = 0;
    CCrashChild children[2];
    ASSERT_TRUE(children[0].Start(folder, journalPath, random())) << children[0].Error();
    for (int kill = 0; kill < kKills; kill++)
    {
        CCrashChild& child = children[kill % 2];
        ASSERT_TRUE(child.Go()) << "the child did not start its loop (exit code " << child.ExitCode() << ")";
        Sleep(random() % 30);
        child.Kill();
        if (kill + 1 < kKills)
        {
            CCrashChild& next = children[(kill + 1) % 2];
            ASSERT_TRUE(next.Start(folder, journalPath, random())) << next.Error();
        }

        Journal journal = ReadJournal(journalPath);
        if (journal.interrupted)
            interrupted++;
        COutgoingQueue queue(folder.c_str());
        // Every file is whole: nothing skipped as unreadable, nothing needing repair.
        ASSERT_EQ(0, queue.GetSkippedCount()) << "kill " << kill;
        ASSERT_EQ(0, queue.GetRewrittenCount()) << "kill " << kill;
        loadedTotal += queue.GetLoadedCount();
        maxEntries = std::max(maxEntries, queue.GetLoadedCount());
        for (const auto& item : journal.entries)
        {
            CString guid(item.first.c_str());
            const EntryLog& log = item.second;
            COutgoingMessage* entry = queue.GetEntry(guid);
            if (log.added && !log.removeStarted)
            {
                ASSERT_TRUE(entry != NULL) << "lost " << (const char*)CStringA(guid) << " after kill " << kill;
            }
            if (log.removed || log.addRefused || !log.addStarted)
            {
                ASSERT_TRUE(entry == NULL) << "came back " << (const char*)CStringA(guid) << " after kill " << kill;
            }
            if (entry != NULL)
            {
                EXPECT_TRUE(entry->GetContent() == ContentFor(guid)) << (const char*)CStringA(guid);
                EXPECT_GE(entry->GetFailedAttempts(), log.failDone);
                EXPECT_LE(entry->GetFailedAttempts(), log.failStarted);
                entry->Release();
                checked++;
            }
        }
        // Nothing loaded that the journal does not know.
        ASSERT_EQ((size_t)queue.GetLoadedCount(), ListFiles(folder).size());
        int known = 0;
        for (const auto& item : journal.entries)
        {
            COutgoingMessage* entry = queue.GetEntry(CString(item.first.c_str()));
            if (entry != NULL)
            {
                known++;
                entry->Release();
            }
        }
        ASSERT_EQ(queue.GetLoadedCount(), known);
    }
    Journal journal = ReadJournal(journalPath);
    printf("queue crash: %d kills, %d inside an operation, %d operations, %d entries checked after kills (up to %d at once)\n",
           kKills, interrupted, journal.operations, checked, maxEntries);
    RecordProperty("kills", kKills);
    RecordProperty("interrupted", interrupted);
    RecordProperty("operations", journal.operations);
    EXPECT_GT(journal.operations, kKills);
}

INSTANTIATE_TEST_SUITE_P(Parts, QueueCrash, testing::Values(20240601u, 20240602u, 20240603u, 20240604u));
