#include "messaging/Compressed.h"
#include "messaging/Base64.h"
#include "messaging/XMLElement.h"
#include "messaging/XMLNames.h"
#include "messaging/XmlReader.h"
#include <zlib.h>
#include <emmintrin.h>
#include <algorithm>
#include <atomic>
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

// Appends the characters of count bytes from the ANSI code page, which must have one byte
// per character, up to the first zero byte; TRUE when it met one. Characters go in through a
// small buffer: sizing the string first would fill it once for nothing, at a cost close to
// the conversion's own.
BOOL AppendSingleByteAnsi(const BYTE* bytes, int count, CString& text)
{
    const CAnsiTable& table = CAnsiTable::Get();
    const int ChunkSize = 1024;
    WCHAR chunk[ChunkSize];
    int i = 0;
    while (i < count && bytes[i] != 0)
    {
        int end = std::min(count, i + ChunkSize);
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
    return i < count;
}

// The text of bytes up to the first zero byte (at the latest at bytes[limit]), from the
// ANSI code page, into text, whose storage is reused.
void FromAnsi(const BYTE* bytes, int limit, CString& text)
{
    text.Empty();
    if (CAnsiTable::Get().m_singleByte)
    {
        text.Preallocate(limit);
        AppendSingleByteAnsi(bytes, limit, text);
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

// An owned element that takes over its base64 text instead of copying it (the encoded text
// of a large value is the largest string of the round trip) and writes it as it is, since
// no character of the alphabet needs escaping.
class CEncodedTextElement : public CXMLElement
{
public:
    CEncodedTextElement(LPCTSTR name, CString& text) : CXMLElement(name, TRUE)
    {
        m_text = std::move(text);
        m_escape = 0;
    }
};

[[noreturn]] void ThrowUnreadable(LPCTSTR reason)
{
    CString message;
    message.Format(_T("Unreadable compressed value: %s"), reason);
    throw new CParseException(message);
}

// zlib's streams are deflate data between a two-byte header and the Adler-32 of the
// uncompressed bytes. zlib works here on the raw deflate data and the wrapper is done here,
// with an Adler-32 in SSE2 blocks: zlib's own, one byte at a time, is several times slower
// and took about a seventh of a signature-sized value's round trip.
const BYTE kStreamHeader[2] = { 0x78, 0x9C };     // deflate, 32 KB window, default level
const unsigned int kAdlerBase = 65521;
const int kAdlerMaxRun = 5552;                     // bytes before the sums must be reduced

unsigned int Adler32(unsigned int adler, const BYTE* bytes, size_t count)
{
    unsigned int s1 = adler & 0xFFFF;
    unsigned int s2 = adler >> 16;
    const __m128i zero = _mm_setzero_si128();
    // Each byte adds to s2 once for every byte from it to the end of its block of 16.
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (count >= 16)
    {
        size_t blocks = std::min(count, (size_t)kAdlerMaxRun) / 16;
        count -= blocks * 16;
        __m128i sum1 = zero;        // bytes so far, in two 64-bit lanes
        __m128i prefixes = zero;    // sum1 before each block
        __m128i weighted = zero;
        for (size_t b = 0; b < blocks; b++, bytes += 16)
        {
            __m128i v = _mm_loadu_si128((const __m128i*)bytes);
            prefixes = _mm_add_epi32(prefixes, sum1);
            sum1 = _mm_add_epi32(sum1, _mm_sad_epu8(v, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh));
        }
        unsigned int lanes[4];
        _mm_storeu_si128((__m128i*)lanes, sum1);
        unsigned long long bytesSum = (unsigned long long)lanes[0] + lanes[2];
        _mm_storeu_si128((__m128i*)lanes, prefixes);
        unsigned long long prefixSum = (unsigned long long)lanes[0] + lanes[2];
        _mm_storeu_si128((__m128i*)lanes, weighted);
        unsigned long long weightedSum = (unsigned long long)lanes[0] + lanes[1] + lanes[2] + lanes[3];
        s2 = (unsigned int)((s2 + 16ULL * blocks * s1 + 16ULL * prefixSum + weightedSum) % kAdlerBase);
        s1 = (unsigned int)((s1 + bytesSum) % kAdlerBase);
    }
    for (size_t i = 0; i < count; i++)
    {
        s1 += bytes[i];
        s2 += s1;
    }
    return (s1 % kAdlerBase) | ((s2 % kAdlerBase) << 16);
}

// One zlib state of each kind, kept between values: a new deflate state is about 260 KB in
// blocks of 64 KB, which the heap may hand out as fresh pages each time, and faulting them in
// costs more than compressing a signature-sized value. A thread that finds the state taken
// makes its own and keeps it, ending the other's, so no more than one of each stays alive.
class CKeptStreams
{
public:
    ~CKeptStreams()
    {
        Free(m_deflater.exchange(NULL), TRUE);
        Free(m_inflater.exchange(NULL), FALSE);
    }

    static CKeptStreams& Get()
    {
        static CKeptStreams streams;
        return streams;
    }

    // A raw state at zlib's one-shot settings (the default level, a 32 KB window, memory
    // level 8), so that each stream is exactly what compress() makes; NULL when memory runs
    // out.
    z_stream* TakeDeflater()
    {
        z_stream* stream = m_deflater.exchange(NULL);
        if (stream != NULL && deflateReset(stream) == Z_OK)
            return stream;
        Free(stream, TRUE);
        stream = new (std::nothrow) z_stream();
        if (stream != NULL
            && deflateInit2(stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        {
            delete stream;
            stream = NULL;
        }
        return stream;
    }

    z_stream* TakeInflater()
    {
        z_stream* stream = m_inflater.exchange(NULL);
        if (stream != NULL && inflateReset(stream) == Z_OK)
            return stream;
        Free(stream, FALSE);
        stream = new (std::nothrow) z_stream();
        if (stream != NULL && inflateInit2(stream, -MAX_WBITS) != Z_OK)
        {
            delete stream;
            stream = NULL;
        }
        return stream;
    }

    void KeepDeflater(z_stream* stream) { Free(m_deflater.exchange(stream), TRUE); }
    void KeepInflater(z_stream* stream) { Free(m_inflater.exchange(stream), FALSE); }

    // A state taken for one value and kept again however the value ends.
    class CTaken
    {
    public:
        explicit CTaken(BOOL deflater)
            : m_deflater(deflater),
              m_stream(deflater ? CKeptStreams::Get().TakeDeflater() : CKeptStreams::Get().TakeInflater()) {}
        ~CTaken()
        {
            if (m_stream != NULL && m_deflater)
                CKeptStreams::Get().KeepDeflater(m_stream);
            else if (m_stream != NULL)
                CKeptStreams::Get().KeepInflater(m_stream);
        }
        // NULL when memory ran out.
        z_stream* Stream() const { return m_stream; }

    private:
        BOOL m_deflater;
        z_stream* m_stream;

        CTaken(const CTaken&);
        CTaken& operator=(const CTaken&);
    };

private:
    CKeptStreams() : m_deflater(NULL), m_inflater(NULL) {}

    static void Free(z_stream* stream, BOOL deflater)
    {
        if (stream == NULL)
            return;
        if (deflater)
            deflateEnd(stream);
        else
            inflateEnd(stream);
        delete stream;
    }

    std::atomic<z_stream*> m_deflater;
    std::atomic<z_stream*> m_inflater;
};

// The zlib stream of count bytes at the default level, as a new buffer (delete[]) of length
// bytes; NULL when memory runs out, compression fails or the stream is too long. The bytes
// are taken in pieces of at most InputChunk from input(offset, n), which returns where the n
// bytes from offset stand. zlib's output does not depend on how its input is cut, so the
// stream is compress()'s.
enum { InputChunk = 16384 };

template <typename Input>
Bytef* Deflate(int count, Input input, int* length)
{
    uLong bound = compressBound((uLong)count);
    if (bound > (uLong)0x7FFFFFFF)
        return NULL;
    // Only the pages that the stream reaches are ever touched.
    Bytef* compressed = new (std::nothrow) Bytef[bound];
    if (compressed == NULL)
        return NULL;
    CKeptStreams::CTaken taken(TRUE);
    z_stream* stream = taken.Stream();
    if (stream == NULL)
    {
        delete[] compressed;
        return NULL;
    }
    // The bound holds any stream with its header and check.
    memcpy(compressed, kStreamHeader, sizeof(kStreamHeader));
    stream->next_out = compressed + sizeof(kStreamHeader);
    stream->avail_out = (uInt)(bound - sizeof(kStreamHeader) - 4);
    unsigned int adler = 1;
    int offset = 0;
    int result;
    do
    {
        if (stream->avail_in == 0 && offset < count)
        {
            int n = std::min((int)InputChunk, count - offset);
            const Bytef* piece = input(offset, n);
            adler = Adler32(adler, piece, (size_t)n);
            stream->next_in = (Bytef*)piece;
            stream->avail_in = (uInt)n;
            offset += n;
        }
        result = deflate(stream, offset == count ? Z_FINISH : Z_NO_FLUSH);
    } while (result == Z_OK);
    if (result != Z_STREAM_END)
    {
        delete[] compressed;
        return NULL;
    }
    int end = (int)(sizeof(kStreamHeader) + stream->total_out);
    for (int shift = 24; shift >= 0; shift -= 8)
        compressed[end++] = (Bytef)(adler >> shift);
    *length = end;
    return compressed;
}

Bytef* Deflate(const BYTE* bytes, int count, int* length)
{
    return Deflate(count, [bytes](int offset, int) { return bytes + offset; }, length);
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
    const WCHAR* characters = value;
    // The characters' low bytes and a terminating zero go to zlib a piece at a time.
    Bytef* chunk = new (std::nothrow) Bytef[std::min((int)InputChunk, length + 1)];
    int packedLength = 0;
    Bytef* packed = chunk == NULL ? NULL : Deflate(length + 1, [&](int offset, int n) {
        int chars = std::min(n, length - offset);
        LowBytes(chunk, characters + offset, chars);
        if (chars < n)
            chunk[chars] = 0;
        return (const Bytef*)chunk;
    }, &packedLength);
    delete[] chunk;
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

    CXMLElement* element = new CXMLElement(_T("compr"), TRUE);
    element->AddAttributeInt(_T("ul"), compressed.m_uncompressedLength);
    if (compressed.m_uncompressedLength > 0)
        element->AddChild(new CEncodedTextElement(_T("c"), compressed.m_compressedText));
    else
        element->AddTextChild(_T("c"), compressed.m_compressedText);
    return element;
}

namespace
{

// Inflates the zlib stream of count bytes into buffer, with the outcomes of uncompress() into
// a buffer of that capacity: NULL when the stream ended, else the reason. length receives
// the bytes written. One call with all the room there is lets zlib skip keeping a window of
// what it wrote.
const char* Inflate(const Bytef* data, int count, BYTE* buffer, int capacity, int* length)
{
    *length = 0;
    // The header as zlib reads it: a multiple of 31, deflate, a window of at most 32 KB, and
    // no preset dictionary, which a value never has.
    if (count < 2 || ((data[0] << 8) | data[1]) % 31 != 0 || (data[0] & 0x0F) != Z_DEFLATED
        || (data[0] >> 4) > 7 || (data[1] & 0x20) != 0)
        return "Corrupted data";
    CKeptStreams::CTaken taken(FALSE);
    z_stream* stream = taken.Stream();
    if (stream == NULL)
        return "Not enough memory";
    stream->next_in = (Bytef*)data + 2;
    stream->avail_in = (uInt)(count - 2);
    stream->next_out = buffer;
    stream->avail_out = (uInt)capacity;
    int result = inflate(stream, Z_FINISH);
    *length = (int)stream->total_out;
    if (result == Z_STREAM_END)
    {
        // The check follows the deflate data.
        if (stream->avail_in < 4)
            result = Z_BUF_ERROR;
        else
        {
            const Bytef* check = stream->next_in;
            unsigned int expected = ((unsigned int)check[0] << 24) | (check[1] << 16) | (check[2] << 8) | check[3];
            if (Adler32(1, buffer, (size_t)*length) != expected)
                result = Z_DATA_ERROR;
        }
    }
    switch (result)
    {
    case Z_STREAM_END:
        return NULL;
    case Z_BUF_ERROR:
        // With room left the input ended early, else the room ran out.
        return stream->avail_out > 0 ? "Corrupted data" : "Dest. buf too small";
    case Z_NEED_DICT:
    case Z_DATA_ERROR:
        return "Corrupted data";
    case Z_MEM_ERROR:
        return "Not enough memory";
    default:
        return "Unknown error";
    }
}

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

    // Never more bytes than characters: the text is as long as any buffer it decodes into.
    int decodedLength = compressed.m_compressedText.GetLength();
    BYTE* decoded = new (std::nothrow) BYTE[decodedLength + 1];
    if (decoded == NULL)
        ThrowUnreadable(_T("Not enough memory"));
    if (TLBase64Decode(decoded, &decodedLength, compressed.m_compressedText, compressed.m_compressedText.GetLength())
        != TLBase64Done)
    {
        delete[] decoded;
        ThrowUnreadable(_T("DecodeBase64 failed"));
    }

    BYTE* buffer = new (std::nothrow) BYTE[expected + 1];
    if (buffer == NULL)
    {
        delete[] decoded;
        ThrowUnreadable(_T("Not enough memory"));
    }
    int length = 0;
    const char* failure = Inflate(decoded, decodedLength, buffer, expected, &length);
    delete[] decoded;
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
