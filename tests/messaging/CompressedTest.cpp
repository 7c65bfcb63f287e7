/*
 * Packs strings into a "compr" element, as the Base64 text of a zlib stream with the unpacked
 * length in "ul", and reads them back. Most tests go through XML text, an XML reader and then one
 * of two FromXml overloads: one throws with a reason, the other returns false and empties its
 * result. Other tests call the compress and decompress functions directly to fix their buffer
 * limits, reported sizes and ownership. The last two use zlib's own compress and uncompress as the
 * reference, so both the bytes written and the errors reported must agree with the library.
 */
#include <gtest/gtest.h>
#include "messaging/Compressed.h"
#include "messaging/Base64.h"
#include "messaging/XMLElement.h"
#include "messaging/XmlReader.h"
#include <zlib.h>
#include <string>
#include <vector>
#include <string.h>

namespace
{

// Nothing here adopts the element that ToXml returns, so it is deleted once its text has been
// written to xml.
CString PackedXml(const CString& value)
{
    CXMLElement* element = CCompressed::ToXml(value);
    CString xml;
    element->ToXml(xml);
    delete element;
    return xml;
}

// Reads the first "compr" element of xml; "" when it reads, else the exception's class and text.
std::wstring Unpack(LPCTSTR xml, CString& value)
{
    CXmlReader reader;
    reader.Open(xml);
    try
    {
        // Inside the try because reading ahead may throw as well; such an error is then reported
        // in the same form as one from FromXml.
        while (reader.Next() != CXmlReader::EventStartTag) {}
        value = CCompressed::FromXml(&reader);
        return L"";
    }
    catch (CVKOException* e)
    {
        // The class name is a narrow string and goes through CString to become wide. The text is
        // copied before Delete, which ends the life of an MFC exception caught by pointer.
        std::wstring what = std::wstring((LPCTSTR)CString(e->GetRuntimeClass()->m_lpszClassName)) + L": " + (LPCTSTR)e->GetText();
        e->Delete();
        return what;
    }
}

// Gives the other tests a plain string and releases the array itself. The reported size counts the
// terminating zero, hence the + 1 in the check.
std::string CompressedBase64(const std::string& bytes)
{
    char* text = NULL;
    int size = 0;
    EXPECT_TRUE(CompressToBase64((const BYTE*)bytes.data(), (int)bytes.size(), &text, &size));
    std::string result = text != NULL ? text : "";
    EXPECT_EQ((int)result.size() + 1, size);
    delete[] text;
    return result;
}

CString Widen(const std::string& s)
{
    CString text;
    // Going through unsigned char prevents sign extension: byte 0xE9 becomes U+00E9, not U+FFE9.
    for (char c : s)
        text += (wchar_t)(unsigned char)c;
    return text;
}

}

TEST(Compressed, ElementHoldsLengthAndBase64OfTheStream)
{
    CXMLElement* element = CCompressed::ToXml(_T("hello"));
    ASSERT_TRUE(element != NULL);
    EXPECT_TRUE(element->IsOwnedByParent());
    EXPECT_STREQ(L"compr", element->GetName());
    ASSERT_EQ(1, element->GetAttributeCount());
    EXPECT_STREQ(L"ul", element->GetAttributeName(0));
    // Five letters and the terminating zero make 6.
    EXPECT_STREQ(L"6", element->GetAttributeValue(0));
    ASSERT_EQ(1, element->GetChildCount());
    EXPECT_STREQ(L"c", element->GetChild(0)->GetName());

    // "c" is a zlib stream of the characters and a terminating zero.
    CString c = element->GetChild(0)->GetText();
    int n = 0;
    BYTE* stream = Base64Decode(c, &n);
    ASSERT_TRUE(stream != NULL);
    BYTE plain[16];
    // uncompress takes the capacity in this variable and replaces it with the number of bytes
    // produced. The comparison below covers 6 bytes and so includes the terminator.
    uLongf plainLength = sizeof(plain);
    ASSERT_EQ(Z_OK, uncompress(plain, &plainLength, stream, n));
    EXPECT_EQ(6u, plainLength);
    EXPECT_EQ(0, memcmp("hello", plain, 6));
    delete[] stream;
    delete element;
}

TEST(Compressed, ValuesSurviveTheRoundTrip)
{
    // The printable range contains the characters XML must escape: ampersand, angle brackets and
    // quotes. They have to survive although the packed text itself contains none of them.
    CString printable;
    for (wchar_t c = 0x20; c <= 0x7E; c++)
        printable += c;
    // Each piece has at most 49 characters, so the value stays under a million and well below the
    // largest "ul" that is accepted, 16777216.
    CString large;
    for (int i = 0; i < 20000; i++)
        large.AppendFormat(_T("<pl n=\"%d\" w=\"%d.5\">line %d &amp; more</pl>"), i, i % 97, i);
    std::vector<CString> values = { _T(""), _T("x"), _T("hello"), printable, large };
    // Bytes above 0x7F come back through the ANSI code page; in 1252 these are the same letters.
    if (GetACP() == 1252)
        values.push_back(_T("caf\x00e9 \x00c6\x00d8\x00c5"));
    for (const CString& value : values)
    {
        CString xml = PackedXml(value);
        // A marker, so that for the empty value a successful read can be told from one that
        // assigned nothing.
        CString back = _T("not read");
        EXPECT_EQ(L"", Unpack(xml, back)) << (LPCTSTR)xml.Left(80);
        EXPECT_TRUE(back == value) << (LPCTSTR)value.Left(80);

        // The second overload expects the reader to stand on the start tag. One Next is enough
        // because the packed text begins with it.
        CXmlReader reader;
        reader.Open(xml);
        reader.Next();
        CString same;
        EXPECT_TRUE(CCompressed::FromXml(&reader, same));
        EXPECT_TRUE(same == value);
    }
    // The empty value still has its terminator, so its length is 1. That leaves 0 free for values
    // stored without compression.
    EXPECT_TRUE(PackedXml(_T("")).Find(_T("ul=\"1\"")) > 0);
}

TEST(Compressed, CharactersKeepTheirLow8BitsOnly)
{
    // U+0141 has the low byte 0x41, which is "A", and U+0142 has 0x42, which is "B". Characters
    // above U+00FF are therefore changed without an error.
    CString back;
    EXPECT_EQ(L"", Unpack(PackedXml(_T("\x0141\x0142")), back));
    EXPECT_STREQ(L"AB", back);
}

TEST(Compressed, LengthZeroHoldsTheValueItself)
{
    // With length 0 the text of "c" is neither Base64 nor a zlib stream. It is taken as it stands
    // after the reader has resolved its entities.
    CString back;
    EXPECT_EQ(L"", Unpack(_T("<compr ul=\"0\"><c>plain &amp; simple</c></compr>"), back));
    EXPECT_STREQ(L"plain & simple", back);
}

TEST(Compressed, UnreadableValuesAreReportedNotReturned)
{
    // The length is given explicitly because a string built from the literal alone would end at
    // the first zero.
    const std::string hello("hello\0", 6);
    const std::string good = CompressedBase64(hello);
    // Eight characters decode to six bytes: the two header bytes of the stream and the start of
    // its data, without an end.
    const std::string truncatedStream = good.substr(0, 8);
    // A sound stream of five bytes. With "ul" at 5 the count agrees, and only the final byte, "o"
    // instead of zero, gives it away.
    const std::string noTerminator = CompressedBase64("hello");
    const std::wstring unreadable = L"CParseException: Unreadable compressed value: ";
    const std::wstring invalid = L"CParseException: Invalid token occured while parsing element ";

    // The order of the checks decides the message. First "ul" must be plain digits from 0 to
    // 16777216, so 16777217 is refused as invalid while 16777216 only fails later, on the length.
    // Then the Base64 must decode: "Zm9vY" has one character left over. Then the stream must
    // inflate: "aGVsbG8A" is valid Base64 for the bare bytes of "hello" and a zero, which are no
    // zlib stream. Last come the size and terminator: the six bytes overflow 5 but fall short of
    // 7.
    struct Case { CString xml; std::wstring expected; } cases[] = {
        { _T("<compr ul=\"6\"><c>") + Widen(good) + _T("</c></compr>"), L"" },
        { _T("<compr><c>") + Widen(good) + _T("</c></compr>"), unreadable + L"missing or invalid \"ul\"" },
        { _T("<compr ul=\"\"><c>") + Widen(good) + _T("</c></compr>"), unreadable + L"missing or invalid \"ul\"" },
        { _T("<compr ul=\"-6\"><c>") + Widen(good) + _T("</c></compr>"), unreadable + L"missing or invalid \"ul\"" },
        { _T("<compr ul=\"6x\"><c>") + Widen(good) + _T("</c></compr>"), unreadable + L"missing or invalid \"ul\"" },
        { _T("<compr ul=\"0x6\"><c>") + Widen(good) + _T("</c></compr>"), unreadable + L"missing or invalid \"ul\"" },
        { _T("<compr ul=\"2147483647\"><c>") + Widen(good) + _T("</c></compr>"), unreadable + L"missing or invalid \"ul\"" },
        { _T("<compr ul=\"99999999999999999999\"><c>") + Widen(good) + _T("</c></compr>"), unreadable + L"missing or invalid \"ul\"" },
        { _T("<compr ul=\"16777217\"><c>") + Widen(good) + _T("</c></compr>"), unreadable + L"missing or invalid \"ul\"" },
        { _T("<compr ul=\"16777216\"><c>") + Widen(good) + _T("</c></compr>"), unreadable + L"length does not match \"ul\"" },
        { _T("<compr ul=\"7\"><c>") + Widen(good) + _T("</c></compr>"), unreadable + L"length does not match \"ul\"" },
        { _T("<compr ul=\"5\"><c>") + Widen(good) + _T("</c></compr>"), unreadable + L"Dest. buf too small" },
        { _T("<compr ul=\"1\"><c>") + Widen(good) + _T("</c></compr>"), unreadable + L"Dest. buf too small" },
        { _T("<compr ul=\"5\"><c>") + Widen(noTerminator) + _T("</c></compr>"), unreadable + L"length does not match \"ul\"" },
        { _T("<compr ul=\"6\"><c>aGVsbG8A</c></compr>"), unreadable + L"Corrupted data" },
        { _T("<compr ul=\"6\"><c>") + Widen(truncatedStream) + _T("</c></compr>"), unreadable + L"Corrupted data" },
        { _T("<compr ul=\"6\"><c>Zm9vY</c></compr>"), unreadable + L"DecodeBase64 failed" },
        { _T("<compr ul=\"6\"><c></c></compr>"), unreadable + L"Corrupted data" },
        { _T("<compr ul=\"6\"/>"), unreadable + L"Corrupted data" },
        { _T("<compr ul=\"6\"><c>\x263a\x263a\x263a</c></compr>"), unreadable + L"Corrupted data" },
        { _T("<compr ul=\"6\"><c>") + Widen(good), L"CIOException: Reading past EOF" },
        { _T("<compr ul=\"6\"><c>") + Widen(good) + _T("</c>"), L"CParseException: Reached end of file while parsing element compr" },
        { _T("<compr ul=\"6\"><c>") + Widen(good) + _T("&#0;</c></compr>"), invalid + L"c" },
        { _T("<compr ul=\"6"), invalid + L"compr" },
    };
    for (const Case& c : cases)
    {
        CString value = _T("untouched");
        std::wstring outcome = Unpack(c.xml, value);
        EXPECT_EQ(c.expected, outcome) << (LPCTSTR)c.xml.Left(60);
        if (!c.expected.empty())
        {
            // The throwing overload returns nothing on failure, so the caller's string keeps its
            // old value. The overload below clears it instead.
            EXPECT_STREQ(L"untouched", value);

            // This Next has no handler around it, even for the text cut off inside the start tag.
            // The error has to arise within FromXml, which turns it into false.
            CXmlReader reader;
            reader.Open(c.xml);
            reader.Next();
            CString other = _T("untouched");
            EXPECT_FALSE(CCompressed::FromXml(&reader, other));
            EXPECT_TRUE(other.IsEmpty());
        }
    }
}

TEST(Compressed, DecompressionIsBoundedByTheCapacity)
{
    const std::string data = "0123456789";
    const std::string text = CompressedBase64(data);

    // Exactly the size: success and a zero right behind the data.
    BYTE buffer[64];
    memset(buffer, 0xEE, sizeof(buffer));
    int length = -1;
    // The capacity counts data bytes only. The buffer must have one byte more, because a zero is
    // written behind the data.
    EXPECT_TRUE(DecompressFromBase64(text.c_str(), buffer, 10, &length));
    EXPECT_EQ(10, length);
    EXPECT_EQ(0, memcmp(data.data(), buffer, 10));
    EXPECT_EQ(0, buffer[10]);
    EXPECT_EQ(0xEE, buffer[11]);

    memset(buffer, 0xEE, sizeof(buffer));
    // One byte short. The 19 characters of the reason are cut to 9, and the terminator goes to
    // index 9, so index 10 stays as it was.
    EXPECT_FALSE(DecompressFromBase64(text.c_str(), buffer, 9));
    EXPECT_STREQ("Dest. buf", (const char*)buffer);     // the reason as far as capacity + 1 allows
    EXPECT_EQ(0xEE, buffer[10]);

    const std::string big(100, 'b');
    memset(buffer, 0xEE, sizeof(buffer));
    // With room for 40 the whole reason fits, although 100 bytes of data do not.
    EXPECT_FALSE(DecompressFromBase64(CompressedBase64(big).c_str(), buffer, 40));
    EXPECT_STREQ("Dest. buf too small", (const char*)buffer);

    // A reason never runs past capacity + 1 bytes.
    for (int capacity = 0; capacity < 25; capacity++)
    {
        // At capacity 0 only the terminator is written and the reason reads as empty. From 19 on,
        // the reason is complete and the bytes behind its terminator belong to the caller, up to
        // the capacity.
        memset(buffer, 0xEE, sizeof(buffer));
        EXPECT_FALSE(DecompressFromBase64("Zm9vY", buffer, capacity));
        EXPECT_EQ(std::string("DecodeBase64 failed").substr(0, capacity), std::string((const char*)buffer));
        for (int i = capacity + 1; i < (int)sizeof(buffer); i++)
            ASSERT_EQ(0xEE, buffer[i]) << capacity;
    }
    EXPECT_FALSE(DecompressFromBase64(NULL, buffer, 10));
    EXPECT_FALSE(DecompressFromBase64(text.c_str(), buffer, -1));
}

TEST(Compressed, CompressReportsTheSizeOfItsText)
{
    const std::string data(1000, 'a');
    int size = 0;
    // Without a place for the text the call fails, yet it still reports the size needed,
    // terminator included.
    EXPECT_FALSE(CompressToBase64((const BYTE*)data.data(), (int)data.size(), NULL, &size));
    EXPECT_EQ((int)CompressedBase64(data).size() + 1, size);
    // Without the terminator the size is a whole number of four-character groups.
    EXPECT_EQ(0, (size - 1) % 4);

    // A recognisable non-null pointer, to show that a failed call sets it to NULL. Callers can
    // then use delete[] without looking at the result.
    char* text = (char*)1;
    EXPECT_FALSE(CompressToBase64((const BYTE*)data.data(), -1, &text, &size));
    EXPECT_TRUE(text == NULL);
}

TEST(Compressed, WideTextIsTheSameText)
{
    // Noise hardly compresses, so its text stays near 93000 characters. The run of 3000 equal
    // letters covers the opposite case, a long input with a very short text.
    std::string noise;
    unsigned int state = 12345;
    for (int i = 0; i < 70000; i++)
    {
        state = state * 1103515245 + 12345;
        noise += (char)(state >> 16);
    }
    for (const std::string& data : { std::string(), std::string("x"), std::string(3000, 'a'), noise })
    {
        // Old content must be replaced, not appended to; further down the same start value shows
        // that a failed call empties the text.
        CString text(_T("old"));
        EXPECT_TRUE(CompressToBase64((const BYTE*)data.data(), (int)data.size(), text)) << data.size();
        EXPECT_EQ(Widen(CompressedBase64(data)), text) << data.size();
    }
    CString text(_T("old"));
    EXPECT_FALSE(CompressToBase64((const BYTE*)"abc", -1, text));
    EXPECT_TRUE(text.IsEmpty());
    text = _T("old");
    EXPECT_FALSE(CompressToBase64(NULL, 3, text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(Compressed, CharactersBeyondAsciiAreSkippedOnEveryPath)
{
    // Blocks of 16 characters are narrowed at once, the rest one by one: each character goes
    // once into a block (fast) and once into the tail (slow), on each side of U+8000.
    const std::string good = CompressedBase64(std::string("hello\0", 6));
    // The padding has to go because decoding stops at the first "=", and what is appended later
    // would not be looked at.
    const CString unpadded = Widen(good.substr(0, good.find('=')));
    // These values lie on both sides of the limits at U+00FF and U+8000 and include surrogates. A
    // conversion that saturates, or that treats characters as signed, could turn one of them into
    // a letter of the alphabet.
    const wchar_t characters[] = { 0x0080, 0x00FF, 0x0100, 0x7FFF, 0x8000, 0x8001, 0xD800, 0xDFFF, 0xFFFE, 0xFFFF };
    for (wchar_t c : characters)
    {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << (int)c);
        // The first text is 1 + 12 + 3 = 16 characters, one full block; without the spaces it is
        // 13 and stays in the tail. The unpadded text has 19 characters, so the foreign one sits
        // at index 19: in the second block when spaces lengthen the text past 32, otherwise in the
        // tail. Adding "QQ" makes 21 valid characters, five groups and one left over. A decoder
        // that stopped at the foreign character would see only the 19 and wrongly succeed.
        struct Case { CString text; CString ul; std::wstring expected; CString value; } cases[] = {
            // The empty value, with the character first in a block of 16 and then in the tail.
            { CString(c) + _T("eJxjAAAAAQAB   "), _T("1"), L"", _T("") },
            { CString(c) + _T("eJxjAAAAAQAB"), _T("1"), L"", _T("") },
            { _T("eJxjAAAAAQAB") + CString(c), _T("1"), L"", _T("") },
            // A valid text with the character in front is still read whole.
            { CString(c) + Widen(good), _T("6"), L"", _T("hello") },
            // What follows the character still counts: one character left over is invalid.
            { unpadded + CString(c) + _T("QQ           "), _T("6"),
              L"CParseException: Unreadable compressed value: DecodeBase64 failed", _T("") },
            { unpadded + CString(c) + _T("QQ"), _T("6"),
              L"CParseException: Unreadable compressed value: DecodeBase64 failed", _T("") },
        };
        for (const Case& k : cases)
        {
            CString value = _T("untouched");
            CString xml = _T("<compr ul=\"") + k.ul + _T("\"><c>") + k.text + _T("</c></compr>");
            EXPECT_EQ(k.expected, Unpack(xml, value)) << k.text.GetLength();
            if (k.expected.empty())
            {
                EXPECT_TRUE(value == k.value) << (LPCTSTR)value;
            }
        }
    }
}

TEST(Compressed, StreamsAreThoseOfTheOneShotCompress)
{
    // The deflate state is kept and reset between values; each stream must still be exactly
    // zlib's one-shot compress at the default level, in any order of sizes and threads.
    std::vector<std::string> inputs = { "", "x", std::string(100000, 'a'), "hello\0", std::string(70000, '\0') };
    std::string mixed;
    unsigned seed = 3;
    // Seven letters in irregular order compress only in part, unlike the uniform inputs above.
    for (int i = 0; i < 50000; i++)
    {
        seed = seed * 1103515245 + 12345;
        mixed += (char)('a' + (seed >> 16) % 7);
    }
    inputs.push_back(mixed);
    // The reference result. compressBound gives the largest size compress can need, which is above
    // zero even for empty input, so the address of the first element is valid.
    auto oneShot = [](const std::string& bytes) {
        std::vector<Bytef> packed(compressBound((uLong)bytes.size()));
        uLongf length = (uLongf)packed.size();
        EXPECT_EQ(Z_OK, compress(&packed[0], &length, (const Bytef*)bytes.data(), (uLong)bytes.size()));
        return std::string((LPCSTR)CStringA(Base64Encode(&packed[0], (int)length)));
    };
    // In the second pass the empty input follows the mixed one, so anything left in the kept state
    // by a large value would change its stream.
    for (int pass = 0; pass < 2; pass++)
        for (const std::string& input : inputs)
            EXPECT_EQ(oneShot(input), CompressedBase64(input)) << input.size();
    // A value goes to zlib in pieces; around the piece size, the size of the window and the
    // size of the stream's output pieces, its stream is still the one-shot one of its bytes.
    std::vector<int> valueSizes = { 4095, 4096, 4097, 8192, 32767, 32768, 65537, 300000 };
    for (int size : valueSizes)
    {
        CString value;
        std::string bytes;
        // 97 leaves remainder 12 when divided by 17, so each digit lands at another place of the
        // repeated phrase and interrupts the matches there.
        for (int i = 0; i < size; i++)
        {
            // Mostly repeating text with a changing number, so that the stream has matches
            // near and far and its pieces are of varied length.
            wchar_t c = i % 97 == 0 ? (wchar_t)('0' + (i / 97) % 10) : (wchar_t)("<pl n=\"3707\">&amp;"[i % 17]);
            value += c;
            bytes += (char)c;
        }
        // ToXml packs the terminator too, so the reference bytes need it to match.
        bytes.push_back('\0');
        CXMLElement* element = CCompressed::ToXml(value);
        ASSERT_EQ(1, element->GetChildCount());
        EXPECT_EQ(oneShot(bytes), std::string((LPCSTR)CStringA(element->GetChild(0)->GetText()))) << size;
        delete element;
    }
    std::string fromThread;
    // A lambda without captures converts to a thread function, so the result travels through the
    // pointer argument. If compression fails, the string stays empty and the comparison below
    // reports it.
    HANDLE thread = CreateThread(NULL, 0, [](LPVOID p) -> DWORD {
        char* text = NULL;
        int size = 0;
        if (CompressToBase64((const BYTE*)"from another thread", 19, &text, &size))
            *(std::string*)p = text;
        delete[] text;
        return 0;
    }, &fromThread, 0, NULL);
    ASSERT_NE((HANDLE)NULL, thread);
    // The thread writes to a string on this stack, so the test may neither read it nor return
    // before the thread has ended.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(oneShot("from another thread"), fromThread);
}

TEST(Compressed, StreamsAreCheckedAsUncompressChecksThem)
{
    // The stream's header, deflate data and check, cut short or with a bit changed, read as a
    // value of its length and of one less: the outcome is what uncompress() makes of the bytes.
    const std::string plain("hello, hello, hello world\0", 26);
    std::vector<Bytef> packed(compressBound((uLong)plain.size()));
    uLongf packedLength = (uLongf)packed.size();
    ASSERT_EQ(Z_OK, compress(&packed[0], &packedLength, (const Bytef*)plain.data(), (uLong)plain.size()));
    const std::string stream((const char*)&packed[0], packedLength);
    std::vector<std::string> variants;
    // Begins with no bytes at all and ends one byte short of the whole, so the last cuts fall
    // within the four-byte check at the end.
    for (size_t cut = 0; cut < stream.size(); cut++)
        variants.push_back(stream.substr(0, cut));
    for (size_t i = 0; i < stream.size(); i++)
        for (int bit : { 0x01, 0x20, 0x80 })
        {
            std::string changed = stream;
            changed[i] = (char)(changed[i] ^ bit);
            variants.push_back(changed);
        }
    // uncompress ignores what follows the end of the stream, so this variant is expected to read
    // normally.
    variants.push_back(stream + "trailing");
    const std::wstring unreadable = L"CParseException: Unreadable compressed value: ";
    // With the smaller length even an intact stream does not fit, which shows whether lack of room
    // or damage is reported first.
    for (const std::string& variant : variants)
        for (int ul : { (int)plain.size(), (int)plain.size() - 1 })
        {
            std::vector<Bytef> buffer(ul);
            uLongf length = (uLongf)ul;
            int result = uncompress(&buffer[0], &length, (const Bytef*)variant.data(), (uLong)variant.size());
            // zlib's own error comes first. Only a stream it accepts is judged by length and by
            // its last byte, which must be the terminator.
            std::wstring expected = result == Z_BUF_ERROR ? unreadable + L"Dest. buf too small"
                                    : result == Z_DATA_ERROR ? unreadable + L"Corrupted data"
                                    : (int)length != ul || buffer[ul - 1] != 0 ? unreadable + L"length does not match \"ul\""
                                    : L"";
            // Guards the mapping above: another zlib code, such as lack of memory, could otherwise
            // end in the empty text that stands for success.
            ASSERT_TRUE(result == Z_OK || !expected.empty()) << result;
            CString ulText;
            ulText.Format(_T("%d"), ul);
            CString xml = _T("<compr ul=\"") + ulText + _T("\"><c>") +
                          Base64Encode((const BYTE*)variant.data(), (int)variant.size()) + _T("</c></compr>");
            CString value;
            EXPECT_EQ(expected, Unpack(xml, value)) << (LPCTSTR)xml;
            if (expected.empty())
            {
                EXPECT_STREQ(L"hello, hello, hello world", value);
            }
        }
}
