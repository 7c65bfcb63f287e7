/*
 * Converts between bytes and base64 text, three bytes to four characters. The work is done by two
 * templates, EncodeInto and DecodeInto, which serve narrow and wide text alike; the public
 * functions around them check arguments, work out sizes and provide or release buffers. EncodeInto
 * checks no capacity, so its callers must size the output through Base64EncodedLength plus a
 * terminator, while DecodeInto is given a capacity and reports by result code.
 */
#include "messaging/Base64.h"
#include <algorithm>
#include <new>
#include <string.h>
#include <limits.h>

namespace
{

const char gAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Both marks have the top two bits set, which no alphabet value (0 to 63) has; the fast path in
// DecodeInto relies on it.
enum { Skip = 0xFF, Pad = 0xFE };

struct CDecodeTable
{
    BYTE value[256];
    CDecodeTable()
    {
        // The fill comes first, so that whatever the next lines do not set counts as skipped.
        memset(value, Skip, sizeof(value));
        for (int i = 0; i < 64; i++)
            value[(unsigned char)gAlphabet[i]] = (BYTE)i;
        value['='] = Pad;
    }
};

const CDecodeTable gDecode;

template <typename Char>
void EncodeInto(Char* out, const BYTE* bytes, int count)
{
    int i = 0;
    for (; i + 2 < count; i += 3)
    {
        // Three bytes make 24 bits, read out six at a time: "Man" is 0x4D616E, giving 19, 22, 5,
        // 46 and so "TWFu".
        unsigned int group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out[0] = (Char)gAlphabet[(group >> 18) & 0x3F];
        out[1] = (Char)gAlphabet[(group >> 12) & 0x3F];
        out[2] = (Char)gAlphabet[(group >> 6) & 0x3F];
        out[3] = (Char)gAlphabet[group & 0x3F];
        out += 4;
    }
    int left = count - i;
    if (left > 0)
    {
        // The missing bytes count as zero bits and their characters become "=": "M" gives "TQ==",
        // "Ma" gives "TWE=".
        unsigned int group = bytes[i] << 16;
        if (left == 2)
            group |= bytes[i + 1] << 8;
        out[0] = (Char)gAlphabet[(group >> 18) & 0x3F];
        out[1] = (Char)gAlphabet[(group >> 12) & 0x3F];
        out[2] = left == 2 ? (Char)gAlphabet[(group >> 6) & 0x3F] : (Char)'=';
        out[3] = (Char)'=';
        out += 4;
    }
    *out = 0;
}

inline BYTE DecodeValue(char c) { return gDecode.value[(unsigned char)c]; }
// The bound keeps a wide character from indexing past the 256 entries.
inline BYTE DecodeValue(wchar_t c) { return c < 256 ? gDecode.value[c] : (BYTE)Skip; }

// Decodes length characters into out, of capacity bytes. Returns TLBase64Done,
// TLBase64Overflow or TLBase64Invalid.
template <typename Char>
int DecodeInto(BYTE* out, int capacity, int* written, const Char* text, int length)
{
    unsigned int group = 0;
    int have = 0;
    int n = 0;
    for (int i = 0; i < length; i++)
    {
        // Whole groups of four alphabet characters, the usual case, in one step.
        if (have == 0)
        {
            // Runs only between groups (have is 0), since it would otherwise cut across a group
            // begun below.
            while (i + 4 <= length && capacity - n >= 3)
            {
                unsigned int v0 = DecodeValue(text[i]), v1 = DecodeValue(text[i + 1]);
                unsigned int v2 = DecodeValue(text[i + 2]), v3 = DecodeValue(text[i + 3]);
                // A skipped character or "=" is among the four. Neither i nor n has moved, so the
                // loop below takes these characters one by one.
                if ((v0 | v1 | v2 | v3) & 0xC0)
                    break;
                unsigned int quad = (v0 << 18) | (v1 << 12) | (v2 << 6) | v3;
                out[n] = (BYTE)(quad >> 16);
                out[n + 1] = (BYTE)(quad >> 8);
                out[n + 2] = (BYTE)quad;
                n += 3;
                i += 4;
            }
            // The fast path may have used up the text, and text[i] would then lie past its end.
            if (i >= length)
                break;
        }
        BYTE v = DecodeValue(text[i]);
        if (v == Pad)
            break;
        // A skipped character leaves the group as it is, so "TW", a line break and "Fu" still
        // decode to "Man".
        if (v == Skip)
            continue;
        group = (group << 6) | v;
        if (++have == 4)
        {
            if (capacity - n < 3)
                return TLBase64Overflow;
            out[n] = (BYTE)(group >> 16);
            out[n + 1] = (BYTE)(group >> 8);
            out[n + 2] = (BYTE)group;
            n += 3;
            group = 0;
            have = 0;
        }
    }
    // One character carries six bits, too few for a byte.
    if (have == 1)
        return TLBase64Invalid;
    if (have > 1)
    {
        int extra = have - 1;
        if (capacity - n < extra)
            return TLBase64Overflow;
        // Moves the bits to where a full group has them. "TQ" holds 19 and 16, so group is 0x4D0;
        // shifted by 12 it is 0x4D0000, and the top byte is 0x4D, "M". The padding itself is not
        // required, and leftover low bits are dropped unchecked: "TR" gives "M" as well.
        group <<= 6 * (4 - have);
        out[n++] = (BYTE)(group >> 16);
        if (extra == 2)
            out[n++] = (BYTE)(group >> 8);
    }
    *written = n;
    return TLBase64Done;
}

// The most bytes that length characters can decode to.
inline int DecodedCapacity(int length)
{
    // Seven characters give 3 + 2 = 5 bytes, a full group and a rest of three. Dividing first
    // keeps the product within an int.
    return length / 4 * 3 + 2;
}

template <typename Char>
BYTE* DecodeToNew(const Char* text, int length, int* count)
{
    if (text == NULL || length < 0)
        return NULL;
    int capacity = DecodedCapacity(length);
    BYTE* out = new (std::nothrow) BYTE[capacity];
    if (out == NULL)
        return NULL;
    int written = 0;
    if (DecodeInto(out, capacity, &written, text, length) != TLBase64Done)
    {
        delete[] out;
        return NULL;
    }
    if (count != NULL)
        *count = written;
    // Empty text also ends here, with a buffer and a count of 0, so NULL always means failure. On
    // failure the caller's count is left untouched.
    return out;
}

}

int Base64EncodedLength(int count)
{
    if (count < 0)
        return -1;
    // Computed in 64 bits because the result can pass INT_MAX. The largest count accepted is
    // 1610612733, for 2147483644 characters, which leaves room for callers to add a terminator.
    long long length = ((long long)count + 2) / 3 * 4;
    if (length >= INT_MAX)
        return -1;
    return (int)length;
}

CString Base64Encode(const BYTE* bytes, int count)
{
    CString text;
    int length = Base64EncodedLength(count);
    if (length <= 0 || bytes == NULL)
        return text;
    // Through a small buffer, a whole number of groups at a time: sizing the string first
    // would fill it once for nothing, at a cost close to the encoding's own.
    text.Preallocate(length);
    // Must stay a multiple of 3, or a chunk before the last would end in "=" and decoding would
    // stop there.
    const int ChunkBytes = 768;
    WCHAR chunk[ChunkBytes / 3 * 4 + 1];
    for (int i = 0; i < count; i += ChunkBytes)
    {
        int n = std::min(ChunkBytes, count - i);
        EncodeInto(chunk, bytes + i, n);
        text.Append(chunk, Base64EncodedLength(n));
    }
    return text;
}

BYTE* Base64Decode(const CString& text, int* count)
{
    return DecodeToNew((LPCTSTR)text, text.GetLength(), count);
}

BOOL TLBase64Encode(char* buffer, const BYTE* bytes, int count)
{
    if (buffer == NULL || count < 0 || Base64EncodedLength(count) < 0 || (bytes == NULL && count > 0))
        return FALSE;
    EncodeInto(buffer, bytes, count);
    return TRUE;
}

BOOL TLBase64Encode(char* buffer, int capacity, const BYTE* bytes, int count)
{
    int length = Base64EncodedLength(count);
    // Equality is refused too, because of the terminating zero: 3 bytes need a capacity of 5.
    if (length < 0 || capacity <= length)
        return FALSE;
    return TLBase64Encode(buffer, bytes, count);
}

namespace
{

template <typename Char>
int DecodeChecked(BYTE* buffer, int* count, const Char* text, int length)
{
    // A NULL buffer passes with a capacity of 0; decoding then succeeds only if the text yields no
    // bytes.
    if (count == NULL || *count < 0 || (buffer == NULL && *count > 0))
        return TLBase64Overflow;
    static const Char empty[1] = { 0 };
    // Missing text or a negative length is treated as empty input, which succeeds with a count of
    // 0.
    if (text == NULL || length < 0)
        length = 0;
    int written = 0;
    int result = DecodeInto(buffer, *count, &written, text != NULL ? text : empty, length);
    // On failure count keeps the capacity, though whole groups may already stand in the buffer.
    if (result == TLBase64Done)
        *count = written;
    return result;
}

}

int TLBase64Decode(BYTE* buffer, int* count, const char* text, int length)
{
    return DecodeChecked(buffer, count, text, length);
}

int TLBase64Decode(BYTE* buffer, int* count, const WCHAR* text, int length)
{
    return DecodeChecked(buffer, count, text, length);
}

char* CTLBase64::Encode(const BYTE* bytes, int count)
{
    // A negative count or NULL bytes also give the empty text here, not NULL.
    if (count < 1 || bytes == NULL)
    {
        char* empty = new (std::nothrow) char[1];
        if (empty != NULL)
            empty[0] = 0;
        return empty;
    }
    int length = Base64EncodedLength(count);
    if (length < 0)
        return NULL;
    char* text = new (std::nothrow) char[length + 1];
    if (text == NULL)
        return NULL;
    EncodeInto(text, bytes, count);
    return text;
}

BYTE* CTLBase64::Decode(LPCWSTR text, int* count)
{
    if (text == NULL)
        return NULL;
    return DecodeToNew(text, (int)wcslen(text), count);
}
