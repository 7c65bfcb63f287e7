#pragma once
// The data of the user who is logged on: event codes, event status, settings and articles
// from the server, and the registration history. Kept in the user's folder in "data.dat"
// and "package_header_history.dat". One lock guards the arrays and the file writes; the
// user-interface thread and the connection's receive thread both change the store.
#include "afx.h"
#include "afxcoll.h"
#include "afxmt.h"
#include "app/QueueService.h"

class CMainController;
class CEventStatus;
class CEventCode;
class CLocation;
class CSetting;
class CArticle;
class CHistoryItem;
class CQueueClock;

// A name that the system takes for a device whatever its extension: CON, PRN, AUX, NUL,
// COM1-9, LPT1-9 (also before blanks or a dot: "con .txt", "lpt1.log").
BOOL IsDeviceName(LPCTSTR pszName);

// The user name as one folder name inside the program folder. Names that a folder can hold
// as they are stay as they are; "%" and every character that a file name may not hold
// become "%" and two hex digits, as do trailing dots and blanks, the first letter of a
// device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension) and of the program's
// own folders ("msg", "img", "atts"). Different names give different folders (up to letter
// case, which the file system ignores).
CString MapUserFolderName(LPCTSTR pszUser);

class CDataStore : public CQueueHistory
{
public:
    enum { HistorySeconds = 604800 };           // 7 days

    static LPCTSTR DataFileName() { return _T("data.dat"); }
    static LPCTSTR HistoryFileName() { return _T("package_header_history.dat"); }

    // pController gives the current user name; it may be NULL (no user).
    explicit CDataStore(CMainController* pController);
    // SaveAll, then ClearAll.
    virtual ~CDataStore();

    // The folder (with its trailing "\") that holds the user folders; the program folder
    // unless set otherwise.
    void SetAppFolder(LPCTSTR pszFolder);
    CString GetAppFolder() const;
    // The clock that dates the history; the system clock unless set otherwise.
    void SetClock(CQueueClock* pClock);

    // The program folder, the user's folder name (MapUserFolderName) and the file name; the
    // user's folder is created unless bCreateFolder is FALSE (for a file that is only read).
    // Without a user name, the program folder and the file name.
    CString GetFilePath(LPCTSTR pszFileName, BOOL bCreateFolder = TRUE);
    // The user's folder with its trailing "\", created unless told otherwise; the program
    // folder without a user.
    CString GetUserFolder(BOOL bCreate = TRUE);
    CString GetUser();

    CCriticalSection& GetLock() { return m_lock; }

    // Event status: takes a reference on the new one and releases the old one.
    void SetEventStatus(CEventStatus* pStatus);
    // A new reference for the caller, or NULL.
    CEventStatus* GetEventStatus();
    BOOL HasEventStatusFlag();

    void AddEventCode(CEventCode* pCode);
    void ClearEventCodes();
    void ClearLocations();
    void ClearArticles();

    // Replaces the first setting with the same key (exact) and appends.
    void AddSetting(CSetting* pSetting);
    void RemoveSetting(LPCTSTR pszKey);
    // No reference is taken: only for the thread that holds the lock or owns the store's
    // changes.
    CSetting* FindSetting(LPCTSTR pszKey);
    int GetSettingInt(LPCTSTR pszKey, int nDefault);
    BOOL GetSettingBool(LPCTSTR pszKey, BOOL bDefault);

    // Replaces the first article with the same id and appends.
    void AddArticle(CArticle* pArticle);
    void RemoveArticle(LPCTSTR pszId);

    // Replaces the entry with the same message_guid; kept only while its timestamp is less
    // than 7 days old. An entry's message_guid must not change while it is in the store.
    void AddHistoryItem(CHistoryItem* pItem);
    void RemoveHistoryItem(LPCTSTR pszGuid);
    CHistoryItem* FindHistoryItem(LPCTSTR pszGuid);
    // Set the entry's flag and write the history file; nothing without such an entry.
    void MarkAcked(LPCTSTR pszGuid);
    void MarkFailed(LPCTSTR pszGuid);
    // The same in memory only; SaveChanges writes it.
    virtual void NoteAcked(LPCTSTR pszGuid);
    virtual void NoteFailed(LPCTSTR pszGuid);
    // Packages of the entries neither acked nor failed.
    int GetUnsentCount();

    // The arrays themselves, for a caller that holds the lock.
    const CPtrArray& GetEventCodes() const { return m_eventCodes; }
    const CPtrArray& GetSettings() const { return m_settings; }
    const CPtrArray& GetArticles() const { return m_articles; }
    const CPtrArray& GetHistory() const { return m_history; }
    const CPtrArray& GetLocations() const { return m_locations; }
    // Copies under the lock, with one reference per element for the caller.
    void CopyEventCodes(CPtrArray& copy);
    void CopyArticles(CPtrArray& copy);
    void CopyHistory(CPtrArray& copy);

    void ClearAll();

    // Each file is replaced whole or left as it was; FALSE when it was not written (or, for
    // an empty history, not deleted).
    BOOL SaveHistory();
    BOOL SaveData();
    // Without a user name nothing is written and the result is TRUE.
    BOOL SaveAll();
    // Writes each file whose content changed through the store since the file was last
    // written or read (changes made to a record in place are not seen); as SaveAll
    // without a user name.
    virtual BOOL SaveChanges();
    // Reads "data.dat", then "package_header_history.dat", of the current user; a missing or
    // broken file is skipped, keeping what was read before the error. FALSE when a file
    // that exists did not parse whole.
    BOOL LoadAll();

private:
    static void ReleaseAll(CPtrArray& array);
    static void CopyWithReferences(const CPtrArray& source, CPtrArray& copy);
    INT_PTR FindSettingIndex(LPCTSTR pszKey) const;
    INT_PTR FindArticleIndex(LPCTSTR pszId) const;
    BOOL WriteDataFile(LPCTSTR pszPath);

    CMainController* m_pController;
    CEventStatus* m_pEventStatus;
    CPtrArray m_locations;
    CPtrArray m_eventCodes;
    CPtrArray m_settings;
    CPtrArray m_articles;
    CPtrArray m_history;
    // message_guid to entry: a load adds thousands of entries, each replacing its namesake.
    CMapStringToPtr m_historyIndex;
    CCriticalSection m_lock;
    CString m_strAppFolder;
    CQueueClock* m_pClock;
    BOOL m_bDataChanged;
    BOOL m_bHistoryChanged;

    CDataStore(const CDataStore&) = delete;
    CDataStore& operator=(const CDataStore&) = delete;
};
