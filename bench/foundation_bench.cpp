// Throughput of the messaging foundation on one generated document of a few MB: the XML
// file reader against expat alone on the same bytes, the pull reader, CXMLElement::ToXml,
// base64, and compressed values against zlib alone. Each figure is the best of several runs.
#include <windows.h>
#include <expat.h>
#include <zlib.h>
#include <stdio.h>
#include <string>
#include <vector>
#include <algorithm>
#include "afx.h"
#include "messaging/Base64.h"
#include "messaging/Compressed.h"
#include "messaging/XMLElement.h"
#include "messaging/XMLFileReader.h"
#include "messaging/XmlReader.h"
#include "BenchTiming.h"

namespace
{

const int Runs = 7;

// Best time of Runs calls of f, in seconds.
template <typename F>
double Best(F f, int runs = Runs)
{
    // Larger than any real time, so the first run always replaces it.
    double best = 1e30;
    for (int i = 0; i < runs; i++)
    {
        double start = Now();
        f();
        double elapsed = Now() - start;
        if (elapsed < best)
            best = elapsed;
    }
    return best;
}

// Best single-run times of a and b, run in turns so that both see the same machine.
template <typename A, typename B>
void BestOfBoth(A a, B b, double& timeA, double& timeB, int runs = Runs)
{
    timeA = timeB = 1e30;
    for (int i = 0; i < runs; i++)
    {
        // One call of each per round: a slow spell of the machine then falls on both sides instead
        // of on one whole series.
        timeA = std::min(timeA, Best(a, 1));
        timeB = std::min(timeB, Best(b, 1));
    }
}

// Bytes and seconds to units of 1024 * 1024 bytes a second: 4194304 bytes in 0.02 s give 200.
double MBs(double bytes, double seconds)
{
    return bytes / (1024.0 * 1024.0) / seconds;
}

// A day's registrations of a depot: packages with lines, texts with entities, GUIDs.
CXMLElement* MakeDocument(int packages)
{
    CXMLElement* root = new CXMLElement(_T("registrations"));
    root->AddAttribute(_T("user"), _T("driver17"));
    root->AddAttributeInt(_T("v"), 3);
    // A fixed seed makes the same document on every run of the program, so figures can be compared
    // between runs.
    unsigned int seed = 7;
    for (int p = 0; p < packages; p++)
    {
        // TRUE gives the element to its parent, as with the "pl" elements below. Deleting the
        // root, which the caller owns, then frees the whole tree.
        CXMLElement* ph = new CXMLElement(_T("ph"), TRUE);
        CString guid;
        seed = seed * 1103515245 + 12345;
        // The first package gets "cc6c5534-5c1d-4e2f-9a0b-000000000000"; the last group grows by
        // 7919 for each package, so no two are equal.
        guid.Format(_T("%.8x-5c1d-4e2f-9a0b-%.12x"), seed, p * 7919);
        ph->AddAttribute(_T("pg"), guid);
        ph->AddAttributeInt64(_T("t"), 1357289757LL + p * 37);
        ph->AddAttribute(_T("ec"), _T("DELIVERED"));
        // The ampersand and quotes need escaping in an attribute. The accented letters are below
        // U+0100, which Latin1 requires.
        ph->AddAttribute(_T("rcv"), _T("M\x00fcller & S\x00f6hne \"Lager 4\""));
        // The latitude repeats after 100 packages and the longitude after 73, so a pair comes back
        // only after 7300.
        ph->AddAttributeDouble(_T("lat"), 59.9 + (p % 100) / 1000.0);
        ph->AddAttributeDouble(_T("lon"), 10.7 + (p % 73) / 1000.0);
        for (int l = 0; l < 4; l++)
        {
            CXMLElement* pl = new CXMLElement(_T("pl"), TRUE);
            CString number;
            number.Format(_T("37070%.9d%d"), p * 4 + l, l);
            pl->AddAttribute(_T("n"), number);
            pl->AddAttributeDouble(_T("w"), 1.25 * (l + 1));
            pl->AddAttributeInt(_T("st"), l % 3);
            pl->SetText(_T("Carton <fragile> & keep dry, deliver to the back door"));
            ph->AddChild(pl);
        }
        ph->AddTextChild(_T("note"), _T("Left with neighbour at no. 12; signature on file."));
        root->AddChild(ph);
    }
    return root;
}

// ISO-8859-1 bytes of a UTF-16 text whose characters are all below U+0100.
std::string Latin1(const CString& text)
{
    std::string bytes(text.GetLength(), '\0');
    // The cast keeps the low byte: U+00FC becomes 0xFC, but a character from U+0100 up would
    // silently turn into another one.
    for (int i = 0; i < text.GetLength(); i++)
        bytes[i] = (char)text[i];
    return bytes;
}

// Filled by both parsers, so that main can check that they saw the same document. chars is a sum
// of lengths, which does not depend on how a parser splits a text into pieces.
struct CCounts
{
    long starts;
    long ends;
    long chars;
};

// expat hands back the pointer given to XML_SetUserData as data, here the caller's CCounts.
void XMLCALL ExpatStart(void* data, const XML_Char*, const XML_Char**) { ((CCounts*)data)->starts++; }
void XMLCALL ExpatEnd(void* data, const XML_Char*) { ((CCounts*)data)->ends++; }
void XMLCALL ExpatText(void* data, const XML_Char*, int length) { ((CCounts*)data)->chars += length; }

// expat alone, reading the file in blocks as the file reader does.
BOOL ExpatParseFile(LPCWSTR path, CCounts& counts)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    // The encoding is named because the file holds Latin-1 bytes; expat would otherwise assume
    // UTF-8 when the document declares nothing, and reject the accented letters.
    XML_Parser parser = XML_ParserCreate(L"ISO-8859-1");
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(parser, ExpatStart, ExpatEnd);
    XML_SetCharacterDataHandler(parser, ExpatText);
    BOOL ok = TRUE;
    for (;;)
    {
        // Reading straight into expat's own buffer saves a copy. The buffer must be asked for
        // again before each block.
        void* buffer = XML_GetBuffer(parser, CXMLFileReader::BufferSize);
        DWORD read = 0;
        if (buffer == NULL || !ReadFile(file, buffer, CXMLFileReader::BufferSize, &read, NULL))
        {
            ok = FALSE;
            break;
        }
        // The empty read at the end of the file is passed on as the final block. expat needs it to
        // report a document that stops too early, so the loop ends after this call and not before
        // it.
        if (XML_ParseBuffer(parser, (int)read, read == 0) != XML_STATUS_OK)
        {
            ok = FALSE;
            break;
        }
        if (read == 0)
            break;
    }
    XML_ParserFree(parser);
    CloseHandle(file);
    return ok;
}

// Does the same small work per callback as the expat functions above, so that the difference in
// time comes from the file reader and not from the handler.
class CCountingHandler : public CXMLElementHandler
{
public:
    CCountingHandler() { counts.starts = counts.ends = counts.chars = 0; }
    virtual void OnStartElement(void*, LPCTSTR, LPCTSTR*) { counts.starts++; }
    virtual void OnEndElement(void*, LPCTSTR) { counts.ends++; }
    virtual void OnCharacterData(void*, LPCTSTR, int length) { counts.chars += length; }
    CCounts counts;
};

}

// Builds the document once and derives the inputs from it: the Latin-1 file for the two file
// parsers, and the text in xml for the pull reader and the compressed values. base64 has its own
// bytes.
int main()
{
    CXMLElement* document = MakeDocument(6000);
    CString xml;
    document->ToXml(xml);
    std::string bytes = Latin1(xml);
    double size = (double)bytes.size();
    printf("document: %.2f MB, %d packages\n", size / (1024.0 * 1024.0), document->GetChildCount());

    WCHAR folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    WCHAR path[MAX_PATH];
    // The process id keeps two benchmarks running at once from writing the same file.
    swprintf(path, MAX_PATH, L"%lsfoundation_bench_%lu.xml", folder, GetCurrentProcessId());
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE || !WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL) ||
        written != bytes.size())
    {
        printf("cannot write %ls\n", path);
        return 1;
    }
    CloseHandle(file);

    // XML file reader against expat alone, same file, both warm in the cache.
    CCounts expatCounts = { 0, 0, 0 };
    BOOL expatOk = TRUE;
    CCountingHandler handler;
    BOOL readerOk = TRUE;
    double expat, reader;
    BestOfBoth([&] {
        // Cleared in each run, so the counts compared at the end are those of a single pass.
        expatCounts.starts = expatCounts.ends = expatCounts.chars = 0;
        // The parse stands left of && so that it runs even after an earlier failure; a failure in
        // any run stays recorded.
        expatOk = ExpatParseFile(path, expatCounts) && expatOk;
    }, [&] {
        handler.counts.starts = handler.counts.ends = handler.counts.chars = 0;
        CXMLFileReader fileReader(&handler);
        readerOk = fileReader.ParseFile(path) && readerOk;
    }, expat, reader, 15);
    // The ratio is expat's time over the reader's: 0.010 s against 0.0125 s gives 0.80, which just
    // meets the goal.
    printf("xml file reader:  %8.1f MB/s   expat alone: %8.1f MB/s   ratio %.2f (goal >= 0.8)%s\n",
           MBs(size, reader), MBs(size, expat), expat / reader,
           (expatOk && readerOk && expatCounts.starts == handler.counts.starts && expatCounts.chars == handler.counts.chars)
               ? "" : "   MISMATCH");
    DeleteFileW(path);

    // Pull reader over the same text, every event and value taken.
    long events = 0;
    double pull = Best([&] {
        CXmlReader pullReader;
        pullReader.Open(xml);
        events = 0;
        for (;;)
        {
            int event = pullReader.Next();
            if (event == CXmlReader::EventEndOfInput || event == CXmlReader::EventError)
                break;
            // Fetches the value, so that its cost is in the figure. A text or attribute that is
            // not empty adds 2 to events, one here and one below.
            if (event == CXmlReader::EventText || event == CXmlReader::EventAttribute)
                events += pullReader.GetValue().GetLength() > 0;
            events++;
        }
    });
    printf("pull reader:      %8.1f MB/s   (%.2f of expat alone, %ld events)\n", MBs(size, pull), expat / pull, events);

    double toXml = Best([&] {
        CString out;
        document->ToXml(out, xml.GetLength() + 16);
    });
    printf("CXMLElement::ToXml: %6.1f MB/s of text\n", MBs(size, toXml));
    // The tree is finished with here; the parts below that need the document work from xml.
    delete document;

    // base64 of 4 MB of mixed bytes.
    std::vector<BYTE> binary(4 * 1024 * 1024);
    unsigned int seed = 1;
    for (size_t i = 0; i < binary.size(); i++)
    {
        seed = seed * 1103515245 + 12345;
        // Takes bits 16 to 23, since the low bits of such a generator repeat after short periods.
        // The first byte is 198.
        binary[i] = (BYTE)(seed >> 16);
    }
    CString encoded;
    double encode = Best([&] { encoded = Base64Encode(binary.data(), (int)binary.size()); });
    int decodedCount = 0;
    double decode = Best([&] {
        // The decoder allocates the result and the caller frees it, so both are part of this time.
        // The buffer variant below reuses one vector.
        BYTE* decoded = Base64Decode(encoded, &decodedCount);
        delete[] decoded;
    });
    // One char more than the encoded text, which the decoding below leaves out again with size() -
    // 1.
    std::vector<char> narrow(Base64EncodedLength((int)binary.size()) + 1);
    double encodeNarrow = Best([&] { TLBase64Encode(&narrow[0], binary.data(), (int)binary.size()); });
    std::vector<BYTE> back(binary.size());
    double decodeNarrow = Best([&] {
        int n = (int)back.size();
        TLBase64Decode(&back[0], &n, &narrow[0], (int)narrow.size() - 1);
    });
    printf("base64 encode:    %8.1f MB/s (CString)  %8.1f MB/s (buffer)\n", MBs((double)binary.size(), encode),
           MBs((double)binary.size(), encodeNarrow));
    // The count checks the CString path and the byte comparison checks the buffer path.
    printf("base64 decode:    %8.1f MB/s (CString)  %8.1f MB/s (buffer)%s\n", MBs((double)binary.size(), decode),
           MBs((double)binary.size(), decodeNarrow), decodedCount == (int)binary.size() && back == binary ? "" : "   MISMATCH");

    // Compressed values: a piece of the document through "compr" and back, against zlib's
    // compress and uncompress of the same bytes; a signature-sized value and a large one.
    const int valueSizes[] = { 16 * 1024, 256 * 1024 };
    for (int valueSize : valueSizes)
    {
        // Cuts the XML wherever the length falls, which does no harm because the piece is handled
        // as plain text.
        CString value = xml.Left(valueSize);
        std::string valueBytes = Latin1(value);
        valueBytes.push_back('\0');
        CString result;
        // compressBound is zlib's worst case for this input length, so compress cannot run out of
        // room even if the data does not shrink.
        std::vector<Bytef> packed(compressBound((uLong)valueBytes.size()));
        std::vector<Bytef> unpacked(valueBytes.size());
        double ours, zlib;
        // This side is the full round trip: element, its text, a reader over that text and the
        // value back. The other side is the two zlib calls on buffers allocated beforehand.
        BestOfBoth([&] {
            CXMLElement* element = CCompressed::ToXml(value);
            CString text;
            element->ToXml(text);
            delete element;
            CXmlReader valueReader;
            valueReader.Open(text);
            valueReader.Next();
            CCompressed::FromXml(&valueReader, result);
        }, [&] {
            // On entry the length is the buffer's capacity and on return the bytes used, so it has
            // to be set again in every run. The same holds for unpackedLength.
            uLongf packedLength = (uLongf)packed.size();
            compress(&packed[0], &packedLength, (const Bytef*)valueBytes.data(), (uLong)valueBytes.size());
            uLongf unpackedLength = (uLongf)unpacked.size();
            uncompress(&unpacked[0], &unpackedLength, &packed[0], packedLength);
        }, ours, zlib, 16 * 1024 * 1024 / valueSize);
        double total = (double)valueBytes.size();
        // zlib's time over ours: 0.9 ms against 1.0 ms gives 0.90. The last round's result must
        // equal the value that went in.
        printf("compressed value %3d KB: %6.1f MB/s   zlib alone: %6.1f MB/s   ratio %.2f (goal >= 0.9)%s\n",
               valueSize / 1024, MBs(total, ours), MBs(total, zlib), zlib / ours, result == value ? "" : "   MISMATCH");
    }
    return 0;
}
