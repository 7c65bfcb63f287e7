#pragma once
// The persistent queue of documents for the server: one file per entry in the folder "msg"
// of the program folder, kept until the server confirms the entry or it has failed too often.
// Every operation holds the queue's lock for its whole duration, file writes included.
#include "afx.h"
#include "afxcoll.h"
#include "afxmt.h"
#include "app/OutgoingMessage.h"
#include "messaging/XMLFileReader.h"

// Collects the "reliable" element of one queue file while the queue loads it; the queue
// takes the entry after each file, since only it knows the file's name.
class CMessageFileHandler : public CXMLElementHandler
{
public:
    CMessageFileHandler();
    virtual ~CMessageFileHandler();

    virtual void OnStartElement(void* userData, LPCTSTR name, LPCTSTR* attributes);
    virtual void OnEndElement(void* userData, LPCTSTR name) {}
    virtual void OnCharacterData(void* userData, LPCTSTR text, int length) {}

    // The entry read since the last call (NULL when none), with its reference.
    COutgoingMessage* TakeEntry();

protected:
    void OnReliable(LPCTSTR* attributes);

private:
    COutgoingMessage* m_entry;
};

class COutgoingQueue
{
public:
    // The program's queue in GetMessageFolder, loaded at once.
    COutgoingQueue();
    // A queue in folder (created when missing), loaded at once.
    explicit COutgoingQueue(LPCTSTR folder);
    virtual ~COutgoingQueue();

    // Writes the entry's file and then appends the entry with a reference of the queue's.
    // FALSE, and the entry is not queued, when its guid is not a GUID text, an entry of that
    // guid is queued already, or the file could not be written whole.
    BOOL Add(COutgoingMessage* entry);
    // The entries (COutgoingMessage pointers) as Add does, all or none: the sender sees none
    // of them before every file stands, and a file that fails takes the others' files back.
    BOOL AddAll(const CPtrArray& entries);
    // The first due entry, moved to the end, with a reference for the caller; NULL when none.
    COutgoingMessage* GetNextDue();
    COutgoingMessage* GetNextDue(__int64 now);
    // Drops the entry of that guid and deletes its file. A text that is not a GUID text is
    // ignored. TRUE when an entry was queued.
    BOOL Remove(LPCTSTR guid);
    // Drops the entry but leaves its file, for a caller that deletes it later
    // (DeleteEntryFile); until then a restart loads the entry again.
    BOOL RemoveKeepingFile(LPCTSTR guid);
    // Deletes the queue file of a guid when there is one; FALSE when the file is still there
    // (someone holds it open), so that the caller can try again.
    BOOL DeleteEntryFile(LPCTSTR guid);
    // Counts one failure of the entry and, with writeFile, rewrites its file; FALSE when no
    // entry has that guid or the file could not be rewritten (the count in memory still
    // goes up).
    BOOL MarkFailed(LPCTSTR guid, BOOL writeFile = TRUE);
    // Writes the entry's file as the entry now stands; FALSE when none is queued or the
    // file could not be written.
    BOOL RewriteFile(LPCTSTR guid);
    BOOL IsFailed(LPCTSTR guid);

    // The entry of that guid with a reference for the caller, or NULL.
    COutgoingMessage* GetEntry(LPCTSTR guid);
    int GetCount();
    const CString& GetFolder() const { return m_folder; }
    // The queue file of a guid; empty when the guid is not a GUID text.
    CString GetFilePath(LPCTSTR guid) const;

    // What the last load did: entries loaded, files rewritten on the way (recovered under
    // their file's name or read only in part), and ".msg" files left alone because no entry
    // could be taken from them.
    int GetLoadedCount() const { return m_loadedCount; }
    int GetRewrittenCount() const { return m_rewrittenCount; }
    int GetSkippedCount() const { return m_skippedCount; }

protected:
    void LoadFiles();
    COutgoingMessage* Find(LPCTSTR guid);
    BOOL RemoveEntry(LPCTSTR guid);
    BOOL WriteFile(COutgoingMessage* entry);
    BOOL DeleteFile(LPCTSTR guid);

private:
    // Takes the entry read from the file of that name (read in part when failed).
    void LoadEntry(CMessageFileHandler& handler, const CString& name, BOOL failed);

    CString m_folder;
    CPtrList m_entries;
    CCriticalSection m_lock;
    int m_loadedCount;
    int m_rewrittenCount;
    int m_skippedCount;

    COutgoingQueue(const COutgoingQueue&);
    COutgoingQueue& operator=(const COutgoingQueue&);
};
