/*
 * Runs template strings through the parser and compares the expanded text, first for well-formed
 * and malformed input, then for wrapping and for the limits on depth and length. Rows of template
 * and expected text go through ExpectTable, which also requires the expansion to report success,
 * so malformed input counts as text and not as an error. The parser calls back into a context for
 * the names it meets. CSelfContext answers by starting another parser on the same context, which
 * is how the tests provoke runaway recursion.
 */
#include <gtest/gtest.h>
#include "ui/Dpi.h"
#include "ui/Expression.h"
#include "ui/TemplateContext.h"
#include "ui/TemplateParser.h"
#include "afxwin.h"
#include <map>
#include <set>
#include <string>

namespace
{

std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); i++)
    {
        TCHAR c = text[i];
        if (c == _T('\r'))
            out += "\\r";
        else if (c == _T('\n'))
            out += "\\n";
        else if (c < 0x80)
            out += (char)c;
        else
            out += "\\u" + std::to_string((int)c);
    }
    return out;
}

// Values from a table; a name holds when it is in the set of true names.
class CTableContext : public CTemplateContext
{
public:
    CTableContext()
    {
        values[_T("user")] = _T("Kari");
        values[_T("status")] = _T("open");
        values[_T("count")] = _T("3,5");
        values[_T("amp")] = _T("R&D");
        truths.insert(_T("online"));
    }
    // Looks the name up with find, not with the index operator, so that an unknown name isn't
    // added to the table. It yields an empty string instead, which is why "[${unknown}]" expands
    // to "[]".
    virtual CString GetValue(const CString& name)
    {
        asked.push_back(name);
        auto it = values.find(name);
        return it != values.end() ? it->second : CString();
    }
    // Having a value doesn't make a name true: "status" has one, but a bare condition on it would
    // fail because it isn't in the set.
    virtual BOOL IsTrue(const CString& name) { return truths.count(name) != 0; }

    std::map<CString, CString> values;
    std::set<CString> truths;
    std::vector<CString> asked;
};

// Expands with a parser of its own per call, so no error or state of one call reaches the next.
// Pass pWithin to learn whether the expansion stayed within the limits.
CString Expand(const CString& text, CTemplateContext* pContext, BOOL bSkipNewlines = FALSE, BOOL* pWithin = NULL)
{
    CTemplateParser parser(pContext, bSkipNewlines);
    CString out;
    BOOL bWithin = parser.Expand(text, out);
    if (pWithin != NULL)
        *pWithin = bWithin;
    return out;
}

struct Case
{
    const wchar_t* templ;
    const wchar_t* expected;
};

void ExpectTable(const Case* cases, size_t count, BOOL bSkipNewlines)
{
    for (size_t i = 0; i < count; i++)
    {
        // A new context for each row keeps rows independent of each other.
        CTableContext context;
        BOOL bWithin = FALSE;
        CString out = Expand(cases[i].templ, &context, bSkipNewlines, &bWithin);
        EXPECT_EQ(Narrow(cases[i].expected), Narrow(out)) << "template: " << Narrow(cases[i].templ);
        EXPECT_TRUE(bWithin) << "template: " << Narrow(cases[i].templ);
    }
}

// Width of text in the DC that the engine measures in (the screen's, without a main window),
// at 96 dpi.
int MeasureAt96(const CString& text)
{
    // The width comes from the screen DC as it is, with no font selected, so it depends on the
    // machine. Tests therefore build their widths from measured text and don't write them as
    // constants.
    HDC hdc = ::GetDC(NULL);
    SIZE size = { 0, 0 };
    ::GetTextExtentPoint32(hdc, text, text.GetLength(), &size);
    int dpi = ::GetDeviceCaps(hdc, LOGPIXELSX);
    ::ReleaseDC(NULL, hdc);
    // The extent is in device pixels while the width in a template is meant at 96 dpi: 100 pixels
    // on a 192 dpi screen are 50 here.
    return UnscaleByDpi(size.cx, dpi);
}

}

TEST(Template, VariablesConditionsChoicesAndListsExpandAsWritten)
{
    // The value of count is "3,5", with a comma as decimal sign, so it is greater than 3. &lt;
    // also holds for equal values, as the row comparing it with 3,5 shows. Text comparison
    // respects case ("Open" isn't "open"), and an empty condition is false. Text standing directly
    // in a choose is output and uses up the choice.
    const Case cases[] = {
        { L"Hello ${user}!", L"Hello Kari!" },
        { L"Hello ${  user  }!", L"Hello Kari!" },
        { L"[${unknown}]", L"[]" },
        { L"<#if status = \"open\">O</#if>", L"O" },
        { L"<#if status = 'open'>O</#if>", L"O" },
        { L"<#if status = \"Open\">O</#if>-", L"-" },
        { L"<#if status != \"closed\">N</#if>", L"N" },
        { L"<#if online>on</#if><#if !online>off</#if>", L"on" },
        { L"<#if offline>on</#if><#if !offline>off</#if>", L"off" },
        { L"<#if TRUE>t</#if><#if false>f</#if>", L"t" },
        { L"<#if count &gt; 3>more</#if><#if count &lt; 3>less</#if>", L"more" },
        { L"<#if count &lt; 3,5>le</#if>", L"le" },
        { L"<#if >never</#if>.", L"." },
        { L"<#choose><#when status = \"open\">A</#when><#else>B</#else></#choose>", L"A" },
        { L"<#choose><#when status = \"shut\">A</#when><#else>B</#else></#choose>", L"B" },
        { L"<#choose><#when false>A</#when><#when online>C</#when><#else>B</#else></#choose>", L"C" },
        { L"<#choose>x<#when online>A</#when></#choose>", L"x" },
        { L"<#list stops as stop>[${user}]</#list>", L"[Kari]" },
        { L"<#if online>a<#if status = \"open\">b<#choose><#when !online>c</#when><#else>d</#else></#choose></#if></#if>",
          L"abd" },
        { L"Val: ${amp} & more", L"Val: R&D & more" },
    };
    ExpectTable(cases, sizeof(cases) / sizeof(cases[0]), FALSE);
}

TEST(Template, MalformedPiecesStayPlainText)
{
    // An if without its end tag still tests its condition and takes in everything up to the end. A
    // when or else outside a choose outputs its body, hence "we". The U+FEFF marks are dropped
    // wherever they stand.
    const Case cases[] = {
        { L"a } b > c", L"a } b > c" },
        { L"x</#if>y</#choose>", L"x</#if>y</#choose>" },
        { L"${user", L"${user" },
        { L"${}", L"${}" },
        { L"<#if online", L"<#if online" },
        { L"<#if online>open to the end", L"open to the end" },
        { L"\xFEFFHi\xFEFF ${user}", L"Hi Kari" },
        { L"<#when online>w</#when><#else>e</#else>", L"we" },
        { L"", L"" },
    };
    ExpectTable(cases, sizeof(cases) / sizeof(cases[0]), FALSE);
}

TEST(Template, SkippedNewlinesLeaveTheChoiceToItsWhens)
{
    const Case cases[] = {
        { L"<#choose>\n<#when online>A</#when>\n<#else>B</#else>\n</#choose>", L"A" },
        { L"<#if online>\n${user}\n</#if>", L"Kari" },
    };
    ExpectTable(cases, sizeof(cases) / sizeof(cases[0]), TRUE);

    CTableContext context;
    // With newlines kept, the one after the choose tag is text inside the choose. It is taken as
    // the choice, so "A" is missing although online is true.
    EXPECT_EQ("\\n", Narrow(Expand(L"<#choose>\n<#when online>A</#when></#choose>", &context, FALSE)));
}

TEST(Template, ConditionsWithoutAContextCompareLiterals)
{
    // Equal numbers satisfy &lt; but not &gt;. Quotes around a literal make no difference to the
    // comparison, and a bare name is false because there is no context to ask.
    const struct
    {
        const wchar_t* text;
        BOOL expected;
    } cases[] = {
        { L"2,5 &gt; 2", TRUE }, { L"2 &gt; 2,5", FALSE }, { L"3 &lt; 3", TRUE }, { L"3 &gt; 3", FALSE },
        { L"a = a", TRUE },      { L"a = \"a\"", TRUE },   { L"a != a", FALSE }, { L"online", FALSE },
        { L"true", TRUE },       { L"False", FALSE },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, CExpression(c.text).Evaluate(NULL)) << Narrow(c.text);
}

TEST(Template, WidthWrapsAtTheLastSpaceBeforeTheOverflow)
{
    CTableContext context;
    context.values[_T("text")] = _T("alpha beta gamma");
    context.values[_T("word")] = _T("abcdefgh");

    CString wide;
    // The width is exactly that of the whole text, which must still fit: a break comes when the
    // width is passed, not when it is reached.
    wide.Format(_T("${text:%d}"), MeasureAt96(_T("alpha beta gamma")));
    EXPECT_EQ("alpha beta gamma", Narrow(Expand(wide, &context)));

    CString twoWords;
    // Room for two words: the overflow happens in "gamma", so the break goes back to the space
    // before it, and that space is replaced by the line end.
    twoWords.Format(_T("${text:%d}"), MeasureAt96(_T("alpha beta")));
    EXPECT_EQ("alpha beta\\r\\ngamma", Narrow(Expand(twoWords, &context)));

    context.values[_T("same")] = _T("abcd abcd abcd");
    CString oneWord;
    oneWord.Format(_T("${ same : %d }"), MeasureAt96(_T("abcd")));
    EXPECT_EQ("abcd\\r\\nabcd\\r\\nabcd", Narrow(Expand(oneWord, &context)));

    // A word wider than the width keeps the character that overflowed and goes on below.
    CString narrow;
    narrow.Format(_T("${word:%d}"), MeasureAt96(_T("abcd")));
    EXPECT_EQ("abcde\\r\\nfgh", Narrow(Expand(narrow, &context)));
}

// A context whose value expands a template that asks for that value again.
class CSelfContext : public CTemplateContext
{
public:
    // Each level has a parser of its own, so the limits tested below must hold across parsers
    // nested through the context. "self" asks for one further value per level, any other name for
    // two.
    virtual CString GetValue(const CString& name)
    {
        calls++;
        CTemplateParser inner(this, FALSE);
        CString out;
        inner.Expand(name == _T("self") ? _T("<${self}>") : _T("${grow}${grow}"), out);
        return out;
    }
    virtual BOOL IsTrue(const CString&) { return TRUE; }
    int calls = 0;
};

TEST(Template, ExpansionEndsAtItsBoundsWithAClearError)
{
    {
        CSelfContext context;
        CTemplateParser parser(&context, FALSE);
        CString out;
        EXPECT_FALSE(parser.Expand(_T("${self}"), out));
        // "self" leads to one call per level, so the number of calls is the depth reached.
        EXPECT_LE(context.calls, (int)MaxExpansionDepth);
        EXPECT_LE(out.GetLength(), (int)MaxExpandedLength);
        EXPECT_NE(-1, parser.GetError().Find(_T("nested levels")));
    }
    {
        // Doubling at every level would give 2^64 characters.
        CSelfContext context;
        CTemplateParser parser(&context, FALSE);
        CString out;
        EXPECT_FALSE(parser.Expand(_T("${grow}"), out));
        EXPECT_LE(out.GetLength(), (int)MaxExpandedLength);
        EXPECT_FALSE(parser.GetError().IsEmpty());
    }
    {
        CTableContext context;
        context.values[_T("big")] = CString(_T('x'), 3 * MaxExpandedLength);
        CTemplateParser parser(&context, FALSE);
        CString out;
        EXPECT_FALSE(parser.Expand(_T("a${big}b"), out));
        // The output is filled exactly to the limit: "a", then as much of the value as fits. The
        // oversized value isn't dropped as a whole, and the closing "b" finds no room.
        EXPECT_EQ(MaxExpandedLength, out.GetLength());
        EXPECT_NE(-1, parser.GetError().Find(_T("characters")));
    }
    {
        // The whole value decides where a wrapped value breaks, even where only its beginning
        // fits: "abcd ab" alone would fit on one line.
        CTableContext context;
        context.values[_T("v")] = _T("abcd abcd");
        // Leaves room for six characters. The value wraps to "abcd", a line end and "abcd", of
        // which the first six characters are "abcd\r\n".
        CString templ(_T('x'), MaxExpandedLength - 6);
        CString variable;
        variable.Format(_T("${v:%d}"), MeasureAt96(_T("abcd ab")));
        CTemplateParser parser(&context, FALSE);
        CString out;
        EXPECT_FALSE(parser.Expand(templ + variable, out));
        EXPECT_EQ("abcd\\r\\n", Narrow(out.Right(6)));
    }
    {
        // Directives nested deeper than the parser takes stay text; the rest expands.
        CString deep;
        for (int i = 0; i < CTemplateParser::MaxNestingDepth + 5; i++)
            deep += _T("<#if online>");
        deep += _T("core");
        CTableContext context;
        CTemplateParser parser(&context, FALSE);
        CString out;
        EXPECT_FALSE(parser.Expand(deep, out));
        // The tags that are accepted produce no output themselves, so the first excess tag, kept
        // as text, stands at the very start.
        EXPECT_EQ(0, out.Find(_T("<#if online>")));
        EXPECT_NE(-1, out.Find(_T("core")));
        EXPECT_NE(-1, parser.GetError().Find(_T("deeper than")));
    }
    {
        // A budget that one expansion spent is not spent for the next.
        CTableContext context;
        // The blocks above ran into the limits, so this fails if anything they used up is still
        // counted.
        CTemplateParser parser(&context, FALSE);
        CString out;
        EXPECT_TRUE(parser.Expand(_T("${user}"), out));
        EXPECT_TRUE(parser.GetError().IsEmpty());
        EXPECT_EQ("Kari", Narrow(out));
    }
}

TEST(Template, ATreeParsedOnceExpandsAgainstEachContext)
{
    CTemplateRootElement root;
    CTemplateParser parser(NULL, TRUE);
    // Parsing needs no context, hence the NULL. Names and conditions are looked up when the tree
    // is expanded.
    ASSERT_TRUE(parser.Parse(_T("<#if online>${user}</#if>"), &root));

    CTableContext on;
    CTableContext off;
    // Without "online" the condition fails and "Ola" must not appear. A result remembered in the
    // tree from the first expansion would show up here.
    off.truths.clear();
    off.values[_T("user")] = _T("Ola");
    CString first, second;
    EXPECT_TRUE(CTemplateParser(&on, TRUE).ExpandParsed(&root, first));
    EXPECT_TRUE(CTemplateParser(&off, TRUE).ExpandParsed(&root, second));
    EXPECT_EQ("Kari", Narrow(first));
    EXPECT_EQ("", Narrow(second));
}
