// Properties and options as values: the display text of every type code, the decimal
// normalisation, validity, truth, ownership of what a property holds, and the order of
// options.
#include <gtest/gtest.h>
#include "forms/VKOProperty.h"
#include "foundation/Utils.h"
#include "messaging/DateTimeText.h"
#include "ui/AlphaImage.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Sets the type before the display text and copies the result into a string of its own, because
// the property is gone when the function returns.
std::wstring TextOf(int type, LPCTSTR value, LPCTSTR display = _T(""))
{
    CVKOProperty p(_T("id"), _T("Caption"), value);
    p.SetType(type);
    p.SetDisplayText(display);
    return (LPCTSTR)p.GetText();
}

// Deletes itself into a counter, to see who deletes an attached object.
class CCountedObject : public CObject
{
public:
    // The counter is borrowed and must outlive the object, whose destructor writes to it.
    explicit CCountedObject(int* pDeleted) : m_pDeleted(pDeleted) {}
    virtual ~CCountedObject() { (*m_pDeleted)++; }

private:
    int* m_pDeleted;
};

}

TEST(PropertyTest, TheDisplayTextFollowsTheType)
{
    // The expected texts come from the same formatting functions the application has, so the test
    // holds whatever the regional settings are.
    const __int64 t = 1357289757;   // 2013-01-04 08:55:57 UTC
    std::wstring date = (LPCTSTR)FormatDate(t, TRUE);
    std::wstring time = (LPCTSTR)FormatTime(t, FALSE);
    std::wstring dateTime = (LPCTSTR)FormatDateTime(t, TRUE, FALSE);
    std::wstring amount = (LPCTSTR)FormatAmount(1234.5);
    std::wstring decimal = (LPCTSTR)FormatDecimal(2.5);
    // CR LF counts as one break and gives one space. Type 10 falls back to its value when there is
    // no display text, type 12 shows nothing then, and for 10, 12 and 15 an empty value hides the
    // display text. Types 11 and 22 know just "1" and "0" here, so "true" shows nothing. An empty
    // date stays blank, but an unreadable one is shown as time 0.
    struct Case
    {
        int type;
        const wchar_t* value;
        const wchar_t* display;
        std::wstring shown;
    } cases[] = {
        { 0, L"a\r\nb", L"", L"a b" },
        { 1, L"a\r\nb\nc", L"", L"a b c" },
        { 1, L"plain", L"shown", L"plain" },
        { 2, L"42", L"", L"42" },
        { 3, L"2.5", L"", decimal },
        { 3, L"", L"", L"" },
        { 4, L"1357289757", L"", date },
        { 4, L"", L"", L"" },
        { 4, L"0", L"", (LPCTSTR)FormatDate(0, TRUE) },
        { 4, L"not a number", L"", (LPCTSTR)FormatDate(0, TRUE) },
        { 5, L"1357289757", L"", time },
        { 6, L"1357289757", L"", dateTime },
        { 7, L"+47 22\n33", L"", L"+47 22 33" },
        { 8, L"a@b.no", L"", L"a@b.no" },
        { 9, L"line", L"", L"line" },
        { 10, L"K1", L"Kjell", L"Kjell" },
        { 10, L"K1", L"", L"K1" },
        { 10, L"", L"Kjell", L"" },
        { 11, L"1", L"", L"Yes" },
        { 11, L"0", L"", L"No" },
        { 11, L"true", L"", L"" },
        { 11, L"", L"", L"" },
        { 12, L"A", L"Alpha", L"Alpha" },
        { 12, L"A", L"", L"" },
        { 12, L"", L"Alpha", L"" },
        { 13, L"Storgata 1\r\nOslo", L"", L"Storgata 1 Oslo" },
        { 14, L"1234.5", L"", amount },
        { 15, L"X", L"Free", L"Free" },
        { 15, L"", L"Free", L"" },
        { 16, L"v", L"", L"v" },
        { 17, L"v", L"Shown", L"Shown" },
        { 17, L"v", L"", L"v" },
        { 18, L"piece", L"", L"piece" },
        { 19, L"<compr/>", L"", L"Signed" },
        { 19, L"", L"", L"" },
        { 20, L"1f0e", L"", L"Picture taken" },
        { 20, L"", L"", L"" },
        { 21, L"\\Windows\\a.htm", L"", L"\\Windows\\a.htm" },
        { 22, L"1", L"", L"Yes" },
        { 22, L"0", L"", L"No" },
        { 22, L"TRUE", L"", L"" },
        { 23, L"<b>x</b>\n", L"", L"<b>x</b> " },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_wstring(c.type) + L" " + c.value);
        EXPECT_EQ(c.shown, TextOf(c.type, c.value, c.display));
    }
}

TEST(PropertyTest, DecimalValuesAreNormalisedWhenSetButNotWhenSetAsText)
{
    // For types 3 and 14 spaces are removed and the comma becomes a point: "1 234,50" is stored as
    // "1234.50". Types 1 and 2 keep their text exactly as given.
    struct Case
    {
        int type;
        const wchar_t* given;
        const wchar_t* stored;
    } cases[] = {
        { 14, L"1 234,50", L"1234.50" },
        { 3, L"2,5", L"2.5" },
        { 3, L" 7 ", L"7" },
        { 1, L"1 234,50", L"1 234,50" },
        { 2, L"1 2", L"1 2" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.given);
        CVKOProperty p(_T("id"), _T("Sum"), _T(""));
        p.SetType(c.type);
        p.SetValue(c.given);
        EXPECT_STREQ(c.stored, (LPCTSTR)p.GetValue());
        // The same text through SetValueText stays untouched even for a decimal type, so a caller
        // can store it as it was written.
        p.SetValueText(c.given);
        EXPECT_STREQ(c.given, (LPCTSTR)p.GetValue());
    }
    // The type set later normalises what is there.
    CVKOProperty later(_T("id"), _T("Sum"), _T("2,5"));
    // A new property is a text row, so the comma survives until the type is changed.
    EXPECT_STREQ(L"2,5", (LPCTSTR)later.GetValue());
    later.SetType(CVKOProperty::typeDecimal);
    EXPECT_STREQ(L"2.5", (LPCTSTR)later.GetValue());
}

TEST(PropertyTest, DefaultsAreThoseOfATextRow)
{
    CVKOProperty p(_T("kind"), _T("Kind"), _T("v"));
    EXPECT_STREQ(L"kind", (LPCTSTR)p.GetId());
    EXPECT_STREQ(L"Kind", (LPCTSTR)p.GetCaption());
    EXPECT_EQ(CVKOProperty::typeText, p.GetType());
    EXPECT_EQ(255, p.GetMaxLength());
    // The minimum of 1 has no effect by itself: as the property is not required, an empty value is
    // still valid.
    EXPECT_EQ(1, p.GetMinLength());
    EXPECT_FALSE(p.IsRequired());
    EXPECT_TRUE(p.IsEditable());
    EXPECT_FALSE(p.IsMarkedInvalid());
    EXPECT_EQ(0, p.GetOptionCount());
    EXPECT_EQ(NULL, p.GetAttachedObject());
    EXPECT_EQ(NULL, p.GetIcon());
    EXPECT_TRUE(p.IsKindOf(RUNTIME_CLASS(CVKOListObject)));
    // NULL is accepted for all three texts and reads back as an empty value.
    CVKOProperty empty(NULL, NULL, NULL);
    EXPECT_TRUE(empty.GetValue().IsEmpty());
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(PropertyTest, TruthEmptinessAndValidity)
{
    // The length rule applies to required text rows: "ab" is too short for 3, "abc" is enough. A
    // required type 22 must be true, so "0" and "yes" are invalid although neither is empty. Truth
    // ignores case, unlike the display text, which stays blank for "TRUE".
    struct Case
    {
        int type;
        const wchar_t* value;
        bool required;
        int minLength;
        bool isTrue;
        bool isEmpty;
        bool invalid;
    } cases[] = {
        { 1, L"", true, 1, false, true, true },
        { 1, L" ", true, 1, false, true, false },     // one space is long enough
        { 1, L"ab", true, 3, false, false, true },
        { 1, L"abc", true, 3, false, false, false },
        { 1, L"", false, 1, false, true, false },     // not required: never invalid by value
        { 22, L"0", true, 1, false, false, true },
        { 22, L"1", true, 1, true, false, false },
        { 22, L"True", true, 1, true, false, false },
        { 22, L"yes", true, 1, false, false, true },
        { 22, L"0", false, 1, false, false, false },
        { 11, L"TRUE", false, 1, true, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_wstring(c.type) + L" '" + c.value + L"'");
        CVKOProperty p(_T("id"), _T("C"), c.value);
        p.SetType(c.type);
        p.SetRequired(c.required);
        p.SetMinLength(c.minLength);
        EXPECT_EQ(c.isTrue, p.IsTrue());
        EXPECT_EQ(c.isEmpty, p.IsEmpty());
        EXPECT_EQ(c.invalid, p.IsInvalid());
        // A mark holds whatever the value.
        p.SetMarkedInvalid(true);
        // The mark is laid over the rule and not merged with it: once it is taken away, the
        // verdict on the value is the same as before.
        EXPECT_TRUE(p.IsInvalid());
        p.SetMarkedInvalid(false);
        EXPECT_EQ(c.invalid, p.IsInvalid());
    }
    // The type is left at text, so SetBool writes "1" or "0" whatever the type is.
    CVKOProperty flag(_T("id"), _T("C"), _T(""));
    flag.SetBool(true);
    EXPECT_STREQ(L"1", (LPCTSTR)flag.GetValue());
    flag.SetBool(false);
    EXPECT_STREQ(L"0", (LPCTSTR)flag.GetValue());
}

TEST(PropertyTest, APropertyDeletesItsOptionsAndWhatItOwns)
{
    // Counts deletions across both blocks: 1 after the replacement, 2 when the first property
    // goes, and still 2 after the second block.
    int deleted = 0;
    {
        CVKOProperty p(_T("id"), _T("C"), _T(""));
        p.SetAttachedObject(new CCountedObject(&deleted), true);
        p.SetIcon(new CAlphaImage, true);
        p.GetOptions().Add(new CPropertyOption(_T("a"), _T("A")));
        // Replacing an owned object deletes the old one at once.
        p.SetAttachedObject(new CCountedObject(&deleted), true);
        EXPECT_EQ(1, deleted);
    }
    EXPECT_EQ(2, deleted);

    // These live on the stack and outlast the property below. Passing false matters, since a
    // property that deleted them would free memory that was not allocated with new.
    CCountedObject kept(&deleted);
    CAlphaImage keptIcon;
    {
        CVKOProperty p(_T("id"), _T("C"), _T(""));
        p.SetAttachedObject(&kept, false);
        p.SetIcon(&keptIcon, false);
        EXPECT_FALSE(p.OwnsAttachedObject());
        EXPECT_FALSE(p.OwnsIcon());
    }
    // Checked while kept is still alive; its own destructor raises the counter later, at the end
    // of the test.
    EXPECT_EQ(2, deleted);
}

TEST(PropertyTest, OptionsShowTheirTextOrValueAndTheNoneOptionSortsFirst)
{
    // The text wins when there is one, the value stands in for an empty text, and NULL for both
    // gives an empty string.
    CPropertyOption named(_T("v"), _T("Text"));
    CPropertyOption bare(_T("v"), _T(""));
    CPropertyOption nulls(NULL, NULL);
    EXPECT_STREQ(L"Text", (LPCTSTR)named.GetText());
    EXPECT_STREQ(L"v", (LPCTSTR)bare.GetText());
    EXPECT_STREQ(L"", (LPCTSTR)nulls.GetText());

    // Given in mixed order, with two options of the same text, so that the value alone decides
    // which of them is the none option.
    std::vector<CPropertyOption*> options = {
        new CPropertyOption(_T("y"), _T("Yes")),
        new CPropertyOption(_T("n"), _T("No")),
        new CPropertyOption(_T("x"), _T("<None>")),   // a value: sorts by its text
        new CPropertyOption(_T(""), _T("<None>")),
        new CPropertyOption(_T("a"), _T("Apple")),
    };
    // Compare gives a sign as strcmp does, and sorting needs a plain "comes before", hence the
    // test for less than 0.
    std::sort(options.begin(), options.end(),
              [](const CPropertyOption* a, const CPropertyOption* b) { return a->Compare(b) < 0; });
    std::wstring order;
    for (CPropertyOption* o : options)
        order += std::wstring(o->GetText()) + L"(" + (LPCTSTR)o->GetValue() + L") ";
    EXPECT_EQ(L"<None>() <None>(x) Apple(a) No(n) Yes(y) ", order);
    EXPECT_TRUE(options[0]->IsNoneOption());
    EXPECT_FALSE(options[1]->IsNoneOption());
    // Against any other list object the texts decide.
    CVKOListObject other(_T("<Z"));
    EXPECT_LT(options[0]->Compare(&other), 0);
    EXPECT_GT(options[0]->Compare(NULL), 0);
    for (CPropertyOption* o : options)
        delete o;
}

TEST(PropertyTest, TimeValuesAfter2038KeepAllTheirBits)
{
    // 2045-06-01 12:00:00 UTC: more than 32 bits of seconds.
    const __int64 t = 2380017600LL;
    // The value is above 2147483647, the largest signed 32-bit number, so it needs the 64-bit
    // format to be written out in full.
    CString value;
    value.Format(_T("%I64d"), t);
    CVKOProperty p(_T("id"), _T("When"), value);
    p.SetType(CVKOProperty::typeDate);
    // Reading the text back must give the same number, which a detour through 32 bits would not.
    EXPECT_EQ(t, CVKOProperty::ReadTimeValue(p.GetValue()));
    EXPECT_STREQ((LPCTSTR)FormatDate(t, TRUE), (LPCTSTR)p.GetText());
    // Empty and unreadable text both read as 0, so a caller that has to tell a missing time from
    // time 0 must look at the text itself.
    EXPECT_EQ(0, CVKOProperty::ReadTimeValue(_T("")));
    EXPECT_EQ(0, CVKOProperty::ReadTimeValue(_T("soon")));
}
