/*
 * Checks the XML text that element trees produce and who deletes the elements. Trees are built in
 * memory and written out, and the text is compared with an exact expectation. Where escaping or
 * dropped characters matter, the same text also goes through expat, whose callbacks collect what a
 * reader gets back. Ownership is observed by elements that count their own destruction.
 */
#include <gtest/gtest.h>
#include <expat.h>
#include <string>
#include <vector>
#include "messaging/XMLElement.h"

namespace
{

std::wstring Xml(const CXMLElement& element)
{
    // ToXml appends to its argument, so each call starts from an empty text.
    CString text;
    element.ToXml(text, 0);
    return std::wstring((LPCTSTR)text, text.GetLength());
}

// Counts destructions so that a test can see which elements a parent deleted.
class CCountedElement : public CXMLElement
{
public:
    CCountedElement(LPCTSTR name, BOOL owned, int* deaths) : CXMLElement(name, owned), m_deaths(deaths) {}
    // Deleting through a CXMLElement pointer also gets here, because the base destructor is
    // virtual.
    ~CCountedElement() override { (*m_deaths)++; }

private:
    // Belongs to the test and must outlive each element that counts into it.
    int* m_deaths;
};

// Parses a UTF-16 document with expat and records the first element's attribute values and
// all character data, as the server or any conforming reader would see them.
struct ParsedDocument
{
    bool ok = false;
    std::vector<std::wstring> names;
    // Values of the root element only, in document order; names holds every start tag.
    std::vector<std::wstring> values;
    std::wstring text;
};

// The attribute array alternates names and values and ends with a null pointer, hence the step of
// two and the stop at a null name.
void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** atts)
{
    ParsedDocument* doc = (ParsedDocument*)data;
    doc->names.push_back(name);
    // The name was added just before, so a size of 1 means this is the root.
    if (doc->names.size() == 1)
    {
        for (int i = 0; atts[i]; i += 2)
            doc->values.push_back(atts[i + 1]);
    }
}

void XMLCALL OnEnd(void*, const XML_Char*) {}

// expat may deliver one text in several pieces, none of them null-terminated, so each is appended
// by its length.
void XMLCALL OnText(void* data, const XML_Char* s, int len)
{
    ((ParsedDocument*)data)->text.append(s, len);
}

ParsedDocument Parse(const std::wstring& xml)
{
    ParsedDocument doc;
    // The wchar_t units are handed over as raw bytes without a byte order mark, so the encoding
    // has to be named.
    XML_Parser parser = XML_ParserCreate(L"UTF-16LE");
    XML_SetUserData(parser, &doc);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    // The length is in bytes, two for each UTF-16 unit. The final 1 marks the end of the input,
    // without which an unclosed element would not count as an error. The callbacks fill doc during
    // this call.
    doc.ok = XML_Parse(parser, (const char*)xml.data(), (int)(xml.size() * sizeof(wchar_t)), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return doc;
}

} // namespace

TEST(XMLElement, WritesCompactElements)
{
    // FALSE means that a parent must not delete the element, which is needed for one on the stack.
    CXMLElement a(_T("a"), FALSE);
    EXPECT_EQ(L"<a/>", Xml(a));

    a.SetText(_T("x"));
    EXPECT_EQ(L"<a>x</a>", Xml(a));

    CXMLElement b(_T("a"), FALSE);
    b.AddChild(new CXMLElement(_T("b"), TRUE));
    EXPECT_EQ(L"<a><b/></a>", Xml(b));

    CXMLElement c(_T("ph"), FALSE);
    c.AddAttribute(_T("id"), _T("7"));
    c.AddAttribute(_T("ba"), _T("X1"));
    c.SetText(_T("t"));
    // AddTextChild returns the new child, so attributes can still be added after its text and are
    // written inside the start tag. The element's own text comes before its children.
    c.AddTextChild(_T("pl"), _T("1"))->AddAttributeInt(_T("w"), 0);
    EXPECT_EQ(L"<ph id=\"7\" ba=\"X1\">t<pl w=\"0\">1</pl></ph>", Xml(c));

    // Null texts store empty ones; the unnamed constructor leaves the name empty.
    CXMLElement d(FALSE);
    EXPECT_TRUE(d.GetName().IsEmpty());
    d.SetName(_T("d"));
    d.SetText(NULL);
    EXPECT_EQ(L"<d/>", Xml(d));
}

TEST(XMLElement, ToXmlAppendsAndReserves)
{
    CXMLElement a(_T("a"), FALSE);
    a.AddAttribute(_T("k"), _T("v"));
    // The text already there must stay in front. The large second argument leaves no trace in the
    // output.
    CString out(_T("<x>"));
    a.ToXml(out, 100000);
    EXPECT_STREQ(_T("<x><a k=\"v\"/>"), (LPCTSTR)out);
    EXPECT_STREQ(_T("<a k=\"v\"/>"), (LPCTSTR)a.GetXml());
}

TEST(XMLElement, EscapesAttributesAndText)
{
    // In an attribute the double quote and the line feed become references, in text both stay as
    // they are. The apostrophe is left alone in both, since values are delimited by double quotes.
    const wchar_t* hostile = L"<b>&\"\n'";
    CXMLElement a(_T("a"), FALSE);
    a.AddAttribute(_T("v"), hostile);
    a.SetText(hostile);
    EXPECT_EQ(L"<a v=\"&lt;b&gt;&amp;&quot;&#xA;'\">&lt;b&gt;&amp;&quot;\n'</a>", Xml(a));

    // Names are never escaped; entities already in a value are escaped again.
    CXMLElement b(_T("n&m"), FALSE);
    b.AddAttribute(_T("v"), _T("&amp;"));
    EXPECT_EQ(L"<n&m v=\"&amp;amp;\"/>", Xml(b));
}

TEST(XMLElement, CDataTextOnlyAtTheFirstCharacter)
{
    CXMLElement a(_T("a"), FALSE);
    // Text that begins with the CDATA marker is written as given, so the caller must supply the
    // closing "]]>" too. One blank in front makes it ordinary text that is escaped.
    a.SetText(_T("<![CDATA[<x>]]>"));
    EXPECT_EQ(L"<a><![CDATA[<x>]]></a>", Xml(a));
    a.SetText(_T(" <![CDATA[<x>]]>"));
    EXPECT_EQ(L"<a> &lt;![CDATA[&lt;x&gt;]]&gt;</a>", Xml(a));
}

TEST(XMLElement, WhiteSpaceInAttributesSurvivesNormalisation)
{
    CXMLElement a(_T("a"), FALSE);
    // A parser turns a literal tab, CR or LF in an attribute into a space, so these are written as
    // references. Blanks need none.
    a.AddAttribute(_T("v"), _T("1\t2\r3\n4  5"));
    a.SetText(_T("1\t2\n3"));
    EXPECT_EQ(L"<a v=\"1&#x09;2&#x0D;3&#xA;4  5\">1\t2\n3</a>", Xml(a));

    ParsedDocument doc = Parse(Xml(a));
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(1u, doc.values.size());
    EXPECT_EQ(L"1\t2\r3\n4  5", doc.values[0]);
    EXPECT_EQ(L"1\t2\n3", doc.text);
}

TEST(XMLElement, DropsCharactersXmlCannotCarry)
{
    // The literals are split after a hex escape where a hex digit follows: "\x01b" in one piece
    // would be the single character 0x1B.
    struct Case
    {
        const wchar_t* input;
        const wchar_t* written;
    } cases[] = {
        {L"a\x01" L"b\x1F" L"c\x0B" L"d\x0C" L"e", L"abcde"},
        {L"x\xD800" L"y", L"xy"},                    // high surrogate without its pair
        {L"x\xDC00" L"y", L"xy"},                    // low surrogate alone
        {L"\xDC00\xD800", L""},                      // reversed pair
        {L"x\xD800", L"x"},                          // high surrogate at the end
        {L"\xFFFE" L"a\xFFFF", L"a"},
        {L"\xD83D\xDE00 \x00E6\x0142\xFFFD", L"\xD83D\xDE00 \x00E6\x0142\xFFFD"},  // kept
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        CXMLElement a(_T("a"), FALSE);
        a.AddAttribute(_T("v"), c.input);
        a.SetText(c.input);
        // An input of only dropped characters still makes a (then empty) attribute and text.
        std::wstring expected = std::wstring(L"<a v=\"") + c.written + L"\">" + c.written + L"</a>";
        std::wstring actual = Xml(a);
        EXPECT_EQ(expected, actual);

        // A control character or lone surrogate left in the text would make expat refuse the
        // document.
        ParsedDocument doc = Parse(actual);
        ASSERT_TRUE(doc.ok);
        EXPECT_EQ(c.written, doc.values.at(0));
        EXPECT_EQ(c.written, doc.text);
    }

    CXMLElement cdata(_T("a"), FALSE);
    // The section's markup is left unescaped, but forbidden characters are dropped inside it as
    // well.
    cdata.SetText(L"<![CDATA[x\x01y]]>");
    EXPECT_EQ(L"<a><![CDATA[xy]]></a>", Xml(cdata));
}

TEST(XMLElement, EveryCharacterReadsBackAsWritten)
{
    // Each of the BMP characters XML can carry, as attribute and text, through expat.
    std::wstring all;
    for (unsigned c = 1; c < 0xFFFE; c++)
    {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        if (c < 0x20 && c != 9 && c != 10 && c != 13)
            continue;
        all += (wchar_t)c;
    }
    // The first and last characters beyond the BMP, U+10000 and U+10FFFF, each as a surrogate
    // pair.
    all += L"\xD800\xDC00\xDBFF\xDFFF";
    CXMLElement a(_T("a"), FALSE);
    a.AddAttribute(_T("v"), all.c_str());
    a.SetText(all.c_str());
    ParsedDocument doc = Parse(Xml(a));
    ASSERT_TRUE(doc.ok);
    EXPECT_TRUE(doc.values.at(0) == all);
    std::wstring textExpected = all;
    // The one CR is followed by a blank and not by LF, so folding replaces a character and keeps
    // the length.
    textExpected[textExpected.find(L'\r')] = L'\n';  // the parser folds CR in text into LF
    EXPECT_TRUE(doc.text == textExpected);
}

TEST(XMLElement, AttributeValueForms)
{
    CXMLElement a(_T("a"), FALSE);
    // An empty or null value writes no attribute at all, whereas the number 0 does. What counts is
    // the value passed in: one that only becomes empty by dropping characters is still written.
    a.AddAttribute(_T("empty"), _T(""));
    a.AddAttribute(_T("null"), NULL);
    a.AddAttributeInt(_T("zero"), 0);
    // Written as a difference because 2147483648 does not fit an int; the 64-bit minimum below is
    // formed the same way.
    a.AddAttributeInt(_T("neg"), -2147483647 - 1);
    a.AddAttributeInt64(_T("big"), 9223372036854775807LL);
    a.AddAttributeInt64(_T("small"), -9223372036854775807LL - 1);
    EXPECT_EQ(L"<a zero=\"0\" neg=\"-2147483648\" big=\"9223372036854775807\" small=\"-9223372036854775808\"/>", Xml(a));

    // A value moved in is written as a copied one would be, and leaves its source empty.
    CXMLElement moved(_T("m"), FALSE);
    CString none, value(_T("x<\"y\"&\n"));
    moved.TakeAttribute(_T("none"), none);
    moved.TakeAttribute(_T("v"), value);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(L"<m v=\"x&lt;&quot;y&quot;&amp;&#xA;\"/>", Xml(moved));

    // Six decimals are kept and trailing zeros go, with the point if nothing follows it: 12.000001
    // stays whole, 0.0000001 becomes "0" and 3.0 becomes "3".
    struct Case
    {
        double value;
        const wchar_t* text;
    } doubles[] = {
        {2.5, L"2.5"}, {3.0, L"3"}, {0.0, L"0"}, {100.0, L"100"}, {0.0000001, L"0"},
        {-1.25, L"-1.25"}, {12.000001, L"12.000001"}, {1234567.125, L"1234567.125"}, {10.10, L"10.1"},
    };
    for (const Case& c : doubles)
    {
        CXMLElement d(_T("d"), FALSE);
        d.AddAttributeDouble(_T("w"), c.value);
        EXPECT_EQ(std::wstring(L"<d w=\"") + c.text + L"\"/>", Xml(d)) << c.value;
    }
}

TEST(XMLElement, ChildrenAndOwnership)
{
    int deaths = 0;
    CCountedElement* kept = new CCountedElement(_T("kept"), FALSE, &deaths);
    CCountedElement* unnamed = new CCountedElement(_T(""), TRUE, &deaths);
    CXMLElement* orphan = NULL;
    {
        CXMLElement root(_T("root"), FALSE);
        CCountedElement* owned = new CCountedElement(_T("owned"), TRUE, &deaths);
        // Goes when its parent goes, so deleting owned raises the count by two.
        owned->AddChild(new CCountedElement(_T("grandchild"), TRUE, &deaths));
        root.AddChild(owned);
        root.AddChild(kept);
        // An element without a name is not taken in, so it remains the caller's to delete although
        // it is marked as owned.
        root.AddChild(unnamed);
        root.AddChild(NULL);
        // The child is returned even though its empty name kept it out of the tree; the caller has
        // to delete it.
        orphan = root.AddTextChild(_T(""), _T("t"));
        CXMLElement* text = root.AddTextChild(_T("c"), _T("t"));
        EXPECT_TRUE(text->IsOwnedByParent());
        EXPECT_TRUE(orphan->IsOwnedByParent());
        // Owned, kept and c; the null and the two nameless ones are not counted.
        EXPECT_EQ(3, root.GetChildCount());
        EXPECT_EQ(L"<root><owned><grandchild/></owned><kept/><c>t</c></root>", Xml(root));
    }
    EXPECT_EQ(2, deaths);  // owned and its grandchild; kept and the unnamed one were not in the tree's care
    // Still usable after root is gone, because it was added with FALSE.
    EXPECT_EQ(L"<kept/>", Xml(*kept));
    delete kept;
    delete unnamed;
    delete orphan;
    // Kept and unnamed add two. The orphan is a plain CXMLElement and does not count.
    EXPECT_EQ(4, deaths);
}
