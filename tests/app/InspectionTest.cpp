// The inspection control workflow in real windows on a process controller that queues into a
// real outgoing queue: driven by taps on its buttons, rows and keypad keys and by characters
// typed on the device's keyboard, through the route number, article selection and article
// count pages; its "inspection" document read back from the queue element by element; what
// it refuses, what it asks, and screenshots of every page at both device screens.
#include "WorkflowTestSupport.h"
#include "app/DataStore.h"
#include "app/Inspection.h"
#include "app/InspectionPages.h"
#include "app/InspectionProcess.h"
#include "app/RouteNumberWnd.h"
#include "app/UserData.h"
#include "messaging/XMLElement.h"
#include "ui/VKOHeader.h"

#include <functional>

using namespace keypadtest;
using namespace workflowtest;

namespace
{

CArticle* NewArticle(const wchar_t* id, const wchar_t* name, int count = 0)
{
    CArticle* pArticle = new CArticle;
    pArticle->SetId(id);
    pArticle->SetName(name);
    pArticle->SetCount(count);
    return pArticle;
}

class InspectionTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        host = new CTestHost(dir / L"queue");
        ASSERT_TRUE(host->Create(L"TarvelMobile", CRect(0, 0, 200, 200), TRUE, L"INSPECTION_TEST"));
        // The main process stays below, as in the program, so the controller outlives the workflow.
        host->Push(new dlgtest::CLogProcess(NULL, "main"));
        store = new CDataStore(NULL);
        // Catalogue order, which the selection page keeps; the inspection page sorts by name.
        for (auto a : { std::make_pair(L"10", L"melk"), std::make_pair(L"20", L"Brød"), std::make_pair(L"30", L"apple") })
        {
            CArticle* pArticle = NewArticle(a.first, a.second);
            store->AddArticle(pArticle);
            pArticle->Release();
        }
    }
    void TearDown() override
    {
        if (host->GetSafeHwnd() != NULL)
            host->DestroyWindow();
        delete host;
        delete store;
        pagetest::Pump();
        CKeypadWnd::SetDefaultBackspaceIcon(0);
    }

    void Start()
    {
        process = new CInspectionProcess(store);
        host->Push(process);
        ASSERT_TRUE(pagetest::PumpUntil([&] { return Top<CInspectionWnd>() != NULL; }));
        inspection = process->GetInspection();
    }
    bool Running() const { return host->HoldsProcess(process) != FALSE; }
    template <class T> T* Top() const { return ShownTopPage<T>(host, process); }
    template <class T> T* WaitTop() { return WaitShownTopPage<T>(host, process); }
    void Settle()
    {
        for (int i = 0; i < 3; i++)
            pagetest::Pump();
    }

    std::wstring Answer(std::function<void()> what, UINT answer) { return AnswerBox(what, answer); }
    void TapButton(CCustomButton& button) { Tap(button.m_hWnd); }
    void TapKey(CKeypadPage* pPage, const wchar_t* label)
    {
        CButton* pKey = KeyLabelled(*pPage->GetKeypad(), label);
        ASSERT_TRUE(pKey != NULL) << CW2A(label);
        Tap(pKey->m_hWnd);
        Settle();
    }
    // The names and counts the list shows, top to bottom.
    static std::vector<std::wstring> Rows(CVKOListView& list)
    {
        std::vector<std::wstring> rows;
        CObjectListModel* pModel = list.GetModel();
        for (int i = 0; pModel != NULL && i < pModel->GetCount(); i++)
        {
            CArticle* pArticle = (CArticle*)pModel->GetAt(i);
            rows.push_back((LPCTSTR)pArticle->GetName() + std::wstring(L" ") + std::to_wstring(pArticle->GetCount()));
        }
        return rows;
    }
    void Shot(const wchar_t* name, CVKOWnd* pPage)
    {
        if (dlgtest::OnDeviceScreen())
            dlgtest::SaveShotOf(name, pPage->m_hWnd);
    }
    // From the inspection page: Add article, the catalogue row, the count typed, OK.
    void AddArticle(int row, const wchar_t* count)
    {
        TapButton(WaitTop<CInspectionWnd>()->GetAddButton());
        CSelectArticleWnd* pSelect = WaitTop<CSelectArticleWnd>();
        ASSERT_TRUE(pSelect != NULL);
        TapRow(pSelect->GetList(), row);
        CArticleCountWnd* pCount = WaitTop<CArticleCountWnd>();
        ASSERT_TRUE(pCount != NULL);
        TypeChars(pCount->GetKeypad()->GetEdit().m_hWnd, count);
        Settle();
        TapKey(pCount, L"OK");
        ASSERT_TRUE(WaitTop<CInspectionWnd>() != NULL);
    }
    static void TypeChars(HWND hWnd, const std::wstring& text)
    {
        for (wchar_t ch : text)
            ::PostMessage(hWnd, WM_CHAR, (WPARAM)ch, 1);
    }
    void EnterRouteNumber(const wchar_t* number)
    {
        CInspectionWnd* pPage = WaitTop<CInspectionWnd>();
        Tap(pPage->GetRouteField().m_hWnd);
        CRouteNumberWnd* pRoute = WaitTop<CRouteNumberWnd>();
        ASSERT_TRUE(pRoute != NULL);
        TypeChars(pRoute->GetKeypad()->GetEdit().m_hWnd, number);
        Settle();
        TapKey(pRoute, L"OK");
        ASSERT_TRUE(WaitTop<CInspectionWnd>() != NULL);
    }

    TempDir dir;
    CTestHost* host = NULL;
    CDataStore* store = NULL;
    CInspectionProcess* process = NULL;
    CInspection* inspection = NULL;
};

TEST_F(InspectionTest, ArticlesAreCountedChangedAndRemovedAndTheDocumentIsQueued)
{
    Start();
    CInspectionWnd* pPage = WaitTop<CInspectionWnd>();
    ASSERT_TRUE(pPage != NULL);
    EXPECT_STREQ(L"Inspection control", (LPCTSTR)pPage->GetHeader()->GetTitle());
    EXPECT_STREQ(L"Cancel", (LPCTSTR)pPage->GetHeader()->GetBackText());
    EXPECT_EQ(std::wstring(L"Avgangsnr.:"), (LPCTSTR)pPage->GetLayout()->GetRow(0)->GetLabelText());
    Shot(L"inspection_empty", pPage);

    EXPECT_EQ(L"Route number is required.", Answer([&] { TapButton(pPage->GetFinishButton()); }, IDOK));
    // The field never keeps the focus: the number is typed on the route number page.
    Tap(pPage->GetRouteField().m_hWnd);
    CRouteNumberWnd* pRoute = WaitTop<CRouteNumberWnd>();
    ASSERT_TRUE(pRoute != NULL);
    Shot(L"inspection_route_number", pRoute);
    TypeChars(pRoute->GetKeypad()->GetEdit().m_hWnd, L"4711");
    Settle();
    TapKey(pRoute, L"OK");
    pPage = WaitTop<CInspectionWnd>();
    ASSERT_TRUE(pPage != NULL);
    EXPECT_EQ(L"4711", TextOf(pPage->GetRouteField()));
    EXPECT_NE(pPage->GetRouteField().m_hWnd, ::GetFocus());
    EXPECT_EQ(L"At least one article must be added.", Answer([&] { TapButton(pPage->GetFinishButton()); }, IDOK));

    // The selection page lists the catalogue in its order; a counted article leaves it.
    TapButton(pPage->GetAddButton());
    CSelectArticleWnd* pSelect = WaitTop<CSelectArticleWnd>();
    ASSERT_TRUE(pSelect != NULL);
    EXPECT_EQ((std::vector<std::wstring>{ L"melk 0", L"Brød 0", L"apple 0" }), Rows(pSelect->GetList()));
    Shot(L"inspection_select_article", pSelect);
    TapRow(pSelect->GetList(), 0);
    CArticleCountWnd* pCount = WaitTop<CArticleCountWnd>();
    ASSERT_TRUE(pCount != NULL);
    EXPECT_STREQ(L"Article count", (LPCTSTR)pCount->GetHeader()->GetTitle());
    EXPECT_EQ(L"", TextOf(pCount->GetKeypad()->GetEdit()));
    TapKey(pCount, L"3");
    Shot(L"inspection_article_count", pCount);
    TapKey(pCount, L"OK");
    pPage = WaitTop<CInspectionWnd>();
    ASSERT_TRUE(pPage != NULL);
    EXPECT_EQ(1, process->GetPageCount());   // the count and the selection page both closed
    AddArticle(0, L"12");                      // Brød, now first of the catalogue's rest
    AddArticle(0, L"5");                       // apple
    pPage = WaitTop<CInspectionWnd>();
    EXPECT_EQ((std::vector<std::wstring>{ L"apple 5", L"Brød 12", L"melk 3" }), Rows(pPage->GetList()));
    // The catalogue's articles are untouched: the counts went on copies.
    EXPECT_EQ(0, ((CArticle*)store->GetArticles()[0])->GetCount());

    // A counted article opens with its count; the change moves it to the document's end.
    TapRow(pPage->GetList(), 2);
    pCount = WaitTop<CArticleCountWnd>();
    ASSERT_TRUE(pCount != NULL);
    EXPECT_EQ(L"3", TextOf(pCount->GetKeypad()->GetEdit()));
    pCount->GetKeypad()->Backspace();
    TapKey(pCount, L"7");
    TapKey(pCount, L"OK");
    pPage = WaitTop<CInspectionWnd>();
    Shot(L"inspection_articles", pPage);

    // A count of 0 removes the article, which the selection page then offers again.
    TapRow(pPage->GetList(), 0);
    pCount = WaitTop<CArticleCountWnd>();
    ASSERT_TRUE(pCount != NULL);
    pCount->GetKeypad()->Backspace();
    TapKey(pCount, L"0");
    TapKey(pCount, L"OK");
    pPage = WaitTop<CInspectionWnd>();
    EXPECT_EQ((std::vector<std::wstring>{ L"Brød 12", L"melk 7" }), Rows(pPage->GetList()));
    TapButton(pPage->GetAddButton());
    pSelect = WaitTop<CSelectArticleWnd>();
    ASSERT_TRUE(pSelect != NULL);
    EXPECT_EQ((std::vector<std::wstring>{ L"apple 0" }), Rows(pSelect->GetList()));
    TapBack(pSelect);
    pPage = WaitTop<CInspectionWnd>();
    ASSERT_TRUE(pPage != NULL);

    // No keeps the page and queues nothing; Yes queues the document and ends the workflow.
    EXPECT_EQ(L"Do you want to finish the inspection?", Answer([&] { TapButton(pPage->GetFinishButton()); }, IDCANCEL));
    EXPECT_TRUE(Running());
    EXPECT_EQ(0, host->queue.GetCount());
    std::wstring guid = (LPCTSTR)inspection->GetGuid();
    EXPECT_EQ(L"Do you want to finish the inspection?", Answer([&] { TapButton(pPage->GetFinishButton()); }, IDOK));
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));

    std::vector<std::wstring> queued = host->Queued();
    ASSERT_EQ(1u, queued.size());
    Node doc = ParseDocument(queued[0]);
    EXPECT_EQ(L"inspection", doc.name);
    EXPECT_EQ((std::vector<std::wstring>{ L"guid", L"route_number" }), doc.AttributeNames());
    EXPECT_EQ(guid, doc.Attr(L"guid"));
    EXPECT_EQ(36u, guid.size());
    EXPECT_EQ(L"4711", doc.Attr(L"route_number"));
    struct
    {
        const wchar_t* id;
        const wchar_t* name;
        const wchar_t* count;
    } articles[] = { { L"20", L"Brød", L"12" }, { L"10", L"melk", L"7" } };
    ASSERT_EQ(2u, doc.children.size());
    for (size_t i = 0; i < doc.children.size(); i++)
    {
        const Node& a = doc.children[i];
        EXPECT_EQ(L"article", a.name);
        EXPECT_EQ((std::vector<std::wstring>{ L"id", L"name", L"count" }), a.AttributeNames());
        EXPECT_EQ(articles[i].id, a.Attr(L"id"));
        EXPECT_EQ(articles[i].name, a.Attr(L"name"));
        EXPECT_EQ(articles[i].count, a.Attr(L"count"));
        EXPECT_TRUE(a.children.empty());
    }
}

// Only digits make a count: letters from the device's keyboard never read as 0 (which would
// remove the article), and an empty field is refused.
TEST_F(InspectionTest, TheCountTakesDigitsOnly)
{
    struct Case
    {
        const wchar_t* typed;
        const wchar_t* field;
        int count;   // -1: refused, the page stays
    } cases[] = {
        { L"7x", L"7", 7 },
        { L"x", L"", -1 },
        { L"", L"", -1 },
        { L"a1b2", L"12", 12 },
        { L"00", L"00", 0 },
        { L"1234567890", L"123456789", 123456789 },
    };
    Start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(CW2A(c.typed)));
        CArticle* pArticle = NewArticle(L"10", L"melk", 4);
        inspection->SetArticle(pArticle);
        CArticleCountWnd* pCount = new CArticleCountWnd(pArticle);
        pArticle->Release();
        int fired = 0;
        struct Counter
        {
            int* pFired;
            void OnCount(WPARAM) { (*pFired)++; }
        } counter{ &fired };
        pCount->m_countEvent.Subscribe(new CDelegate(&counter, &Counter::OnCount));
        process->PushAndShowPage(pCount);
        ASSERT_TRUE(WaitTop<CArticleCountWnd>() == pCount);
        EXPECT_EQ(L"4", TextOf(pCount->GetKeypad()->GetEdit()));
        pCount->GetKeypad()->Backspace();
        TypeChars(pCount->GetKeypad()->GetEdit().m_hWnd, c.typed);
        Settle();
        EXPECT_EQ(c.field, TextOf(pCount->GetKeypad()->GetEdit()));
        TapKey(pCount, L"OK");
        if (c.count < 0)
        {
            EXPECT_EQ(0, fired);
            EXPECT_EQ(pCount, Top<CArticleCountWnd>());
            EXPECT_EQ(4, inspection->FindArticle(L"10")->GetCount());
            TapBack(pCount);
        }
        else
        {
            EXPECT_EQ(1, fired);
            EXPECT_EQ(c.count, pArticle->GetCount());
        }
        ASSERT_TRUE(WaitTop<CInspectionWnd>() != NULL);
    }
}

// The back key of a started inspection asks before the work is thrown away.
TEST_F(InspectionTest, BackOnAStartedInspectionAsksFirst)
{
    Start();
    TapBack(WaitTop<CInspectionWnd>());
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); })) << "an untouched inspection closes at once";
    EXPECT_EQ(0, host->enqueueCalls);

    Start();
    EnterRouteNumber(L"12");
    CInspectionWnd* pPage = WaitTop<CInspectionWnd>();
    EXPECT_EQ(L"Do you want to discard the inspection?", Answer([&] { TapBack(pPage); }, IDCANCEL));
    EXPECT_TRUE(Running());
    EXPECT_EQ(pPage, Top<CInspectionWnd>());
    // IDCANCEL (the device's back key on a page) asks as the header's button does.
    EXPECT_EQ(L"Do you want to discard the inspection?",
              Answer([&] { pPage->PostMessage(WM_COMMAND, IDCANCEL, 0); }, IDOK));
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    EXPECT_EQ(0, host->enqueueCalls);
}

// A document the queue refuses is not lost: the user is told, the page stays, and Finish
// queues it once the queue takes it again.
TEST_F(InspectionTest, ARefusedDocumentKeepsTheInspection)
{
    Start();
    EnterRouteNumber(L"99");
    AddArticle(1, L"2");
    std::wstring folder = dir / L"queue";
    ASSERT_TRUE(RemoveDirectoryW(folder.c_str()));
    ASSERT_TRUE(WriteFileBytes(folder, "not a folder"));
    CInspectionWnd* pPage = WaitTop<CInspectionWnd>();
    dlgtest::CModalScript script;
    std::wstring second;
    script.Then([] { return ShownBox() != NULL; }, [&] { ::PostMessage(ShownBox()->m_hWnd, WM_COMMAND, IDOK, 0); })
        .Then([] { return ShownBox() != NULL && ShownBox()->GetText() != L"Do you want to finish the inspection?"; }, [&] {
            second = (LPCTSTR)ShownBox()->GetText();
            ::PostMessage(ShownBox()->m_hWnd, WM_COMMAND, IDOK, 0);
        });
    script.Start();
    TapButton(pPage->GetFinishButton());
    ASSERT_TRUE(pagetest::PumpUntil([&] { return script.Done() && ShownBox() == NULL; }));
    script.Stop();
    EXPECT_EQ(L"The document could not be saved for sending. Please try again.", second);
    EXPECT_EQ(1, host->enqueueCalls);
    EXPECT_TRUE(Running());
    EXPECT_EQ(pPage, Top<CInspectionWnd>());

    ASSERT_TRUE(DeleteFileW(folder.c_str()));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL));
    EXPECT_EQ(L"Do you want to finish the inspection?", Answer([&] { TapButton(pPage->GetFinishButton()); }, IDOK));
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    std::vector<std::wstring> queued = host->Queued();
    ASSERT_EQ(1u, queued.size());
    Node doc = ParseDocument(queued[0]);
    ASSERT_EQ(1u, doc.children.size());
    EXPECT_EQ(L"Brød", doc.children[0].Attr(L"name"));
    EXPECT_EQ(L"2", doc.children[0].Attr(L"count"));
}

TEST(InspectionRecordTest, ArticlesAreSetOncePerIdAndValidated)
{
    CInspection* pInspection = new CInspection;
    EXPECT_EQ(CInspection::ValidNoRouteNumber, pInspection->Validate());
    pInspection->SetRouteNumber(L"5");
    EXPECT_EQ(CInspection::ValidNoArticle, pInspection->Validate());
    CArticle* a = NewArticle(L"A", L"first", 1);
    CArticle* b = NewArticle(L"B", L"second", 2);
    CArticle* a2 = NewArticle(L"A", L"first again", 3);
    CArticle* lower = NewArticle(L"a", L"lower case id", 4);
    pInspection->SetArticle(a);
    pInspection->SetArticle(b);
    pInspection->SetArticle(a2);
    pInspection->SetArticle(lower);
    pInspection->SetArticle(lower);   // the same article again stays once
    EXPECT_TRUE(pInspection->IsComplete());
    ASSERT_EQ(3, pInspection->GetArticleCount());
    EXPECT_EQ(b, pInspection->GetArticles()[0]);
    EXPECT_EQ(a2, pInspection->GetArticles()[1]);
    EXPECT_EQ(lower, pInspection->FindArticle(L"a"));
    EXPECT_EQ(1, a->GetRefCount());   // replaced: the inspection's reference went
    pInspection->RemoveArticle(L"missing");
    pInspection->RemoveArticle(L"B");
    EXPECT_FALSE(pInspection->HasArticle(L"B"));
    EXPECT_EQ(1, b->GetRefCount());

    std::unique_ptr<CXMLElement> doc(pInspection->ToXml());
    EXPECT_STREQ(L"inspection", (LPCTSTR)doc->GetName());
    EXPECT_EQ(2, doc->GetChildCount());
    pInspection->SetRouteNumber(L"");
    std::unique_ptr<CXMLElement> noRoute(pInspection->ToXml());
    ASSERT_EQ(1, noRoute->GetAttributeCount());   // an empty route number is left out
    EXPECT_STREQ(L"guid", (LPCTSTR)noRoute->GetAttributeName(0));
    for (CArticle* p : { a, b, a2, lower })
        p->Release();
    pInspection->Release();
}

} // namespace
