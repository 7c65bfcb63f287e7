/*
 * Wraps std::wstring and std::string in two string classes that count in int and tolerate null
 * pointers in their inline methods. Formatting passes each argument through a small adapter that
 * reduces it to something a C variadic call can carry, then hands everything to one compiled body
 * that reads it back by the format letters. Text changes width through converter objects that own
 * their result, or through constructors and assignments built on the same idea. Comparison and
 * concatenation are free functions, so that a literal may stand on the left of a string.
 */
#pragma once
// CString (UTF-16) and CStringA (multibyte, bytes in some code page), with value semantics:
// every copy owns its characters, so strings may be handed between threads freely.
// Included by afx.h.
//
// Format follows the Unicode printf of the platform: %s and %c take wide arguments, %S, %hs
// and %hc narrow ones, %ls/%ws wide. A CString or CStringA passed to Format is passed as its
// character pointer. Conversions between the two: CStringA(wide) and CString(narrow) use the
// ANSI code page; CW2A(psz, CP_UTF8) / CA2W(psz, CP_UTF8) choose the code page.

class CString;
// CString names these types by reference before they are defined, which an incomplete type allows.
class CStringA;
class CW2A;
class CA2W;

// Arguments of Format: strings travel as their character pointers. Other class objects
// cannot be formatted.
template<class T> inline const T& AfxFormatArg(const T& value)
{
    // An object with its own copy constructor or destructor cannot travel reliably through an
    // ellipsis, so the build stops here instead. A literal such as L"abc" passes: T becomes
    // wchar_t[4], and the returned array reference decays to a pointer in the variadic call.
    static_assert(std::is_trivially_copyable<T>::value, "Format takes numbers, characters, pointers and strings");
    return value;
}
// These overloads must stay above the classes. Ordinary lookup from the Format templates sees only
// what is declared before them, and argument-dependent lookup for a std::wstring searches
// namespace std, not the global one.
inline LPCWSTR AfxFormatArg(const std::wstring& value) { return value.c_str(); }
inline LPCSTR AfxFormatArg(const std::string& value) { return value.c_str(); }
// Only declared at this point, since GetString cannot be called on an incomplete type; the bodies
// follow the two classes.
inline LPCWSTR AfxFormatArg(const CString& value);
inline LPCSTR AfxFormatArg(const CStringA& value);

// Being noreturn, it lets the code after a failed argument check rely on the check having passed.
[[noreturn]] void AFXAPI AfxThrowInvalidArgException();

// The length is stored, not searched for, so a null character inside the text counts in GetLength,
// while a reader of the plain pointer stops at it.
class CString
{
public:
    // Templates can name the character and pointer types through these without spelling out
    // wchar_t; the Y names stand for the other width.
    typedef wchar_t XCHAR;
    typedef LPWSTR PXSTR;
    typedef LPCWSTR PCXSTR;
    typedef char YCHAR;
    typedef LPCSTR PCYSTR;

    CString() {}
    CString(const CString& src) : m_str(src.m_str) {}
    // Takes over the characters of src, which stays valid but with unspecified content. Being
    // noexcept lets std::vector move strings instead of copying them when it grows.
    CString(CString&& src) noexcept : m_str(std::move(src.m_str)) {}
    // A pointer made by MAKEINTRESOURCE loads that string resource.
    CString(LPCWSTR psz);
    CString(LPCSTR psz);
    // An unsigned char pointer does not convert implicitly to char*, so byte buffers need an
    // overload of their own.
    CString(const unsigned char* psz);
    CString(LPCWSTR pch, int nLength);
    CString(LPCSTR pch, int nLength);
    CString(wchar_t ch, int nRepeat = 1);
    CString(char ch, int nRepeat = 1);
    CString(const CStringA& src);
    CString(const CA2W& src);
    ~CString() {}

    CString& operator=(const CString& src) { m_str = src.m_str; return *this; }
    CString& operator=(CString&& src) noexcept { m_str = std::move(src.m_str); return *this; }
    CString& operator=(LPCWSTR psz);
    CString& operator=(LPCSTR psz);
    CString& operator=(const unsigned char* psz) { return operator=((LPCSTR)psz); }
    // Even a null character is stored, giving a string of length 1 and not an empty one.
    CString& operator=(wchar_t ch) { m_str.assign(1, ch); return *this; }
    CString& operator=(char ch);
    CString& operator=(const CStringA& src);
    CString& operator=(const CA2W& src);

    CString& operator+=(const CString& str) { m_str += str.m_str; return *this; }
    // Null adds nothing; without the test std::wstring would read through the null pointer.
    CString& operator+=(LPCWSTR psz) { if (psz) m_str += psz; return *this; }
    CString& operator+=(LPCSTR psz);
    CString& operator+=(wchar_t ch) { m_str += ch; return *this; }
    CString& operator+=(char ch);
    CString& operator+=(const CStringA& str);

    // Access
    int GetLength() const { return (int)m_str.size(); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    wchar_t GetAt(int nIndex) const;
    void SetAt(int nIndex, wchar_t ch);
    // Returns a copy of the character, so s[i] = ch does not compile; writing goes through SetAt.
    wchar_t operator[](int nIndex) const { return GetAt(nIndex); }
    // The pointer belongs to this object and goes stale once the string changes or is destroyed.
    // An ellipsis call applies no such conversion, which is why Format runs its arguments through
    // AfxFormatArg.
    operator LPCWSTR() const { return m_str.c_str(); }
    LPCWSTR GetString() const { return m_str.c_str(); }
    static int PASCAL StringLength(LPCWSTR psz) { return psz ? (int)wcslen(psz) : 0; }

    void SetString(LPCWSTR psz);
    void SetString(LPCWSTR psz, int nLength);
    void Append(const CString& str) { m_str += str.m_str; }
    void Append(LPCWSTR psz) { if (psz) m_str += psz; }
    void Append(LPCWSTR psz, int nLength);
    void AppendChar(wchar_t ch) { m_str += ch; }

    // Comparison: <0, 0 or >0.
    int Compare(LPCWSTR psz) const;
    int CompareNoCase(LPCWSTR psz) const;
    int Collate(LPCWSTR psz) const;
    int CollateNoCase(LPCWSTR psz) const;

    // Formatting
    template<typename... Args>
    void Format(LPCWSTR pszFormat, const Args&... args) { FormatInternal(pszFormat, AfxFormatArg(args)...); }
    template<typename... Args>
    void Format(UINT nFormatID, const Args&... args)
    {
        // The format text is loaded into a separate string, so an argument that refers to this
        // same string still points at its old characters when FormatInternal is called.
        CString fmt;
        fmt.LoadString(nFormatID);
        FormatInternal(fmt.GetString(), AfxFormatArg(args)...);
    }
    template<typename... Args>
    void AppendFormat(LPCWSTR pszFormat, const Args&... args) { AppendFormatInternal(pszFormat, AfxFormatArg(args)...); }
    template<typename... Args>
    void AppendFormat(UINT nFormatID, const Args&... args)
    {
        // Loading into this string would wipe the text that is to be appended to.
        CString fmt;
        fmt.LoadString(nFormatID);
        AppendFormatInternal(fmt.GetString(), AfxFormatArg(args)...);
    }
    // The list is spent after the call; a caller that needs the arguments twice must va_copy
    // first.
    void FormatV(LPCWSTR pszFormat, va_list args);
    void AppendFormatV(LPCWSTR pszFormat, va_list args);
    // Inserts (%1, %2!d!, ...) as ::FormatMessage does with a string.
    template<typename... Args>
    void FormatMessage(LPCWSTR pszFormat, const Args&... args) { FormatMessageInternal(pszFormat, AfxFormatArg(args)...); }
    template<typename... Args>
    void FormatMessage(UINT nFormatID, const Args&... args)
    {
        CString fmt;
        fmt.LoadString(nFormatID);
        FormatMessageInternal(fmt.GetString(), AfxFormatArg(args)...);
    }
    // Takes a pointer to the list, as ::FormatMessage itself does, where FormatV takes the list by
    // value.
    void FormatMessageV(LPCWSTR pszFormat, va_list* pArgList);

    // Searching: an index, or -1.
    int Find(wchar_t ch, int nStart = 0) const;
    // To go on searching, pass the last index plus the length of the match: in "a,b,c" the first
    // comma is at 1, and a search from 2 finds the one at 3.
    int Find(LPCWSTR pszSub, int nStart = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(LPCWSTR pszCharSet) const;

    // Extraction; counts and positions out of range are clamped.
    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    // With "abcdef", Mid(2, 3) gives "cde" and Mid(4, 10) is cut to "ef".
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCWSTR pszCharSet) const;
    CString SpanExcluding(LPCWSTR pszCharSet) const;
    // Next token after iStart, skipping leading delimiters; iStart becomes -1 at the end.
    CString Tokenize(LPCWSTR pszTokens, int& iStart) const;

    // Editing; the int results are counts (Replace, Remove) or the new length.
    int Replace(wchar_t chOld, wchar_t chNew);
    int Replace(LPCWSTR pszOld, LPCWSTR pszNew);
    int Remove(wchar_t chRemove);
    int Insert(int nIndex, wchar_t ch);
    int Insert(int nIndex, LPCWSTR psz);
    int Delete(int nIndex, int nCount = 1);
    void Truncate(int nNewLength);

    // Changes the string in place and returns it, so calls can be chained, as in
    // s.Trim().MakeLower().
    CString& Trim();
    CString& Trim(wchar_t chTarget);
    CString& Trim(LPCWSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t chTarget);
    CString& TrimLeft(LPCWSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(wchar_t chTarget);
    CString& TrimRight(LPCWSTR pszTargets);

    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();

    // Raw buffer: write at most the requested characters, then ReleaseBuffer (-1 takes the
    // length up to the first null).
    LPWSTR GetBuffer();
    // Until ReleaseBuffer is called the stored length need not match what was written, so no other
    // method should be used in between. The pointer dies with the next change that reallocates.
    LPWSTR GetBuffer(int nMinBufferLength);
    LPWSTR GetBufferSetLength(int nLength);
    // Pass the exact count when the data may hold nulls or was not terminated, because -1 relies
    // on finding a null.
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength);
    // Takes no lock: it is GetBuffer under another name, and UnlockBuffer does nothing, so a
    // changed length still needs ReleaseBuffer.
    LPWSTR LockBuffer() { return GetBuffer(); }
    void UnlockBuffer() {}
    void Preallocate(int nLength);
    // Only a request to the library, and it may move the characters, so pointers taken earlier
    // must not be used afterwards.
    void FreeExtra() { m_str.shrink_to_fit(); }
    // The capacity leaves out the room for the terminating null.
    int GetAllocLength() const { return (int)m_str.capacity(); }

    // String resources of AfxGetResourceHandle() or the given module.
    BOOL LoadString(UINT nID);
    BOOL LoadString(HINSTANCE hInstance, UINT nID);

    // The caller owns the result and frees it with SysFreeString.
    BSTR AllocSysString() const;

    // The standard string beneath, for code that works with the standard library.
    const std::wstring& str() const { return m_str; }

    // The ellipsis carries no types: char and short widen to int, float widens to double, and the
    // format text alone decides how each argument is read, so letters and arguments must agree in
    // size and kind. The caller clears the stack under __cdecl, which an argument list of varying
    // length requires.
    void __cdecl FormatInternal(LPCWSTR pszFormat, ...);
    void __cdecl AppendFormatInternal(LPCWSTR pszFormat, ...);
    void __cdecl FormatMessageInternal(LPCWSTR pszFormat, ...);

private:
    // The whole state of the object. std::wstring keeps a null after the last character, which
    // lets GetString hand out the pointer without a copy.
    std::wstring m_str;
};

// The same type under a second name, so a function cannot be overloaded on both.
typedef CString CStringW;

// Nothing here records which code page the bytes are in, so the code that fills the string has to
// know. UTF-8 bytes must reach a CString through CA2W with CP_UTF8; a direct conversion would read
// them as ANSI.
class CStringA
{
public:
    CStringA() {}
    CStringA(const CStringA& src) : m_str(src.m_str) {}
    CStringA(CStringA&& src) noexcept : m_str(std::move(src.m_str)) {}
    CStringA(LPCSTR psz) { if (psz) m_str = psz; }
    CStringA(const unsigned char* psz) { if (psz) m_str = (LPCSTR)psz; }
    CStringA(LPCSTR pch, int nLength);
    // A count of zero or less gives an empty string; unguarded, a negative int would become a huge
    // size_t in assign.
    CStringA(char ch, int nRepeat = 1) { if (nRepeat > 0) m_str.assign(nRepeat, ch); }
    // Wide to the ANSI code page.
    CStringA(LPCWSTR psz);
    CStringA(const CString& src);
    CStringA(const CW2A& src);
    ~CStringA() {}

    CStringA& operator=(const CStringA& src) { m_str = src.m_str; return *this; }
    CStringA& operator=(CStringA&& src) noexcept { m_str = std::move(src.m_str); return *this; }
    // Null empties the string here, whereas += with null leaves it as it was.
    CStringA& operator=(LPCSTR psz) { if (psz) m_str = psz; else m_str.clear(); return *this; }
    CStringA& operator=(char ch) { m_str.assign(1, ch); return *this; }
    // The text is converted into a temporary, whose buffer the move assignment then takes over.
    CStringA& operator=(LPCWSTR psz) { return operator=(CStringA(psz)); }
    CStringA& operator=(const CString& src) { return operator=(CStringA(src)); }
    CStringA& operator=(const CW2A& src) { return operator=(CStringA(src)); }

    CStringA& operator+=(const CStringA& str) { m_str += str.m_str; return *this; }
    CStringA& operator+=(LPCSTR psz) { if (psz) m_str += psz; return *this; }
    CStringA& operator+=(char ch) { m_str += ch; return *this; }

    int GetLength() const { return (int)m_str.size(); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char GetAt(int nIndex) const;
    void SetAt(int nIndex, char ch);
    char operator[](int nIndex) const { return GetAt(nIndex); }
    operator LPCSTR() const { return m_str.c_str(); }
    LPCSTR GetString() const { return m_str.c_str(); }
    void SetString(LPCSTR psz, int nLength);
    void Append(LPCSTR psz) { if (psz) m_str += psz; }
    void Append(LPCSTR psz, int nLength);
    void AppendChar(char ch) { m_str += ch; }

    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;

    // Narrow printf: %s and %c narrow, %S, %ls and %lc wide (converted to the ANSI code page).
    template<typename... Args>
    void Format(LPCSTR pszFormat, const Args&... args) { FormatInternal(pszFormat, AfxFormatArg(args)...); }
    template<typename... Args>
    void AppendFormat(LPCSTR pszFormat, const Args&... args) { AppendFormatInternal(pszFormat, AfxFormatArg(args)...); }
    void FormatV(LPCSTR pszFormat, va_list args);
    void AppendFormatV(LPCSTR pszFormat, va_list args);

    int Find(char ch, int nStart = 0) const;
    int Find(LPCSTR pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR pszCharSet) const;
    // Counts are bytes, not characters: in UTF-8 text that starts with é, stored as C3 A9, Left(1)
    // returns just the first half of it.
    CStringA Left(int nCount) const;
    CStringA Mid(int nFirst) const;
    CStringA Mid(int nFirst, int nCount) const;
    CStringA Right(int nCount) const;
    // The method is const, so iStart is the only memory of the position. Set it to 0 before the
    // first call and pass the same variable back untouched.
    CStringA Tokenize(LPCSTR pszTokens, int& iStart) const;

    int Replace(char chOld, char chNew);
    int Replace(LPCSTR pszOld, LPCSTR pszNew);
    int Remove(char chRemove);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCSTR psz);
    int Delete(int nIndex, int nCount = 1);
    void Truncate(int nNewLength);
    CStringA& Trim();
    CStringA& Trim(char chTarget);
    CStringA& Trim(LPCSTR pszTargets);
    CStringA& TrimLeft();
    CStringA& TrimLeft(char chTarget);
    CStringA& TrimLeft(LPCSTR pszTargets);
    CStringA& TrimRight();
    CStringA& TrimRight(char chTarget);
    CStringA& TrimRight(LPCSTR pszTargets);
    // ASCII letters only: the bytes' code page is not known here.
    CStringA& MakeLower();
    CStringA& MakeUpper();
    CStringA& MakeReverse();

    LPSTR GetBuffer();
    LPSTR GetBuffer(int nMinBufferLength);
    LPSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength);
    void Preallocate(int nLength);
    void FreeExtra() { m_str.shrink_to_fit(); }

    const std::string& str() const { return m_str; }

    void __cdecl FormatInternal(LPCSTR pszFormat, ...);
    void __cdecl AppendFormatInternal(LPCSTR pszFormat, ...);

private:
    std::string m_str;
};

// The pointer is borrowed, not copied. Format holds its arguments by reference, so a temporary
// CString lives until the whole call is over.
inline LPCWSTR AfxFormatArg(const CString& value) { return value.GetString(); }
inline LPCSTR AfxFormatArg(const CStringA& value) { return value.GetString(); }

// The formatting engine itself, for code with its own va_list.
void AFXAPI AfxFormatStringV(std::wstring& out, LPCWSTR pszFormat, va_list args);
void AFXAPI AfxFormatStringV(std::string& out, LPCSTR pszFormat, va_list args);

// Concatenation
CString AFXAPI operator+(const CString& s1, const CString& s2);
CString AFXAPI operator+(const CString& s1, LPCWSTR s2);
// One operand must be a string object; two plain literals are pointers, which the language does
// not add.
CString AFXAPI operator+(LPCWSTR s1, const CString& s2);
// An exact match is needed for str + L'x'; otherwise the conversion to LPCWSTR would make pointer
// arithmetic a candidate, with the character as an offset.
CString AFXAPI operator+(const CString& s1, wchar_t ch);
CString AFXAPI operator+(wchar_t ch, const CString& s2);
CString AFXAPI operator+(const CString& s1, char ch);
CString AFXAPI operator+(char ch, const CString& s2);
CStringA AFXAPI operator+(const CStringA& s1, const CStringA& s2);
CStringA AFXAPI operator+(const CStringA& s1, LPCSTR s2);
CStringA AFXAPI operator+(LPCSTR s1, const CStringA& s2);
CStringA AFXAPI operator+(const CStringA& s1, char ch);
CStringA AFXAPI operator+(char ch, const CStringA& s2);

// Comparison (case-sensitive, ordinal). A null pointer compares as the empty string.
inline bool operator==(const CString& s1, const CString& s2) { return s1.str() == s2.str(); }
// Compare receives a bare pointer and so sees s2 up to its first null, while the overload for two
// CStrings compares stored lengths and all characters.
inline bool operator==(const CString& s1, LPCWSTR s2) { return s1.Compare(s2) == 0; }
inline bool operator==(LPCWSTR s1, const CString& s2) { return s2.Compare(s1) == 0; }
// The length test keeps the empty string apart from L'\0', since the first character of an empty
// string also reads as 0.
inline bool operator==(const CString& s1, wchar_t ch) { return s1.GetLength() == 1 && s1.GetString()[0] == ch; }
inline bool operator==(wchar_t ch, const CString& s2) { return s2 == ch; }
inline bool operator!=(const CString& s1, const CString& s2) { return !(s1 == s2); }
inline bool operator!=(const CString& s1, LPCWSTR s2) { return !(s1 == s2); }
inline bool operator!=(LPCWSTR s1, const CString& s2) { return !(s1 == s2); }
inline bool operator!=(const CString& s1, wchar_t ch) { return !(s1 == ch); }
inline bool operator!=(wchar_t ch, const CString& s2) { return !(s2 == ch); }
// Ordinal order goes by code value and not by language: "Z" (0x5A) sorts before "a" (0x61).
inline bool operator<(const CString& s1, const CString& s2) { return s1.Compare(s2) < 0; }
inline bool operator<(const CString& s1, LPCWSTR s2) { return s1.Compare(s2) < 0; }
// The operands are swapped, so the sign is too: L"a" < s2 with s2 = "b" asks whether "b" compares
// above "a", which is true.
inline bool operator<(LPCWSTR s1, const CString& s2) { return s2.Compare(s1) > 0; }
inline bool operator>(const CString& s1, const CString& s2) { return s1.Compare(s2) > 0; }
inline bool operator>(const CString& s1, LPCWSTR s2) { return s1.Compare(s2) > 0; }
inline bool operator>(LPCWSTR s1, const CString& s2) { return s2.Compare(s1) < 0; }
inline bool operator<=(const CString& s1, const CString& s2) { return s1.Compare(s2) <= 0; }
inline bool operator<=(const CString& s1, LPCWSTR s2) { return s1.Compare(s2) <= 0; }
inline bool operator<=(LPCWSTR s1, const CString& s2) { return s2.Compare(s1) >= 0; }
inline bool operator>=(const CString& s1, const CString& s2) { return s1.Compare(s2) >= 0; }
inline bool operator>=(const CString& s1, LPCWSTR s2) { return s1.Compare(s2) >= 0; }
inline bool operator>=(LPCWSTR s1, const CString& s2) { return s2.Compare(s1) <= 0; }

// Equality is by bytes, so the same text held in two code pages can compare as different.
inline bool operator==(const CStringA& s1, const CStringA& s2) { return s1.str() == s2.str(); }
inline bool operator==(const CStringA& s1, LPCSTR s2) { return s1.Compare(s2) == 0; }
inline bool operator==(LPCSTR s1, const CStringA& s2) { return s2.Compare(s1) == 0; }
inline bool operator!=(const CStringA& s1, const CStringA& s2) { return !(s1 == s2); }
inline bool operator!=(const CStringA& s1, LPCSTR s2) { return !(s1 == s2); }
inline bool operator!=(LPCSTR s1, const CStringA& s2) { return !(s1 == s2); }
inline bool operator<(const CStringA& s1, const CStringA& s2) { return s1.Compare(s2) < 0; }
inline bool operator<(const CStringA& s1, LPCSTR s2) { return s1.Compare(s2) < 0; }
inline bool operator>(const CStringA& s1, const CStringA& s2) { return s1.Compare(s2) > 0; }
inline bool operator>(const CStringA& s1, LPCSTR s2) { return s1.Compare(s2) > 0; }

// ---------------------------------------------------------------------------------------
// Code page conversions. The converted text lives as long as the converter object:
//     CW2A utf8(str, CP_UTF8);  send((LPCSTR)utf8, utf8.GetLength());
//     CString s = CA2W(bytes, CP_UTF8);
// Characters that the code page cannot hold become '?'; invalid UTF-8 becomes U+FFFD.

class CW2A
{
public:
    CW2A(LPCWSTR psz, UINT nCodePage = CP_ACP);
    // The code page has no default here, so the second argument of a two-argument call, as in
    // CW2A(psz, CP_UTF8), is a code page and never a length.
    CW2A(LPCWSTR psz, int nLength, UINT nCodePage);
    // Suits functions that take LPSTR but do not write; the text must be treated as read-only. A
    // pointer kept from a temporary, as in LPCSTR p = CW2A(s);, dangles once the statement ends.
    operator LPSTR() const { return const_cast<LPSTR>(m_str.c_str()); }
    // Bytes after conversion, not characters of the source: "é" in UTF-8 gives 2.
    int GetLength() const { return (int)m_str.size(); }
    const std::string& str() const { return m_str; }
private:
    // Converters cannot be passed around by value; to keep the text, copy it into a CStringA.
    CW2A(const CW2A&) = delete;
    CW2A& operator=(const CW2A&) = delete;
    std::string m_str;
};

class CA2W
{
public:
    CA2W(LPCSTR psz, UINT nCodePage = CP_ACP);
    CA2W(LPCSTR psz, int nLength, UINT nCodePage);
    operator LPWSTR() const { return const_cast<LPWSTR>(m_str.c_str()); }
    // UTF-16 units: an emoji of four UTF-8 bytes counts as 2.
    int GetLength() const { return (int)m_str.size(); }
    const std::wstring& str() const { return m_str; }
private:
    CA2W(const CA2W&) = delete;
    CA2W& operator=(const CA2W&) = delete;
    std::wstring m_str;
};

// Wide to wide: no conversion, the pointer is passed on.
class CW2W
{
public:
    // The code page is accepted and ignored, so calls written for the converting classes also
    // compile with this one.
    CW2W(LPCWSTR psz, UINT nCodePage = CP_ACP) : m_psz(psz) { (void)nCodePage; }
    operator LPWSTR() const { return const_cast<LPWSTR>(m_psz); }
private:
    // Borrowed, so unlike the converters above this object keeps no text alive; the source string
    // must outlive it.
    LPCWSTR m_psz;
};

// T is the wide character in these names, so CT2A really converts while CT2W and CW2T pass the
// pointer on. The variants with a further C are the same classes and still yield a non-const
// pointer.
typedef CW2A CT2A;
typedef CW2A CT2CA;
typedef CW2A CW2CA;
typedef CA2W CA2T;
typedef CA2W CA2CT;
typedef CA2W CA2CW;
typedef CW2W CT2W;
typedef CW2W CT2CW;
typedef CW2W CW2T;
typedef CW2W CW2CT;

// Whole-string helpers over the converters.
CStringA AFXAPI AfxWideToMultiByte(LPCWSTR psz, UINT nCodePage);
// The returned string owns its text, so it may be kept beyond the statement, unlike a pointer
// taken from a temporary converter.
CString AFXAPI AfxMultiByteToWide(LPCSTR psz, UINT nCodePage);
