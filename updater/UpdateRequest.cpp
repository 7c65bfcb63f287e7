/*
 * Turns the request file into a CUpdateRequest. ReadUpdateRequest reads it in pieces, joins the
 * bytes to UTF-16 units and feeds them one by one to the parser, which hands each finished line to
 * SetUpdateRequestValue. End must follow the last unit, or a last line without a line feed is
 * lost. The caller gets the request only when the whole file was read and no text was too long.
 */
#include "updater/UpdateRequest.h"

namespace
{

// Longer than any address or path; a longer key or value means the file is not a request.
const int kMaxText = 8192;
const int kPieceUnits = 512;

class CRequestParser
{
public:
    explicit CRequestParser(CUpdateRequest* pRequest)
        : m_pRequest(pRequest), m_bInKey(TRUE), m_bEscape(FALSE), m_bComment(FALSE), m_bTooLong(FALSE)
    {
    }

    void Put(WCHAR c)
    {
        if (m_bComment)
        {
            if (c == L'\n')
                EndLine();
            return;
        }
        if (c == L'\n')
        {
            EndLine();
            return;
        }
        if (c == L'\r')
            return;
        if (m_bInKey)
            PutKey(c);
        else
            PutValue(c);
    }

    // The last line counts only with both a key and a value.
    void End()
    {
        if (!m_key.IsEmpty() && !m_value.IsEmpty())
            SetUpdateRequestValue(m_pRequest, m_key, m_value);
    }

    BOOL TooLong() const { return m_bTooLong; }

private:
    void EndLine()
    {
        // A line without a key is skipped, but a key with an empty value is set and so clears an
        // earlier one. A repeated key takes its last value.
        if (!m_key.IsEmpty())
            SetUpdateRequestValue(m_pRequest, m_key, m_value);
        m_key.Empty();
        m_value.Empty();
        m_bInKey = TRUE;
        m_bEscape = FALSE;
        m_bComment = FALSE;
    }

    void PutKey(WCHAR c)
    {
        switch (c)
        {
        case L'#': m_bComment = TRUE; break;
        // A colon discards the key read so far: "x:url=" sets url.
        case L':': m_key.Empty(); break;
        case L'=': m_bInKey = FALSE; break;
        case L'\\': break;
        default: Append(m_key, c); break;
        }
    }

    void PutValue(WCHAR c)
    {
        if (m_bEscape)
        {
            m_bEscape = FALSE;
            switch (c)
            {
            case L'n': Append(m_value, L'\n'); break;
            case L'r': Append(m_value, L'\r'); break;
            case L't': Append(m_value, L'\t'); break;
            // "\\" and "\#" stand for themselves; before any other character the
            // backslash is dropped.
            default: Append(m_value, c); break;
            }
            return;
        }
        // A bare "#" in a value is dropped and starts no comment: "a#b" is read as "ab", "a\#b" as
        // "a#b".
        if (c == L'\\')
            m_bEscape = TRUE;
        else if (c != L'#')
            Append(m_value, c);
    }

    void Append(CString& text, WCHAR c)
    {
        // Once set, the flag stays set, as EndLine does not clear it; the reader then gives up the
        // whole request, not just this line.
        if (text.GetLength() >= kMaxText)
            m_bTooLong = TRUE;
        else
            text += c;
    }

    CUpdateRequest* m_pRequest;
    CString m_key;
    CString m_value;
    BOOL m_bInKey;
    BOOL m_bEscape;
    BOOL m_bComment;
    BOOL m_bTooLong;
};

}

CUpdateRequest::CUpdateRequest() : m_nInstallMode(InstallInteractive)
{
}

void SetUpdateRequestValue(CUpdateRequest* pRequest, const CString& key, const CString& value)
{
    if (key.CompareNoCase(_T("url")) == 0)
        pRequest->SetUrl(value);
    else if (key.CompareNoCase(_T("app-name")) == 0)
        pRequest->SetAppName(value);
    else if (key.CompareNoCase(_T("return-path")) == 0)
        pRequest->SetReturnPath(value);
    else if (key.CompareNoCase(_T("install-mode")) == 0)
        pRequest->SetInstallMode((int)_wtol(value));
}

CUpdateRequest* ReadUpdateRequest(CUpdateRequest*& pHolder, LPCTSTR pszPath)
{
    // Pointers to the earlier request are invalid from here on, even when the new one cannot be
    // read.
    delete pHolder;
    pHolder = NULL;
    if (pszPath == NULL || *pszPath == 0)
        return NULL;
    HANDLE hFile = CreateFile(pszPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return NULL;

    CUpdateRequest* pRequest = new CUpdateRequest;
    CRequestParser parser(pRequest);
    // The extra byte makes room for a carried one: 1 carried and 1024 read fill all 1025, giving
    // 512 units and again one byte over, which moves to the front.
    BYTE piece[kPieceUnits * sizeof(WCHAR) + 1];
    DWORD carried = 0;   // an odd byte left from the piece before
    BOOL bRead = TRUE;
    for (;;)
    {
        DWORD n = 0;
        if (!ReadFile(hFile, piece + carried, kPieceUnits * sizeof(WCHAR), &n, NULL))
        {
            bRead = FALSE;
            break;
        }
        if (n == 0)
            break;
        DWORD total = carried + n;
        DWORD units = total / sizeof(WCHAR);
        for (DWORD i = 0; i < units && !parser.TooLong(); i++)
            parser.Put((WCHAR)(piece[2 * i] | (piece[2 * i + 1] << 8)));
        carried = total % sizeof(WCHAR);
        if (carried != 0)
            piece[0] = piece[total - 1];
        if (parser.TooLong())
            break;
    }
    CloseHandle(hFile);
    if (!bRead || parser.TooLong())
    {
        delete pRequest;
        return NULL;
    }
    parser.End();
    pHolder = pRequest;
    return pRequest;
}

CString GetInstalledProgramPath(LPCTSTR pszRequestPath)
{
    CString path(pszRequestPath);
    int slash = path.ReverseFind(_T('\\'));
    if (slash < 0)
        return CString();
    return path.Left(slash + 1) + _T("TarvelMobile.exe");
}
