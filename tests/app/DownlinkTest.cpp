/*
 * Feeds XML to CDownlinkHandler, through a parser or by direct calls, and checks what reaches the
 * controller's data store and the disk. The helpers ahead of the fixture build pictures byte by
 * byte, some sound and some with a part missing or at odds with another, which travel as base64 in
 * an event code's "ic" attribute. The handler, the store and the test share one controller: it
 * names the user whose folder receives the icons and collects the messages until TakeMessages
 * fetches them. The fixture keeps an "outside" folder beside the program folder, so a full listing
 * reveals a file written in the wrong place.
 */
#include <gtest/gtest.h>
#include <climits>
#include <memory>
#include "app/DataStore.h"
#include "app/DownlinkHandler.h"
#include "app/HistoryItem.h"
#include "app/OutgoingMessage.h"
#include "app/OutgoingQueue.h"
#include "app/UserData.h"
#include "messaging/Base64.h"
#include "ui/AlphaImage.h"
#include <zlib.h>
#include "UserDataTestSupport.h"

namespace
{

// Cuts each character to one byte, so it is for ASCII text only, such as base64.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += (char)c;
    return out;
}

std::string Base64Of(const std::string& bytes)
{
    return Narrow(W(Base64Encode((const BYTE*)bytes.data(), (int)bytes.size())));
}

// The decoder's buffer was allocated with new[] and belongs to the caller. It is copied with its
// length, since the picture contains zero bytes, and then freed.
std::string SmallPng()
{
    int count = 0;
    BYTE* bytes = Base64Decode(CString(SmallPngBase64()), &count);
    std::string png((const char*)bytes, count);
    delete[] bytes;
    return png;
}

// A PNG header that claims a picture far larger than any icon.
std::string HugePngHeader()
{
    std::string png = SmallPng();
    const unsigned char side[4] = { 0x00, 0x00, 0x27, 0x10 };   // 10000
    // The width starts at byte 16, after 8 bytes of signature, 4 of chunk length and 4 of chunk
    // type, and the height follows at 20. Both are stored with the high byte first: 0x2710 is
    // 10000.
    png.replace(16, 4, (const char*)side, 4);
    png.replace(20, 4, (const char*)side, 4);
    return png;
}

// Spaces only group the digits for the reader and are dropped first, so "0100 3b" gives the bytes
// 01, 00 and 3B. A single digit left at the end is ignored, and a pair that does not start with a
// hex digit makes stoi throw.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    std::string digits;
    for (char c : hex)
        if (c != ' ')
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += (char)std::stoi(digits.substr(i, 2), nullptr, 16);
    return bytes;
}

// Writes the low byte first, as bitmap files want it: Le(40, 4) gives 28 00 00 00. A negative
// height cast to unsigned keeps its bits, so -2 becomes FE FF FF FF.
std::string Le(unsigned value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; i++)
        out += (char)((value >> (8 * i)) & 0xFF);
    return out;
}

// Writes the high byte first, as PNG files want it: 13 gives 00 00 00 0D.
std::string Be32(unsigned value)
{
    std::string out;
    for (int i = 3; i >= 0; i--)
        out += (char)((value >> (8 * i)) & 0xFF);
    return out;
}

// Builds length, type, data and checksum. The checksum covers type and data but not the length, so
// it stays right when a length is passed in to make the chunk lie about its size: "xx" with 4000
// claims 4000 bytes where 2 follow. With the default of -1 the true size is written.
std::string PngChunk(const std::string& type, const std::string& data, int length = -1)
{
    std::string body = type + data;
    uLong crc = crc32(0, (const Bytef*)body.data(), (uInt)body.size());
    return Be32(length < 0 ? (unsigned)data.size() : (unsigned)length) + body + Be32((unsigned)crc);
}

// The data is 4 + 4 + 1 + 1 + 3 = 13 bytes. A smaller length shortens the data and the length
// field together, so the chunk agrees with itself and is wrong only in being too short for a
// header.
std::string PngHeader(unsigned width, unsigned height, int depth, int colourType, int length = 13)
{
    std::string data = Be32(width) + Be32(height) + (char)depth + (char)colourType + std::string(3, '\0');
    return PngChunk("IHDR", data.substr(0, length < 13 ? length : 13), length);
}

// Rows of bytes 0 (a palette index or a dark pixel), compressed as a PNG's image data.
std::string PngData(unsigned rowBytes, unsigned height)
{
    // In a PNG a filter byte precedes the pixels of a row, hence the 1 added to rowBytes. A row of
    // two palette indices takes 3 bytes, a row of one 32-bit pixel 5.
    std::string raw;
    for (unsigned y = 0; y < height; y++)
        raw += std::string(1 + rowBytes, '\0');
    // compressBound gives the largest size the result can have. compress then sets length to the
    // size really used, and the resize below cuts off the unused rest, which would otherwise
    // become part of the chunk.
    uLongf length = compressBound((uLong)raw.size());
    std::string packed(length, '\0');
    compress((Bytef*)&packed[0], &length, (const Bytef*)raw.data(), (uLong)raw.size());
    packed.resize(length);
    return PngChunk("IDAT", packed);
}

const std::string kPngSignature = FromHex("89504e470d0a1a0a");
// The closing chunk has no data: its length field is 0 and its checksum covers just the four
// letters of the type.
const std::string kPngEnd = PngChunk("IEND", "");

// A bitmap file with the header's fields as given, then tableBytes of colour table and
// pixelBytes of pixels.
std::string Bmp(int width, int height, int bits, int compression, unsigned colours, int tableBytes, int pixelBytes,
                int planes = 1, unsigned headerSize = 40)
{
    // These fields always come to 40 bytes. Another headerSize changes only the number written in
    // the first field, which makes a header that contradicts itself.
    std::string info = Le(headerSize, 4) + Le((unsigned)width, 4) + Le((unsigned)height, 4) + Le(planes, 2)
                       + Le(bits, 2) + Le(compression, 4) + Le(pixelBytes, 4) + Le(2835, 4) + Le(2835, 4)
                       + Le(colours, 4) + Le(0, 4);
    // The pixels start after the 14 bytes of file header, the 40 of picture header and the colour
    // table. With 2 colours of 4 bytes that is 14 + 40 + 8 = 62.
    unsigned offset = 14 + (unsigned)info.size() + tableBytes;
    std::string file = "BM" + Le(offset + pixelBytes, 4) + Le(0, 4) + Le(offset, 4) + info;
    // Callers must give pixelBytes with rows padded to 4 bytes. Two pixels of 24 bits take 6
    // bytes, padded to 8, so a sound picture two rows high needs 16; at 8 bits it needs 2 * 4 = 8.
    return file + std::string(tableBytes, '\x7F') + std::string(pixelBytes, '\0');
}

// One entry of the tables below. The text names the entry when a check fails. The broken pictures
// leave out the sides, which are then 0 and are not read.
struct Picture
{
    const char* what;
    std::string bytes;
    int width;
    int height;
};

// Pictures whose headers are whole and agree with themselves, with their sides.
std::vector<Picture> SoundPictures()
{
    // The start shared by the GIF entries: signature, then width and height of 1, low byte first.
    // The next byte tells whether a colour table follows for the whole picture: after 80 come six
    // bytes for two colours, after 00 none, and then the frame has to bring its own.
    const std::string gifScreen = "474946383961 0100 0100 ";
    return {
        { "png, 32 bits", SmallPng(), 3, 2 },
        { "png with a palette", kPngSignature + PngHeader(2, 1, 8, 3) + PngChunk("PLTE", FromHex("ff0000 00ff00"))
                                    + PngData(2, 1) + kPngEnd, 2, 1 },
        { "gif with a global table", FromHex(gifScreen + "80 00 00 ffffff 000000 2c 0000 0000 0100 0100 00 02 02 4401 00 3b"), 1, 1 },
        { "gif with its frame's table", FromHex(gifScreen + "00 00 00 2c 0000 0000 0100 0100 80 ffffff 000000 02 02 4401 00 3b"), 1, 1 },
        { "gif with a graphic control block", FromHex(gifScreen + "80 00 00 ffffff 000000 21 f9 04 01 00 00 00 00"
                                                      "2c 0000 0000 0100 0100 00 02 02 4401 00 3b"), 1, 1 },
        { "bmp, 24 bits", Bmp(2, 2, 24, 0, 0, 0, 16), 2, 2 },
        { "bmp, 8 bits with 2 colours", Bmp(2, 2, 8, 0, 2, 8, 8), 2, 2 },
        { "bmp, 8 bits top-down", Bmp(2, -2, 8, 0, 0, 1024, 8), 2, 2 },
    };
}

// Headers with a part missing or at odds with another: no decoder may see them.
std::vector<Picture> BrokenPictures()
{
    // Several entries promise more than they hold. The bitmap of 256 colours needs a table of 256
    // * 4 = 1024 bytes and has 40, and the one with cut pixels has 10 bytes of 16. Others break a
    // limit: 300 colours cannot be told apart by 8 bits, and a palette of three is too large for
    // depth 1.
    const std::string gifScreen = "474946383961 0100 0100 ";
    // A sound start with its table of two colours, so an entry built on it is refused for what
    // comes after.
    const std::string gifTable = gifScreen + "80 00 00 ffffff 000000 ";
    // A sound header of one pixel with 8 bits for each of four channels. Its row takes 4 bytes,
    // which is why the entries using it pass 4 to PngData.
    const std::string rgba = PngHeader(1, 1, 8, 6);
    return {
        { "gif without any colour table", FromHex(gifScreen + "00 00 00 2c 0000 0000 0100 0100 00 02 02 4401 00 3b") },
        { "gif whose global table is cut", FromHex(gifScreen + "87 00 00 ffffff 000000") },
        { "gif whose frame's table is cut", FromHex(gifScreen + "00 00 00 2c 0000 0000 0100 0100 87 ffffff") },
        { "gif frame beyond the screen", FromHex(gifTable + "2c 0000 0000 0200 0200 00 02 02 4401 00 3b") },
        { "gif frame without pixels", FromHex(gifTable + "2c 0000 0000 0000 0100 00 02 02 4401 00 3b") },
        { "gif screen of no size", FromHex("474946383961 0000 0000 80 00 00 ffffff 000000 2c 0000 0000 0100 0100 00 02 02 4401 00 3b") },
        { "gif code size beyond 8 bits", FromHex(gifTable + "2c 0000 0000 0100 0100 00 0c 02 4401 00 3b") },
        { "gif image data cut", FromHex(gifTable + "2c 0000 0000 0100 0100 00 02 09 4401") },
        { "gif without its end", FromHex(gifTable + "2c 0000 0000 0100 0100 00 02 02 4401 00") },
        { "gif without a frame", FromHex(gifTable + "3b") },
        { "gif control block of 5 bytes", FromHex(gifTable + "21 f9 05 01 00 00 00 00 00 2c 0000 0000 0100 0100 00 02 02 4401 00 3b") },
        { "gif unknown block", FromHex(gifTable + "99 3b") },
        { "gif second frame without colours", FromHex(gifScreen + "00 00 00 2c 0000 0000 0100 0100 80 ffffff 000000 02 02 4401 00"
                                                      "2c 0000 0000 0100 0100 00 02 02 4401 00 3b") },
        { "png palette picture without a palette", kPngSignature + PngHeader(1, 1, 8, 3) + PngData(1, 1) + kPngEnd },
        { "png palette after the data", kPngSignature + PngHeader(1, 1, 8, 3) + PngData(1, 1)
                                            + PngChunk("PLTE", FromHex("ff0000")) + kPngEnd },
        { "png palette larger than its depth", kPngSignature + PngHeader(1, 1, 1, 3)
                                                   + PngChunk("PLTE", FromHex("ff0000 00ff00 0000ff")) + PngData(1, 1) + kPngEnd },
        { "png palette in a grey picture", kPngSignature + PngHeader(1, 1, 8, 0) + PngChunk("PLTE", FromHex("ff0000"))
                                               + PngData(1, 1) + kPngEnd },
        { "png palette of part of a colour", kPngSignature + PngHeader(1, 1, 8, 3) + PngChunk("PLTE", FromHex("ff00"))
                                                 + PngData(1, 1) + kPngEnd },
        { "png transparency beyond the palette", kPngSignature + PngHeader(1, 1, 8, 3) + PngChunk("PLTE", FromHex("ff0000"))
                                                     + PngChunk("tRNS", FromHex("0000")) + PngData(1, 1) + kPngEnd },
        { "png header of 12 bytes", kPngSignature + PngHeader(1, 1, 8, 6, 12) + PngData(4, 1) + kPngEnd },
        { "png of no width", kPngSignature + PngHeader(0, 1, 8, 6) + PngData(4, 1) + kPngEnd },
        { "png of depth 3", kPngSignature + PngHeader(1, 1, 3, 6) + PngData(4, 1) + kPngEnd },
        { "png of colour type 5", kPngSignature + PngHeader(1, 1, 8, 5) + PngData(4, 1) + kPngEnd },
        { "png without image data", kPngSignature + rgba + kPngEnd },
        { "png without its end", kPngSignature + rgba + PngData(4, 1) },
        { "png chunk running past the end", kPngSignature + rgba + PngChunk("IDAT", "xx", 4000) },
        { "png header not first", kPngSignature + PngChunk("gAMA", Be32(45455)) + rgba + PngData(4, 1) + kPngEnd },
        { "png far larger than an icon", HugePngHeader() },
        { "bmp, 8 bits without a colour table", Bmp(2, 2, 8, 0, 0, 0, 8) },
        { "bmp with more colours than its depth", Bmp(2, 2, 8, 0, 300, 1200, 8) },
        { "bmp colour table cut", Bmp(2, 2, 8, 0, 256, 40, 8) },
        { "bmp of no planes", Bmp(2, 2, 24, 0, 0, 0, 16, 0) },
        { "bmp of 7 bits", Bmp(2, 2, 7, 0, 0, 0, 16) },
        { "bmp run-length at 24 bits", Bmp(2, 2, 24, 1, 0, 0, 16) },
        { "bmp run-length top-down", Bmp(2, -2, 8, 1, 2, 8, 8) },
        { "bmp of no height", Bmp(2, 0, 24, 0, 0, 0, 16) },
        { "bmp pixels cut", Bmp(2, 2, 24, 0, 0, 0, 10) },
        { "bmp header of 20 bytes", Bmp(2, 2, 24, 0, 0, 0, 16, 1, 20) },
        { "jpeg frame without components", FromHex("ffd8 ffc0 0008 08 0001 0001 00 ffda 0008 01 0100 003f00 00 ffd9") },
        { "jpeg without a scan", FromHex("ffd8 ffc0 000b 08 0001 0001 01 011100 ffd9") },
        { "not a picture", "hello, icon" },
    };
}

class DownlinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = tmp.Path() + L"\\app";
        ASSERT_TRUE(CreateDirectoryW(app.c_str(), NULL));
        // Lies beside the program folder, with a file whose content must survive names that try to
        // climb out.
        ASSERT_TRUE(CreateDirectoryW((tmp / L"outside").c_str(), NULL));
        ASSERT_TRUE(WriteFileBytes(tmp / L"outside\\keep.txt", "keep"));
        // Messages for the user are delivered through this window, on the thread of the test.
        ASSERT_TRUE(controller.CreateWindowForMessages());
        // The store belongs to the controller, so the fixture keeps a plain pointer and must not
        // delete it.
        store = controller.GetDataStore();
        // Folder and clock are set before any XML is fed: icons are written below this folder, and
        // the clock decides which history entries are too old.
        store->SetAppFolder(app.c_str());
        store->SetClock(&clock);
        handler.reset(new CDownlinkHandler(store, &controller));
    }

    // The handler works on the store and goes first. The check for null matters when an ASSERT in
    // SetUp stops before the store is fetched, because GoogleTest calls TearDown even then.
    void TearDown() override
    {
        handler.reset();
        if (store != nullptr)
            store->ClearAll();
    }

    // As the stream delivers them: elements inside one open root.
    BOOL Feed(const std::string& xml) { return FeedXml(handler.get(), "<stream>" + xml + "</stream>"); }

    // Gives the store's own object without a reference for the caller. It must not be kept across
    // a Feed that empties the list, as "<ecs/>" does. An index past the end gives NULL.
    CEventCode* Code(INT_PTR index)
    {
        const CPtrArray& codes = store->GetEventCodes();
        return index < codes.GetSize() ? (CEventCode*)codes[index] : NULL;
    }

    // Follows the controller's current user and ends with a backslash, so a file name can be
    // appended directly.
    std::wstring UserFolder() { return W(store->GetUserFolder()); }

    TempDir tmp;
    // Members are destroyed in reverse order: the handler first, then the controller with its
    // store, and only after them the clock and the temporary folder they use.
    std::wstring app;
    CFixedClock clock{1700000000};
    CTestController controller{_T("alice")};
    CDataStore* store = nullptr;
    std::unique_ptr<CDownlinkHandler> handler;
};

// Besides letter case this covers odd values and strays. A location outside an event code and a
// field value outside a status are dropped, and unknown elements and attributes are passed over
// without ending the parse.
TEST_F(DownlinkTest, ElementsInAnyLetterCaseChangeTheStore)
{
    ASSERT_TRUE(Feed(
        "<update><ECS><Ec ID=\"E1\" NM=\"One\" US=\"3\" Rw=\"0\" EP=\"-1\" SPE=\"1\" unknown=\"x\">"
        "<LO id=\"L1\" Nm=\"Dock\"/><lo ID=\"L2\"/></Ec><ec id=\"E2\"/><ec id=\"E1\"/></ECS>"
        "<lo id=\"stray\"/><efv id=\"stray\"/>"
        "<Es ESIU=\"2\" ESLC=\"Status\"><EFV ID=\"v1\" EFVT=\"Damaged\"/></Es>"
        "<Setting KEY=\"gps_mode\" VALUE=\" 2\"/>"
        "<ARTICLES><Article ID=\"A1\" NAME=\"Box\" COUNT=\"5\"/><article id=\"A1\" name=\"Box2\" count=\"99999999999\"/></ARTICLES>"
        "<History_Item MESSAGE_GUID=\"g1\" TIMESTAMP=\"1700000000\" ACKED=\"0\" FAILED=\"7\" ITEM_COUNT=\"4\"/>"
        "<history_item message_guid=\"g2\" timestamp=\"1700000000\" acked=\"0\" failed=\"0\" item_count=\"1\"/>"
        "<Reliable_Response GUID=\"g2\" TYPE=\"PACKAGE_HEADER\" RESULT_CODE=\"SUCCESS\"/>"
        "<los/></update>"));

    ASSERT_EQ(3, store->GetEventCodes().GetSize());
    CEventCode* first = Code(0);
    EXPECT_EQ(L"E1", W(first->GetId()));
    EXPECT_EQ(L"One", W(first->GetName()));
    // A flag is true for any number but 0: "3" and "-1" count as set, "0" does not. The "7" of the
    // history item's failed flag below is read the same way.
    EXPECT_TRUE(first->GetUs());
    EXPECT_FALSE(first->GetRw());
    EXPECT_TRUE(first->GetEp());
    EXPECT_TRUE(first->GetSpe());
    ASSERT_EQ(2, first->GetLocationCount());
    EXPECT_EQ(L"Dock", W(first->GetLocation(0)->GetName()));
    EXPECT_EQ(L"L2", W(first->GetLocation(1)->GetId()));
    EXPECT_EQ(L"E2", W(Code(1)->GetId()));
    EXPECT_EQ(0, Code(1)->GetLocationCount());
    EXPECT_EQ(L"E1", W(Code(2)->GetId()));    // a repeated id is added again

    // Unlike the pointers from the lists, this one comes with a reference for the caller, which
    // the Release further down gives back.
    CEventStatus* status = store->GetEventStatus();
    ASSERT_NE((CEventStatus*)NULL, status);
    EXPECT_TRUE(status->GetEsiu());
    EXPECT_EQ(L"Status", W(status->GetEslc()));
    ASSERT_EQ(1, status->GetValueCount());
    EXPECT_EQ(L"Damaged", W(status->GetValue(0)->GetEfvt()));
    status->Release();

    // The value was sent as " 2"; the leading blank does not hinder the number.
    EXPECT_EQ(2, store->GetSettingInt(_T("gps_mode"), 0));
    // Articles are replaced by id, so the second A1 leaves one entry with the new name.
    ASSERT_EQ(1, store->GetArticles().GetSize());
    CArticle* article = (CArticle*)store->GetArticles()[0];
    EXPECT_EQ(L"Box2", W(article->GetName()));
    // 99999999999 does not fit into an int and is held at the largest one instead of wrapping.
    EXPECT_EQ(INT_MAX, article->GetCount());

    CHistoryItem* item = store->FindHistoryItem(_T("g1"));
    ASSERT_NE((CHistoryItem*)NULL, item);
    EXPECT_FALSE(item->IsAcked());
    EXPECT_TRUE(item->IsFailed());
    EXPECT_EQ(4, item->GetItemCount());

    // The answer reached the controller, which acknowledged its registration.
    CHistoryItem* answered = store->FindHistoryItem(_T("g2"));
    ASSERT_NE((CHistoryItem*)NULL, answered);
    EXPECT_TRUE(answered->IsAcked());
    EXPECT_FALSE(answered->IsFailed());
    EXPECT_TRUE(controller.TakeMessages().empty());
}

TEST_F(DownlinkTest, ListsReplaceTheirMembersAndCutRecordsAreDropped)
{
    ASSERT_TRUE(Feed("<ecs><ec id=\"A\"/><ec id=\"B\"/></ecs><articles><article id=\"x\"/></articles>"));
    // The start of a list empties the old one. Event codes that follow outside the list element
    // are still added, so C and D replace A and B, while the empty article list leaves none.
    ASSERT_TRUE(Feed("<ecs/><ec id=\"C\"/><ec id=\"D\"/><articles/>"));
    ASSERT_EQ(2, store->GetEventCodes().GetSize());
    EXPECT_EQ(L"C", W(Code(0)->GetId()));
    EXPECT_EQ(L"D", W(Code(1)->GetId()));
    EXPECT_EQ(0, store->GetArticles().GetSize());

    // The stream breaks inside an article and an event code: neither is stored.
    EXPECT_FALSE(Feed("<articles><article id=\"y\" count=\"1\"/><article id=\"z\"></articles>"));
    // The list element had already emptied the store's codes when the text broke off, so none is
    // left. Of the articles in the line before, "y" was complete and stays, and "z" never got its
    // end tag.
    EXPECT_FALSE(Feed("<ecs><ec id=\"E\"><lo id=\"L\"/>"));
    EXPECT_EQ(1, store->GetArticles().GetSize());
    EXPECT_EQ(0, store->GetEventCodes().GetSize());
    // A start tag inside an unfinished one replaces it; the half-built record is released.
    handler->OnStartElement(NULL, _T("ec"), NULL);
    // Attributes come as names and values in turn, ended by NULL, the way the parser passes them.
    LPCTSTR inner[] = { _T("id"), _T("inner"), NULL };
    handler->OnStartElement(NULL, _T("ec"), inner);
    handler->OnEndElement(NULL, _T("ec"));
    // The second end tag belongs to the outer start that was replaced. Nothing is under
    // construction any more, so it must not add a code.
    handler->OnEndElement(NULL, _T("ec"));
    ASSERT_EQ(1, store->GetEventCodes().GetSize());
    EXPECT_EQ(L"inner", W(Code(0)->GetId()));
}

TEST_F(DownlinkTest, IconsAreWrittenToTheUsersFolderAndLoaded)
{
    std::string png = SmallPng();
    // "ip" is the file name and "ic" the picture in base64. The picture is stored under that name
    // with its bytes unchanged and then loaded; its sides are 3 and 2.
    ASSERT_TRUE(Feed("<ec id=\"E1\" ip=\"e1.png\" ic=\"" + Base64Of(png) + "\"/>"));
    EXPECT_EQ(png, Bytes(UserFolder() + L"e1.png"));
    ASSERT_NE((CAlphaImage*)NULL, Code(0)->GetIcon());
    EXPECT_EQ(3, Code(0)->GetIcon()->GetWidth());
    EXPECT_EQ(2, Code(0)->GetIcon()->GetHeight());

    // Without "ic" the icon comes from the file written before (as when "data.dat" is read).
    ASSERT_TRUE(Feed("<ec id=\"E2\" ip=\"e1.png\"/><ec id=\"E3\" ip=\"missing.png\"/>"));
    // A missing icon file costs the code its icon and nothing else: E3 is stored too, and the user
    // gets no message, as the end of the test checks.
    ASSERT_EQ(3, store->GetEventCodes().GetSize());
    EXPECT_NE((CAlphaImage*)NULL, Code(1)->GetIcon());
    EXPECT_EQ((CAlphaImage*)NULL, Code(2)->GetIcon());
    // The icon stays in its file: "ic" is never written back.
    ASSERT_TRUE(store->SaveData());
    std::string data = Bytes(UserFolder() + L"data.dat");
    EXPECT_NE(std::string::npos, data.find("ip=\"e1.png\""));
    EXPECT_EQ(std::string::npos, data.find("ic="));
    EXPECT_TRUE(controller.TakeMessages().empty());
}

TEST_F(DownlinkTest, HostileIconsAreRefusedAndTouchNoOtherFile)
{
    // The store's own files are put in place first, because some of the names below are aimed at
    // them.
    ASSERT_TRUE(WriteFileBytes(UserFolder() + L"data.dat", "<data user=\"alice\"/>"));
    ASSERT_TRUE(WriteFileBytes(UserFolder() + L"package_header_history.dat", "<history_items/>"));
    // Compared after each case. A listing of the whole tree catches a new file anywhere, leftover
    // temporary files included.
    const std::vector<std::wstring> before = FilesBelow(tmp.Path());
    std::string png = Base64Of(SmallPng());

    // The first picture decodes to one byte more than allowed. The second is refused by the length
    // of its text alone: its 2000 extra characters stand for 1500 bytes over the limit.
    const std::string tooLarge = Base64Of(std::string(MaxIconFileBytes + 1, 'x'));
    const std::string tooLong = std::string(Base64EncodedLength(MaxIconFileBytes) + 2000, 'A');
    // Names that lead to another folder, a device, a stream, one of the program's own files or
    // folders, or a name Windows would alter, such as one ending in a dot or blank. The last entry
    // has no name at all.
    std::vector<std::string> cases = {
        "ip=\"..\\evil.png\"", "ip=\"../evil.png\"", "ip=\"..\\..\\outside\\keep.txt\"",
        "ip=\"C:\\evil.png\"", "ip=\"\\evil.png\"", "ip=\"\\\\server\\share\\x.png\"",
        "ip=\"sub\\x.png\"", "ip=\"sub/x.png\"", "ip=\"evil.png:stream\"",
        "ip=\"con.png\"", "ip=\"CON\"", "ip=\"COM1\"", "ip=\"lpt9.txt\"", "ip=\"NUL\"", "ip=\"Aux.ico\"",
        "ip=\"data.dat\"", "ip=\"DATA.DAT\"", "ip=\"package_header_history.dat\"", "ip=\"data.dat.tmp\"",
        "ip=\"img\"", "ip=\"IMG\"", "ip=\"..\"", "ip=\".\"", "ip=\"trailing.\"", "ip=\"data.dat.\"",
        "ip=\"data.dat \"", "ip=\"blank \"", "ip=\"" + std::string(MaxIconNameLength + 1, 'a') + "\"",
        "ip=\"~0123456789abcdef.tmp\"", "ip=\"~0123456789ABCDEF.TMP\"",
        "ip=\"\"", "ip=\"star*.png\"", "ip=\"what?.png\"", "ip=\"a|b\"", "ip=\"a&lt;b\"", "ip=\"a&quot;b\"",
        "ip=\"tab&#9;.png\"", "ip=\"line&#10;.png\"", "",
    };
    // These cases get a good picture, so the name alone can be the reason for refusing. The four
    // added afterwards are the reverse: an ordinary name with content that is too large, too long,
    // undecodable or empty.
    for (std::string& c : cases)
        c += " ic=\"" + png + "\"";
    cases.push_back("ip=\"big.png\" ic=\"" + tooLarge + "\"");
    cases.push_back("ip=\"long.png\" ic=\"" + tooLong + "\"");
    cases.push_back("ip=\"odd.png\" ic=\"a\"");
    cases.push_back("ip=\"empty.png\" ic=\"\"");

    int stored = 0;
    for (const std::string& attributes : cases)
    {
        SCOPED_TRACE(attributes.substr(0, 80));
        EXPECT_TRUE(Feed("<ec id=\"hostile\" " + attributes + "/>"));
        // The event code itself is stored in spite of the refused icon. No list element is sent in
        // this loop, so the codes pile up and the newest is at stored - 1.
        ASSERT_EQ(++stored, store->GetEventCodes().GetSize());
        EXPECT_EQ((CAlphaImage*)NULL, Code(stored - 1)->GetIcon());
        EXPECT_EQ(before, FilesBelow(tmp.Path()));
        EXPECT_EQ("<data user=\"alice\"/>", Bytes(UserFolder() + L"data.dat"));
        EXPECT_EQ("<history_items/>", Bytes(UserFolder() + L"package_header_history.dat"));
        EXPECT_EQ("keep", Bytes(tmp / L"outside\\keep.txt"));
    }
    // The user hears of it once per list, on the user-interface thread.
    std::vector<std::wstring> messages = controller.TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(L"Some event code icons could not be saved.", messages[0]);
    EXPECT_EQ(16u, controller.iconTypes[0]);
    // The count runs over all refused icons since the list began, although there was a single
    // message for them.
    EXPECT_EQ((int)cases.size(), handler->GetUnsavedIconCount());
    // The "<ecs/>" begins a new list, and with it a new message becomes due.
    EXPECT_TRUE(Feed("<ecs/><ec ip=\"..\" ic=\"" + png + "\"/>"));
    EXPECT_EQ(1u, controller.TakeMessages().size());

    // Letters, digits, "-", "_" and inner dots make an ordinary name.
    ASSERT_TRUE(Feed("<ec id=\"ok\" ip=\"E-1_v2.icon.PNG\" ic=\"" + png + "\"/>"));
    EXPECT_NE((CAlphaImage*)NULL, Code(store->GetEventCodes().GetSize() - 1)->GetIcon());
}

TEST_F(DownlinkTest, IconsGoIntoTheMappedFolderOfAnyUserAndNowhereWithoutOne)
{
    std::string png = Base64Of(SmallPng());
    // In the folder name the backslash becomes %5C and the two dots at the end %2E each, while the
    // leading dots can stay: ..%5C%2E%2E is one ordinary name inside the program folder.
    controller.SetUser(_T("..\\.."));
    ASSERT_TRUE(Feed("<ec id=\"E\" ip=\"e.png\" ic=\"" + png + "\"/>"));
    EXPECT_NE((CAlphaImage*)NULL, Code(0)->GetIcon());
    // Without a user there is no folder for icons. The code F is still accepted, but its picture
    // is written nowhere, so the listing shows e.png alone beside the outside file.
    controller.SetUser(_T(""));
    ASSERT_TRUE(Feed("<ec id=\"F\" ip=\"f.png\" ic=\"" + png + "\"/>"));
    EXPECT_EQ((std::vector<std::wstring>{ L"app\\..%5C%2E%2E\\e.png", L"outside\\keep.txt" }), FilesBelow(tmp.Path()));
}

TEST_F(DownlinkTest, PicturesAreCheckedBeforeAnyDecoderSeesThem)
{
    // As the server sent it: a GIF without any colour table, which a decoder would read
    // colours for from nowhere.
    ASSERT_TRUE(Feed("<data><ecs><ec id=\"1\" ip=\"a.gif\" ic=\"R0lGODlhAQABAAAAACwAAAAAAQABAAACAkQBADs=\"/></ecs></data>"));
    ASSERT_EQ(1, store->GetEventCodes().GetSize());
    EXPECT_EQ((CAlphaImage*)NULL, Code(0)->GetIcon());
    EXPECT_FALSE(FileExists(UserFolder() + L"a.gif"));
    EXPECT_EQ((std::vector<std::wstring>{ L"Some event code icons could not be saved." }), controller.TakeMessages());

    for (const Picture& picture : SoundPictures())
    {
        SCOPED_TRACE(picture.what);
        // The "<ecs/>" in front empties the list, so the new code is at index 0 in each round.
        ASSERT_TRUE(Feed("<ecs/><ec id=\"sent\" ip=\"sent.pic\" ic=\"" + Base64Of(picture.bytes) + "\"/>"));
        EXPECT_EQ(picture.bytes, Bytes(UserFolder() + L"sent.pic"));
        ASSERT_NE((CAlphaImage*)NULL, Code(0)->GetIcon());
        EXPECT_EQ(picture.width, Code(0)->GetIcon()->GetWidth());
        EXPECT_EQ(picture.height, Code(0)->GetIcon()->GetHeight());
        // Read back from the file, as a log-on does.
        ASSERT_TRUE(WriteFileBytes(UserFolder() + L"disk.pic", picture.bytes));
        // The same bytes now come in without "ic", so the check has to pass them when reading a
        // file as well as when receiving one.
        ASSERT_TRUE(Feed("<ecs/><ec id=\"disk\" ip=\"disk.pic\"/>"));
        ASSERT_NE((CAlphaImage*)NULL, Code(0)->GetIcon());
        EXPECT_EQ(picture.height, Code(0)->GetIcon()->GetHeight());
        EXPECT_TRUE(controller.TakeMessages().empty());
    }

    std::string good = SmallPng();
    for (const Picture& picture : BrokenPictures())
    {
        SCOPED_TRACE(picture.what);
        // Sent: not stored, reported, and a good icon stored before is kept.
        ASSERT_TRUE(WriteFileBytes(UserFolder() + L"kept.png", good));
        // Two codes carry the same bad picture, one under a new name and one under the name of a
        // good file. The second must neither overwrite that file nor lose the icon, which is
        // loaded from the old content.
        ASSERT_TRUE(Feed("<ecs/><ec id=\"refused\" ip=\"refused.pic\" ic=\"" + Base64Of(picture.bytes) + "\"/>"
                         "<ec id=\"kept\" ip=\"kept.png\" ic=\"" + Base64Of(picture.bytes) + "\"/>"));
        EXPECT_FALSE(FileExists(UserFolder() + L"refused.pic"));
        EXPECT_EQ((CAlphaImage*)NULL, Code(0)->GetIcon());
        EXPECT_EQ(good, Bytes(UserFolder() + L"kept.png"));
        EXPECT_NE((CAlphaImage*)NULL, Code(1)->GetIcon());
        // One message covers both refusals, while the handler's count is 2.
        EXPECT_EQ(1u, controller.TakeMessages().size());
        EXPECT_EQ(2, handler->GetUnsavedIconCount());
        // Already on disk: skipped, and left where it is.
        ASSERT_TRUE(WriteFileBytes(UserFolder() + L"disk.pic", picture.bytes));
        ASSERT_TRUE(Feed("<ecs/><ec id=\"disk\" ip=\"disk.pic\"/>"));
        EXPECT_EQ((CAlphaImage*)NULL, Code(0)->GetIcon());
        // A bad file found on disk is passed over but neither deleted nor changed.
        EXPECT_EQ(picture.bytes, Bytes(UserFolder() + L"disk.pic"));
    }

    // A log-on that meets such a file reads everything else.
    ASSERT_TRUE(WriteFileBytes(UserFolder() + L"a.gif", FromHex("474946383961 0100 0100 00 00 00 2c 0000 0000 0100 0100 00 02 02 4401 00 3b")));
    ASSERT_TRUE(WriteFileBytes(UserFolder() + L"data.dat",
                               "<data user=\"alice\"><ecs><ec id=\"1\" ip=\"a.gif\"/><ec id=\"2\" ip=\"kept.png\"/></ecs></data>"));
    // A second store with nothing in memory, so what it holds afterwards can only come from the
    // files. The kept.png it needs was left by the last round above.
    CDataStore loaded(&controller);
    loaded.SetAppFolder(app.c_str());
    ASSERT_TRUE(loaded.LoadAll());
    ASSERT_EQ(2, loaded.GetEventCodes().GetSize());
    EXPECT_EQ((CAlphaImage*)NULL, ((CEventCode*)loaded.GetEventCodes()[0])->GetIcon());
    EXPECT_NE((CAlphaImage*)NULL, ((CEventCode*)loaded.GetEventCodes()[1])->GetIcon());
    // The store loaded saves when it goes out of scope. With no user there is no user folder for
    // it to write to.
    controller.SetUser(_T(""));
}

TEST_F(DownlinkTest, IconNamesMayHoldWhatAFileNameCan)
{
    std::string png = Base64Of(SmallPng());
    // Each pair is the name as sent, in UTF-8, and the file name expected on disk. The literals
    // are split before the letter "d" because it is a hex digit and would otherwise be taken into
    // the escape in front of it. The longest name is exactly at the limit; the test of refused
    // names uses one character more.
    const std::vector<std::pair<std::string, std::wstring>> names = {
        { "space name.png", L"space name.png" },
        { "\xC3\xBCml.png", L"\x00FCml.png" },
        { "\xC3\x9Cn\xC3\xAF c\xC3\xB6" "d\xC3\xA9 \xE5\x90\x8D\xE5\x89\x8D.png", L"\x00DCn\x00EF c\x00F6" L"d\x00E9 \x540D\x524D.png" },
        { ".hidden", L".hidden" },
        { "a..b", L"a..b" },
        { "x%2e.png", L"x%2e.png" },
        { " leading.png", L" leading.png" },
        { "x.png.tmp", L"x.png.tmp" },
        { "~notatemp.tmp", L"~notatemp.tmp" },
        { "~0123456789abcdef.png", L"~0123456789abcdef.png" },
        { "it's #1 & (new) [v2] {a}+b=c;d,e!", L"it's #1 & (new) [v2] {a}+b=c;d,e!" },
        { std::string(MaxIconNameLength, 'n'), std::wstring(MaxIconNameLength, L'n') },
    };
    for (const auto& name : names)
    {
        SCOPED_TRACE(name.first);
        std::string attribute = name.first;
        size_t at = 0;
        // Writes the names' ampersands as XML needs them. Each step moves on by 5, the length of
        // "&amp;", or the search would find the ampersand it has just written and never end.
        while ((at = attribute.find('&', at)) != std::string::npos)
        {
            attribute.replace(at, 1, "&amp;");
            at += 5;
        }
        ASSERT_TRUE(Feed("<ecs/><ec id=\"E\" ip=\"" + attribute + "\" ic=\"" + png + "\"/>"));
        // The name is used as it is after XML decoding: the text "%2e" in one of them stays three
        // characters and does not turn into a dot.
        EXPECT_EQ(SmallPng(), Bytes(UserFolder() + name.second));
        ASSERT_EQ(1, store->GetEventCodes().GetSize());
        EXPECT_EQ(name.second, W(Code(0)->GetIconPath()));
        EXPECT_NE((CAlphaImage*)NULL, Code(0)->GetIcon());
    }
    EXPECT_TRUE(controller.TakeMessages().empty());
}

// An icon may be called x.png.tmp, so saving x.png must not use that name for its own temporary
// file. The test sends both names and expects both contents.
TEST_F(DownlinkTest, SavingAnIconLeavesEveryOtherFile)
{
    std::string first = SmallPng();
    // A bitmap sent under a name ending in .png: the content decides whether it is accepted, not
    // the ending.
    std::string second = Bmp(2, 2, 24, 0, 0, 0, 16);
    ASSERT_TRUE(Feed("<ecs><ec id=\"1\" ip=\"x.png.tmp\" ic=\"" + Base64Of(first) + "\"/>"
                     "<ec id=\"2\" ip=\"x.png\" ic=\"" + Base64Of(second) + "\"/></ecs>"));
    EXPECT_EQ(first, Bytes(UserFolder() + L"x.png.tmp"));
    EXPECT_EQ(second, Bytes(UserFolder() + L"x.png"));
    // The store's own files are written the same way beside them.
    ASSERT_TRUE(store->SaveAll());
    // x.png now exists already and is replaced, which is the moment when a clash of names would
    // destroy its neighbour.
    ASSERT_TRUE(Feed("<ecs><ec id=\"3\" ip=\"x.png\" ic=\"" + Base64Of(first) + "\"/></ecs>"));
    EXPECT_EQ(first, Bytes(UserFolder() + L"x.png.tmp"));
    EXPECT_EQ(first, Bytes(UserFolder() + L"x.png"));
    // No temporary file is left over. There is no history file either, since the history is empty.
    EXPECT_EQ((std::vector<std::wstring>{ L"app\\alice\\data.dat", L"app\\alice\\x.png", L"app\\alice\\x.png.tmp",
                                          L"outside\\keep.txt" }),
              FilesBelow(tmp.Path()));
    EXPECT_TRUE(controller.TakeMessages().empty());
}

TEST_F(DownlinkTest, MalformedCallsAreIgnored)
{
    // What a parser never sends, and what a broken one might.
    LPCTSTR unpaired[] = { _T("id"), NULL };
    // The attribute "value" has no value. The second NULL still ends the list for a reader that
    // moves on in pairs.
    LPCTSTR noValue[] = { _T("key"), _T("k"), _T("value"), NULL, NULL };
    handler->OnStartElement(NULL, NULL, NULL);
    handler->OnEndElement(NULL, NULL);
    // End tags without a start: nothing has been begun, so nothing may be stored.
    handler->OnEndElement(NULL, _T("ec"));
    handler->OnEndElement(NULL, _T("es"));
    handler->OnEndElement(NULL, _T("article"));
    // This location comes before any event code and is dropped. The one two lines below is inside
    // a code and counts even without attributes, so the code ends up with one location.
    handler->OnStartElement(NULL, _T("lo"), unpaired);
    handler->OnStartElement(NULL, _T("ec"), unpaired);
    handler->OnStartElement(NULL, _T("lo"), NULL);
    handler->OnEndElement(NULL, _T("ec"));
    handler->OnStartElement(NULL, _T("setting"), noValue);
    handler->OnStartElement(NULL, _T("history_item"), NULL);
    handler->OnStartElement(NULL, _T("reliable_response"), NULL);
    handler->OnCharacterData(NULL, _T("text"), 4);
    // The one code begun here is stored with an empty id, because its id attribute had no value.
    ASSERT_EQ(1, store->GetEventCodes().GetSize());
    EXPECT_EQ(L"", W(Code(0)->GetId()));
    EXPECT_EQ(1, Code(0)->GetLocationCount());
    // The setting is kept although its value is missing; the key is enough to store it.
    EXPECT_NE((CSetting*)NULL, store->FindSetting(_T("k")));
    // A history item without a timestamp is older than 7 days.
    EXPECT_EQ(0, store->GetHistory().GetSize());
    // An answer without a guid names no queued document.
    EXPECT_EQ(0, controller.GetQueue()->GetCount());

    // Nesting beyond the reader's limit ends the parse; nothing half-built is kept.
    std::string deep = "<ec id=\"deep\">";
    // With the root and the event code around them these make 302 open elements.
    for (int i = 0; i < 300; i++)
        deep += "<x>";
    EXPECT_FALSE(Feed(deep));
    // Not well-formed XML, once for a repeated attribute and once for a control character. The
    // count of 1 below is the code from the direct calls, so these feeds added none.
    EXPECT_FALSE(Feed("<ec id=\"a\" id=\"b\"/>"));
    EXPECT_FALSE(Feed("<ec id=\"a\"\x01/>"));
    EXPECT_EQ(1, store->GetEventCodes().GetSize());
}

} // namespace
