#pragma once
// Which UTF-16 units XML 1.0 can carry. Shared by the element builder and the file writer.
#include <windows.h>

// Decodes the character at text[index] (length units in all). Returns how many units it
// takes (1, or 2 for a surrogate pair) and sets code. A character that XML 1.0 cannot carry
// in any form (a control below 0x20 other than tab, LF and CR, an unpaired surrogate, U+FFFE,
// U+FFFF) also returns its length but sets code to 0, so that the caller drops it.
inline int DecodeXmlChar(const WCHAR* text, int length, int index, unsigned int& code)
{
    unsigned int c = (unsigned short)text[index];
    if (c >= 0xD800 && c <= 0xDBFF)
    {
        if (index + 1 < length)
        {
            unsigned int low = (unsigned short)text[index + 1];
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                code = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                return 2;
            }
        }
        code = 0;
        return 1;
    }
    if (c >= 0xDC00 && c <= 0xDFFF)
        code = 0;
    else if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D)
        code = 0;
    else if (c == 0xFFFE || c == 0xFFFF)
        code = 0;
    else
        code = c;
    return 1;
}
