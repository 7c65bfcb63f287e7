#pragma once
// UTF-16 text in the current multibyte code page, for what goes to the server. A character
// that the code page cannot hold makes the text unconvertible instead of turning into "?".
#include <windows.h>

// Bytes of the converted text without its terminator; -1 when it cannot be converted.
inline int NarrowTextLength(LPCWSTR text)
{
    if (text == NULL)
        return -1;
    if (text[0] == 0)
        return 0;
    BOOL lossy = FALSE;
    // The UTF-8 code page holds every character and refuses the lossiness question.
    BOOL utf8 = GetACP() == CP_UTF8;
    int n = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text, -1, NULL, 0, NULL,
                                utf8 ? NULL : &lossy);
    return n <= 0 || lossy ? -1 : n - 1;
}

// Writes the converted text and its terminator into buffer (capacity bytes, at least
// NarrowTextLength + 1); FALSE when it cannot be converted or does not fit.
inline BOOL ToNarrowText(LPCWSTR text, char* buffer, int capacity)
{
    int n = NarrowTextLength(text);
    if (n < 0 || capacity < n + 1)
        return FALSE;
    if (n == 0)
    {
        buffer[0] = 0;
        return TRUE;
    }
    BOOL utf8 = GetACP() == CP_UTF8;
    return WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text, -1, buffer, capacity, NULL, NULL)
        == n + 1;
}
