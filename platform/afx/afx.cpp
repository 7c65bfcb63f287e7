/*
 * Turns failures into exceptions thrown as pointers and gives classes a run-time identity that can
 * be tested, looked up by name and used to create objects. Macro-defined class records form a
 * chain through their base pointers, which IsKindOf and the downcasts follow; classes that can be
 * created by name also enter a locked list during static initialisation. System and errno codes
 * are first mapped to a cause, then thrown with the original OS code and the file name. The
 * catcher reads the text with GetErrorMessage and ends with Delete, which honours the flag set
 * when the exception was built.
 */
#include "afx.h"

#include <stdio.h>
#include <string.h>
#include <errno.h>
#include <vector>

// ---------------------------------------------------------------------------------------
// Diagnostics and module handles

void AFXAPI AfxAssertFailedLine(LPCSTR lpszFileName, int nLine)
{
    char text[512];
    _snprintf(text, sizeof(text) - 1, "Assertion failed: %s(%d)\n", lpszFileName ? lpszFileName : "?", nLine);
    // _snprintf writes no terminator when the text is cut off, so the byte its size limit left
    // free is set here.
    text[sizeof(text) - 1] = 0;
    OutputDebugStringA(text);
    fputs(text, stderr);
}

void AFXAPI AfxDebugBreak()
{
    DebugBreak();
}

void AFXAPI AfxAbort()
{
    // Ends the process at once with exit code 3; destructors and atexit handlers do not run.
    TerminateProcess(GetCurrentProcess(), 3);
}

static HINSTANCE volatile gAfxInstance = NULL;
static HINSTANCE volatile gAfxResource = NULL;

HINSTANCE AFXAPI AfxGetInstanceHandle()
{
    // One read into a local, so that the value tested is also the value returned even if another
    // thread changes the global in between.
    HINSTANCE h = gAfxInstance;
    return h != NULL ? h : GetModuleHandle(NULL);
}

HINSTANCE AFXAPI AfxGetResourceHandle()
{
    HINSTANCE h = gAfxResource;
    // The fallback has two steps: with no resource module set the instance handle is used, and
    // with no instance set either, the executable's own module.
    return h != NULL ? h : AfxGetInstanceHandle();
}

void AFXAPI AfxSetInstanceHandle(HINSTANCE hInstance)
{
    gAfxInstance = hInstance;
}

void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource)
{
    gAfxResource = hInstResource;
}

// ---------------------------------------------------------------------------------------
// Run-time classes

const CRuntimeClass CObject::classCObject = { "CObject", (int)sizeof(CObject), 0xFFFF, NULL, NULL, NULL, NULL };

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

void CObject::Serialize(CArchive& ar)
{
    (void)ar;
}

BOOL CObject::IsSerializable() const
{
    // Schema 0xFFFF marks a class as not serialisable. GetRuntimeClass is virtual, so the record
    // tested is that of the object's actual class.
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

CObject* CRuntimeClass::CreateObject()
{
    // Classes set up with IMPLEMENT_DYNAMIC have no creation function, so a caller must expect
    // NULL here.
    if (m_pfnCreateObject == NULL)
        return NULL;
    return (*m_pfnCreateObject)();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    if (pBaseClass == NULL)
        return FALSE;
    // The walk starts at the class itself, so a class counts as derived from itself. For
    // CMemoryException it visits CMemoryException, CSimpleException, CException and CObject, then
    // stops at the NULL base. Records are compared by address, not by name.
    for (const CRuntimeClass* pClass = this; pClass != NULL; pClass = pClass->m_pBaseClass)
    {
        if (pClass == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

// Registered classes live in a list of their own: the class records are constant data.
static CRITICAL_SECTION* ClassListLock()
{
    // Built on first use, because AFX_CLASSINIT objects in other source files may run before this
    // file's own globals are initialised. The section is not deleted, so it stays usable during
    // shutdown.
    static CRITICAL_SECTION* pLock = []() {
        static CRITICAL_SECTION cs;
        InitializeCriticalSection(&cs);
        return &cs;
    }();
    return pLock;
}

static std::vector<CRuntimeClass*>& ClassList()
{
    // A local static for the same reason as the lock: registration can come before this file's
    // globals. Hold ClassListLock while touching it.
    static std::vector<CRuntimeClass*> classes;
    return classes;
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass)
{
    EnterCriticalSection(ClassListLock());
    // Duplicates are not checked; when two classes share a name, FromName returns the one
    // registered first.
    ClassList().push_back(pNewClass);
    LeaveCriticalSection(ClassListLock());
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (lpszClassName == NULL)
        return NULL;
    CRuntimeClass* pFound = NULL;
    EnterCriticalSection(ClassListLock());
    for (CRuntimeClass* pClass : ClassList())
    {
        if (strcmp(pClass->m_lpszClassName, lpszClassName) == 0)
        {
            pFound = pClass;
            // Leaves the loop rather than the function, so the lock is released on the one path
            // below.
            break;
        }
    }
    LeaveCriticalSection(ClassListLock());
    return pFound;
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCWSTR lpszClassName)
{
    if (lpszClassName == NULL)
        return NULL;
    // The converted string is a temporary that lives until the call has returned, which is long
    // enough because FromName keeps no pointer to it.
    return FromName((LPCSTR)CW2A(lpszClassName, CP_ACP));
}

CObject* PASCAL CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    CRuntimeClass* pClass = FromName(lpszClassName);
    return pClass != NULL ? pClass->CreateObject() : NULL;
}

CObject* PASCAL CRuntimeClass::CreateObject(LPCWSTR lpszClassName)
{
    CRuntimeClass* pClass = FromName(lpszClassName);
    return pClass != NULL ? pClass->CreateObject() : NULL;
}

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject)
{
    if (pObject != NULL && pObject->IsKindOf(pClass))
        return pObject;
    return NULL;
}

CObject* AFXAPI AfxStaticDownCast(CRuntimeClass* pClass, CObject* pObject)
{
    (void)pClass;
    // Checked in _DEBUG builds only, where a mismatch is reported and the pointer still returned.
    // Use AfxDynamicDownCast when the class is uncertain.
    ASSERT(pObject == NULL || pObject->IsKindOf(pClass));
    return pObject;
}

// ---------------------------------------------------------------------------------------
// Exceptions

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)

CException::CException() : m_bAutoDelete(TRUE)
{
}

CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete)
{
}

CException::~CException()
{
}

void CException::Delete()
{
    // The object may be gone after this, so a caller must not touch it again.
    if (m_bAutoDelete > 0)
        delete this;
}

static BOOL CopyMessage(LPCTSTR pszText, LPTSTR lpszError, UINT nMaxError)
{
    if (lpszError == NULL || nMaxError == 0)
        return FALSE;
    // lstrcpyn counts the terminator in its limit: with nMaxError 8, at most 7 characters are
    // copied and the rest is dropped.
    lstrcpyn(lpszError, pszText, (int)nMaxError);
    return TRUE;
}

// The base class has no text: it empties the buffer and returns FALSE, which sends ReportError to
// its fallbacks.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext != NULL)
        *pnHelpContext = 0;
    if (lpszError != NULL && nMaxError > 0)
        *lpszError = 0;
    return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID)
{
    TCHAR text[512];
    CString message;
    // The exception's own text wins; nMessageID is tried only when there is none, and the fixed
    // sentence below covers an empty result from either.
    if (GetErrorMessage(text, _countof(text)))
        message = text;
    else if (nMessageID != 0)
        message.LoadString(nMessageID);
    if (message.IsEmpty())
        message = _T("An unknown error has occurred.");
    return MessageBox(NULL, message, NULL, nType);
}

CSimpleException::CSimpleException() : m_nResourceID(0)
{
}

CSimpleException::CSimpleException(BOOL bAutoDelete) : CException(bAutoDelete), m_nResourceID(0)
{
}

BOOL CSimpleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext != NULL)
        *pnHelpContext = 0;
    CString text;
    if (m_nResourceID != 0)
        text.LoadString(m_nResourceID);
    // Reached with empty text when no resource is set or the string came back empty; the derived
    // class then supplies the wording.
    if (text.IsEmpty())
        text = GetDefaultMessage();
    return CopyMessage(text, lpszError, nMaxError);
}

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{
}

CFileException::~CFileException()
{
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext != NULL)
        *pnHelpContext = 0;
    // Indexed by m_cause, so the order must match the enum in CFileException: badPath is 3 and
    // selects "All or part of the path is invalid".
    static const LPCTSTR causes[] = {
        _T("No error occurred"),
        _T("An unspecified error occurred"),
        _T("The file could not be found"),
        _T("All or part of the path is invalid"),
        _T("Too many files are open"),
        _T("Access to the file was denied"),
        _T("An invalid file handle was used"),
        _T("The current working directory cannot be removed"),
        _T("There are no more directory entries"),
        _T("An error occurred while setting the file position"),
        _T("A hardware I/O error occurred"),
        _T("A sharing violation occurred"),
        _T("A locking violation occurred"),
        _T("The disk is full"),
        _T("The end of the file was reached")
    };
    // m_cause is public and can hold any number, so a value outside the table falls back to the
    // unspecified error.
    LPCTSTR pszCause = (m_cause >= 0 && m_cause < (int)_countof(causes)) ? causes[m_cause] : causes[genericException];
    CString text;
    if (m_strFileName.IsEmpty())
        text.Format(_T("%s."), pszCause);
    else
        text.Format(_T("%s: %s."), pszCause, m_strFileName);
    return CopyMessage(text, lpszError, nMaxError);
}

int PASCAL CFileException::OsErrorToException(LONG lOsError)
{
    // Many system codes share one cause: ERROR_WRITE_PROTECT and ERROR_FILE_EXISTS both become
    // accessDenied. Code that needs the difference should read m_lOsError.
    switch ((DWORD)lOsError)
    {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CANNOT_MAKE:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return removeCurrentDir;
    case ERROR_NO_MORE_FILES:
        return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
        return badSeek;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_NOT_READY:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_LOCK_FAILED:
    case ERROR_NOT_LOCKED:
        return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

int PASCAL CFileException::ErrnoToException(int nErrno)
{
    switch (nErrno)
    {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case EMFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case ENOSPC:
        return diskFull;
    case EIO:
        return hardIO;
    default:
        return genericException;
    }
}

void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName)
{
    // Zero means success and returns normally, so a result can be passed in without testing it
    // first.
    if (lOsError != 0)
        AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void PASCAL CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName)
{
    // _doserrno is the system code behind the C runtime's last failure. It is read only now, so
    // another runtime call made after the failure could replace it.
    if (nErrno != 0)
        AfxThrowFileException(ErrnoToException(nErrno), _doserrno, lpszFileName);
}

void AFXAPI AfxThrowMemoryException()
{
    // Allocating the exception could fail as well: one shared instance, never deleted.
    static CMemoryException sMemoryException(FALSE);
    // Thrown as a pointer so that handlers for CException* catch it too; its FALSE flag makes
    // their Delete call harmless to the static object.
    throw (CMemoryException*)&sMemoryException;
}

void AFXAPI AfxThrowNotSupportedException()
{
    // Allocated with the auto-delete flag on, so the handler has to call Delete or the object
    // leaks.
    throw new CNotSupportedException;
}

void AFXAPI AfxThrowInvalidArgException()
{
    throw new CInvalidArgException;
}

void AFXAPI AfxThrowResourceException()
{
    throw new CResourceException;
}

void AFXAPI AfxThrowUserException()
{
    throw new CUserException;
}

void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}
