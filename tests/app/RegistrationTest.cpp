/*
 * Builds package registrations backed by real files in a temporary directory, then compares the
 * XML made from them, the queue files and the history entries with exact expected text, so
 * attribute order and omitted attributes count too. A shared fixture fills a header with lines,
 * pictures, a signature and a position, and composes the expected documents from the same inputs.
 * Other tests follow reference counts and check which files disappear when an object is removed,
 * replaced or released. Documents have to be built while the header is alive, because its
 * destruction deletes the picture and signature files they are read from.
 */
#include "app/PackageHeader.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include "app/HistoryItem.h"
#include "app/QueueService.h"
#include "app/UserData.h"
#include "devices/GPSPosition.h"
#include "messaging/Compressed.h"
#include "messaging/XMLElement.h"
#include "ui/FileBitmap.h"
#include "QueueTestSupport.h"

namespace
{

// A 1-bit-per-pixel bitmap file of 8 x 2 pixels: rows padded to 4 bytes, bottom row first.
std::string SignatureBitmapBytes()
{
    const unsigned char bytes[] = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,
        40, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 8, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
        0, 0, 0, 0, 255, 255, 255, 0,
        0x81, 0, 0, 0, 0x7E, 0, 0, 0,
    };
    // The length is passed explicitly because the data contains zero bytes; built from the pointer
    // alone, the string would end after the first three.
    return std::string((const char*)bytes, sizeof(bytes));
}

// Uses the same compression routine as the application, so the expected documents check where a
// payload lands and that it belongs to the right file, not the encoding itself. The caller owns
// the returned buffer and frees it with delete[].
std::wstring CompressedBase64(const std::string& bytes)
{
    char* text = NULL;
    int size = 0;
    EXPECT_TRUE(CompressToBase64((const BYTE*)bytes.data(), (int)bytes.size(), &text, &size));
    std::wstring result;
    // Base64 is plain ASCII, so widening each character is enough. A NULL buffer gives an empty
    // result, since the failed expectation above does not end the function.
    for (const char* p = text; p != NULL && *p; p++)
        result += (wchar_t)*p;
    delete[] text;
    return result;
}

// A missing document becomes a visible marker, so a comparison fails with readable text instead of
// dereferencing NULL.
std::wstring Xml(const CXMLElement* element)
{
    return element != NULL ? Str(element->GetXml()) : L"<null>";
}

// Takes 64 bits because the tests use timestamps such as 5000000000 that do not fit in 32.
std::wstring Number(__int64 value)
{
    return std::to_wstring(value);
}

// Attribute-value escaping as the queue file must carry a document.
std::wstring EscapeAttribute(const std::wstring& text)
{
    // One pass over the input, so the ampersands added here are not escaped again. Those already
    // in the document are: its "&amp;" becomes "&amp;amp;", which a reader undoes in two steps,
    // first for the queue file and then for the document.
    std::wstring result;
    for (wchar_t c : text)
    {
        switch (c)
        {
        case L'&': result += L"&amp;"; break;
        case L'<': result += L"&lt;"; break;
        case L'>': result += L"&gt;"; break;
        case L'"': result += L"&quot;"; break;
        default: result += c;
        }
    }
    return result;
}

// The caller receives the creating reference and must release it.
CEventCode* NewEventCode(LPCTSTR id, LPCTSTR name, BOOL us)
{
    CEventCode* code = new CEventCode();
    code->SetId(id);
    code->SetName(name);
    code->SetUs(us);
    return code;
}

// The line takes its own reference to the value, so the caller still releases the one it holds. A
// NULL value is allowed and gives a line without a "pev" attribute.
CPackageLine* NewLine(LPCTSTR barcode, __int64 scanTime, double weight, CEventFieldValue* value)
{
    CPackageLine* line = new CPackageLine();
    line->SetBarcode(barcode);
    line->SetScanTime(scanTime);
    line->SetWeight(weight);
    line->SetValue(value);
    return line;
}

CPictureAttachment* NewPicture(LPCTSTR barcode, const std::wstring& path)
{
    CPictureAttachment* picture = new CPictureAttachment();
    picture->SetBarcode(barcode);
    picture->SetFilePath(path.c_str());
    return picture;
}

// After the local reference is released the header is the only owner, so removing the picture or
// destroying the header also destroys the picture.
void AddPicture(CPackageHeader* header, LPCTSTR barcode, const std::wstring& path)
{
    CPictureAttachment* picture = NewPicture(barcode, path);
    header->AddPicture(picture);
    picture->Release();
}

// A registration as the event registration process leaves it: three packages, two with a
// status value, two weights, a signature, two pictures and a position.
struct Registration
{
    // Checks in here use EXPECT, because the ASSERT macros return from the enclosing function and
    // cannot be used in a constructor. The directory has to be created before the files are
    // written into it.
    explicit Registration(const TempDir& dir)
    {
        CreateDirectoryW((dir / L"img").c_str(), NULL);
        signaturePath = dir / (L"img\\" + Str(NewGuid()));
        picture1 = dir / L"img\\photo1.jpg";
        picture2 = dir / L"img\\photo2.jpg";
        signatureBytes = SignatureBitmapBytes();
        EXPECT_TRUE(WriteFileBytes(signaturePath, signatureBytes));
        // 31 is odd, so the pattern runs through all 256 byte values before repeating. The picture
        // therefore contains zero bytes, the first at index 0, and any handling as zero-terminated
        // text would cut it short.
        for (int i = 0; i < 3000; i++)
            pictureBytes += (char)(i * 31 % 256);
        EXPECT_TRUE(WriteFileBytes(picture1, pictureBytes));
        EXPECT_TRUE(WriteFileBytes(picture2, "JFIF"));

        CEventCode* code = NewEventCode(_T("E1"), _T("Delivered"), TRUE);
        header = CPackageHeader::CreateForEventCode(code);
        code->Release();
        header->SetLocationId(_T("L1"));
        header->SetLocationName(_T("Depot & Co"));
        header->SetLocationText(_T("Back \"door\""));
        header->SetSignerName(_T("Jan"));
        // The position is shared: the header adds a reference and the local one is released. The
        // signature bitmap below is handed over instead, so no release follows it.
        CGPSPosition* position = new CGPSPosition();
        position->SetLatitude(52.123456);
        position->SetLongitude(-4.5);
        header->SetPosition(position);
        position->Release();
        header->SetSignature(new CFileBitmap(signaturePath.c_str()));

        // One value has an id and a text, the other only a text. The expected lines show the id
        // being preferred: "pev" is V1 for the first and falls back to Damaged for the second.
        CEventFieldValue* ok = new CEventFieldValue();
        ok->SetId(_T("V1"));
        ok->SetEfvt(_T("OK"));
        CEventFieldValue* damaged = new CEventFieldValue();
        damaged->SetEfvt(_T("Damaged"));
        // The lines cover the optional parts: a weight of 0.0 leaves out "w", 10.0 is written as
        // 10, and the last timestamp exceeds the 32-bit range.
        CPackageLine* lines[] = {
            NewLine(_T("3SABC1"), 1700000001, 2.5, ok),
            NewLine(_T("3SABC2"), 1700000002, 0.0, damaged),
            NewLine(_T("3SABC3"), 5000000000LL, 10.0, NULL),
        };
        ok->Release();
        damaged->Release();
        for (CPackageLine* line : lines)
        {
            header->AddLine(line);
            line->Release();
        }
        AddPicture(header, _T("3SABC1"), picture1);
        AddPicture(header, _T("3SABC2"), picture2);
    }
    // A test that releases the header itself must set the pointer to NULL, or it would be released
    // a second time here.
    ~Registration()
    {
        if (header != NULL)
            header->Release();
    }

    // The guid and timestamp differ on each run and are read back from the header; the other
    // values are spelled out, so a wrongly stored field shows up.
    std::wstring ExpectedHeaderXml() const
    {
        return L"<ph pg=\"" + Str(header->GetGuid()) + L"\" ev=\"E1\" en=\"Delivered\" lo=\"L1\" ln=\"Depot &amp; Co\""
               L" ld=\"Back &quot;door&quot;\" ts=\"" + Number(header->GetTimestamp()) + L"\" sn=\"Jan\""
               L" lat=\"52.123456\" lon=\"-4.5\"><sig sd=\"" + CompressedBase64(signatureBytes) + L"\"/>"
               L"<pl ba=\"3SABC1\" ts=\"1700000001\" w=\"2.5\" pev=\"V1\"/>"
               L"<pl ba=\"3SABC2\" ts=\"1700000002\" pev=\"Damaged\"/>"
               L"<pl ba=\"3SABC3\" ts=\"5000000000\" w=\"10\"/></ph>";
    }
    // Only indexes 0 and 1 exist. The contents come from what was written rather than from the
    // file, and "iat" is the extension of the file name.
    std::wstring ExpectedPictureXml(int index) const
    {
        CPictureAttachment* picture = (CPictureAttachment*)header->GetPictures().GetAt(index);
        std::string bytes = index == 0 ? pictureBytes : "JFIF";
        return L"<ia iad=\"" + CompressedBase64(bytes) + L"\" iat=\"jpg\" id=\"" + Str(picture->GetId()) +
               L"\" ba=\"" + Str(picture->GetBarcode()) + L"\"/>";
    }

    CPackageHeader* header = NULL;
    std::wstring signaturePath, picture1, picture2;
    std::string signatureBytes, pictureBytes;
};

} // namespace

TEST(Registration, DocumentsOfAFullRegistration)
{
    TempDir dir;
    Registration registration(dir);
    // A borrowed pointer: the fixture keeps the reference.
    CPackageHeader* header = registration.header;
    EXPECT_TRUE(IsGuidText(header->GetGuid()));
    EXPECT_TRUE(header->IsSignatureRequired());
    EXPECT_EQ(CString(_T("E1")), header->GetEventId());

    // Each ToXml call returns a new element that the caller deletes.
    CXMLElement* ph = header->ToXml();
    EXPECT_EQ(registration.ExpectedHeaderXml(), Xml(ph));
    delete ph;
    CXMLElement* ia = ((CPictureAttachment*)header->GetPictures().GetAt(0))->ToXml();
    EXPECT_EQ(registration.ExpectedPictureXml(0), Xml(ia));
    delete ia;

    // Queued as the controller does it: "ph" first, then one "ia" per picture, each wrapped
    // whole in its own "reliable" file.
    std::wstring folder = dir / L"msg";
    COutgoingQueue queue(folder.c_str());
    CQueueService service(&queue, NULL);
    CPtrArray documents;
    // One header document plus two pictures gives three entries, in the order the guids are
    // returned and the expected texts are listed below.
    ASSERT_TRUE(header->BuildDocuments(documents));
    ASSERT_EQ(3, (int)documents.GetSize());
    CStringArray guids;
    ASSERT_TRUE(service.EnqueueAll(documents, guids));
    // Queueing leaves the elements with the caller, so they are deleted here once their text is in
    // the queue.
    for (INT_PTR i = 0; i < documents.GetSize(); i++)
        delete (CXMLElement*)documents.GetAt(i);
    ASSERT_EQ(3, (int)guids.GetSize());
    std::wstring expected[] = { registration.ExpectedHeaderXml(), registration.ExpectedPictureXml(0),
                                registration.ExpectedPictureXml(1) };
    for (int i = 0; i < 3; i++)
    {
        std::wstring reliable = L"<reliable guid=\"" + Str(guids[i]) + L"\" content=\"" + EscapeAttribute(expected[i]) +
                                L"\" failed_attempts=\"0\"/>";
        // The expected text is pure ASCII, so narrowing it character by character keeps it intact
        // for the byte comparison with the file.
        EXPECT_EQ(std::string(reliable.begin(), reliable.end()), FileText(folder + L"\\" + Str(guids[i]) + L".msg"));
    }

    // The history line names the "ph" entry, not the registration's own guid.
    CHistoryItem* item = CHistoryItem::CreateFromHeader(header);
    // The item starts with the header's guid; the caller replaces it with the first queue guid,
    // which belongs to the "ph" document.
    EXPECT_EQ(header->GetGuid(), item->GetMessageGuid());
    item->SetMessageGuid(guids[0]);
    CXMLElement* history = item->ToXml();
    EXPECT_EQ(L"<history_item message_guid=\"" + Str(guids[0]) + L"\" event_name=\"Delivered\" location_name=\"Depot &amp; Co\""
              L" timestamp=\"" + Number(header->GetTimestamp()) + L"\" item_count=\"3\" acked=\"0\" failed=\"0\"/>",
              Xml(history));
    delete history;
    item->Release();

    // Finishing destroys the header, and with it the registration's files.
    header->Release();
    // Keeps the fixture's destructor from releasing the destroyed header.
    registration.header = NULL;
    EXPECT_FALSE(FileExists(registration.signaturePath));
    EXPECT_FALSE(FileExists(registration.picture1));
    EXPECT_FALSE(FileExists(registration.picture2));
    // The queued messages carry the file contents inside them, so they outlive the deleted
    // originals.
    EXPECT_EQ(3, queue.GetCount());
}

TEST(Registration, MinimalHeader)
{
    // An empty event name must leave out "en" altogether rather than write an empty attribute.
    CEventCode* code = NewEventCode(_T("E1"), _T(""), FALSE);
    CPackageHeader* header = CPackageHeader::CreateForEventCode(code);
    code->Release();
    header->SetLocationId(_T("L1"));
    // Read after the header was created, so its timestamp cannot be later unless the clock is set
    // back; five seconds allow for a slow run.
    __int64 now = _time64(NULL);
    EXPECT_LE(header->GetTimestamp(), now);
    EXPECT_GE(header->GetTimestamp(), now - 5);
    CXMLElement* ph = header->ToXml();
    EXPECT_EQ(L"<ph pg=\"" + Str(header->GetGuid()) + L"\" ev=\"E1\" lo=\"L1\" ts=\"" + Number(header->GetTimestamp()) + L"\"/>",
              Xml(ph));
    delete ph;
    header->Release();

    CPictureAttachment picture;
    picture.SetBarcode(_T("B"));
    picture.SetIadi(_T("di"));
    picture.SetIac(_T("c"));
    TempDir dir;
    // The name has no extension, which is why the expected document has no "iat".
    std::wstring path = dir / L"pic";
    ASSERT_TRUE(WriteFileBytes(path, "x"));
    picture.SetFilePath(path.c_str());
    CXMLElement* ia = picture.ToXml();
    EXPECT_EQ(L"<ia iad=\"" + CompressedBase64("x") + L"\" id=\"" + Str(picture.GetId()) + L"\" ba=\"B\" iadi=\"di\" iac=\"c\"/>", Xml(ia));
    delete ia;
}

// Each round breaks one file or the signature in a fresh registration. A broken part spoils only
// its own document, yet BuildDocuments must then refuse the whole set.
TEST(Registration, UnreadableFilesGiveNoDocument)
{
    enum Fault { SignatureMissing, SignatureNotSet, PictureMissing };
    for (Fault fault : { SignatureMissing, SignatureNotSet, PictureMissing })
    {
        TempDir dir;
        Registration registration(dir);
        CPackageHeader* header = registration.header;
        // Picks a file that the current fault leaves alone, so its survival can be checked after
        // the failed build.
        std::wstring kept = fault == PictureMissing ? registration.signaturePath : registration.picture1;
        if (fault == SignatureMissing)
            DeleteFileW(registration.signaturePath.c_str());
        else if (fault == SignatureNotSet)
            header->SetSignature(NULL);   // the event code asks for one
        else
            DeleteFileW(registration.picture2.c_str());

        CXMLElement* ph = header->ToXml();
        EXPECT_EQ(fault == PictureMissing, ph != NULL) << fault;
        // Deleting NULL does nothing, so the rounds without a document need no separate branch.
        delete ph;
        CXMLElement* ia = ((CPictureAttachment*)header->GetPictures().GetAt(1))->ToXml();
        EXPECT_EQ(fault != PictureMissing, ia != NULL) << fault;
        delete ia;

        // Nothing is built to be queued, and the registration keeps its files for another try.
        CPtrArray documents;
        // The list starts with a dummy entry, so the size of 0 below proves that a failed build
        // empties the list instead of leaving it untouched.
        documents.Add(NULL);
        EXPECT_FALSE(header->BuildDocuments(documents)) << fault;
        EXPECT_EQ(0, (int)documents.GetSize());
        EXPECT_TRUE(FileExists(kept)) << fault;
    }

    // Without a signature, an event code that does not ask for one gives a "ph" without "sig".
    CPackageHeader plain;
    CXMLElement* ph = plain.ToXml();
    ASSERT_TRUE(ph != NULL);
    EXPECT_EQ(0, ph->GetChildCount());
    delete ph;
    EXPECT_EQ(NULL, SignatureImageToXml(NULL));
}

TEST(Registration, LinesPicturesAndOwnership)
{
    TempDir dir;
    CPackageHeader* header = new CPackageHeader();
    // The twin shares its barcode with the first line and the third differs only in case, which
    // separates lookup by barcode, case-sensitive, from removal by object.
    CPackageLine* a = NewLine(_T("ABC"), 1, 0.0, NULL);
    CPackageLine* twin = NewLine(_T("ABC"), 2, 0.0, NULL);
    CPackageLine* lower = NewLine(_T("abc"), 3, 0.0, NULL);
    header->AddLine(a);
    // One reference from creation and one from the header; removal takes the count back to 1.
    EXPECT_EQ(2, a->GetRefCount());
    EXPECT_TRUE(header->HasBarcode(twin));
    EXPECT_FALSE(header->HasBarcode(lower));
    EXPECT_FALSE(header->RemoveLine(twin));   // by identity, not by barcode
    EXPECT_TRUE(header->RemoveLine(a));
    EXPECT_EQ(1, a->GetRefCount());
    EXPECT_EQ(0, header->GetLineCount());
    header->AddLine(twin);
    header->AddLine(lower);
    header->RemoveAllLines();
    EXPECT_EQ(1, twin->GetRefCount());
    a->Release();
    twin->Release();
    lower->Release();

    CEventFieldValue* first = new CEventFieldValue();
    CEventFieldValue* second = new CEventFieldValue();
    CPackageLine* line = new CPackageLine();
    EXPECT_TRUE(IsGuidText(line->GetGuid()));
    // Setting the second value drops the line's reference to the first, leaving counts of 1 and 2.
    // Releasing the line then gives back the other one.
    line->SetValue(first);
    line->SetValue(second);
    EXPECT_EQ(1, first->GetRefCount());
    EXPECT_EQ(2, second->GetRefCount());
    line->Release();
    EXPECT_EQ(1, second->GetRefCount());
    first->Release();
    second->Release();

    // Pictures of exactly one barcode go with their files; missing files are passed over.
    std::wstring p1 = dir / L"p1", p2 = dir / L"p2", p3 = dir / L"p3", p4 = dir / L"p4";
    for (const std::wstring& path : { p1, p3, p4 })
        ASSERT_TRUE(WriteFileBytes(path, "jpg"));
    AddPicture(header, _T("ABC"), p1);
    AddPicture(header, _T("ABC"), p2);   // never written
    AddPicture(header, _T("abc"), p3);
    AddPicture(header, _T("XYZ"), p4);
    // Two of the four pictures match, including the one whose file does not exist. The remaining
    // two keep their order, so "abc" moves to index 0.
    header->RemovePicture(_T("ABC"));
    ASSERT_EQ(2, (int)header->GetPictures().GetSize());
    EXPECT_EQ(CString(_T("abc")), ((CPictureAttachment*)header->GetPictures().GetAt(0))->GetBarcode());
    EXPECT_FALSE(FileExists(p1));
    EXPECT_TRUE(FileExists(p3));
    EXPECT_TRUE(FileExists(p4));

    // A new signature replaces the old one, file and all; the header owns the last one.
    std::wstring s1 = dir / L"s1", s2 = dir / L"s2";
    ASSERT_TRUE(WriteFileBytes(s1, SignatureBitmapBytes()));
    ASSERT_TRUE(WriteFileBytes(s2, SignatureBitmapBytes()));
    header->SetSignature(new CFileBitmap(s1.c_str()));
    header->SetSignature(new CFileBitmap(s2.c_str()));
    EXPECT_FALSE(FileExists(s1));
    EXPECT_TRUE(FileExists(s2));

    CGPSPosition* position = new CGPSPosition();
    header->SetPosition(position);
    EXPECT_TRUE(header->HasPosition());
    EXPECT_EQ(2, position->GetRefCount());
    // This is the last reference, so the remaining pictures and the signature go with their files,
    // while the position survives on the test's own reference.
    header->Release();
    EXPECT_EQ(1, position->GetRefCount());
    position->Release();
    EXPECT_FALSE(FileExists(p3));
    EXPECT_FALSE(FileExists(p4));
    EXPECT_FALSE(FileExists(s2));
}

TEST(Registration, StripControlChars)
{
    // Control characters are removed and outer spaces trimmed, while inner spaces and characters
    // such as 0xE9 stay: space, tab, A, 0x1D, space, B, space becomes "A B". The first literal is
    // split because a hex escape takes every hex digit that follows, so the 3 of the barcode would
    // otherwise join the 02.
    struct Case { LPCTSTR text; LPCTSTR stripped; } cases[] = {
        { _T("\x02") _T("3SABC123\r\n"), _T("3SABC123") },
        { _T(" \tA\x1D B "), _T("A B") },
        { _T("\x1B\x1B"), _T("") },
        { _T(""), _T("") },
        { _T("Caf\x00e9"), _T("Caf\x00e9") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.stripped), StripControlChars(c.text));
    // NULL is accepted and gives an empty string.
    EXPECT_EQ(CString(), StripControlChars(NULL));
}

TEST(HistoryItem, DocumentReadBackAndOrder)
{
    // Empty texts are left out of the document, whereas the numbers and flags are written even
    // when zero.
    CHistoryItem item;
    CXMLElement* fresh = item.ToXml();
    EXPECT_EQ(L"<history_item timestamp=\"0\" item_count=\"0\" acked=\"0\" failed=\"0\"/>", Xml(fresh));
    delete fresh;

    // Beyond 2038, names in any case, unknown names ignored, flags set by any non-zero value.
    LPCTSTR attributes[] = {
        _T("MESSAGE_GUID"), _T("g-1"), _T("Event_Name"), _T("Pick up"), _T("timestamp"), _T("4102444800"),
        _T("item_count"), _T("12"), _T("acked"), _T("2"), _T("failed"), _T("0"), _T("colour"), _T("red"), NULL,
    };
    CHistoryItem read;
    // Set beforehand and absent from the list, to show that reading changes only the attributes it
    // finds.
    read.SetLocationName(_T("kept"));
    // The array alternates names and values and ends at the NULL.
    read.ReadAttributes(attributes);
    EXPECT_EQ(CString(_T("g-1")), read.GetMessageGuid());
    EXPECT_EQ(CString(_T("Pick up")), read.GetEventName());
    EXPECT_EQ(CString(_T("kept")), read.GetLocationName());
    EXPECT_EQ(4102444800LL, read.GetTimestamp());
    EXPECT_EQ(12, read.GetItemCount());
    EXPECT_TRUE(read.IsAcked());
    EXPECT_FALSE(read.IsFailed());

    // What is written reads back the same.
    read.SetFailed(TRUE);
    // A negative timestamp must survive the round trip with its sign.
    read.SetTimestamp(-5);
    CXMLElement* element = read.ToXml();
    std::vector<LPCTSTR> pairs;
    std::vector<CString> texts;
    for (int i = 0; i < element->GetAttributeCount(); i++)
    {
        texts.push_back(element->GetAttributeName(i));
        texts.push_back(element->GetAttributeValue(i));
    }
    // The pointers refer to text held by the strings, so they are collected only after the vector
    // has stopped growing, and the strings must live until the read is done.
    for (const CString& text : texts)
        pairs.push_back(text);
    pairs.push_back(NULL);
    CHistoryItem again;
    again.ReadAttributes(pairs.data());
    CXMLElement* second = again.ToXml();
    EXPECT_EQ(Xml(element), Xml(second));
    delete element;
    delete second;

    // Newest first, timestamps compared as 64-bit values.
    __int64 stamps[] = { 100, 4294967396LL, 200, 100, -1 };
    // 4294967396 is 2^32 + 100, so cut to 32 bits it would equal the two entries of 100 and sort
    // below 200. The -1 must come last, which requires a signed comparison.
    CPtrArray items;
    for (__int64 stamp : stamps)
    {
        CHistoryItem* entry = new CHistoryItem();
        entry->SetTimestamp(stamp);
        entry->SetMessageGuid(CString(std::to_wstring(stamp).c_str()));
        items.Add(entry);
    }
    // qsort passes the addresses of the array slots, so the comparison receives pointers to item
    // pointers; the direct call below passes &a and &b for the same reason.
    qsort(items.GetData(), items.GetSize(), sizeof(void*), CHistoryItem::CompareNewestFirst);
    std::wstring order;
    for (INT_PTR i = 0; i < items.GetSize(); i++)
        order += Number(((CHistoryItem*)items.GetAt(i))->GetTimestamp()) + L" ";
    EXPECT_EQ(L"4294967396 200 100 100 -1 ", order);
    // After sorting, indexes 2 and 3 hold the two entries of 100, which must compare as equal.
    CHistoryItem* a = (CHistoryItem*)items.GetAt(2);
    CHistoryItem* b = (CHistoryItem*)items.GetAt(3);
    EXPECT_EQ(0, CHistoryItem::CompareNewestFirst(&a, &b));

    // Borrows two of the items without adding references; each item is released once, through the
    // full list at the end.
    CPtrArray newest;
    newest.Add(items.GetAt(0));
    newest.Add(items.GetAt(1));
    CXMLElement* list = HistoryToXml(newest);
    EXPECT_EQ(L"<history_items><history_item message_guid=\"4294967396\" timestamp=\"4294967396\" item_count=\"0\" acked=\"0\" failed=\"0\"/>"
              L"<history_item message_guid=\"200\" timestamp=\"200\" item_count=\"0\" acked=\"0\" failed=\"0\"/></history_items>",
              Xml(list));
    delete list;
    // An empty history still gives a root element rather than NULL.
    CPtrArray none;
    CXMLElement* empty = HistoryToXml(none);
    EXPECT_EQ(L"<history_items/>", Xml(empty));
    delete empty;
    for (INT_PTR i = 0; i < items.GetSize(); i++)
        ((CHistoryItem*)items.GetAt(i))->Release();
}
