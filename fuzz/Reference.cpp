/*
 * Gives the fuzzer its repeatable random numbers, its text conversions and the results that other
 * code can be compared with. XML goes through expat, whose callbacks append to one event list per
 * parse; Base64 has its own codec here, and compression goes straight to zlib. The conversions
 * keep odd input visible, as escapes or as one unit per byte, rather than rejecting it. The rest
 * observes side effects: a snapshot records the files below a folder, and a fenced buffer makes an
 * access past its end fault.
 */
#include "fuzz/Fuzz.h"
#include "fuzz/XmlCompare.h"
#include "app/UserDataTestSupport.h"
#include <expat.h>
#include <zlib.h>
#include <algorithm>
#include <memory>
#include <stdio.h>

// ---------------------------------------------------------------------------------------
// Rng

namespace
{

// Moves the caller's state on by an odd constant and returns a reversible mix of it, so successive
// calls give different values.
uint64_t SplitMix(uint64_t& x)
{
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

inline uint64_t Rotl(uint64_t x, int k)
{
    // k must lie between 1 and 63, because shifting a 64-bit value by 64 is undefined; the calls
    // here pass 7 and 45.
    return (x << k) | (x >> (64 - k));
}

}

void Rng::Seed(uint64_t seed)
{
    // The four words come from successive SplitMix states and therefore differ, whatever the seed,
    // zero included. That matters because Next would return zero for ever from an all-zero state.
    for (int i = 0; i < 4; i++)
        m_s[i] = SplitMix(seed);
}

uint64_t Rng::Next()
{
    uint64_t result = Rotl(m_s[1] * 5, 7) * 9;
    // Kept before m_s[1] changes below. The updates feed on each other, so reordering them gives
    // another sequence and changes what a seed reproduces.
    uint64_t t = m_s[1] << 17;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = Rotl(m_s[3], 45);
    return result;
}

size_t Rng::SmallLength(size_t limit)
{
    if (limit <= 1)
        return limit;
    // Picks a magnitude first and a length within it second, so short lengths come up far more
    // often than an even draw would give. The limit only cuts off the result.
    size_t bits = 1 + Below(12);
    size_t n = 1 + Below((size_t)1 << bits);
    return n < limit ? n : limit;
}

// ---------------------------------------------------------------------------------------
// Text

Text FromUtf16Bytes(const Blob& bytes)
{
    // An odd last byte is dropped: five bytes give two units. The low byte comes first, so 41 00
    // becomes 'A'.
    Text text(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < text.size(); i++)
        text[i] = (wchar_t)((unsigned char)bytes[2 * i] | ((unsigned char)bytes[2 * i + 1] << 8));
    return text;
}

Blob ToUtf16Bytes(const Text& text)
{
    Blob bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); i++)
    {
        bytes[2 * i] = (char)(text[i] & 0xFF);
        bytes[2 * i + 1] = (char)(text[i] >> 8);
    }
    return bytes;
}

Text Widen(const Blob& bytes)
{
    // Each byte becomes the unit of the same value. The cast to unsigned char keeps E6 at 0x00E6;
    // a negative char would turn into 0xFFE6.
    Text text(bytes.size(), L'\0');
    for (size_t i = 0; i < bytes.size(); i++)
        text[i] = (unsigned char)bytes[i];
    return text;
}

Text DecodeSeedText(const Blob& bytes)
{
    // The strict flag makes malformed UTF-8 return 0, and such bytes are widened one by one
    // instead. Empty input also returns 0, so the second call always has a buffer of at least one
    // unit.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), (int)bytes.size(), NULL, 0);
    if (n <= 0)
        return Widen(bytes);
    Text text((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), (int)bytes.size(), &text[0], n);
    return text;
}

std::string Printable(const Text& text, size_t limit)
{
    std::string out;
    // The limit is tested before a character is added, so an escape may overrun it: with limit 3,
    // "ab" followed by E6 gives ab\xE6 and then the dots.
    for (size_t i = 0; i < text.size() && out.size() < limit; i++)
    {
        unsigned c = (unsigned short)text[i];
        // The backslash is escaped too, so a literal one in the text can't be mistaken for the
        // start of an escape.
        if (c >= 0x20 && c < 0x7F && c != '\\')
            out += (char)c;
        else
        {
            char hex[16];
            sprintf(hex, c < 0x100 ? "\\x%02X" : "\\u%04X", c);
            out += hex;
        }
    }
    if (out.size() >= limit)
        out += "...";
    return out;
}

std::string Printable(const Blob& bytes, size_t limit)
{
    return Printable(Widen(bytes), limit);
}

std::string Narrow(const Text& text)
{
    // The limit is high enough to act as none. Non-ASCII characters come out as escapes, so the
    // result is for names and messages and can't be used to open a file.
    return Printable(text, 1u << 30);
}

bool EqualsNoCase(const Text& a, const wchar_t* b)
{
    // The length of a is passed, so embedded zeros count in the comparison, while b ends at its
    // first zero. Ordinal comparison doesn't depend on the user's locale.
    return CompareStringOrdinal(a.c_str(), (int)a.size(), b, -1, TRUE) == CSTR_EQUAL;
}

// ---------------------------------------------------------------------------------------
// expat

namespace
{

// Turns expat's callbacks into events of the XmlParse it points to. It doesn't own that object,
// and the pointer must be set before the first callback.
struct ExpatRecorder
{
    XmlParse* parse;
    int depth = 0;
    bool inCData = false;

    void AddChars(const XML_Char* s, int len)
    {
        std::vector<XmlEvent>& events = parse->events;
        // Expat may deliver one run of text in several pieces, depending on where blocks end.
        // Joining them makes the events independent of the split; CDATA stays apart from plain
        // text, though two adjacent CDATA sections become one event.
        if (!events.empty() && events.back().kind == XmlEvent::Chars && events.back().cdata == inCData)
        {
            events.back().text.append(s, (size_t)len);
            return;
        }
        XmlEvent e;
        e.kind = XmlEvent::Chars;
        e.text.assign(s, (size_t)len);
        e.cdata = inCData;
        events.push_back(e);
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        ExpatRecorder* r = (ExpatRecorder*)data;
        RecordStart(r->parse->events, name, attributes);
        r->depth++;
        // Taken after the increment, so the outermost recorded element counts as depth 1.
        r->parse->maxDepth = std::max(r->parse->maxDepth, r->depth);
    }
    static void XMLCALL End(void* data, const XML_Char* name)
    {
        ExpatRecorder* r = (ExpatRecorder*)data;
        RecordEnd(r->parse->events, name);
        r->depth--;
    }
    static void XMLCALL Chars(void* data, const XML_Char* s, int len)
    {
        ((ExpatRecorder*)data)->AddChars(s, len);
    }
    static void XMLCALL StartCData(void* data) { ((ExpatRecorder*)data)->inCData = true; }
    static void XMLCALL EndCData(void* data) { ((ExpatRecorder*)data)->inCData = false; }
    static void XMLCALL Pi(void* data, const XML_Char*, const XML_Char*)
    {
        ((ExpatRecorder*)data)->parse->hasProcessingInstruction = true;
    }
    static void XMLCALL Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        ((ExpatRecorder*)data)->parse->hasDoctype = true;
    }
};

}

namespace
{

// Feeds prime, then the blocks, then the remainder to one parser, and stops at the first failure.
// If no parser can be created, the result is a default XmlParse.
XmlParse Parse(const Blob& bytes, const wchar_t* encoding, bool isFinal, const Blob& prime, const std::vector<size_t>& blocks)
{
    XmlParse parse;
    XML_Parser parser = XML_ParserCreate(encoding);
    if (parser == NULL)
        return parse;
    ExpatRecorder recorder;
    recorder.parse = &parse;
    bool ok = true;
    if (!prime.empty())
        ok = XML_Parse(parser, prime.data(), (int)prime.size(), 0) == XML_STATUS_OK;
    // Set only after the prime has been parsed, so its markup leaves no events and doesn't count
    // towards the depth. It still shapes the parser's state, for example by leaving an outer
    // element open.
    XML_SetUserData(parser, &recorder);
    XML_SetElementHandler(parser, ExpatRecorder::Start, ExpatRecorder::End);
    XML_SetCharacterDataHandler(parser, ExpatRecorder::Chars);
    XML_SetCdataSectionHandler(parser, ExpatRecorder::StartCData, ExpatRecorder::EndCData);
    XML_SetProcessingInstructionHandler(parser, ExpatRecorder::Pi);
    XML_SetStartDoctypeDeclHandler(parser, ExpatRecorder::Doctype);
    size_t at = 0;
    // A block that would reach the end isn't sent here, so the last call below gets the remaining
    // bytes. Ten bytes with blocks 4, 4, 4 are sent as 4, 4 and 2.
    for (size_t i = 0; ok && i < blocks.size() && at + blocks[i] < bytes.size(); i++)
    {
        ok = XML_Parse(parser, bytes.data() + at, (int)blocks[i], 0) == XML_STATUS_OK;
        at += blocks[i];
    }
    // Made even when no bytes remain, since this call carries isFinal. Without isFinal, elements
    // still open at the end are no error.
    if (ok)
        ok = XML_Parse(parser, bytes.data() + at, (int)(bytes.size() - at), isFinal ? 1 : 0) == XML_STATUS_OK;
    parse.wellFormed = ok;
    // Must be read before the parser is freed. If the prime failed, this is the error of the
    // prime.
    parse.errorCode = ok ? 0 : (int)XML_GetErrorCode(parser);
    XML_ParserFree(parser);
    return parse;
}

}

XmlParse ParseWithExpat(const Blob& bytes, const wchar_t* encoding, bool isFinal, const Blob& prime)
{
    return Parse(bytes, encoding, isFinal, prime, {});
}

XmlParse ParseWithExpatInBlocks(const Blob& bytes, const wchar_t* encoding, const std::vector<size_t>& blocks,
                                bool isFinal, const Blob& prime)
{
    return Parse(bytes, encoding, isFinal, prime, blocks);
}

bool HasUnpairedSurrogate(const Text& text)
{
    for (size_t i = 0; i < text.size(); i++)
    {
        wchar_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            // Steps over the low half of a valid pair, which would otherwise be reported as
            // unpaired on the next round. D83D DE00 passes; either half alone returns true.
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                i++;
            else
                return true;
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
            return true;
    }
    return false;
}

// Parses the bytes as one complete document without handlers, so only the verdict comes back and
// unclosed elements count as an error.
bool IsWellFormed(const Blob& bytes, const wchar_t* encoding)
{
    XML_Parser parser = XML_ParserCreate(encoding);
    bool ok = XML_Parse(parser, bytes.data(), (int)bytes.size(), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// ---------------------------------------------------------------------------------------
// Base64 and zlib

namespace
{

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int AlphabetValue(unsigned c)
{
    if (c >= 'A' && c <= 'Z')
        return (int)(c - 'A');
    if (c >= 'a' && c <= 'z')
        return (int)(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return (int)(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Decodes units in order; capacity < 0 means unbounded.
template <typename Unit>
int DecodeUnits(const Unit* text, size_t length, long long capacity, Blob& out)
{
    out.clear();
    unsigned group = 0;
    int have = 0;
    for (size_t i = 0; i < length; i++)
    {
        // The unit keeps its full width: 0x0141 stays outside the alphabet and isn't cut down to
        // 'A'.
        unsigned c = (unsigned)(typename std::make_unsigned<Unit>::type)text[i];
        // The first '=' ends the decoding and whatever follows is ignored: "QQ==QQ==" gives just
        // "A". Other characters outside the alphabet, such as line breaks, are skipped.
        if (c == '=')
            break;
        int v = AlphabetValue(c);
        if (v < 0)
            continue;
        group = (group << 6) | (unsigned)v;
        if (++have == 4)
        {
            // Tested before the group is written, so on -1 out still holds the earlier groups that
            // fitted.
            if (capacity >= 0 && (long long)out.size() + 3 > capacity)
                return -1;
            out += (char)(group >> 16);
            out += (char)(group >> 8);
            out += (char)group;
            group = 0;
            have = 0;
        }
    }
    // A single left-over symbol carries six bits, too few for a byte. "QUJDR" leaves "ABC" in out
    // and returns -2.
    if (have == 1)
        return -2;
    if (have > 1)
    {
        if (capacity >= 0 && (long long)out.size() + (have - 1) > capacity)
            return -1;
        // Moves the bits to where a full group has them. "QQ" collects 0x410, which shifted by 12
        // is 0x410000, and the top byte is 'A'.
        group <<= 6 * (4 - have);
        out += (char)(group >> 16);
        if (have == 3)
            out += (char)(group >> 8);
    }
    return 1;
}

}

bool ReferenceBase64Decode(const Text& text, Blob& out)
{
    return DecodeUnits(text.data(), text.size(), -1, out) == 1;
}

bool ReferenceBase64Decode(const Blob& text, Blob& out)
{
    return DecodeUnits(text.data(), text.size(), -1, out) == 1;
}

// Passes the decoder's code through: 1 for success, -1 when capacity is too small, -2 for a lone
// last symbol. A negative capacity means no bound.
int ReferenceBase64DecodeInto(const Blob& text, int capacity, Blob& out)
{
    return DecodeUnits(text.data(), text.size(), capacity, out);
}

Blob ReferenceBase64Encode(const Blob& bytes)
{
    Blob out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        unsigned g = ((unsigned char)bytes[i] << 16) | ((unsigned char)bytes[i + 1] << 8) | (unsigned char)bytes[i + 2];
        out += kAlphabet[(g >> 18) & 63];
        out += kAlphabet[(g >> 12) & 63];
        out += kAlphabet[(g >> 6) & 63];
        out += kAlphabet[g & 63];
    }
    size_t left = bytes.size() - i;
    if (left > 0)
    {
        // Missing bytes count as zero bits and their symbols become '='. One byte 41 gives "QQ==",
        // the two bytes 41 42 give "QUI=".
        unsigned g = (unsigned char)bytes[i] << 16;
        if (left == 2)
            g |= (unsigned char)bytes[i + 1] << 8;
        out += kAlphabet[(g >> 18) & 63];
        out += kAlphabet[(g >> 12) & 63];
        out += left == 2 ? kAlphabet[(g >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

int ReferenceInflate(const Blob& compressed, int capacity, Blob& out)
{
    // Not filled first: only the pages that zlib writes are touched.
    std::unique_ptr<Bytef[]> buffer(new Bytef[(size_t)std::max(capacity, 1)]);
    // Holds the room on entry and the number of bytes produced on return. The buffer has at least
    // one byte even for capacity 0, but zlib is told the real capacity.
    uLongf written = (uLongf)capacity;
    int result = uncompress(buffer.get(), &written, (const Bytef*)compressed.data(), (uLong)compressed.size());
    // After an error zlib may have written part of the data; out is emptied so that only complete
    // results are seen. The caller tells the errors apart by the code.
    if (result == Z_OK)
        out.assign((const char*)buffer.get(), (size_t)written);
    else
        out.clear();
    return result;
}

Blob ReferenceDeflate(const Blob& bytes)
{
    // The bound covers the worst case and is above zero even for empty input, so out[0] exists.
    uLongf length = compressBound((uLong)bytes.size());
    Blob out((size_t)length, '\0');
    if (compress((Bytef*)&out[0], &length, (const Bytef*)bytes.data(), (uLong)bytes.size()) != Z_OK)
        return Blob();
    out.resize((size_t)length);
    return out;
}

// ---------------------------------------------------------------------------------------
// Files

uint64_t HashBytes(const Blob& bytes)
{
    uint64_t h = 1469598103934665603ull;
    // Read as unsigned char so that bytes from 80 up don't sign-extend into the upper bits of the
    // hash.
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

std::map<std::wstring, FileState> SnapshotTree(const std::wstring& root, bool contents)
{
    std::map<std::wstring, FileState> out;
    for (std::wstring name : FilesBelow(root))
    {
        FileState state;
        WIN32_FILE_ATTRIBUTE_DATA data;
        // If the query fails, for instance because the file has gone since the listing, the entry
        // stays in the map with its size and time as FileState starts them.
        if (GetFileAttributesExW((root + L"\\" + name).c_str(), GetFileExInfoStandard, &data))
        {
            state.size = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
            state.written = data.ftLastWriteTime;
        }
        if (contents)
        {
            Blob bytes;
            ReadFileBytes(root + L"\\" + name, bytes);
            state.hash = HashBytes(bytes);
        }
        // Done last, after the name has been used to open the file. Lower-case keys let two
        // snapshots match whatever the case of the names.
        CharLowerBuffW(&name[0], (DWORD)name.size());
        out[name] = state;
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// FencedBuffer

FencedBuffer::FencedBuffer(size_t capacity)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t page = info.dwPageSize;
    // Rounds up to whole pages: with pages of 4096 bytes, 5000 becomes 8192 and 4096 stays.
    m_capacity = (capacity + page - 1) / page * page;
    m_base = (BYTE*)VirtualAlloc(NULL, m_capacity + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD old;
    // The page behind the usable ones can be neither read nor written, so the first byte past a
    // placed block faults at once.
    VirtualProtect(m_base + m_capacity, page, PAGE_NOACCESS, &old);
}

FencedBuffer::~FencedBuffer()
{
    VirtualFree(m_base, 0, MEM_RELEASE);
}

BYTE* FencedBuffer::Place(size_t size)
{
    if (size > m_capacity)
        return NULL;
    // The block ends exactly at the fence: 100 bytes in 8192 start at offset 8092, with no
    // alignment promised. Every call hands out the same memory, so a new block overwrites the
    // previous one.
    return m_base + m_capacity - size;
}

// No terminator is added, so code that reads on for a closing zero hits the fence. NULL means the
// bytes don't fit; empty input gives a pointer to the fence itself, which mustn't be read.
const char* FencedBuffer::PlaceCopy(const Blob& bytes)
{
    BYTE* p = Place(bytes.size());
    if (p != NULL && !bytes.empty())
        memcpy(p, bytes.data(), bytes.size());
    return (const char*)p;
}
