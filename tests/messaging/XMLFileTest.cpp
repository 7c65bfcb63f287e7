/*
 * Tests writing XML files, reading them back and replacing files as a whole. A writer collects its
 * output in a temporary file beside the target, and closing it moves that file into place, so the
 * tests look at the target's bytes and at the number of files in the folder. A reader passes file
 * contents or stream blocks to a handler, which here records the callbacks as one string to
 * compare. Each test works in a TempDir of its own, on which the file counts rely.
 */
#include <gtest/gtest.h>
#include <string>
#include "messaging/AtomicFile.h"
#include "messaging/XMLElement.h"
#include "messaging/XMLFileReader.h"
#include "messaging/XMLFileWriter.h"
#include "support/TempDir.h"

namespace
{

// Records every callback as text: [name a=v b=w] for a start tag, [/name] for an end tag,
// text runs merged.
class CRecordingHandler : public CXMLElementHandler
{
public:
    void OnStartElement(void* userData, LPCTSTR name, LPCTSTR* attributes) override
    {
        // The readers here are given only a handler, and the handler gets a null user pointer.
        EXPECT_EQ(NULL, userData);
        log += L"[";
        log += name;
        for (int i = 0; attributes[i]; i += 2)
        {
            log += L" ";
            log += attributes[i];
            log += L"=";
            log += attributes[i + 1];
            // Despite the name, values of every element pile up here for the life of the handler,
            // so the tests' counts are totals.
            lastAttributes.push_back(attributes[i + 1]);
        }
        log += L"]";
        starts++;
    }
    void OnEndElement(void*, LPCTSTR name) override
    {
        log += L"[/";
        log += name;
        log += L"]";
    }
    // The text is taken by its length, not up to a terminator.
    void OnCharacterData(void*, LPCTSTR text, int length) override { log.append(text, length); }

    std::wstring log;
    std::vector<std::wstring> lastAttributes;
    // Clearing the log does not reset this count.
    int starts = 0;
};

std::string ReadBytes(const std::wstring& path)
{
    std::string bytes;
    // A failed read fails the test here, so its empty result cannot pass for an empty file.
    EXPECT_TRUE(ReadFileBytes(path, bytes));
    return bytes;
}

// Each call uses the same file name and a new reader. The handler belongs to the caller and keeps
// what was recorded before a failure.
BOOL ParseBytes(const std::string& bytes, CRecordingHandler& handler, const TempDir& dir)
{
    std::wstring path = dir / L"input.xml";
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    CXMLFileReader reader(&handler);
    return reader.ParseFile(path.c_str());
}

int CountFiles(const std::wstring& folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    int n = 0;
    // A folder that cannot be listed counts as 0 files.
    if (h != INVALID_HANDLE_VALUE)
    {
        do
        {
            // Also skips the "." and ".." entries.
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                n++;
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    return n;
}

} // namespace

TEST(XMLFileWriter, WritesTagsAttributesAndRawText)
{
    TempDir dir;
    std::wstring path = dir / L"out.dat";
    // A step written with fewer values leaves the rest null, so {'e'} has neither name nor value.
    struct Step
    {
        char op;  // s start, a attribute, r raw, e end
        const wchar_t* a;
        const wchar_t* b;
    };
    struct Case
    {
        // A start tag stays open for attributes until text, a child or its end follows: start and
        // end give "<a/>", with text between them the tag is closed first and "<a>x</a>" results.
        // Empty and null attribute values are accepted but write nothing.
        std::vector<Step> steps;
        // The expected file bytes. A surrogate pair becomes one reference: D83D DE00 is 0x10000 +
        // 0x3D * 0x400 + 0x200 = 0x1F600. In attributes characters below 32 or above 127 become
        // references, in raw text only those above 0xFF, so 0xE6 is one byte there.
        const char* bytes;
    } cases[] = {
        {{{'s', L"a"}, {'e'}}, "<a/>"},
        {{{'s', L"a"}, {'s', L"b"}, {'e'}, {'e'}}, "<a><b/></a>"},
        {{{'s', L"a"}, {'r', L"x"}, {'e'}}, "<a>x</a>"},
        {{{'s', L"a"}, {'a', L"k", L""}, {'a', L"n", NULL}, {'e'}}, "<a/>"},
        {{{'s', L"a"}, {'a', L"v", L"\n\t\x00E6"}, {'e'}}, "<a v=\"&#xA;&#x9;&#xE6;\"/>"},
        {{{'s', L"a"}, {'a', L"v", L"\"&<>'\x7F\r"}, {'a', L"w", L"1"}, {'e'}},
         "<a v=\"&quot;&amp;&lt;&gt;'\x7F&#xD;\" w=\"1\"/>"},
        {{{'e'}}, "</>"},
        {{{'s', L"d"}, {'a', L"user", L"u"}, {'r', L"<ecs/>"}, {'s', L"x"}, {'e'}, {'e'}},
         "<d user=\"u\"><ecs/><x/></d>"},
        // Characters XML cannot carry are dropped; raw characters beyond one byte become references.
        {{{'s', L"a"}, {'a', L"v", L"a\x01" L"b\xD800" L"c\xFFFF\x0142\xD83D\xDE00"}, {'r', L"x\x02\x00E6\x0142\xD83D\xDE00\xDC00"}, {'e'}},
         "<a v=\"abc&#x142;&#x1F600;\">x\xE6&#x142;&#x1F600;</a>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        // A new writer for the same path in each case; the file of the case before is replaced.
        CXMLFileWriter writer(path.c_str());
        ASSERT_TRUE(writer.Open());
        for (const Step& s : c.steps)
        {
            switch (s.op)
            {
            case 's': EXPECT_TRUE(writer.StartElement(s.a)); break;
            case 'a': EXPECT_TRUE(writer.WriteAttribute(s.a, s.b)); break;
            case 'r': EXPECT_TRUE(writer.WriteRaw(s.a)); break;
            case 'e': EXPECT_TRUE(writer.EndElement()); break;
            }
        }
        EXPECT_TRUE(writer.Close());
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_EQ(std::string(c.bytes), ReadBytes(path));
    }
    // Only out.dat is left, so no case has left its temporary file behind.
    EXPECT_EQ(1, CountFiles(dir.Path()));
}

// Values and text of every length and mix, many times over so that they cross the writer's
// buffer at every place: the bytes are those of a plain character-by-character escaping.
TEST(XMLFileWriter, LongRunsAndFullBuffersKeepEveryCharacter)
{
    // Works one wchar_t at a time, which is enough because the pieces hold no surrogates. 0x7F is
    // within the range written as it is.
    auto escapeAttribute = [](const std::wstring& v) {
        std::string out;
        for (wchar_t c : v)
        {
            if (c == '"') out += "&quot;";
            else if (c == '&') out += "&amp;";
            else if (c == '<') out += "&lt;";
            else if (c == '>') out += "&gt;";
            else if (c < 32 || c > 127)
            {
                char ref[16];
                snprintf(ref, sizeof(ref), "&#x%X;", (unsigned)c);
                out += ref;
            }
            else out += (char)c;
        }
        return out;
    };
    // Raw text keeps its markup characters; only what does not fit one byte becomes a reference.
    auto escapeText = [](const std::wstring& v) {
        std::string out;
        for (wchar_t c : v)
        {
            if (c > 0xFF)
            {
                char ref[16];
                snprintf(ref, sizeof(ref), "&#x%X;", (unsigned)c);
                out += ref;
            }
            else out += (char)c;
        }
        return out;
    };
    const wchar_t pieces[] = L"plain text 0123456789 \"&<>'\x7F\x80\x00E6\x0142\t\n~ ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Without the terminating null, which must not get into a value.
    const int pieceCount = (int)(sizeof(pieces) / sizeof(pieces[0])) - 1;
    TempDir dir;
    std::wstring path = dir / L"long.dat";
    CXMLFileWriter writer(path.c_str());
    ASSERT_TRUE(writer.Open());
    std::string expected = "<r";
    ASSERT_TRUE(writer.StartElement(L"r"));
    // A fixed seed makes each run write the same data. Unsigned overflow wraps, which the
    // generator relies on.
    unsigned seed = 1;
    for (int i = 0; i < 3000; i++)
    {
        seed = seed * 1103515245 + 12345;
        int start = (seed >> 8) % pieceCount;
        // From 1 to 90 characters. In the first round the seed becomes 1103527590, which gives
        // start 28 and length 9: the value runs from \x80 to the letter B.
        int length = 1 + (seed >> 16) % 90;
        std::wstring value;
        // About a third of the values step by 7 and so mix plain and escaped characters closely;
        // the others step by 1 and keep long plain runs together.
        for (int k = 0; k < length; k++)
            value += pieces[(start + k * ((seed >> 24) % 3 == 0 ? 7 : 1)) % pieceCount];
        std::wstring name = L"a" + std::to_wstring(i);
        ASSERT_TRUE(writer.WriteAttribute(name.c_str(), value.c_str()));
        expected += " " + std::string(name.begin(), name.end()) + "=\"" + escapeAttribute(value) + "\"";
    }
    // The writer puts this out only when the first raw text arrives.
    expected += ">";
    std::wstring text;
    // The extra i / 97 shifts the sequence by one place every 97 characters, so it does not simply
    // repeat.
    for (int i = 0; i < 200000; i++)
        text += pieces[(i * 13 + i / 97) % pieceCount];
    ASSERT_TRUE(writer.WriteRaw(text.c_str()));
    expected += escapeText(text) + "</r>";
    ASSERT_TRUE(writer.EndElement());
    ASSERT_TRUE(writer.Close());
    // Compared as a bool, so that a failure prints the two sizes and not the whole contents.
    EXPECT_TRUE(expected == ReadBytes(path)) << expected.size() << " bytes expected, " << ReadBytes(path).size() << " written";
}

TEST(XMLFileWriter, GuardsAndStack)
{
    TempDir dir;
    CXMLFileWriter writer((dir / L"x.dat").c_str());
    // Before Open each call fails, and the target is not created.
    EXPECT_FALSE(writer.Flush());
    EXPECT_FALSE(writer.Close());
    EXPECT_FALSE(writer.StartElement(L"a"));
    EXPECT_FALSE(writer.WriteRaw(L"a"));
    EXPECT_FALSE(writer.EndElement());
    EXPECT_FALSE(FileExists(dir / L"x.dat"));

    ASSERT_TRUE(writer.Open());
    EXPECT_TRUE(writer.StartElement(L"a"));
    EXPECT_TRUE(writer.WriteRaw(L"t"));
    EXPECT_FALSE(writer.WriteAttribute(L"late", L"v"));  // would land in the text
    EXPECT_TRUE(writer.EndElement());
    EXPECT_TRUE(writer.Flush());
    EXPECT_TRUE(writer.Close());
    // The first Close has ended the write, so there is nothing left to commit.
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ("<a>t</a>", ReadBytes(dir / L"x.dat"));

    CStringStack stack;
    // Popping an empty stack gives an empty text and no error.
    EXPECT_TRUE(stack.Pop().IsEmpty());
    for (int i = 0; i < 200; i++)
        ASSERT_TRUE(stack.Push(L"n"));
    // The stack holds 200 names; a refused push leaves the count as it was.
    EXPECT_FALSE(stack.Push(L"n"));
    EXPECT_EQ(200, stack.GetCount());
    EXPECT_STREQ(L"n", (LPCTSTR)stack.Pop());
}

TEST(XMLFileWriter, DestructorCommitsAnOpenFile)
{
    TempDir dir;
    std::wstring path = dir / L"x.dat";
    {
        CXMLFileWriter writer(path.c_str());
        ASSERT_TRUE(writer.Open());
        writer.StartElement(L"a");
        writer.EndElement();
    }
    // Leaving the scope commits like Close does. To keep the old file a caller has to call Abort
    // first.
    EXPECT_EQ("<a/>", ReadBytes(path));
    EXPECT_EQ(1, CountFiles(dir.Path()));
}

// Queue entries and data files: what the writer stores reads back as it was built.
TEST(XMLFile, RoundTripThroughWriterAndReader)
{
    TempDir dir;
    std::wstring path = dir / L"0a1b.msg";
    // Holds markup, white space, characters within and beyond one byte, a surrogate pair, and
    // texts that look like references. "&amp;" here is five characters that must come back as
    // five.
    const wchar_t* hostile = L"a<b>&c\"d'e\nf\tg\rh \x00E6\x00FF\x0100\x0142\xD83D\xDE00 &amp; &#xA; ]]>";

    CXMLElement document(_T("ph"), FALSE);
    document.AddAttribute(_T("ba"), hostile);
    document.AddTextChild(_T("pl"), L"line <1> & \x0142");
    document.AddTextChild(_T("c"), L"<![CDATA[raw <x>]]>");
    CString content = document.GetXml();

    CXMLElement reliable(_T("reliable"), FALSE);
    reliable.AddAttribute(_T("guid"), _T("0a1b"));
    // The whole document becomes an attribute value, so its markup is escaped a second time: "&"
    // is "&amp;" in content and "&amp;amp;" in the file.
    reliable.AddAttribute(_T("content"), content);
    reliable.AddAttributeInt(_T("failed_attempts"), 7);

    CXMLFileWriter writer(path.c_str());
    ASSERT_TRUE(writer.Open());
    // GetXml has done the escaping, and WriteRaw leaves markup alone. It only turns characters
    // above 0xFF into references.
    ASSERT_TRUE(writer.WriteRaw(reliable.GetXml()));
    ASSERT_TRUE(writer.Close());

    CRecordingHandler handler;
    CXMLFileReader reader(&handler);
    ASSERT_TRUE(reader.ParseFile(path.c_str()));
    ASSERT_EQ(3u, handler.lastAttributes.size());
    EXPECT_EQ(L"0a1b", handler.lastAttributes[0]);
    // One level of escaping is gone, which leaves the document's own XML text.
    EXPECT_TRUE(std::wstring((LPCTSTR)content) == handler.lastAttributes[1]);
    EXPECT_EQ(L"7", handler.lastAttributes[2]);

    // The document inside reads back with the hostile value intact.
    CRecordingHandler inner;
    std::wstring innerPath = dir / L"inner.dat";
    CXMLFileWriter innerWriter(innerPath.c_str());
    ASSERT_TRUE(innerWriter.Open());
    ASSERT_TRUE(innerWriter.WriteRaw(handler.lastAttributes[1].c_str()));
    ASSERT_TRUE(innerWriter.Close());
    CXMLFileReader innerReader(&inner);
    ASSERT_TRUE(innerReader.ParseFile(innerPath.c_str()));
    ASSERT_EQ(1u, inner.lastAttributes.size());
    EXPECT_TRUE(std::wstring(hostile) == inner.lastAttributes[0]);
    // The CDATA markers are gone and what they enclosed arrives as plain text, like the escaped
    // text of pl.
    EXPECT_NE(std::wstring::npos, inner.log.find(L"[pl]line <1> & \x0142[/pl][c]raw <x>[/c]"));

    // Attributes written by the writer itself, as the data files have them.
    std::wstring dataPath = dir / L"data.dat";
    CXMLFileWriter data(dataPath.c_str());
    ASSERT_TRUE(data.Open());
    data.StartElement(L"data");
    // Here the writer does the escaping itself, so the value is passed unescaped.
    data.WriteAttribute(L"user", hostile);
    data.StartElement(L"ecs");
    data.EndElement();
    data.EndElement();
    ASSERT_TRUE(data.Close());
    CRecordingHandler dataHandler;
    CXMLFileReader dataReader(&dataHandler);
    ASSERT_TRUE(dataReader.ParseFile(dataPath.c_str()));
    ASSERT_EQ(1u, dataHandler.lastAttributes.size());
    EXPECT_TRUE(std::wstring(hostile) == dataHandler.lastAttributes[0]);
    EXPECT_EQ(2, dataHandler.starts);
}

TEST(XMLFileReader, ReadsLatin1WhateverTheDeclarationSays)
{
    TempDir dir;
    CRecordingHandler handler;
    // The bytes C3 A6 would be one character in UTF-8 but arrive as two. This matches the writer,
    // which stores characters up to 0xFF as single bytes. Larger ones come through references,
    // which do not depend on the encoding.
    ASSERT_TRUE(ParseBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a v=\"\xE6&#x142;\">\xC3\xA6</a>", handler, dir));
    EXPECT_EQ(L"[a v=\x00E6\x0142]\x00C3\x00A6[/a]", handler.log);
}

TEST(XMLFileReader, FailuresAreReported)
{
    TempDir dir;
    CRecordingHandler handler;
    CXMLFileReader reader(&handler);
    EXPECT_FALSE(reader.ParseFile((dir / L"missing.dat").c_str()));
    EXPECT_FALSE(reader.ParseFile(NULL));

    CXMLFileReader noHandler(NULL);
    WriteFileBytes(dir / L"ok.dat", "<a/>");
    // The file itself is well formed, so the refusal comes from the null handler alone.
    EXPECT_FALSE(noHandler.ParseFile((dir / L"ok.dat").c_str()));

    // A file cut inside an element: callbacks for the complete part, then FALSE.
    CRecordingHandler cut;
    EXPECT_FALSE(ParseBytes("<data><ec id=\"1\"/><ec id=\"2\"><lo", cut, dir));
    EXPECT_EQ(L"[data][ec id=1][/ec][ec id=2]", cut.log);

    // The reader is usable again after a failure.
    CXMLFileReader again(&handler);
    EXPECT_FALSE(again.ParseFile((dir / L"missing.dat").c_str()));
    EXPECT_TRUE(again.ParseFile((dir / L"ok.dat").c_str()));
    // The successful parse has cleared the failed state and the error text of the one before.
    EXPECT_FALSE(again.HasFailed());
    EXPECT_TRUE(again.GetErrorText().IsEmpty());
}

// Hostile and broken files: each fails cleanly (or, where XML allows it, parses), never crashes.
TEST(XMLFileReader, MalformedAndHostileFiles)
{
    std::string deep;
    for (int i = 0; i < 200000; i++)
        deep += "<a>";
    std::string deepClosed = deep;
    for (int i = 0; i < 200000; i++)
        deepClosed += "</a>";
    // 256 nested elements are still accepted without a call to SetMaxDepth.
    std::string nested256;
    for (int i = 0; i < 256; i++)
        nested256 += "<a>";
    for (int i = 0; i < 256; i++)
        nested256 += "</a>";
    // Each entity refers four times to the one before, so l29 would expand to 4^29 times "ha", or
    // 2^59 characters. It has to be refused long before that.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"ha\">";
    for (int i = 1; i < 30; i++)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" +
                  std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";\">";
    laughs += "]><l>&l29;</l>";
    // The lengths are given because the literals contain null bytes, at which a plain conversion
    // would stop.
    std::string utf16("<\0a\0/\0>\0", 8);
    std::string utf16Bom = "\xFF\xFE" + utf16;
    std::string utf32("<\0\0\0a\0\0\0/\0\0\0>\0\0\0", 16);
    std::string huge = "<a v=\"" + std::string(8 * 1024 * 1024, 'x') + "\">" + std::string(3 * 1024 * 1024, 'y') + "</a>";
    std::string garbage;
    // The fixed seed gives the same bytes on each run, so the expected refusal is repeatable.
    unsigned seed = 12345;
    for (int i = 0; i < 100000; i++)
    {
        seed = seed * 1103515245 + 12345;
        garbage += (char)(seed >> 16);
    }

    struct Case
    {
        const char* what;
        std::string bytes;
        // Drives all three checks below: the result of ParseFile, HasFailed, and an error text
        // that is empty exactly when the parse succeeds.
        bool parses;
    } cases[] = {
        {"empty", "", false},
        {"white space only", "  \n ", false},
        {"truncated start tag", "<da", false},
        {"truncated attribute", "<a v=\"1", false},
        {"truncated end tag", "<a></a", false},
        {"unclosed root", "<a><b/>", false},
        {"mismatched tags", "<a></b>", false},
        {"two roots", "<a/><b/>", false},
        {"text before root", "x<a/>", false},
        {"duplicate attribute", "<a v=\"1\" v=\"2\"/>", false},
        {"unquoted attribute", "<a v=1/>", false},
        {"lone ampersand", "<a>AT&T</a>", false},
        {"undefined entity", "<a>&nbsp;</a>", false},
        {"control byte", "<a>\x01</a>", false},
        {"NUL byte", std::string("<a>\0</a>", 8), false},
        {"illegal character reference", "<a>&#1;</a>", false},
        {"reference to a surrogate", "<a v=\"&#xD800;\"/>", false},
        {"UTF-32", utf32, false},
        {"UTF-16 cut inside a character", utf16Bom.substr(0, utf16Bom.size() - 1), false},
        {"deep nesting, unclosed", deep, false},
        {"deep nesting, closed", deepClosed, false},
        {"billion laughs", laughs, false},
        {"random bytes", garbage, false},
        {"invalid UTF-8 read as Latin-1", "<a v=\"\xC3\x28\xFF\">\x80\xFE</a>", true},
        {"nesting at the limit", nested256, true},
        // expat recognises UTF-16 by its first bytes and reads it right despite the override.
        {"UTF-16 with BOM", utf16Bom, true},
        {"UTF-16 without BOM", utf16, true},
        {"external entity is not loaded", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", true},
        {"large attribute and text", huge, true},
    };
    TempDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRecordingHandler handler;
        std::wstring path = dir / L"hostile.dat";
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        CXMLFileReader reader(&handler);
        EXPECT_EQ(c.parses ? TRUE : FALSE, reader.ParseFile(path.c_str()));
        EXPECT_EQ(c.parses ? FALSE : TRUE, reader.HasFailed());
        // IsEmpty returns a BOOL, and the comparison turns it into the bool that parses is.
        EXPECT_EQ(c.parses, reader.GetErrorText().IsEmpty() != FALSE);
    }

    // The large values arrive whole although they span many read blocks.
    CRecordingHandler handler;
    ASSERT_TRUE(ParseBytes(huge, handler, dir));
    ASSERT_EQ(1u, handler.lastAttributes.size());
    EXPECT_EQ(8u * 1024 * 1024, handler.lastAttributes[0].size());
    EXPECT_EQ(std::wstring::npos, handler.lastAttributes[0].find_first_not_of(L'x'));
    // "[a v=" has 5 characters, then the value, "]", the text and the 4 of "[/a]".
    EXPECT_EQ(5u + 8 * 1024 * 1024 + 1 + 3 * 1024 * 1024 + 4, handler.log.size());

    // The external entity's content never shows up.
    CRecordingHandler external;
    ASSERT_TRUE(ParseBytes("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", external, dir));
    // The reference yields neither text nor an error, so the element looks empty.
    EXPECT_EQ(L"[a][/a]", external.log);
}

TEST(XMLFileReader, DepthLimitIsAdjustable)
{
    TempDir dir;
    std::string doc = "<a><b><c><d/></c></b></a>";
    CRecordingHandler limited;
    std::wstring path = dir / L"d.dat";
    WriteFileBytes(path, doc);
    CXMLFileReader reader(&limited);
    // The root counts as depth 1, so d at depth 4 is the first to be refused.
    reader.SetMaxDepth(3);
    EXPECT_FALSE(reader.ParseFile(path.c_str()));
    EXPECT_EQ(L"[a][b][c]", limited.log);  // nothing at or after the refused element
    // The limit can be changed between parses, and the failed parse does not stand in the way of
    // the next.
    reader.SetMaxDepth(4);
    // The handler goes on appending to its log, so the first parse has to be removed.
    limited.log.clear();
    EXPECT_TRUE(reader.ParseFile(path.c_str()));
    EXPECT_EQ(L"[a][b][c][d][/d][/c][/b][/a]", limited.log);
}

TEST(XMLFileReader, ParseFolder)
{
    TempDir dir;
    WriteFileBytes(dir / L"1.msg", "<reliable guid=\"1\"/>");
    WriteFileBytes(dir / L"2.msg", "<reliable guid=\"2\"/>");
    WriteFileBytes(dir / L"broken.msg", "<reliable guid=\"3\"><cut");
    WriteFileBytes(dir / L"other.dat", "<x/>");
    WriteFileBytes(dir / L"3.msg.tmp", "<tmp/>");
    // A folder with a matching name must be passed over, not opened as a file.
    CreateDirectoryW((dir / L"sub.msg").c_str(), NULL);

    // With or without dot and star, the extension means the same, and "3.msg.tmp" matches none of
    // the forms.
    const wchar_t* extensions[] = {L"msg", L".msg", L"*.msg"};
    std::wstring folders[] = {dir.Path(), dir.Path() + L"\\"};
    for (const wchar_t* ext : extensions)
    {
        for (const std::wstring& folder : folders)
        {
            CRecordingHandler handler;
            CXMLFileReader reader(&handler);
            // Counts only files that parsed to their end, so broken.msg is left out although its
            // callbacks were made.
            EXPECT_EQ(2, reader.ParseFolder(folder.c_str(), ext)) << ext;
            EXPECT_EQ(3, handler.starts);  // the broken file still gives what was read before the cut
            EXPECT_EQ(std::wstring::npos, handler.log.find(L"tmp"));
        }
    }
    CRecordingHandler handler;
    CXMLFileReader reader(&handler);
    // Nothing found and no such folder both give 0, so the result does not tell them apart.
    EXPECT_EQ(0, reader.ParseFolder(dir.Path().c_str(), L"xyz"));
    EXPECT_EQ(0, reader.ParseFolder((dir / L"none").c_str(), L"msg"));
}

// The stream form: blocks of any size give the same callbacks; after an error nothing more.
TEST(XMLFileReader, IncrementalParsing)
{
    // The root is left open, as in a connection that goes on, so after all blocks the depth is
    // still 1.
    const std::string stream = "<stream> <ph id=\"1\"><pl ba=\"&amp;x\"/>t\xE6xt</ph><ping/>";
    std::wstring expected = L"[stream] [ph id=1][pl ba=&x][/pl]t\x00E6xt[/ph][ping][/ping]";
    // Blocks of one byte cut tags, the entity and attribute values at every place, so the reader
    // must carry unfinished pieces over to the next block.
    for (size_t blockSize : {(size_t)1, (size_t)3, (size_t)7, stream.size()})
    {
        CRecordingHandler handler;
        CXMLFileReader reader(&handler);
        ASSERT_TRUE(reader.BeginParse());
        // The last block may be shorter. FALSE says that more may follow, so the open root is no
        // error.
        for (size_t i = 0; i < stream.size(); i += blockSize)
            ASSERT_TRUE(reader.ParseBlock(stream.data() + i, (int)std::min(blockSize, stream.size() - i), FALSE));
        EXPECT_EQ(expected, handler.log) << blockSize;
        EXPECT_EQ(1, reader.GetDepth());
        reader.EndParse();
        EXPECT_FALSE(reader.IsParsing());
    }

    CRecordingHandler handler;
    CXMLFileReader reader(&handler);
    ASSERT_TRUE(reader.BeginParse());
    EXPECT_TRUE(reader.ParseBlock("<stream> <a/>", 13, FALSE));
    // The start of b is reported before the wrong end tag is met; d behind it is not.
    EXPECT_FALSE(reader.ParseBlock("<b></c><d/>", 11, FALSE));
    EXPECT_FALSE(reader.GetErrorText().IsEmpty());
    std::wstring atError = handler.log;
    EXPECT_EQ(L"[stream] [a][/a][b]", atError);
    // The failure lasts until the next BeginParse. Neither good input nor an empty final block
    // gets past it, and the handler hears nothing more.
    EXPECT_FALSE(reader.ParseBlock("<e/>", 4, FALSE));
    EXPECT_FALSE(reader.ParseBlock("", 0, TRUE));
    EXPECT_EQ(atError, handler.log);

    // A new parse starts clean.
    ASSERT_TRUE(reader.BeginParse());
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_TRUE(reader.ParseBlock("<x/>", 4, TRUE));

    // Invalid UTF-8 fails a stream read as UTF-8.
    CRecordingHandler utf8;
    CXMLFileReader utf8Reader(&utf8);
    ASSERT_TRUE(utf8Reader.BeginParse(L"UTF-8"));
    EXPECT_TRUE(utf8Reader.ParseBlock("<s>\xC3\xA6", 5, FALSE));
    // C3 must be followed by a byte from 80 to BF, and 28 is not one. Read as Latin-1 the same
    // bytes would be two valid characters.
    EXPECT_FALSE(utf8Reader.ParseBlock("\xC3\x28", 2, FALSE));

    CXMLFileReader notStarted(&handler);
    // Without BeginParse there is no parse to feed, so even a complete document is refused.
    EXPECT_FALSE(notStarted.ParseBlock("<a/>", 4, TRUE));
    EXPECT_FALSE(notStarted.ParseBlock(NULL, 4, TRUE));
}

namespace
{

// Stops at "stop", feeds its own reader (refused) at "self", and feeds a second reader the
// payload of "compressed" as the connection does with its payload parser.
class CStreamHandler : public CRecordingHandler
{
public:
    void OnStartElement(void* userData, LPCTSTR name, LPCTSTR* attributes) override
    {
        // Recorded before acting, so the element that triggers the action is itself in the log.
        CRecordingHandler::OnStartElement(userData, name, attributes);
        if (lstrcmp(name, L"stop") == 0)
            reader->StopParsing();
        if (lstrcmp(name, L"self") == 0)
            selfFeed = reader->ParseBlock("<x/>", 4, FALSE);
        if (lstrcmp(name, L"compressed") == 0)
            payloadOk = payload->ParseBlock("<p1/><p2 k=\"v\"/>", 16, FALSE);
    }

    // Neither pointer is owned. Both must be set before an element arrives that uses them.
    CXMLFileReader* reader = NULL;
    CXMLFileReader* payload = NULL;
    // Starts with the opposite of the expected result, as payloadOk does, so a call that is not
    // made shows up as a failure.
    BOOL selfFeed = TRUE;
    BOOL payloadOk = FALSE;
};

} // namespace

TEST(XMLFileReader, HandlersCanStopAndNestReaders)
{
    CStreamHandler handler;
    CRecordingHandler payloadHandler;
    CXMLFileReader reader(&handler);
    CXMLFileReader payload(&payloadHandler);
    // Set afterwards because the reader needs the handler's address when it is made.
    handler.reader = &reader;
    handler.payload = &payload;
    ASSERT_TRUE(reader.BeginParse());
    ASSERT_TRUE(payload.BeginParse());
    // Opens a root for the payload. Without it p2 would be a second root and the block would fail.
    ASSERT_TRUE(payload.ParseBlock("<stream> ", 9, FALSE));

    EXPECT_TRUE(reader.ParseBlock("<stream> <compressed/>", 22, FALSE));
    EXPECT_TRUE(handler.payloadOk);
    EXPECT_EQ(L"[stream] [p1][/p1][p2 k=v][/p2]", payloadHandler.log);

    // The refused inner call also fails the outer parse, so the reader needs a new BeginParse.
    EXPECT_FALSE(reader.ParseBlock("<self/>", 7, FALSE));
    EXPECT_FALSE(handler.selfFeed);
    EXPECT_TRUE(reader.HasFailed());

    ASSERT_TRUE(reader.BeginParse());
    handler.log.clear();
    EXPECT_FALSE(reader.ParseBlock("<s><stop/><after/></s>", 22, FALSE));
    // expat can still report the end of an empty element after being stopped in its start
    // callback, but the handler gets no [/stop].
    EXPECT_EQ(L"[s][stop]", handler.log);
}

TEST(AtomicFile, ReplacesWholeOrNotAtAll)
{
    TempDir dir;
    std::wstring path = dir / L"data.dat";
    ASSERT_TRUE(WriteFileBytes(path, "old"));

    // While the new version is written the old one stays readable: a crash here keeps it.
    CXMLFileWriter writer(path.c_str());
    ASSERT_TRUE(writer.Open());
    writer.StartElement(L"data");
    writer.WriteRaw(std::wstring(100000, L'x').c_str());
    // Flush moves data on to the temporary file only; the target changes at Close.
    EXPECT_TRUE(writer.Flush());
    EXPECT_EQ("old", ReadBytes(path));
    // The old file and the temporary one beside it.
    EXPECT_EQ(2, CountFiles(dir.Path()));
    writer.EndElement();
    ASSERT_TRUE(writer.Close());
    // The 13 are the 6 characters of "<data>" and the 7 of "</data>".
    EXPECT_EQ(100000u + 13, ReadBytes(path).size());
    EXPECT_EQ(1, CountFiles(dir.Path()));

    // Abort keeps the old file.
    ASSERT_TRUE(writer.Open());
    writer.StartElement(L"other");
    // Drops the temporary file and leaves the writer closed. The 100013 bytes of the last commit
    // stay.
    writer.Abort();
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(100013u, ReadBytes(path).size());
    EXPECT_EQ(1, CountFiles(dir.Path()));

    std::string big(3 * 1024 * 1024 + 17, 'b');
    EXPECT_TRUE(WriteFileAtomic(path.c_str(), big.data(), (DWORD)big.size()));
    EXPECT_TRUE(ReadBytes(path) == big);
    // A null pointer with size 0 is a valid write that empties the file.
    EXPECT_TRUE(WriteFileAtomic(path.c_str(), NULL, 0));
    EXPECT_EQ("", ReadBytes(path));
    EXPECT_TRUE(WriteFileAtomic((dir / L"new.dat").c_str(), "n", 1));
    EXPECT_EQ("n", ReadBytes(dir / L"new.dat"));
    EXPECT_EQ(2, CountFiles(dir.Path()));
}

TEST(AtomicFile, EachWriteHasATemporaryFileOfItsOwn)
{
    TempDir dir;
    std::wstring path = dir / L"x.png";
    // Files with the names a fixed temporary name would take are someone else's.
    ASSERT_TRUE(WriteFileBytes(path + L".tmp", "other"));
    ASSERT_TRUE(CreateDirectoryW((dir / L"y.png.tmp").c_str(), NULL));
    EXPECT_TRUE(WriteFileAtomic(path.c_str(), "x", 1));
    EXPECT_TRUE(WriteFileAtomic((dir / L"y.png").c_str(), "y", 1));
    EXPECT_EQ("x", ReadBytes(path));
    EXPECT_EQ("y", ReadBytes(dir / L"y.png"));
    EXPECT_EQ("other", ReadBytes(path + L".tmp"));
    // x.png, y.png and x.png.tmp; the folder y.png.tmp is not counted.
    EXPECT_EQ(3, CountFiles(dir.Path()));

    // Two writes of one file at once: each goes to its own temporary file, and a failed one
    // removes only its own.
    CAtomicFile first, second;
    ASSERT_TRUE(first.Open(path.c_str()));
    ASSERT_TRUE(second.Open(path.c_str()));
    EXPECT_NE(first.GetTempPath(), second.GetTempPath());
    // Cuts off the folder and one backslash, which works because the temporary file lies in the
    // target's own folder.
    std::wstring firstName = std::wstring((LPCTSTR)first.GetTempPath()).substr(dir.Path().size() + 1);
    EXPECT_TRUE(IsTemporaryFileName(firstName.c_str())) << firstName;
    // The three from before and one temporary file for each open write.
    EXPECT_EQ(5, CountFiles(dir.Path()));
    ASSERT_TRUE(first.Write("1", 1));
    ASSERT_TRUE(second.Write("2", 1));
    second.Abort();
    // Aborting the second write must leave the first one's file alone, or the Commit below would
    // have nothing to move.
    EXPECT_TRUE(FileExists(std::wstring((LPCTSTR)first.GetTempPath())));
    EXPECT_TRUE(first.Commit());
    EXPECT_EQ("1", ReadBytes(path));
    EXPECT_EQ(3, CountFiles(dir.Path()));

    // What interrupted writes left behind is found by its form alone.
    ASSERT_TRUE(WriteFileBytes(dir / L"~00000001000000AB.tmp", "left"));
    ASSERT_TRUE(WriteFileBytes(dir / L"~0000000100000000.TMP", "left"));
    ASSERT_TRUE(WriteFileBytes(dir / L"~notatemp.tmp", "keep"));
    // Returns how many files were removed. The two names of the right form go, whatever the case
    // of their letters; ~notatemp.tmp and x.png.tmp stay.
    EXPECT_EQ(2, RemoveTemporaryFiles(dir.Path().c_str()));
    EXPECT_EQ(4, CountFiles(dir.Path()));
    EXPECT_EQ("keep", ReadBytes(dir / L"~notatemp.tmp"));

    // A temporary name is "~", exactly 16 hex digits and ".tmp", letters in either case. The
    // refused names have a g among the digits, 15 or 17 digits, no "~", a longer or another
    // extension, or are empty or null.
    struct { LPCTSTR name; BOOL temporary; } names[] = {
        { _T("~0123456789abcdef.tmp"), TRUE }, { _T("~0123456789ABCDEF.Tmp"), TRUE },
        { _T("~0123456789abcdeg.tmp"), FALSE }, { _T("~0123456789abcde.tmp"), FALSE },
        { _T("~0123456789abcdef0.tmp"), FALSE }, { _T("0123456789abcdef.tmp"), FALSE },
        { _T("~0123456789abcdef.tmpx"), FALSE }, { _T("~0123456789abcdef.png"), FALSE },
        { _T("x.png.tmp"), FALSE }, { _T(""), FALSE }, { NULL, FALSE },
    };
    for (const auto& n : names)
        EXPECT_EQ(n.temporary, IsTemporaryFileName(n.name)) << (n.name != NULL ? n.name : L"NULL");
}

TEST(AtomicFile, FailedWritesKeepTheOldFile)
{
    TempDir dir;
    std::wstring path = dir / L"entry.msg";
    // Puts the old contents back before a part that must leave them unchanged. An ASSERT in a
    // lambda leaves only the lambda, not the test.
    auto reset = [&]() { ASSERT_TRUE(WriteFileBytes(path, "<old/>")); };

    // The target is held open by another reader without delete sharing: the move fails.
    reset();
    {
        // Sharing read access alone forbids others to delete or replace the file for as long as
        // the handle is open.
        HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        CXMLFileWriter writer(path.c_str());
        // Succeeds despite the held target, because only the temporary file is made here. The
        // conflict appears at Close.
        ASSERT_TRUE(writer.Open());
        writer.WriteRaw(L"<new/>");
        EXPECT_FALSE(writer.Close());
        // A failed Close still ends the write and removes the temporary file, so it cannot be
        // tried again without a new Open.
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_FALSE(WriteFileAtomic(path.c_str(), "<new/>", 6));
        CloseHandle(held);
        EXPECT_EQ("<old/>", ReadBytes(path));
        EXPECT_EQ(1, CountFiles(dir.Path()));
    }

    // The target name is taken by a folder: the move fails and the temporary file goes.
    {
        std::wstring folder = dir / L"folder.dat";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL));
        EXPECT_FALSE(WriteFileAtomic(folder.c_str(), "<new/>", 6));
        EXPECT_FALSE(FileExists(folder + L".tmp"));
        // The folder with the target's name is still a folder and was not replaced.
        EXPECT_TRUE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
        RemoveDirectoryW(folder.c_str());
    }

    // The temporary file cannot be made: its folder is gone.
    {
        std::wstring gone = dir / L"gone";
        ASSERT_TRUE(CreateDirectoryW(gone.c_str(), NULL));
        std::wstring target = gone + L"\\entry.msg";
        ASSERT_TRUE(WriteFileAtomic(target.c_str(), "<old/>", 6));
        // Made while the folder still exists; the path is first used at Open.
        CXMLFileWriter writer(target.c_str());
        // RemoveDirectoryW works only on an empty folder, so the write before has left no
        // temporary file in it.
        ASSERT_TRUE(DeleteFileW(target.c_str()) && RemoveDirectoryW(gone.c_str()));
        EXPECT_FALSE(writer.Open());
        EXPECT_FALSE(writer.StartElement(L"a"));
        EXPECT_FALSE(writer.Close());
        EXPECT_FALSE(WriteFileAtomic(target.c_str(), "<new/>", 6));
        // A failed write does not create the folder again.
        EXPECT_FALSE(FileExists(gone));
    }

    // A write that leaves the file malformed (too many open elements) fails the whole file.
    reset();
    {
        CXMLFileWriter writer(path.c_str());
        ASSERT_TRUE(writer.Open());
        // 200 open elements are as many as the stack of names can hold.
        for (int i = 0; i < 200; i++)
            ASSERT_TRUE(writer.StartElement(L"n"));
        // The name cannot be stored, so its end tag could not be written later. The writer
        // therefore goes into a failed state in which EndElement and Close fail too.
        EXPECT_FALSE(writer.StartElement(L"n"));
        EXPECT_TRUE(writer.HasFailed());
        EXPECT_FALSE(writer.EndElement());
        EXPECT_FALSE(writer.Close());
    }
    EXPECT_EQ("<old/>", ReadBytes(path));

    // A folder that does not exist.
    EXPECT_FALSE(WriteFileAtomic((dir / L"none\\x.dat").c_str(), "x", 1));
    EXPECT_FALSE(WriteFileAtomic(NULL, "x", 1));
    // Only entry.msg is left after all the failed writes.
    EXPECT_EQ(1, CountFiles(dir.Path()));
}
