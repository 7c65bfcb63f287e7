#pragma once
// Helpers shared by the queue, sender and crash tests.
#include "app/OutgoingMessage.h"
#include "app/OutgoingQueue.h"
#include "app/QueueService.h"
#include "messaging/GuidText.h"
#include <algorithm>
#include <string>
#include <vector>
#include "support/TempDir.h"

inline std::wstring Str(const CString& text)
{
    return std::wstring((LPCTSTR)text);
}

// The plain names of the files of a folder, sorted.
inline std::vector<std::wstring> ListFiles(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
        {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(fd.cFileName);
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string FileText(const std::wstring& path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return "<missing>";
    return bytes;
}

// A fresh GUID text of the program's form.
inline CString NewGuid()
{
    CString guid;
    NewGuidText(guid);
    return guid;
}

// Queues content under guid; the queue's own reference is the only one left.
inline BOOL AddEntry(COutgoingQueue& queue, const CString& guid, LPCTSTR content, int failedAttempts = 0)
{
    COutgoingMessage* entry = new COutgoingMessage();
    entry->SetGuid(guid);
    entry->SetContent(content);
    entry->SetFailedAttempts(failedAttempts);
    BOOL added = queue.Add(entry);
    entry->Release();
    return added;
}

// What the data store was told, in order: "acked <guid>", "failed <guid>", "save".
class CRecordingHistory : public CQueueHistory
{
public:
    virtual void NoteAcked(LPCTSTR guid) { calls.push_back(L"acked " + std::wstring(guid)); }
    virtual void NoteFailed(LPCTSTR guid) { calls.push_back(L"failed " + std::wstring(guid)); }
    virtual BOOL SaveChanges() { calls.push_back(L"save"); return saves; }

    BOOL saves = TRUE;

    std::vector<std::wstring> calls;
};

inline CReliableResponse* NewResponse(LPCTSTR guid, LPCTSTR type, LPCTSTR code)
{
    CReliableResponse* response = new CReliableResponse();
    response->SetGuid(guid);
    response->SetType(type);
    response->SetResultCode(code);
    return response;
}
