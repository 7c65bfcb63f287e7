/*
 * Keeps one user's settings, articles, event codes, event status and history in memory and saves
 * them to files in a folder derived from the user's name. One re-entrant lock guards the
 * collections, and the methods rely on its re-entrance when they call each other. The arrays own
 * one reference to each object in them. Changes to saved data raise one of two flags, for the data
 * file or the history, and SaveChanges writes only what is flagged. LoadAll feeds both files
 * through the handler class that also takes the server's elements.
 */
#include "app/DataStore.h"
#include "app/MainController.h"
#include "app/DownlinkHandler.h"
#include "app/HistoryItem.h"
#include "app/OutgoingMessage.h"
#include "app/ProgramFolders.h"
#include "app/UserData.h"
#include "messaging/AtomicFile.h"
#include "messaging/XMLFileReader.h"
#include "messaging/XMLFileWriter.h"

namespace
{

CDataStore* g_pSettingsStore = NULL;

BOOL IsFileNameChar(WCHAR c)
{
    return c >= 32 && wcschr(L"\\/:*?\"<>|", c) == NULL;
}

BOOL SameNameIgnoringCase(LPCTSTR a, LPCTSTR b)
{
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

// Names that the program folder holds for itself.
BOOL IsProgramFolderName(LPCTSTR pszName)
{
    return SameNameIgnoringCase(pszName, _T("msg")) || SameNameIgnoringCase(pszName, _T("img"))
           || SameNameIgnoringCase(pszName, _T("atts"));
}

// TRUE when the file is gone, also when it was never there.
BOOL RemoveFileIfPresent(LPCTSTR pszPath)
{
    if (DeleteFile(pszPath))
        return TRUE;
    // Read at once, before another call can replace it. A missing folder counts as success too, as
    // for a user who never saved anything.
    DWORD dwError = GetLastError();
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
}

} // namespace

// Windows takes these names for devices in whatever folder they appear, so they can't serve as
// folder names. "nul.txt" is cut to "NUL" and matches, while "COM10" has five characters and does
// not.
BOOL IsDeviceName(LPCTSTR pszName)
{
    if (pszName == NULL)
        return FALSE;
    // The part before the first dot, without trailing blanks, is what the system compares.
    CString stem = pszName;
    int nDot = stem.Find(_T('.'));
    if (nDot >= 0)
        stem = stem.Left(nDot);
    stem.TrimRight(_T(" "));
    stem.MakeUpper();
    static const LPCTSTR kDevices[] = { _T("CON"), _T("PRN"), _T("AUX"), _T("NUL"), _T("CONIN$"), _T("CONOUT$") };
    for (LPCTSTR pszDevice : kDevices)
        if (stem == pszDevice)
            return TRUE;
    if (stem.GetLength() == 4 && (stem.Left(3) == _T("COM") || stem.Left(3) == _T("LPT")))
    {
        // Only 1 to 9 and the superscript digits one to three make a device, so "COM0" passes as
        // an ordinary name.
        WCHAR c = stem[3];
        return (c >= L'1' && c <= L'9') || c == 0x00B9 || c == 0x00B2 || c == 0x00B3;
    }
    return FALSE;
}

// Turns a user name into a single folder name by writing unsuitable characters as % and their
// hexadecimal code. The % itself is escaped too, which keeps different names apart: "a/b" gives
// "a%2Fb", but a user really called "a%2Fb" gets "a%252Fb". NULL or an empty name gives an empty
// string.
CString MapUserFolderName(LPCTSTR pszUser)
{
    CString folder;
    if (pszUser == NULL)
        return folder;
    int nLength = lstrlen(pszUser);
    // The system drops trailing dots and blanks from a name, which would make "." the
    // program folder itself and ".." its parent.
    int nKeep = nLength;
    while (nKeep > 0 && (pszUser[nKeep - 1] == L'.' || pszUser[nKeep - 1] == L' '))
        nKeep--;
    // Escaping the first character is enough to turn a reserved name into an ordinary one: "CON"
    // becomes "%43ON" and "msg" becomes "%6Dsg".
    BOOL bReserved = IsDeviceName(pszUser) || IsProgramFolderName(pszUser);
    for (int i = 0; i < nLength; i++)
    {
        WCHAR c = pszUser[i];
        // Trailing dots and blanks are escaped rather than cut off, so "ann." becomes "ann%2E" and
        // does not share the folder of "ann".
        BOOL bEscape = !IsFileNameChar(c) || c == L'%' || i >= nKeep || (i == 0 && bReserved);
        if (bEscape)
            folder.AppendFormat(_T("%%%02X"), (unsigned)c);
        else
            folder.AppendChar(c);
    }
    return folder;
}

// ---------------------------------------------------------------------------------------

CDataStore::CDataStore(CMainController* pController)
    : m_pController(pController), m_pEventStatus(NULL), m_pClock(CQueueClock::GetSystemClock()),
      m_bDataChanged(FALSE), m_bHistoryChanged(FALSE)
{
}

// Saving has to come before clearing, which drops the objects and both flags. The save asks the
// controller for the user, so the controller must still be able to answer at this point.
CDataStore::~CDataStore()
{
    SaveAll();
    ClearAll();
    if (g_pSettingsStore == this)
        g_pSettingsStore = NULL;
}

void CDataStore::SetAppFolder(LPCTSTR pszFolder)
{
    CSingleLock lock(&m_lock, TRUE);
    m_strAppFolder = pszFolder;
    // Paths are made by plain joining, so a missing final backslash would run the folder and the
    // next name together. An empty folder stays empty and makes GetAppFolder fall back to the
    // global function.
    if (!m_strAppFolder.IsEmpty() && m_strAppFolder[m_strAppFolder.GetLength() - 1] != _T('\\'))
        m_strAppFolder += _T('\\');
}

CString CDataStore::GetAppFolder() const
{
    // The :: is needed, because without it the member function would call itself.
    return m_strAppFolder.IsEmpty() ? ::GetAppFolder() : m_strAppFolder;
}

// The store never deletes the clock, so one passed in has to stay alive for as long as it is set.
// NULL brings the system clock back.
void CDataStore::SetClock(CQueueClock* pClock)
{
    m_pClock = pClock != NULL ? pClock : CQueueClock::GetSystemClock();
}

CString CDataStore::GetUser()
{
    return m_pController != NULL ? m_pController->GetUser() : CString();
}

// With nobody logged on this is the program folder itself, which is why SaveAll and SaveChanges
// look for a user before they write.
CString CDataStore::GetUserFolder(BOOL bCreate)
{
    CString folder = GetAppFolder();
    CString user = GetUser();
    if (user.IsEmpty())
        return folder;
    folder += MapUserFolderName(user);
    // This also fails when the folder is there already, so the result tells nothing. Only the last
    // level is created: the program folder must exist.
    if (bCreate)
        CreateDirectory(folder, NULL);
    folder += _T('\\');
    return folder;
}

CString CDataStore::GetFilePath(LPCTSTR pszFileName, BOOL bCreateFolder)
{
    return GetUserFolder(bCreateFolder) + pszFileName;
}

// ---------------------------------------------------------------------------------------

void CDataStore::ReleaseAll(CPtrArray& array)
{
    for (INT_PTR i = 0; i < array.GetSize(); i++)
        ((CVKOObject*)array.GetAt(i))->Release();
    array.RemoveAll();
}

// Each copied entry carries a reference of its own that the caller has to release. Whatever the
// target array held before is overwritten without a release, so it should come in empty.
void CDataStore::CopyWithReferences(const CPtrArray& source, CPtrArray& copy)
{
    copy.SetSize(source.GetSize());
    for (INT_PTR i = 0; i < source.GetSize(); i++)
    {
        CVKOObject* pObject = (CVKOObject*)source.GetAt(i);
        pObject->AddRef();
        copy.SetAt(i, pObject);
    }
}

void CDataStore::SetEventStatus(CEventStatus* pStatus)
{
    CSingleLock lock(&m_lock, TRUE);
    // The new reference is taken before the old one is given up, so setting the same object again
    // can't delete it in between.
    if (pStatus != NULL)
        pStatus->AddRef();
    if (m_pEventStatus != NULL)
        m_pEventStatus->Release();
    m_pEventStatus = pStatus;
    m_bDataChanged = TRUE;
}

// The caller gets a reference of its own and must release it. That keeps the status alive even
// when another thread replaces it right after the lock is gone.
CEventStatus* CDataStore::GetEventStatus()
{
    CSingleLock lock(&m_lock, TRUE);
    if (m_pEventStatus != NULL)
        m_pEventStatus->AddRef();
    return m_pEventStatus;
}

BOOL CDataStore::HasEventStatusFlag()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_pEventStatus != NULL && m_pEventStatus->GetEsiu();
}

void CDataStore::AddEventCode(CEventCode* pCode)
{
    if (pCode == NULL)
        return;
    CSingleLock lock(&m_lock, TRUE);
    pCode->AddRef();
    m_eventCodes.Add(pCode);
    m_bDataChanged = TRUE;
}

void CDataStore::ClearEventCodes()
{
    CSingleLock lock(&m_lock, TRUE);
    ReleaseAll(m_eventCodes);
    m_bDataChanged = TRUE;
}

void CDataStore::ClearLocations()
{
    CSingleLock lock(&m_lock, TRUE);
    // No flag is raised, because WriteDataFile does not write locations and the file would come
    // out the same.
    ReleaseAll(m_locations);
}

void CDataStore::ClearArticles()
{
    CSingleLock lock(&m_lock, TRUE);
    ReleaseAll(m_articles);
    m_bDataChanged = TRUE;
}

// The caller must hold the lock, and the index is good only until the array changes. -1 means not
// found.
INT_PTR CDataStore::FindSettingIndex(LPCTSTR pszKey) const
{
    for (INT_PTR i = 0; i < m_settings.GetSize(); i++)
        if (((const CSetting*)m_settings.GetAt(i))->GetKey() == pszKey)
            return i;
    return -1;
}

void CDataStore::AddSetting(CSetting* pSetting)
{
    if (pSetting == NULL)
        return;
    CSingleLock lock(&m_lock, TRUE);
    // The reference comes first: when the object is already stored, RemoveSetting gives up the
    // array's reference, which might be the last one.
    pSetting->AddRef();
    RemoveSetting(pSetting->GetKey());
    m_settings.Add(pSetting);
    m_bDataChanged = TRUE;
}

void CDataStore::RemoveSetting(LPCTSTR pszKey)
{
    CSingleLock lock(&m_lock, TRUE);
    INT_PTR i = FindSettingIndex(pszKey != NULL ? pszKey : _T(""));
    if (i >= 0)
    {
        ((CSetting*)m_settings.GetAt(i))->Release();
        m_settings.RemoveAt(i);
        m_bDataChanged = TRUE;
    }
}

// The pointer is borrowed, without a reference for the caller. It is sure to stay valid only while
// the caller itself holds the lock.
CSetting* CDataStore::FindSetting(LPCTSTR pszKey)
{
    CSingleLock lock(&m_lock, TRUE);
    INT_PTR i = FindSettingIndex(pszKey != NULL ? pszKey : _T(""));
    return i >= 0 ? (CSetting*)m_settings.GetAt(i) : NULL;
}

int CDataStore::GetSettingInt(LPCTSTR pszKey, int nDefault)
{
    // Taken here as well as inside FindSetting, so that no other thread can release the setting
    // before its value is read.
    CSingleLock lock(&m_lock, TRUE);
    CSetting* pSetting = FindSetting(pszKey);
    return pSetting != NULL ? pSetting->GetInt() : nDefault;
}

BOOL CDataStore::GetSettingBool(LPCTSTR pszKey, BOOL bDefault)
{
    CSingleLock lock(&m_lock, TRUE);
    CSetting* pSetting = FindSetting(pszKey);
    return pSetting != NULL ? pSetting->GetBool() : bDefault;
}

INT_PTR CDataStore::FindArticleIndex(LPCTSTR pszId) const
{
    for (INT_PTR i = 0; i < m_articles.GetSize(); i++)
        if (((const CArticle*)m_articles.GetAt(i))->GetId() == pszId)
            return i;
    return -1;
}

void CDataStore::AddArticle(CArticle* pArticle)
{
    if (pArticle == NULL)
        return;
    CSingleLock lock(&m_lock, TRUE);
    // Taken before the removal for the same reason as in AddSetting. An article with the same id
    // is replaced, and the new one goes to the end of the array.
    pArticle->AddRef();
    RemoveArticle(pArticle->GetId());
    m_articles.Add(pArticle);
    m_bDataChanged = TRUE;
}

void CDataStore::RemoveArticle(LPCTSTR pszId)
{
    CSingleLock lock(&m_lock, TRUE);
    INT_PTR i = FindArticleIndex(pszId != NULL ? pszId : _T(""));
    if (i >= 0)
    {
        ((CArticle*)m_articles.GetAt(i))->Release();
        m_articles.RemoveAt(i);
        m_bDataChanged = TRUE;
    }
}

void CDataStore::AddHistoryItem(CHistoryItem* pItem)
{
    if (pItem == NULL)
        return;
    CSingleLock lock(&m_lock, TRUE);
    pItem->AddRef();
    // This comes before the age check, so an item that is too old still ousts a stored one with
    // the same guid.
    RemoveHistoryItem(pItem->GetMessageGuid());
    // Compared as timestamp > now - 7 days: a timestamp read from a file can be anything, and
    // adding to it could overflow.
    __int64 now = m_pClock->GetNow();
    // The limit itself is already too old. With now at 1,000,000 and 7 days being 604,800 seconds,
    // a timestamp of 395,200 is dropped and 395,201 is kept.
    if (pItem->GetTimestamp() > now - HistorySeconds)
    {
        m_history.Add(pItem);
        // The index holds a bare pointer and relies on the array's reference, so both must gain
        // and lose an item together.
        m_historyIndex.SetAt(pItem->GetMessageGuid(), pItem);
        m_bHistoryChanged = TRUE;
    }
    else
        pItem->Release();
}

void CDataStore::RemoveHistoryItem(LPCTSTR pszGuid)
{
    CSingleLock lock(&m_lock, TRUE);
    LPCTSTR guid = pszGuid != NULL ? pszGuid : _T("");
    void* pFound = NULL;
    if (!m_historyIndex.Lookup(guid, pFound))
        return;
    // The guid may point into the item itself, so the item is released only at the end, after the
    // last use of the guid.
    m_historyIndex.RemoveKey(guid);
    m_bHistoryChanged = TRUE;
    for (INT_PTR i = 0; i < m_history.GetSize(); i++)
    {
        // Compared by address, since the index and the array hold the same pointer.
        if (m_history.GetAt(i) == pFound)
        {
            m_history.RemoveAt(i);
            break;
        }
    }
    ((CHistoryItem*)pFound)->Release();
}

// Borrowed like the result of FindSetting: hold the lock for as long as the item is used.
CHistoryItem* CDataStore::FindHistoryItem(LPCTSTR pszGuid)
{
    CSingleLock lock(&m_lock, TRUE);
    void* pFound = NULL;
    return m_historyIndex.Lookup(pszGuid != NULL ? pszGuid : _T(""), pFound) ? (CHistoryItem*)pFound : NULL;
}

// Writes the history at once, even when the item was marked before. NoteAcked only raises the flag
// and leaves the writing to a later SaveChanges, which suits many answers in a row.
void CDataStore::MarkAcked(LPCTSTR pszGuid)
{
    CSingleLock lock(&m_lock, TRUE);
    if (FindHistoryItem(pszGuid) != NULL)
    {
        NoteAcked(pszGuid);
        SaveHistory();
    }
}

void CDataStore::MarkFailed(LPCTSTR pszGuid)
{
    CSingleLock lock(&m_lock, TRUE);
    if (FindHistoryItem(pszGuid) != NULL)
    {
        NoteFailed(pszGuid);
        SaveHistory();
    }
}

void CDataStore::NoteAcked(LPCTSTR pszGuid)
{
    CSingleLock lock(&m_lock, TRUE);
    CHistoryItem* pItem = FindHistoryItem(pszGuid);
    // A repeated answer changes nothing and so does not cause the whole history to be written
    // again.
    if (pItem != NULL && !pItem->IsAcked())
    {
        pItem->SetAcked(TRUE);
        m_bHistoryChanged = TRUE;
    }
}

void CDataStore::NoteFailed(LPCTSTR pszGuid)
{
    CSingleLock lock(&m_lock, TRUE);
    CHistoryItem* pItem = FindHistoryItem(pszGuid);
    if (pItem != NULL && !pItem->IsFailed())
    {
        pItem->SetFailed(TRUE);
        m_bHistoryChanged = TRUE;
    }
}

int CDataStore::GetUnsentCount()
{
    CSingleLock lock(&m_lock, TRUE);
    // Summed in 64 bits and capped at the end: two items of 1,500,000,000 each would overflow an
    // int, but give INT_MAX here.
    __int64 nSum = 0;
    for (INT_PTR i = 0; i < m_history.GetSize(); i++)
    {
        const CHistoryItem* pItem = (const CHistoryItem*)m_history.GetAt(i);
        // The test for more than 0 keeps a negative count from lowering the sum.
        if (!pItem->IsAcked() && !pItem->IsFailed() && pItem->GetItemCount() > 0)
            nSum += pItem->GetItemCount();
    }
    return nSum > INT_MAX ? INT_MAX : (int)nSum;
}

void CDataStore::CopyEventCodes(CPtrArray& copy)
{
    CSingleLock lock(&m_lock, TRUE);
    CopyWithReferences(m_eventCodes, copy);
}

void CDataStore::CopyArticles(CPtrArray& copy)
{
    CSingleLock lock(&m_lock, TRUE);
    CopyWithReferences(m_articles, copy);
}

void CDataStore::CopyHistory(CPtrArray& copy)
{
    CSingleLock lock(&m_lock, TRUE);
    CopyWithReferences(m_history, copy);
}

void CDataStore::ClearAll()
{
    CSingleLock lock(&m_lock, TRUE);
    ReleaseAll(m_locations);
    ReleaseAll(m_eventCodes);
    ReleaseAll(m_settings);
    ReleaseAll(m_articles);
    ReleaseAll(m_history);
    m_historyIndex.RemoveAll();
    // This raises the data flag, so the flags can be reset only after it.
    SetEventStatus(NULL);
    // An emptied store holds nobody's data: nothing of it is to be written over the files.
    m_bDataChanged = m_bHistoryChanged = FALSE;
}

// ---------------------------------------------------------------------------------------

BOOL CDataStore::SaveHistory()
{
    CSingleLock lock(&m_lock, TRUE);
    if (m_history.GetSize() == 0)
    {
        // An empty history means no file, as a leftover one would bring the old items back on the
        // next load. FALSE keeps a mere deletion from creating the user's folder.
        if (!RemoveFileIfPresent(GetFilePath(HistoryFileName(), FALSE)))
            return FALSE;
        m_bHistoryChanged = FALSE;
        return TRUE;
    }
    CXMLFileWriter writer(GetFilePath(HistoryFileName()));
    if (!writer.Open())
        return FALSE;
    // Straight through the writer: ten thousand items are never built as elements first.
    BOOL bOk = writer.StartElement(CHistoryItem::ListName());
    for (INT_PTR i = 0; bOk && i < m_history.GetSize(); i++)
        bOk = ((const CHistoryItem*)m_history.GetAt(i))->WriteXml(writer);
    bOk = bOk && writer.EndElement();
    if (!bOk)
    {
        writer.Abort();
        return FALSE;
    }
    if (!writer.Close())
        return FALSE;
    // Reached only after a successful close. After a failure the flag stays as it was, so a
    // pending change is tried again by the next SaveChanges.
    m_bHistoryChanged = FALSE;
    return TRUE;
}

// The caller holds the lock, because the arrays are read directly. The chain of writes stops at
// the first failure, and a missing event status is left out without counting as one.
BOOL CDataStore::WriteDataFile(LPCTSTR pszPath)
{
    CXMLFileWriter writer(pszPath);
    if (!writer.Open())
        return FALSE;
    BOOL bOk = writer.StartElement(_T("data")) && writer.WriteAttribute(_T("user"), GetUser())
               && WriteEventCodesXml(writer, m_eventCodes) && WriteSettingsXml(writer, m_settings)
               && WriteArticlesXml(writer, m_articles)
               && (m_pEventStatus == NULL || WriteEventStatusXml(writer, *m_pEventStatus)) && writer.EndElement();
    if (!bOk)
    {
        writer.Abort();
        return FALSE;
    }
    return writer.Close();
}

BOOL CDataStore::SaveData()
{
    CSingleLock lock(&m_lock, TRUE);
    if (!WriteDataFile(GetFilePath(DataFileName())))
        return FALSE;
    m_bDataChanged = FALSE;
    return TRUE;
}

BOOL CDataStore::SaveAll()
{
    CSingleLock lock(&m_lock, TRUE);
    if (GetUser().IsEmpty())
        return TRUE;
    // Both files are tried before the results are combined, so a failed history does not keep the
    // data from being saved.
    BOOL bHistory = SaveHistory();
    BOOL bData = SaveData();
    return bHistory && bData;
}

BOOL CDataStore::SaveChanges()
{
    CSingleLock lock(&m_lock, TRUE);
    if (GetUser().IsEmpty())
        return TRUE;
    // An unchanged part counts as saved and its file is not touched.
    BOOL bHistory = !m_bHistoryChanged || SaveHistory();
    BOOL bData = !m_bDataChanged || SaveData();
    return bHistory && bData;
}

BOOL CDataStore::LoadAll()
{
    // Held for the whole load: server elements that arrive meanwhile wait for it and then
    // apply on top, so the files never undo what the server has just sent.
    CSingleLock lock(&m_lock, TRUE);
    // Every write into the user's folder runs under this lock, so nothing there now is a
    // write in progress: what a crash left behind goes.
    if (!GetUser().IsEmpty())
        RemoveTemporaryFiles(GetUserFolder(FALSE));
    // Adding objects raises these flags, so their values from before the load are put aside and
    // restored at the end.
    BOOL bDataChanged = m_bDataChanged, bHistoryChanged = m_bHistoryChanged;
    CDownlinkHandler handler(this, m_pController);
    CXMLFileReader reader(&handler);
    BOOL bOk = TRUE;
    LPCTSTR files[2] = { DataFileName(), HistoryFileName() };
    for (LPCTSTR pszFile : files)
    {
        CString path = GetFilePath(pszFile);
        // A missing file is normal, for instance for a new user, and does not make the load fail.
        if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
            continue;
        // A file that can't be read makes the result FALSE, but the other one is still loaded.
        if (!reader.ParseFile(path))
            bOk = FALSE;
    }
    // What the files gave is in them already; only changes from before still count.
    m_bDataChanged = bDataChanged;
    m_bHistoryChanged = bHistoryChanged;
    return bOk;
}

// ---------------------------------------------------------------------------------------

void SetSettingsStore(CDataStore* pStore)
{
    // The store stays the caller's, and its destructor takes it out of here again.
    g_pSettingsStore = pStore;
}

CDataStore* GetSettingsStore()
{
    return g_pSettingsStore;
}

// Without a registered store, or without the setting, the mode is 0. The two queries below answer
// FALSE in the same way.
int GetGpsMode()
{
    return g_pSettingsStore != NULL ? g_pSettingsStore->GetSettingInt(_T("gps_mode"), 0) : 0;
}

BOOL IsInspectionEnabled()
{
    return g_pSettingsStore != NULL && g_pSettingsStore->GetSettingBool(_T("inspection_enabled"), FALSE);
}

BOOL IsDriverRouteEnabled()
{
    return g_pSettingsStore != NULL && g_pSettingsStore->GetSettingBool(_T("driver_route_enabled"), FALSE);
}
