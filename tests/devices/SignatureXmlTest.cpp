// The signature record and its XML: points copied and owned, the bitmap file deleted only when
// owned, the element written attribute by attribute, a signature written and read back point
// for point, and malformed values refused whole with the pull reader's exceptions.
#include "SignatureTestSupport.h"
#include "devices/SignatureXml.h"
#include "messaging/Base64.h"
#include "messaging/XMLElement.h"
#include "support/TempDir.h"
#include "ui/FileBitmap.h"

#include <malloc.h>
#include <climits>
#include <string>
#include <vector>

using sigtest::PointsText;

namespace
{

// Points that count their destructions.
struct CCountedPoint : public CSignaturePoint
{
    // The counter is the test's own variable and must outlive the point, because the destructor
    // writes through this pointer.
    CCountedPoint(int nX, int nY, int nType, int* pDeleted) : CSignaturePoint(nX, nY, nType), deleted(pDeleted) {}
    // Counting at destruction tells a leak from a double free: too few means a record was left
    // behind, too many that one was freed twice.
    virtual ~CCountedPoint() { (*deleted)++; }
    int* deleted;
};

// An array of new points from (x, y, type) triples; the caller deletes them.
CPtrArray* MakePoints(std::initializer_list<std::initializer_list<int>> triples)
{
    // Both the array and the records are on the heap, and CPtrArray holds plain pointers, so
    // deleting the array alone would leak the records. FreePoints releases both.
    CPtrArray* points = new CPtrArray;
    for (const auto& t : triples)
    {
        // The values are read by position, so an inner list needs at least three numbers: x, y and
        // type.
        const int* v = t.begin();
        points->Add(new CSignaturePoint(v[0], v[1], v[2]));
    }
    return points;
}

// The records go first, while the array can still name them. The array itself must come from new,
// as in MakePoints, and the pointer is dead afterwards.
void FreePoints(CPtrArray* points)
{
    DeleteSignaturePoints(*points);
    delete points;
}

// Reads text up to its first element (past an XML declaration) and parses that as a
// signature; on an exception the result is NULL and error holds the exception's class and
// text.
CSignature* Parse(LPCTSTR text, std::wstring* error = NULL)
{
    // The reader lives just for this call, so the returned signature has to stand without it. On
    // success the caller deletes the result.
    CXmlReader reader;
    try
    {
        reader.Open(text);
        // A declaration arrives as a start tag named ?xml, so stopping at the first start tag
        // would hand the declaration to the parser instead of the signature element.
        while (reader.Next() != CXmlReader::EventStartTag || reader.GetName() == _T("?xml"))
        {
        }
        return ParseSignatureXml(&reader);
    }
    catch (CVKOException* e)
    {
        // The text is copied out before the exception is deleted. The result looks like
        // "CParseException: Invalid number ...", so a test can check the class and the message
        // with one search.
        if (error != NULL)
            *error = std::wstring((LPCTSTR)CString(e->GetRuntimeClass()->m_lpszClassName)) + L": " + (LPCTSTR)e->GetText();
        // An exception caught by pointer has to be deleted by the catcher. A block left here for
        // every refused text would also spoil the heap count in the malformed values test.
        e->Delete();
        return NULL;
    }
}

// Counts the blocks in use on the C runtime's heap by walking it entry by entry. The number means
// little by itself; a test compares two counts taken around the code it watches.
size_t HeapBlocksInUse()
{
    size_t blocks = 0;
    _HEAPINFO info;
    // A null entry pointer starts the walk at the first block of the heap; _heapwalk then advances
    // it on each call.
    info._pentry = NULL;
    // The walk ends at the first result other than _HEAPOK, which is _HEAPEND when the last block
    // has been passed. Free blocks are visited too but add 0.
    while (_heapwalk(&info) == _HEAPOK)
        blocks += info._useflag == _USEDENTRY ? 1 : 0;
    return blocks;
}

std::wstring Xml(const CXMLElement& element)
{
    return (LPCTSTR)element.GetXml();
}

}

TEST(SignatureTest, PointsAreCopiedReplacedAndOwned)
{
    // A fresh signature has zero size, empty texts, no bitmap and no points. The XML tests lean on
    // this when they expect w="0" h="0" from an untouched one.
    CSignature signature;
    EXPECT_EQ(0, signature.GetWidth());
    EXPECT_EQ(0, signature.GetHeight());
    EXPECT_TRUE(signature.GetName().IsEmpty());
    EXPECT_TRUE(signature.GetEmail().IsEmpty());
    EXPECT_TRUE(signature.GetData() == NULL);
    EXPECT_EQ(0, signature.GetPointCount());

    CPtrArray* first = MakePoints({ { 1, 2, 0 }, { 3, 4, 1 }, { 5, 6, 2 } });
    signature.SetPoints(*first);
    // Copies: the caller's records stay the caller's and can change without touching them.
    ((CSignaturePoint*)first->GetAt(0))->x = 99;
    EXPECT_EQ(L"(1,2,0)(3,4,1)(5,6,2)", PointsText(signature.GetPoints()));
    // Equal text could also come from shared records; different addresses show that the signature
    // made its own.
    EXPECT_NE(first->GetAt(1), signature.GetPoints().GetAt(1));

    CPtrArray* second = MakePoints({ { 7, 8, 0 } });
    signature.SetPoints(*second);
    EXPECT_EQ(L"(7,8,0)", PointsText(signature.GetPoints()));
    // Here source and target are the same array. Freeing the old records before copying them would
    // read freed memory, so the point has to survive being set from itself.
    signature.SetPoints(signature.GetPoints());
    EXPECT_EQ(L"(7,8,0)", PointsText(signature.GetPoints()));

    // An empty array is a valid argument and clears the points.
    CPtrArray none;
    signature.SetPoints(none);
    EXPECT_EQ(0, signature.GetPointCount());
    FreePoints(first);
    FreePoints(second);

    // Records handed over with AddPoint are freed once each, with the signature.
    int deleted = 0;
    {
        // The inner scope ends the signature's life before the last check, so the count goes from
        // 0 inside it to 5 after it.
        CSignature owner;
        for (int i = 0; i < 5; i++)
            owner.AddPoint(new CCountedPoint(i, i, CSignaturePoint::TypeMove, &deleted));
        // A null record is ignored: the count stays at 5 and no empty slot is left for later loops
        // to dereference.
        owner.AddPoint(NULL);
        EXPECT_EQ(5, owner.GetPointCount());
        EXPECT_EQ(0, deleted);
    }
    EXPECT_EQ(5, deleted);
}

TEST(SignatureTest, TheBitmapFileGoesWithTheSignatureOnlyWhenItOwnsIt)
{
    TempDir dir;
    struct Case
    {
        BOOL owns;
        bool fileKept;
    } cases[] = { { TRUE, false }, { FALSE, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.owns);
        std::wstring path = dir / L"sig.bmp";
        // Written anew for each case, because the owning case deletes the file.
        ASSERT_TRUE(WriteFileBytes(path, "BM"));
        {
            CSignature signature;
            // Owning the file is the default, so code that wants to keep a bitmap has to call
            // SetOwnsData(FALSE) itself.
            EXPECT_TRUE(signature.OwnsData());
            signature.SetOwnsData(c.owns);
            signature.SetData(new CFileBitmap(path.c_str()));
        }
        // The check stands outside the inner scope since the file is deleted as the signature is
        // destroyed, not when the data is set.
        EXPECT_EQ(c.fileKept, FileExists(path));
    }
}

TEST(SignatureXmlTest, TheElementCarriesTheSizeTheSignerAndEveryPointInOrder)
{
    // The last point carries a negative x and the largest 32-bit y, so a writer that drops the
    // sign or narrows the number is noticed.
    CPtrArray* points = MakePoints({ { 10, 20, 0 }, { 11, 21, 1 }, { -3, 2147483647, 2 } });
    struct Case
    {
        // With an empty name and email the attributes n and e and the email child are left out,
        // not written empty. A given email appears twice, as attribute and as child, and quotes
        // and angle brackets in the name are escaped.
        const wchar_t* name;
        const wchar_t* email;
        const wchar_t* expected;
    } cases[] = {
        { L"", L"",
          L"<signature w=\"240\" h=\"120\"><point x=\"10\" y=\"20\" type=\"0\"/><point x=\"11\" y=\"21\" type=\"1\"/>"
          L"<point x=\"-3\" y=\"2147483647\" type=\"2\"/></signature>" },
        { L"Kari \"K\" <Nordmann>", L"kari@example.no",
          L"<signature n=\"Kari &quot;K&quot; &lt;Nordmann&gt;\" e=\"kari@example.no\" w=\"240\" h=\"120\">"
          L"<email>kari@example.no</email><point x=\"10\" y=\"20\" type=\"0\"/><point x=\"11\" y=\"21\" type=\"1\"/>"
          L"<point x=\"-3\" y=\"2147483647\" type=\"2\"/></signature>" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSignature signature;
        signature.SetWidth(240);
        signature.SetHeight(120);
        signature.SetName(c.name);
        signature.SetEmail(c.email);
        signature.SetPoints(*points);
        CXMLElement* element = CreateSignatureElement(L"signature", &signature);
        ASSERT_TRUE(element != NULL);
        // The flag lets a parent element free this one once it is added. Here it gets no parent,
        // so the test deletes it.
        EXPECT_TRUE(element->IsOwnedByParent());
        EXPECT_EQ(c.expected, Xml(*element));
        delete element;
    }
    FreePoints(points);
    EXPECT_TRUE(CreateSignatureElement(L"signature", NULL) == NULL);

    // The caller's own element, and nothing for a signature without points.
    CSignature empty;
    // SignatureToXml fills an element the caller already has, which may live on the stack. Width
    // and height are written even when they are 0, while signer and points leave no trace when
    // empty.
    CXMLElement value(L"v");
    SignatureToXml(&value, &empty);
    EXPECT_EQ(L"<v w=\"0\" h=\"0\"/>", Xml(value));
}

TEST(SignatureXmlTest, TheBitmapFileIsWrittenAsBase64OnlyWhenItCanBeRead)
{
    TempDir dir;
    std::wstring path = dir / L"3f2c.bmp";
    std::string bytes("BM\x01\x02\x03", 5);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    struct Case
    {
        std::wstring path;
        bool hasData;
    } cases[] = { { path, true }, { dir / L"missing.bmp", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        CSignature signature;
        // Without this the first signature would take the file with it at the end of its turn, and
        // the check after the loop would fail.
        signature.SetOwnsData(FALSE);
        signature.SetData(new CFileBitmap(c.path.c_str()));
        CXMLElement* element = CreateSignatureElement(L"s", &signature);
        std::wstring expected = L"<s w=\"0\" h=\"0\"";
        // The file's five bytes give eight Base64 characters, Qk0BAgM=, with one padding sign
        // because the last group has two bytes instead of three.
        if (c.hasData)
            expected += L"><data>" + std::wstring((LPCTSTR)Base64Encode((const BYTE*)bytes.data(), (int)bytes.size())) + L"</data></s>";
        else
            expected += L"/>";
        // An unreadable file is no error for the writer: the data child is left out and the rest
        // of the element is still produced.
        EXPECT_EQ(expected, Xml(*element));
        delete element;
    }
    EXPECT_TRUE(FileExists(path));
}

TEST(SignatureXmlTest, ASignatureReadsBackPointForPointWithoutItsBitmap)
{
    TempDir dir;
    std::wstring bitmap = dir / L"sig.bmp";
    ASSERT_TRUE(WriteFileBytes(bitmap, "BM"));

    CSignature original;
    original.SetWidth(480);
    original.SetHeight(240);
    original.SetName(L"Åse Ødegård & sønn");
    original.SetEmail(L"ase@example.no");
    original.SetOwnsData(FALSE);
    original.SetData(new CFileBitmap(bitmap.c_str()));
    // As many points as a pad records, the extremes among them.
    for (int i = 0; i < CSignature::MaxPoints; i++)
    {
        // Points 1 and 2 carry the lowest and highest int; the others spread over the canvas.
        // Point 100, for example, is x = 700 % 480 = 220, y = 1300 % 240 - 5 = 95 and type 100 % 3
        // = 1. The y values start at -5, so negative ones are covered too.
        int x = i == 1 ? INT_MIN : i == 2 ? INT_MAX : i * 7 % 480;
        original.AddPoint(new CSignaturePoint(x, (i * 13) % 240 - 5, i % 3));
    }
    CXMLElement* element = CreateSignatureElement(L"signature", &original);
    // The text is taken out before the element is deleted; from here on the original signature
    // serves just for comparison.
    CString text = element->GetXml();
    delete element;

    std::wstring error;
    CSignature* copy = Parse(text, &error);
    ASSERT_TRUE(copy != NULL) << error;
    EXPECT_EQ(480, copy->GetWidth());
    EXPECT_EQ(240, copy->GetHeight());
    EXPECT_STREQ(L"Åse Ødegård & sønn", (LPCTSTR)copy->GetName());
    EXPECT_STREQ(L"ase@example.no", (LPCTSTR)copy->GetEmail());
    // Comparing the joined text checks count, order, coordinates and types at once, and a failure
    // prints both lists.
    EXPECT_EQ(PointsText(original.GetPoints()), PointsText(copy->GetPoints()));
    // The bitmap is written as a data child, but reading skips it, so a signature read back has
    // points and no file to own.
    EXPECT_TRUE(copy->GetData() == NULL);
    delete copy;
}

TEST(SignatureXmlTest, ReadingTakesWhatTheWriterLeavesOutAndTheEmailChildOverTheAttribute)
{
    // The cases show how lenient reading is. Element and attribute names match in any case, " 12 "
    // reads as 12 and "+3" as 3, and a missing type becomes 0. A point inside a foreign element is
    // not counted, and a child inside a point is passed over.
    struct Case
    {
        const wchar_t* xml;
        int width, height;
        const wchar_t* name;
        const wchar_t* email;
        const wchar_t* points;
    } cases[] = {
        { L"<signature/>", 0, 0, L"", L"", L"" },
        { L"<signature w=\"5\" h=\"6\"><point x=\"1\" y=\"2\"/></signature>", 5, 6, L"", L"", L"(1,2,0)" },
        { L"<signature e=\"attr@x\"><email>child@x</email></signature>", 0, 0, L"", L"child@x", L"" },
        { L"<signature e=\"attr@x\"/>", 0, 0, L"", L"attr@x", L"" },
        { L"<SIGNATURE N=\"Ola\" W=\" 12 \" H=\"+3\"><POINT X=\"-4\" Y=\"0\" TYPE=\"2\"/><Data>QkI=</Data>"
          L"<other><point x=\"9\" y=\"9\"/></other></SIGNATURE>",
          12, 3, L"Ola", L"", L"(-4,0,2)" },
        { L"<?xml version=\"1.0\"?><signature w=\"1\" h=\"1\"><point x=\"1\" y=\"1\" type=\"1\"><note/></point></signature>",
          1, 1, L"", L"", L"(1,1,1)" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        std::wstring error;
        CSignature* signature = Parse(c.xml, &error);
        ASSERT_TRUE(signature != NULL) << error;
        EXPECT_EQ(c.width, signature->GetWidth());
        EXPECT_EQ(c.height, signature->GetHeight());
        EXPECT_STREQ(c.name, (LPCTSTR)signature->GetName());
        EXPECT_STREQ(c.email, (LPCTSTR)signature->GetEmail());
        EXPECT_EQ(c.points, PointsText(signature->GetPoints()));
        delete signature;
    }

    CXmlReader reader;
    reader.Open(L"<point x=\"3\" y=\"4\"/>");
    // ParseSignaturePoint expects the reader to stand on the point's start tag already, so that
    // tag is consumed first.
    ASSERT_EQ(CXmlReader::EventStartTag, reader.Next());
    CSignaturePoint* point = ParseSignaturePoint(&reader);
    EXPECT_EQ(3, point->x);
    EXPECT_EQ(4, point->y);
    EXPECT_EQ(CSignaturePoint::TypeDown, point->type);
    delete point;
}

TEST(SignatureXmlTest, MalformedValuesAreRefusedWholeWithAClearError)
{
    std::wstring tooMany = L"<signature w=\"10\" h=\"10\">";
    // The bound is inclusive, so this makes MaxPoints + 1 points, one more than a signature may
    // hold.
    for (int i = 0; i <= CSignature::MaxPoints; i++)
        tooMany += L"<point x=\"1\" y=\"1\" type=\"1\"/>";
    tooMany += L"</signature>";
    // Two kinds of refusal are kept apart. Text that is not a whole decimal number, such as
    // "12px", "-" or "0x10", is an invalid number; digits beyond the allowed range are out of
    // range. Width and height start at 0, coordinates take the full int range, so -2147483649 is
    // one too low, and type goes from 0 to 2.
    struct Case
    {
        std::wstring xml;
        const wchar_t* error;   // what the message must contain
    } cases[] = {
        { L"<signature w=\"abc\" h=\"1\"/>", L"CParseException: Invalid number \"abc\" in attribute w of element signature" },
        { L"<signature w=\"1\" h=\"12px\"/>", L"Invalid number \"12px\" in attribute h" },
        { L"<signature w=\"\" h=\"1\"/>", L"Invalid number \"\" in attribute w" },
        { L"<signature w=\"-\" h=\"1\"/>", L"Invalid number \"-\" in attribute w" },
        { L"<signature w=\"-240\" h=\"1\"/>", L"Number \"-240\" in attribute w of element signature is out of range" },
        { L"<signature w=\"1\" h=\"-1\"/>", L"Number \"-1\" in attribute h" },
        { L"<signature w=\"2147483648\" h=\"1\"/>", L"Number \"2147483648\" in attribute w" },
        { L"<signature w=\"99999999999999999999999999\"/>", L"Number \"99999999999999999999999999\" in attribute w" },
        { L"<signature><point x=\"1.5\" y=\"2\"/></signature>", L"Invalid number \"1.5\" in attribute x of element point" },
        { L"<signature><point x=\"1\" y=\"0x10\"/></signature>", L"Invalid number \"0x10\" in attribute y" },
        { L"<signature><point x=\"-2147483649\" y=\"0\"/></signature>", L"Number \"-2147483649\" in attribute x" },
        { L"<signature><point x=\"1\" y=\"1\" type=\"3\"/></signature>", L"Number \"3\" in attribute type" },
        { L"<signature><point x=\"1\" y=\"1\" type=\"-1\"/></signature>", L"Number \"-1\" in attribute type" },
        { L"<signature><point x=\"1\" y=\"1\" type=\"up\"/></signature>", L"Invalid number \"up\" in attribute type" },
        { tooMany, L"CParseException: More than 999 points in element signature" },
        { L"<signature w=\"1\" h=\"1\"><point x=\"1\" y=\"1\"/>", L"Reached end of file while parsing element signature" },
        { L"<signature w=\"1\" h=\"1\"><point x=\"1\" y=\"1", L"CParseException" },
        { L"<signature w=\"1\" h=\"1\"><email>a@b", L"CIOException: Reading past EOF" },
        { L"<signature w=\"1\" h=\"1\"><point x=\"1\" y=\"1\"></signature", L"CParseException" },
    };
    for (const Case& c : cases)
    {
        // Shortened because the text with too many points would flood the trace.
        SCOPED_TRACE(c.xml.substr(0, 80));
        std::wstring error;
        EXPECT_TRUE(Parse(c.xml.c_str(), &error) == NULL);
        EXPECT_NE(std::wstring::npos, error.find(c.error)) << error;
    }

    // Nothing of a refused signature stays behind: not the record, not its points.
    size_t before = HeapBlocksInUse();
    // The 19 texts are parsed 20 times. If just one of them left a single block behind, the count
    // would grow by 20 and miss the limit below, while a few blocks the runtime keeps for itself
    // still pass.
    for (int round = 0; round < 20; round++)
    {
        for (const Case& c : cases)
            EXPECT_TRUE(Parse(c.xml.c_str()) == NULL);
    }
    EXPECT_LT(HeapBlocksInUse(), before + 20);
}
