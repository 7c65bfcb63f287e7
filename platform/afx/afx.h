/*
 * Declares the base that framework classes build on: the CObject root with its run-time class
 * records, exceptions thrown by pointer, time values and the diagnostic macros. A class puts a
 * DECLARE macro in its body and the matching IMPLEMENT macro in one source file; together they
 * define the record that RUNTIME_CLASS, IsKindOf and the downcasts use. Exceptions are themselves
 * CObject classes, so handlers can tell them apart in the same way. The nested headers are
 * included part-way down because later declarations depend on them, as CFileException does on
 * CString, so their order matters.
 */
#pragma once
// Core of the application framework: run-time classes, strings, exceptions, time, files.
// The window classes live in afxwin.h; the collections in afxcoll.h / afxtempl.h (included
// at the end of this header); the synchronisation objects in afxmt.h.

#ifndef UNICODE
#error "The framework is built for Unicode only"
#endif

#include <windows.h>
#include <tchar.h>
#include <stddef.h>
#include <stdarg.h>
#include <string>
#include <type_traits>
#include <utility>

// winbase.h keeps a 16-bit era macro of this name; CTime::GetCurrentTime needs the name.
#ifdef GetCurrentTime
#undef GetCurrentTime
#endif

#define AFXAPI __stdcall
#define AFX_CDECL __cdecl
#define AFX_INLINE inline
#define AFX_NOVTABLE
#define AFX_EXT_CLASS
#define AFX_DATA
#define AFX_STATIC static
#define AFX_COMDAT

#ifndef _AFX
#define _AFX
#endif

// Diagnostics. ASSERT checks only in _DEBUG builds and never stops the program: it reports
// the file and line through OutputDebugString and stderr. VERIFY always evaluates.
void AFXAPI AfxAssertFailedLine(LPCSTR lpszFileName, int nLine);
#ifdef _DEBUG
// AfxAssertFailedLine returns void, so the comma expression supplies the 0 that || needs as its
// right operand. The report runs only when f is false.
#define ASSERT(f) ((void)((f) || (AfxAssertFailedLine(__FILE__, __LINE__), 0)))
#define VERIFY(f) ASSERT(f)
#else
// sizeof compiles its operand without evaluating it. Side effects inside ASSERT therefore
// disappear in release builds, while variables used only there still count as used.
#define ASSERT(f) ((void)sizeof(!(f)))
// The expression still runs and its result is dropped, so calls with needed side effects belong in
// VERIFY.
#define VERIFY(f) ((void)(f))
#endif
// Evaluates nothing in either build; in particular it does not call AssertValid.
#define ASSERT_VALID(pOb) ((void)sizeof(pOb))
#define ASSERT_KINDOF(class_name, object) ASSERT((object)->IsKindOf(RUNTIME_CLASS(class_name)))
#define ASSERT_POINTER(p, type) ASSERT((p) != NULL)
#define ASSERT_NULL_OR_POINTER(p, type) ((void)sizeof(p))
#define ATLASSERT(f) ASSERT(f)
// Active in all builds, unlike ASSERT: a false condition throws CInvalidArgException. The do/while
// wrapper makes it a single statement, so it can stand before an else.
#define ENSURE(cond) do { if (!(cond)) AfxThrowInvalidArgException(); } while (0)
#define ENSURE_ARG(cond) ENSURE(cond)
#define ATLENSURE(cond) ENSURE(cond)
#define UNUSED(x) ((void)(x))
#define UNUSED_ALWAYS(x) ((void)(x))
#define DEBUG_NEW new

// Discards its arguments, yet they are still evaluated at the call in every build, so keep costly
// or state-changing expressions out of TRACE.
template<typename... Args> inline void AfxTrace(const Args&...) {}
#define TRACE(...) AfxTrace(__VA_ARGS__)
#define TRACE0(sz) AfxTrace(sz)
#define TRACE1(sz, p1) AfxTrace(sz, p1)
#define TRACE2(sz, p1, p2) AfxTrace(sz, p1, p2)
#define TRACE3(sz, p1, p2, p3) AfxTrace(sz, p1, p2, p3)

// Tests for NULL only and does not probe the memory; NULL passes when nBytes is 0.
inline BOOL AfxIsValidAddress(const void* p, UINT_PTR nBytes = 1, BOOL bReadWrite = TRUE)
{
    (void)bReadWrite;
    return p != NULL || nBytes == 0;
}
// The length is ignored, and neither the terminator nor the readable range is checked.
inline BOOL AfxIsValidString(LPCWSTR psz, int nLength = -1) { (void)nLength; return psz != NULL; }
inline BOOL AfxIsValidString(LPCSTR psz, int nLength = -1) { (void)nLength; return psz != NULL; }
void AFXAPI AfxDebugBreak();
void AFXAPI AfxAbort();

// Iteration positions of the collections.
struct __POSITION {};
// An opaque pointer-sized token whose meaning belongs to the class that issued it. CListCtrl, for
// one, stores a row index plus one in it, so it must not be dereferenced.
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

// Module handles. Until the application object sets them, both are the executable's.
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetInstanceHandle(HINSTANCE hInstance);
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);

class CObject;
class CArchive;
class CDumpContext;
class CString;
class CStringA;

// ---------------------------------------------------------------------------------------
// Run-time class information

struct CRuntimeClass
{
    // A narrow string made from the class name by the macro; FromName compares it exactly,
    // including case.
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    // 0xFFFF means that the class is not serialisable.
    UINT m_wSchema;
    // NULL for classes that cannot be created through their record.
    CObject* (PASCAL* m_pfnCreateObject)();
    // Links to the base class's record. CObject holds NULL here, which ends the search in
    // IsDerivedFrom.
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass;
    const void* m_pClassInit;

    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    // Classes are found by name once registered (IMPLEMENT_DYNCREATE and IMPLEMENT_SERIAL
    // register theirs).
    static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
    static CRuntimeClass* PASCAL FromName(LPCWSTR lpszClassName);
    static CObject* PASCAL CreateObject(LPCSTR lpszClassName);
    static CObject* PASCAL CreateObject(LPCWSTR lpszClassName);
};

// Exists for its constructor's side effect: a static object of this type, placed by the IMPLEMENT
// macros, registers a class before main runs.
struct AFX_CLASSINIT
{
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

// RUNTIME_CLASS(CException) becomes the address of CException::classCException. The cast drops
// const because the interfaces take plain pointers; the records are constant, so nothing may write
// through the result.
#define RUNTIME_CLASS(class_name) ((CRuntimeClass*)(&class_name::class##class_name))

// Leaves public access in force, so the members after it need their own access specifier if they
// are to be protected or private.
#define DECLARE_DYNAMIC(class_name) \
public: \
    static const CRuntimeClass class##class_name; \
    virtual CRuntimeClass* GetRuntimeClass() const;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name) \
    static CObject* PASCAL CreateObject();

// Declares the same members as DECLARE_DYNCREATE; the schema number is given only in
// IMPLEMENT_SERIAL.
#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

// The values follow the field order of CRuntimeClass, so a change to that struct must be repeated
// here. They are constants and addresses, which lets a record point to its base's record whatever
// order the source files are initialised in.
#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew, class_init) \
    const CRuntimeClass class_name::class##class_name = { \
        #class_name, (int)sizeof(class class_name), wSchema, pfnNew, \
        RUNTIME_CLASS(base_class_name), NULL, class_init }; \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

// Passes no creation function and registers nothing, so IsKindOf works for the class but FromName
// does not find it.
#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, NULL, NULL)

// The class needs a default constructor, since CreateObject calls new without arguments. The
// static object at the end does the registration, so the macro belongs in a source file, not in a
// header.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    CObject* PASCAL class_name::CreateObject() { return new class_name; } \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject, NULL) \
    static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

// Differs from IMPLEMENT_DYNCREATE only in the schema, which makes IsSerializable return TRUE for
// values other than 0xFFFF.
#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema) \
    CObject* PASCAL class_name::CreateObject() { return new class_name; } \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject, NULL) \
    static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

class CObject
{
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    // Virtual because objects are destroyed through base pointers: CException::Delete runs delete
    // this from the base class.
    virtual ~CObject() {}

protected:
    CObject() {}

private:
    // Copying is deleted, and derived classes lose their implicit copy as well unless they define
    // one themselves.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

public:
    BOOL IsSerializable() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    // The base has no data to store, so its version does nothing; a class with state overrides it.
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}
    virtual void Dump(CDumpContext& dc) const { (void)dc; }

    static const CRuntimeClass classCObject;
    static CRuntimeClass* PASCAL GetThisClass() { return RUNTIME_CLASS(CObject); }
};

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);
CObject* AFXAPI AfxStaticDownCast(CRuntimeClass* pClass, CObject* pObject);

// Gives NULL when the object is NULL or of another class. The C-style casts turn off compile-time
// checking, so the argument must really point to a CObject-derived object.
#define DYNAMIC_DOWNCAST(class_name, object) \
    ((class_name*)AfxDynamicDownCast(RUNTIME_CLASS(class_name), (CObject*)(object)))
// Returns the pointer unchanged even on a mismatch, which is reported only in _DEBUG builds.
#define STATIC_DOWNCAST(class_name, object) \
    ((class_name*)AfxStaticDownCast(RUNTIME_CLASS(class_name), (CObject*)(object)))

// ---------------------------------------------------------------------------------------
// Strings

#include "afxstr.h"

// ---------------------------------------------------------------------------------------
// Exceptions, thrown as pointers: catch (CException* e) { ...; e->Delete(); }

class CException : public CObject
{
    DECLARE_DYNAMIC(CException)
public:
    // Sets auto-delete on, which is right only for exceptions made with new.
    CException();
    explicit CException(BOOL bAutoDelete);
    virtual ~CException();

    // Frees a heap-allocated exception; one made with bAutoDelete FALSE (static or on the
    // stack) is left alone.
    virtual void Delete();
    // Returns TRUE when text was stored, cut to nMaxError characters including the terminator. A
    // NULL buffer or a zero size gives FALSE.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const;
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

    BOOL m_bAutoDelete;
};

// Takes its text from a string resource if one is set, otherwise from GetDefaultMessage, so most
// derived classes need only override that method.
class CSimpleException : public CException
{
    DECLARE_DYNAMIC(CSimpleException)
public:
    CSimpleException();
    explicit CSimpleException(BOOL bAutoDelete);
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const;

protected:
    // Text when no resource string is set.
    virtual LPCTSTR GetDefaultMessage() const { return _T("An unknown error has occurred."); }
    // Both constructors set 0, meaning no resource; a derived class can assign its own id
    // afterwards.
    UINT m_nResourceID;
};

class CMemoryException : public CSimpleException
{
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() {}
    explicit CMemoryException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}
protected:
    virtual LPCTSTR GetDefaultMessage() const { return _T("Out of memory."); }
};

class CNotSupportedException : public CSimpleException
{
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CNotSupportedException() {}
    explicit CNotSupportedException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}
protected:
    virtual LPCTSTR GetDefaultMessage() const { return _T("An unsupported operation was attempted."); }
};

class CInvalidArgException : public CSimpleException
{
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    CInvalidArgException() {}
    explicit CInvalidArgException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}
protected:
    virtual LPCTSTR GetDefaultMessage() const { return _T("Invalid argument."); }
};

class CResourceException : public CSimpleException
{
    DECLARE_DYNAMIC(CResourceException)
public:
    CResourceException() {}
    explicit CResourceException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}
protected:
    virtual LPCTSTR GetDefaultMessage() const { return _T("A required resource was unavailable."); }
};

// Has no wording of its own and so shows the general text of CSimpleException.
class CUserException : public CSimpleException
{
    DECLARE_DYNAMIC(CUserException)
public:
    CUserException() {}
    explicit CUserException(BOOL bAutoDelete) : CSimpleException(bAutoDelete) {}
};

class CFileException : public CException
{
    DECLARE_DYNAMIC(CFileException)
public:
    // The values double as indexes into the message table of GetErrorMessage. A new cause needs
    // its text at the same position, and endOfFile must not be pushed beyond the table.
    enum
    {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    // The default lOsError of -1 stands for no system code given, since 0 would read as success.
    CFileException(int cause = CFileException::none, LONG lOsError = -1, LPCTSTR lpszArchiveName = NULL);
    virtual ~CFileException();

    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const;

    static int PASCAL OsErrorToException(LONG lOsError);
    static int PASCAL ErrnoToException(int nErrno);
    static void PASCAL ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = NULL);
    static void PASCAL ThrowErrno(int nErrno, LPCTSTR lpszFileName = NULL);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

// Because of noreturn, a caller may end a branch with one of these without a return statement.
// Their bodies must therefore leave by throwing on every path.
[[noreturn]] void AFXAPI AfxThrowMemoryException();
[[noreturn]] void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] void AFXAPI AfxThrowInvalidArgException();
[[noreturn]] void AFXAPI AfxThrowResourceException();
[[noreturn]] void AFXAPI AfxThrowUserException();
[[noreturn]] void AFXAPI AfxThrowFileException(int cause, LONG lOsError = -1, LPCTSTR lpszFileName = NULL);

// ---------------------------------------------------------------------------------------
// Time: CTime is 64-bit seconds since 1970-01-01 UTC; its calendar parts and Format are in
// local time (FormatGmt and GetGmtTm in UTC).

class CTimeSpan
{
public:
    CTimeSpan() : m_timeSpan(0) {}
    CTimeSpan(__time64_t time) : m_timeSpan(time) {}
    // The days are widened to 64 bits before multiplying, so large counts do not overflow. One
    // day, 2 hours, 3 minutes and 4 seconds give ((24 + 2) * 60 + 3) * 60 + 4 = 93784. Parts are
    // not range-checked: 90 minutes simply count as an hour and a half.
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
        : m_timeSpan(((((__time64_t)lDays * 24 + nHours) * 60) + nMins) * 60 + nSecs) {}

    void SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) { *this = CTimeSpan(lDays, nHours, nMins, nSecs); }

    // Integer division drops the fraction toward zero, so a negative span has negative parts: -90
    // seconds is -1 minute and -30 seconds.
    LONGLONG GetDays() const { return m_timeSpan / (24 * 3600); }
    LONGLONG GetTotalHours() const { return m_timeSpan / 3600; }
    // The part left after whole days. For 93784 seconds there are 26 total hours and 1 day, so
    // this gives 26 - 24 = 2. Minutes and seconds work the same way.
    LONG GetHours() const { return (LONG)(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const { return m_timeSpan / 60; }
    LONG GetMinutes() const { return (LONG)(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const { return m_timeSpan; }
    LONG GetSeconds() const { return (LONG)(GetTotalSeconds() - GetTotalMinutes() * 60); }
    __time64_t GetTimeSpan() const { return m_timeSpan; }

    // %D days, %H hours, %M minutes, %S seconds, %% percent.
    CString Format(LPCTSTR pFormat) const;
    CString Format(UINT nID) const;

    CTimeSpan operator+(CTimeSpan span) const { return CTimeSpan(m_timeSpan + span.m_timeSpan); }
    CTimeSpan operator-(CTimeSpan span) const { return CTimeSpan(m_timeSpan - span.m_timeSpan); }
    CTimeSpan& operator+=(CTimeSpan span) { m_timeSpan += span.m_timeSpan; return *this; }
    CTimeSpan& operator-=(CTimeSpan span) { m_timeSpan -= span.m_timeSpan; return *this; }
    bool operator==(CTimeSpan span) const { return m_timeSpan == span.m_timeSpan; }
    bool operator!=(CTimeSpan span) const { return m_timeSpan != span.m_timeSpan; }
    bool operator<(CTimeSpan span) const { return m_timeSpan < span.m_timeSpan; }
    bool operator>(CTimeSpan span) const { return m_timeSpan > span.m_timeSpan; }
    bool operator<=(CTimeSpan span) const { return m_timeSpan <= span.m_timeSpan; }
    bool operator>=(CTimeSpan span) const { return m_timeSpan >= span.m_timeSpan; }

private:
    __time64_t m_timeSpan;
};

class CTime
{
public:
    static CTime WINAPI GetCurrentTime();
    static BOOL WINAPI IsValidFILETIME(const FILETIME& ft);

    // Zero is itself a valid time, the start of 1970 UTC, so an unset CTime cannot be told from
    // that moment.
    CTime() : m_time(0) {}
    CTime(__time64_t time) : m_time(time) {}
    // Local calendar time; nDST is accepted for compatibility, the zone's rules decide.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    CTime(WORD wDosDate, WORD wDosTime, int nDST = -1);
    CTime(const SYSTEMTIME& st, int nDST = -1);   // local time
    CTime(const FILETIME& ft, int nDST = -1);     // UTC, as file times are

    CTime& operator=(__time64_t time) { m_time = time; return *this; }

    __time64_t GetTime() const { return m_time; }
    struct tm* GetGmtTm(struct tm* ptm) const;
    struct tm* GetLocalTm(struct tm* ptm) const;
    bool GetAsSystemTime(SYSTEMTIME& st) const;        // local time
    bool GetAsUniversalSystemTime(SYSTEMTIME& st) const; // UTC
    bool GetAsFileTime(FILETIME& ft) const;             // UTC

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;   // 1 = Sunday

    // strftime conversions (%Y %m %d %H %M %S %a %b %c %x %X %j %p %y %#d ...).
    CString Format(LPCTSTR pszFormat) const;
    CString Format(UINT nFormatID) const;
    CString FormatGmt(LPCTSTR pszFormat) const;
    CString FormatGmt(UINT nFormatID) const;

    CTimeSpan operator-(CTime time) const { return CTimeSpan(m_time - time.m_time); }
    CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTimeSpan()); }
    // Adds elapsed seconds, not calendar days: a one-day span is 86400 seconds, so the local hour
    // can shift when daylight saving changes in between.
    CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan span) { m_time += span.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan span) { m_time -= span.GetTimeSpan(); return *this; }
    // Comparisons use the UTC seconds and so do not depend on the local time zone.
    bool operator==(CTime time) const { return m_time == time.m_time; }
    bool operator!=(CTime time) const { return m_time != time.m_time; }
    bool operator<(CTime time) const { return m_time < time.m_time; }
    bool operator>(CTime time) const { return m_time > time.m_time; }
    bool operator<=(CTime time) const { return m_time <= time.m_time; }
    bool operator>=(CTime time) const { return m_time >= time.m_time; }

private:
    __time64_t m_time;
};

// ---------------------------------------------------------------------------------------
// Files

#include "afxfile.h"

// ---------------------------------------------------------------------------------------

#include "afxcollections.h"
