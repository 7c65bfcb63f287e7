/*
 * Carries an announced update from the user's answer to a running updater process, or to the
 * browser when no updater can be had. StartUpdate asks the question and records the program's own
 * path; EnsureUpdater then sees to updater.exe beside the program, and RunUpdater writes
 * update.dat, copies the updater to the run path and starts that copy with the request's path as
 * its argument. The request has to be on disk before the start, and each failure from the write
 * onwards deletes it again. A CUpdateInfo carries the values from step to step.
 */
#include "devices/UpdateManager.h"
#include "devices/WaitCursor.h"
#include "afxwin.h"
#include "cepaths.h"
#include "ceprocess.h"
#include "devices/CodeSignature.h"
#include "devices/HttpDownload.h"
#include "devices/StartProcess.h"
#include "foundation/Utils.h"
#include "resources/resource.h"
#include <vector>

IMPLEMENT_DYNAMIC(CUpdateInfo, CObject)

namespace
{

// EnsureUpdater compares the download's error with this text to tell a refused signature from
// other failures, so the check has to report exactly this string.
LPCTSTR kRefusedByCheck = _T("The file is not signed by the maker.");

BOOL CheckDownloadedUpdater(LPCTSTR pszTempPath, CString& strError)
{
    if (CheckCodeSignature(pszTempPath) == CodeSignatureValid)
        return TRUE;
    strError = kRefusedByCheck;
    return FALSE;
}

HWND MainWindow()
{
    CWnd* pMain = AfxGetMainWnd();
    return pMain != NULL ? pMain->GetSafeHwnd() : NULL;
}

// The application's name wins; the fallback counts only when that name is null or empty.
CString Caption(const CString& fallback)
{
    LPCTSTR pszName = AfxGetAppName();
    return pszName != NULL && *pszName != 0 ? CString(pszName) : fallback;
}

// Succeeds only when the whole file arrived. It rewinds first, so the result does not depend on
// where the handle's file pointer stood.
BOOL ReadWholeFile(HANDLE hFile, std::vector<BYTE>& bytes)
{
    LARGE_INTEGER size;
    // The limit keeps the size within the DWORD that a single ReadFile takes.
    if (!GetFileSizeEx(hFile, &size) || size.QuadPart > 0x7FFFFFFF)
        return FALSE;
    bytes.resize((size_t)size.QuadPart);
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(hFile, zero, NULL, FILE_BEGIN))
        return FALSE;
    DWORD done = 0;
    // An empty file succeeds without a read; a read shorter than the size counts as a failure.
    return bytes.empty() || (ReadFile(hFile, bytes.data(), (DWORD)bytes.size(), &done, NULL) && done == bytes.size());
}

// Two files that cannot be opened or read count as different, not as equal. Sharing only for
// reading also makes the open fail while someone holds the file open for writing.
BOOL SameContent(LPCTSTR pszFirst, LPCTSTR pszSecond)
{
    HANDLE hFirst = CreateFile(pszFirst, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    HANDLE hSecond = CreateFile(pszSecond, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    std::vector<BYTE> first, second;
    BOOL bSame = hFirst != INVALID_HANDLE_VALUE && hSecond != INVALID_HANDLE_VALUE && ReadWholeFile(hFirst, first)
        && ReadWholeFile(hSecond, second) && first == second;
    if (hFirst != INVALID_HANDLE_VALUE)
        CloseHandle(hFirst);
    if (hSecond != INVALID_HANDLE_VALUE)
        CloseHandle(hSecond);
    return bSame;
}

// The address before the first ";" that is not the very first character, and the rest.
void SplitUpdateText(const CString& text, CString& url, CString& description, BOOL& bHasDescription)
{
    // Searching from index 1 means ";a;b" gives the address ";a" and the description "b".
    int semicolon = text.Find(_T(';'), 1);
    bHasDescription = semicolon > 0;
    if (bHasDescription)
    {
        url = text.Left(semicolon);
        description = text.Mid(semicolon + 1);
    }
    else
        url = text;
}

// An address a browser may be given on its command line: a web address with nothing that
// would split it into several arguments.
BOOL IsWebAddress(const CString& url)
{
    CString lower(url);
    lower.MakeLower();
    if (lower.Find(_T("http://")) != 0 && lower.Find(_T("https://")) != 0)
        return FALSE;
    for (int i = 0; i < url.GetLength(); i++)
    {
        TCHAR c = url[i];
        // The first comparison also refuses the control characters below the space, such as a tab
        // or a line feed.
        if (c <= _T(' ') || c == _T('"') || c == 0x7F)
            return FALSE;
    }
    return TRUE;
}

}

// ---------------------------------------------------------------------------------------

CUpdateInfo::CUpdateInfo() : m_nInstallMode(InstallInteractive), m_bMandatory(0)
{
}

void CUpdateInfo::Parse(LPCTSTR pszText)
{
    CString url;
    CString description;
    BOOL bHasDescription = FALSE;
    SplitUpdateText(CString(pszText), url, description, bHasDescription);
    if (bHasDescription)
        m_strDescription = description;
    // The marker counts only where it ends the address.
    if (url.GetLength() >= 3 && url.Right(3) == _T("[S]"))
    {
        m_nInstallMode = InstallSilent;
        url = url.Left(url.GetLength() - 3);
    }
    m_strUrl = url;
}

// ---------------------------------------------------------------------------------------

CString CUpdateDataFile::GetProgramFolder()
{
    return GetFolderOfPath(GetModulePath(NULL));
}

CString CUpdateDataFile::GetPath()
{
    return GetProgramFolder() + _T("update.dat");
}

// Works in one pass over the input, so the backslashes it adds are not escaped again. "C:\new#1"
// becomes "C:\\new\#1"; with a single backslash, the "\n" in that path would read back as a line
// feed.
CString CUpdateDataFile::Escape(const CString& value)
{
    CString escaped;
    for (int i = 0; i < value.GetLength(); i++)
    {
        TCHAR c = value[i];
        switch (c)
        {
        case _T('\\'): escaped += _T("\\\\"); break;
        case _T('\n'): escaped += _T("\\n"); break;
        case _T('\r'): escaped += _T("\\r"); break;
        case _T('\t'): escaped += _T("\\t"); break;
        case _T('#'): escaped += _T("\\#"); break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

CString CUpdateDataFile::Format(const CUpdateInfo& info)
{
    CString text;
    // The casts are needed because Format takes variable arguments; the escaped temporaries live
    // until the call has returned.
    text.Format(_T("%s=%s\n%s=%s\n%s=%s\n%s=%d\n"), _T("url"), (LPCTSTR)Escape(info.GetUrl()), _T("app-name"),
                (LPCTSTR)Escape(info.GetAppName()), _T("return-path"), (LPCTSTR)Escape(info.GetReturnPath()),
                _T("install-mode"), info.GetInstallMode());
    return text;
}

BOOL CUpdateDataFile::Write(const CUpdateInfo& info)
{
    CString path = GetPath();
    CString folder = GetProgramFolder();
    if (folder.IsEmpty())
        return FALSE;
    CString text = Format(info);
    // The size is in bytes and leaves out the terminating null: 50 characters make 100 bytes.
    DWORD cb = (DWORD)text.GetLength() * sizeof(WCHAR);

    TCHAR temp[MAX_PATH];
    // With 0 as its number this call also creates the file, so each later failure has to delete
    // it. It lies in the target's folder, which lets the move below be a plain rename.
    if (GetTempFileName(folder, _T("upd"), 0, temp) == 0)
        return FALSE;
    HANDLE hFile = CreateFile(temp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    BOOL bOk = hFile != INVALID_HANDLE_VALUE && WriteFile(hFile, (LPCWSTR)text, cb, &written, NULL) && written == cb
        && FlushFileBuffers(hFile);
    // CloseHandle stands first so that it runs even after a failed write; the file has to be
    // closed before it can be moved.
    if (hFile != INVALID_HANDLE_VALUE)
        bOk = CloseHandle(hFile) && bOk;
    if (bOk)
        bOk = MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!bOk)
    {
        DeleteFile(temp);
        return FALSE;
    }

    // When the read-back differs, the file stays in place and only the result tells; RunUpdater
    // deletes it then.
    HANDLE hRead = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    std::vector<BYTE> bytes;
    bOk = hRead != INVALID_HANDLE_VALUE && ReadWholeFile(hRead, bytes) && bytes.size() == cb
        && memcmp(bytes.data(), (LPCWSTR)text, cb) == 0;
    if (hRead != INVALID_HANDLE_VALUE)
        CloseHandle(hRead);
    return bOk;
}

// ---------------------------------------------------------------------------------------

CUpdatePrompt::CUpdatePrompt() : m_bAnswered(FALSE)
{
}

void CUpdatePrompt::SetTexts(LPCTSTR pszOptional, LPCTSTR pszMandatory)
{
    m_strOptional = pszOptional;
    m_strMandatory = pszMandatory;
}

BOOL CUpdatePrompt::Ask(LPCTSTR pszText, BOOL bMandatory)
{
    CUpdateInfo info;
    info.Parse(pszText);
    if (!m_bAnswered)
    {
        CString question = CUpdateManager::MakeQuestion(m_strOptional, m_strMandatory, bMandatory,
                                                        info.GetDescription());
        if (!CUpdateManager::AskUser(question, bMandatory, Caption(CString())))
            return FALSE;
    }
    if (!IsWebAddress(info.GetUrl()))
        return FALSE;
    return CeCreateProcess(GetBrowserPath(), info.GetUrl());
}

// ---------------------------------------------------------------------------------------

CUpdateManager::CUpdateManager() : m_dwDataTimeout(CHttpDownload::DataTimeoutMs)
{
    m_strOptional = LoadText(IDS_UPDATE_OPTIONAL);
    m_strMandatory = LoadText(IDS_UPDATE_MANDATORY);
}

CUpdateManager::~CUpdateManager()
{
}

CString CUpdateManager::GetUpdaterPath()
{
    CString path;
    path.Format(_T("%supdater.exe"), (LPCTSTR)CUpdateDataFile::GetProgramFolder());
    return path;
}

// Nothing separates the two parts: "Update?" with the description "1.2" becomes "Update?(1.2)".
CString CUpdateManager::MakeQuestion(LPCTSTR pszOptional, LPCTSTR pszMandatory, BOOL bMandatory,
                                     const CString& description)
{
    CString question = bMandatory ? pszMandatory : pszOptional;
    if (!description.IsEmpty())
        question += _T("(") + description + _T(")");
    return question;
}

BOOL CUpdateManager::AskUser(const CString& question, BOOL bMandatory, LPCTSTR pszCaption)
{
    if (bMandatory)
    {
        MessageBox(MainWindow(), question, pszCaption, MB_OK | MB_ICONINFORMATION);
        return TRUE;
    }
    return MessageBox(MainWindow(), question, pszCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CUpdateManager::Tell(UINT nTextId, LPCTSTR pszCaption)
{
    MessageBox(MainWindow(), LoadText(nTextId), pszCaption, MB_OK | MB_ICONERROR);
}

// A present updater with a valid signature is used without any network access. One that fails is
// deleted, and the code goes on to fetch a new one in the same call.
BOOL CUpdateManager::EnsureUpdater(const CString& updater, LPCTSTR pszCaption)
{
    if (GetFileAttributes(updater) != INVALID_FILE_ATTRIBUTES)
    {
        CSignedFile present;
        if (present.Open(updater))
            return TRUE;
        present.Close();
        DeleteFile(updater);
        Tell(IDS_UPDATER_REFUSED, pszCaption);
    }
    if (m_strServer.IsEmpty())
        return FALSE;
    CString url = m_strServer;
    url.TrimRight(_T('/'));
    url += _T("/dist/updater.exe");

    CHttpDownload download;
    download.SetFileCheck(CheckDownloadedUpdater);
    download.SetDataTimeout(m_dwDataTimeout);
    CString strError;
    BOOL bDone;
    {
        CWaitCursorScope wait;
        bDone = download.Download(url, updater, strError);
    }
    // Other download failures stay silent here, because StartUpdate goes on to the browser.
    if (!bDone && strError == kRefusedByCheck)
        Tell(IDS_UPDATER_REFUSED, pszCaption);
    return bDone;
}

BOOL CUpdateManager::RunUpdater(const CString& updater, const CUpdateInfo& info, LPCTSTR pszCaption)
{
    // Checked again and held from here to the start: what runs is what was checked.
    CSignedFile source;
    if (!source.Open(updater))
    {
        source.Close();
        DeleteFile(updater);
        Tell(IDS_UPDATER_REFUSED, pszCaption);
        return FALSE;
    }
    // Written before the copy is made, so a failure here leaves the run location untouched.
    if (!CUpdateDataFile::Write(info))
    {
        DeleteFile(CUpdateDataFile::GetPath());
        Tell(IDS_UPDATE_FAILED, pszCaption);
        return FALSE;
    }
    CString run = CeDevicePath(GetRunPath());
    CSignedFile target;
    // A file left at the run location, or put there by someone else, is never started: only
    // the copy just made, checked, and equal to the updater.
    BOOL bCopied = CopyFile(updater, run, FALSE) && target.Open(run) && SameContent(updater, run);
    if (!bCopied)
    {
        // A file at the run path that was examined and found not valid is deleted. One with a
        // valid signature stays there, but is not started.
        if (target.GetResult() != CodeSignatureNoFile && target.GetResult() != CodeSignatureValid)
        {
            target.Close();
            DeleteFile(run);
        }
        target.Close();
        DeleteFile(CUpdateDataFile::GetPath());
        Tell(IDS_UPDATE_FAILED, pszCaption);
        return FALSE;
    }
    BOOL bStarted = StartProcess(GetRunPath(), CUpdateDataFile::GetPath());
    // Both files are released only after StartProcess has returned, whatever its result.
    target.Close();
    source.Close();
    if (!bStarted)
    {
        DeleteFile(CUpdateDataFile::GetPath());
        Tell(IDS_UPDATE_FAILED, pszCaption);
    }
    return bStarted;
}

// A null update or a "No" returns FALSE before anything is written or fetched.
BOOL CUpdateManager::StartUpdate(CUpdateInfo* pInfo, BOOL bAsk)
{
    if (pInfo == NULL)
        return FALSE;
    CString caption = Caption(pInfo->GetAppName());
    if (bAsk)
    {
        CString question = MakeQuestion(m_strOptional, m_strMandatory, pInfo->IsMandatory(), pInfo->GetDescription());
        if (!AskUser(question, pInfo->IsMandatory(), caption))
            return FALSE;
    }
    pInfo->SetReturnPath(GetModulePath(NULL));

    CString updater = GetUpdaterPath();
    // Once an updater is present its result is final: if RunUpdater fails, the browser is not
    // tried.
    if (EnsureUpdater(updater, caption))
        return RunUpdater(updater, *pInfo, caption);

    CUpdatePrompt prompt;
    prompt.SetTexts(m_strOptional, m_strMandatory);
    // The question was put above, or the caller chose to skip it, so the prompt must not ask
    // again.
    prompt.SetAnswered(TRUE);
    return prompt.Ask(pInfo->GetUrl(), pInfo->IsMandatory());
}
