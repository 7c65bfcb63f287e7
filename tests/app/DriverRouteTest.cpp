// The driver route's record and its "driver_route" document, queued into a real outgoing
// queue and read back element by element, and the check of its ids against the keypads'
// mask before anything is queued.
#include "WorkflowTestSupport.h"
#include "app/DriverRoute.h"
#include "app/PackageHeader.h"
#include "messaging/XMLElement.h"

#include <memory>

using namespace workflowtest;

namespace
{

CPackageLine* NewLine(const wchar_t* barcode, __int64 scanTime)
{
    CPackageLine* pLine = new CPackageLine;
    pLine->SetBarcode(barcode);
    pLine->SetScanTime(scanTime);
    return pLine;
}

TEST(DriverRouteTest, TheDocumentCarriesTheIdsAndEveryPackageInOrder)
{
    TempDir dir;
    COutgoingQueue queue((dir / L"queue").c_str());
    CQueueService service(&queue, NULL);
    CDriverRoute* pRoute = new CDriverRoute;
    pRoute->SetTimestamp(-5);   // before 1970 still is a signed decimal
    pRoute->SetDriverId(L"0012345");
    pRoute->SetRouteId(L"9");
    // The same barcode twice is two packages.
    CPackageLine* lines[] = { NewLine(L"370726201234", 1700000000), NewLine(L"ABC-1", 1700000060),
                              NewLine(L"370726201234", 1700000120) };
    for (CPackageLine* pLine : lines)
        pRoute->AddLine(pLine);
    EXPECT_EQ(3, pRoute->GetLineCount());
    EXPECT_EQ(CDriverRoute::IdsValid, pRoute->FindInvalidId());

    std::unique_ptr<CXMLElement> pDocument(pRoute->ToXml());
    CString guid = service.Enqueue(pDocument.get());
    ASSERT_FALSE(guid.IsEmpty());
    COutgoingMessage* pEntry = queue.GetEntry(guid);
    ASSERT_TRUE(pEntry != NULL);
    Node doc = ParseDocument((LPCTSTR)pEntry->GetContent());
    pEntry->Release();

    EXPECT_EQ(L"driver_route", doc.name);
    EXPECT_EQ((std::vector<std::wstring>{ L"guid", L"timestamp", L"driver_id", L"route_id" }), doc.AttributeNames());
    EXPECT_EQ((LPCTSTR)pRoute->GetGuid(), doc.Attr(L"guid"));
    EXPECT_EQ(36u, doc.Attr(L"guid").size());
    EXPECT_EQ(L"-5", doc.Attr(L"timestamp"));
    EXPECT_EQ(L"0012345", doc.Attr(L"driver_id"));
    EXPECT_EQ(L"9", doc.Attr(L"route_id"));
    ASSERT_EQ(3u, doc.children.size());
    const wchar_t* times[] = { L"1700000000", L"1700000060", L"1700000120" };
    for (size_t i = 0; i < 3; i++)
    {
        EXPECT_EQ(L"pl", doc.children[i].name);
        EXPECT_EQ((std::vector<std::wstring>{ L"ba", L"ts" }), doc.children[i].AttributeNames());
        EXPECT_EQ((LPCTSTR)lines[i]->GetBarcode(), doc.children[i].Attr(L"ba"));
        EXPECT_EQ(times[i], doc.children[i].Attr(L"ts"));
    }

    // Removing releases; an empty id is left out.
    LONG before = lines[1]->GetRefCount();
    pRoute->RemoveLine(lines[1]);
    EXPECT_EQ(before - 1, lines[1]->GetRefCount());
    pRoute->RemoveLine(lines[1]);
    pRoute->SetDriverId(L"");
    std::unique_ptr<CXMLElement> pShort(pRoute->ToXml());
    EXPECT_EQ(3, pShort->GetAttributeCount());
    EXPECT_STREQ(L"route_id", (LPCTSTR)pShort->GetAttributeName(2));
    EXPECT_EQ(2, pShort->GetChildCount());
    pRoute->Release();
    for (CPackageLine* pLine : lines)
    {
        EXPECT_EQ(1, pLine->GetRefCount());
        pLine->Release();
    }
}

// The keypads' mask "9999999999": up to ten digits; neither id is required.
TEST(DriverRouteTest, IdsAreCheckedAgainstTheMask)
{
    struct Case
    {
        const wchar_t* driver;
        const wchar_t* route;
        int invalid;
    } cases[] = {
        { L"", L"", CDriverRoute::IdsValid },
        { L"1234567890", L"1", CDriverRoute::IdsValid },
        { L"12345678901", L"1", CDriverRoute::InvalidDriverId },
        { L"12C4", L"1", CDriverRoute::InvalidDriverId },
        { L"12", L"A", CDriverRoute::InvalidRouteId },
        { L"12", L" 7", CDriverRoute::InvalidRouteId },
        { L"-1", L"x", CDriverRoute::InvalidDriverId },
        { L"12", L"\x0663", CDriverRoute::InvalidRouteId },   // a digit of another script
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(CW2A(c.driver)) + "/" + std::string(CW2A(c.route)));
        CDriverRoute* pRoute = new CDriverRoute;
        pRoute->SetDriverId(c.driver);
        pRoute->SetRouteId(c.route);
        EXPECT_EQ(c.invalid, pRoute->FindInvalidId());
        pRoute->Release();
    }
}

} // namespace
