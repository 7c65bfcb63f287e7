/*
 * Turns a seed into a new fuzz input by stacking random changes on a copy of it. MutateBytes and
 * MutateText hand the copy to a MutationRun, whose Apply calls One a few times and then caps the
 * size. One works on the string as it stands, while the base64 path decodes a run, inflates it
 * where it can, changes the bytes behind it and packs them up again. The choices come from one Rng
 * shared by the run and its inner run, so adding, dropping or moving a draw changes the results
 * that follow.
 */
#include "fuzz/Mutator.h"
#include <algorithm>
#include <string.h>
#include <stdint.h>

namespace
{

// Markup characters: half of all positions are picked next to one of them.
const char kMarkup[] = "<>\"'=&/ ;";

// InterestingUnit takes sizeof of this array as its count, which holds only while the elements are
// one byte wide.
const unsigned char kInterestingBytes[] = { 0x00, 0x01, 0x09, 0x0A, 0x0D, 0x1F, 0x20, 0x7F, 0x80, 0xA0, 0xFF,
                                            '<', '>', '&', '"', '\'', '=', '/', '?', '!', ']', '-', ';', '#', '%' };
// The surrogate range is covered by its edges and by the units just outside it, 0xD7FF and 0xE000.
const unsigned short kInterestingUnits[] = { 0x0000, 0x0009, 0x000A, 0x000D, 0x0020, 0x007F, 0x0080, 0x00FF,
                                             0x0100, 0x0085, 0x2028, 0x7FFF, 0x8000, 0x8001, 0xD7FF, 0xD800,
                                             0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFEFF, 0xFFFD, 0xFFFE, 0xFFFF,
                                             '<', '>', '&', '"', '\'', '=', '/', '?', '!', ']', ';', '#' };

// The padding sign counts as part of a run, so FindBase64 returns a range that can be decoded with
// its padding.
bool IsBase64Unit(unsigned c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

// Going through unsigned char keeps a byte such as 0xE9 at 0x00E9 in wide text instead of
// sign-extending it to 0xFFE9.
template <typename S>
S FromAscii(const Blob& bytes)
{
    S s;
    for (unsigned char c : bytes)
        s += (typename S::value_type)c;
    return s;
}

// Keeps only the low byte of each unit. The caller passes a range of base64 characters, all of
// them ASCII, so nothing is lost there. The range must lie within s.
template <typename S>
Blob LowBytes(const S& s, size_t from, size_t to)
{
    Blob b;
    for (size_t i = from; i < to; i++)
        b += (char)(unsigned char)s[i];
    return b;
}

// The CRC-32 that PNG and zlib use, worked out bit by bit without a table: it starts from all ones
// and is inverted at the end.
uint32_t Crc32(const unsigned char* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++)
    {
        c ^= p[i];
        // 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
        // mixed in without a branch.
        for (int k = 0; k < 8; k++)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Overwrites four bytes in place, so at + 4 must not pass the end of b.
void PutBig32(Blob& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (char)(v >> (24 - 8 * i));
}

// Each byte is made unsigned first; a plain char of 0x80 or more could otherwise spread its sign
// over the higher bytes.
uint32_t GetBig32(const Blob& b, size_t at)
{
    return ((uint32_t)(unsigned char)b[at] << 24) | ((uint32_t)(unsigned char)b[at + 1] << 16) |
           ((uint32_t)(unsigned char)b[at + 2] << 8) | (unsigned char)b[at + 3];
}

// Changes that know the picture formats an icon comes in: tables and chunks dropped or
// added, header fields set to edges, sizes that contradict the data.
bool MutateImage(Blob& b, Rng& rng)
{
    // A FALSE return always comes before b is touched, so MutateInnerBytes can go on to byte-level
    // changes with the same copy.
    static const unsigned edges[] = { 0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x200, 0x201, 0x7FFF, 0xFFFF };
    unsigned edge = edges[rng.Below(sizeof(edges) / sizeof(edges[0]))];
    // 13 bytes are the GIF signature and version (6) plus the screen descriptor (7), which makes
    // the flags at offset 10 readable.
    if (b.size() >= 13 && b.compare(0, 3, "GIF") == 0)
    {
        unsigned flags = (unsigned char)b[10];
        // The low three bits give the table size as 3 * 2^(n+1) bytes: n = 1 gives 3 << 2 = 12
        // bytes for 4 colours, n = 7 gives 768 for 256.
        size_t table = (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0;
        size_t frame = 13 + table;
        switch (rng.Below(5))
        {
        case 0:     // the screen's colour table goes, or comes
            if (table > 0 && b.size() >= frame)
            {
                b.erase(13, table);
                b[10] = (char)(flags & 0x7F);
            }
            else
            {
                // Two colours of three bytes each. The flags written next have their size bits
                // cleared, which stands for 3 << 1 = 6 bytes, so flags and data agree. A file that
                // declares a table but is too short to hold it comes here too.
                b.insert(13, Blob(6, '\x40'));
                b[10] = (char)((flags & 0x78) | 0x80);
            }
            return true;
        case 1:     // the first frame's own table goes, or comes
            // 0x2C opens an image descriptor of ten bytes with its flags in the last one. A file
            // with an extension block in front of the first frame does not match and gets no
            // change here.
            if (frame + 10 <= b.size() && (unsigned char)b[frame] == 0x2C)
            {
                unsigned local = (unsigned char)b[frame + 9];
                size_t size = (local & 0x80) ? 3u << ((local & 7) + 1) : 0;
                if (size > 0 && frame + 10 + size <= b.size())
                {
                    b.erase(frame + 10, size);
                    b[frame + 9] = (char)(local & 0x7F);
                }
                else
                {
                    b.insert(frame + 10, Blob(6, '\x20'));
                    b[frame + 9] = (char)((local & 0x78) | 0x80);
                }
                return true;
            }
            return false;
        case 2:     // a table size that the bytes do not have
            // Only the three size bits change and the data stays, so whatever follows the table is
            // read from a shifted place. One draw in eight hits the old size.
            b[10] = (char)((flags & 0xF8) | rng.Below(8));
            return true;
        default:    // screen or frame sizes at an edge
        {
            // Offsets 6 and 8 are the screen's width and height, frame + 5 and frame + 7 those of
            // the frame. This branch serves two of the five draws.
            size_t at = rng.OneIn(2) ? 6 + 2 * rng.Below(2) : frame + 5 + 2 * rng.Below(2);
            if (at + 2 > b.size())
                return false;
            // GIF stores numbers low byte first: 0x201 becomes 01 02.
            b[at] = (char)(edge & 0xFF);
            b[at + 1] = (char)(edge >> 8);
            return true;
        }
        }
    }
    // 33 bytes are the signature (8) and a complete IHDR chunk (4 length, 4 type, 13 data, 4 check
    // sum), so the fixed offsets below are in range.
    if (b.size() >= 33 && (unsigned char)b[0] == 0x89 && b.compare(1, 3, "PNG") == 0)
    {
        std::vector<size_t> chunks;
        // A chunk takes 12 bytes besides its data: length, type and check sum.
        for (size_t at = 8; at + 12 <= b.size();)
        {
            // The start is noted before the length is checked, so the last entry may be a chunk
            // whose data runs past the end; "whole" below sorts that out.
            chunks.push_back(at);
            uint32_t n = GetBig32(b, at);
            // Testing n alone first keeps a huge length from overflowing the sum after it.
            if (n > b.size() || at + 12 + n > b.size())
                break;
            at += 12 + n;
        }
        if (chunks.empty())
            return false;
        size_t c = chunks[rng.Below(chunks.size())];
        uint32_t n = GetBig32(b, c);
        bool whole = c + 12 + n <= b.size();
        switch (rng.Below(4))
        {
        case 0:     // a chunk dropped
            // The chunk at 8 is the header, which is never dropped.
            if (!whole || c == 8)
                return false;
            b.erase(c, 12 + n);
            return true;
        case 1:     // a chunk twice
            if (!whole)
                return false;
            // substr makes a copy first, so inserting a piece of b into b itself is fine. The copy
            // lands directly in front of the original.
            b.insert(c, b.substr(c, 12 + n));
            return true;
        default:    // a header field at an edge, the check sum made right again
        {
            size_t at = 16 + rng.Below(13);
            if (at >= 29)
                return false;
            // Offsets 16 to 23 are width and height, of which one byte is set. 24 to 28 are the
            // single-byte fields from bit depth to interlace, which get 0 to 16, legal values and
            // others mixed.
            if (at < 24)
                b[at] = (char)(rng.OneIn(2) ? (edge & 0xFF) : (edge >> 8));
            else
                b[at] = (char)(unsigned char)rng.Below(17);
            // The sum covers type and data of the header, 4 + 13 = 17 bytes from offset 12, and is
            // stored at 29. Without this a reader that checks sums would stop before looking at
            // the changed field; one time in four the old sum stays.
            if (!rng.OneIn(4))
                PutBig32(b, 29, Crc32((const unsigned char*)b.data() + 12, 17));
            return true;
        }
        }
    }
    // 54 bytes are the BMP file header (14) and the usual info header (40); the last field in the
    // list, at 50, ends exactly there.
    if (b.size() >= 54 && b[0] == 'B' && b[1] == 'M')
    {
        static const size_t fields[] = { 10, 14, 18, 22, 26, 28, 30, 34, 46, 50 };
        size_t at = fields[rng.Below(sizeof(fields) / sizeof(fields[0]))];
        static const unsigned values[] = { 0, 1, 2, 4, 8, 16, 24, 32, 40, 64, 255, 256, 0xFFFF, 0x7FFFFFFF, 0x80000000u,
                                           0xFFFFFFFFu };
        unsigned v = values[rng.Below(sizeof(values) / sizeof(values[0]))];
        // Planes and bit count are 16-bit fields, the others 32-bit. Only the low bytes of a value
        // fit the short ones: 0x80000000 is written there as 0.
        size_t width = (at == 26 || at == 28) ? 2 : 4;
        for (size_t i = 0; i < width; i++)
            b[at + i] = (char)(v >> (8 * i));
        // The new size lies between 54 and the present size, so the headers stay whole and only
        // what follows them is cut.
        if (rng.OneIn(3))
            b.resize(54 + rng.Below(b.size() - 53));
        return true;
    }
    return false;
}

// The changes for one input, over S as a string of bytes (Blob) or of wide units (Text). It keeps
// references to the generator, the seeds and the dictionary, which must outlive it.
template <typename S>
class MutationRun
{
public:
    typedef typename S::value_type Unit;

    MutationRun(Rng& rng, const std::vector<S>& others, const std::vector<S>& dictionary)
        : m_rng(rng), m_others(others), m_dictionary(dictionary) {}

    void Apply(S& s)
    {
        size_t count = 1 + m_rng.SmallLength(8) - 1;
        // One run in three makes a single change, which stays close to the seed; otherwise changes
        // pile up, each working on the result of the one before.
        if (m_rng.OneIn(3))
            count = 1;
        for (size_t i = 0; i < count; i++)
            One(s);
        // Inputs are kept to a size the readers meet in practice, with room for the huge.
        const size_t limit = 4u << 20;
        // The limit counts units, not bytes, and is applied once after all the changes, so s may
        // be larger in between.
        if (s.size() > limit)
            s.resize(limit);
    }

private:
    // Returns a place to insert at, from 0 to s.size() inclusive. A caller that erases or
    // overwrites there must first check that it is below the size.
    size_t Position(const S& s)
    {
        if (s.empty())
            return 0;
        if (m_rng.OneIn(2))
        {
            for (int tries = 0; tries < 8; tries++)
            {
                size_t p = m_rng.Below(s.size());
                // The mask keeps the strchr argument within ASCII; the second test then throws out
                // units that only look like markup once masked, such as 0x013C, whose low seven
                // bits are '<'. A zero unit matches as well, because strchr also finds the
                // terminator.
                if (strchr(kMarkup, (int)(s[p] & 0x7F)) != NULL && (unsigned)s[p] < 0x80)
                    return m_rng.OneIn(2) ? p : p + 1;
            }
        }
        // Reached on the even draw, and also when eight tries met no markup.
        return m_rng.Below(s.size() + 1);
    }

    void FlipBit(S& s)
    {
        if (!s.empty())
            s[m_rng.Below(s.size())] ^= (Unit)(1u << m_rng.Below(8 * sizeof(Unit)));
    }

    // The size test picks the table that fits the unit, so wide text also gets surrogates and
    // other values above 0xFF.
    Unit InterestingUnit()
    {
        if (sizeof(Unit) == 1)
            return (Unit)kInterestingBytes[m_rng.Below(sizeof(kInterestingBytes))];
        return (Unit)kInterestingUnits[m_rng.Below(sizeof(kInterestingUnits) / sizeof(kInterestingUnits[0]))];
    }

    Unit RandomUnit()
    {
        // Drawn evenly from 65536 values, a wide unit would be ASCII only once in 512, so half the
        // draws stay below 256.
        if (sizeof(Unit) == 1 || m_rng.OneIn(2))
            return (Unit)(unsigned char)m_rng.Below(256);
        return (Unit)(unsigned short)m_rng.Below(65536);
    }

    // Needs a dictionary with at least one entry, since it returns a reference into it.
    const S& Token()
    {
        return m_dictionary[m_rng.Below(m_dictionary.size())];
    }

    // The pointer leads into the caller's seeds. NULL depends only on the list being empty, not on
    // the draw.
    const S* Other()
    {
        if (m_others.empty())
            return NULL;
        return &m_others[m_rng.Below(m_others.size())];
    }

    // A quoted attribute value, each of the first 256 as likely: [start, end) inside the
    // quotes. FALSE when there is none.
    bool FindValue(const S& s, size_t& start, size_t& end)
    {
        std::vector<std::pair<size_t, size_t>> values;
        // In <a b="x=1" c='2'> this finds [6, 9) and [14, 15). An unquoted value is passed over,
        // and a quote that never closes ends the search.
        for (size_t eq = s.find((Unit)'='); eq != S::npos && eq + 1 < s.size() && values.size() < 256;
             eq = s.find((Unit)'=', eq + 1))
        {
            Unit q = s[eq + 1];
            if (q != (Unit)'"' && q != (Unit)'\'')
                continue;
            size_t close = s.find(q, eq + 2);
            if (close == S::npos)
                break;
            values.push_back(std::make_pair(eq + 2, close));
            // Going on from the closing quote keeps an equals sign inside a value, like the one in
            // x=1, from being taken for another attribute.
            eq = close;
        }
        if (values.empty())
            return false;
        const std::pair<size_t, size_t>& v = values[m_rng.Below(values.size())];
        start = v.first;
        end = v.second;
        return true;
    }

    // A run of base64 characters of at least 12: [start, end).
    bool FindBase64(const S& s, size_t& start, size_t& end)
    {
        // Probes a random place and grows the run both ways from there, so long runs are found
        // more often than short ones. Long plain words can qualify too; InnerBase64 leaves s alone
        // if they do not decode.
        for (int tries = 0; tries < 24 && !s.empty(); tries++)
        {
            size_t p = m_rng.Below(s.size());
            if (!IsBase64Unit((unsigned)s[p]))
                continue;
            size_t a = p, b = p;
            while (a > 0 && IsBase64Unit((unsigned)s[a - 1]))
                a--;
            while (b < s.size() && IsBase64Unit((unsigned)s[b]))
                b++;
            if (b - a >= 12)
            {
                start = a;
                end = b;
                return true;
            }
        }
        return false;
    }

    Blob MutateInnerBytes(const Blob& bytes)
    {
        Blob copy = bytes;
        // If the bytes are no known picture, or the change drawn does not apply, one to three
        // byte-level changes are made instead.
        if (m_rng.OneIn(2) && MutateImage(copy, m_rng))
            return copy;
        // The inner run is always over bytes, whatever S is. Its seed and dictionary lists are
        // empty, which is enough because OneByteLevel uses neither.
        MutationRun<Blob> inner(m_rng, m_innerOthers, m_innerDictionary);
        size_t n = 1 + m_rng.Below(3);
        for (size_t i = 0; i < n; i++)
            inner.OneByteLevel(copy);
        return copy;
    }

    // Byte-level changes only, for bytes behind base64: pictures, zlib payloads.
    void OneByteLevel(S& s)
    {
        switch (m_rng.Below(7))
        {
        case 0:
        case 1:
            FlipBit(s);
            break;
        case 2:
            if (!s.empty())
                s[m_rng.Below(s.size())] = m_rng.OneIn(2) ? InterestingUnit() : RandomUnit();
            break;
        case 3:
            s.resize(m_rng.Below(s.size() + 1));
            break;
        case 4:
            if (!s.empty())
            {
                size_t p = m_rng.Below(s.size());
                s.erase(p, m_rng.SmallLength(s.size() - p));
            }
            break;
        case 5:
            // One unit is drawn and repeated, unlike the run of separate units that One inserts.
            s.insert(m_rng.Below(s.size() + 1), m_rng.SmallLength(16), RandomUnit());
            break;
        default:
            if (!s.empty())
            {
                // A number in the data set to an edge: 0, all ones, a sign bit.
                size_t p = m_rng.Below(s.size());
                static const unsigned edges[] = { 0x00, 0xFF, 0x80, 0x7F, 0x01 };
                s[p] = (Unit)edges[m_rng.Below(5)];
            }
            break;
        }
    }

    // Sets the first "l" or "ul" count of s to length.
    void SetLengthAttribute(S& s, size_t length)
    {
        // The leading space makes the name match as a whole: in <p ul="5"> the first key is not
        // found, as a u stands before the l, and the second one is. The search covers all of s,
        // not just the element around the base64.
        static const char* const names[] = { " l=\"", " ul=\"" };
        for (const char* name : names)
        {
            S key = FromAscii<S>(name);
            size_t at = s.find(key);
            if (at == S::npos)
                continue;
            size_t start = at + key.size();
            size_t end = s.find((Unit)'"', start);
            if (end == S::npos)
                return;
            s.replace(start, end - start, FromAscii<S>(std::to_string(length)));
            return;
        }
    }

    void InnerBase64(S& s)
    {
        size_t start, end;
        // Without a run to open, the turn is spent on a token rather than lost.
        if (!FindBase64(s, start, end))
        {
            InsertToken(s);
            return;
        }
        Blob decoded;
        if (!ReferenceBase64Decode(LowBytes(s, start, end), decoded) || decoded.empty())
            return;
        Blob inflated;
        Blob replacement;
        // 0x78 is the usual first byte of a zlib stream. Data that starts with it but does not
        // inflate is treated below as plain bytes.
        if ((unsigned char)decoded[0] == 0x78 && ReferenceInflate(decoded, 64 << 20, inflated) == 0)
        {
            Blob changed = MutateInnerBytes(inflated);
            // The changed bytes are compressed and encoded afresh, so both outer layers stay valid
            // and a reader gets through to the change.
            replacement = ReferenceBase64Encode(ReferenceDeflate(changed));
            s.replace(start, end - start, FromAscii<S>(replacement));
            // Three times in four the count is made to fit the new size, so that a reader
            // comparing the two goes on; otherwise the old count is left. This comes after the
            // replacement because it may shift s and make start and end stale.
            if (!m_rng.OneIn(4))
                SetLengthAttribute(s, changed.size());
            return;
        }
        replacement = ReferenceBase64Encode(MutateInnerBytes(decoded));
        s.replace(start, end - start, FromAscii<S>(replacement));
    }

    void InsertToken(S& s)
    {
        if (m_dictionary.empty())
            return;
        s.insert(Position(s), Token());
    }

    // Builds a new value and puts it between the existing quotes. No case changes s before the
    // final replace, so start and end stay valid until then.
    void ReplaceValue(S& s)
    {
        size_t start, end;
        if (!FindValue(s, start, end))
        {
            InsertToken(s);
            return;
        }
        S value;
        switch (m_rng.Below(5))
        {
        case 0:
            value = Token();
            break;
        case 1:
        {
            // Mostly numbers around the limits of integer types, such as 2147483647 and 2147483648
            // on either side of the signed 32-bit maximum, and spellings that parsers may treat
            // differently.
            static const char* const numbers[] = { "0", "1", "-1", "2", "7", "2147483647", "2147483648", "-2147483648",
                                                   "-2147483649", "4294967296", "99999999999999999999", "00000000001",
                                                   "+5", " 7", "7 ", "1e3", "0x10", "", "1.5", "-0", "16777217",
                                                   "4194305", "33554432", "1700000000", "9223372036854775808" };
            value = FromAscii<S>(numbers[m_rng.Below(sizeof(numbers) / sizeof(numbers[0]))]);
            break;
        }
        case 2:
        {
            // The value of an attribute of the same name elsewhere in this input or in
            // another seed (or of any attribute), maybe with something added.
            S source = s;
            // Other draws afresh on each call, so the seed used is not the one tested. The test
            // still holds, since NULL only means that there are no seeds.
            if (m_rng.OneIn(3) && Other() != NULL)
                source = *Other();
            // start - 2 is the equals sign. Walking back to a space or '<' gives a key of name,
            // equals sign and opening quote, such as id=" for id="5".
            size_t nameStart = start - 2;
            while (nameStart > 0 && s[nameStart - 1] != (Unit)' ' && s[nameStart - 1] != (Unit)'<')
                nameStart--;
            S key = s.substr(nameStart, start - nameStart);
            std::vector<size_t> hits;
            for (size_t at = source.find(key); at != S::npos && hits.size() < 64; at = source.find(key, at + 1))
                hits.push_back(at + key.size());
            size_t a, b;
            if (!hits.empty() && !m_rng.OneIn(4))
            {
                a = hits[m_rng.Below(hits.size())];
                // The key ends in the opening quote of s, so a hit in source is closed by that
                // same character.
                b = source.find(s[start - 1], a);
                if (b != S::npos)
                    value = source.substr(a, b - a);
            }
            else if (FindValue(source, a, b))
                value = source.substr(a, b - a);
            static const char* const affixes[] = { ".tmp", ".TMP", "~", ".", "..", "\\", "/", ":", " ", ".dat", "1" };
            if (m_rng.OneIn(2))
                value += FromAscii<S>(affixes[m_rng.Below(sizeof(affixes) / sizeof(affixes[0]))]);
            break;
        }
        case 3:
            value = s.substr(start, end - start);
            value.insert(m_rng.Below(value.size() + 1), 1, InterestingUnit());
            break;
        default:
            value.assign(m_rng.SmallLength(300), (Unit)('a' + m_rng.Below(26)));
            break;
        }
        s.replace(start, end - start, value);
    }

    // Puts a pile of equal elements at one place, to strain recursion and depth limits. With depth
    // 2 and name a it inserts <a><a></a></a>; one time in four the closing tags are left out.
    void Nest(S& s)
    {
        // Usually 1 to 300 levels, one time in eight 200 to 20199.
        size_t depth = m_rng.OneIn(8) ? 200 + m_rng.Below(20000) : 1 + m_rng.Below(300);
        static const char* const names[] = { "a", "ec", "lo", "c", "compr", "x", "setting", "update" };
        Blob name = names[m_rng.Below(sizeof(names) / sizeof(names[0]))];
        S open = FromAscii<S>("<" + name + ">");
        S close = FromAscii<S>("</" + name + ">");
        size_t p = Position(s);
        S opens, closes;
        for (size_t i = 0; i < depth; i++)
            opens += open;
        if (!m_rng.OneIn(4))
            for (size_t i = 0; i < depth; i++)
                closes += close;
        s.insert(p, opens + closes);
    }

public:
    void One(S& s)
    {
        // The number of labels sets the weight: changes with two labels come twice as often. Only
        // 18 reaches the default branch, so a new case needs a larger bound here as well.
        switch (m_rng.Below(19))
        {
        case 0:
        case 1:
            FlipBit(s);
            break;
        case 2:
            if (!s.empty())
                s[m_rng.Below(s.size())] = RandomUnit();
            break;
        case 3:
            s.insert(Position(s), 1, InterestingUnit());
            break;
        case 4:
            if (!s.empty())
                s[m_rng.Below(s.size())] = InterestingUnit();
            break;
        case 5:
        {
            size_t n = m_rng.SmallLength(16);
            S run;
            for (size_t i = 0; i < n; i++)
                run += RandomUnit();
            s.insert(Position(s), run);
            break;
        }
        case 6:
            if (!s.empty())
            {
                // Position may return the end, where nothing is left to erase.
                size_t p = Position(s);
                if (p < s.size())
                    s.erase(p, m_rng.SmallLength(s.size() - p));
            }
            break;
        case 7:
            // Cuts either anywhere or just a little off the tail. The min keeps the subtraction
            // from wrapping: with 3 units and a cut of 10, the size becomes 0.
            s.resize(m_rng.OneIn(2) ? m_rng.Below(s.size() + 1) : s.size() - std::min(s.size(), m_rng.SmallLength(64)));
            break;
        case 8:
            if (!s.empty())
            {
                size_t p = m_rng.Below(s.size());
                size_t n = m_rng.SmallLength(std::min<size_t>(s.size() - p, 256));
                S block = s.substr(p, n);
                size_t times = m_rng.OneIn(8) ? 100 + m_rng.Below(5000) : 1 + m_rng.Below(16);
                S repeated;
                // A block of 256 units repeated 5099 times would be about 1.3 million units. The
                // cap is tested before each append, so the result can pass it by less than one
                // block.
                for (size_t i = 0; i < times && repeated.size() < (1u << 20); i++)
                    repeated += block;
                s.insert(p, repeated);
            }
            break;
        case 9:
            if (const S* other = Other())
            {
                if (other->empty())
                    break;
                size_t a = m_rng.Below(other->size());
                size_t n = m_rng.SmallLength(other->size() - a);
                size_t p = Position(s);
                // At the end of s there is nothing to overwrite, so the piece is inserted.
                if (m_rng.OneIn(2) || p >= s.size())
                    s.insert(p, other->substr(a, n));
                else
                    s.replace(p, std::min(n, s.size() - p), other->substr(a, n));
            }
            break;
        case 10:
            if (const S* other = Other())
            {
                // Joins the head of s to the tail of another seed, cut at unrelated places. Either
                // part may be empty.
                size_t cut = m_rng.Below(s.size() + 1);
                size_t from = m_rng.Below(other->size() + 1);
                s = s.substr(0, cut) + other->substr(from);
            }
            break;
        case 11:
        case 12:
            InsertToken(s);
            break;
        case 13:
        case 17:
            ReplaceValue(s);
            break;
        case 14:
            Nest(s);
            break;
        case 15:
        case 16:
            InnerBase64(s);
            break;
        default:
        {
            // Letter case of names, which the readers compare without regard to case.
            if (s.empty())
                break;
            size_t p = m_rng.Below(s.size());
            size_t n = m_rng.SmallLength(std::min<size_t>(s.size() - p, 12));
            // Swaps the case of ASCII letters by 32, 'a' (97) to 'A' (65) and back; other units in
            // the span stay.
            for (size_t i = p; i < p + n; i++)
            {
                Unit c = s[i];
                if (c >= (Unit)'a' && c <= (Unit)'z')
                    s[i] = (Unit)(c - 32);
                else if (c >= (Unit)'A' && c <= (Unit)'Z')
                    s[i] = (Unit)(c + 32);
            }
            break;
        }
        }
    }

private:
    Rng& m_rng;
    const std::vector<S>& m_others;
    const std::vector<S>& m_dictionary;
    // Never filled. These two exist because the inner run keeps references and needs lists that
    // live longer than it does.
    std::vector<Blob> m_innerOthers;
    std::vector<Blob> m_innerDictionary;

    // MutationRun<Text> and MutationRun<Blob> are separate classes, so the call to the private
    // OneByteLevel in MutateInnerBytes needs this.
    template <typename> friend class MutationRun;
};

}

// Works on a copy, so the seed can be used again.
Blob Mutator::MutateBytes(const Blob& base, const std::vector<Blob>& others, const std::vector<Blob>& dictionary)
{
    Blob s = base;
    MutationRun<Blob> run(m_rng, others, dictionary);
    run.Apply(s);
    return s;
}

// The same for wide text. Seeds and dictionary must be wide too, as tokens are inserted without
// conversion.
Text Mutator::MutateText(const Text& base, const std::vector<Text>& others, const std::vector<Text>& dictionary)
{
    Text s = base;
    MutationRun<Text> run(m_rng, others, dictionary);
    run.Apply(s);
    return s;
}

std::vector<Blob> XmlDictionary()
{
    // Good and bad forms stand side by side, such as &#x10FFFF;, the last code point, and
    // &#x110000;, one beyond it.
    static const char* const tokens[] = {
        "&#", "&#x", "&#0;", "&#x0;", "&#xD;", "&#13;", "&#xA;", "&#xa;", "&#10;", "&amp;#xA;", "&#9;", "&#x09;",
        "&#65;", "&#x41;", "&#x0041;", "&#00000065;", "&#xD800;", "&#xDFFF;", "&#xFFFE;", "&#xFFFF;", "&#x10FFFF;",
        "&#x110000;", "&#1114111;", "&#99999999999;", "&#x7FFFFFFF;", "&#X41;", "&#x;", "&#;", "&#x41", "&amp;",
        "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;", "&", ";", "&amp", "&e;", "]]>", "]]", "]", "<![CDATA[",
        "<![CDATA[x]]>", "<!--", "-->", "--", "<!-- c -->", "<?xml version=\"1.0\"?>",
        "<?xml version='1.0' encoding='UTF-8'?>", "<?pi data?>", "<?", "?>", "<!DOCTYPE r>",
        "<!DOCTYPE r [<!ENTITY e \"x\">]>", "<!ENTITY e \"x\">", "<!ENTITY", "<", ">", "/>", "</", "</>", "<>",
        "=\"", "\"", "'", "=", " ", "\r\n", "\r", "\n", "\t", "\xA0", "\xFF", "\x80", "\xE8\x80\x80", "\xEF\xBF\xBF",
        "\xED\xA0\x80", "\xC3\xA6", " a=\"1\"", " a='1'", " a=1", " a", " xmlns=\"u\"", " xml:lang=\"en\"",
        "<a>", "</a>", "<a/>", "<A/>", "<r>x</r>"
    };
    std::vector<Blob> out;
    // The length is taken from the terminator, so a token containing a zero byte would be cut off
    // there.
    for (const char* t : tokens)
        out.push_back(t);
    return out;
}
