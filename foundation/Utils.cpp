/*
 * Gives the subsystems helpers for paths, text files, number formatting and encoding conversion.
 * Numbers are first printed by the C runtime and then reshaped as text, where the point gives way
 * to the separator. Conversions measure the result first, allocate room for it and convert in a
 * second pass. ReadTextFile reports failures by MFC exceptions, while the path lookups answer with
 * an empty string.
 */
#include "foundation/Utils.h"
#include <stdio.h>
#include <stdlib.h>
#include <limits.h>
#include <string>

BOOL FileExists(LPCTSTR pszPath)
{
    if (pszPath == NULL || *pszPath == 0)
        return FALSE;
    CFile file;
    if (!file.Open(pszPath, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    file.Close();
    return TRUE;
}

BOOL PathExists(LPCTSTR pszPath)
{
    if (pszPath == NULL || *pszPath == 0)
        return FALSE;
    return GetFileAttributes(pszPath) != INVALID_FILE_ATTRIBUTES;
}

CString GetModulePath(HMODULE hModule)
{
    // A path longer than the buffer comes back cut short, so grow until it fits.
    DWORD size = MAX_PATH;
    for (;;)
    {
        CString path;
        LPTSTR pBuffer = path.GetBuffer(size);
        DWORD n = GetModuleFileName(hModule, pBuffer, size);
        if (n == 0)
        {
            path.ReleaseBuffer(0);
            return path;
        }
        // A cut path returns n equal to size, so only a smaller n proves that the whole path
        // arrived.
        if (n < size)
        {
            path.ReleaseBuffer(n);
            return path;
        }
        path.ReleaseBuffer(0);
        // Doubling from 260 gives 520, 1040 and so on up to 33280; if even that is too small, the
        // loop gives up with an empty string.
        if (size >= 32768)
            return CString();
        size *= 2;
    }
}

CString GetFolderOfPath(LPCTSTR pszPath)
{
    CString path(pszPath != NULL ? pszPath : _T(""));
    int slash = path.ReverseFind(_T('\\'));
    if (slash < 0)
        return CString();
    return path.Left(slash + 1);
}

CString GetAppDirectory()
{
    return GetFolderOfPath(GetModulePath(NULL));
}

CString ReadTextFile(LPCTSTR pszPath)
{
    if (!FileExists(pszPath))
        return CString();

    const size_t kChunk = 4096;
    // The nothrow form yields NULL, which becomes the CMemoryException that callers are told to
    // expect.
    char* pBuffer = new (std::nothrow) char[kChunk];
    if (pBuffer == NULL)
        AfxThrowMemoryException();

    // Text mode turns CR LF into "\n"; the Windows C runtime also takes a Ctrl+Z byte as the end
    // of the file.
    FILE* pFile = _wfopen(pszPath, L"r");
    if (pFile == NULL)
    {
        delete[] pBuffer;
        AfxThrowFileException(CFileException::none, -1, NULL);
    }

    // Gathered whole before converting, so that a character of a double-byte code page
    // is never cut in two at a chunk boundary.
    std::string bytes;
    bool failed = false;
    try
    {
        for (;;)
        {
            size_t n = fread(pBuffer, 1, kChunk, pFile);
            bytes.append(pBuffer, n);
            // A short read means the end or an error, and ferror tells which; it must be asked
            // before fclose. A file of exactly 4096 bytes takes a second read that returns 0.
            if (n < kChunk)
            {
                failed = ferror(pFile) != 0;
                break;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        // The file and the buffer are plain resources that no destructor releases, so they are
        // given back here before the exception leaves.
        fclose(pFile);
        delete[] pBuffer;
        AfxThrowMemoryException();
    }
    fclose(pFile);
    delete[] pBuffer;
    if (failed)
        AfxThrowFileException(CFileException::none, -1, NULL);

    CString text;
    // An empty file must leave here: MultiByteToWideChar fails on a length of 0, and that would be
    // reported as a file error.
    if (bytes.empty())
        return text;
    if (bytes.size() > (size_t)INT_MAX)
        AfxThrowMemoryException();
    int nBytes = (int)bytes.size();
    // This call only counts characters. The explicit byte length means that no terminator is
    // counted; ReleaseBuffer adds it later.
    int nChars = MultiByteToWideChar(CP_ACP, 0, bytes.data(), nBytes, NULL, 0);
    if (nChars <= 0)
        AfxThrowFileException(CFileException::none, -1, NULL);
    LPTSTR pText = text.GetBuffer(nChars);
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), nBytes, pText, nChars);
    text.ReleaseBuffer(nChars);
    return text;
}

CString GetDecimalSeparator()
{
    TCHAR buffer[64];
    if (GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 64) == 0)
        return CString(_T("."));
    return CString(buffer);
}

namespace
{
CString FormatDouble(LPCTSTR pszFormat, double value)
{
    // Room for the widest double in "%f": 309 integer digits, sign, point, decimals.
    TCHAR buffer[400];
    int n = _snwprintf(buffer, 400, pszFormat, value);
    // On overflow _snwprintf returns a negative number or exactly 400 and writes no terminator, so
    // the text is cut at the last slot.
    if (n < 0 || n >= 400)
        n = 399;
    buffer[n] = 0;
    return CString(buffer);
}

void ReplacePoint(CString& text, LPCTSTR pszSeparator)
{
    int point = text.Find(_T('.'));
    if (point < 0)
        return;
    text = text.Left(point) + pszSeparator + text.Mid(point + 1);
}
}

CString FormatAmount(double value)
{
    return FormatAmount(value, GetDecimalSeparator());
}

CString FormatAmount(double value, LPCTSTR pszSeparator)
{
    CString text = FormatDouble(_T("%.2f"), value);
    int point = text.Find(_T('.'));
    int intEnd = point >= 0 ? point : text.GetLength();
    // The sign stays out of the digit count; otherwise -123456 would be grouped as "- 123 456".
    int intStart = (text.GetLength() > 0 && text[0] == _T('-')) ? 1 : 0;
    for (int i = intStart; i < intEnd; ++i)
    {
        if (text[i] < _T('0') || text[i] > _T('9'))
            return text;    // inf or nan: nothing to group
    }

    CString grouped = text.Left(intStart);
    int digits = intEnd - intStart;
    for (int i = 0; i < digits; ++i)
    {
        // For -12345.678 the text is "-12345.68" with 5 integer digits; at i = 2 three remain, so
        // a space goes in: "-12 345" and then the decimals.
        if (i > 0 && (digits - i) % 3 == 0)
            grouped += _T(' ');
        grouped += text[intStart + i];
    }
    if (point >= 0)
    {
        grouped += pszSeparator != NULL ? pszSeparator : _T(".");
        grouped += text.Mid(point + 1);
    }
    return grouped;
}

CString FormatDecimal(double value)
{
    return FormatDecimal(value, GetDecimalSeparator());
}

CString FormatDecimal(double value, LPCTSTR pszSeparator)
{
    CString text = FormatDouble(_T("%f"), value);
    if (text.Find(_T('.')) < 0)
        return text;    // inf or nan
    // Zeros go first and the bare point second: "100.000000" becomes "100." and then "100". One
    // trim of both sets together would eat the integer's zeros too. The check above guarantees a
    // point for the zeros to stop at.
    text.TrimRight(_T('0'));
    text.TrimRight(_T(".,"));
    ReplacePoint(text, pszSeparator != NULL ? pszSeparator : _T("."));
    return text;
}

CString Utf8ToString(const char* pBytes, int nCount)
{
    CString text;
    // -1 is the one negative count that the conversion accepts.
    if (pBytes == NULL || nCount == 0 || nCount < -1)
        return text;
    int nChars = MultiByteToWideChar(CP_UTF8, 0, pBytes, nCount, NULL, 0);
    if (nChars <= 0)
        return text;
    LPTSTR pText = text.GetBuffer(nChars);
    nChars = MultiByteToWideChar(CP_UTF8, 0, pBytes, nCount, pText, nChars);
    // Fixed byte buffers carry a zero after the text and garbage behind it.
    int length = 0;
    // With nCount -1 the converted count includes the terminator, which this scan drops as well.
    while (length < nChars && pText[length] != 0)
        ++length;
    text.ReleaseBuffer(length);
    return text;
}

int SplitString(const CString& text, LPCTSTR pszSeparators, CStringArray& array)
{
    if (pszSeparators == NULL || *pszSeparators == 0)
    {
        if (!text.IsEmpty())
            array.Add(text);
        return (int)array.GetSize();
    }
    int pos = 0;
    CString token = text.Tokenize(pszSeparators, pos);
    // Tokenize sets pos to -1 once no token is left, so pos and not the token ends the loop.
    // "a;;b" split at ";" adds "a" and "b".
    while (pos >= 0)
    {
        array.Add(token);
        token = text.Tokenize(pszSeparators, pos);
    }
    return (int)array.GetSize();
}

char* StringToMultiByte(LPCTSTR pszText)
{
    if (pszText == NULL)
        pszText = _T("");
    // Character by character, so that one the encoding lacks costs only itself.
    size_t total = 0;
    char one[MB_LEN_MAX];
    for (LPCTSTR p = pszText; *p; ++p)
    {
        int n = wctomb(one, *p);
        // Must count just what the second pass writes: a failed conversion takes one byte, for its
        // '?'. Two characters of which one is lacking in a single-byte encoding give total 2 and a
        // buffer of 3.
        total += n > 0 ? (size_t)n : 1;
    }
    // The trailing parentheses zero the buffer, so the text is terminated without a further write.
    char* pBuffer = new char[total + 1]();
    size_t pos = 0;
    for (LPCTSTR p = pszText; *p; ++p)
    {
        int n = wctomb(one, *p);
        if (n > 0)
        {
            memcpy(pBuffer + pos, one, n);
            pos += n;
        }
        else
            pBuffer[pos++] = '?';
    }
    return pBuffer;
}

CString LoadText(UINT nId)
{
    CString text;
    text.LoadString(nId);
    return text;
}
