/*
 * Checks the string classes and the conversion helpers between wide and narrow text by comparing
 * results with literals. Tests share no strings with one another, but within a test one string is
 * often carried from step to step, so an expectation holds only after the statements before it.
 * Contents, returned lengths or counts, and the handling of out-of-range arguments are checked
 * side by side. Errors arrive as thrown exception pointers, which a small helper turns into a
 * bool.
 */
#include <gtest/gtest.h>
#include "afx.h"

#include <string>

namespace {

// A CInvalidArgException* is what an out-of-range access must raise.
template<class F> bool ThrowsInvalidArg(F f)
{
    // The exception is caught as a pointer, so the handler has to free it with Delete. A call that
    // throws nothing gives false, and so does a CException of another class; anything not derived
    // from CException passes through to the test runner.
    try
    {
        f();
    }
    catch (CException* e)
    {
        // Asked before Delete, since the object may be gone afterwards.
        bool ok = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
        e->Delete();
        return ok;
    }
    return false;
}

} // namespace

TEST(CString, ConstructionAndAccess)
{
    CString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(L"", (LPCTSTR)empty);

    CString s(L"hello");
    EXPECT_EQ(5, s.GetLength());
    EXPECT_EQ(L'e', s[1]);
    EXPECT_EQ(L'o', s.GetAt(4));
    // Changes s in place; it stays "Jello" for the copy and range checks further down.
    s.SetAt(0, L'J');
    EXPECT_STREQ(L"Jello", s);

    EXPECT_STREQ(L"xxx", CString(L'x', 3));
    EXPECT_STREQ(L"", CString(L'x', 0));
    EXPECT_STREQ(L"hel", CString(L"hello", 3));
    EXPECT_STREQ(L"abc", CString("abc"));
    EXPECT_STREQ(L"", CString((LPCTSTR)NULL));

    // Embedded nulls survive an explicit length.
    CString withNull(L"a\0b", 3);
    EXPECT_EQ(3, withNull.GetLength());

    CString copy = s;
    // Writing to the copy must leave s alone, whether or not the two shared storage until now.
    copy.SetAt(0, L'M');
    EXPECT_STREQ(L"Jello", s);
    EXPECT_STREQ(L"Mello", copy);

    // With five characters the valid indexes are 0 to 4. Index 5, where the terminator sits, is
    // refused for reading and writing, and so is index 0 of an empty string.
    EXPECT_TRUE(ThrowsInvalidArg([&] { s.GetAt(5); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { s.GetAt(-1); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { s.SetAt(5, L'x'); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { (void)empty[0]; }));
}

TEST(CString, ConcatenationAndComparison)
{
    CString a(L"abc");
    // Evaluated left to right with a CString as the left operand each time: "abcdef", then
    // "abcdefg", then "abcdefgh".
    CString b = a + L"def" + L'g' + CString(L"h");
    EXPECT_STREQ(L"abcdefgh", b);
    EXPECT_STREQ(L"xabc", L"x" + a);
    b += L"!";
    b += L'?';
    b += a;
    EXPECT_STREQ(L"abcdefgh!?abc", b);

    EXPECT_TRUE(a == L"abc");
    EXPECT_TRUE(L"abc" == a);
    EXPECT_TRUE(a != L"ABC");
    EXPECT_TRUE(a < CString(L"abd"));
    EXPECT_TRUE(CString(L"b") > a);
    EXPECT_TRUE(a <= L"abc" && a >= L"abc");
    EXPECT_EQ(0, a.CompareNoCase(L"ABC"));
    EXPECT_LT(a.Compare(L"abd"), 0);
    EXPECT_GT(a.Compare(L"ab"), 0);
    // L'a' is 0x61 and L'B' is 0x42, so the lower-case letter compares greater.
    EXPECT_GT(CString(L"a").Compare(L"B"), 0);   // ordinal, not alphabetical
}

TEST(CString, FormatConversions)
{
    struct Case
    {
        const wchar_t* expected;
        // Held by value, so each formatted result lives as long as the table.
        CString actual;
    };
    CString wide(L"w\x00e6");
    CString s;
    // Taking the arguments by value turns literals into pointers and hands `wide` on as a CString
    // object, so the %s case also covers passing a string object straight to Format.
    auto fmt = [](auto... args) {
        CString out;
        out.Format(args...);
        return out;
    };
    // Some rows combine rules. In [%5.3d] the precision turns 7 into 007 and the width then adds
    // two blanks; %.0d prints nothing for 0 but still prints 1. %hd keeps 16 bits, so 0xFFFF
    // becomes -1. A negative width given through * aligns to the left. An unknown conversion such
    // as %q and a lone % at the end are copied as they stand.
    const Case cases[] = {
        { L"42 -7 4294967295", fmt(L"%d %i %u", 42, -7, 0xFFFFFFFFu) },
        { L"ff FF 0x1f 0X1F 00000abc", fmt(L"%x %X %#x %#X %.8x", 255, 255, 31, 31, 0xabc) },
        { L"17 021", fmt(L"%o %#o", 15, 17) },
        { L"[   42] [42   ] [00042] [+42] [ 42] [-0042]", fmt(L"[%5d] [%-5d] [%05d] [%+d] [% d] [%05d]", 42, 42, 42, 42, 42, -42) },
        { L"[  007] [] [1]", fmt(L"[%5.3d] [%.0d] [%.0d]", 7, 0, 1) },
        { L"-9223372036854775808 18446744073709551615 1234567890123", fmt(L"%I64d %llu %lld", (long long)0x8000000000000000ULL, ~0ULL, 1234567890123LL) },
        { L"-1 4294967295 65535 -1", fmt(L"%ld %lu %hu %hd", -1L, 0xFFFFFFFFUL, 0xFFFFFFFFu, 0xFFFF) },
        { L"123456789012 -5", fmt(L"%Id %zd", (INT_PTR)123456789012LL, (INT_PTR)-5) },
        { L"3.14 3.141593 1.500000e+00 0.0001 1e+10 [  2.5]", fmt(L"%.2f %f %e %g %g [%5.1f]", 3.14159, 3.1415926, 1.5, 0.0001, 1e10, 2.5) },
        { L"A B \x00e6 %", fmt(L"%c %C %c %%", L'A', 'B', L'\x00e6') },
        { L"w\x00e6 narrow w\x00e6 (null)", fmt(L"%s %S %ls %s", wide, "narrow", (LPCTSTR)wide, (LPCTSTR)NULL) },
        { L"[  abc] [abc  ] [ab] [a]", fmt(L"[%5s] [%-5s] [%.2s] [%.*s]", L"abc", L"abc", L"abc", 1, L"abc") },
        { L"[   x] [x   ]", fmt(L"[%*s] [%*s]", 4, L"x", -4, L"x") },
        { L"narrow", fmt(L"%hs", "narrow") },
        { L"100%", fmt(L"100%%") },
        { L"%q stays", fmt(L"%q stays") },
        { L"tail %", fmt(L"tail %") },
    };
    // The rows have no names, so a failure prints the expected text, in UTF-8, to tell them apart.
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, c.actual) << "expected " << CW2A(c.expected, CP_UTF8);

    // Pointers print all digits, upper case.
    s.Format(L"%p", (void*)0xABCDEF);
    // Two digits for each of eight pointer bytes give sixteen: ten zeros and ABCDEF. The
    // expectation therefore holds for 64-bit pointers.
    EXPECT_STREQ(L"0000000000ABCDEF", s);

    // %n must not write through its argument.
    int sentinel = 1234;
    s.Format(L"ab%ncd", &sentinel);
    EXPECT_STREQ(L"abcd", s);
    EXPECT_EQ(1234, sentinel);

    // The format may be the string being formatted.
    s = L"<%s>";
    // The result has to be complete before s takes it; writing into the buffer while the format is
    // still being read from it would destroy the rest of the format.
    s.Format(s, L"x");
    EXPECT_STREQ(L"<x>", s);

    s = L"n=";
    s.AppendFormat(L"%d,%s", 5, CString(L"y"));
    EXPECT_STREQ(L"n=5,y", s);

    // Long output is not truncated.
    s.Format(L"%s%0300d", L"x", 1);
    // One character for the x and 300 for the zero-padded number, which puts the digit 1 at index
    // 300.
    EXPECT_EQ(301, s.GetLength());
    EXPECT_EQ(L'1', s[300]);
}

TEST(CString, FindAndExtract)
{
    // Offsets used below: "one" starts at 0, "two" at 4 and "three" at 9; the commas are at 3, 7
    // and 8, and the length is 14.
    CString s(L"one,two,,three");
    EXPECT_EQ(3, s.Find(L','));
    EXPECT_EQ(7, s.Find(L',', 4));
    EXPECT_EQ(-1, s.Find(L'x'));
    // A start beyond the end finds nothing and raises no exception, unlike GetAt.
    EXPECT_EQ(-1, s.Find(L',', 100));
    EXPECT_EQ(4, s.Find(L"two"));
    EXPECT_EQ(-1, s.Find(L"two", 5));
    // An empty search text matches at the start position itself.
    EXPECT_EQ(2, s.Find(L"", 2));
    EXPECT_EQ(8, s.ReverseFind(L','));
    EXPECT_EQ(-1, s.ReverseFind(L'x'));
    EXPECT_EQ(1, s.FindOneOf(L"xn"));
    EXPECT_EQ(-1, s.FindOneOf(L"xyz"));

    EXPECT_STREQ(L"one", s.Left(3));
    // Left, Right and Mid clamp their arguments instead of throwing. A negative count gives an
    // empty string and too large a count gives what is there. A negative start counts as 0 without
    // shortening the count, so Mid(-5, 3) is still "one".
    EXPECT_STREQ(L"", s.Left(-1));
    EXPECT_STREQ(s, s.Left(100));
    EXPECT_STREQ(L"three", s.Right(5));
    EXPECT_STREQ(s, s.Right(100));
    EXPECT_STREQ(L"two", s.Mid(4, 3));
    EXPECT_STREQ(L"three", s.Mid(9));
    EXPECT_STREQ(L"", s.Mid(100));
    EXPECT_STREQ(L"one", s.Mid(-5, 3));
    EXPECT_STREQ(L"three", s.Mid(9, 100));

    CString num(L"12345abc");
    EXPECT_STREQ(L"12345", num.SpanIncluding(L"0123456789"));
    EXPECT_STREQ(L"", num.SpanIncluding(L"x"));
    // Stops at the first character that is in the set, here the 3, whereas SpanIncluding stops at
    // the first one that is not.
    EXPECT_STREQ(L"12", num.SpanExcluding(L"34"));
}

TEST(CString, Tokenize)
{
    CString s(L"  %alpha; beta;;gamma ");
    std::wstring tokens;
    int pos = 0;
    CString token = s.Tokenize(L" ;", pos);
    // The end is told by pos becoming -1, not by an empty token. Runs of delimiters count as one
    // and leading ones are skipped, so ";;" yields no empty token. "gamma" still comes with a
    // valid pos; the call after it finds nothing more and sets -1.
    while (pos != -1)
    {
        tokens += L"[" + token.str() + L"]";
        token = s.Tokenize(L" ;", pos);
    }
    EXPECT_EQ(L"[%alpha][beta][gamma]", tokens);
    EXPECT_TRUE(token.IsEmpty());

    // Only delimiters, and an empty string, give no token at all.
    pos = 0;
    CString(L";;;").Tokenize(L";", pos);
    EXPECT_EQ(-1, pos);
    pos = 0;
    CString().Tokenize(L";", pos);
    EXPECT_EQ(-1, pos);

    // The -1 that marks the end is not a valid start, so calling again after the last token raises
    // the exception.
    EXPECT_TRUE(ThrowsInvalidArg([&] { int bad = -1; s.Tokenize(L";", bad); }));
}

TEST(CString, ReplaceRemoveInsertDelete)
{
    CString s(L"a-b-c");
    EXPECT_EQ(2, s.Replace(L'-', L'+'));
    EXPECT_STREQ(L"a+b+c", s);
    EXPECT_EQ(0, s.Replace(L'x', L'y'));

    s = L"aaa";
    EXPECT_EQ(1, s.Replace(L"aa", L"b"));   // non-overlapping, left to right
    EXPECT_STREQ(L"ba", s);
    s = L"x\r\ny\r\n";
    EXPECT_EQ(2, s.Replace(L"\r\n", L"\n"));
    EXPECT_STREQ(L"x\ny\n", s);
    EXPECT_EQ(2, s.Replace(L"\n", L"<br/>"));   // growing replacement does not loop
    EXPECT_STREQ(L"x<br/>y<br/>", s);
    // A NULL replacement removes each match.
    EXPECT_EQ(2, s.Replace(L"<br/>", NULL));
    EXPECT_STREQ(L"xy", s);
    // An empty search text replaces nothing, although Find reports a match for one.
    EXPECT_EQ(0, s.Replace(L"", L"z"));
    EXPECT_STREQ(L"xy", s);

    s = L"banana";
    EXPECT_EQ(3, s.Remove(L'a'));
    EXPECT_STREQ(L"bnn", s);

    s = L"ace";
    // Insert returns the new length. An index past the end appends and a negative one inserts at
    // the front: "abce", "abcef", "_abcef".
    EXPECT_EQ(4, s.Insert(1, L'b'));
    EXPECT_EQ(5, s.Insert(100, L"f"));
    EXPECT_EQ(6, s.Insert(-3, L"_"));
    EXPECT_STREQ(L"_abcef", s);
    // Delete returns the length that is left. A count running past the end is cut off there, and a
    // start past the end changes nothing.
    EXPECT_EQ(4, s.Delete(0, 2));
    EXPECT_STREQ(L"bcef", s);
    EXPECT_EQ(2, s.Delete(2, 100));
    EXPECT_EQ(2, s.Delete(10));
    EXPECT_STREQ(L"bc", s);
}

TEST(CString, TrimAndCase)
{
    CString s(L" \t\r\n text \n");
    EXPECT_STREQ(L"text", s.Trim());
    s = L"xxaxx";
    // Trimming changes the string it is called on, so each case works on a temporary copy and s
    // stays "xxaxx".
    EXPECT_STREQ(L"axx", CString(s).TrimLeft(L'x'));
    EXPECT_STREQ(L"xxa", CString(s).TrimRight(L'x'));
    EXPECT_STREQ(L"a", CString(s).Trim(L'x'));
    // The argument is a set of characters, not a prefix or suffix, so their order does not matter.
    EXPECT_STREQ(L"mid", CString(L"-=mid=-").Trim(L"=-"));
    EXPECT_STREQ(L"", CString(L"   ").Trim());

    s = L"Stra\x00dfe \x00c6\x00d8";
    EXPECT_STREQ(L"STRA\x00dfE \x00c6\x00d8", CString(s).MakeUpper());
    EXPECT_STREQ(L"stra\x00dfe \x00e6\x00f8", CString(s).MakeLower());
    EXPECT_STREQ(L"cba", CString(L"abc").MakeReverse());
}

TEST(CString, Buffers)
{
    CString s(L"abc");
    // Room for ten characters is enough for the nine written here and their terminator.
    LPTSTR p = s.GetBuffer(10);
    wcscpy(p, L"abcdefghi");
    // Without a length, ReleaseBuffer takes the text up to the terminator, which gives 9.
    s.ReleaseBuffer();
    EXPECT_STREQ(L"abcdefghi", s);
    EXPECT_EQ(9, s.GetLength());

    p = s.GetBuffer();
    p[1] = L'B';
    // An explicit length cuts the text: "aBcdefghi" becomes "aBc".
    s.ReleaseBuffer(3);
    EXPECT_STREQ(L"aBc", s);

    // Keeps the three characters present and makes the length 5, so positions 3 and 4 have to be
    // filled in.
    p = s.GetBufferSetLength(5);
    p[3] = L'd';
    p[4] = L'e';
    s.ReleaseBuffer(5);
    EXPECT_STREQ(L"aBcde", s);

    // A Win32 call filling the buffer, the way the system uses it.
    CString dir;
    // The size passed includes the terminator but the returned count does not, so the count can be
    // compared with the length that ReleaseBuffer finds.
    UINT n = GetSystemDirectory(dir.GetBuffer(MAX_PATH), MAX_PATH);
    dir.ReleaseBuffer();
    EXPECT_EQ((int)n, dir.GetLength());
    EXPECT_GT(n, 0u);
}

TEST(CString, MultiByteConversions)
{
    // "Ærø café" in UTF-8 and in code page 1252.
    const char utf8[] = "\xc3\x86r\xc3\xb8 caf\xc3\xa9";
    const char cp1252[] = "\xc6r\xf8 caf\xe9";
    const wchar_t wide[] = L"\x00c6r\x00f8 caf\x00e9";

    CString fromUtf8 = CA2W(utf8, CP_UTF8);
    EXPECT_STREQ(wide, fromUtf8);
    EXPECT_STREQ(wide, CString(CA2W(cp1252, 1252)));
    EXPECT_STREQ(utf8, CW2A(wide, CP_UTF8));
    EXPECT_STREQ(cp1252, CW2A(wide, 1252));

    CW2A converted(wide, CP_UTF8);
    // The length is in bytes without the terminator: eight characters, three of them taking two
    // bytes, make 11.
    EXPECT_EQ((int)strlen(utf8), converted.GetLength());

    CStringA a = AfxWideToMultiByte(wide, CP_UTF8);
    EXPECT_STREQ(utf8, a);
    EXPECT_STREQ(wide, AfxMultiByteToWide(a, CP_UTF8));

    // A character outside the code page is replaced, not dropped.
    EXPECT_STREQ("a?b", CW2A(L"a\x4e2d" L"b", 1252));
    // Invalid UTF-8 becomes U+FFFD.
    EXPECT_STREQ(L"x\xfffdy", CString(CA2W("x\xffy", CP_UTF8)));
    // A character beyond the BMP travels as a surrogate pair.
    EXPECT_STREQ(L"\xd83d\xde00", CString(CA2W("\xf0\x9f\x98\x80", CP_UTF8)));
    // The way back: U+1F600 less 0x10000 is 0xF600, whose upper and lower ten bits give D83D and
    // DE00. The pair must become one four-byte sequence, not two separate ones.
    EXPECT_STREQ("\xf0\x9f\x98\x80", CW2A(L"\xd83d\xde00", CP_UTF8));
    // Explicit lengths carry embedded nulls.
    CA2W withNull("a\0b", 3, CP_UTF8);
    EXPECT_EQ(3, withNull.GetLength());
    EXPECT_STREQ(L"", CString(CA2W(NULL, CP_UTF8)));
}

TEST(CStringA, BasicMembers)
{
    CStringA a("Hello");
    a += ", world";
    EXPECT_EQ(12, a.GetLength());
    EXPECT_EQ(7, a.Find("world"));
    EXPECT_EQ(',', a[5]);
    EXPECT_STREQ("world", a.Mid(7));
    EXPECT_STREQ("He", a.Left(2));
    // Matching is case-sensitive and counts each hit: two in "Hello" and one in "world".
    EXPECT_EQ(3, a.Replace("l", "L"));
    EXPECT_EQ(2, a.Replace('o', '0'));
    EXPECT_STREQ("HeLL0, w0rLd", a);
    // In a narrow format %S takes a wide string, the reverse of its meaning in the wide Format.
    a.Format("%s=%d %S", "n", 5, L"w");
    EXPECT_STREQ("n=5 w", a);
    EXPECT_STREQ("  x  ", CStringA("  x  "));
    EXPECT_STREQ("x", CStringA("  x  ").Trim());
    EXPECT_STREQ("abc", CStringA("ABC").MakeLower());

    // Between the two string types through the ANSI code page.
    CString w(L"caf\x00e9");
    CStringA narrow(w);
    // Compared with a conversion made at run time rather than with fixed bytes, because the ANSI
    // code page differs between systems.
    EXPECT_STREQ(CW2A(w, CP_ACP), narrow);
    EXPECT_STREQ(w, CString(narrow));
}
