#include "messaging/Compressed.h"
#include "messaging/Base64.h"
#include "messaging/XMLElement.h"
#include "messaging/XMLNames.h"
#include "messaging/XmlReader.h"
#include <zlib.h>
#include <emmintrin.h>
#include <algorithm>
#include <new>
#include <utility>
#include <string.h>

namespace
{

// Copies a reason into the caller's buffer of capacity + 1 bytes, cut to fit.
void SetReason(BYTE* buffer, int capacity, const char* reason)
{
    if (buffer == NULL || capacity < 0)
        return;
    size_t room = (size_t)capacity + 1;
    size_t length = strlen(reason);
    if (length >= room)
        length = room - 1;
    memcpy(buffer, reason, length);
    buffer[length] = 0;
}

// "ul" exactly as written: decimal digits only, within the bound; -1 otherwise.
int ParseLength(const CString& text)
{
    int length = text.GetLength();
    if (length == 0)
        return -1;
    long long value = 0;
    for (int i = 0; i < length; i++)
    {
        TCHAR c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value > CCompressed::MaxUncompressedLength)
            return -1;
    }
    return (int)value;
}

class CCompressedParseHandler : public CParseHandler
{
public:
    virtual void OnAttributes(CXmlAttributes& attributes, void* object)
    {
        CCompressed* compressed = (CCompressed*)object;
        compressed->m_uncompressedLength = attributes.Has(_T("ul")) ? ParseLength(attributes.GetValue(_T("ul"))) : -1;
    }

    virtual BOOL OnElement(const CString& name, CXmlReader* reader, void* object)
    {
        if (!NameIs(name, _T("c")))
            return FALSE;
        ((CCompressed*)object)->m_compressedText = reader->ReadElementText();
        return TRUE;
    }
};

// The conversions below run 16 characters at a time with SSE2 (always there on x86-64)
// and fall back to one at a time for the rest and for blocks that need it.

// The low 8 bits of each character.
void LowBytes(BYTE* out, const WCHAR* in, int count)
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        __m128i a = _mm_and_si128(_mm_loadu_si128((const __m128i*)(in + i)), low);
        __m128i b = _mm_and_si128(_mm_loadu_si128((const __m128i*)(in + i + 8)), low);
        _mm_storeu_si128((__m128i*)(out + i), _mm_packus_epi16(a, b));
    }
    for (; i < count; i++)
        out[i] = (BYTE)in[i];
}

// ASCII characters as bytes; anything else becomes "?", which base64 skips.
void AsciiBytes(char* out, const WCHAR* in, int count)
{
    // Packing saturates as signed 16-bit values, so U+8000 and above would turn into zero
    // bytes: a block goes the fast way only when no character in it is above U+007F.
    const __m128i high = _mm_set1_epi16((short)0xFF80);
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        __m128i a = _mm_loadu_si128((const __m128i*)(in + i));
        __m128i b = _mm_loadu_si128((const __m128i*)(in + i + 8));
        __m128i beyond = _mm_and_si128(_mm_or_si128(a, b), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, zero)) != 0xFFFF)
            break;
        _mm_storeu_si128((__m128i*)(out + i), _mm_packus_epi16(a, b));
    }
    for (; i < count; i++)
        out[i] = in[i] < 0x80 ? (char)in[i] : '?';
}

// Widens bytes while they are their own character and not zero: ASCII, and with
// latinHigh also 0xA0 to 0xFF (as in the Western code pages); returns how many were done.
int WidenOwn(WCHAR* out, const BYTE* in, int count, BOOL latinHigh)
{
    const __m128i zero = _mm_setzero_si128();
    // Signed, the bytes 0x80 to 0x9F are the ones below 0xA0.
    const __m128i firstHigh = _mm_set1_epi8((char)0xA0);
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        __m128i v = _mm_loadu_si128((const __m128i*)(in + i));
        __m128i other = latinHigh ? _mm_cmplt_epi8(v, firstHigh) : v;
        if (_mm_movemask_epi8(other) != 0 || _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) != 0)
            break;
        _mm_storeu_si128((__m128i*)(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128((__m128i*)(out + i + 8), _mm_unpackhi_epi8(v, zero));
    }
    return i;
}

// The ANSI code page as a table when it has one byte per character.
class CAnsiTable
{
public:
    CAnsiTable()
    {
        CPINFO info;
        m_singleByte = GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
        char bytes[256];
        for (int i = 0; i < 256; i++)
            bytes[i] = (char)i;
        m_map[0] = 0;
        if (m_singleByte && MultiByteToWideChar(CP_ACP, 0, bytes + 1, 255, m_map + 1, 255) != 255)
            m_singleByte = FALSE;
        m_latinHigh = m_singleByte;
        for (int i = 0xA0; i < 256 && m_latinHigh; i++)
            m_latinHigh = m_map[i] == (WCHAR)i;
    }

    static const CAnsiTable& Get()
    {
        static const CAnsiTable table;
        return table;
    }

    BOOL m_singleByte;
    BOOL m_latinHigh;       // 0xA0 to 0xFF are U+00A0 to U+00FF
    WCHAR m_map[256];
};

// The text of bytes up to the first zero byte (at the latest at bytes[limit]), from the
// ANSI code page, into text, whose storage is reused. Characters go in through a small
// buffer: sizing the string first would fill it once for nothing, at a cost close to the
// conversion's own.
void FromAnsi(const BYTE* bytes, int limit, CString& text)
{
    text.Empty();
    const CAnsiTable& table = CAnsiTable::Get();
    if (table.m_singleByte)
    {
        text.Preallocate(limit);
        const int ChunkSize = 1024;
        WCHAR chunk[ChunkSize];
        int i = 0;
        while (i < limit && bytes[i] != 0)
        {
            int end = std::min(limit, i + ChunkSize);
            int n = 0;
            while (i < end && bytes[i] != 0)
            {
                int done = WidenOwn(chunk + n, bytes + i, end - i, table.m_latinHigh);
                n += done;
                i += done;
                // A block with a zero or another byte, and the rest.
                for (int stop = i + 16; i < end && i < stop && bytes[i] != 0; i++)
                    chunk[n++] = table.m_map[bytes[i]];
            }
            text.Append(chunk, n);
        }
        return;
    }
    int length = (int)strlen((const char*)bytes);
    if (length == 0)
        return;
    int chars = MultiByteToWideChar(CP_ACP, 0, (const char*)bytes, length, NULL, 0);
    LPTSTR p = text.GetBuffer(chars);
    MultiByteToWideChar(CP_ACP, 0, (const char*)bytes, length, p, chars);
    text.ReleaseBuffer(chars);
}

// An owned element that takes over its text instead of copying it: the encoded text of a
// large value is the largest string of the round trip.
class CMovedTextElement : public CXMLElement
{
public:
    CMovedTextElement(LPCTSTR name, CString& text) : CXMLElement(name, TRUE) { m_text = std::move(text); }
};

[[noreturn]] void ThrowUnreadable(LPCTSTR reason)
{
    CString message;
    message.Format(_T("Unreadable compressed value: %s"), reason);
    throw new CParseException(message);
}

// The zlib stream of count bytes at the default level, as a new buffer (delete[]) of
// length bytes; NULL when memory runs out, compression fails or the stream is too long.
Bytef* Deflate(const BYTE* bytes, int count, int* length)
{
    uLong bound = compressBound((uLong)count);
    Bytef* compressed = new (std::nothrow) Bytef[bound];
    if (compressed == NULL)
        return NULL;
    uLongf compressedLength = bound;
    if (compress(compressed, &compressedLength, bytes, (uLong)count) != Z_OK
        || compressedLength > (uLongf)0x7FFFFFFF)
    {
        delete[] compressed;
        return NULL;
    }
    *length = (int)compressedLength;
    return compressed;
}

// The same for the caller's bytes; NULL also when they are not there.
Bytef* DeflateInput(const BYTE* bytes, int count, int* length)
{
    if (count < 0 || (bytes == NULL && count > 0))
        return NULL;
    return Deflate(bytes != NULL ? bytes : (const BYTE*)"", count, length);
}

}

BOOL CompressToBase64(const BYTE* bytes, int count, char** text, int* size)
{
    if (text != NULL)
        *text = NULL;
    int compressedLength = 0;
    Bytef* compressed = DeflateInput(bytes, count, &compressedLength);
    if (compressed == NULL)
        return FALSE;
    BOOL ok = FALSE;
    int length = Base64EncodedLength(compressedLength);
    if (length >= 0)
    {
        if (size != NULL)
            *size = length + 1;
        if (text != NULL)
        {
            char* encoded = new (std::nothrow) char[length + 1];
            if (encoded != NULL && TLBase64Encode(encoded, compressed, compressedLength))
            {
                *text = encoded;
                ok = TRUE;
            }
            else
                delete[] encoded;
        }
    }
    delete[] compressed;
    return ok;
}

BOOL CompressToBase64(const BYTE* bytes, int count, CString& text)
{
    text.Empty();
    int compressedLength = 0;
    Bytef* compressed = DeflateInput(bytes, count, &compressedLength);
    if (compressed == NULL)
        return FALSE;
    BOOL ok = Base64EncodedLength(compressedLength) >= 0;
    if (ok)
        text = Base64Encode(compressed, compressedLength);
    delete[] compressed;
    return ok;
}

namespace
{

// Decodes and uncompresses into buffer; NULL on success, else the reason.
const char* Decompress(const char* text, BYTE* buffer, int capacity, int* length)
{
    if (text == NULL)
        return "DecodeBase64 failed";
    size_t textLength = strlen(text);
    if (textLength > 0x7FFFFFFF)
        return "DecodeBase64 failed";
    // Never more bytes than characters: the text is as long as any buffer it decodes into.
    int decodedLength = (int)textLength;
    BYTE* decoded = new (std::nothrow) BYTE[decodedLength + 1];
    if (decoded == NULL)
        return "Not enough memory";
    if (TLBase64Decode(decoded, &decodedLength, text, (int)textLength) != TLBase64Done)
    {
        delete[] decoded;
        return "DecodeBase64 failed";
    }
    uLongf written = (uLongf)capacity;
    int result = uncompress(buffer, &written, decoded, (uLong)decodedLength);
    delete[] decoded;
    switch (result)
    {
    case Z_OK:
        buffer[written] = 0;
        if (length != NULL)
            *length = (int)written;
        return NULL;
    case Z_BUF_ERROR:
        return "Dest. buf too small";
    case Z_MEM_ERROR:
        return "Not enough memory";
    case Z_DATA_ERROR:
        return "Corrupted data";
    default:
        return "Unknown error";
    }
}

}

BOOL DecompressFromBase64(const char* text, BYTE* buffer, int capacity, int* length)
{
    if (buffer == NULL || capacity < 0)
        return FALSE;
    const char* reason = Decompress(text, buffer, capacity, length);
    if (reason == NULL)
        return TRUE;
    SetReason(buffer, capacity, reason);
    return FALSE;
}

BOOL DecompressFromBase64(const WCHAR* text, int textLength, BYTE* buffer, int capacity, int* length)
{
    if (buffer == NULL || capacity < 0)
        return FALSE;
    const char* reason = "DecodeBase64 failed";
    char* narrow = text != NULL && textLength >= 0 ? new (std::nothrow) char[(size_t)textLength + 1] : NULL;
    if (narrow != NULL)
    {
        AsciiBytes(narrow, text, textLength);
        narrow[textLength] = 0;
        reason = Decompress(narrow, buffer, capacity, length);
        delete[] narrow;
    }
    else if (text != NULL && textLength >= 0)
        reason = "Not enough memory";
    if (reason == NULL)
        return TRUE;
    SetReason(buffer, capacity, reason);
    return FALSE;
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CCompressed, CObject)

CXMLElement* CCompressed::ToXml(const CString& value)
{
    CCompressed compressed;
    int length = value.GetLength();
    BYTE* bytes = new BYTE[length + 1];
    LowBytes(bytes, value, length);
    bytes[length] = 0;
    int packedLength = 0;
    Bytef* packed = Deflate(bytes, length + 1, &packedLength);
    // Encoded straight into the wide text that the element carries.
    if (packed != NULL && Base64EncodedLength(packedLength) >= 0)
    {
        compressed.m_compressedText = Base64Encode(packed, packedLength);
        compressed.m_uncompressedLength = length + 1;
    }
    else
    {
        compressed.m_compressedText = value;
        compressed.m_uncompressedLength = 0;
    }
    delete[] packed;
    delete[] bytes;

    CXMLElement* element = new CXMLElement(_T("compr"), TRUE);
    element->AddAttributeInt(_T("ul"), compressed.m_uncompressedLength);
    if (compressed.m_uncompressedLength > 0)
        element->AddChild(new CMovedTextElement(_T("c"), compressed.m_compressedText));
    else
        element->AddTextChild(_T("c"), compressed.m_compressedText);
    return element;
}

namespace
{

// Reads the "compr" element the reader stands at into value, as FromXml describes, reusing
// value's storage: a caller that reads many values keeps one buffer warm.
void ReadValue(CXmlReader* reader, CString& value)
{
    if (reader == NULL)
        ThrowUnreadable(_T("no reader"));
    CCompressed compressed;
    compressed.m_uncompressedLength = -1;
    CCompressedParseHandler handler;
    reader->ReadElement(&handler, &compressed);

    int expected = compressed.m_uncompressedLength;
    if (expected < 0)
        ThrowUnreadable(_T("missing or invalid \"ul\""));
    if (expected == 0)
    {
        value = std::move(compressed.m_compressedText);     // stored as it is
        return;
    }

    int textLength = compressed.m_compressedText.GetLength();
    char* text = new (std::nothrow) char[textLength + 1];
    BYTE* buffer = new (std::nothrow) BYTE[expected + 1];
    if (text == NULL || buffer == NULL)
    {
        delete[] text;
        delete[] buffer;
        ThrowUnreadable(_T("Not enough memory"));
    }
    AsciiBytes(text, compressed.m_compressedText, textLength);
    text[textLength] = 0;
    int length = 0;
    const char* failure = Decompress(text, buffer, expected, &length);
    delete[] text;
    CString reason;
    if (failure != NULL)
        reason = CString(failure);
    else if (length != expected || buffer[expected - 1] != 0)
        reason = _T("length does not match \"ul\"");
    if (!reason.IsEmpty())
    {
        delete[] buffer;
        ThrowUnreadable(reason);
    }
    FromAnsi(buffer, expected, value);
    delete[] buffer;
}

}

CString CCompressed::FromXml(CXmlReader* reader)
{
    CString value;
    ReadValue(reader, value);
    return value;
}

BOOL CCompressed::FromXml(CXmlReader* reader, CString& value)
{
    value.Empty();
    try
    {
        ReadValue(reader, value);
        return TRUE;
    }
    catch (CVKOException* e)
    {
        e->Delete();
        value.Empty();
        return FALSE;
    }
}
