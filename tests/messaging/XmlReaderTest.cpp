/*
 * Feeds short XML texts to the character stream, the tokenizer and the reader, and checks the
 * tokens, events, decoded strings and exceptions that come out. Most tests open a text, move to
 * its first start tag and then let one call consume the element: ReadAttributes, ReadElementText,
 * ReadElement or SkipElement. ReadElement passes attributes and children to a handler, which may
 * read a child through the same reader and so recurse. Outcome turns a thrown exception into a
 * string, so that good and bad input can be compared in the same tables.
 */
#include <gtest/gtest.h>
#include "messaging/XmlReader.h"
#include "messaging/XmlTokenizer.h"
#include <string>
#include <vector>

namespace
{

// Opens text and moves to the first start tag.
void OpenAtFirstElement(CXmlReader& reader, LPCTSTR text)
{
    reader.Open(text);
    int event;
    // The assertion also ends the loop, because a fatal failure returns from this function.
    // Without it a text with no start tag would go on to another Next after the end of input,
    // which throws.
    while ((event = reader.Next()) != CXmlReader::EventStartTag)
        ASSERT_NE(CXmlReader::EventEndOfInput, event);
}

// Exceptions pass through to the caller, so tests with malformed text wrap this call in Outcome.
CString ElementText(LPCTSTR text)
{
    CXmlReader reader;
    OpenAtFirstElement(reader, text);
    return reader.ReadElementText();
}

// What a reading ended in: "" when it ended normally, else the exception's class and text.
template <typename F>
std::wstring Outcome(F f)
{
    // CParseException and CIOException are both caught here through their base class. An exception
    // of another type is not turned into text and fails the test.
    try
    {
        f();
        return L"";
    }
    catch (CVKOException* e)
    {
        // The class name and the text are copied into the string before Delete, since the
        // exception object is gone afterwards. CString widens the class name, which MFC keeps as a
        // narrow string.
        std::wstring what = std::wstring((LPCTSTR)CString(e->GetRuntimeClass()->m_lpszClassName)) + L": " + (LPCTSTR)e->GetText();
        e->Delete();
        return what;
    }
}

// Records what ReadElement hands to it; reads every child recursively.
class CRecordingHandler : public CParseHandler
{
public:
    CRecordingHandler() : attributeCalls(0) {}

    // One handler serves the whole tree, so the call count adds up over all elements read with it,
    // while the values are those of the element whose attributes came last.
    virtual void OnAttributes(CXmlAttributes& attributes, void*)
    {
        attributeCalls++;
        last = attributes.GetValue(_T("v"));
        lastA = attributes.GetValue(_T("a"));
        hasB = attributes.Has(_T("b"));
    }
    // TRUE means that the child has been read up to its end; FALSE leaves it to ReadElement to
    // skip. The declaration must be refused, because it has no end tag and reading it as an
    // element would take in what follows it.
    virtual BOOL OnElement(const CString& name, CXmlReader* reader, void* object)
    {
        if (name == _T("?xml"))
            return FALSE;
        // The name is stored before the descent, so the list is flat and in document order: a
        // parent comes before its children.
        children.push_back(std::wstring((LPCTSTR)name));
        reader->ReadElement(this, object);
        return TRUE;
    }

    int attributeCalls;
    CString last;
    CString lastA;
    BOOL hasB = FALSE;
    std::vector<std::wstring> children;
};

std::wstring ReadTree(LPCTSTR text)
{
    return Outcome([&] {
        CXmlReader reader;
        reader.Open(text);
        CRecordingHandler handler;
        // No start tag has been read yet, so the document itself is treated as the outermost
        // element and its top-level elements arrive as children. The end of input is a normal end
        // at this level, which is why an empty text gives "".
        reader.ReadElement(&handler, NULL);
    });
}

}

TEST(XmlReader, EntitiesEndTextRunsButElementTextJoinsThem)
{
    // The tokenizer starts a new text run at the entity, so the decoded "<" opens the second run.
    // The bare "<" at the end of the input is markup and closes that run.
    CXmlStringStream stream(_T("a&lt;b<"));
    CXmlCharRefTokenizer tokenizer(&stream);
    EXPECT_EQ(CXmlTokenizer::TokenText, tokenizer.NextToken());
    EXPECT_STREQ(L"a", tokenizer.GetText());
    EXPECT_EQ(CXmlTokenizer::TokenText, tokenizer.NextToken());
    EXPECT_STREQ(L"<b", tokenizer.GetText());

    EXPECT_STREQ(L"a<b", ElementText(_T("<e>a&lt;b</e>")));
    EXPECT_STREQ(L"<>&'\" x", ElementText(_T("<e>&lt;&gt;&amp;&apos;&quot; x</e>")));
}

TEST(XmlReader, CharacterReferencesDecodeByTheStandardRules)
{
    // Leading zeros do not count towards a limit, however many there are. A code point above
    // 0xFFFF becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper ten bits, 0x3D,
    // give 0xD83D and whose lower ten, 0x200, give 0xDE00.
    struct Case { LPCTSTR text; LPCWSTR expected; } cases[] = {
        { _T("<e>&#x41;</e>"), L"A" },
        { _T("<e>&#65;</e>"), L"A" },
        { _T("<e>&#x0000000000000000000000000000000000041;</e>"), L"A" },
        { _T("<e>&#0000000000000000000000000000000000065;</e>"), L"A" },
        { _T("<e>&#xe9;&#233;</e>"), L"\x00e9\x00e9" },
        { _T("<e>&#x20AC;</e>"), L"\x20ac" },
        { _T("<e>&#x1F600;</e>"), L"\xd83d\xde00" },
        { _T("<e>&#x10FFFF;</e>"), L"\xdbff\xdfff" },
        { _T("<e>&#9;&#xA;&#13;</e>"), L"\t\n\r" },
        // Names that are not references stay in the text, with a ";" after them.
        { _T("<e>&nbsp;</e>"), L"&nbsp;" },
        { _T("<e>AT&T x</e>"), L"AT&T; x" },
    };
    for (const Case& c : cases)
    {
        // An exception becomes a failure of its own row, and the remaining rows still run.
        std::wstring outcome = Outcome([&] { EXPECT_STREQ(c.expected, ElementText(c.text)) << c.text; });
        EXPECT_EQ(L"", outcome) << c.text;
    }
}

TEST(XmlReader, IllegalCharacterReferencesAreParseErrors)
{
    // The rows cover zero, control characters, surrogates, the two noncharacters 0xFFFE and
    // 0xFFFF, values above 0x10FFFF, and bad syntax such as no digits, a capital X or no
    // semicolon. 4294967361 is 2 to the 32nd plus 65, so a 32-bit sum that wrapped would pass it
    // off as "A".
    LPCTSTR references[] = {
        _T("&#0;"), _T("&#x0;"), _T("&#x00000;"), _T("&#1;"), _T("&#x1F;"), _T("&#xD800;"), _T("&#xDFFF;"),
        _T("&#xFFFE;"), _T("&#xFFFF;"), _T("&#x110000;"), _T("&#1114112;"), _T("&#4294967361;"),
        _T("&#99999999999999999999999999999999999999999;"), _T("&#xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF41;"),
        _T("&#;"), _T("&#x;"), _T("&#X41;"), _T("&#12a;"), _T("&#xG1;"), _T("&#0x41;"), _T("&#65 "), _T("&#65"),
    };
    for (LPCTSTR reference : references)
    {
        CString inText;
        inText.Format(_T("<e>x%sy</e>"), reference);
        EXPECT_EQ(L"CParseException: Invalid token occured while parsing element e",
                  Outcome([&] { ElementText(inText); })) << reference;

        // The same reference must fail inside a quoted value too. The message can name e because
        // the start tag's name is read before its attributes.
        CString inAttribute;
        inAttribute.Format(_T("<e v=\"%s\"/>"), reference);
        EXPECT_EQ(L"CParseException: Invalid token occured while parsing element e",
                  Outcome([&] {
                      CXmlReader reader;
                      OpenAtFirstElement(reader, inAttribute);
                      CRecordingHandler handler;
                      reader.ReadElement(&handler, NULL);
                  })) << reference;
    }
}

TEST(XmlReader, AttributesDecodeEntitiesAndEscapedLineFeeds)
{
    CXmlReader reader;
    // "&amp;#xA;" is decoded twice: first to "&#xA;", then to a line feed. It therefore gives the
    // same result as the plain "&#xA;" after it.
    OpenAtFirstElement(reader, _T("<e V=\"a&amp;#xA;b&#xA;c&lt;\" a='x &quot;y&quot;' b u=plain&amp; w = 'q'/>"));
    CXmlAttributes attributes;
    // ReadAttributes reads on to the event that follows the attributes and returns it; for "/>"
    // that is the end tag.
    EXPECT_EQ(CXmlReader::EventEndTag, reader.ReadAttributes(attributes));
    EXPECT_STREQ(L"a\nb\nc<", attributes.GetValue(_T("v")));
    EXPECT_STREQ(L"a\nb\nc<", attributes.GetString(_T("V")));
    EXPECT_STREQ(L"x \"y\"", attributes.GetValue(_T("a")));
    // b has no value and reads as "", just like a missing name, so Has is needed to tell the two
    // apart.
    EXPECT_TRUE(attributes.Has(_T("b")));
    EXPECT_STREQ(L"", attributes.GetValue(_T("b")));
    EXPECT_STREQ(L"plain&amp;", attributes.GetValue(_T("u")));   // unquoted: taken as written
    EXPECT_STREQ(L"q", attributes.GetValue(_T("w")));
    EXPECT_FALSE(attributes.Has(_T("missing")));
    EXPECT_STREQ(L"", attributes.GetValue(_T("missing")));
}

// Found by the fuzz program, which reads the same text with expat.
TEST(XmlReader, LineEndsAndWhiteSpaceInValuesAreReadAsXmlReadsThem)
{
    // A carriage return with its line feed becomes one line feed, and so does a carriage return
    // alone. In the third row "\r\r\n" gives two: one for the lone return and one for the pair.
    struct Case { LPCTSTR text; LPCWSTR expected; } texts[] = {
        { _T("<e>a\r\nb</e>"), L"a\nb" },
        { _T("<e>\r\n  </e>"), L"\n  " },
        { _T("<e>a\rb\r\r\nc\n\r</e>"), L"a\nb\n\nc\n\n" },
        { _T("<e>&#13;&#xD;\r</e>"), L"\r\r\n" },     // a reference keeps its carriage return
    };
    for (const Case& c : texts)
        EXPECT_STREQ(c.expected, ElementText(c.text)) << c.text;

    CXmlStringStream stream(_T("<e><![CDATA[a\r\nb\rc]]></e>"));
    CXmlCharRefTokenizer tokenizer(&stream);
    EXPECT_EQ(CXmlTokenizer::TokenStartTag, tokenizer.NextToken());
    EXPECT_EQ(CXmlTokenizer::TokenCDataOpen, tokenizer.NextToken());
    EXPECT_EQ(CXmlTokenizer::TokenChunk, tokenizer.NextToken());
    EXPECT_STREQ(L"a\nb\nc", tokenizer.GetText());

    // Literal white space in a value is a space; references keep tabs and line ends.
    CXmlReader reader;
    // In v the pair "\r\n" gives one space, not two, because line ends are joined before white
    // space is replaced.
    OpenAtFirstElement(reader, _T("<e v=\"a\tb\nc\r\nd\re\" w='&#9;&#xA;&#xD;' ic=\"QUJD\tREVG\"/>"));
    CXmlAttributes attributes;
    EXPECT_EQ(CXmlReader::EventEndTag, reader.ReadAttributes(attributes));
    EXPECT_STREQ(L"a b c d e", attributes.GetValue(_T("v")));
    EXPECT_STREQ(L"\t\n\r", attributes.GetValue(_T("w")));
    EXPECT_STREQ(L"QUJD REVG", attributes.GetValue(_T("ic")));
}

TEST(XmlReader, NamesBeyondEightBitsAreNeverTheDeclaration)
{
    // Such a letter used to become "?", and "<\x0168xml>" then read as "<?xml".
    CXmlReader reader;
    reader.Open(_T("<\x0168xml a='1'><c/></\x0168xml>"));
    CRecordingHandler handler;
    reader.ReadElement(&handler, NULL);
    ASSERT_EQ(2u, handler.children.size());
    // The letter arrives as the single character 0x1A, which is not "?", so the handler reads the
    // element as an ordinary one and reaches its child c.
    EXPECT_EQ(L"\x1Axml", handler.children[0]);
    EXPECT_EQ(L"c", handler.children[1]);
}

TEST(XmlReader, UnquotedValueStopsAtWhiteSpace)
{
    CXmlReader reader;
    // The space ends the value "one", so "two" is taken as a further attribute without a value.
    OpenAtFirstElement(reader, _T("<e a=one two b=three>t</e>"));
    CXmlAttributes attributes;
    // The event after the start tag is the text "t", which ReadAttributes has already read. It
    // must be taken from GetValue, as another Next would move past it.
    EXPECT_EQ(CXmlReader::EventText, reader.ReadAttributes(attributes));
    EXPECT_STREQ(L"one", attributes.GetValue(_T("a")));
    EXPECT_TRUE(attributes.Has(_T("two")));
    EXPECT_STREQ(L"", attributes.GetValue(_T("two")));
    EXPECT_STREQ(L"three", attributes.GetValue(_T("b")));
    EXPECT_STREQ(L"t", reader.GetValue());
}

TEST(XmlReader, AttributeNumbersAndFlags)
{
    // Names are found without regard to case. Numbers are read from the leading digits, so "12abc"
    // gives 12, and both "abc" and a missing name give 0; a caller that must tell these apart has
    // to look at the string or use Has.
    CXmlAttributes attributes;
    attributes.Set(_T("N"), _T("-42"));
    attributes.Set(_T("junk"), _T("12abc"));
    attributes.Set(_T("word"), _T("abc"));
    EXPECT_EQ(-42, attributes.GetInt(_T("n")));
    EXPECT_EQ(-42LL, attributes.GetInt64(_T("N")));
    EXPECT_EQ(12, attributes.GetInt(_T("junk")));
    EXPECT_EQ(0, attributes.GetInt(_T("word")));
    EXPECT_EQ(0, attributes.GetInt(_T("missing")));

    // Only "1" and "true" in any case count as set. Other numbers do not, and white space is not
    // trimmed, so " 1" is FALSE.
    struct Case { LPCTSTR value; BOOL expected; } flags[] = {
        { _T("1"), TRUE }, { _T("true"), TRUE }, { _T("TRUE"), TRUE }, { _T("tRuE"), TRUE },
        { _T("yes"), FALSE }, { _T("0"), FALSE }, { _T("2"), FALSE }, { _T(""), FALSE }, { _T(" 1"), FALSE },
    };
    for (const Case& c : flags)
    {
        // Setting f again replaces its value, so each row sees its own and not the one before.
        attributes.Set(_T("f"), c.value);
        EXPECT_EQ(c.expected, attributes.GetBool(_T("F"))) << c.value;
    }
    EXPECT_FALSE(attributes.GetBool(_T("absent")));
    attributes.Init();
    EXPECT_EQ(0, (int)attributes.GetCount());
}

TEST(XmlReader, EmptyElementGivesAttributesAndNoChildren)
{
    CXmlReader reader;
    OpenAtFirstElement(reader, _T("<e v=\"1\"/>"));
    CRecordingHandler handler;
    reader.ReadElement(&handler, NULL);
    EXPECT_EQ(1, handler.attributeCalls);
    EXPECT_STREQ(L"1", handler.last);
    EXPECT_TRUE(handler.children.empty());
    // ReadElement has consumed the end of the empty element as well, which leaves nothing but the
    // end of input.
    EXPECT_EQ(CXmlReader::EventEndOfInput, reader.Next());
}

TEST(XmlReader, ReadElementWalksChildrenAndSkipsUnclaimedOnes)
{
    // Claims only "keep"; everything else is skipped with its subtree.
    class CKeepHandler : public CParseHandler
    {
    public:
        virtual BOOL OnElement(const CString& name, CXmlReader* reader, void*)
        {
            if (name.CompareNoCase(_T("keep")) != 0)
                return FALSE;
            // ReadElementText reads through the end tag, as returning TRUE requires.
            texts.push_back((LPCTSTR)reader->ReadElementText());
            return TRUE;
        }
        std::vector<std::wstring> texts;
    };
    CXmlReader reader;
    // The inner skip has the same name as the outer one, so skipping must count levels: stopping
    // at the first "</skip>" would let the next "no" be collected. The "<keep>" in the CDATA
    // section is content, not a tag, and "</root>" closes "<Root>" in spite of its case.
    OpenAtFirstElement(reader, _T("<?xml version=\"1.0\"?><Root a='1'><!-- c --><skip><skip><keep>no</keep></skip>")
                               _T("<keep>no</keep></skip><KEEP>one</KEEP><![CDATA[<keep>]]><x/><keep>two</keep></root><after/>"));
    EXPECT_STREQ(L"?xml", reader.GetName());
    reader.SkipElement();   // the declaration has no end: nothing is skipped
    while (reader.Next() != CXmlReader::EventStartTag) {}
    EXPECT_TRUE(reader.IsElement(_T("ROOT")));
    CKeepHandler handler;
    reader.ReadElement(&handler, NULL);
    ASSERT_EQ(2u, handler.texts.size());
    EXPECT_EQ(L"one", handler.texts[0]);
    EXPECT_EQ(L"two", handler.texts[1]);
    // ReadElement stops right behind its own end tag, so the sibling that follows is still there
    // to be read.
    EXPECT_EQ(CXmlReader::EventStartTag, reader.Next());
    EXPECT_STREQ(L"after", reader.GetName());
}

TEST(XmlReader, LongNamesAreCutTo127Characters)
{
    // Element and attribute names are both cut, without an error. Two names that differ only after
    // the 127th character therefore read as the same name.
    std::wstring name(200, L'n');
    std::wstring doc = L"<" + name + L" " + name + L"='v'>t</" + name + L">";
    CXmlReader reader;
    OpenAtFirstElement(reader, doc.c_str());
    EXPECT_EQ(127, reader.GetName().GetLength());
    CXmlAttributes attributes;
    reader.ReadAttributes(attributes);
    EXPECT_STREQ(L"v", attributes.GetValue(std::wstring(127, L'n').c_str()));
}

TEST(XmlReader, LongTextAndValuesArriveWhole)
{
    // Both lengths are well above the 16383 characters that the tokenizer hands out at a time for
    // a comment, yet the reader must return each in one piece.
    std::wstring text(50000, L'x');
    std::wstring value(40000, L'v');
    std::wstring doc = L"<e a=\"" + value + L"\">" + text + L"</e>";
    CXmlReader reader;
    OpenAtFirstElement(reader, doc.c_str());
    CXmlAttributes attributes;
    EXPECT_EQ(CXmlReader::EventText, reader.ReadAttributes(attributes));
    EXPECT_EQ((int)value.size(), attributes.GetValue(_T("a")).GetLength());
    EXPECT_EQ((int)text.size(), reader.GetValue().GetLength());
}

TEST(XmlReader, CommentsAndCDataArriveInChunks)
{
    // The closing mark is the last "-->", so of three dashes the first belongs to the comment;
    // likewise "]]]>" leaves one "]" in the CDATA text. The second chunk holds the remaining 3617
    // letters and that dash, 3618 characters in all.
    std::wstring doc = L"<!--" + std::wstring(20000, L'c') + L"---><![CDATA[a]]]>";
    CXmlStringStream stream(doc.c_str());
    CXmlCharRefTokenizer tokenizer(&stream);
    EXPECT_EQ(CXmlTokenizer::TokenCommentOpen, tokenizer.NextToken());
    EXPECT_EQ(CXmlTokenizer::TokenChunk, tokenizer.NextToken());
    EXPECT_EQ(16383, tokenizer.GetTextLength());
    // A full chunk does not mean the end of the comment: a caller has to go on until IsLastChunk
    // is true.
    EXPECT_FALSE(tokenizer.IsLastChunk());
    EXPECT_EQ(CXmlTokenizer::TokenChunk, tokenizer.NextToken());
    EXPECT_EQ(20000 - 16383 + 1, tokenizer.GetTextLength());   // the third "-" is content
    EXPECT_EQ(L'-', tokenizer.GetText()[tokenizer.GetTextLength() - 1]);
    EXPECT_TRUE(tokenizer.IsLastChunk());
    EXPECT_EQ(CXmlTokenizer::TokenCommentClose, tokenizer.NextToken());
    EXPECT_EQ(CXmlTokenizer::TokenCDataOpen, tokenizer.NextToken());
    EXPECT_EQ(CXmlTokenizer::TokenChunk, tokenizer.NextToken());
    EXPECT_STREQ(L"a]", tokenizer.GetText());
    EXPECT_EQ(CXmlTokenizer::TokenCDataClose, tokenizer.NextToken());
    EXPECT_EQ(CXmlTokenizer::TokenEnd, tokenizer.NextToken());

    CXmlReader reader;
    // The ">" within quotes must not end the declaration. Its content begins right after the
    // keyword, so the leading space is kept.
    reader.Open(_T("<!ENTITY x \"a>b\"><e/>"));
    EXPECT_EQ(CXmlReader::EventOther, reader.Next());
    EXPECT_EQ(CXmlReader::EventContent, reader.Next());
    EXPECT_STREQ(L" x \"a>b\"", reader.GetValue());
    EXPECT_EQ(CXmlReader::EventOther, reader.Next());
    EXPECT_EQ(CXmlReader::EventStartTag, reader.Next());
}

TEST(XmlReader, ReadingPastTheEndThrowsIOException)
{
    CXmlStringStream stream(_T("a"));
    EXPECT_EQ(L'a', stream.ReadChar());
    // The first read at the end returns 0 as a mark, and the next one throws. The reader follows
    // the same pattern below, with EventEndOfInput once and then the exception, so a loop must
    // stop at the first sign.
    EXPECT_EQ(0, stream.ReadChar());
    EXPECT_EQ(L"CIOException: Reading past EOF", Outcome([&] { stream.ReadChar(); }));

    // ReadElementText does not turn a missing end tag into a parse error, as ReadElement and
    // SkipElement do; callers get a CIOException.
    EXPECT_EQ(L"CIOException: Reading past EOF", Outcome([] { ElementText(_T("<e>text")); }));

    CXmlReader reader;
    reader.Open(_T("<e/>"));
    EXPECT_EQ(CXmlReader::EventStartTag, reader.Next());
    EXPECT_EQ(CXmlReader::EventEndTag, reader.Next());
    EXPECT_EQ(CXmlReader::EventEndOfInput, reader.Next());
    EXPECT_EQ(L"CIOException: Reading past EOF", Outcome([&] { reader.Next(); }));
}

TEST(XmlReader, SkippingToTheEndIsAParseError)
{
    // c is complete, so the message names b, the element where the skip began. The line feed is
    // part of the text.
    EXPECT_EQ(L"CParseException: Reached end of file while skipping element b\n", Outcome([] {
        CXmlReader reader;
        OpenAtFirstElement(reader, _T("<b><c></c>"));
        reader.SkipElement();
    }));
}

TEST(XmlReader, DeepNestingIsRefusedNotOverflowed)
{
    // Each level costs a ReadElement call and a handler call on the stack, so without the limit
    // this depth could exhaust it.
    const int depth = 100000;
    std::wstring doc;
    for (int i = 0; i < depth; i++)
        doc += L"<a>";
    for (int i = 0; i < depth; i++)
        doc += L"</a>";
    EXPECT_EQ(L"CParseException: Elements nested too deeply while parsing element a", ReadTree(doc.c_str()));

    // Skipping needs no stack.
    EXPECT_EQ(L"", Outcome([&] {
        CXmlReader reader;
        OpenAtFirstElement(reader, doc.c_str());
        reader.SkipElement();
        // The skip must pair all 100000 end tags and stop exactly behind the last one.
        EXPECT_EQ(CXmlReader::EventEndOfInput, reader.Next());
    }));

    std::wstring allowed;
    // The reading of the document itself is one of the nested calls.
    for (int i = 0; i < CXmlReader::MaxNestingDepth - 1; i++)
        allowed += L"<a>";
    for (int i = 0; i < CXmlReader::MaxNestingDepth - 1; i++)
        allowed += L"</a>";
    // Together with the call for the document this reaches MaxNestingDepth exactly, which must
    // still be accepted.
    EXPECT_EQ(L"", ReadTree(allowed.c_str()));
}

TEST(XmlReader, MalformedAndTruncatedInputRaisesParseErrors)
{
    const std::wstring invalid = L"CParseException: Invalid token occured while parsing element ";
    const std::wstring truncated = L"CParseException: Reached end of file while parsing element ";
    // An error names the innermost open element: in "<r><a></r>" the "</r>" does not close a, so a
    // is still open when the input ends. A lone "&" at the end is plain text and the input is
    // merely truncated, but "&#" has begun a reference and is invalid. The last row shows that raw
    // control characters and surrogates pass in text, although references to them are refused.
    struct Case { LPCTSTR text; std::wstring expected; } cases[] = {
        { _T("<r><a>x</a></r>"), L"" },
        { _T("<r/>"), L"" },
        { _T(""), L"" },
        { _T("<r>"), truncated + L"r" },
        { _T("<r><a>"), truncated + L"a" },
        { _T("<r><a></r>"), truncated + L"a" },
        { _T("<r a='1"), invalid },
        { _T("<r a=\"1"), invalid },
        { _T("<r a"), truncated + L"r" },
        { _T("<r a="), truncated + L"r" },
        { _T("<r><"), invalid + L"r" },
        { _T("<r></"), invalid + L"r" },
        { _T("<r></r"), invalid + L"r" },
        { _T("<r></r x>"), invalid + L"r" },
        { _T("<r><a/ ></r>"), invalid + L"a" },
        { _T("<r><a<b/></r>"), invalid + L"r" },
        { _T("<r><></r>"), invalid + L"r" },
        { _T("<r></></r>"), invalid + L"r" },
        { _T("<r>< a/></r>"), invalid + L"r" },
        { _T("<r b<='1'/>"), invalid },
        { _T("<r =\"1\"/>"), invalid },
        { _T("<r>&#xD800;</r>"), invalid + L"r" },
        { _T("<r><!-- never closed"), truncated + L"r" },
        { _T("<r><![CDATA[ never closed"), truncated + L"r" },
        { _T("<r><!ENTITY \">\" "), truncated + L"r" },
        { _T("<r>&"), truncated + L"r" },
        { _T("<r>&#"), invalid + L"r" },
        { _T("<r><<<<<<"), invalid + L"r" },
        { _T("<r>\x0001\x0002\xffff\xd800</r>"), L"" },
    };
    for (const Case& c : cases)
    {
        std::wstring outcome = ReadTree(c.text);
        // Rows with the bare message leave the element name open, so only its beginning is
        // compared; the others must match in full.
        if (c.expected == invalid)
            EXPECT_EQ(0u, outcome.find(invalid)) << c.text << L" -> " << outcome;
        else
            EXPECT_EQ(c.expected, outcome) << c.text;
    }
}

TEST(XmlReader, ArbitraryInputEndsInAnOutcomeNeverACrash)
{
    // Documents made of markup characters in random order, and cuts of a valid one.
    const wchar_t alphabet[] = L"<>/=\"'&#;x0aA9!-[]? \n\x00e9\xd800";
    // The closing null is left out of the count, since a null within a document would end it
    // early.
    const int letters = (int)(sizeof(alphabet) / sizeof(alphabet[0])) - 1;
    // A fixed seed gives the same documents in each run, so a failure can be repeated.
    unsigned int seed = 12345;
    int failures = 0;
    for (int round = 0; round < 3000; round++)
    {
        std::wstring doc = L"<r>";
        // Lengths run from 0 to 59; the first round gives 12345 % 60 = 45.
        int length = (int)(seed % 60);
        for (int i = 0; i < length; i++)
        {
            seed = seed * 1103515245 + 12345;
            // The upper bits choose the letter because the low bits of such a generator repeat
            // after short cycles.
            doc += alphabet[(seed >> 16) % letters];
        }
        // This extra step keeps the rounds going: with a length of 0 the inner loop leaves the
        // seed alone, and each later round would be the same empty case.
        seed = seed * 1103515245 + 12345;
        std::wstring outcome = ReadTree(doc.c_str());
        if (!outcome.empty() && outcome.find(L"CParseException: ") != 0 && outcome.find(L"CIOException: ") != 0)
            failures++;
        // The same text goes through ReadElementText as well, where running past the end gives a
        // CIOException; that counts as an orderly end here.
        outcome = Outcome([&] { ElementText(doc.c_str()); });
        if (!outcome.empty() && outcome.find(L"CParseException: ") != 0 && outcome.find(L"CIOException: ") != 0)
            failures++;
    }
    EXPECT_EQ(0, failures);

    const std::wstring valid = L"<?xml version='1.0'?><r a=\"1&amp;2\" b='&#x41;'><!--c--><c>t&lt;x<![CDATA[d]]></c><d/></r>";
    // Cut 0 is the empty document, and the full text is left for the last check. Unlike the random
    // documents, these cuts may not end in a CIOException.
    for (size_t cut = 0; cut < valid.size(); cut++)
    {
        std::wstring part = valid.substr(0, cut);
        std::wstring outcome = ReadTree(part.c_str());
        EXPECT_TRUE(outcome.empty() || outcome.find(L"CParseException: ") == 0) << part << L" -> " << outcome;
    }
    EXPECT_EQ(L"", ReadTree(valid.c_str()));
}
