// Base64: the three decoders on the input text (the narrow one on its low bytes, in buffers
// of every interesting capacity that end at a guard page), and the three encoders on the
// bytes it decodes to, each against a reference written from the rules.
#include "fuzz/Fuzz.h"
#include "fuzz/Seeds.h"
#include "messaging/Base64.h"
#include <string.h>

namespace
{

// Run decodes each input once with the reference and holds the decoders and encoders to that
// result. Each Check method returns an empty string when all agrees, so the first difference ends
// the run and becomes its message.
class Base64Target : public FuzzTarget
{
public:
    Base64Target() : m_textFence(8u << 20), m_outFence(8u << 20) {}

    virtual const char* Name() const { return "base64"; }
    virtual bool IsWide() const { return true; }

    virtual bool Prepare(FuzzContext& context)
    {
        // The base64 that real documents carry: icons, compressed values and payloads, and
        // the encodings of the seed files themselves.
        for (const Seed& s : context.seeds)
        {
            const Blob& b = s.bytes;
            for (size_t i = 0; i < b.size();)
            {
                size_t j = i;
                // The cast matters: isalnum is undefined for a negative char, which bytes from
                // 0x80 up would be where char is signed.
                while (j < b.size() && (isalnum((unsigned char)b[j]) || b[j] == '+' || b[j] == '/' || b[j] == '='))
                    j++;
                // Shorter runs are mostly ordinary words. The limit of 200 holds for these runs
                // alone; the encoded seeds below are added whatever the size of the list.
                if (j - i >= 16 && m_seeds.size() < 200)
                    m_seeds.push_back(ToUtf16Bytes(Widen(b.substr(i, j - i))));
                i = j + 1;
            }
            if (b.size() < 4096)
                m_seeds.push_back(ToUtf16Bytes(Widen(ReferenceBase64Encode(b))));
        }
        m_seeds.push_back(ToUtf16Bytes(L"QUJD\r\nREVG\r\n R0g= ignored"));
        m_seeds.push_back(ToUtf16Bytes(L""));
        return true;
    }
    virtual const std::vector<Blob>& Seeds() const { return m_seeds; }
    virtual std::vector<Blob> Dictionary() const { return { "=", "==", "A", "AA", "AAA", "AAAA", "\r\n", " ", "+/+/", "-_" }; }

    virtual Verdict Run(const Blob& input)
    {
        Text text = FromUtf16Bytes(input);
        Blob expected;
        bool valid = ReferenceBase64Decode(text, expected);
        tally.Add(valid ? "valid text" : "invalid text");

        std::string why = CheckWide(text, valid, expected);
        if (why.empty())
            why = CheckNarrow(input, text);
        // An invalid text has no decoded bytes to encode, so the encoders then get the raw input,
        // cut to 3000 bytes.
        if (why.empty())
            why = CheckEncoders(valid ? expected : Blob(input.begin(), input.begin() + std::min<size_t>(input.size(), 3000)));
        return why.empty() ? Verdict() : Verdict::Failed(why);
    }

private:
    // Takes over the buffer got and frees it on every path. NULL means that the decoder refused
    // the text, so it is right exactly when valid is false.
    static std::string CompareDecoded(const char* who, BYTE* got, int count, bool valid, const Blob& expected)
    {
        std::string why;
        if ((got != NULL) != valid)
            why = std::string(who) + (valid ? " refused a valid text" : " accepted an invalid text");
        else if (got != NULL && (count != (int)expected.size() || memcmp(got, expected.data(), expected.size()) != 0))
            why = std::string(who) + " decoded other bytes";
        delete[] got;
        return why;
    }

    std::string CheckWide(const Text& text, bool valid, const Blob& expected)
    {
        // No decoding has -1 bytes, so a decoder that returns a buffer without setting the count
        // is caught by the size comparison.
        int count = -1;
        BYTE* got = Base64Decode(CString(text.data(), (int)text.size()), &count);
        std::string why = CompareDecoded("Base64Decode", got, count, valid, expected);
        if (!why.empty())
            return why;
        // The wide decoder of terminated text stops at the first zero.
        Text terminated = text.substr(0, wcslen(text.c_str()));
        // The cut text needs an expectation of its own: of "QUJD", a zero and "REVG", the decoder
        // above was given all nine characters, this one reads four.
        Blob shortExpected;
        bool shortValid = ReferenceBase64Decode(terminated, shortExpected);
        count = -1;
        got = CTLBase64::Decode(text.c_str(), &count);
        return CompareDecoded("CTLBase64::Decode", got, count, shortValid, shortExpected);
    }

    // TLBase64Decode on the low bytes, with the exact capacity, one less, more, none and a
    // random one; nothing may be written past the capacity, and the count only on success.
    std::string CheckNarrow(const Blob& input, const Text& text)
    {
        Blob narrow;
        // Dropping the high byte can make another text of it: U+0141 becomes "A". The verdict on
        // the wide text therefore does not carry over, and the reference runs again on the narrow
        // bytes.
        for (wchar_t c : text)
            narrow += (char)(c & 0xFF);
        Blob full;
        int fullResult = ReferenceBase64DecodeInto(narrow, -1, full);
        // Seeded from the input, so that the same input gets the same random capacity again when
        // it is repeated.
        Rng rng(HashBytes(input));
        int exact = (int)full.size();
        // For a text of three decoded bytes these are 3, 2, 1, 4, 6, 0 and a random one. When
        // nothing is decoded, two of them are negative and are skipped below.
        int capacities[] = { exact, exact - 1, exact - 2, exact + 1, exact + 3, 0, (int)rng.Below(narrow.size() + 2) };
        const char* placed = m_textFence.PlaceCopy(narrow);
        for (int capacity : capacities)
        {
            if (capacity < 0)
                continue;
            Blob expected;
            int expectedResult = ReferenceBase64DecodeInto(narrow, capacity, expected);
            (void)fullResult;
            BYTE* buffer = m_outFence.Place((size_t)capacity);
            int count = capacity;
            int result = TLBase64Decode(buffer, &count, placed, (int)narrow.size());
            std::string where = "TLBase64Decode with capacity " + std::to_string(capacity) + ": ";
            if (result != expectedResult)
                return where + "result " + std::to_string(result) + " instead of " + std::to_string(expectedResult);
            if (result == TLBase64Done)
            {
                if (count != (int)expected.size() || memcmp(buffer, expected.data(), expected.size()) != 0)
                    return where + "other bytes";
            }
            else if (count != capacity)
                return where + "count changed on failure";
        }
        return "";
    }

    std::string CheckEncoders(const Blob& bytes)
    {
        Blob expected = ReferenceBase64Encode(bytes);
        CString wide = Base64Encode((const BYTE*)bytes.data(), (int)bytes.size());
        if (Widen(expected) != Text((LPCTSTR)wide, wide.GetLength()))
            return "Base64Encode differs from the reference";
        int length = Base64EncodedLength((int)bytes.size());
        if (length != (int)expected.size())
            return "Base64EncodedLength is " + std::to_string(length);
        // One byte more than the characters, for the closing zero: three bytes encode to four
        // characters and need five. The comparison below covers that zero too.
        char* buffer = (char*)m_outFence.Place((size_t)length + 1);
        if (!TLBase64Encode(buffer, (const BYTE*)bytes.data(), (int)bytes.size()) || memcmp(buffer, expected.c_str(), expected.size() + 1) != 0)
            return "TLBase64Encode differs from the reference";
        buffer = (char*)m_outFence.Place((size_t)length + 1);
        if (!TLBase64Encode(buffer, length + 1, (const BYTE*)bytes.data(), (int)bytes.size()))
            return "TLBase64Encode refused a buffer that fits";
        // Room for all the characters but not for the closing zero must be refused, not filled
        // without it.
        buffer = (char*)m_outFence.Place((size_t)length);
        if (TLBase64Encode(buffer, length, (const BYTE*)bytes.data(), (int)bytes.size()))
            return "TLBase64Encode took a buffer one byte short";
        char* text = CTLBase64::Encode((const BYTE*)bytes.data(), (int)bytes.size());
        bool same = text != NULL && strcmp(text, expected.c_str()) == 0;
        delete[] text;
        if (!same)
            return "CTLBase64::Encode differs from the reference";
        // Encoded text must decode to the bytes it came from. With no bytes at all the decoder
        // still has to return a buffer, and a count of 0, since NULL stands for a refusal.
        int count = -1;
        BYTE* back = Base64Decode(wide, &count);
        same = back != NULL && count == (int)bytes.size() && memcmp(back, bytes.data(), bytes.size()) == 0;
        delete[] back;
        if (!same)
            return "Base64Decode does not give back what Base64Encode encoded";
        return "";
    }

    std::vector<Blob> m_seeds;
    FencedBuffer m_textFence;
    FencedBuffer m_outFence;
};

}

FuzzTarget* MakeBase64Target()
{
    return new Base64Target;
}
