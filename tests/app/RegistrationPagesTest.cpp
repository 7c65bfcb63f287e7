// The package page and the registration history page in real windows, pushed on a stack
// process as a registration and the main menu push them: driven by taps on the list and the
// buttons, the header's back button, scans from a scan source that delivers as the scanner
// window does and characters typed on the keyboard-wedge model; what each fires, what the
// back button does to the registration's pictures, the history's order and marks after a
// refresh, and screenshots at both device screens.
#include "ui/KeypadTestSupport.h"
#include "app/DataStore.h"
#include "app/HistoryItem.h"
#include "app/PackageEditWnd.h"
#include "app/PackageHeader.h"
#include "app/RegistrationHistoryWnd.h"
#include "app/UserData.h"
#include "messaging/XMLElement.h"
#include "resources/resource.h"
#include "support/TempDir.h"
#include "ui/ImageProvider.h"
#include "ui/VKOHeader.h"
#include "ui/VKOProcess.h"
#include "ui/VKOSoftKeyBar.h"
#include "UserDataTestSupport.h"
#include "platform/wince/ceplatform.h"

#include <fstream>
#include <memory>

using namespace keypadtest;

namespace
{

// The fixed clock's time, in seconds; history entries are dated as an age before it.
const __int64 kNow = 1700000000;

// What the package page fired, in order: "manual", "tap:<barcode>", "marker:<barcode>",
// "code:<text>", "finish".
struct CPageEvents
{
    // One log for the five events, so that a comparison checks their order as well as their
    // content.
    std::vector<std::wstring> log;

    void OnManual() { log.push_back(L"manual"); }
    // The event carries the line as a pointer in its WPARAM. The barcode is copied into the log at
    // once, so the entry stays valid after the line has gone.
    void OnTapped(WPARAM line) { log.push_back(L"tap:" + Barcode(line)); }
    void OnMarker(WPARAM line) { log.push_back(L"marker:" + Barcode(line)); }
    void OnBarcode(CString text) { log.push_back(L"code:" + std::wstring((LPCTSTR)text)); }
    void OnFinish() { log.push_back(L"finish"); }
    static std::wstring Barcode(WPARAM line) { return (LPCTSTR)((CPackageLine*)line)->GetBarcode(); }
};

// A value of this program's device key (OEM text, camera), removed again with NULL.
void SetDeviceText(LPCWSTR pszName, LPCWSTR pszValue)
{
    wchar_t key[MAX_PATH];
    // Returns 0 when the variable is not set and the size needed when the buffer is too small.
    // Both cases fall back to the default key.
    DWORD n = GetEnvironmentVariableW(CE_DEVICE_KEY_ENV, key, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        lstrcpynW(key, CE_DEVICE_KEY_DEFAULT, MAX_PATH);
    // The size of a registry string is in bytes and includes the terminator: "OPTICON H2" has 10
    // characters and takes (10 + 1) * 2 = 22 bytes.
    if (pszValue == NULL)
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key, pszName);
    else
        RegSetKeyValueW(HKEY_CURRENT_USER, key, pszName, REG_SZ, pszValue,
                        (DWORD)((wcslen(pszValue) + 1) * sizeof(wchar_t)));
}

void SetCamera(bool present)
{
    // The value's presence stands for a camera, so removing it means that the device has none.
    SetDeviceText(L"CameraDeviceKey", present ? L"Drivers\\BuiltIn\\Camera" : NULL);
}

bool FileThere(const std::wstring& path)
{
    // True for a folder as well; a failed query reads as "not there".
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring WriteFile(const std::wstring& path)
{
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path.c_str(), std::ios::binary) << "JPEG";
    return path;
}

// The pointer returned is borrowed: the local reference has been released, so it is good only
// while the header keeps the line. A weight of 0 and a NULL value stand for a package without
// them.
CPackageLine* AddLine(CPackageHeader* pHeader, LPCTSTR barcode, double weight = 0, CEventFieldValue* pValue = NULL)
{
    CPackageLine* pLine = new CPackageLine;
    pLine->SetBarcode(barcode);
    pLine->SetWeight(weight);
    pLine->SetValue(pValue);
    pHeader->AddLine(pLine);
    pLine->Release();
    return pLine;
}

// Ties the picture to one line, not merely to a barcode, which is what lets two lines with equal
// barcodes keep separate pictures. The pointer returned is borrowed from the header.
CPictureAttachment* AddPicture(CPackageHeader* pHeader, CPackageLine* pLine, const std::wstring& path)
{
    CPictureAttachment* pPicture = new CPictureAttachment;
    pPicture->SetLine(pLine);
    pPicture->SetFilePath(path.c_str());
    pHeader->AddPicture(pPicture);
    pPicture->Release();
    return pPicture;
}

// The caller gets the one reference and releases it after handing the value to its lines.
CEventFieldValue* NewValue(LPCTSTR text)
{
    CEventFieldValue* pValue = new CEventFieldValue;
    pValue->SetId(L"1");
    pValue->SetEfvt(text);
    return pValue;
}

// Takes client coordinates of the window. The messages are posted, so nothing has happened yet on
// return; the caller must let the message loop run before it looks at the result.
void TapAt(HWND hWnd, int x, int y)
{
    LPARAM pt = MAKELPARAM(x, y);
    ::PostMessage(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, pt);
    ::PostMessage(hWnd, WM_LBUTTONUP, 0, pt);
}

// Runs pages on a real stack process. The owner window is made once for the suite, while the
// process, the registration, the event log and the scan source are new for each test. Owner and
// process are static, which also lets lambdas without a capture read them.
class RegistrationPagesTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        s_pOwner = new CScreenBelow;
        ASSERT_TRUE(s_pOwner->CreateOwner());
    }
    static void TearDownTestSuite()
    {
        s_pOwner->DestroyWindow();
        delete s_pOwner;
        s_pOwner = NULL;
    }
    void SetUp() override
    {
        // These settings live in the registry and so outlast a test run; they are cleared before
        // each test as well as after it, in case an earlier run stopped halfway.
        SetCamera(false);
        SetDeviceText(L"OemInfo", NULL);
        images.reset(NewImageProviderChain(FALSE));
        s_pProcess = new CVKOStackProcess;
        ASSERT_TRUE(s_pProcess->Create(s_pOwner->GetClientArea(), s_pOwner, FALSE, WS_VISIBLE));
        // The process starts through the message loop, so the test waits here before it pushes a
        // page.
        ASSERT_TRUE(pagetest::PumpUntil([] { return s_pProcess->IsStarted() != FALSE; }));
        // Set before any page is pushed, because a page looks for the scanner when it is shown.
        CScanSource::SetActive(&source);
        registration = new CPackageHeader;
    }
    void TearDown() override
    {
        // The pages go first, while the registration they hold and the scan source they listen to
        // are still there. The process window follows, then the source is taken away and the
        // test's own reference to the registration is released.
        s_pProcess->RemoveAllPages();
        s_pProcess->DestroyWindow();
        delete s_pProcess;
        s_pProcess = NULL;
        CScanSource::SetActive(NULL);
        registration->Release();
        SetCamera(false);
        SetDeviceText(L"OemInfo", NULL);
    }

    // Subscribes before the push, so that nothing fired while the page comes up is missed. The
    // page is handed to the process; the tests take it off the stack and do not delete it. The
    // pointer returned is therefore good only until the page is popped.
    CPackageEditWnd* PushPackages(BOOL bPictures = FALSE)
    {
        CPackageEditWnd* pPage = new CPackageEditWnd(registration, bPictures, images.get());
        pPage->m_manualEvent.Subscribe(new CMemberDelegate(&events, &CPageEvents::OnManual));
        pPage->m_packageTappedEvent.Subscribe(new CDelegate(&events, &CPageEvents::OnTapped));
        pPage->m_markerTappedEvent.Subscribe(new CDelegate(&events, &CPageEvents::OnMarker));
        pPage->m_barcodeEvent.Subscribe(new CStringDelegate(&events, &CPageEvents::OnBarcode));
        pPage->m_finishEvent.Subscribe(new CMemberDelegate(&events, &CPageEvents::OnFinish));
        Push(pPage);
        return pPage;
    }
    // The back texts that the registration and the main menu give.
    void Push(CVKOWnd* pPage, LPCTSTR backText = L"Cancel")
    {
        pPage->SetBackText(backText);
        s_pProcess->PushAndShowPage(pPage);
        // Waits until the page is really visible, since taps and scans sent earlier would not meet
        // a shown page. A failed assertion in a helper ends just the helper, not the test that
        // called it.
        ASSERT_TRUE(pagetest::PumpUntil([&] { return pPage->IsWindowVisible() != FALSE; }));
    }
    void TapBack(CVKOWnd* pPage)
    {
        CVKOHeader* pHeader = pPage->GetHeader();
        ASSERT_TRUE(pHeader != NULL);
        CRect back = pHeader->GetBackButtonRect();
        // An empty rectangle means that the header has no back button, and a tap at its centre
        // would land at a meaningless place.
        ASSERT_FALSE(back.IsRectEmpty()) << "the header shows no back button";
        TapAt(pHeader->m_hWnd, back.CenterPoint().x, back.CenterPoint().y);
    }
    void TapRow(CVKOListView& list, int index, bool rightEnd)
    {
        CRect rc;
        list.GetClientRect(&rc);
        // The middle of the row, for a list that is not scrolled: row 1 at a height of 40 is
        // tapped at y 60. The right end lies ScaleX(12) inside the edge, where the picture marker
        // is; other taps land a third of the way across.
        int y = list.GetItemHeight() * index + list.GetItemHeight() / 2;
        TapAt(list.m_hWnd, rightEnd ? rc.right - ScaleX(12) : rc.Width() / 3, y);
    }
    void Settle() { s_pOwner->Settle(); }
    std::wstring Title(CVKOWnd* pPage) { return (LPCTSTR)pPage->GetHeader()->GetTitle(); }

    static CScreenBelow* s_pOwner;
    static CVKOStackProcess* s_pProcess;
    // Stands in for the scanner: Deliver returns the window that got the code, or NULL when no
    // page listens.
    CTestScanSource source;
    std::unique_ptr<CImageProvider> images;
    CPackageHeader* registration = NULL;
    CPageEvents events;
    TempDir tmp;
};

CScreenBelow* RegistrationPagesTest::s_pOwner = NULL;
CVKOStackProcess* RegistrationPagesTest::s_pProcess = NULL;

using PackagePageTest = RegistrationPagesTest;

// ---- Package page ----------------------------------------------------------------------

TEST_F(PackagePageTest, TheHeaderCountsThePackagesAndFinishWaitsForTheFirst)
{
    CPackageEditWnd* pPage = PushPackages();
    EXPECT_EQ(L"Items (0)", Title(pPage));
    EXPECT_FALSE(pPage->GetFinishButton().IsWindowEnabled());
    EXPECT_TRUE(pPage->GetManualButton().IsWindowEnabled());
    EXPECT_EQ(ScaleY(40), pPage->GetList().GetItemHeight());
    // An empty list has -1 as its last index, so adding one gives the number of rows.
    EXPECT_EQ(0, pPage->GetList().GetLastIndex() + 1);
    // The page and its list hold the registration while it shows.
    EXPECT_EQ(3, registration->GetRefCount());

    AddLine(registration, L"00370726001");
    // The line went into the registration behind the page's back; title, list and Finish button
    // are read after this refresh.
    s_pProcess->RefreshTopPage();
    EXPECT_EQ(L"Items (1)", Title(pPage));
    EXPECT_TRUE(pPage->GetFinishButton().IsWindowEnabled());
    AddLine(registration, L"00370726002");
    s_pProcess->RefreshTopPage();
    EXPECT_EQ(L"Items (2)", Title(pPage));
    EXPECT_EQ(2, pPage->GetList().GetLastIndex() + 1);

    Tap(pPage->GetManualButton().m_hWnd);
    Tap(pPage->GetFinishButton().m_hWnd);
    // The device's keys and soft keys send the same commands.
    pPage->PostMessage(WM_COMMAND, IDC_PACKAGES_MANUAL, 0);
    // IDOK is the command of the Finish button, so a key that sends it has the same effect as a
    // tap.
    pPage->PostMessage(WM_COMMAND, IDOK, 0);
    // Lets the queued taps and commands reach the page before the log is read.
    Settle();
    EXPECT_EQ((std::vector<std::wstring>{ L"manual", L"finish", L"manual", L"finish" }), events.log);
    // The page decides nothing: it is still there, and so are the packages.
    EXPECT_EQ(pPage, s_pProcess->GetTopPage());
    EXPECT_EQ(2, registration->GetLineCount());

    // Popping frees the page and its list, which brings the registration's count from 3 down to
    // the test's own reference.
    s_pProcess->PopPage();
    EXPECT_EQ(1, registration->GetRefCount());
}

TEST_F(PackagePageTest, AScanBecomesABarcodeWithoutControlCharactersOrBlanks)
{
    // Control characters are dropped wherever they stand, while blanks go only at the ends: "ABC
    // 12" keeps its inner one. A scan with nothing left fires no event. The literals are split
    // after \x1d because a hex escape would otherwise swallow the digits that follow it.
    struct Case
    {
        const wchar_t* scan;
        const wchar_t* fired;   // NULL: nothing fires
    } cases[] = {
        { L"00370726012", L"00370726012" },
        { L"0037\x1d" L"0726\x1d" L"012", L"00370726012" },
        { L"  ABC 12 \r\n", L"ABC 12" },
        { L"\x1d\x1e \t\r\n ", NULL },
        { L"", NULL },
    };
    CPackageEditWnd* pPage = PushPackages();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CW2A(c.scan));
        events.log.clear();
        // The code must reach the page's own window; it is handled later, when Settle runs the
        // message loop.
        ASSERT_EQ(pPage->m_hWnd, source.Deliver(c.scan));
        Settle();
        if (c.fired == NULL)
            EXPECT_TRUE(events.log.empty());
        else
            EXPECT_EQ((std::vector<std::wstring>{ std::wstring(L"code:") + c.fired }), events.log);
    }
}

TEST_F(PackagePageTest, OnlyTheShownPageListensToTheScanner)
{
    CPackageEditWnd* pPage = PushPackages();
    EXPECT_TRUE(pPage->IsListening());
    // The package number page goes above it and listens itself; here a page that does not.
    dlgtest::CLogPage* pAbove = new dlgtest::CLogPage(NULL, "above");
    Push(pAbove);
    EXPECT_FALSE(pPage->IsListening());
    // The page below has stopped listening and the one above never started, so there is no window
    // to deliver to.
    EXPECT_EQ((HWND)NULL, source.Deliver(L"123"));
    pAbove->OnClose();
    // The page below takes up listening again once it is shown, so the test waits for that before
    // it scans.
    ASSERT_TRUE(pagetest::PumpUntil([&] { return pPage->IsWindowVisible() != FALSE; }));
    EXPECT_TRUE(pPage->IsListening());
    ASSERT_EQ(pPage->m_hWnd, source.Deliver(L"456"));
    Settle();
    EXPECT_EQ((std::vector<std::wstring>{ L"code:456" }), events.log);

    // Scans still on their way when the page goes are freed with it, not handled.
    source.Deliver(L"789");
    // Popped before the message loop runs, so the scan 789 is still queued when its window goes.
    // The log stays at the one entry from before.
    s_pProcess->PopPage();
    Settle();
    EXPECT_EQ(1u, events.log.size());
    // The page has taken itself off the source, so a later scan cannot be sent to a window that no
    // longer exists.
    EXPECT_TRUE(source.listeners.empty());
}

TEST_F(PackagePageTest, TheWedgeModelsTypedCodesEndAtTheSemicolon)
{
    struct Case
    {
        const wchar_t* oem;
        const wchar_t* typed;
        // Each semicolon ends a code, and an empty or blank one fires nothing: the second case
        // types 00, a control character and 37, then two codes without content, then 45, and gets
        // 0037 and 45. Its lower-case model name shows that case does not matter.
        std::vector<std::wstring> fired;
    } cases[] = {
        { L"OPTICON H-21 rev 3", L"12;", { L"code:12" } },
        { L"opticon h-21", L"00\x1d" L"37;;  ;45;", { L"code:0037", L"code:45" } },
        // Any other model: ";" is an ordinary character, and scans come from the scanner.
        { L"OPTICON H2", L"12;", {} },
        { NULL, L"12;", {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.oem != NULL ? std::string(CW2A(c.oem)) : std::string("default model"));
        // Set before the page is built, and each case gets a new page, so the page starts with the
        // model of its own case.
        SetDeviceText(L"OemInfo", c.oem);
        events.log.clear();
        CPackageEditWnd* pPage = PushPackages();
        // Works out the expected mode from the table: the texts of the two H-21 cases contain
        // "21", while "OPTICON H2" and the missing text do not.
        bool typed = c.oem != NULL && std::wstring(c.oem).find(L"21") != std::wstring::npos;
        EXPECT_EQ(typed, pPage->IsTypedMode() != FALSE);
        // In typed mode the scanner's codes arrive as keys: the page does not listen.
        EXPECT_EQ(!typed, pPage->IsListening() != FALSE);
        // The keys are posted to the list, the child with the focus, and not to the page. The page
        // must therefore pick up characters that arrive at its list.
        pPage->GetList().SetFocus();
        for (const wchar_t* p = c.typed; *p; p++)
            ::PostMessage(pPage->GetList().m_hWnd, WM_CHAR, (WPARAM)*p, 1);
        Settle();
        EXPECT_EQ(c.fired, events.log);
        s_pProcess->PopPage();
    }
}

TEST_F(PackagePageTest, ARowTapAsksAboutThePackageAndTheMarkerTakesAPicture)
{
    for (bool camera : { true, false })
    {
        SCOPED_TRACE(camera ? "camera" : "no camera");
        SetCamera(camera);
        events.log.clear();
        // The registration outlives the round; without this the second round would show four rows
        // and the taps would hit the lines of the first.
        registration->RemoveAllLines();
        AddLine(registration, L"A-1");
        AddLine(registration, L"B-2", 2.5);
        CPackageEditWnd* pPage = PushPackages(TRUE);
        CPackageLineRenderer* pRenderer = (CPackageLineRenderer*)pPage->GetList().GetRenderer();
        // The camera was set before the page was pushed, and the renderer's marker must agree with
        // it.
        EXPECT_EQ(camera, pRenderer->ShowsMarker() != FALSE);
        // The user taps what the screen shows.
        pPage->GetList().UpdateWindow();
        // Row 1 is tapped first, which leaves row 0 unselected when its marker is tapped next.
        TapRow(pPage->GetList(), 1, false);
        Settle();
        // A row that is not selected: the marker takes a picture all the same.
        TapRow(pPage->GetList(), 0, true);
        Settle();
        TapRow(pPage->GetList(), 1, true);
        Settle();
        // Without a camera the right end is part of the row like any other.
        std::vector<std::wstring> want = { L"tap:B-2", camera ? L"marker:A-1" : L"tap:A-1",
                                           camera ? L"marker:B-2" : L"tap:B-2" };
        EXPECT_EQ(want, events.log);
        s_pProcess->PopPage();
    }
    // Pictures switched off: no marker even with a camera.
    SetCamera(true);
    // The lines A-1 and B-2 from the last round are still in the registration, so row 0 is A-1
    // again.
    events.log.clear();
    CPackageEditWnd* pPage = PushPackages(FALSE);
    pPage->GetList().UpdateWindow();
    TapRow(pPage->GetList(), 0, true);
    Settle();
    EXPECT_EQ((std::vector<std::wstring>{ L"tap:A-1" }), events.log);
}

TEST_F(PackagePageTest, BackDeletesTheRegistrationsPicturesAndKeepsItsPackages)
{
    // Two ways to leave the page, the header's button and the cancel command, must have the same
    // effect.
    for (int how = 0; how < 2; how++)
    {
        SCOPED_TRACE(how == 0 ? "back button" : "IDCANCEL");
        CPackageLine* pLine = AddLine(registration, L"P-1");
        // The round's number is part of the name, so the second round cannot be misled by a file
        // of the first.
        std::wstring first = WriteFile(tmp / (L"pic1_" + std::to_wstring(how)));
        std::wstring second = WriteFile(tmp / (L"pic2_" + std::to_wstring(how)));
        AddPicture(registration, pLine, first);
        AddPicture(registration, pLine, second);
        // Counted afresh each round, because the lines stay: the registration has one line in the
        // first round and two in the second.
        int lines = registration->GetLineCount();
        CPackageEditWnd* pPage = PushPackages(TRUE);
        if (how == 0)
            TapBack(pPage);
        else
            pPage->PostMessage(WM_COMMAND, IDCANCEL, 0);
        // No page is left on the stack, so the page has closed itself; the test did not pop it.
        ASSERT_TRUE(pagetest::PumpUntil([] { return s_pProcess->GetTopPage() == NULL; }));
        EXPECT_FALSE(FileThere(first));
        EXPECT_FALSE(FileThere(second));
        EXPECT_EQ(0, (int)registration->GetPictures().GetSize());
        EXPECT_EQ(lines, registration->GetLineCount());
        // Leaving by back fires none of the page's events, not even "finish".
        EXPECT_TRUE(events.log.empty());
    }
}

TEST_F(PackagePageTest, DeletingALineDeletesOnlyThatLinesPictures)
{
    // Two packages with the same barcode (the scan policy let the second in), a picture each.
    CPackageLine* pFirst = AddLine(registration, L"DUP");
    // Has the barcode of the first line but its own GUID, so a delete that went by barcode would
    // take this line's picture too.
    CPackageLine* pSecond = AddLine(registration, L"DUP");
    CPackageLine* pOther = AddLine(registration, L"OTHER");
    std::wstring firstPic = WriteFile(tmp / L"first");
    std::wstring secondPic = WriteFile(tmp / L"second");
    std::wstring otherPic = WriteFile(tmp / L"other");
    AddPicture(registration, pFirst, firstPic);
    AddPicture(registration, pSecond, secondPic);
    AddPicture(registration, pOther, otherPic);
    // A picture that knows only its barcode goes with a line of that barcode.
    CPictureAttachment* pLoose = new CPictureAttachment;
    // No line is set, so the barcode is the one link between this picture and a package.
    pLoose->SetBarcode(L"OTHER");
    std::wstring loosePic = WriteFile(tmp / L"loose");
    pLoose->SetFilePath(loosePic.c_str());
    registration->AddPicture(pLoose);
    pLoose->Release();

    // The pointer must not be used after this, as the header's reference to the line may have been
    // the last.
    EXPECT_TRUE(registration->DeleteLine(pFirst));
    EXPECT_FALSE(FileThere(firstPic));
    EXPECT_TRUE(FileThere(secondPic));
    EXPECT_TRUE(FileThere(otherPic));
    ASSERT_EQ(2, registration->GetLineCount());
    EXPECT_EQ(pSecond, registration->GetLine(0));
    // One of four pictures has gone; those of the second line and the other line and the loose one
    // remain.
    ASSERT_EQ(3, (int)registration->GetPictures().GetSize());

    // Takes two pictures along, one linked to the line and one through its barcode, which leaves a
    // single picture.
    EXPECT_TRUE(registration->DeleteLine(pOther));
    EXPECT_FALSE(FileThere(otherPic));
    EXPECT_FALSE(FileThere(loosePic));
    ASSERT_EQ(1, (int)registration->GetPictures().GetSize());
    EXPECT_EQ(pSecond->GetGuid(), ((CPictureAttachment*)registration->GetPictures()[0])->GetLineGuid());
    // A line that is not there any more changes nothing.
    CPackageLine* pGone = new CPackageLine;
    // Shares the barcode of the line still in the registration but is a different object that was
    // never added. The delete must fail and leave that line's picture in place.
    pGone->SetBarcode(L"DUP");
    EXPECT_FALSE(registration->DeleteLine(pGone));
    pGone->Release();
    EXPECT_TRUE(FileThere(secondPic));
}

TEST(PackageLineRenderer, ABarcodeReachesTheDocumentWithoutControlCharacters)
{
    // Cleaning happens on the way into the line, so the XML never sees the control characters.
    // When nothing remains of the barcode, the ba attribute is left out altogether and not written
    // empty.
    struct Case
    {
        const wchar_t* entered;
        const wchar_t* xml;
    } cases[] = {
        { L"\x1d" L"0037\x1d" L"0726 \r\n", L"<pl ba=\"00370726\" ts=\"5\"/>" },
        { L"  A B  ", L"<pl ba=\"A B\" ts=\"5\"/>" },
        { L"\t\x1e", L"<pl ts=\"5\"/>" },
    };
    for (const Case& c : cases)
    {
        CPackageLine line;
        line.SetBarcode(c.entered);
        // A fixed scan time, so that the ts attribute and with it the whole text can be compared.
        line.SetScanTime(5);
        // The element belongs to the caller, which deletes it at the end of the round.
        CXMLElement* pXml = line.ToXml();
        EXPECT_EQ(std::wstring(c.xml), (LPCTSTR)pXml->GetXml());
        delete pXml;
    }
}

TEST(PackageLineRenderer, TheSecondLineShowsWeightAndValue)
{
    CEventFieldValue* pDamaged = NewValue(L"Damaged");
    struct Case
    {
        // A weight of exactly 0 is not shown, but 0.004 is, as "0.00 kg": the test for zero comes
        // before the rounding to two decimals. The comma appears only when both parts are present.
        double weight;
        CEventFieldValue* value;
        const wchar_t* second;
    } cases[] = {
        { 2.5, pDamaged, L"2.50 kg, Damaged" },
        { 0, pDamaged, L"Damaged" },
        { 2.5, NULL, L"2.50 kg" },
        { 0.004, NULL, L"0.00 kg" },
        { 99999.99, NULL, L"99999.99 kg" },
        { 0, NULL, L"" },
    };
    for (const Case& c : cases)
    {
        CPackageLine line;
        line.SetWeight(c.weight);
        line.SetValue(c.value);
        EXPECT_EQ(std::wstring(c.second), (LPCTSTR)CPackageLineRenderer::SecondLine(&line)) << c.weight;
    }
    // Released after the loop, because the cases share this one value and their lines have gone by
    // then.
    pDamaged->Release();
}

// ---- Registration history --------------------------------------------------------------

class HistoryPageTest : public RegistrationPagesTest
{
protected:
    void SetUp() override
    {
        RegistrationPagesTest::SetUp();
        app = tmp / L"app";
        ASSERT_TRUE(CreateDirectoryW(app.c_str(), NULL));
        store.reset(new CDataStore(&controller));
        store->SetAppFolder(app.c_str());
        store->SetClock(&clock);
    }
    void TearDown() override
    {
        // The base class comes first here: it removes the pages, and a history page was built on a
        // plain pointer to the store.
        RegistrationPagesTest::TearDown();
        store.reset();
    }
    // Sets neither flag, so a new entry starts as sent; tests change that through NoteAcked and
    // NoteFailed, as happens when an answer arrives.
    void AddHistory(LPCTSTR guid, LPCTSTR event, LPCTSTR location, __int64 age, int items)
    {
        CHistoryItem* pItem = new CHistoryItem;
        pItem->SetMessageGuid(guid);
        pItem->SetEventName(event);
        pItem->SetLocationName(location);
        pItem->SetTimestamp(kNow - age);
        pItem->SetItemCount(items);
        store->AddHistoryItem(pItem);
        pItem->Release();
    }
    CRegistrationHistoryWnd* PushHistory()
    {
        CRegistrationHistoryWnd* pPage = new CRegistrationHistoryWnd(store.get(), images.get());
        Push(pPage, L"Close");
        return pPage;
    }
    // The rows as "<guid>:<s|a|f>", top first.
    std::vector<std::wstring> Rows(CRegistrationHistoryWnd* pPage)
    {
        std::vector<std::wstring> rows;
        // Reads the model that the list itself uses, so the result follows the page's last refresh
        // and not the store's present state.
        CObjectListModel* pModel = pPage->GetList().GetModel();
        for (int i = 0; i < pModel->GetCount(); i++)
        {
            CHistoryItem* pItem = (CHistoryItem*)pModel->GetAt(i);
            // Failed is asked before acked, so an entry with both flags reads as "f".
            const wchar_t* mark = pItem->IsFailed() ? L"f" : pItem->IsAcked() ? L"a" : L"s";
            rows.push_back(std::wstring((LPCTSTR)pItem->GetMessageGuid()) + L":" + mark);
        }
        return rows;
    }

    std::wstring app;
    CFixedClock clock{ kNow };
    CTestController controller{ _T("history_user") };
    // Declared after the clock and the controller it points to, and so destroyed before them.
    std::unique_ptr<CDataStore> store;
};

TEST_F(HistoryPageTest, EntriesShowNewestFirstAndTheirMarksFollowTheServer)
{
    AddHistory(L"g-old", L"Delivered", L"Depot", 3000, 2);
    AddHistory(L"g-new", L"Picked up", L"Customer", 10, 1);
    AddHistory(L"g-mid", L"Returned", L"Terminal", 600, 4);
    // Finished in the same second as g-new, after it.
    AddHistory(L"g-newer", L"Delivered", L"Kaia 4", 10, 3);
    CRegistrationHistoryWnd* pPage = PushHistory();
    EXPECT_EQ(L"Registration history", Title(pPage));
    EXPECT_EQ(ScaleY(40), pPage->GetList().GetItemHeight());
    // The two entries with an age of 10 have equal timestamps; the one added later comes first.
    EXPECT_EQ((std::vector<std::wstring>{ L"g-newer:s", L"g-new:s", L"g-mid:s", L"g-old:s" }), Rows(pPage));

    // The server confirms one and the queue gives another up while the page is open; the
    // controller refreshes the top page.
    store->NoteAcked(L"g-new");
    // Changes the mark but not the time, so g-old must stay at the bottom after the refresh.
    store->NoteFailed(L"g-old");
    AddHistory(L"g-latest", L"Delivered", L"Storgata 1", 0, 1);
    s_pProcess->RefreshTopPage();
    EXPECT_EQ((std::vector<std::wstring>{ L"g-latest:s", L"g-newer:s", L"g-new:a", L"g-mid:s", L"g-old:f" }),
              Rows(pPage));
    // Nothing to tap: a row tap changes nothing and the page stays.
    TapRow(pPage->GetList(), 0, false);
    Settle();
    EXPECT_EQ(pPage, s_pProcess->GetTopPage());
}

TEST_F(HistoryPageTest, CloseReturnsToThePageBelow)
{
    dlgtest::CLogPage* pBelow = new dlgtest::CLogPage(NULL, "menu");
    Push(pBelow);
    CRegistrationHistoryWnd* pPage = PushHistory();
    // The store has no entries yet, and a page without rows must still open and close normally.
    EXPECT_TRUE(Rows(pPage).empty());
    TapBack(pPage);
    // The page below is on top again, so Close has taken away just the history page.
    ASSERT_TRUE(pagetest::PumpUntil([&] { return s_pProcess->GetTopPage() == pBelow; }));
}

// ---- Screenshots -----------------------------------------------------------------------

TEST_F(HistoryPageTest, Screenshots)
{
    // Skipping returns from the test at once, so on other screens no pictures are saved and
    // nothing below runs.
    if (!dlgtest::OnDeviceScreen())
        GTEST_SKIP() << "photographs the device screen";
    PushPackages(TRUE);
    dlgtest::SaveShotOf(L"page_packages_empty", s_pOwner->m_hWnd);
    s_pProcess->PopPage();

    // Set before the next page is pushed, so this picture can show the markers; the empty page
    // before it was taken without a camera.
    SetCamera(true);
    CEventFieldValue* pDamaged = NewValue(L"Damaged");
    // The four lines cover both details, value alone, weight alone and neither, with one short
    // barcode among the long ones.
    AddLine(registration, L"00370726200012345678", 2.5, pDamaged);
    AddLine(registration, L"00370726200087654321", 0, pDamaged);
    AddLine(registration, L"00370726200011112222", 12.75);
    AddLine(registration, L"370726");
    // The test's reference goes before the page is drawn, so the lines' own hold must keep the
    // value alive.
    pDamaged->Release();
    PushPackages(TRUE);
    dlgtest::SaveShotOf(L"page_packages", s_pOwner->m_hWnd);
    s_pProcess->PopPage();

    CRegistrationHistoryWnd* pHistory = PushHistory();
    dlgtest::SaveShotOf(L"page_history_empty", s_pOwner->m_hWnd);
    s_pProcess->PopPage();
    AddHistory(L"h1", L"Delivered", L"Storgata 1", 60, 3);
    AddHistory(L"h2", L"Picked up", L"Terminal", 120, 1);
    AddHistory(L"h3", L"Returned", L"Depot", 180, 12);
    store->NoteAcked(L"h2");
    store->NoteFailed(L"h3");
    // A new page after the entries were added and marked; the earlier one was popped once its
    // empty state had been saved.
    pHistory = PushHistory();
    EXPECT_EQ(3u, Rows(pHistory).size());
    dlgtest::SaveShotOf(L"page_history", s_pOwner->m_hWnd);
}

} // namespace
