/*
 * Cuts a template into tokens in one pass from left to right. At each position the markers are
 * tried; a match first closes the pending text and then adds the marker, while any other character
 * joins the pending text. "a${x}" gives "a", "${", "x" and "}". Adjacent markers leave no empty
 * token between them.
 */
#include "ui/TemplateTokenizer.h"

namespace
{

// Tried in this order at every position.
const LPCTSTR kMarkers[] = {
    _T("<#list"), _T("</#list>"), _T("${"), _T("}"), _T(">"), _T("<#if"), _T("</#if>"),
    _T("<#choose"), _T("</#choose>"), _T("<#when"), _T("</#when>"), _T("<#else"), _T("</#else>"),
};

const TCHAR kByteOrderMark = 0xFEFF;

}

CTemplateTokenizer::CTemplateTokenizer()
{
    for (LPCTSTR marker : kMarkers)
        m_markers.Add(marker);
}

BOOL CTemplateTokenizer::Tokenize(const CString& text, CStringArray& tokens)
{
    m_strText = text;
    LPCTSTR p = m_strText;
    int length = m_strText.GetLength();
    CString pending;
    int i = 0;
    while (i < length)
    {
        int matched = -1;
        for (INT_PTR m = 0; m < m_markers.GetSize(); m++)
        {
            const CString& marker = m_markers[m];
            // The length test rules out markers longer than the rest of the text. The comparison
            // respects case, so "<#IF" stays text.
            if (marker.GetLength() <= length - i && _tcsncmp(p + i, marker, marker.GetLength()) == 0)
            {
                matched = (int)m;
                break;
            }
        }
        if (matched >= 0)
        {
            if (!pending.IsEmpty())
            {
                tokens.Add(pending);
                pending.Empty();
            }
            tokens.Add(m_markers[matched]);
            i += m_markers[matched].GetLength();
            continue;
        }
        if (p[i] != kByteOrderMark)
            pending.AppendChar(p[i]);
        i++;
    }
    // No marker follows the last piece of text to close it.
    if (!pending.IsEmpty())
        tokens.Add(pending);
    return TRUE;
}

BOOL CTemplateTokenizer::IsMarker(const CString& token) const
{
    for (INT_PTR m = 0; m < m_markers.GetSize(); m++)
    {
        if (token == m_markers[m])
            return TRUE;
    }
    return FALSE;
}
