#pragma once
// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks). Three families that
// differ in where their output lives: CString (Base64Encode/Decode), the caller's buffer
// (TLBase64Encode/Decode) and new narrow or wide buffers (CTLBase64). Buffers handed out
// are allocated with new[] and freed by the caller with delete[].
//
// Decoding reads characters in order: the first "=" ends the input, a character outside
// the alphabet (white space, line breaks, anything else) is skipped, and a single
// alphabet character left over at the end makes the text invalid.
#include "afx.h"

// Characters of the encoding of count bytes, 4 * ceil(count / 3), without a terminator;
// -1 when count is negative or the text would not fit in an int.
int Base64EncodedLength(int count);

CString Base64Encode(const BYTE* bytes, int count);
// A new buffer (never larger than the text has characters) and, when count is given,
// the number of bytes in it; NULL when the text is invalid.
BYTE* Base64Decode(const CString& text, int* count = NULL);

// Writes the text and a terminating zero into buffer, which must hold
// Base64EncodedLength(count) + 1 bytes. FALSE only for a negative count.
BOOL TLBase64Encode(char* buffer, const BYTE* bytes, int count);
// The same with the buffer's size given: FALSE, and nothing written, when it is too small.
BOOL TLBase64Encode(char* buffer, int capacity, const BYTE* bytes, int count);

enum
{
    TLBase64Done = 1,
    TLBase64Overflow = -1,  // the next decoded group would not fit in the capacity
    TLBase64Invalid = -2    // a single character left over
};
// count holds the buffer's capacity on entry and the bytes written on success. Nothing is
// ever written beyond the capacity.
int TLBase64Decode(BYTE* buffer, int* count, const char* text, int length);
// The same for wide text; a character beyond ASCII is outside the alphabet and skipped.
int TLBase64Decode(BYTE* buffer, int* count, const WCHAR* text, int length);

class CTLBase64
{
public:
    // A new terminated ASCII text (empty for no bytes); NULL when memory runs out.
    static char* Encode(const BYTE* bytes, int count);
    // A new buffer and its count; NULL when the text is invalid.
    static BYTE* Decode(LPCWSTR text, int* count = NULL);
};
