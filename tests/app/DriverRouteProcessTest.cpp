// The driver route workflow in real windows on a process controller that queues into a real
// outgoing queue: the ids page, the package page fed by scans through a scan source as the
// scanner window is one, a package deleted after its question, the way back to the ids and
// forth again, and the "driver_route" document read back from the queue.
#include "WorkflowTestSupport.h"
#include "app/DriverRoute.h"
#include "app/DriverRouteProcess.h"
#include "app/PackageEditWnd.h"
#include "app/ReturnAssignmentWnd.h"
#include "ui/VKOHeader.h"

using namespace keypadtest;
using namespace workflowtest;

namespace
{

class DriverRouteProcessTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        host = new CTestHost(dir / L"queue");
        ASSERT_TRUE(host->Create(L"TarvelMobile", CRect(0, 0, 200, 200), TRUE, L"DRIVER_ROUTE_PROCESS_TEST"));
        // The main process stays below, as in the program, so the controller outlives the workflow.
        host->Push(new dlgtest::CLogProcess(NULL, "main"));
        CScanSource::SetActive(&source);
        process = new CDriverRouteProcess;
        host->Push(process);
        ASSERT_TRUE(pagetest::PumpUntil([&] { return Top<CReturnAssignmentWnd>() != NULL; }));
    }
    void TearDown() override
    {
        if (host->GetSafeHwnd() != NULL)
            host->DestroyWindow();
        delete host;
        CScanSource::SetActive(NULL);
        pagetest::Pump();
        CKeypadWnd::SetDefaultBackspaceIcon(0);
    }

    bool Running() const { return host->HoldsProcess(process) != FALSE; }
    template <class T> T* Top() const { return ShownTopPage<T>(host, process); }
    template <class T> T* WaitTop() { return WaitShownTopPage<T>(host, process); }
    CPackageEditWnd* ScanPackages()
    {
        CReturnAssignmentWnd* pIds = WaitTop<CReturnAssignmentWnd>();
        if (pIds == NULL)
            return NULL;
        Tap(pIds->GetScanButton().m_hWnd);
        return WaitTop<CPackageEditWnd>();
    }
    void Scan(CPackageEditWnd* pPage, const wchar_t* code)
    {
        int before = process->GetRoute()->GetLineCount();
        ASSERT_EQ(pPage->m_hWnd, source.Deliver(code));
        ASSERT_TRUE(pagetest::PumpUntil([&] { return process->GetRoute()->GetLineCount() == before + 1; }));
    }

    TempDir dir;
    CTestHost* host = NULL;
    CDriverRouteProcess* process = NULL;
    CTestScanSource source;
};

TEST_F(DriverRouteProcessTest, PackagesAreScannedDeletedAndQueuedAsOneDocument)
{
    CPackageEditWnd* pPage = ScanPackages();
    ASSERT_TRUE(pPage != NULL);
    Scan(pPage, L"370726001");
    Scan(pPage, L"370726001");
    // Back to the ids and forth again: the same route, its packages kept.
    TapBack(pPage);
    pPage = ScanPackages();
    ASSERT_TRUE(pPage != NULL);
    ASSERT_TRUE(pagetest::PumpUntil([&] { return pPage->GetList().GetModel()->GetCount() == 2; }));
    Scan(pPage, L"370726999");
    ASSERT_TRUE(pagetest::PumpUntil([&] { return pPage->GetList().GetModel()->GetCount() == 3; }));

    // A tap on a package asks before it goes; No keeps it.
    EXPECT_EQ(L"Do you want to delete: '370726999'?", AnswerBox([&] { TapRow(pPage->GetList(), 2); }, IDCANCEL));
    EXPECT_EQ(3, process->GetRoute()->GetLineCount());
    EXPECT_EQ(L"Do you want to delete: '370726999'?", AnswerBox([&] { TapRow(pPage->GetList(), 2); }, IDOK));
    EXPECT_EQ(2, process->GetRoute()->GetLineCount());
    ASSERT_TRUE(pagetest::PumpUntil([&] { return pPage->GetList().GetModel()->GetCount() == 2; }));

    Tap(pPage->GetFinishButton().m_hWnd);
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    std::vector<std::wstring> queued = host->Queued();
    ASSERT_EQ(1u, queued.size());
    Node doc = ParseDocument(queued[0]);
    EXPECT_EQ(L"driver_route", doc.name);
    // Empty ids are left out; the same barcode twice is listed twice.
    EXPECT_EQ((std::vector<std::wstring>{ L"guid", L"timestamp" }), doc.AttributeNames());
    ASSERT_EQ(2u, doc.children.size());
    for (const Node& line : doc.children)
    {
        EXPECT_EQ(L"pl", line.name);
        EXPECT_EQ(L"370726001", line.Attr(L"ba")) << queued[0];
    }
}

TEST_F(DriverRouteProcessTest, NothingIsQueuedWithoutAPackage)
{
    // Finish on an empty package page ends the workflow without a document.
    CPackageEditWnd* pPage = ScanPackages();
    ASSERT_TRUE(pPage != NULL);
    pPage->PostMessage(WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    EXPECT_EQ(0, host->enqueueCalls);

    // Cancel on the ids page ends it too.
    process = new CDriverRouteProcess;
    host->Push(process);
    TapBack(WaitTop<CReturnAssignmentWnd>());
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    EXPECT_EQ(0, host->enqueueCalls);
}

} // namespace
