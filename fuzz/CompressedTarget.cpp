// Compressed values: CCompressed::FromXml on "compr" documents, and DecompressFromBase64 on
// their "c" text with buffers that end at a guard page. Where expat calls the document
// well-formed, the value (or its refusal) must be what a reference reading gives: the pull
// reader's rules for which "c" counts, then base64 by its rules (a character outside the
// alphabet is skipped), zlib, the length check and the ANSI code page.
#include "fuzz/Fuzz.h"
#include "fuzz/Seeds.h"
#include "fuzz/XmlCompare.h"
#include "messaging/Compressed.h"
#include "messaging/XmlReader.h"
#include <zlib.h>
#include <string.h>

namespace
{

const char kKnownFastPath[] = "compressed value: characters from U+8000 read as NUL";

// Compares the name as PullName gives it, without regard to letter case, so that "UL" and "ul" are
// one name here.
bool NameIs(const Text& name, const wchar_t* expected)
{
    return EqualsNoCase(PullName(name), expected);
}

// What the reader takes from the document: "ul" as written (or none) and the text of the
// "c" child that counts, following ReadElement, ReadElementText and SkipElement over expat's
// events.
struct ValueParts
{
    bool hasLength = false;
    Text length;
    Text compressed;
};

// Walks the flat event list with one index and expects the root's start tag first; without it the
// parts stay empty. Each match overwrites the one before, so the last "ul" and the last "c"
// directly below the root count.
ValueParts TakeParts(const std::vector<XmlEvent>& events)
{
    ValueParts parts;
    if (events.empty() || events[0].kind != XmlEvent::Start)
        return parts;
    const XmlEvent& root = events[0];
    for (const auto& a : root.attributes)
    {
        if (!NameIs(a.first, L"ul"))
            continue;
        Text value = a.second;
        for (const wchar_t* escaped : { L"&#xa;", L"&#xA;" })
        {
            // Expat has already resolved real character references, so these five characters are
            // there only when the document wrote the ampersand itself as an entity. Each
            // replacement shortens the value by four, which ends the loop.
            size_t at;
            while ((at = value.find(escaped)) != Text::npos)
                value.replace(at, 5, L"\n");
        }
        parts.hasLength = true;
        parts.length = value;
    }
    Text rootName = PullName(root.name);
    size_t i = 1;
    while (i < events.size())
    {
        const XmlEvent& e = events[i];
        if (e.kind == XmlEvent::End && NameIs(e.name, rootName.c_str()))
            break;
        if (e.kind != XmlEvent::Start)
        {
            i++;
            continue;
        }
        if (NameIs(e.name, L"c"))
        {
            Text text;
            size_t j = i + 1;
            // Stops at the first end tag of whatever name: <c>AB<b/>CD</c> gives "AB", and the
            // outer loop then passes over "CD" and the end of "c". Text in a CDATA section is left
            // out.
            for (; j < events.size() && events[j].kind != XmlEvent::End; j++)
                if (events[j].kind == XmlEvent::Chars && !events[j].cdata)
                    text += events[j].text;
            parts.compressed = text;
            i = j + 1;
            continue;
        }
        Text skipped = PullName(e.name);
        // Counts only tags with the skipped element's own name. In <x><y/><x/></x> the count goes
        // 1, 2, 1, 0 and "y" passes unnoticed; a "c" in there is never taken for the value.
        int open = 1;
        size_t j = i + 1;
        for (; j < events.size(); j++)
        {
            if (events[j].kind == XmlEvent::Start && NameIs(events[j].name, skipped.c_str()))
                open++;
            else if (events[j].kind == XmlEvent::End && NameIs(events[j].name, skipped.c_str()) && --open == 0)
                break;
        }
        i = j + 1;
    }
    return parts;
}

// "ul": decimal digits only, up to the bound; -1 otherwise.
int ParseUl(const ValueParts& parts)
{
    if (!parts.hasLength || parts.length.empty())
        return -1;
    long long v = 0;
    for (wchar_t c : parts.length)
    {
        if (c < L'0' || c > L'9')
            return -1;
        v = v * 10 + (c - L'0');
        // Tested after each digit, so v is within the bound whenever it is multiplied by ten, and
        // a digit string of any length cannot overflow it.
        if (v > CCompressed::MaxUncompressedLength)
            return -1;
    }
    return (int)v;
}

// The base64 text as bytes: ASCII as it is, anything else "?" (outside the alphabet).
Blob NarrowSound(const Text& text)
{
    Blob out;
    for (wchar_t c : text)
        out += c < 0x80 ? (char)c : '?';
    return out;
}

// The narrowing of the fast path that is being mended elsewhere: blocks of 16 packed with
// saturation, where U+8000 and above became 0, which ended the text.
Blob NarrowKnownFault(const Text& text)
{
    Blob out(text.size(), '\0');
    size_t i = 0;
    for (; i + 16 <= text.size(); i += 16)
    {
        // A unit from U+8000 up is negative as a short and packs to 0, which does not set high, so
        // the block is kept with a zero in it. A unit from U+0080 to U+7FFF packs to 128 or more
        // and sends this block and all that follows to the loop below, where U+8000 becomes "?"
        // instead.
        unsigned char packed[16];
        bool high = false;
        for (int k = 0; k < 16; k++)
        {
            short v = (short)text[i + k];
            packed[k] = v < 0 ? 0 : v > 255 ? 255 : (unsigned char)v;
            high = high || (packed[k] & 0x80) != 0;
        }
        if (high)
            break;
        memcpy(&out[i], packed, 16);
    }
    for (; i < text.size(); i++)
        out[i] = text[i] < 0x80 ? (char)text[i] : '?';
    // The text ends at its first zero, as it does for a decoder that takes a terminated string.
    return out.substr(0, strlen(out.c_str()));
}

struct ValueOutcome
{
    bool ok = false;
    Text value;
    // Two refusals are equal whatever their values hold.
    bool operator==(const ValueOutcome& o) const { return ok == o.ok && (!ok || value == o.value); }
};

// A negative length is a refusal and 0 means that the text is stored as it stands, without base64.
// Otherwise the data must inflate to exactly that many bytes, the last of them zero: "abc" is
// stored with the length 4.
ValueOutcome Decode(int expected, const Blob& narrow, const Text& stored)
{
    ValueOutcome out;
    if (expected < 0)
        return out;
    if (expected == 0)
    {
        out.ok = true;
        out.value = stored;
        return out;
    }
    Blob decoded, bytes;
    if (!ReferenceBase64Decode(narrow, decoded))
        return out;
    if (ReferenceInflate(decoded, expected, bytes) != Z_OK || (int)bytes.size() != expected || bytes.back() != 0)
        return out;
    // The value ends at the first zero, which may come before the last byte: "ab", a zero, "c" and
    // a zero have the right length 5 and give "ab".
    size_t length = strlen(bytes.c_str());
    out.ok = true;
    if (length > 0)
    {
        // The first call returns the number of UTF-16 units, the second fills them in. An empty
        // text must not get here, because MultiByteToWideChar fails on a length of 0.
        int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)length, NULL, 0);
        out.value.assign((size_t)n, L'\0');
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)length, &out.value[0], n);
    }
    return out;
}

std::string Describe(const ValueOutcome& o)
{
    return o.ok ? "the value \"" + Printable(o.value, 80) + "\"" : "a refusal";
}

// These texts are compared byte for byte with what DecompressFromBase64 leaves in its buffer, so
// they must change together with the ones it writes.
const char* ReasonFor(int zlibResult)
{
    switch (zlibResult)
    {
    case Z_BUF_ERROR: return "Dest. buf too small";
    case Z_MEM_ERROR: return "Not enough memory";
    case Z_DATA_ERROR: return "Corrupted data";
    default: return "Unknown error";
    }
}

class CompressedTarget : public FuzzTarget
{
public:
    // The room beyond the largest allowed length is for CheckDecompress, which also tries
    // capacities above the expected length and asks for one byte more than each.
    CompressedTarget() : m_textFence(8u << 20), m_bufferFence(CCompressed::MaxUncompressedLength + 4096u) {}

    virtual const char* Name() const { return "compressed"; }
    virtual bool IsWide() const { return true; }

    virtual bool Prepare(FuzzContext& context)
    {
        m_tolerate = context.known.tolerate;
        for (const Seed* s : SeedsNamed(context, { "gen/compr-*" }))
            m_seeds.push_back(ToUtf16Bytes(DecodeSeedText(s->bytes)));
        return !m_seeds.empty();
    }
    virtual const std::vector<Blob>& Seeds() const { return m_seeds; }
    virtual std::vector<Blob> Dictionary() const
    {
        return { "<compr ul=\"", "<compr>", "</compr>", "<c>", "</c>", "<C>", "<c/>", " ul=\"0\"", " UL=\"1\"", "eJx",
                 "eJwDAAAAAAE=", "AAAA", "====", "=", "+/", "\xE8\x80\x80", "\xEF\xBF\xBF", "\xE7\xBF\xBF" };
    }

    virtual Verdict Run(const Blob& input)
    {
        Text text = FromUtf16Bytes(input);
        ValueOutcome got;
        // The reader runs on every input, malformed ones too, so that an unexpected exception is
        // found even where there is no reference to compare the value with.
        std::string failure = ReadWithReader(text, got);
        if (!failure.empty())
            return Verdict::Failed(failure);
        tally.Add(got.ok ? "value read" : "value refused");

        // Expat gets the same decoded characters as the reader, encoded anew, so that both judge
        // one text.
        XmlParse expat = ParseWithExpat(ToUtf16Bytes(text), L"UTF-16LE");
        if (!expat.wellFormed || expat.hasDoctype || expat.hasProcessingInstruction || HasUnpairedSurrogate(text))
        {
            tally.Add("not compared (not well-formed, or beyond what the reader or expat reads)");
            return Verdict();
        }
        ValueParts parts = TakeParts(expat.events);
        int expected = ParseUl(parts);
        ValueOutcome sound = Decode(expected, NarrowSound(parts.compressed), parts.compressed);
        tally.Add("compared");
        if (!(got == sound))
        {
            // Reached only when the result is not the sound one. The same parts are decoded once
            // more through the other narrowing, and only a result equal to that outcome is
            // reported under the known name; every other difference fails.
            ValueOutcome fault = Decode(expected, NarrowKnownFault(parts.compressed), parts.compressed);
            if (got == fault && !(fault == sound))
                return m_tolerate ? Verdict::KnownFault(kKnownFastPath)
                                  : Verdict::Failed(std::string(kKnownFastPath) + ": expected " + Describe(sound) +
                                                    ", got " + Describe(got));
            return Verdict::Failed("FromXml gave " + Describe(got) + ", the reference " + Describe(sound));
        }
        // With 0 nothing is compressed, and a negative length was refused before decoding, so
        // there is a buffer length to try only above 0.
        if (expected > 0)
            return CheckDecompress(input, NarrowSound(parts.compressed), expected);
        return Verdict();
    }

private:
    // The value through the reader as a caller takes it: positioned at the first element.
    std::string ReadWithReader(const Text& text, ValueOutcome& out)
    {
        // A CVKOException is the way FromXml refuses a value: it is freed here and out stays a
        // refusal. Whatever else is thrown passes the inner catch and is a failure. An empty
        // result therefore says that nothing unexpected happened, not that a value was read.
        try
        {
            try
            {
                CXmlReader reader;
                reader.Open(text.c_str());
                for (;;)
                {
                    int event = reader.Next();
                    if (event == CXmlReader::EventEndOfInput || event == CXmlReader::EventError)
                        return "";
                    // The reader reports the XML declaration as a start tag named "?xml", which
                    // must be passed over to stand on the root element.
                    if (event == CXmlReader::EventStartTag && reader.GetName() != L"?xml")
                        break;
                }
                CString value = CCompressed::FromXml(&reader);
                out.ok = true;
                // Copied by length, so that a zero inside the value is not lost before the
                // comparison.
                out.value.assign((LPCTSTR)value, value.GetLength());
            }
            catch (CVKOException* e)
            {
                e->Delete();
            }
        }
        catch (std::exception& e)
        {
            return std::string("FromXml threw ") + e.what();
        }
        catch (...)
        {
            return "FromXml threw an unknown exception";
        }
        return "";
    }

    // DecompressFromBase64 with capacities around the right one, into a buffer that ends at
    // a guard page: result, length, bytes and reason as the reference has them.
    Verdict CheckDecompress(const Blob& input, const Blob& narrow, int expected)
    {
        Rng rng(HashBytes(input));
        // For an expected length of 10: 10, 9, at least 11, and a random one that is not above it.
        int capacities[] = { expected, expected - 1, expected + 1 + (int)rng.Below(64), (int)rng.Below((size_t)expected + 1) };
        for (int capacity : capacities)
        {
            if (capacity < 0)
                continue;
            Blob text = narrow;
            // The closing zero is the last byte of the copy, so a decoder that reads on beyond it
            // runs into the guard page.
            text += '\0';
            const char* placed = m_textFence.PlaceCopy(text);
            // The extra byte holds the zero that must follow the data, or the reason text, when
            // these fill the whole capacity.
            BYTE* buffer = m_bufferFence.Place((size_t)capacity + 1);
            if (placed == NULL || buffer == NULL)
                continue;
            // The filling is not zero, so that a missing closing zero shows; the length starts at
            // -7 for the same purpose, as no result has it.
            memset(buffer, 0xA5, (size_t)capacity + 1);
            int length = -7;
            BOOL ok = DecompressFromBase64(placed, buffer, capacity, &length);

            Blob decoded, bytes;
            int zlibResult = Z_OK;
            const char* reason = NULL;
            // The order decides which reason is expected: a text that is not base64 never reaches
            // zlib, and zlib's result is looked at only after a good decoding.
            if (!ReferenceBase64Decode(narrow, decoded))
                reason = "DecodeBase64 failed";
            else if ((zlibResult = ReferenceInflate(decoded, capacity, bytes)) != Z_OK)
                reason = ReasonFor(zlibResult);
            std::string where = "DecompressFromBase64 with capacity " + std::to_string(capacity) + ": ";
            if ((ok != FALSE) != (reason == NULL))
                return Verdict::Failed(where + (ok ? "success where the reference fails" : "failure where the reference succeeds"));
            if (ok)
            {
                if (length != (int)bytes.size() || memcmp(buffer, bytes.data(), bytes.size()) != 0 || buffer[bytes.size()] != 0)
                    return Verdict::Failed(where + "other bytes than the reference");
                continue;
            }
            // A reason longer than the buffer is expected cut to the capacity and closed with a
            // zero: with capacity 4, "Dest. buf too small" leaves "Dest". The comparison includes
            // that zero.
            std::string cut(reason, std::min(strlen(reason), (size_t)capacity));
            if (memcmp(buffer, cut.c_str(), cut.size() + 1) != 0)
                return Verdict::Failed(where + "reason \"" + Printable(Blob((const char*)buffer, cut.size()), 40) +
                                       "\" instead of \"" + cut + "\"");
        }
        return Verdict();
    }

    std::vector<Blob> m_seeds;
    bool m_tolerate = true;
    FencedBuffer m_textFence;
    FencedBuffer m_bufferFence;
};

}

FuzzTarget* MakeCompressedTarget()
{
    return new CompressedTarget;
}
