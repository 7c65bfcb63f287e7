/*
 * Checks several Base64 encoders and decoders against each other, using published vectors,
 * generated byte patterns and hand-written edge cases. Known text is compared first; generated
 * bytes then go through an encoder and back through three decoders. The remaining tests pin down
 * the contracts at the edges: skipped characters, padding, a left-over character, capacity limits
 * and empty input. Encoders and decoders that return a raw pointer hand over an array which the
 * test releases with delete[], while the buffer variants take a capacity and report success or a
 * status code.
 */
#include <gtest/gtest.h>
#include "messaging/Base64.h"
#include <string>
#include <vector>
#include <string.h>

namespace
{

struct Vector { const char* bytes; const char* text; };

// RFC 4648, section 10.
const Vector gVectors[] = {
    { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" },
    { "foob", "Zm9vYg==" }, { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" },
};

// A linear congruential generator on unsigned arithmetic, whose wraparound is well defined, so a
// count and seed give the same bytes on every run. Bits 16 to 23 are taken because the lowest bits
// of such a generator repeat after short periods.
std::vector<BYTE> Pattern(int count, unsigned int seed)
{
    std::vector<BYTE> bytes(count);
    for (int i = 0; i < count; i++)
    {
        seed = seed * 1103515245 + 12345;
        bytes[i] = (BYTE)(seed >> 16);
    }
    return bytes;
}

// The cast keeps the low 8 bits of a character, which loses nothing for the ASCII text compared
// here.
std::string NarrowOf(const CString& text)
{
    std::string s;
    for (int i = 0; i < text.GetLength(); i++)
        s += (char)text[i];
    return s;
}

}

TEST(Base64, EveryEncoderWritesTheStandardText)
{
    for (const Vector& v : gVectors)
    {
        const BYTE* bytes = (const BYTE*)v.bytes;
        int count = (int)strlen(v.bytes);
        EXPECT_EQ(v.text, NarrowOf(Base64Encode(bytes, count))) << v.bytes;

        // One more than the encoded length, for the terminating zero. The 'X' filling makes a
        // terminator that was not written show up in the string comparison.
        std::vector<char> buffer(Base64EncodedLength(count) + 1, 'X');
        EXPECT_TRUE(TLBase64Encode(&buffer[0], bytes, count));
        EXPECT_STREQ(v.text, &buffer[0]);

        char* text = CTLBase64::Encode(bytes, count);
        ASSERT_TRUE(text != NULL) << v.bytes;     // one byte too: it used to be refused
        EXPECT_STREQ(v.text, text);
        delete[] text;
    }
}

TEST(Base64, OutputIsFourCharactersPerStartedGroup)
{
    for (int count = 0; count <= 70; count++)
    {
        std::vector<BYTE> bytes = Pattern(count, count);
        // Integer division rounds up to whole groups: 1 byte gives 3 / 3 * 4 = 4 characters, 4
        // bytes give 6 / 3 * 4 = 8, and 0 bytes give 0.
        int expected = (count + 2) / 3 * 4;
        EXPECT_EQ(expected, Base64EncodedLength(count));
        EXPECT_EQ(expected, Base64Encode(bytes.data(), count).GetLength());

        // The exact size is enough, and nothing behind it is touched.
        std::vector<char> buffer(expected + 1 + 8, '#');
        EXPECT_TRUE(TLBase64Encode(&buffer[0], expected + 1, bytes.data(), count));
        EXPECT_EQ(expected, (int)strlen(&buffer[0]));
        EXPECT_EQ(std::string(8, '#'), std::string(&buffer[expected + 1], 8));
        // Room for the characters but not for the terminator has to be refused, even for count 0,
        // where the capacity is 0.
        EXPECT_FALSE(TLBase64Encode(&buffer[0], expected, bytes.data(), count));

        char* text = CTLBase64::Encode(bytes.data(), count);
        ASSERT_TRUE(text != NULL);
        EXPECT_EQ(expected, (int)strlen(text));
        delete[] text;
    }
    EXPECT_EQ(-1, Base64EncodedLength(-1));
    // 2147483647 bytes would need 2863311532 characters, more than an int holds, so the length is
    // reported as -1 instead of wrapping.
    EXPECT_EQ(-1, Base64EncodedLength(0x7FFFFFFF));
}

TEST(Base64, EveryDecoderRestoresTheBytes)
{
    // A step of 7 leaves remainder 1 when divided by 3, so successive counts end in no, one and
    // two left-over bytes in turn.
    for (int count = 0; count <= 300; count += 7)
    {
        std::vector<BYTE> bytes = Pattern(count, 99 + count);
        CString text = Base64Encode(bytes.data(), count);

        int n = -1;
        BYTE* back = Base64Decode(text, &n);
        ASSERT_TRUE(back != NULL);
        EXPECT_EQ(bytes, std::vector<BYTE>(back, back + n));
        delete[] back;

        back = CTLBase64::Decode(text, &n);
        ASSERT_TRUE(back != NULL);
        EXPECT_EQ(bytes, std::vector<BYTE>(back, back + n));
        delete[] back;

        std::string narrow = NarrowOf(text);
        // The spare byte keeps data() pointing at real storage when count is 0. The capacity
        // passed is still exactly count, and n changes from capacity to decoded length.
        std::vector<BYTE> buffer(count + 1);
        n = count;
        EXPECT_EQ(TLBase64Done, TLBase64Decode(buffer.data(), &n, narrow.c_str(), (int)narrow.size()));
        EXPECT_EQ(count, n);
        EXPECT_EQ(bytes, std::vector<BYTE>(buffer.begin(), buffer.begin() + n));
    }
}

TEST(Base64, DecodingSkipsForeignCharactersAndStopsAtPadding)
{
    // Without padding, three characters carry 18 bits and give two bytes, and two characters carry
    // 12 bits and give one. Input that yields nothing still returns an array, with length 0.
    struct Case { LPCWSTR text; const char* bytes; } cases[] = {
        { L"Zm9v\r\nYmFy", "foobar" },
        { L" Z m 9 v ", "foo" },
        { L"Zm\x263a\x00e9" L"9v", "foo" },     // beyond the alphabet: skipped
        { L"Zg==Zm9v", "f" },                   // the first "=" ends the input
        { L"Zm8=garbage", "fo" },
        { L"Zm9", "fo" },                       // padding may be left out
        { L"Zg", "f" },
        { L"", "" },
        { L"====", "" },
        { L"!!!", "" },
    };
    for (const Case& c : cases)
    {
        int n = -1;
        BYTE* back = Base64Decode(CString(c.text), &n);
        ASSERT_TRUE(back != NULL) << c.text;
        EXPECT_EQ(std::string(c.bytes), std::string((const char*)back, n)) << c.text;
        delete[] back;

        back = CTLBase64::Decode(c.text, &n);
        ASSERT_TRUE(back != NULL) << c.text;
        EXPECT_EQ(std::string(c.bytes), std::string((const char*)back, n)) << c.text;
        delete[] back;
    }
}

TEST(Base64, SingleLeftOverCharacterIsInvalid)
{
    // One left-over character carries 6 bits, too few for a byte. Padding or spaces around it do
    // not make it valid.
    LPCWSTR texts[] = { L"Zm9vY", L"Z", L"Zm9vY===", L"Z m 9 v Y" };
    for (LPCWSTR text : texts)
    {
        int n = 1234;
        EXPECT_TRUE(Base64Decode(CString(text), &n) == NULL) << text;
        EXPECT_TRUE(CTLBase64::Decode(text, &n) == NULL) << text;
        // Checked after both decoders, so neither may write the length when it fails.
        EXPECT_EQ(1234, n);

        std::string narrow = NarrowOf(CString(text));
        BYTE buffer[16];
        n = sizeof(buffer);
        EXPECT_EQ(TLBase64Invalid, TLBase64Decode(buffer, &n, narrow.c_str(), (int)narrow.size())) << text;
        EXPECT_EQ((int)sizeof(buffer), n);      // not written on failure
    }
    EXPECT_TRUE(CTLBase64::Decode(NULL) == NULL);
}

TEST(Base64, DecodingNeverWritesBeyondTheCapacity)
{
    // 9 bytes in full groups; 7 and 8 bytes end in partial groups.
    struct Case { const char* text; int bytes; } cases[] = {
        { "Zm9vYmFyYmF6", 9 }, { "Zm9vYmFyYg==", 7 }, { "Zm9vYmFyYmE=", 8 },
    };
    for (const Case& c : cases)
    {
        for (int capacity = 0; capacity <= c.bytes; capacity++)
        {
            BYTE buffer[32];
            memset(buffer, 0xEE, sizeof(buffer));
            int n = capacity;
            int result = TLBase64Decode(buffer, &n, c.text, (int)strlen(c.text));
            if (capacity < c.bytes)
            {
                EXPECT_EQ(TLBase64Overflow, result) << c.text << " " << capacity;
                EXPECT_EQ(capacity, n);
            }
            else
            {
                EXPECT_EQ(TLBase64Done, result);
                EXPECT_EQ(c.bytes, n);
            }
            // Starts at the capacity, not at the decoded length: on overflow, bytes below the
            // capacity may already have been written.
            for (int i = capacity; i < (int)sizeof(buffer); i++)
                ASSERT_EQ(0xEE, buffer[i]) << c.text << " capacity " << capacity << " index " << i;
        }
    }
    // The length given is respected: the text is not read up to a terminator.
    BYTE buffer[8];
    int n = sizeof(buffer);
    EXPECT_EQ(TLBase64Done, TLBase64Decode(buffer, &n, "Zm9vYmFy", 4));
    EXPECT_EQ(3, n);
    // A negative capacity counts as too small, and must not be taken for a huge unsigned size.
    n = -1;
    EXPECT_EQ(TLBase64Overflow, TLBase64Decode(buffer, &n, "Zm9v", 4));
}

TEST(Base64, EmptyInputGivesEmptyTextNotNull)
{
    EXPECT_TRUE(Base64Encode(NULL, 0).IsEmpty());
    // Even the empty text is an allocated array that the caller must release.
    char* text = CTLBase64::Encode(NULL, 0);
    ASSERT_TRUE(text != NULL);
    EXPECT_STREQ("", text);
    delete[] text;
    // Filled beforehand so that the empty result proves a terminator was written.
    char buffer[4] = "xyz";
    EXPECT_TRUE(TLBase64Encode(buffer, (const BYTE*)"", 0));
    EXPECT_STREQ("", buffer);
    EXPECT_FALSE(TLBase64Encode(buffer, (const BYTE*)"", -1));
}
