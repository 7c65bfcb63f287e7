/*
 * Checks that expat parses UTF-8 into wide characters, that zlib restores what it packed, and that
 * a TempDir exists while in scope and is gone afterwards.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <expat.h>
#include <zlib.h>
#include "support/TempDir.h"

TEST(Toolchain, ExpatIsTheWideBuild)
{
    static_assert(sizeof(XML_Char) == sizeof(wchar_t), "expat must be the UTF-16 build");
    XML_Parser p = XML_ParserCreate(L"UTF-8");
    ASSERT_TRUE(p != NULL);
    // C3 A6 is one letter in UTF-8; the length passed below leaves out the terminating zero.
    const char doc[] = "<a x=\"\xc3\xa6\"/>";
    EXPECT_EQ(XML_STATUS_OK, XML_Parse(p, doc, sizeof(doc) - 1, 1));
    XML_ParserFree(p);
}

TEST(Toolchain, ZlibRoundTrip)
{
    const char text[] = "hello hello hello hello";
    Bytef out[128];
    uLongf outLen = sizeof(out);
    // sizeof counts the terminator, 24 bytes here, so back comes out as a finished string.
    ASSERT_EQ(Z_OK, compress(out, &outLen, (const Bytef*)text, sizeof(text)));
    char back[64];
    uLongf backLen = sizeof(back);
    ASSERT_EQ(Z_OK, uncompress((Bytef*)back, &backLen, out, outLen));
    EXPECT_STREQ(text, back);
}

TEST(Toolchain, TempDirIsFreshAndRemoved)
{
    std::wstring path;
    {
        TempDir dir;
        path = dir.Path();
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(WriteFileBytes(dir / L"x.txt", "abc"));
        std::string back;
        EXPECT_TRUE(ReadFileBytes(dir / L"x.txt", back));
        EXPECT_EQ("abc", back);
    }
    EXPECT_FALSE(FileExists(path));
}
