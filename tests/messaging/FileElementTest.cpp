/*
 * Writes small files into a temporary folder, has them turned into XML elements and checks the
 * name, attributes and text that result. A file element is given its path and then configured: the
 * element name is required, while the data attribute, extension attribute and compressed mode are
 * optional. Without an attribute name the data becomes the element's text. Compressed data is
 * unpacked again for comparison, and failed writes must leave the target element empty.
 */
#include "messaging/FileElement.h"
#include <gtest/gtest.h>
#include <string>
#include "messaging/Compressed.h"
#include "messaging/XMLElement.h"
#include "support/TempDir.h"

namespace
{

// Keeps the low 8 bits of each character, enough for the Base64 text and ASCII names used here.
std::string Narrow(const CString& text)
{
    std::string result;
    for (int i = 0; i < text.GetLength(); i++)
        result += (char)text[i];
    return result;
}

// The bytes behind a compressed file element's base64 text.
std::string Uncompress(const CString& text, int capacity)
{
    std::string ascii = Narrow(text);
    // One byte more than the capacity, as decompression ends its output with a zero. On failure
    // the buffer holds the reason instead, which the check prints.
    std::string buffer(capacity + 1, '\0');
    // Stays negative when decompression fails, and the function then returns an empty string.
    int length = -1;
    EXPECT_TRUE(DecompressFromBase64(ascii.c_str(), (BYTE*)&buffer[0], capacity, &length)) << buffer.c_str();
    return length >= 0 ? buffer.substr(0, length) : std::string();
}

// Joins the names in order, so one comparison covers number, names and sequence, as in "iad;iat;".
std::string Attributes(const CXMLElement& element)
{
    std::string result;
    for (int i = 0; i < element.GetAttributeCount(); i++)
        result += Narrow(element.GetAttributeName(i)) + ";";
    return result;
}

} // namespace

TEST(FileElement, PictureGoesCompressedIntoAttributesWithItsExtension)
{
    TempDir dir;
    std::string bytes;
    // The values run through 0 to 250 and repeat every 251 bytes. The file thus holds zero bytes
    // and still compresses.
    for (int i = 0; i < 5000; i++)
        bytes += (char)(i * 7 % 251);
    std::wstring path = dir / L"picture.jpg";
    ASSERT_TRUE(WriteFileBytes(path, bytes));

    CFileElement file(path.c_str());
    file.SetElementName(_T("ia"));
    file.SetAttributeName(_T("iad"));
    file.SetExtensionAttribute(_T("iat"));
    file.SetMode(CFileElement::ModeCompressed);
    CXMLElement element;
    ASSERT_TRUE(file.Write(&element));

    EXPECT_EQ(CString(_T("ia")), element.GetName());
    EXPECT_EQ("iad;iat;", Attributes(element));
    // The capacity is exactly the file's size, so a single extra byte would make unpacking fail.
    EXPECT_EQ(bytes, Uncompress(element.GetAttributeValue(0), (int)bytes.size()));
    EXPECT_EQ(CString(_T("jpg")), element.GetAttributeValue(1));
    EXPECT_TRUE(element.GetText().IsEmpty());
}

TEST(FileElement, ExtensionComesFromTheFileNameOnly)
{
    struct Case { LPCTSTR folder; LPCTSTR name; LPCTSTR extension; } cases[] = {
        { _T("plain"), _T("sig.bmp"), _T("bmp") },
        { _T("plain"), _T("signature"), _T("") },
        { _T("a.b"), _T("signature"), _T("") },        // the folder's dot is not the file's
        { _T("a.b"), _T("photo.tar.gz"), _T("gz") },
        { _T("plain"), _T("trailing."), _T("") },
    };
    TempDir dir;
    for (const Case& c : cases)
    {
        std::wstring folder = dir / c.folder;
        // The result is not checked because folders repeat among the cases, and creating one a
        // second time fails harmlessly.
        CreateDirectoryW(folder.c_str(), NULL);
        std::wstring path = folder + L"\\" + c.name;
        ASSERT_TRUE(WriteFileBytes(path, "BM")) << c.name;

        CFileElement file(path.c_str());
        file.SetElementName(_T("sig"));
        file.SetAttributeName(_T("sd"));
        file.SetExtensionAttribute(_T("t"));
        CXMLElement element;
        ASSERT_TRUE(file.Write(&element));
        CString expected = c.extension;
        // Without an extension the attribute is left out, not written empty. A name ending in a
        // dot counts as having none.
        EXPECT_EQ(expected.IsEmpty() ? "sd;" : "sd;t;", Attributes(element)) << c.folder << "\\" << c.name;
        if (!expected.IsEmpty())
        {
            EXPECT_EQ(expected, element.GetAttributeValue(1));
        }
        EXPECT_EQ(expected, CFileElement::GetExtension(path.c_str()));
    }
    // Forward slashes separate folders too; otherwise the second path would give "b/c" as its
    // extension.
    EXPECT_EQ(CString(_T("x")), CFileElement::GetExtension(_T("C:/a.b/c.x")));
    EXPECT_EQ(CString(), CFileElement::GetExtension(_T("C:/a.b/c")));
}

TEST(FileElement, PlainBase64PadsShortFiles)
{
    // Lengths are explicit because the bytes may contain zeros. One left-over byte ends in two
    // padding characters, two end in one, and three bytes need none.
    struct Case { std::string bytes; LPCTSTR text; } cases[] = {
        { std::string("\x01", 1), _T("AQ==") },
        { std::string("\x01\x02", 2), _T("AQI=") },
        { std::string("\x01\x02\x03\x04", 4), _T("AQIDBA==") },
        { std::string("\0\xff\0", 3), _T("AP8A") },
    };
    TempDir dir;
    for (const Case& c : cases)
    {
        // The same path serves each case, so every write has to replace the earlier content.
        std::wstring path = dir / L"data";
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        CFileElement file(path.c_str());
        file.SetElementName(_T("data"));
        CXMLElement element;
        ASSERT_TRUE(file.Write(&element));
        EXPECT_EQ(CString(c.text), element.GetText());
        EXPECT_EQ(0, element.GetAttributeCount());
        EXPECT_EQ(CString(_T("<data>")) + c.text + _T("</data>"), element.GetXml());
    }
}

TEST(FileElement, EmptyFile)
{
    TempDir dir;
    std::wstring path = dir / L"empty.bmp";
    ASSERT_TRUE(WriteFileBytes(path, ""));

    CFileElement text(path.c_str());
    text.SetElementName(_T("data"));
    CXMLElement asText;
    ASSERT_TRUE(text.Write(&asText));
    EXPECT_EQ(CString(_T("<data/>")), asText.GetXml());

    // In plain mode an empty file encodes to an empty text, and the data attribute is dropped
    // while the extension remains.
    CFileElement attribute(path.c_str());
    attribute.SetElementName(_T("sig"));
    attribute.SetAttributeName(_T("sd"));
    attribute.SetExtensionAttribute(_T("t"));
    CXMLElement asAttribute;
    ASSERT_TRUE(attribute.Write(&asAttribute));
    EXPECT_EQ(CString(_T("<sig t=\"bmp\"/>")), asAttribute.GetXml());

    // Compressing no bytes still yields a stream with header and check, so the data attribute
    // appears again. The same file object is written a second time with only its mode changed.
    attribute.SetMode(CFileElement::ModeCompressed);
    CXMLElement compressed;
    ASSERT_TRUE(attribute.Write(&compressed));
    ASSERT_EQ("sd;t;", Attributes(compressed));
    char* expected = NULL;
    int size = 0;
    ASSERT_TRUE(CompressToBase64((const BYTE*)"", 0, &expected, &size));
    EXPECT_EQ(std::string(expected), Narrow(compressed.GetAttributeValue(0)));
    delete[] expected;
    EXPECT_EQ("", Uncompress(compressed.GetAttributeValue(0), 16));
}

TEST(FileElement, FailureLeavesTheElementUntouched)
{
    TempDir dir;
    std::wstring existing = dir / L"there.jpg";
    ASSERT_TRUE(WriteFileBytes(existing, "abc"));
    // Each case breaks one requirement: a file that exists, a path that is not a folder, a name
    // for the element.
    struct Case { std::wstring path; LPCTSTR name; } cases[] = {
        { dir / L"missing.jpg", _T("ia") },
        { dir.Path(), _T("ia") },              // a folder, not a file
        { existing, _T("") },                  // no element name
    };
    for (const Case& c : cases)
    {
        CFileElement file(c.path.c_str());
        file.SetElementName(c.name);
        file.SetAttributeName(_T("iad"));
        file.SetExtensionAttribute(_T("iat"));
        file.SetMode(CFileElement::ModeCompressed);
        // A fresh element per case, so a name or attribute set before the failure was noticed
        // would be visible.
        CXMLElement element;
        EXPECT_FALSE(file.Write(&element));
        EXPECT_TRUE(element.GetName().IsEmpty());
        EXPECT_EQ(0, element.GetAttributeCount());
        EXPECT_TRUE(element.GetText().IsEmpty());
    }
}
