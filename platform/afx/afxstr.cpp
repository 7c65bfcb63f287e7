/*
 * Implements the wide CString, the narrow CStringA and the converters between them, all storing
 * their text in a standard string. The searching, slicing and editing logic is written once as
 * templates over the character type, and the members of both classes forward to it. Text crosses
 * between wide and narrow through ToWide and ToNarrow, using the ANSI code page unless a converter
 * is given another. Out-of-range positions are mostly clamped, while negative lengths and bad
 * indexes in the checked members throw an invalid-argument exception. Writing through GetBuffer
 * must be followed by ReleaseBuffer, which sets the length again.
 */
#include "afx.h"

#include <string.h>
#include <wchar.h>
#include <wctype.h>
#include <ctype.h>
#include <oleauto.h>
#include <algorithm>

// ---------------------------------------------------------------------------------------
// Shared algorithms of the wide and narrow strings

namespace {

// NULL counts as an empty string, which lets callers pass optional text straight through.
template<class CH> size_t Len(const CH* psz);
template<> size_t Len<wchar_t>(const wchar_t* psz) { return psz ? wcslen(psz) : 0; }
template<> size_t Len<char>(const char* psz) { return psz ? strlen(psz) : 0; }

template<class CH> bool IsSpace(CH ch);
template<> bool IsSpace<wchar_t>(wchar_t ch) { return iswspace(ch) != 0; }
// isspace takes values 0 to 255; without the cast a char above 127 could arrive negative.
template<> bool IsSpace<char>(char ch) { return isspace((unsigned char)ch) != 0; }

// A NULL set holds nothing, and the set's terminator is never compared, so a zero character is in
// no set.
template<class CH> bool InSet(CH ch, const CH* pszSet)
{
    if (pszSet == NULL)
        return false;
    for (; *pszSet; pszSet++)
    {
        if (*pszSet == ch)
            return true;
    }
    return false;
}

template<class CH> int FindChar(const std::basic_string<CH>& s, CH ch, int nStart)
{
    if (nStart < 0)
        nStart = 0;
    // A start at or past the end finds nothing, since no character is left there.
    if ((size_t)nStart >= s.size())
        return -1;
    size_t pos = s.find(ch, (size_t)nStart);
    return pos == std::basic_string<CH>::npos ? -1 : (int)pos;
}

template<class CH> int FindSub(const std::basic_string<CH>& s, const CH* pszSub, int nStart)
{
    if (nStart < 0)
        nStart = 0;
    // Unlike the character search, a start equal to the length is allowed: the empty string is
    // found there, so "" from 3 in "abc" gives 3.
    if ((size_t)nStart > s.size())
        return -1;
    // NULL is treated as the empty string, which matches right at the start position.
    size_t pos = pszSub == NULL ? (size_t)nStart : s.find(pszSub, (size_t)nStart);
    return pos == std::basic_string<CH>::npos ? -1 : (int)pos;
}

template<class CH> int FindOneOf(const std::basic_string<CH>& s, const CH* pszSet)
{
    for (size_t i = 0; i < s.size(); i++)
    {
        if (InSet(s[i], pszSet))
            return (int)i;
    }
    return -1;
}

// Clamps rather than throws, and substr cuts the count to what is left: from 1 with count 100,
// "hello" gives "ello". First and count are never added, so large values cannot overflow.
template<class CH> std::basic_string<CH> Mid(const std::basic_string<CH>& s, int nFirst, int nCount)
{
    if (nFirst < 0)
        nFirst = 0;
    if (nCount < 0)
        nCount = 0;
    if ((size_t)nFirst >= s.size())
        return std::basic_string<CH>();
    return s.substr((size_t)nFirst, (size_t)nCount);
}

template<class CH> std::basic_string<CH> Right(const std::basic_string<CH>& s, int nCount)
{
    if (nCount < 0)
        nCount = 0;
    // Returning the whole string here also keeps the subtraction below from wrapping under zero.
    if ((size_t)nCount >= s.size())
        return s;
    return s.substr(s.size() - (size_t)nCount);
}

// Skips leading delimiters, returns the run up to the next one and moves iStart past it, so empty
// fields are not reported. For "a,,b" and ",": 0 gives "a" and iStart 2, then "b" and iStart 5,
// then an empty string and iStart -1. The caller must stop at -1, because passing it back in
// throws.
template<class CH> std::basic_string<CH> Tokenize(const std::basic_string<CH>& s, const CH* pszTokens, int& iStart)
{
    if (iStart < 0)
        AfxThrowInvalidArgException();
    size_t n = s.size();
    // Without delimiters the rest of the string is one token; the next call finds iStart at the
    // end and gives -1.
    if (pszTokens == NULL || *pszTokens == 0)
    {
        if ((size_t)iStart < n)
        {
            std::basic_string<CH> rest = s.substr((size_t)iStart);
            iStart = (int)n;
            return rest;
        }
    }
    else
    {
        size_t i = (size_t)iStart;
        while (i < n && InSet(s[i], pszTokens))
            i++;
        if (i < n)
        {
            size_t j = i;
            while (j < n && !InSet(s[j], pszTokens))
                j++;
            // Steps over the delimiter that ended the token. For the last token this is one past
            // the length, which the i < n tests of the next call accept.
            iStart = (int)(j + 1);
            return s.substr(i, j - i);
        }
    }
    iStart = -1;
    return std::basic_string<CH>();
}

template<class CH> int ReplaceChar(std::basic_string<CH>& s, CH chOld, CH chNew)
{
    int nCount = 0;
    // Nothing would change, but the matches are still counted for the return value.
    if (chOld == chNew)
    {
        for (CH ch : s)
            nCount += ch == chOld;
        return nCount;
    }
    for (CH& ch : s)
    {
        if (ch == chOld)
        {
            ch = chNew;
            nCount++;
        }
    }
    return nCount;
}

// Builds the result aside and swaps it in at the end, so pszOld and pszNew may point into s
// itself. Matches do not overlap and inserted text is not searched again: replacing "aa" by "b" in
// "aaa" gives "ba" and returns 1.
template<class CH> int ReplaceSub(std::basic_string<CH>& s, const CH* pszOld, const CH* pszNew)
{
    size_t nOld = Len(pszOld);
    if (nOld == 0)
        return 0;
    size_t nNew = Len(pszNew);
    int nCount = 0;
    std::basic_string<CH> out;
    size_t pos = 0;
    for (;;)
    {
        size_t hit = s.find(pszOld, pos, nOld);
        if (hit == std::basic_string<CH>::npos)
            break;
        out.append(s, pos, hit - pos);
        // For a NULL replacement this points at the terminator of pszOld with length 0, so append
        // gets a valid pointer and the match is simply deleted.
        out.append(pszNew ? pszNew : pszOld + nOld, nNew);
        pos = hit + nOld;
        nCount++;
    }
    // With no match s keeps its buffer, and the partial copy is dropped.
    if (nCount > 0)
    {
        out.append(s, pos, std::basic_string<CH>::npos);
        s.swap(out);
    }
    return nCount;
}

template<class CH> int RemoveChar(std::basic_string<CH>& s, CH ch)
{
    size_t nOld = s.size();
    // remove packs the kept characters to the front in order; erase then cuts the leftover tail.
    s.erase(std::remove(s.begin(), s.end(), ch), s.end());
    return (int)(nOld - s.size());
}

// An index below 0 inserts at the start and one past the end appends. Returns the new length, not
// the position.
template<class CH> int InsertAt(std::basic_string<CH>& s, int nIndex, const CH* psz, size_t n)
{
    if (nIndex < 0)
        nIndex = 0;
    if ((size_t)nIndex > s.size())
        nIndex = (int)s.size();
    s.insert((size_t)nIndex, psz, n);
    return (int)s.size();
}

// A negative index becomes 0 without shortening the count: -2 with count 3 turns "hello" into "lo"
// and returns 2. A count past the end deletes to the end.
template<class CH> int DeleteAt(std::basic_string<CH>& s, int nIndex, int nCount)
{
    if (nIndex < 0)
        nIndex = 0;
    if (nCount > 0 && (size_t)nIndex < s.size())
        s.erase((size_t)nIndex, (size_t)nCount);
    return (int)s.size();
}

// Counts first and erases once, so the remaining characters are moved a single time.
template<class CH, class PRED> void TrimLeftIf(std::basic_string<CH>& s, PRED pred)
{
    size_t i = 0;
    while (i < s.size() && pred(s[i]))
        i++;
    s.erase(0, i);
}

template<class CH, class PRED> void TrimRightIf(std::basic_string<CH>& s, PRED pred)
{
    size_t n = s.size();
    // The n > 0 test comes first, so a string made up wholly of matches ends at 0 without reading
    // before its start.
    while (n > 0 && pred(s[n - 1]))
        n--;
    s.erase(n);
}

// Ends direct writing to the buffer. A negative length searches for the terminator: after a
// GetBuffer of 260 characters and a write of "abc", the length goes from 260 to 3. A given length
// can only shorten the string, never expose characters beyond its size.
template<class CH> void ReleaseBuffer(std::basic_string<CH>& s, int nNewLength)
{
    size_t n;
    if (nNewLength < 0)
        n = Len(s.c_str());
    else
        n = std::min((size_t)nNewLength, s.size());
    s.resize(n);
}

// Grows the string itself, not just its capacity, so until it is released its length includes the
// zero padding. The old text is kept and nothing is cut. The pointer holds until the string is
// next resized or reassigned.
template<class CH> CH* GetBufferMin(std::basic_string<CH>& s, int nMinBufferLength)
{
    if (nMinBufferLength > 0 && (size_t)nMinBufferLength > s.size())
        s.resize((size_t)nMinBufferLength, CH(0));
    return &s[0];
}

// Sets the exact length in both directions: "hello" with 2 becomes "he", and with 8 gets three
// zeros added.
template<class CH> CH* GetBufferLength(std::basic_string<CH>& s, int nLength)
{
    if (nLength < 0)
        AfxThrowInvalidArgException();
    s.resize((size_t)nLength, CH(0));
    return &s[0];
}

// Asks for the size first, then converts into a buffer of that size. A negative length means psz
// is zero-terminated; an explicit one is in bytes and keeps embedded zeros. NULL, length 0 and a
// failed conversion all give an empty string.
std::wstring ToWide(LPCSTR psz, int nLength, UINT nCodePage)
{
    std::wstring out;
    if (psz == NULL || nLength == 0)
        return out;
    int n = MultiByteToWideChar(nCodePage, 0, psz, nLength, NULL, 0);
    if (n <= 0)
        return out;
    out.resize((size_t)n);
    MultiByteToWideChar(nCodePage, 0, psz, nLength, &out[0], n);
    // With length -1 the count includes the terminator: "abc" gives n = 4, and this cuts the
    // string back to 3.
    if (nLength < 0)
        out.resize(wcslen(out.c_str()));
    return out;
}

// The reverse of ToWide, with the same rules; here an explicit length counts wide characters,
// while n counts bytes.
std::string ToNarrow(LPCWSTR psz, int nLength, UINT nCodePage)
{
    std::string out;
    if (psz == NULL || nLength == 0)
        return out;
    // The last two arguments stay NULL because the call refuses them for UTF-8. In other code
    // pages the default character replaces what they cannot hold.
    int n = WideCharToMultiByte(nCodePage, 0, psz, nLength, NULL, 0, NULL, NULL);
    if (n <= 0)
        return out;
    out.resize((size_t)n);
    WideCharToMultiByte(nCodePage, 0, psz, nLength, &out[0], n, NULL, NULL);
    if (nLength < 0)
        out.resize(strlen(out.c_str()));
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------
// CString

CString::CString(LPCWSTR psz)
{
    // A pointer whose value fits in 16 bits is a string resource ID made by MAKEINTRESOURCE, not
    // an address, and must not be read as text. If the load fails the new string is empty.
    if (psz != NULL && IS_INTRESOURCE(psz))
        LoadString((UINT)(UINT_PTR)psz);
    else if (psz != NULL)
        m_str = psz;
}

CString::CString(LPCSTR psz) : m_str(ToWide(psz, -1, CP_ACP))
{
}

CString::CString(const unsigned char* psz) : m_str(ToWide((LPCSTR)psz, -1, CP_ACP))
{
}

// NULL is accepted only with length 0. The length is taken as given, so zeros inside the text are
// kept.
CString::CString(LPCWSTR pch, int nLength)
{
    if (nLength < 0)
        AfxThrowInvalidArgException();
    if (pch != NULL)
        m_str.assign(pch, (size_t)nLength);
    else if (nLength > 0)
        AfxThrowInvalidArgException();
}

CString::CString(LPCSTR pch, int nLength)
{
    if (nLength < 0 || (pch == NULL && nLength > 0))
        AfxThrowInvalidArgException();
    m_str = ToWide(pch, nLength, CP_ACP);
}

CString::CString(wchar_t ch, int nRepeat)
{
    if (nRepeat > 0)
        m_str.assign((size_t)nRepeat, ch);
}

CString::CString(char ch, int nRepeat)
{
    if (nRepeat > 0)
    {
        // One character is converted and its result repeated, which saves a conversion per repeat.
        std::wstring one = ToWide(&ch, 1, CP_ACP);
        for (int i = 0; i < nRepeat; i++)
            m_str += one;
    }
}

// Passing the length keeps zeros inside the source, where -1 would stop at the first.
CString::CString(const CStringA& src) : m_str(ToWide(src.GetString(), src.GetLength(), CP_ACP))
{
}

CString::CString(const CA2W& src) : m_str(src.str())
{
}

CString& CString::operator=(LPCWSTR psz)
{
    // As in the constructor, a small value is a resource ID. A failed load leaves the old text in
    // place, whereas NULL clears it.
    if (psz != NULL && IS_INTRESOURCE(psz))
        LoadString((UINT)(UINT_PTR)psz);
    else
        SetString(psz);
    return *this;
}

CString& CString::operator=(LPCSTR psz)
{
    m_str = ToWide(psz, -1, CP_ACP);
    return *this;
}

CString& CString::operator=(char ch)
{
    m_str = ToWide(&ch, 1, CP_ACP);
    return *this;
}

CString& CString::operator=(const CStringA& src)
{
    m_str = ToWide(src.GetString(), src.GetLength(), CP_ACP);
    return *this;
}

CString& CString::operator=(const CA2W& src)
{
    m_str = src.str();
    return *this;
}

CString& CString::operator+=(LPCSTR psz)
{
    // Converted into a temporary first, so psz may point to any narrow text; NULL adds nothing.
    m_str += ToWide(psz, -1, CP_ACP);
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_str += ToWide(&ch, 1, CP_ACP);
    return *this;
}

CString& CString::operator+=(const CStringA& str)
{
    m_str += ToWide(str.GetString(), str.GetLength(), CP_ACP);
    return *this;
}

// An index equal to the length throws as well, so the terminator cannot be read this way.
wchar_t CString::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetLength())
        AfxThrowInvalidArgException();
    return m_str[(size_t)nIndex];
}

void CString::SetAt(int nIndex, wchar_t ch)
{
    if (nIndex < 0 || nIndex >= GetLength())
        AfxThrowInvalidArgException();
    m_str[(size_t)nIndex] = ch;
}

void CString::SetString(LPCWSTR psz)
{
    if (psz == NULL)
        m_str.clear();
    else
        m_str = psz;
}

// Assigns exactly nLength characters without looking for a terminator, so the caller must supply
// that many.
void CString::SetString(LPCWSTR psz, int nLength)
{
    if (nLength < 0 || (psz == NULL && nLength > 0))
        AfxThrowInvalidArgException();
    if (psz == NULL)
        m_str.clear();
    else
        m_str.assign(psz, (size_t)nLength);
}

void CString::Append(LPCWSTR psz, int nLength)
{
    if (nLength < 0 || (psz == NULL && nLength > 0))
        AfxThrowInvalidArgException();
    if (psz != NULL)
        m_str.append(psz, (size_t)nLength);
}

// NULL compares as the empty string. The comparison stops at the first zero, so text after an
// embedded zero does not count.
int CString::Compare(LPCWSTR psz) const
{
    return wcscmp(m_str.c_str(), psz ? psz : L"");
}

int CString::CompareNoCase(LPCWSTR psz) const
{
    return _wcsicmp(m_str.c_str(), psz ? psz : L"");
}

// Orders by the collation rules of the C runtime's current locale, where Compare goes by character
// value.
int CString::Collate(LPCWSTR psz) const
{
    return wcscoll(m_str.c_str(), psz ? psz : L"");
}

int CString::CollateNoCase(LPCWSTR psz) const
{
    return _wcsicoll(m_str.c_str(), psz ? psz : L"");
}

// Formats into a separate string and swaps afterwards, so an argument may be this string's own
// text, as in formatting s with "%s!" and s. Writing in place would destroy it while it is being
// read.
void CString::FormatV(LPCWSTR pszFormat, va_list args)
{
    std::wstring out;
    AfxFormatStringV(out, pszFormat, args);
    m_str.swap(out);
}

void CString::AppendFormatV(LPCWSTR pszFormat, va_list args)
{
    std::wstring out;
    AfxFormatStringV(out, pszFormat, args);
    // The old text is still intact while the arguments are read; only the finished result is
    // added.
    m_str += out;
}

void __cdecl CString::FormatInternal(LPCWSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void __cdecl CString::AppendFormatInternal(LPCWSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

// Uses the FormatMessage syntax, with inserts such as %1 and %2, rather than that of printf. An
// empty result or a failure other than lack of memory clears the string.
void CString::FormatMessageV(LPCWSTR pszFormat, va_list* pArgList)
{
    if (pszFormat == NULL)
        AfxThrowInvalidArgException();
    LPWSTR pszBuffer = NULL;
    // With ALLOCATE_BUFFER the system writes a pointer to its own buffer into pszBuffer, which
    // explains passing its address under a cast. That buffer has to go back through LocalFree.
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, pszFormat, 0, 0,
                               (LPWSTR)&pszBuffer, 0, pArgList);
    if (n == 0 || pszBuffer == NULL)
    {
        if (pszBuffer != NULL)
            LocalFree(pszBuffer);
        if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
            AfxThrowMemoryException();
        m_str.clear();
        return;
    }
    m_str.assign(pszBuffer, n);
    LocalFree(pszBuffer);
}

void __cdecl CString::FormatMessageInternal(LPCWSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    // FormatMessage takes a pointer to the argument list, unlike the printf family, which takes
    // the list itself.
    FormatMessageV(pszFormat, &args);
    va_end(args);
}

int CString::Find(wchar_t ch, int nStart) const
{
    return FindChar(m_str, ch, nStart);
}

int CString::Find(LPCWSTR pszSub, int nStart) const
{
    return FindSub(m_str, pszSub, nStart);
}

int CString::ReverseFind(wchar_t ch) const
{
    size_t pos = m_str.rfind(ch);
    return pos == std::wstring::npos ? -1 : (int)pos;
}

int CString::FindOneOf(LPCWSTR pszCharSet) const
{
    // The leading :: is needed: inside the class the plain name finds the member and hides the
    // template.
    return ::FindOneOf(m_str, pszCharSet);
}

CString CString::Left(int nCount) const
{
    std::wstring part = ::Mid(m_str, 0, nCount);
    return CString(part.c_str(), (int)part.size());
}

CString CString::Mid(int nFirst) const
{
    // The full length is more than remains after nFirst, and the clamping in the template cuts it
    // to the end.
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    std::wstring part = ::Mid(m_str, nFirst, nCount);
    return CString(part.c_str(), (int)part.size());
}

CString CString::Right(int nCount) const
{
    std::wstring part = ::Right(m_str, nCount);
    return CString(part.c_str(), (int)part.size());
}

// Returns the leading run made of characters in the set: "123abc" with digits gives "123". A NULL
// set gives an empty string.
CString CString::SpanIncluding(LPCWSTR pszCharSet) const
{
    size_t n = 0;
    while (n < m_str.size() && InSet(m_str[n], pszCharSet))
        n++;
    return Left((int)n);
}

// Returns what comes before the first character of the set: "key=val" with "=" gives "key". If
// none occurs, or the set is NULL, the whole string is returned.
CString CString::SpanExcluding(LPCWSTR pszCharSet) const
{
    size_t n = 0;
    while (n < m_str.size() && !InSet(m_str[n], pszCharSet))
        n++;
    return Left((int)n);
}

CString CString::Tokenize(LPCWSTR pszTokens, int& iStart) const
{
    std::wstring token = ::Tokenize(m_str, pszTokens, iStart);
    return CString(token.c_str(), (int)token.size());
}

int CString::Replace(wchar_t chOld, wchar_t chNew)
{
    return ReplaceChar(m_str, chOld, chNew);
}

int CString::Replace(LPCWSTR pszOld, LPCWSTR pszNew)
{
    return ReplaceSub(m_str, pszOld, pszNew);
}

int CString::Remove(wchar_t chRemove)
{
    return RemoveChar(m_str, chRemove);
}

int CString::Insert(int nIndex, wchar_t ch)
{
    return InsertAt(m_str, nIndex, &ch, 1);
}

int CString::Insert(int nIndex, LPCWSTR psz)
{
    // The pointer is replaced for NULL because insert needs a valid one even for length 0.
    return InsertAt(m_str, nIndex, psz ? psz : L"", Len(psz));
}

int CString::Delete(int nIndex, int nCount)
{
    return DeleteAt(m_str, nIndex, nCount);
}

// Can only shorten; a length above the present one throws instead of padding.
void CString::Truncate(int nNewLength)
{
    if (nNewLength < 0 || nNewLength > GetLength())
        AfxThrowInvalidArgException();
    m_str.resize((size_t)nNewLength);
}

CString& CString::Trim()
{
    // Trimming the right end first leaves fewer characters for the left erase to move.
    return TrimRight().TrimLeft();
}

CString& CString::Trim(wchar_t chTarget)
{
    return TrimRight(chTarget).TrimLeft(chTarget);
}

CString& CString::Trim(LPCWSTR pszTargets)
{
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

CString& CString::TrimLeft()
{
    TrimLeftIf(m_str, [](wchar_t ch) { return IsSpace(ch); });
    return *this;
}

CString& CString::TrimLeft(wchar_t chTarget)
{
    TrimLeftIf(m_str, [chTarget](wchar_t ch) { return ch == chTarget; });
    return *this;
}

CString& CString::TrimLeft(LPCWSTR pszTargets)
{
    TrimLeftIf(m_str, [pszTargets](wchar_t ch) { return InSet(ch, pszTargets); });
    return *this;
}

CString& CString::TrimRight()
{
    TrimRightIf(m_str, [](wchar_t ch) { return IsSpace(ch); });
    return *this;
}

CString& CString::TrimRight(wchar_t chTarget)
{
    TrimRightIf(m_str, [chTarget](wchar_t ch) { return ch == chTarget; });
    return *this;
}

CString& CString::TrimRight(LPCWSTR pszTargets)
{
    TrimRightIf(m_str, [pszTargets](wchar_t ch) { return InSet(ch, pszTargets); });
    return *this;
}

CString& CString::MakeLower()
{
    // The call takes a count instead of relying on a terminator, so text after an embedded zero is
    // converted too.
    if (!m_str.empty())
        CharLowerBuffW(&m_str[0], (DWORD)m_str.size());
    return *this;
}

CString& CString::MakeUpper()
{
    if (!m_str.empty())
        CharUpperBuffW(&m_str[0], (DWORD)m_str.size());
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

// Gives room for the present length only; writing more needs the overload that takes a minimum.
LPWSTR CString::GetBuffer()
{
    return &m_str[0];
}

LPWSTR CString::GetBuffer(int nMinBufferLength)
{
    return GetBufferMin(m_str, nMinBufferLength);
}

LPWSTR CString::GetBufferSetLength(int nLength)
{
    return GetBufferLength(m_str, nLength);
}

void CString::ReleaseBuffer(int nNewLength)
{
    ::ReleaseBuffer(m_str, nNewLength);
}

// Refuses the negative value that would search for a terminator. The length is still capped at the
// present size.
void CString::ReleaseBufferSetLength(int nNewLength)
{
    if (nNewLength < 0)
        AfxThrowInvalidArgException();
    ::ReleaseBuffer(m_str, nNewLength);
}

void CString::Preallocate(int nLength)
{
    // Changes the capacity only; the length and text stay as they are.
    if (nLength > 0)
        m_str.reserve((size_t)nLength);
}

BOOL CString::LoadString(UINT nID)
{
    return LoadString(AfxGetResourceHandle(), nID);
}

// ID 100 lies in block 7 (100 / 16 + 1) at position 4 (100 & 15), so four strings are stepped
// over. The string keeps its old text on each FALSE return.
BOOL CString::LoadString(HINSTANCE hInstance, UINT nID)
{
    // Strings are stored sixteen to a block, each preceded by its length; reading the block
    // directly has no length limit and tells an empty string from a missing one.
    HRSRC hRes = FindResourceW(hInstance, MAKEINTRESOURCEW((nID >> 4) + 1), (LPCWSTR)RT_STRING);
    if (hRes == NULL)
        return FALSE;
    HGLOBAL hData = LoadResource(hInstance, hRes);
    DWORD cb = SizeofResource(hInstance, hRes);
    const WORD* p = hData ? (const WORD*)LockResource(hData) : NULL;
    if (p == NULL)
        return FALSE;
    // The resource size is in bytes; the walk goes in 16-bit words and must not pass this end.
    const WORD* pEnd = p + cb / sizeof(WORD);
    for (UINT i = 0; i < (nID & 15); i++)
    {
        if (p >= pEnd)
            return FALSE;
        // Moves over the length word and that many characters; an unused position has length 0 and
        // takes just one word.
        p += 1 + *p;
    }
    // A length of 0 counts as no string. The last test makes sure the text lies wholly inside the
    // block before it is copied.
    if (p >= pEnd || *p == 0 || p + 1 + *p > pEnd)
        return FALSE;
    // The stored text has no terminator, so its length must be passed. The copy is the string's
    // own, and resource memory needs no freeing.
    m_str.assign((const wchar_t*)(p + 1), *p);
    return TRUE;
}

// The caller owns the BSTR and frees it with SysFreeString, unless it passes ownership on.
// Embedded zeros survive because the length is given.
BSTR CString::AllocSysString() const
{
    BSTR b = SysAllocStringLen(m_str.c_str(), (UINT)m_str.size());
    if (b == NULL)
        AfxThrowMemoryException();
    return b;
}

// Each operator+ copies or builds the left operand and appends the right one, so neither operand
// changes.
CString AFXAPI operator+(const CString& s1, const CString& s2)
{
    CString s(s1);
    s += s2;
    return s;
}

CString AFXAPI operator+(const CString& s1, LPCWSTR s2)
{
    CString s(s1);
    s += s2;
    return s;
}

CString AFXAPI operator+(LPCWSTR s1, const CString& s2)
{
    CString s(s1);
    s += s2;
    return s;
}

CString AFXAPI operator+(const CString& s1, wchar_t ch)
{
    CString s(s1);
    s += ch;
    return s;
}

CString AFXAPI operator+(wchar_t ch, const CString& s2)
{
    CString s(ch);
    s += s2;
    return s;
}

// The narrow character is converted from the ANSI code page as it is appended.
CString AFXAPI operator+(const CString& s1, char ch)
{
    CString s(s1);
    s += ch;
    return s;
}

CString AFXAPI operator+(char ch, const CString& s2)
{
    CString s(ch);
    s += s2;
    return s;
}

// ---------------------------------------------------------------------------------------
// CStringA

CStringA::CStringA(LPCSTR pch, int nLength)
{
    if (nLength < 0 || (pch == NULL && nLength > 0))
        AfxThrowInvalidArgException();
    if (pch != NULL)
        m_str.assign(pch, (size_t)nLength);
}

CStringA::CStringA(LPCWSTR psz) : m_str(ToNarrow(psz, -1, CP_ACP))
{
}

// Characters that the ANSI code page lacks are replaced, so converting to narrow and back may not
// restore the text.
CStringA::CStringA(const CString& src) : m_str(ToNarrow(src.GetString(), src.GetLength(), CP_ACP))
{
}

CStringA::CStringA(const CW2A& src) : m_str(src.str())
{
}

char CStringA::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetLength())
        AfxThrowInvalidArgException();
    return m_str[(size_t)nIndex];
}

void CStringA::SetAt(int nIndex, char ch)
{
    if (nIndex < 0 || nIndex >= GetLength())
        AfxThrowInvalidArgException();
    m_str[(size_t)nIndex] = ch;
}

void CStringA::SetString(LPCSTR psz, int nLength)
{
    if (nLength < 0 || (psz == NULL && nLength > 0))
        AfxThrowInvalidArgException();
    // NULL gets this far only with length 0, and then empties the string.
    if (psz == NULL)
        m_str.clear();
    else
        m_str.assign(psz, (size_t)nLength);
}

void CStringA::Append(LPCSTR psz, int nLength)
{
    if (nLength < 0 || (psz == NULL && nLength > 0))
        AfxThrowInvalidArgException();
    if (psz != NULL)
        m_str.append(psz, (size_t)nLength);
}

// Compares byte by byte, with NULL as the empty string.
int CStringA::Compare(LPCSTR psz) const
{
    return strcmp(m_str.c_str(), psz ? psz : "");
}

int CStringA::CompareNoCase(LPCSTR psz) const
{
    return _stricmp(m_str.c_str(), psz ? psz : "");
}

void CStringA::FormatV(LPCSTR pszFormat, va_list args)
{
    // As in the wide version, the separate result allows the string itself to be an argument.
    std::string out;
    AfxFormatStringV(out, pszFormat, args);
    m_str.swap(out);
}

void CStringA::AppendFormatV(LPCSTR pszFormat, va_list args)
{
    std::string out;
    AfxFormatStringV(out, pszFormat, args);
    m_str += out;
}

void __cdecl CStringA::FormatInternal(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void __cdecl CStringA::AppendFormatInternal(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

int CStringA::Find(char ch, int nStart) const
{
    return FindChar(m_str, ch, nStart);
}

int CStringA::Find(LPCSTR pszSub, int nStart) const
{
    return FindSub(m_str, pszSub, nStart);
}

int CStringA::ReverseFind(char ch) const
{
    size_t pos = m_str.rfind(ch);
    return pos == std::string::npos ? -1 : (int)pos;
}

int CStringA::FindOneOf(LPCSTR pszCharSet) const
{
    return ::FindOneOf(m_str, pszCharSet);
}

CStringA CStringA::Left(int nCount) const
{
    std::string part = ::Mid(m_str, 0, nCount);
    return CStringA(part.c_str(), (int)part.size());
}

CStringA CStringA::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

CStringA CStringA::Mid(int nFirst, int nCount) const
{
    std::string part = ::Mid(m_str, nFirst, nCount);
    return CStringA(part.c_str(), (int)part.size());
}

CStringA CStringA::Right(int nCount) const
{
    std::string part = ::Right(m_str, nCount);
    return CStringA(part.c_str(), (int)part.size());
}

// Follows the same iStart protocol as the wide version: start at 0 and stop once it is -1.
CStringA CStringA::Tokenize(LPCSTR pszTokens, int& iStart) const
{
    std::string token = ::Tokenize(m_str, pszTokens, iStart);
    return CStringA(token.c_str(), (int)token.size());
}

int CStringA::Replace(char chOld, char chNew)
{
    return ReplaceChar(m_str, chOld, chNew);
}

int CStringA::Replace(LPCSTR pszOld, LPCSTR pszNew)
{
    return ReplaceSub(m_str, pszOld, pszNew);
}

int CStringA::Remove(char chRemove)
{
    return RemoveChar(m_str, chRemove);
}

int CStringA::Insert(int nIndex, char ch)
{
    return InsertAt(m_str, nIndex, &ch, 1);
}

int CStringA::Insert(int nIndex, LPCSTR psz)
{
    return InsertAt(m_str, nIndex, psz ? psz : "", Len(psz));
}

int CStringA::Delete(int nIndex, int nCount)
{
    return DeleteAt(m_str, nIndex, nCount);
}

void CStringA::Truncate(int nNewLength)
{
    if (nNewLength < 0 || nNewLength > GetLength())
        AfxThrowInvalidArgException();
    m_str.resize((size_t)nNewLength);
}

CStringA& CStringA::Trim()
{
    return TrimRight().TrimLeft();
}

CStringA& CStringA::Trim(char chTarget)
{
    return TrimRight(chTarget).TrimLeft(chTarget);
}

CStringA& CStringA::Trim(LPCSTR pszTargets)
{
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

CStringA& CStringA::TrimLeft()
{
    TrimLeftIf(m_str, [](char ch) { return IsSpace(ch); });
    return *this;
}

CStringA& CStringA::TrimLeft(char chTarget)
{
    TrimLeftIf(m_str, [chTarget](char ch) { return ch == chTarget; });
    return *this;
}

CStringA& CStringA::TrimLeft(LPCSTR pszTargets)
{
    TrimLeftIf(m_str, [pszTargets](char ch) { return InSet(ch, pszTargets); });
    return *this;
}

CStringA& CStringA::TrimRight()
{
    TrimRightIf(m_str, [](char ch) { return IsSpace(ch); });
    return *this;
}

CStringA& CStringA::TrimRight(char chTarget)
{
    TrimRightIf(m_str, [chTarget](char ch) { return ch == chTarget; });
    return *this;
}

CStringA& CStringA::TrimRight(LPCSTR pszTargets)
{
    TrimRightIf(m_str, [pszTargets](char ch) { return InSet(ch, pszTargets); });
    return *this;
}

// Changes only A to Z, for example 'Q' (81 - 65 + 97 = 113) to 'q'. Bytes above 127 stay as they
// are, so UTF-8 sequences are not damaged, but accented letters keep their case, unlike in
// CString.
CStringA& CStringA::MakeLower()
{
    for (char& ch : m_str)
    {
        if (ch >= 'A' && ch <= 'Z')
            ch = (char)(ch - 'A' + 'a');
    }
    return *this;
}

CStringA& CStringA::MakeUpper()
{
    for (char& ch : m_str)
    {
        if (ch >= 'a' && ch <= 'z')
            ch = (char)(ch - 'a' + 'A');
    }
    return *this;
}

CStringA& CStringA::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

LPSTR CStringA::GetBuffer()
{
    return &m_str[0];
}

// Positions and lengths in this class are in bytes, so a buffer for multi-byte text needs more
// room than its number of characters.
LPSTR CStringA::GetBuffer(int nMinBufferLength)
{
    return GetBufferMin(m_str, nMinBufferLength);
}

LPSTR CStringA::GetBufferSetLength(int nLength)
{
    return GetBufferLength(m_str, nLength);
}

void CStringA::ReleaseBuffer(int nNewLength)
{
    ::ReleaseBuffer(m_str, nNewLength);
}

void CStringA::ReleaseBufferSetLength(int nNewLength)
{
    if (nNewLength < 0)
        AfxThrowInvalidArgException();
    ::ReleaseBuffer(m_str, nNewLength);
}

void CStringA::Preallocate(int nLength)
{
    if (nLength > 0)
        m_str.reserve((size_t)nLength);
}

CStringA AFXAPI operator+(const CStringA& s1, const CStringA& s2)
{
    CStringA s(s1);
    s += s2;
    return s;
}

CStringA AFXAPI operator+(const CStringA& s1, LPCSTR s2)
{
    CStringA s(s1);
    s += s2;
    return s;
}

CStringA AFXAPI operator+(LPCSTR s1, const CStringA& s2)
{
    CStringA s(s1);
    s += s2;
    return s;
}

CStringA AFXAPI operator+(const CStringA& s1, char ch)
{
    CStringA s(s1);
    s += ch;
    return s;
}

CStringA AFXAPI operator+(char ch, const CStringA& s2)
{
    CStringA s(ch);
    s += s2;
    return s;
}

// ---------------------------------------------------------------------------------------
// Converters

CW2A::CW2A(LPCWSTR psz, UINT nCodePage) : m_str(ToNarrow(psz, -1, nCodePage))
{
}

// A negative length of whatever size is turned into -1, the value that the system call takes for
// zero-terminated text. Length 0 gives an empty string.
CW2A::CW2A(LPCWSTR psz, int nLength, UINT nCodePage)
{
    if (nLength < 0)
        m_str = ToNarrow(psz, -1, nCodePage);
    else
        m_str = ToNarrow(psz, nLength, nCodePage);
}

CA2W::CA2W(LPCSTR psz, UINT nCodePage) : m_str(ToWide(psz, -1, nCodePage))
{
}

// The length is in bytes of the source code page, not in characters.
CA2W::CA2W(LPCSTR psz, int nLength, UINT nCodePage)
{
    if (nLength < 0)
        m_str = ToWide(psz, -1, nCodePage);
    else
        m_str = ToWide(psz, nLength, nCodePage);
}

CStringA AFXAPI AfxWideToMultiByte(LPCWSTR psz, UINT nCodePage)
{
    // The temporary converter lives until the end of the statement, long enough for the result to
    // take its own copy. NULL input gives an empty string.
    return CStringA(CW2A(psz, nCodePage));
}

CString AFXAPI AfxMultiByteToWide(LPCSTR psz, UINT nCodePage)
{
    return CString(CA2W(psz, nCodePage));
}
