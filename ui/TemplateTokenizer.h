#pragma once
// Splits a template at its markers: "${", "}", ">", and the start and end tags of the
// directives. Every marker is a token of its own and the text between markers forms text
// tokens, so a ">" inside a condition would end the directive: conditions write their
// comparisons as "&lt;" and "&gt;".
#include "afx.h"
#include "afxcoll.h"

class CTemplateTokenizer
{
public:
    CTemplateTokenizer();

    // Appends the tokens of text to tokens; U+FEFF characters are dropped. TRUE.
    BOOL Tokenize(const CString& text, CStringArray& tokens);

    // A token that is one of the markers.
    BOOL IsMarker(const CString& token) const;

private:
    CStringArray m_markers;
    CString m_strText;
};
