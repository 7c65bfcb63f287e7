// The driver route's record and its "driver_route" document, queued into a real outgoing
// queue and read back element by element, and the check of its ids against the keypads'
// mask before anything is queued.
#include "WorkflowTestSupport.h"
#include "app/DriverRoute.h"
#include "app/PackageHeader.h"
#include "app/ReturnAssignmentWnd.h"
#include "ui/KeypadDlg.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOHeader.h"
#include "messaging/XMLElement.h"

#include <memory>

using namespace keypadtest;
using namespace workflowtest;

namespace
{

// The caller owns the reference that new gives and has to release it; a route that takes the line
// adds a reference of its own.
CPackageLine* NewLine(const wchar_t* barcode, __int64 scanTime)
{
    CPackageLine* pLine = new CPackageLine;
    pLine->SetBarcode(barcode);
    pLine->SetScanTime(scanTime);
    return pLine;
}

// Follows one route from its setters through ToXml, the queue service and the stored entry back to
// parsed text, then checks the reference counts of its lines as they leave the route.
TEST(DriverRouteTest, TheDocumentCarriesTheIdsAndEveryPackageInOrder)
{
    TempDir dir;
    // The queue works inside the temporary directory, so dir is declared first and is destroyed
    // after the queue and the service.
    COutgoingQueue queue((dir / L"queue").c_str());
    CQueueService service(&queue, NULL);
    CDriverRoute* pRoute = new CDriverRoute;
    pRoute->SetTimestamp(-5);   // before 1970 still is a signed decimal
    pRoute->SetDriverId(L"0012345");
    pRoute->SetRouteId(L"9");
    // The same barcode twice is two packages.
    CPackageLine* lines[] = { NewLine(L"370726201234", 1700000000), NewLine(L"ABC-1", 1700000060),
                              NewLine(L"370726201234", 1700000120) };
    // The test keeps its own pointers, so it can still compare and count references after a line
    // has left the route.
    for (CPackageLine* pLine : lines)
        pRoute->AddLine(pLine);
    EXPECT_EQ(3, pRoute->GetLineCount());
    EXPECT_EQ(CDriverRoute::IdsValid, pRoute->FindInvalidId());

    // ToXml hands over a new element tree that the caller must delete; Enqueue only borrows it
    // here.
    std::unique_ptr<CXMLElement> pDocument(pRoute->ToXml());
    CString guid = service.Enqueue(pDocument.get());
    ASSERT_FALSE(guid.IsEmpty());
    COutgoingMessage* pEntry = queue.GetEntry(guid);
    ASSERT_TRUE(pEntry != NULL);
    // The content is parsed before the entry is released, because the pointer from GetEntry must
    // not be used after that.
    Node doc = ParseDocument((LPCTSTR)pEntry->GetContent());
    pEntry->Release();

    EXPECT_EQ(L"driver_route", doc.name);
    EXPECT_EQ((std::vector<std::wstring>{ L"guid", L"timestamp", L"driver_id", L"route_id" }), doc.AttributeNames());
    EXPECT_EQ((LPCTSTR)pRoute->GetGuid(), doc.Attr(L"guid"));
    // 32 hex digits and four hyphens make 36 characters, so the guid is written without braces.
    EXPECT_EQ(36u, doc.Attr(L"guid").size());
    EXPECT_EQ(L"-5", doc.Attr(L"timestamp"));
    // The ids travel as text: converting them to numbers would lose the leading zeros.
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
    // Removing a line that has already left must change nothing; a second release would drop the
    // test's own last reference.
    pRoute->RemoveLine(lines[1]);
    pRoute->SetDriverId(L"");
    std::unique_ptr<CXMLElement> pShort(pRoute->ToXml());
    // With the driver id empty, guid, timestamp and route_id remain, which puts route_id at index
    // 2.
    EXPECT_EQ(3, pShort->GetAttributeCount());
    EXPECT_STREQ(L"route_id", (LPCTSTR)pShort->GetAttributeName(2));
    EXPECT_EQ(2, pShort->GetChildCount());
    // The route gives up the two lines it still holds, so each of the three is back to the one
    // reference from NewLine.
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
    // Each row names the one result expected. With both ids wrong, as in "-1" and "x", the driver
    // id is reported because it is checked first. Eleven digits, a letter, a sign and a leading
    // space all fail.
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

// The return-assignment page in a real window, its ids typed on real keypad dialogs.
class DriverRoutePageTest : public ::testing::Test
{
public:
    // The host window comes first, then a process that stays below the tested one, then the page
    // on top. The test keeps its own reference to the route that the page edits.
    void SetUp() override
    {
        host = new CTestHost(dir / L"queue");
        ASSERT_TRUE(host->Create(L"TarvelMobile", CRect(0, 0, 200, 200), TRUE, L"DRIVER_ROUTE_TEST"));
        host->Push(new dlgtest::CLogProcess(NULL, "main"));
        process = new CVKOStackProcess;
        host->Push(process);
        route = new CDriverRoute;
        page = new CReturnAssignmentWnd(route, host->GetImageProvider());
        page->SetBackText(L"Cancel");
        page->m_scanEvent.Subscribe(new CStringPairDelegate(this, &DriverRoutePageTest::OnScan));
        process->PushAndShowPage(page);
        // The tests tap real controls, so none may start before the page is visible.
        ASSERT_TRUE(pagetest::PumpUntil([&] { return page->IsWindowVisible() != FALSE; }));
    }
    // The window and the host go before the route is released, since the page works on that route.
    // The last pump clears messages still waiting, and the backspace icon is reset because it is
    // shared by all keypads and would carry over into the next test.
    void TearDown() override
    {
        if (host->GetSafeHwnd() != NULL)
            host->DestroyWindow();
        delete host;
        route->Release();
        pagetest::Pump();
        CKeypadWnd::SetDefaultBackspaceIcon(0);
    }
    void OnScan(CString driver, CString routeId) { scans.push_back({ (LPCTSTR)driver, (LPCTSTR)routeId }); }

    static CKeypadDlg* ShownKeypad()
    {
        // FromHandlePermanent finds only objects already attached to a window, never a temporary
        // wrapper, so the cast sees the real dialog class. The result is NULL when no dialog is up
        // or when it is another kind, such as a message box.
        HWND hwnd = dlgtest::ActiveDialog();
        return hwnd != NULL ? dynamic_cast<CKeypadDlg*>(CWnd::FromHandlePermanent(hwnd)) : NULL;
    }
    // Taps the field, types into its keypad dialog (a "C" key: the letter key that "%C"
    // makes), ends it with OK or cancel, and, when one is expected, answers the message box
    // that follows; that box's text.
    std::wstring Edit(CVKOTextField& field, const wchar_t* typed, bool letterC, UINT end, bool box = false)
    {
        // This marker is returned when no box step ran, which keeps that case apart from a box
        // with empty text.
        std::wstring text = L"<no box>";
        dlgtest::CModalScript script;
        script.Then([] { return ShownKeypad() != NULL && ShownKeypad()->GetKeypad() != NULL; }, [&] {
            CKeypadDlg* pDlg = ShownKeypad();
            seenMask = (LPCTSTR)pDlg->GetKeypad()->GetMask();
            // The characters are posted, so they reach the edit only after this step; the field is
            // therefore read in the next one.
            for (const wchar_t* p = typed; *p; p++)
                ::PostMessage(pDlg->GetKeypad()->GetEdit().m_hWnd, WM_CHAR, *p, 1);
            if (letterC)
            {
                pDlg->GetKeypad()->ToggleLetters();
                for (int i = 0; i < pDlg->GetKeypad()->GetKeyCount(); i++)
                {
                    CButton* pKey = pDlg->GetKeypad()->GetKey(i);
                    // The clear key can carry the same caption, so its control id rules it out.
                    if (pKey != NULL && TextOf(*pKey) == L"C" && pKey->GetDlgCtrlID() != CKeypadWnd::idClear)
                        Tap(pKey->m_hWnd);
                }
            }
        })
        .Then([&] {
            CKeypadDlg* pDlg = ShownKeypad();
            if (pDlg != NULL)
            {
                // The text is read before the posted command closes the dialog and takes the edit
                // with it.
                seenField = TextOf(pDlg->GetKeypad()->GetEdit());
                pDlg->PostMessage(WM_COMMAND, end, 0);
            }
        });
        if (box)
            script.Then([] { return ShownBox() != NULL; }, [&] {
                text = (LPCTSTR)ShownBox()->GetText();
                ::PostMessage(ShownBox()->m_hWnd, WM_COMMAND, IDOK, 0);
            });
        // The script has to be running before the tap, because its steps act on the modal dialog
        // that the tap opens.
        script.Start();
        Tap(field.m_hWnd);
        EXPECT_TRUE(pagetest::PumpUntil([&] { return script.Done() && dlgtest::ActiveDialog() == NULL; }));
        // The steps refer to locals of this method, so the script must not run on after a timeout.
        script.Stop();
        // A cancelled or refused id changes nothing that could be waited for, so a few extra
        // rounds let the page finish handling the result.
        for (int i = 0; i < 3; i++)
            pagetest::Pump();
        return text;
    }

    TempDir dir;
    CTestHost* host = NULL;
    CVKOStackProcess* process = NULL;
    CDriverRoute* route = NULL;
    CReturnAssignmentWnd* page = NULL;
    std::vector<std::pair<std::wstring, std::wstring>> scans;
    std::wstring seenMask;
    std::wstring seenField;
};

TEST_F(DriverRoutePageTest, IdsAreTypedOnMaskedKeypadsAndPassedOnWithTheScan)
{
    EXPECT_STREQ(L"Return assignment", (LPCTSTR)page->GetHeader()->GetTitle());
    EXPECT_EQ(std::wstring(L"Sjåfør ID:"), (LPCTSTR)page->GetLayout()->GetRow(0)->GetLabelText());
    EXPECT_EQ(std::wstring(L"Rute ID:"), (LPCTSTR)page->GetLayout()->GetRow(1)->GetLabelText());
    EXPECT_EQ(L"Scan packages", TextOf(page->GetScanButton()));

    // No id is required.
    Tap(page->GetScanButton().m_hWnd);
    ASSERT_TRUE(pagetest::PumpUntil([&] { return scans.size() == 1; }));
    EXPECT_EQ(std::make_pair(std::wstring(), std::wstring()), scans[0]);

    EXPECT_EQ(L"<no box>", Edit(page->GetDriverField(), L"0012345", false, IDOK));
    EXPECT_EQ(L"9999999999", seenMask);
    EXPECT_EQ(L"0012345", std::wstring(page->GetDriverId()));
    EXPECT_EQ(L"0012345", TextOf(page->GetDriverField()));
    // Cancelled: the id stays as it was.
    EXPECT_EQ(L"<no box>", Edit(page->GetDriverField(), L"9", false, IDCANCEL));
    EXPECT_EQ(L"0012345", std::wstring(page->GetDriverId()));
    // The letter key types a C, which the mask refuses: the id is not taken.
    EXPECT_EQ(L"Rute ID must be up to 10 digits.", Edit(page->GetRouteField(), L"12", true, IDOK, true));
    // The keypad did hold "12C", so the refusal comes when OK is pressed and not while typing.
    EXPECT_EQ(L"12C", seenField);
    EXPECT_EQ(L"", std::wstring(page->GetRouteId()));
    EXPECT_EQ(L"<no box>", Edit(page->GetRouteField(), L"42", false, IDOK));
    if (dlgtest::OnDeviceScreen())
        dlgtest::SaveShotOf(L"driver_route_ids", page->m_hWnd);

    Tap(page->GetScanButton().m_hWnd);
    ASSERT_TRUE(pagetest::PumpUntil([&] { return scans.size() == 2; }));
    EXPECT_EQ(std::make_pair(std::wstring(L"0012345"), std::wstring(L"42")), scans[1]);
}

TEST_F(DriverRoutePageTest, BackWithWorkInItAsksFirst)
{
    EXPECT_EQ(L"<no box>", Edit(page->GetRouteField(), L"7", false, IDOK));
    // Posts the page's cancel command and returns the text of the question, which is closed with
    // the given answer.
    auto back = [&](UINT answer) { return AnswerBox([&] { page->PostMessage(WM_COMMAND, IDCANCEL, 0); }, answer); };
    EXPECT_EQ(L"Do you want to discard the route?", back(IDCANCEL));
    EXPECT_EQ(page, process->GetTopPage());
    EXPECT_EQ(L"Do you want to discard the route?", back(IDOK));
    // The page was the only one on the stack process, so discarding it ends the process as well;
    // from here the pointer serves only for the lookup.
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !host->HoldsProcess(process); }));
}

} // namespace
