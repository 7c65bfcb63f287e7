// The event registration in real windows on the real main controller, whose queue writes
// into a program folder of its own: the steps after the location and after each package
// for every kind and flag, the locations (none, one, several, typed), the duplicate-barcode
// policies, weights and values, pictures from the scripted camera, the signature, Finish
// with the queued documents read back with expat, and what becomes of scans that arrive
// while a question or dialog is open.
#include "ui/KeypadTestSupport.h"
#include "WorkflowTestSupport.h"
#include "UserDataTestSupport.h"
#include "QueueTestSupport.h"
#include "app/DataStore.h"
#include "app/EventRegistrationProcess.h"
#include "app/HistoryItem.h"
#include "app/MainProcess.h"
#include "app/PackageEditWnd.h"
#include "app/PackageHeader.h"
#include "app/PackageNumberWnd.h"
#include "app/SelectLocationWnd.h"
#include "app/Settings.h"
#include "app/UserData.h"
#include "app/ValueSelectWnd.h"
#include "app/WeightWnd.h"
#include "devices/GPSTracker.h"
#include "devices/PositionFix.h"
#include "devices/SignatureDlg.h"
#include "platform/wince/ceplatform.h"
#include "support/SettingsReset.h"
#include "ui/FileBitmap.h"
#include "resources/resource.h"
#include "ui/TextEntryDlg.h"
#include "ui/VKOSoftKeyBar.h"

#include <algorithm>
#include <fstream>

using namespace keypadtest;
using namespace workflowtest;

namespace
{

// Compared as a whole with the text of the box that shows, so every word and the blank line
// between the sentences have to match what the program displays.
const wchar_t kAskDuplicate[] = L"This barcode has already been scanned.\n\nWould you still like it to be registered?";
const wchar_t kRefuseDuplicate[] = L"This barcode has already been scanned.\n\nDuplicate barcodes are not allowed.";
const wchar_t kAskDiscard[] = L"Do you want to discard the registration and its pictures?";
const wchar_t kNotQueued[] =
    L"The registration could not be stored for sending. Nothing was lost: it is still open, so please try again.";

// A value of this program's device key (the scripted camera); NULL removes it.
void SetDeviceValue(LPCWSTR pszName, LPCWSTR pszText, const DWORD* pNumber = NULL)
{
    wchar_t key[MAX_PATH];
    // The call returns 0 when the variable is not set and the size it would need when the buffer
    // is too short. In both cases the buffer holds no usable name, so the default key is taken.
    DWORD n = GetEnvironmentVariableW(CE_DEVICE_KEY_ENV, key, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        lstrcpynW(key, CE_DEVICE_KEY_DEFAULT, MAX_PATH);
    // A number wins over a text, so callers that store one pass NULL as the text. With both NULL
    // the value is deleted. The size given for a text counts its terminating zero.
    if (pNumber != NULL)
        RegSetKeyValueW(HKEY_CURRENT_USER, key, pszName, REG_DWORD, pNumber, sizeof(DWORD));
    else if (pszText == NULL)
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key, pszName);
    else
        RegSetKeyValueW(HKEY_CURRENT_USER, key, pszName, REG_SZ, pszText, (DWORD)((wcslen(pszText) + 1) * sizeof(wchar_t)));
}

// A camera that hands out a copy of the fixture for every picture; NULL: no camera.
void ScriptCamera(const std::wstring* pFixture)
{
    DWORD ok = 0;
    SetDeviceValue(L"CameraDeviceKey", pFixture != NULL ? L"Drivers\\BuiltIn\\Camera" : NULL);
    SetDeviceValue(L"CameraPicture", pFixture != NULL ? pFixture->c_str() : NULL);
    // The address only has to last for this call, because the registry takes its own copy of the
    // number. Zero is the result under which a picture is delivered; a test that wants the user to
    // leave the camera screen stores 1 over it later.
    SetDeviceValue(L"CameraResult", NULL, pFixture != NULL ? &ok : NULL);
    if (pFixture == NULL)
        SetDeviceValue(L"CameraResult", NULL);
    SetDeviceValue(L"CameraCalls", NULL);
}

// An empty path counts as a missing file, so a picture or signature that got no path fails the
// test just as a deleted one does.
bool FileThere(const CString& path)
{
    return !path.IsEmpty() && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// The dialog of type D shown now, or NULL.
template <class D> D* ShownDialog()
{
    // Meant for polling: no dialog, a window without a permanent CWnd object and a dialog of
    // another type all give NULL, and the caller simply looks again.
    HWND hwnd = dlgtest::ActiveDialog();
    return hwnd != NULL ? dynamic_cast<D*>(CWnd::FromHandlePermanent(hwnd)) : NULL;
}

// Runs what and, once a dialog of type D shows, act on it (act ends it); the dialog's
// title, once it is gone and what it set off has run.
template <class D> std::wstring AnswerDialog(std::function<void()> what, std::function<void(D&)> act)
{
    // Stays as it is when the dialog does not come, so the caller's comparison with the title
    // fails with a readable text.
    std::wstring title = L"<no dialog>";
    dlgtest::CModalScript script;
    script.Then([] { return ShownDialog<D>() != NULL; }, [&] {
        D* pDialog = ShownDialog<D>();
        title = (LPCTSTR)pDialog->GetTitle();
        // Lets the messages waiting for the new dialog run before act touches its controls.
        pagetest::Pump();
        act(*pDialog);
    });
    // Armed before what() runs, since a modal dialog opened straight from it keeps what() from
    // returning until the dialog has ended.
    script.Start();
    what();
    // Needed as well when what() only posts a message, as Finish() does: then the dialog opens in
    // this loop and not inside what(). Waiting for it to be gone keeps the next step from meeting
    // the old dialog.
    EXPECT_TRUE(pagetest::PumpUntil([&] { return script.Done() && ShownDialog<D>() == NULL; }));
    script.Stop();
    for (int i = 0; i < 3; i++)
        pagetest::Pump();
    return title;
}

// The text dialog's answer: the text typed and its one soft key, "OK"; NULL cancels.
std::function<void(CTextEntryDlg&)> Type(const wchar_t* text)
{
    // Only the pointer is captured, so the text has to outlive the returned function. The string
    // literals the tests pass do.
    return [text](CTextEntryDlg& dlg) {
        if (text == NULL)
        {
            // Posted, not sent, so that this function has returned to the script before the dialog
            // begins to close.
            dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
            return;
        }
        dlg.GetEdit().SetWindowText(text);
        HWND bar = dlg.GetSoftKeyBar() != NULL ? dlg.GetSoftKeyBar()->GetHwnd() : NULL;
        int command = 0;
        // Checks the label and the command of the first soft key together; KeyText writes the
        // command into the variable that the tap below depends on.
        EXPECT_EQ(L"OK", pagetest::KeyText(bar, 0, &command));
        EXPECT_EQ(IDOK, command);
        // With a wrong key the test has already failed. OK is then posted directly, so the modal
        // loop still ends and the test does not hang in it.
        if (command == IDOK)
            pagetest::TapKey(bar, 0);
        else
            dlg.PostMessage(WM_COMMAND, IDOK, 0);
    };
}

// Signs with a wave across the pad and the signer's name, then OK; NULL cancels.
std::function<void(CSignatureDlg&)> Sign(const wchar_t* name)
{
    return [name](CSignatureDlg& dlg) {
        if (name == NULL)
        {
            dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
            return;
        }
        CRect pad;
        dlg.GetPad().GetClientRect(&pad);
        CWnd& wnd = dlg.GetPad();
        // The stroke runs at half height from a tenth to nine tenths of the width, which keeps it
        // inside the pad whatever its size.
        wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pad.Width() / 10, pad.Height() / 2));
        // The height changes sides every 9 pixels, with a move every 3. On a pad 200 wide the
        // points x = 20, 23, 26 give 20/9 = 2 and lie 8 above the middle, while 29, 32, 35 give 3
        // and lie 8 below it.
        for (int x = pad.Width() / 10; x <= pad.Width() * 9 / 10; x += 3)
            wnd.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, pad.Height() / 2 + ((x / 9) % 2 ? 8 : -8)));
        wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pad.Width() * 9 / 10, pad.Height() / 2));
        // The name goes in as single characters, as typing would bring it, so the field's own
        // handling of WM_CHAR takes part.
        for (const wchar_t* p = name; *p != 0; p++)
            dlg.GetNameField().SendMessage(WM_CHAR, *p, 1);
        dlg.PostMessage(WM_COMMAND, IDOK, 0);
    };
}

// The real controller without the log-on it starts with in the program.
class CRegistrationController : public CTestController
{
public:
    CRegistrationController() : CTestController(_T("registration_user")) {}
    // Names CVKOProcessController outright, so an OnCreated of a class in between is passed over
    // while the basic set-up still runs.
    virtual void OnCreated(const RECT& client) { CVKOProcessController::OnCreated(client); }
};

// The switches MakeCode copies into the event code. All are off by default, so a test names only
// those it is about.
struct CodeFlags
{
    // Picks the kind: CSpeRegistrationProcess when set, CStandardRegistrationProcess otherwise.
    // The first asks for one value before the package page, the second for a value after each
    // package.
    bool spe = false;
    // The standard kind asks for a weight after each package; the spe kind does not, even with
    // this set.
    bool rw = false;
    // Finish asks for a signature, provided that at least one package has been registered.
    bool us = false;
    // Set by the tests that take pictures of packages.
    bool ep = false;
};

// Every test gets its own controller, folder and scan source. The settings variables and the
// camera's registry values outlive a test, so they are reset both before and after it.
class RegistrationProcessTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Comes first, because a scan mode or other setting left by an earlier test would change
        // how the controller and the process behave.
        ResetSettingVariables();
        fixture = dir / L"fixture.jpg";
        // 3017 bytes in all: 3000 times 'J' and 17 more. The stream is a temporary that closes at
        // the end of the statement, so the file is complete before the camera copies it.
        std::ofstream(fixture.c_str(), std::ios::binary) << std::string(3000, 'J') << "PEG picture bytes";
        // Tests start without a camera; those that need one script it themselves before they start
        // the process.
        ScriptCamera(NULL);
        controller.reset(new CRegistrationController);
        ASSERT_TRUE(controller->Create(_T("TarvelMobile"), CRect(0, 0, 240, 320), TRUE, _T("REGISTRATION_PROCESS_TEST")));
        // The main process stays below, as in the program, so the controller outlives the workflow.
        controller->Push(new dlgtest::CLogProcess(NULL, "main"));
        CScanSource::SetActive(&source);
    }
    void TearDown() override
    {
        // The controller goes first, while the scan source and the event code its processes may
        // still use are in place.
        controller.reset();
        // The source is a member of the fixture and dies with it, so the global pointer must not
        // keep its address.
        CScanSource::SetActive(NULL);
        pagetest::Pump();
        // These values lie in the user's registry and would otherwise still be there for the next
        // test or program run.
        ScriptCamera(NULL);
        if (code != NULL)
            code->Release();
        code = NULL;
        ResetSettingVariables();
    }

    CDataStore* Store() const { return controller->GetDataStore(); }

    // The event code of the test, with its locations named ("_CUSTOM_" for the typed one).
    CEventCode* MakeCode(const CodeFlags& flags, std::vector<std::wstring> locations = {})
    {
        // A test that loops over cases calls this once for each, so the fixture's reference to the
        // previous code is given back first.
        if (code != NULL)
            code->Release();
        // Created with one reference, which the fixture keeps until the next MakeCode or TearDown.
        // Callers of this method must not release the pointer they get.
        code = new CEventCode;
        code->SetId(L"E7");
        code->SetName(L"Delivered");
        code->SetSpe(flags.spe);
        code->SetRw(flags.rw);
        code->SetUs(flags.us);
        code->SetEp(flags.ep);
        // Numbered from 1 in the order given, so with "Terminal", "Depot", "Store" the second one
        // has the id "2", which the "lo" of the queued document is compared with.
        int id = 1;
        for (const std::wstring& name : locations)
        {
            CLocation* pLocation = new CLocation;
            pLocation->SetId(std::to_wstring(id++).c_str());
            pLocation->SetName(name.c_str());
            code->AddLocation(pLocation);
            // Gives back the reference from new; the event code's list keeps the location alive
            // from here on.
            pLocation->Release();
        }
        return code;
    }
    // The event status: "esiu" set; values as named, none for the free-text step.
    void UseStatuses(std::vector<std::wstring> values)
    {
        CEventStatus* pStatus = new CEventStatus;
        pStatus->SetEsiu(TRUE);
        // Shows up as the title of the free-text dialog, where the tests expect "Condition".
        pStatus->SetEslc(L"Condition");
        // Starts at 10, so "Intact" becomes "10" and "Damaged" "11". An id can then not be
        // mistaken for a row number or a location id.
        int id = 10;
        for (const std::wstring& text : values)
        {
            CEventFieldValue* pValue = new CEventFieldValue;
            pValue->SetId(std::to_wstring(id++).c_str());
            pValue->SetEfvt(text.c_str());
            pStatus->AddValue(pValue);
            pValue->Release();
        }
        Store()->SetEventStatus(pStatus);
        pStatus->Release();
    }

    void Start(const CodeFlags& flags, std::vector<std::wstring> locations = {})
    {
        MakeCode(flags, locations);
        StartProcess();
    }
    void StartProcess()
    {
        // No tracker is passed here, so these registrations have no source for a position. The GPS
        // test builds its process itself.
        process = NewEventRegistrationProcess(code, NULL);
        // Set before the push, because pushing already shows the first page, whose back button is
        // expected to carry this text.
        process->SetBackText(L"Cancel");
        controller->Push(process);
    }

    // Asks the controller whether it still holds this pointer and does not touch the process,
    // which may have ended by now. The checks that depend on a live registration go through here.
    bool Running() const { return controller->HoldsProcess(process) != FALSE; }
    CPackageHeader* Registration() const { return Running() ? process->GetRegistration() : NULL; }
    // An ended process gives -1, which no real count equals. An empty registration (0) and a
    // finished one can thus be told apart.
    int Lines() const { return Registration() != NULL ? Registration()->GetLineCount() : -1; }
    // Looks once and gives NULL when another page is on top; WaitTop pumps messages until the page
    // shows. Use Top where the page has to be there already.
    template <class T> T* Top() const { return ShownTopPage<T>(controller.get(), process); }
    template <class T> T* WaitTop() { return WaitShownTopPage<T>(controller.get(), process); }
    CMainMenuWnd* WaitTopMenu(CMainProcess* pMain)
    {
        // The process being on top is not enough: the menu window must exist and be visible before
        // a row in it can be tapped.
        EXPECT_TRUE(pagetest::PumpUntil([&] {
            return controller->GetTop() == pMain && pMain->GetMenu() != NULL && pMain->GetMenu()->IsWindowVisible();
        }));
        return pMain->GetMenu();
    }
    // A scan on the package page; waits until the process has taken it in (the line count
    // grows, or the next page or dialog shows).
    void Scan(const wchar_t* text)
    {
        // An ASSERT in a helper leaves only the helper. The test goes on after it with the failure
        // recorded, so later steps may fail as a consequence.
        CPackageEditWnd* pPage = WaitTop<CPackageEditWnd>();
        ASSERT_TRUE(pPage != NULL);
        // Taken before the delivery, so that a change of the count shows the scan has arrived. A
        // scan that a box or text dialog holds up does not change it at once; tests deliver those
        // through the source directly.
        int before = Lines();
        // The source returns the window that got the scan, which has to be the package page on
        // top.
        ASSERT_EQ(pPage->m_hWnd, source.Deliver(text));
        ASSERT_TRUE(pagetest::PumpUntil([&] { return Lines() != before; }));
    }
    void EnterWeight(const wchar_t* text)
    {
        CWeightWnd* pPage = WaitTop<CWeightWnd>();
        ASSERT_TRUE(pPage != NULL);
        // Puts the text into the keypad and calls the OK handler directly, without tapping digits.
        // It does not wait for the next page, because a refused weight such as 0 leaves this one
        // open.
        pPage->GetKeypad()->SetValue(text);
        pPage->OnKeypadOk();
    }
    void ChooseValue(int index)
    {
        CValueSelectWnd* pPage = WaitTop<CValueSelectWnd>();
        ASSERT_TRUE(pPage != NULL);
        // Rows count from 0 in the order the values were added, so with the list "Intact",
        // "Damaged" row 1 is "Damaged".
        TapRow(pPage->GetList(), index);
        ASSERT_TRUE(pagetest::PumpUntil([&] { return pPage->IsAnswered(); }));
    }
    void Finish()
    {
        CPackageEditWnd* pPage = WaitTop<CPackageEditWnd>();
        ASSERT_TRUE(pPage != NULL);
        // Only posted, so Finish() returns before the page has acted. A caller has to pump until
        // the process ends, or wrap the call in AnswerDialog or AnswerBox when a signature or
        // message is expected.
        pPage->PostMessage(WM_COMMAND, IDOK, 0);
    }
    void TakePicture(int row)
    {
        CPackageEditWnd* pPage = WaitTop<CPackageEditWnd>();
        ASSERT_TRUE(pPage != NULL);
        size_t before = Registration()->GetPictures().GetSize();
        // The event carries the line's address as its first parameter. The handler runs inside
        // this call, so the new picture can be counted right after it.
        FireEvent(pPage->m_markerTappedEvent, (WPARAM)Registration()->GetLine(row), 0);
        ASSERT_EQ(before + 1, (size_t)Registration()->GetPictures().GetSize());
    }
    CString PicturePath(int index) const
    {
        // The index follows the order in which pictures were taken, across all packages. It needs
        // a running registration, so tests read their paths before they finish.
        return ((CPictureAttachment*)Registration()->GetPictures().GetAt(index))->GetFilePath();
    }

    // The queued "ph" of that guid; NULL when none is queued.
    std::unique_ptr<Node> QueuedHeader(const std::wstring& pg)
    {
        // One queue serves all the cases of a test, so earlier documents are still in it and only
        // the guid tells which header belongs to the present case. The node is copied, since the
        // list is gone after the loop.
        for (const Node& doc : Queued())
        {
            if (doc.name == L"ph" && doc.Attr(L"pg") == pg)
                return std::unique_ptr<Node>(new Node(doc));
        }
        return NULL;
    }
    // The queued documents: "ph" first, then the "ia"s in the order of their pictures.
    std::vector<Node> Queued()
    {
        std::vector<Node> headers, pictures;
        // Reads the folder and not a list in memory, so a document counts only when its file was
        // written.
        for (const std::wstring& name : ListFiles((LPCTSTR)controller->GetQueue()->GetFolder()))
        {
            // The file name up to its first dot is the guid of the entry.
            std::wstring guid = name.substr(0, name.find(L'.'));
            COutgoingMessage* pEntry = controller->GetQueue()->GetEntry(guid.c_str());
            if (pEntry == NULL)
                continue;
            Node doc = ParseDocument((LPCTSTR)pEntry->GetContent());
            // GetEntry hands out a reference that the caller has to give back; the parsed node
            // does not need the entry any more.
            pEntry->Release();
            (doc.name == L"ph" ? headers : pictures).push_back(doc);
        }
        headers.insert(headers.end(), pictures.begin(), pictures.end());
        return headers;
    }

    // Declared first and so destroyed last among these members; the fixture picture lies in it.
    TempDir dir;
    std::wstring fixture;
    std::unique_ptr<CRegistrationController> controller;
    // Not owned: after the push the controller holds it, and once the registration has ended this
    // may point to a deleted object. Check Running() before using it.
    CEventRegistrationProcess* process = NULL;
    // The fixture's own reference, which keeps the code alive between cases whatever the process
    // does with its own.
    CEventCode* code = NULL;
    CTestScanSource source;
};

}


namespace
{

// The three situations that decide how a value is asked for: not at all, on a page with a list, or
// in a text dialog.
enum Statuses
{
    NoStatuses,
    ValueList,   // "Intact", "Damaged"
    FreeText     // a status without values
};

// All cases of a test share one store, so the third branch has to clear what an earlier case left
// there.
void SetStatuses(RegistrationProcessTest& t, Statuses statuses)
{
    if (statuses == ValueList)
        t.UseStatuses({ L"Intact", L"Damaged" });
    else if (statuses == FreeText)
        t.UseStatuses({});
    else
        t.Store()->SetEventStatus(NULL);
}

std::wstring ValueText(const CPackageLine* pLine)
{
    return pLine->GetValue() != NULL ? (LPCTSTR)pLine->GetValue()->GetEfvt() : L"<none>";
}

}

TEST_F(RegistrationProcessTest, EachKindTakesItsStepsInOrder)
{
    struct Case
    {
        const char* name;
        bool spe;
        Statuses statuses;
        bool rw;
        // Stays 0 for the spe cases although some of them set rw: that is how the table shows that
        // their kind asks for no weight.
        double weight;         // every package's, 0 for none
        const wchar_t* value;  // every package's
    } cases[] = {
        { "standard", false, NoStatuses, false, 0, L"<none>" },
        { "standard, weight", false, NoStatuses, true, 12.5, L"<none>" },
        { "standard, value page", false, ValueList, false, 0, L"Damaged" },
        { "standard, weight then value page", false, ValueList, true, 12.5, L"Damaged" },
        { "standard, free text", false, FreeText, false, 0, L"Left at door" },
        { "spe, no weight", true, NoStatuses, true, 0, L"<none>" },
        { "spe, value page once", true, ValueList, true, 0, L"Intact" },
        { "spe, free text once", true, FreeText, false, 0, L"Ramp 3" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetStatuses(*this, c.statuses);
        CodeFlags flags;
        flags.spe = c.spe;
        flags.rw = c.rw;
        MakeCode(flags);
        // The spe kind asks for its text as soon as it starts, so the start itself has to run
        // under the dialog script.
        if (c.spe && c.statuses == FreeText)
            EXPECT_EQ(L"Condition", AnswerDialog<CTextEntryDlg>([&] { StartProcess(); }, Type(L"Ramp 3")));
        else
            StartProcess();
        if (c.spe && c.statuses == ValueList)
        {
            // The value comes before the package page.
            EXPECT_TRUE(WaitTop<CValueSelectWnd>() != NULL);
            ChooseValue(0);
        }
        ASSERT_TRUE(WaitTop<CPackageEditWnd>() != NULL);
        // The flag alone must decide the kind, so both classes are checked, one for being there
        // and the other for being absent.
        EXPECT_EQ(!c.spe, process->IsKindOf(RUNTIME_CLASS(CStandardRegistrationProcess)) != FALSE);
        EXPECT_EQ(c.spe, process->IsKindOf(RUNTIME_CLASS(CSpeRegistrationProcess)) != FALSE);

        const wchar_t* codes[] = { L"370000001", L"370000002" };
        for (const wchar_t* text : codes)
        {
            // Scan() is of no use here, because the delivery leads to a dialog that must be
            // answered. The typed text ends in the control character 0x1D, while the stored value
            // is expected without it: "Left at door".
            if (!c.spe && c.statuses == FreeText)
                EXPECT_EQ(L"Condition", AnswerDialog<CTextEntryDlg>(
                                            [&] { source.Deliver(text); }, Type(L"Left at door\x1d")));
            else
                Scan(text);
            if (!c.spe && c.rw)
                EnterWeight(L"12.5");
            if (!c.spe && c.statuses == ValueList)
                ChooseValue(1);
            // Whatever the package needed has been asked: the list is back, nothing open.
            ASSERT_TRUE(WaitTop<CPackageEditWnd>() != NULL);
            // One more round of messages, so that a page or dialog opened late would be noticed by
            // the two checks after it.
            pagetest::Pump();
            EXPECT_TRUE(Top<CPackageEditWnd>() != NULL);
            EXPECT_TRUE(dlgtest::ActiveDialog() == NULL);
        }
        ASSERT_EQ(2, Lines());
        for (int i = 0; i < 2; i++)
        {
            EXPECT_EQ(codes[i], std::wstring((LPCTSTR)Registration()->GetLine(i)->GetBarcode()));
            EXPECT_EQ(c.weight, Registration()->GetLine(i)->GetWeight());
            EXPECT_EQ(c.value, ValueText(Registration()->GetLine(i)));
        }
        // Read before Finish, for the registration cannot be asked once its process has ended.
        std::wstring pg = (LPCTSTR)Registration()->GetGuid();
        Finish();
        ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
        std::unique_ptr<Node> header = QueuedHeader(pg);
        ASSERT_TRUE(header != NULL);
        ASSERT_EQ(2u, header->children.size());
        for (const Node& line : header->children)
        {
            EXPECT_EQ(L"pl", line.name);
            // A package without a weight has no "w" at all, not one with the value 0.
            EXPECT_EQ(c.weight != 0, line.Attr(L"w") != L"<none>");
            // The id of a listed value, the text of a typed one.
            std::wstring pev = c.statuses == NoStatuses ? L"<none>"
                               : c.statuses == FreeText ? c.value
                               : c.spe                  ? L"10"
                                                        : L"11";
            // The spe cases tapped row 0, "Intact", whose id is 10, and the standard ones row 1,
            // "Damaged", with id 11.
            EXPECT_EQ(pev, line.Attr(L"pev"));
        }
    }
}

TEST_F(RegistrationProcessTest, TheLocationDecidesWhereTheRegistrationStands)
{
    struct Case
    {
        const char* name;
        std::vector<std::wstring> locations;
        int chosen;                 // the row tapped on the location page; -1: no page
        const wchar_t* typed;       // the custom location's text; NULL cancels it
        // NULL here marks the case in which the registration is to end without a document.
        const wchar_t* lo;          // what the "ph" carries
        const wchar_t* ln;
        const wchar_t* ld;
    } cases[] = {
        { "none", {}, -1, NULL, L"<none>", L"<none>", L"<none>" },
        { "one", { L"Terminal" }, -1, NULL, L"1", L"Terminal", L"<none>" },
        { "several", { L"Terminal", L"Depot", L"Store" }, 1, NULL, L"2", L"Depot", L"<none>" },
        { "custom", { L"_CUSTOM_" }, -1, L" Dock\x1d 7 ", L"1", L"_CUSTOM_", L"Dock 7" },
        { "custom chosen", { L"Terminal", L"_CUSTOM_" }, 1, L"Gate 4", L"2", L"_CUSTOM_", L"Gate 4" },
        { "custom cancelled", { L"_CUSTOM_" }, -1, NULL, NULL, NULL, NULL },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeCode(CodeFlags(), c.locations);
        // The test for NULL has to come first, since a std::wstring must not be built from a null
        // pointer. In the cancelled case the name is NULL too.
        bool custom = c.lo == NULL || std::wstring(c.ln) == L"_CUSTOM_";
        // The step that leads to the text dialog where there is one. Without a location page that
        // is the start itself; with one it is the tap on the chosen row, the process having been
        // started before.
        std::function<void()> reach = [&] {
            if (c.chosen < 0)
            {
                StartProcess();
                return;
            }
            CSelectLocationWnd* pLocations = WaitTop<CSelectLocationWnd>();
            ASSERT_TRUE(pLocations != NULL);
            TapRow(pLocations->GetList(), c.chosen);
        };
        if (c.chosen >= 0)
            StartProcess();
        // The typed " Dock\x1d 7 " is expected as "Dock 7": the control character goes, the blanks
        // at both ends go, and the one inside stays.
        if (custom)
            EXPECT_EQ(L"Location", AnswerDialog<CTextEntryDlg>(reach, Type(c.typed)));
        else
            reach();
        if (c.lo == NULL)
        {
            // Cancelling the typed location ends the registration there and then.
            ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
            continue;
        }
        CPackageEditWnd* pPage = WaitTop<CPackageEditWnd>();
        ASSERT_TRUE(pPage != NULL);
        EXPECT_EQ(L"Cancel", std::wstring((LPCTSTR)pPage->GetBackText()));
        // A typed package number counts as a scan.
        pPage->PostMessage(WM_COMMAND, IDC_PACKAGES_MANUAL, 0);
        CPackageNumberWnd* pNumber = WaitTop<CPackageNumberWnd>();
        ASSERT_TRUE(pNumber != NULL);
        // The number is entered on a page of its own. Only when that is closed does the package
        // page come back with one line, and both are waited for below.
        pNumber->GetKeypad()->SetValue(L"4711");
        pNumber->OnKeypadOk();
        ASSERT_TRUE(pagetest::PumpUntil([&] { return Lines() == 1 && Top<CPackageEditWnd>() != NULL; }));
        std::wstring pg = (LPCTSTR)Registration()->GetGuid();
        Finish();
        ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
        std::unique_ptr<Node> header = QueuedHeader(pg);
        ASSERT_TRUE(header != NULL);
        EXPECT_EQ(c.lo, header->Attr(L"lo"));
        EXPECT_EQ(c.ln, header->Attr(L"ln"));
        EXPECT_EQ(c.ld, header->Attr(L"ld"));
        ASSERT_EQ(1u, header->children.size());
        EXPECT_EQ(L"4711", header->children[0].Attr(L"ba"));
    }
    // Six cases ran against the same store, and the cancelled one left no entry.
    EXPECT_EQ(5, (int)Store()->GetHistory().GetSize());
}

TEST_F(RegistrationProcessTest, BackToTheLocationPageStartsANewRecord)
{
    Start(CodeFlags(), { L"Terminal", L"Depot" });
    CSelectLocationWnd* pLocations = WaitTop<CSelectLocationWnd>();
    ASSERT_TRUE(pLocations != NULL);
    TapRow(pLocations->GetList(), 0);
    CPackageEditWnd* pPage = WaitTop<CPackageEditWnd>();
    ASSERT_TRUE(pPage != NULL);
    Scan(L"P-1");
    std::wstring first = (LPCTSTR)Registration()->GetGuid();
    // The registration holds a package, so going back asks first, and OK throws the package away.
    EXPECT_EQ(kAskDiscard, AnswerBox([&] { TapBack(pPage); }, IDOK));
    // The very same page object, so it stayed below the package page and was not built anew.
    ASSERT_TRUE(WaitTop<CSelectLocationWnd>() == pLocations);
    TapRow(pLocations->GetList(), 1);
    ASSERT_TRUE(WaitTop<CPackageEditWnd>() != NULL);
    // A new guid shows that choosing again makes another registration and does not just move the
    // old one to "Depot".
    EXPECT_NE(first, std::wstring((LPCTSTR)Registration()->GetGuid()));
    EXPECT_EQ(0, Lines());
    EXPECT_EQ(L"Depot", std::wstring((LPCTSTR)Registration()->GetLocationName()));
    // The location page has no back of its own: the process's "Cancel" ends it all.
    ASSERT_TRUE(WaitTop<CPackageEditWnd>() != NULL);
    // Nothing has been scanned since the second choice, so this back goes through without a
    // question.
    TapBack(Top<CPackageEditWnd>());
    pLocations = WaitTop<CSelectLocationWnd>();
    ASSERT_TRUE(pLocations != NULL);
    TapBack(pLocations);
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    EXPECT_TRUE(Queued().empty());
}

TEST_F(RegistrationProcessTest, TheScanModeDecidesOnARepeatedBarcode)
{
    struct Case
    {
        int mode;
        // In mode 2 the box only informs, so its OK must not let the barcode in.
        UINT answer;               // to the question of mode 1
        const wchar_t* box;        // the text shown on the repeated scan, NULL for none
        int lines;                 // afterwards
    } cases[] = {
        { 0, 0, NULL, 2 },
        { 1, IDCANCEL, kAskDuplicate, 1 },
        { 1, IDOK, kAskDuplicate, 2 },
        { 2, IDOK, kRefuseDuplicate, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.answer);
        // Set before the process starts. SetUp and TearDown reset it, so the value does not reach
        // other tests.
        g_nScanMode = c.mode;
        Start(CodeFlags());
        Scan(L"370726001");
        CPackageEditWnd* pPage = WaitTop<CPackageEditWnd>();
        ASSERT_TRUE(pPage != NULL);
        if (c.box == NULL)
        {
            // With no question asked, the second line appears at once and Scan() can wait for it.
            Scan(L"370726001");
            EXPECT_TRUE(ShownBox() == NULL);
        }
        else
        {
            // Delivered directly, because Scan() would wait for a line that in two of these three
            // cases never comes.
            EXPECT_EQ(c.box, AnswerBox([&] { source.Deliver(L"370726001"); }, c.answer));
        }
        EXPECT_EQ(c.lines, Lines());
        // A scan's trailing blank is no part of the number: still a repeat, and a new one is not.
        Scan(L"370726002");
        // A barcode not seen before is taken in under every mode, also right after a refused one.
        EXPECT_EQ(c.lines + 1, Lines());
        // The page's list is a second record next to the registration, so it is checked separately
        // and given time to catch up.
        ASSERT_TRUE(pagetest::PumpUntil([&] { return pPage->GetList().GetModel()->GetCount() == c.lines + 1; }));
        EXPECT_EQ(kAskDiscard, AnswerBox([&] { TapBack(pPage); }, IDOK));
        ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    }
    EXPECT_TRUE(Queued().empty());
}

TEST_F(RegistrationProcessTest, ACancelledEntryTakesBackItsPackageOnly)
{
    // The weight page and the value page of the standard kind take back the package just
    // scanned, and only that one.
    for (Statuses statuses : { NoStatuses, ValueList })
    {
        SCOPED_TRACE(statuses);
        SetStatuses(*this, statuses);
        CodeFlags flags;
        // Each round uses just one kind of entry: the weight without statuses, the value page with
        // them.
        flags.rw = statuses == NoStatuses;
        Start(flags);
        Scan(L"P-1");
        if (flags.rw)
            EnterWeight(L"3");
        else
            ChooseValue(0);
        ASSERT_TRUE(WaitTop<CPackageEditWnd>() != NULL);
        // The line is counted as soon as the barcode is scanned, before its weight or value is
        // known. That is why a cancelled entry has a package to take back.
        Scan(L"P-2");
        if (flags.rw)
        {
            // Zero is no weight: the page stays until a weight or a cancel.
            EnterWeight(L"0");
            // Gives a wrongly accepted zero the chance to close the page before it is looked for.
            pagetest::Pump();
            CWeightWnd* pWeight = WaitTop<CWeightWnd>();
            ASSERT_TRUE(pWeight != NULL);
            TapBack(pWeight);
        }
        else
        {
            CValueSelectWnd* pValues = WaitTop<CValueSelectWnd>();
            ASSERT_TRUE(pValues != NULL);
            TapBack(pValues);
        }
        ASSERT_TRUE(pagetest::PumpUntil([&] { return Lines() == 1 && Top<CPackageEditWnd>() != NULL; }));
        EXPECT_EQ(L"P-1", std::wstring((LPCTSTR)Registration()->GetLine(0)->GetBarcode()));
        // With the package taken back, the process must not go on pointing at it as the one being
        // worked on.
        EXPECT_TRUE(process->GetCurrentPackage() == NULL);
        Finish();
        ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    }
    // One header for each round; no pictures were taken.
    EXPECT_EQ(2u, Queued().size());
}

TEST_F(RegistrationProcessTest, CancellingTheSpeValueEndsTheRegistrationWithNothingTakenBack)
{
    for (Statuses statuses : { ValueList, FreeText })
    {
        SCOPED_TRACE(statuses);
        SetStatuses(*this, statuses);
        CodeFlags flags;
        flags.spe = true;
        MakeCode(flags);
        if (statuses == FreeText)
        {
            // Unlike the standard kind, where a cancelled entry costs one package, here there is
            // no package yet and the whole registration ends.
            AnswerDialog<CTextEntryDlg>([&] { StartProcess(); }, Type(NULL));
        }
        else
        {
            StartProcess();
            CValueSelectWnd* pValues = WaitTop<CValueSelectWnd>();
            ASSERT_TRUE(pValues != NULL);
            TapBack(pValues);
        }
        // No page below the value step: nothing is left to show.
        ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    }
    // With the location page below, it shows again and the user may choose anew.
    SetStatuses(*this, ValueList);
    CodeFlags flags;
    flags.spe = true;
    Start(flags, { L"Terminal", L"Depot" });
    CSelectLocationWnd* pLocations = WaitTop<CSelectLocationWnd>();
    ASSERT_TRUE(pLocations != NULL);
    TapRow(pLocations->GetList(), 0);
    CValueSelectWnd* pValues = WaitTop<CValueSelectWnd>();
    ASSERT_TRUE(pValues != NULL);
    TapBack(pValues);
    EXPECT_TRUE(WaitTop<CSelectLocationWnd>() == pLocations);
    // A count of 0, not -1: the process is still running and has no package.
    EXPECT_EQ(0, Lines());
    TapRow(pLocations->GetList(), 1);
    ChooseValue(1);
    Scan(L"S-1");
    Scan(L"S-2");
    EXPECT_TRUE(Top<CPackageEditWnd>() != NULL);
    // The value was chosen once, before the first scan, and both lines carry it.
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(L"Damaged", ValueText(Registration()->GetLine(i)));
    // The test stops without Finish; TearDown removes the open registration.
    EXPECT_TRUE(Queued().empty());
}

TEST_F(RegistrationProcessTest, DeletingAPackageDeletesItsOwnPicturesOnly)
{
    ScriptCamera(&fixture);
    CodeFlags flags;
    flags.ep = true;
    Start(flags);
    // The same barcode twice (the scan mode lets it in), a picture of each, and another.
    Scan(L"DUP");
    // Two lines with the same barcode, so a deletion that went by barcode would hit both of them.
    Scan(L"DUP");
    Scan(L"OTHER");
    // The pictures get the indexes 0 for the first line, 1 and 2 for the second and 3 for the
    // third.
    TakePicture(0);
    TakePicture(1);
    TakePicture(1);
    TakePicture(2);
    std::vector<CString> paths;
    for (int i = 0; i < 4; i++)
        paths.push_back(PicturePath(i));
    for (const CString& path : paths)
    {
        EXPECT_TRUE(FileThere(path));
        // Pictures lie in the user's own folder, under a GUID name with their type's extension.
        EXPECT_EQ(0, path.Find(Store()->GetFilePath(_T("img"), FALSE))) << (LPCTSTR)path;
        // The first ".jpg" has to stand exactly 4 characters before the end, which also rules out
        // a second extension.
        EXPECT_EQ(path.GetLength() - 4, path.Find(_T(".jpg"))) << (LPCTSTR)path;
    }
    CPackageEditWnd* pPage = WaitTop<CPackageEditWnd>();
    ASSERT_TRUE(pPage != NULL);
    // The rows have to be in the list before one of them can be tapped.
    ASSERT_TRUE(pagetest::PumpUntil([&] { return pPage->GetList().GetModel()->GetCount() == 3; }));

    EXPECT_EQ(L"Do you want to delete: 'DUP'?", AnswerBox([&] { TapRow(pPage->GetList(), 1); }, IDCANCEL));
    EXPECT_EQ(3, Lines());
    EXPECT_TRUE(FileThere(paths[1]));
    EXPECT_EQ(L"Do you want to delete: 'DUP'?", AnswerBox([&] { TapRow(pPage->GetList(), 1); }, IDOK));
    ASSERT_EQ(2, Lines());
    EXPECT_TRUE(FileThere(paths[0]));
    // Both pictures of the deleted line are gone, while those of its namesake and of the other
    // package stay.
    EXPECT_FALSE(FileThere(paths[1]));
    EXPECT_FALSE(FileThere(paths[2]));
    EXPECT_TRUE(FileThere(paths[3]));
    ASSERT_EQ(2, (int)Registration()->GetPictures().GetSize());
    EXPECT_EQ(paths[0], PicturePath(0));
    // The remaining pictures close up, so the one that had index 3 now has index 1.
    EXPECT_EQ(paths[3], PicturePath(1));
    ASSERT_TRUE(pagetest::PumpUntil([&] { return pPage->GetList().GetModel()->GetCount() == 2; }));

    // The camera that takes nothing leaves the registration as it was.
    DWORD cancelled = 1;   // S_FALSE: the user left the camera screen
    SetDeviceValue(L"CameraResult", NULL, &cancelled);
    FireEvent(pPage->m_markerTappedEvent, (WPARAM)Registration()->GetLine(0), 0);
    EXPECT_EQ(2, (int)Registration()->GetPictures().GetSize());
}

TEST_F(RegistrationProcessTest, FinishWithoutAPackageQueuesNothing)
{
    CodeFlags flags;
    // Set on purpose: without a package not even the signature is asked for.
    flags.us = true;
    Start(flags);
    Finish();
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    EXPECT_TRUE(dlgtest::ActiveDialog() == NULL);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(0, (int)Store()->GetHistory().GetSize());
}

TEST_F(RegistrationProcessTest, FinishQueuesTheSignedRegistrationAndItsPicturesThenDeletesTheirFiles)
{
    ScriptCamera(&fixture);
    CodeFlags flags;
    flags.us = true;
    flags.ep = true;
    Start(flags, { L"Terminal" });
    Scan(L"370726001");
    Scan(L"370726002");
    TakePicture(0);
    TakePicture(1);
    // Paths are copied now, because after the finish there is no registration to ask for them.
    CString pictures[] = { PicturePath(0), PicturePath(1) };
    std::wstring pg = (LPCTSTR)Registration()->GetGuid();

    // A cancelled signature leaves the registration open on its page.
    EXPECT_EQ(L"Signature", AnswerDialog<CSignatureDlg>([&] { Finish(); }, Sign(NULL)));
    EXPECT_TRUE(Running());
    EXPECT_TRUE(WaitTop<CPackageEditWnd>() != NULL);
    EXPECT_TRUE(Queued().empty());
    // A cancelled dialog must leave no signature behind that a later finish could send.
    EXPECT_TRUE(Registration()->GetSignature() == NULL);

    EXPECT_EQ(L"Signature", AnswerDialog<CSignatureDlg>([&] { Finish(); }, Sign(L"Kari Nordmann")));
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));

    std::vector<Node> queued = Queued();
    // One header and one document for each of the two pictures.
    ASSERT_EQ(3u, queued.size());
    const Node& ph = queued[0];
    EXPECT_EQ(L"ph", ph.name);
    // The order counts as well. There is no "ld", "lat" or "lon", since an item without a value is
    // left out of the document.
    EXPECT_EQ((std::vector<std::wstring>{ L"pg", L"ev", L"en", L"lo", L"ln", L"ts", L"sn" }), ph.AttributeNames());
    EXPECT_EQ(pg, ph.Attr(L"pg"));
    EXPECT_EQ(L"E7", ph.Attr(L"ev"));
    EXPECT_EQ(L"Delivered", ph.Attr(L"en"));
    EXPECT_EQ(L"1", ph.Attr(L"lo"));
    EXPECT_EQ(L"Terminal", ph.Attr(L"ln"));
    EXPECT_EQ(L"Kari Nordmann", ph.Attr(L"sn"));
    // The signature comes first and the packages follow, hence the offset of 1 in the loop.
    ASSERT_EQ(3u, ph.children.size());
    EXPECT_EQ(L"sig", ph.children[0].name);
    EXPECT_NE(L"<none>", ph.children[0].Attr(L"sd"));
    for (int i = 0; i < 2; i++)
    {
        const Node& line = ph.children[1 + i];
        EXPECT_EQ(L"pl", line.name);
        EXPECT_EQ((std::vector<std::wstring>{ L"ba", L"ts" }), line.AttributeNames());
        EXPECT_EQ(i == 0 ? L"370726001" : L"370726002", line.Attr(L"ba"));
    }
    // The documents come in the order of the file listing, which need not be that of the scans, so
    // both sides are compared sorted.
    std::vector<std::wstring> barcodes;
    for (size_t i = 1; i < queued.size(); i++)
    {
        const Node& ia = queued[i];
        EXPECT_EQ(L"ia", ia.name);
        EXPECT_TRUE(ia.children.empty());
        std::vector<std::wstring> names = ia.AttributeNames();
        std::sort(names.begin(), names.end());
        EXPECT_EQ((std::vector<std::wstring>{ L"ba", L"iad", L"iat", L"id" }), names);
        EXPECT_GT(ia.Attr(L"iad").size(), 20u);
        barcodes.push_back(ia.Attr(L"ba"));
    }
    std::sort(barcodes.begin(), barcodes.end());
    EXPECT_EQ((std::vector<std::wstring>{ L"370726001", L"370726002" }), barcodes);

    // The files went once their documents stood in the queue.
    for (const CString& path : pictures)
        EXPECT_FALSE(FileThere(path)) << (LPCTSTR)path;
    EXPECT_TRUE(ListFiles((LPCTSTR)Store()->GetFilePath(_T("img"), FALSE)).empty());
    // The signature bitmap too, from the program's image folder.
    EXPECT_TRUE(ListFiles((LPCTSTR)(controller->GetAppFolder() + _T("img"))).empty());
    ASSERT_EQ(1, (int)Store()->GetHistory().GetSize());
    CHistoryItem* pItem = (CHistoryItem*)Store()->GetHistory().GetAt(0);
    // The history holds one item for the whole registration, and its guid has to lead to the
    // header, not to a picture's document.
    COutgoingMessage* pEntry = controller->GetQueue()->GetEntry(pItem->GetMessageGuid());
    ASSERT_TRUE(pEntry != NULL);
    EXPECT_EQ(pg, ParseDocument((LPCTSTR)pEntry->GetContent()).Attr(L"pg"));
    pEntry->Release();
}

TEST_F(RegistrationProcessTest, AnUnreadablePictureStopsTheFinishAndQueuesNothing)
{
    ScriptCamera(&fixture);
    CodeFlags flags;
    flags.ep = true;
    Start(flags);
    Scan(L"GOOD");
    Scan(L"LOST");
    TakePicture(0);
    TakePicture(1);
    CString good = PicturePath(0);
    // Deleted behind the registration's back: the picture is still listed there, but its file can
    // no longer be read.
    ASSERT_TRUE(DeleteFileW(PicturePath(1)));

    EXPECT_EQ(L"A picture of 'LOST' could not be read, so nothing was sent. Delete that item and add it again.",
              AnswerBox([&] { Finish(); }, IDOK));
    EXPECT_TRUE(Running());
    EXPECT_TRUE(WaitTop<CPackageEditWnd>() != NULL);
    // The readable picture must not go out alone, nor the header without its pictures.
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(0, (int)Store()->GetHistory().GetSize());
    EXPECT_TRUE(FileThere(good));

    // Without the package whose picture is gone the registration goes, with the other picture.
    CPackageEditWnd* pPage = WaitTop<CPackageEditWnd>();
    ASSERT_TRUE(pagetest::PumpUntil([&] { return pPage->GetList().GetModel()->GetCount() == 2; }));
    // Row 1 is "LOST". It can be removed although the file of its picture no longer exists.
    AnswerBox([&] { TapRow(pPage->GetList(), 1); }, IDOK);
    ASSERT_EQ(1, Lines());
    Finish();
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    std::vector<Node> queued = Queued();
    ASSERT_EQ(2u, queued.size());
    // The header is placed first, so index 1 is the only picture left.
    EXPECT_EQ(L"GOOD", queued[1].Attr(L"ba"));
    EXPECT_FALSE(FileThere(good));
}

TEST_F(RegistrationProcessTest, ARefusedQueueKeepsTheRegistrationAndItsFiles)
{
    ScriptCamera(&fixture);
    CodeFlags flags;
    flags.ep = true;
    Start(flags);
    Scan(L"370726001");
    TakePicture(0);
    CString picture = PicturePath(0);
    // A queue whose folder cannot be written refuses every document.
    CString folder = controller->GetQueue()->GetFolder();
    // Windows removes a directory only when it is empty, so this also shows that nothing was
    // queued before.
    ASSERT_TRUE(RemoveDirectoryW(folder));
    // A plain file under the same name keeps the queue from writing into the folder.
    ASSERT_TRUE(WriteFileBytes((LPCTSTR)folder, "not a folder"));

    EXPECT_EQ(kNotQueued, AnswerBox([&] { Finish(); }, IDOK));
    EXPECT_TRUE(Running());
    EXPECT_TRUE(WaitTop<CPackageEditWnd>() != NULL);
    EXPECT_TRUE(FileThere(picture));
    EXPECT_EQ(1, (int)Registration()->GetPictures().GetSize());
    // After the failure no part of the registration may remain queued, or the second finish would
    // send it twice.
    EXPECT_EQ(0, controller->GetQueue()->GetCount());
    EXPECT_EQ(0, (int)Store()->GetHistory().GetSize());

    ASSERT_TRUE(DeleteFileW(folder));
    ASSERT_TRUE(CreateDirectoryW(folder, NULL));
    // The same registration goes through on the second try, with nothing entered again.
    Finish();
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    EXPECT_EQ(2u, Queued().size());
    EXPECT_EQ(1, (int)Store()->GetHistory().GetSize());
    EXPECT_FALSE(FileThere(picture));
}

TEST_F(RegistrationProcessTest, ScansDuringAQuestionWaitUntilItIsAnswered)
{
    g_nScanMode = 1;
    Start(CodeFlags());
    Scan(L"A");
    int linesWhileAsked = -1;
    size_t heldWhileAsked = 0;
    dlgtest::CModalScript script;
    // "B" arrives while the question about the second "A" is open. Each further step waits for the
    // held count, so "C" is delivered only after "B" is held, which fixes their order.
    script.Then([] { return ShownBox() != NULL; }, [&] { source.Deliver(L"B"); })
        .Then([&] { return process->GetHeldScanCount() == 1; }, [&] {
            source.Deliver(L"C");
        })
        .Then([&] { return process->GetHeldScanCount() == 2; }, [&] {
            linesWhileAsked = Lines();
            heldWhileAsked = (size_t)process->GetHeldScanCount();
            ::PostMessage(ShownBox()->m_hWnd, WM_COMMAND, IDOK, 0);
        });
    script.Start();
    source.Deliver(L"A");
    // Four lines: the first "A", the repeated one let in by OK, then the held "B" and "C".
    ASSERT_TRUE(pagetest::PumpUntil([&] { return script.Done() && Lines() == 4; }));
    script.Stop();
    // Held scans must not reach the list before the answer, so only the first "A" was there.
    EXPECT_EQ(1, linesWhileAsked);
    EXPECT_EQ(2u, heldWhileAsked);
    const wchar_t* order[] = { L"A", L"A", L"B", L"C" };
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(order[i], std::wstring((LPCTSTR)Registration()->GetLine(i)->GetBarcode()));
    EXPECT_EQ(0, (int)process->GetHeldScanCount());

    // A held repeat asks in its turn, once the list is back; No drops only it.
    dlgtest::CModalScript repeats;
    std::vector<std::wstring> boxes;
    // The count tells the two boxes apart. It is 1 while "C" is asked about and "B" waits, and 0
    // once "B" has been taken from the queue and asks for itself.
    repeats.Then([] { return ShownBox() != NULL; }, [&] { source.Deliver(L"B"); })
        .Then([&] { return process->GetHeldScanCount() == 1; }, [&] {
            boxes.push_back((LPCTSTR)ShownBox()->GetText());
            ::PostMessage(ShownBox()->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        })
        .Then([&] { return ShownBox() != NULL && process->GetHeldScanCount() == 0; }, [&] {
            boxes.push_back((LPCTSTR)ShownBox()->GetText());
            ::PostMessage(ShownBox()->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        });
    repeats.Start();
    source.Deliver(L"C");
    ASSERT_TRUE(pagetest::PumpUntil([&] { return repeats.Done() && ShownBox() == NULL; }));
    repeats.Stop();
    EXPECT_EQ((std::vector<std::wstring>{ kAskDuplicate, kAskDuplicate }), boxes);
    // Both repeats were declined, so the four lines from before remain.
    EXPECT_EQ(4, Lines());
}

TEST_F(RegistrationProcessTest, ScansDuringTheSignatureJoinTheOpenRegistration)
{
    CodeFlags flags;
    flags.us = true;
    Start(flags);
    Scan(L"A");
    int linesWhileSigning = -1;
    EXPECT_EQ(L"Signature", AnswerDialog<CSignatureDlg>([&] { Finish(); }, [&](CSignatureDlg& dlg) {
                  source.Deliver(L"LATE");
                  // The dialog may only be signed once the scan is held; otherwise it could arrive
                  // after the finish and the test would show nothing.
                  pagetest::PumpUntil([&] { return process->GetHeldScanCount() == 1; });
                  linesWhileSigning = Lines();
                  Sign(L"Kari Nordmann")(dlg);
              }));
    EXPECT_EQ(1, linesWhileSigning);
    // The receiver did not see the late package: nothing is queued, the list shows it.
    ASSERT_TRUE(pagetest::PumpUntil([&] { return Lines() == 2 && Top<CPackageEditWnd>() != NULL; }));
    EXPECT_TRUE(Running());
    EXPECT_TRUE(Queued().empty());
    // The signature stays with the registration although it was not sent; its file is followed
    // further down.
    ASSERT_TRUE(Registration()->GetSignature() != NULL);
    CString firstSignature = Registration()->GetSignature()->GetPath();
    EXPECT_TRUE(FileThere(firstSignature));
    EXPECT_EQ(0, firstSignature.Find(controller->GetAppFolder() + _T("img\\"))) << (LPCTSTR)firstSignature;

    // The next finish asks again; the signature given then goes with both packages.
    EXPECT_EQ(L"Signature", AnswerDialog<CSignatureDlg>([&] { Finish(); }, Sign(L"Ola")));
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    std::vector<Node> queued = Queued();
    ASSERT_EQ(1u, queued.size());
    // The second name, so the new signature has replaced the first.
    EXPECT_EQ(L"Ola", queued[0].Attr(L"sn"));
    ASSERT_EQ(3u, queued[0].children.size());
    // The children are the signature, "A" and "LATE", in that order.
    EXPECT_EQ(L"LATE", queued[0].children[2].Attr(L"ba"));
    // The replaced signature's file has to go too, although that signature was never queued.
    EXPECT_FALSE(FileThere(firstSignature));
    EXPECT_TRUE(ListFiles((LPCTSTR)(controller->GetAppFolder() + _T("img"))).empty());
}

TEST_F(RegistrationProcessTest, BackOnThePackagePageAsksBeforeWorkIsDiscarded)
{
    ScriptCamera(&fixture);
    CodeFlags flags;
    flags.ep = true;
    Start(flags);
    CPackageEditWnd* pPage = WaitTop<CPackageEditWnd>();
    ASSERT_TRUE(pPage != NULL);
    Scan(L"P-1");
    TakePicture(0);
    CString picture = PicturePath(0);

    // No keeps everything; a scan made while asked comes in afterwards.
    dlgtest::CModalScript script;
    // Both steps wait for the same box. The first brings in the scan, and the second pumps once
    // more before it checks that the scan is still kept out.
    script.Then([] { return ShownBox() != NULL; }, [&] { source.Deliver(L"P-2"); })
        .Then([&] { return ShownBox() != NULL; }, [&] {
            pagetest::Pump();
            EXPECT_EQ(1, Lines());
            ::PostMessage(ShownBox()->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        });
    script.Start();
    TapBack(pPage);
    ASSERT_TRUE(pagetest::PumpUntil([&] { return script.Done() && Lines() == 2; }));
    script.Stop();
    // Declining leads back to the same page object, with the late package in its list.
    EXPECT_TRUE(Top<CPackageEditWnd>() == pPage);
    EXPECT_TRUE(FileThere(picture));

    // The device's back key asks as the header's button does; Yes discards.
    EXPECT_EQ(kAskDiscard, AnswerBox([&] { pPage->PostMessage(WM_COMMAND, IDCANCEL, 0); }, IDOK));
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    // Discarding also removes the picture files, which no document will need any more.
    EXPECT_FALSE(FileThere(picture));
    EXPECT_TRUE(Queued().empty());

    // An empty registration is left without a question.
    Start(flags);
    pPage = WaitTop<CPackageEditWnd>();
    ASSERT_TRUE(pPage != NULL);
    TapBack(pPage);
    ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
    EXPECT_TRUE(ShownBox() == NULL);
}

TEST_F(RegistrationProcessTest, AnEventCodeTappedInTheMainMenuStartsItsKind)
{
    for (bool spe : { false, true })
    {
        CEventCode* pCode = new CEventCode;
        pCode->SetId(spe ? L"S" : L"N");
        pCode->SetName(spe ? L"One value" : L"Plain");
        pCode->SetSpe(spe);
        Store()->AddEventCode(pCode);
        pCode->Release();
    }
    // The main menu instead of the stand-in below.
    controller->PopAll();
    CMainProcess* pMain = new CMainProcess(NULL);
    controller->Push(pMain);
    ASSERT_TRUE(pagetest::PumpUntil([&] { return pMain->GetMenu() != NULL && pMain->GetMenu()->IsWindowVisible(); }));
    std::vector<std::wstring> started;
    for (int row = 0; row < 2; row++)
    {
        SCOPED_TRACE(row);
        CMainMenuWnd* pMenu = WaitTopMenu(pMain);
        ASSERT_TRUE(pMenu != NULL);
        ASSERT_EQ(2, pMenu->GetList().GetModel()->GetCount());
        TapRow(pMenu->GetList(), row);
        ASSERT_TRUE(pagetest::PumpUntil([&] { return controller->GetTop() != pMain; }));
        // The menu made this process, not the fixture. Storing it here lets Running() and
        // WaitTop() work on it as in the other tests.
        process = dynamic_cast<CEventRegistrationProcess*>(controller->GetTop());
        ASSERT_TRUE(process != NULL);
        EXPECT_EQ(process->GetEventCode()->GetSpe() != FALSE,
                  process->IsKindOf(RUNTIME_CLASS(CSpeRegistrationProcess)) != FALSE);
        started.push_back((LPCTSTR)process->GetEventCode()->GetId());
        EXPECT_EQ(L"Cancel", std::wstring((LPCTSTR)process->GetBackText()));
        CPackageEditWnd* pPage = WaitTop<CPackageEditWnd>();
        ASSERT_TRUE(pPage != NULL);
        // No package was scanned, so the way back to the menu asks nothing.
        TapBack(pPage);
        ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running() && controller->GetTop() == pMain; }));
    }
    // Only that each code was started once matters here, not the order of the rows in the menu.
    std::sort(started.begin(), started.end());
    EXPECT_EQ((std::vector<std::wstring>{ L"N", L"S" }), started);
}

TEST_F(RegistrationProcessTest, TheRecentPositionGoesWithTheRegistrationWhenGpsIsOn)
{
    struct Case
    {
        const wchar_t* gpsMode;
        // Whether the tracker is given a position in this case.
        bool fix;
        bool position;
    } cases[] = {
        { L"1", true, true },
        { L"2", true, true },
        { L"0", true, false },
        { L"1", false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gpsMode);
        SCOPED_TRACE(c.fix);
        CSetting* pSetting = new CSetting;
        pSetting->SetKey(L"gps_mode");
        pSetting->SetValue(c.gpsMode);
        Store()->AddSetting(pSetting);
        pSetting->Release();
        CGPSTracker* pTracker = controller->GetTracker();
        // Has to drop the fix of the case before; otherwise the last case, which gives none, would
        // still send a position.
        pTracker->Stop();
        if (c.fix)
        {
            CPositionFix fix;
            fix.latitude = 59.91;
            fix.longitude = 10.75;
            fix.satellites = 6;
            // Both times are the present moment, so the fix counts as recent when the registration
            // is finished.
            fix.fixTime = fix.receiveTime = (__int64)_time64(NULL);
            pTracker->OnPosition(&fix);
        }
        MakeCode(CodeFlags());
        // Built here and not through Start(), which would pass no tracker.
        process = NewEventRegistrationProcess(code, pTracker);
        controller->Push(process);
        Scan(L"P-1");
        std::wstring pg = (LPCTSTR)Registration()->GetGuid();
        Finish();
        ASSERT_TRUE(pagetest::PumpUntil([&] { return !Running(); }));
        std::unique_ptr<Node> header = QueuedHeader(pg);
        ASSERT_TRUE(header != NULL);
        EXPECT_EQ(c.position, header->Attr(L"lat") != L"<none>");
        EXPECT_EQ(c.position, header->Attr(L"lon") != L"<none>");
        if (c.position)
        {
            // Only the beginning is compared, which leaves open how many decimals are written
            // after it.
            EXPECT_EQ(0u, header->Attr(L"lat").find(L"59.91"));
        }
    }
}
