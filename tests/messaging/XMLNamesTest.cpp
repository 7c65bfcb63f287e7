// Names from the server and the program's files: one comparison without regard to case for
// every reader, and one walk over expat's attribute pairs.
#include <gtest/gtest.h>
#include "messaging/XMLNames.h"

namespace
{

TEST(XMLNames, NamesCompareWithoutRegardToCase)
{
    // Both arguments vary, so the folding must work on either side, and a shorter or longer name
    // must not match on its common part.
    struct Case
    {
        const wchar_t* name;
        const wchar_t* expected;
        BOOL same;
    } cases[] = {
        { L"reliable", L"reliable", TRUE },
        { L"RELIABLE", L"reliable", TRUE },
        { L"Reliable_Response", L"reliable_response", TRUE },
        { L"reliable", L"RELIABLE", TRUE },
        { L"reliabl", L"reliable", FALSE },
        { L"reliables", L"reliable", FALSE },
        { L"", L"reliable", FALSE },
        { L"", L"", TRUE },
        { L"[", L"{", FALSE },                 // not letters: no folding
        { L"\x00C9tat", L"\x00E9tat", TRUE },  // beyond ASCII, the platform's table
        { L"id\x00E9", L"ide", FALSE },
        { L"ide", L"id\x00E9", FALSE },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "'" << c.name << "' / '" << c.expected << "'");
        EXPECT_EQ(c.same, NameIs(c.name, c.expected));
    }
    // Null on either side is no match; the caller needs no check of its own.
    EXPECT_FALSE(NameIs(NULL, L"reliable"));
    EXPECT_FALSE(NameIs(L"reliable", NULL));
}

TEST(XMLNames, AttributeWalkEndsAtTheEndOrANameWithoutValue)
{
    LPCTSTR full[] = { L"GUID", L"g1", L"content", L"", L"failed_attempts", L"3", NULL };
    // The walk begins before the first pair, so Next must succeed before Is, Name or Value is
    // used. Is ignores case, while Name keeps the array's spelling: "GUID" here.
    CAttributeList a(full);
    ASSERT_TRUE(a.Next());
    EXPECT_TRUE(a.Is(L"guid"));
    EXPECT_STREQ(L"GUID", a.Name());
    EXPECT_STREQ(L"g1", a.Value());
    ASSERT_TRUE(a.Next());
    // An empty value still makes a pair; what ends the walk is a null.
    EXPECT_TRUE(a.Is(L"content"));
    EXPECT_STREQ(L"", a.Value());
    ASSERT_TRUE(a.Next());
    EXPECT_STREQ(L"3", a.Value());
    EXPECT_FALSE(a.Next());
    // Asking again after the end must stay at the null and not step beyond the array.
    EXPECT_FALSE(a.Next());

    // "nm" has the closing null where its value belongs, so one pair is counted: id=7.
    LPCTSTR cut[] = { L"id", L"7", L"nm", NULL };
    int pairs = 0;
    for (CAttributeList b(cut); b.Next();)
        pairs++;
    EXPECT_EQ(1, pairs);

    // A null array and one holding just the closing null are both empty lists.
    CAttributeList none(NULL);
    EXPECT_FALSE(none.Next());
    LPCTSTR empty[] = { NULL };
    CAttributeList nothing(empty);
    EXPECT_FALSE(nothing.Next());
}

}
