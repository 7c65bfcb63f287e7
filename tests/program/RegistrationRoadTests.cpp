// The registration road in the real program: TarvelMobile.exe in a fresh folder with a test
// scanner library beside it and the device's scripted camera, against the test server; event
// codes picked in the main menu, packages scanned and typed, weights, values, pictures and a
// signature given, then the queued documents read back, sent, confirmed and listed.
#include "program/ProgramFixture.h"
#include "program/RoadSupport.h"
#include "devices/PictureTestSupport.h"
#include <time.h>

using namespace programtest;

namespace {

const UINT kIdManual = 33897;
const int kKeypadEditId = 1006;
const int kTextEntryEditId = 1001;
const UINT kIdSignatureClear = 1004;
const wchar_t kDiscard[] = L"Do you want to discard the registration and its pictures?";

enum { noStatus, statusValues, statusFreeText };

// The data of the road tests: event codes for each kind of location, one that asks for
// everything (signature, weights, pictures), and the status: none, with values, or one that
// asks for a text.
std::string RoadData(int statuses, int gpsMode = 0)
{
    std::string xml =
        "<update><ecs>"
        "<ec id=\"MULTI\" nm=\"Two locations\" us=\"0\" rw=\"0\" ep=\"0\" spe=\"0\">"
        "<lo id=\"L1\" nm=\"Front door\"/><lo id=\"L2\" nm=\"Reception\"/></ec>"
        "<ec id=\"ONE\" nm=\"One location\" us=\"0\" rw=\"0\" ep=\"0\" spe=\"0\"><lo id=\"DEPOT\" nm=\"Depot\"/></ec>"
        "<ec id=\"NONE\" nm=\"No location\" us=\"0\" rw=\"0\" ep=\"0\" spe=\"0\"/>"
        "<ec id=\"CUST\" nm=\"Custom location\" us=\"0\" rw=\"0\" ep=\"0\" spe=\"0\"><lo id=\"OTHER\" nm=\"_CUSTOM_\"/></ec>"
        "<ec id=\"FULL\" nm=\"Delivered\" us=\"1\" rw=\"1\" ep=\"1\" spe=\"0\">"
        "<lo id=\"L1\" nm=\"Front door\"/><lo id=\"L2\" nm=\"Reception\"/></ec>"
        "<ec id=\"SPE\" nm=\"One value\" us=\"0\" rw=\"1\" ep=\"0\" spe=\"1\"/>"
        "<ec id=\"SIG\" nm=\"Signed\" us=\"1\" rw=\"0\" ep=\"0\" spe=\"0\"/>"
        "</ecs>";
    if (statuses == statusValues)
        xml += "<es esiu=\"1\" eslc=\"Package condition\"><efv id=\"OK\" efvt=\"Undamaged\"/>"
               "<efv id=\"DMG\" efvt=\"Damaged\"/><efv id=\"WET\" efvt=\"Wet\"/></es>";
    else if (statuses == statusFreeText)
        xml += "<es esiu=\"1\" eslc=\"Package remark\"/>";
    xml += "<settings><setting key=\"gps_mode\" value=\"" + std::to_string(gpsMode) + "\"/></settings></update>";
    return xml;
}

const std::vector<std::wstring> kRoadCodes = { L"Two locations", L"One location", L"No location",
                                               L"Custom location", L"Delivered", L"One value", L"Signed" };
enum { codeMulti, codeOne, codeNone, codeCustom, codeFull, codeSpe, codeSigned };

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? (char)c : '?';
    return out;
}

// Every visible descendant that matches.
std::vector<HWND> Descendants(HWND root, const std::function<bool(HWND)>& match)
{
    struct Search { const std::function<bool(HWND)>* match; std::vector<HWND> found; } search = { &match, {} };
    EnumChildWindows(root, [](HWND hwnd, LPARAM lParam) -> BOOL {
        Search* s = (Search*)lParam;
        if (IsWindowVisible(hwnd) && (*s->match)(hwnd))
            s->found.push_back(hwnd);
        return TRUE;
    }, (LPARAM)&search);
    return search.found;
}

// The pages shown now: the windows that hold a visible header.
std::vector<HWND> ShownPages(HWND main)
{
    std::vector<HWND> pages;
    for (HWND header : Descendants(main, [](HWND hwnd) { return WindowText(hwnd) == L"CVKOHeader"; }))
        pages.push_back(GetParent(header));
    return pages;
}

HWND VisibleChild(HWND root, const std::function<bool(HWND)>& match)
{
    std::vector<HWND> found = Descendants(root, match);
    return found.empty() ? NULL : found.front();
}

// The list of a page (the scroll view that answers as a list box).
HWND ListOf(HWND page)
{
    return VisibleChild(page, [](HWND hwnd) { return WindowText(hwnd) == L"CVKOScrollView"; });
}

int RowCount(HWND list)
{
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count))
        return -1;
    return (int)count;
}

// Characters typed one by one, as the keypad's keys and a keyboard send them.
void TypeChars(HWND edit, const std::wstring& text)
{
    for (wchar_t c : text)
        PostMessageW(edit, WM_CHAR, c, 1);
}

int Scale()
{
    HDC screen = GetDC(NULL);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(NULL, screen);
    return dpi >= 192 ? 2 : 1;
}

// A pen stroke over the pad: down, n moves along a wave, up.
void Sign(HWND pad, int points)
{
    RECT rc;
    GetClientRect(pad, &rc);
    int w = rc.right - 20, h = rc.bottom;
    SendMessageW(pad, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, h / 2));
    for (int i = 1; i < points; i++)
    {
        int x = 10 + w * i / points;
        int y = h / 2 + (int)((h / 3) * ((i % 8) < 4 ? (i % 4) : 4 - (i % 4)) / 4) - h / 6;
        SendMessageW(pad, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    }
    SendMessageW(pad, WM_LBUTTONUP, 0, MAKELPARAM(10 + w, h / 2));
}

// The text typed over what the field holds, key by key.
void ReplaceChars(HWND edit, const std::wstring& text)
{
    PostMessageW(edit, EM_SETSEL, 0, -1);
    PostMessageW(edit, WM_CHAR, VK_BACK, 1);
    TypeChars(edit, text);
}

// A tap at a point of the window's client area.
void TapAt(HWND hwnd, int x, int y)
{
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// A tap on the camera marker at the right end of the list's row.
void TapMarker(HWND list, int index)
{
    DWORD_PTR height = 0;
    SendMessageTimeoutW(list, LB_GETITEMHEIGHT, 0, 0, SMTO_ABORTIFHUNG, 5000, &height);
    RECT client;
    GetClientRect(list, &client);
    TapAt(list, client.right - 18 * Scale(), (int)height * index + (int)height / 2);
}

// The files below the folder, at any depth, whose names end so (".bmp"): full paths.
std::vector<std::wstring> FilesBelow(const std::wstring& folder, const std::wstring& ending)
{
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do
    {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        std::wstring path = folder + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            std::vector<std::wstring> inner = FilesBelow(path, ending);
            found.insert(found.end(), inner.begin(), inner.end());
        }
        else if (name.size() >= ending.size() && _wcsicmp(name.c_str() + name.size() - ending.size(), ending.c_str()) == 0)
            found.push_back(path);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return found;
}

class RegistrationRoadTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        ASSERT_TRUE(CProgramScanner::Install(m_folder.Path())) << "no test scanner library beside the program";
        m_picture = m_folder / L"fixture.jpg";
        ASSERT_TRUE(pictest::WritePicture(m_picture, 64, 48));
        RemoveCamera();
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        RemoveCamera();
        SetDeviceString(L"GpsTrack", NULL);
    }

    // The program started with the road's data and the scan mode, logged on as the demo user,
    // its scanner's channel open; the main menu once it lists the road's event codes.
    HWND StartAndLogOn(CProgramProcess*& pProgram, CProgramScanner& scanner, int statuses, DWORD scanMode = 0,
                       int gpsMode = 0)
    {
        EXPECT_TRUE(m_server.Do("data " + RoadData(statuses, gpsMode)));
        EXPECT_TRUE(SetProgramNumber(L"settings", L"scanmd", scanMode));
        pProgram = &Start();
        EXPECT_TRUE(scanner.Attach(pProgram->Pid()));
        m_main = pProgram->WaitMainWindow();
        if (m_main == NULL)
            return NULL;
        HWND menu = LogOn(*pProgram, m_main, L"demo", L"demo");
        if (menu == NULL)
            return NULL;
        if (!WaitFor([&] { return ListRows(FindControl(menu, kListId)) == kRoadCodes; }))
            return NULL;
        return menu;
    }

    // Online with the road's data and the code picked in the main menu: its package page,
    // or NULL with the failure said.
    HWND StartOnPackagePage(CProgramProcess*& pProgram, CProgramScanner& scanner, int statuses, int code,
                            DWORD scanMode = 0)
    {
        HWND menu = StartAndLogOn(pProgram, scanner, statuses, scanMode);
        if (menu == NULL)
        {
            ADD_FAILURE() << "no main menu\n" << DescribeWindows(pProgram->Pid());
            return NULL;
        }
        PickCode(menu, code);
        HWND page = WaitPackagePage(*pProgram, menu);
        if (page == NULL)
            ADD_FAILURE() << "no package page\n" << DescribeWindows(pProgram->Pid());
        return page;
    }

    // The main menu shown again (a process that ends makes it anew).
    HWND WaitMenu(CProgramProcess& program)
    {
        HWND menu = NULL;
        WaitFor([&] { return ((menu = FindMainMenu(m_main)) != NULL && IsWindowVisible(menu)) || !program.IsRunning(); });
        return menu;
    }

    // Picks the event code in the menu: a tap on its row.
    void PickCode(HWND menu, int index)
    {
        HWND list = FindControl(menu, kListId);
        ASSERT_NE(nullptr, list);
        TapRow(list, index);
    }

    // The page above the hidden menu that matches, or NULL after the time.
    HWND WaitPage(CProgramProcess& program, HWND menu, const std::function<bool(HWND)>& match, DWORD timeoutMs = 20000)
    {
        HWND page = NULL;
        WaitFor([&] {
            if (menu != NULL && IsWindow(menu) && IsWindowVisible(menu))
                return !program.IsRunning();
            for (HWND candidate : ShownPages(m_main))
            {
                if (candidate != menu && match(candidate))
                {
                    page = candidate;
                    return true;
                }
            }
            return !program.IsRunning();
        }, timeoutMs);
        return page;
    }

    static bool IsPackagePage(HWND page)
    {
        return VisibleChild(page, [](HWND hwnd) {
            return GetDlgCtrlID(hwnd) == (int)kIdManual && WindowText(hwnd) == L"Manual";
        }) != NULL;
    }
    static HWND FinishButton(HWND page)
    {
        return VisibleChild(page, [](HWND hwnd) { return GetDlgCtrlID(hwnd) == IDOK && WindowText(hwnd) == L"Finish"; });
    }
    static HWND KeypadEdit(HWND page)
    {
        return VisibleChild(page, [](HWND hwnd) { return GetDlgCtrlID(hwnd) == kKeypadEditId; });
    }
    static bool IsKeypadPage(HWND page) { return !IsPackagePage(page) && KeypadEdit(page) != NULL; }
    static std::function<bool(HWND)> ListPage(const std::vector<std::wstring>& rows)
    {
        return [rows](HWND page) {
            HWND list = ListOf(page);
            return list != NULL && !IsPackagePage(page) && ListRows(list) == rows;
        };
    }

    HWND WaitPackagePage(CProgramProcess& program, HWND menu) { return WaitPage(program, menu, IsPackagePage); }

    // The package page's rows, once there are that many.
    bool WaitRows(HWND page, int rows)
    {
        return WaitFor([&] { return RowCount(ListOf(page)) == rows; });
    }

    // A modal dialog of the program (its own top-level window) with a descendant that matches.
    HWND WaitDialog(CProgramProcess& program, const std::function<bool(HWND)>& match, DWORD timeoutMs = 20000)
    {
        HWND dialog = NULL;
        WaitFor([&] {
            for (HWND top : TopWindows(program.Pid()))
            {
                if (top != m_main && WindowClass(top) != L"TarvelMenuBar" && VisibleChild(top, match) != NULL)
                {
                    dialog = top;
                    return true;
                }
            }
            return !program.IsRunning();
        }, timeoutMs);
        return dialog;
    }

    // The signature dialog: its pad (id 1, no button) and its name field.
    HWND WaitSignature(CProgramProcess& program, HWND* pPad, HWND* pName)
    {
        auto isPad = [](HWND hwnd) {
            return GetDlgCtrlID(hwnd) == 1 && _wcsicmp(WindowClass(hwnd).c_str(), L"Button") != 0;
        };
        HWND dialog = WaitDialog(program, isPad);
        if (dialog == NULL)
            return NULL;
        *pPad = VisibleChild(dialog, isPad);
        *pName = VisibleChild(dialog, [](HWND hwnd) { return _wcsicmp(WindowClass(hwnd).c_str(), L"Edit") == 0; });
        return *pName != NULL ? dialog : NULL;
    }

    // Answers the message box with that text (IDOK: OK or Yes, IDCANCEL: No); FALSE when none came.
    bool Answer(CProgramProcess& program, const std::wstring& text, UINT answer, const wchar_t* photo = nullptr)
    {
        HWND box = program.WaitMessageBox(text);
        if (box == NULL)
        {
            ADD_FAILURE() << "no box \"" << Narrow(text) << "\"; shown: \"" << Narrow(program.OpenMessageBoxText())
                          << "\"\n" << DescribeWindows(program.Pid());
            return false;
        }
        if (photo != nullptr)
            Photograph(program, photo);
        PostCommand(box, answer);
        return WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); });
    }

    // Scans the code and waits until the program took it.
    void Scan(CProgramScanner& scanner, const std::string& code)
    {
        ASSERT_TRUE(scanner.Scan(code)) << "the program's scanner did not take \"" << code << "\"";
    }

    // Finishes the registration on the package page; the menu once the process ended.
    HWND Finish(CProgramProcess& program, HWND page)
    {
        HWND finish = FinishButton(page);
        EXPECT_NE(nullptr, finish);
        EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(finish) != FALSE; }));
        TapButton(finish);
        return WaitMenu(program);
    }

    // The queue's documents on the device, in the order the server received them.
    std::vector<XmlNode> QueueFiles()
    {
        std::vector<XmlNode> files;
        for (const std::wstring& name : FilesWithExtension(m_folder / L"msg", L".msg"))
        {
            std::string bytes;
            EXPECT_TRUE(ReadFileBytes(m_folder / (L"msg\\" + name), bytes));
            XmlNode node = ParseBytes(bytes);
            node.attributes.push_back({ L"<file>", name });
            files.push_back(node);
        }
        return files;
    }

    // The n-th document the server received (1 first), read as XML.
    XmlNode ServerDocument(int n)
    {
        std::string answer = m_server.Command("document? " + std::to_string(n));
        if (answer.rfind("ok ", 0) != 0)
            return XmlNode{ L"<none>" };
        return ParseBytes(HexDecode(answer.substr(3)));
    }

    // Offline from the main menu's toolbar: the server sees the connection end.
    void Disconnect(HWND menu)
    {
        HWND button = NULL;
        ASSERT_TRUE(WaitFor([&] { return (button = ToolbarButton(menu, kIdMenuConnect, L"Disconnect")) != NULL; }));
        TapButton(button, m_main);
        ASSERT_EQ("ok", m_server.Command("wait-closed 10000").substr(0, 2)) << "the program did not disconnect";
        ASSERT_TRUE(WaitFor([&] { return ToolbarButton(menu, kIdMenuConnect, L"Connect") != NULL; }));
    }

    // Online again through the toolbar and the log-on page; the main menu after it.
    HWND Connect(CProgramProcess& program, HWND menu)
    {
        HWND button = NULL;
        if (!WaitFor([&] { return (button = ToolbarButton(menu, kIdMenuConnect, L"Connect")) != NULL; }))
            return NULL;
        TapButton(button);
        return LogOn(program, m_main, L"demo", L"demo");
    }

    // The history page above the menu; its list.
    HWND OpenHistory(CProgramProcess& program, HWND menu, HWND* pPage)
    {
        PostCommand(menu, kIdMenuHistory);
        *pPage = WaitPage(program, menu, [](HWND page) { return ListOf(page) != NULL; });
        return *pPage != NULL ? ListOf(*pPage) : NULL;
    }

    std::string History()
    {
        std::string text;
        ReadFileBytes(m_folder / L"demo\\package_header_history.dat", text);
        return text;
    }

    HWND m_main = NULL;
    std::wstring m_picture;
};

// Each kind of location on the way to the package page, one registration each, then their
// documents as the server got them.
TEST_F(RegistrationRoadTest, EachKindOfLocationLeadsToThePackagePage)
{
    ASSERT_TRUE(m_server.Do("reliable SUCCESS"));
    CProgramScanner scanner;
    CProgramProcess* pProgram = nullptr;
    HWND menu = StartAndLogOn(pProgram, scanner, noStatus);
    ASSERT_NE(nullptr, menu) << DescribeWindows(pProgram->Pid());
    CProgramProcess& program = *pProgram;

    // The custom location's dialog, cancelled: nothing is queued and the menu comes back.
    ASSERT_NO_FATAL_FAILURE(PickCode(menu, codeCustom));
    HWND dialog = WaitDialog(program, [](HWND hwnd) { return GetDlgCtrlID(hwnd) == kTextEntryEditId; });
    ASSERT_NE(nullptr, dialog) << "no location text dialog\n" << DescribeWindows(program.Pid());
    Photograph(program, L"road-custom-location");
    PostCommand(dialog, IDCANCEL);
    ASSERT_NE(nullptr, menu = WaitMenu(program)) << DescribeWindows(program.Pid());
    EXPECT_EQ(L"Unsent items: 0", WindowText(menu));

    struct Case
    {
        int code;
        const char* barcode;
        const wchar_t* ev;
        const wchar_t* en;
        const wchar_t* lo;
        const wchar_t* ln;
        const wchar_t* ld;
        const char* scannedLocation;   // the custom location's text comes from the scanner
    };
    const Case cases[] = {
        { codeMulti, "LOC-MULTI", L"MULTI", L"Two locations", L"L2", L"Reception", L"<none>", nullptr },
        { codeOne, "LOC-ONE", L"ONE", L"One location", L"DEPOT", L"Depot", L"<none>", nullptr },
        { codeNone, "LOC-NONE", L"NONE", L"No location", L"<none>", L"<none>", L"<none>", nullptr },
        // A scanner's group separator typed into the text never reaches the document.
        { codeCustom, "LOC-TYPED", L"CUST", L"Custom location", L"OTHER", L"_CUSTOM_", L"Loading bay 4", nullptr },
        // A scan fills the text and confirms it.
        { codeCustom, "LOC-CUSTOM", L"CUST", L"Custom location", L"OTHER", L"_CUSTOM_", L"BAY-9", "BAY-9" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.barcode);
        ASSERT_NO_FATAL_FAILURE(PickCode(menu, c.code));
        if (c.code == codeMulti)
        {
            HWND locations = WaitPage(program, menu, ListPage({ L"Front door", L"Reception" }));
            ASSERT_NE(nullptr, locations) << DescribeWindows(program.Pid());
            Photograph(program, L"road-locations");
            TapRow(ListOf(locations), 1);
        }
        else if (c.code == codeCustom)
        {
            dialog = WaitDialog(program, [](HWND hwnd) { return GetDlgCtrlID(hwnd) == kTextEntryEditId; });
            ASSERT_NE(nullptr, dialog) << DescribeWindows(program.Pid());
            if (c.scannedLocation != nullptr)
            {
                ASSERT_NO_FATAL_FAILURE(Scan(scanner, c.scannedLocation));
            }
            else
            {
                TypeText(VisibleChild(dialog, [](HWND hwnd) { return GetDlgCtrlID(hwnd) == kTextEntryEditId; }),
                         L"Loading bay\x1d 4");
                PostCommand(dialog, IDOK);
            }
        }
        HWND page = WaitPackagePage(program, menu);
        ASSERT_NE(nullptr, page) << DescribeWindows(program.Pid());
        if (c.code == codeMulti)
        {
            // Work given up: after the question the location page shows again, and the
            // location chosen anew starts an empty registration.
            ASSERT_NO_FATAL_FAILURE(Scan(scanner, "LOC-DISCARDED"));
            ASSERT_TRUE(WaitRows(page, 1));
            PostCommand(page, IDCANCEL);
            ASSERT_TRUE(Answer(program, kDiscard, IDOK, L"road-discard"));
            HWND locations = WaitPage(program, menu, ListPage({ L"Front door", L"Reception" }));
            ASSERT_NE(nullptr, locations) << DescribeWindows(program.Pid());
            TapRow(ListOf(locations), 1);
            ASSERT_NE(nullptr, page = WaitPackagePage(program, menu)) << DescribeWindows(program.Pid());
            ASSERT_EQ(0, RowCount(ListOf(page)));
        }
        HWND finish = FinishButton(page);
        ASSERT_NE(nullptr, finish);
        EXPECT_FALSE(IsWindowEnabled(finish)) << "Finish with no package";
        if (c.code == codeNone)
            Photograph(program, L"road-packages-empty");
        ASSERT_NO_FATAL_FAILURE(Scan(scanner, c.barcode));
        ASSERT_TRUE(WaitRows(page, 1)) << DescribeWindows(program.Pid());
        ASSERT_NE(nullptr, menu = Finish(program, page)) << DescribeWindows(program.Pid());
    }

    // One "ph" each, in order, as the server received and confirmed them.
    ASSERT_EQ("ok", m_server.Command("wait-received 60000 LOC-CUSTOM")) << "the last registration never reached the server";
    EXPECT_TRUE(WaitFor([&] { return m_server.Requests("reliables") >= 5; }, 30000));
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.barcode);
        XmlNode ph = ServerDocument((int)i + 1);
        ASSERT_EQ(L"ph", ph.name);
        EXPECT_EQ(c.ev, ph.Attr(L"ev"));
        EXPECT_EQ(c.en, ph.Attr(L"en"));
        EXPECT_EQ(c.lo, ph.Attr(L"lo"));
        EXPECT_EQ(c.ln, ph.Attr(L"ln"));
        EXPECT_EQ(c.ld, ph.Attr(L"ld"));
        EXPECT_FALSE(HasAttr(ph, L"sn"));
        EXPECT_FALSE(HasAttr(ph, L"lat")) << "no position with gps_mode 0";
        ASSERT_EQ(1u, ph.children.size());
        EXPECT_EQ(L"pl", ph.children[0].name);
        EXPECT_EQ(std::wstring(c.barcode, c.barcode + strlen(c.barcode)), ph.children[0].Attr(L"ba"));
    }
    // Confirmed, every one: the queue is empty and nothing counts as unsent.
    EXPECT_TRUE(WaitFor([&] { return FilesWithExtension(m_folder / L"msg", L".msg").empty(); }, 30000));
    EXPECT_TRUE(WaitFor([&] { return WindowText(menu) == L"Unsent items: 0"; }));
    ExitFromMenu(program, menu);
}

// A repeated barcode, scanned or typed, under each scan mode, with the texts the user sees;
// typed numbers trimmed and held to 30 characters, control characters of a scan removed, and
// a package deleted after the question.
TEST_F(RegistrationRoadTest, DuplicateBarcodesFollowTheScanMode)
{
    const std::wstring kAsk = L"This barcode has already been scanned.\n\nWould you still like it to be registered?";
    const std::wstring kRefused = L"This barcode has already been scanned.\n\nDuplicate barcodes are not allowed.";
    struct Case
    {
        DWORD mode;
        const wchar_t* name;
        std::vector<std::wstring> barcodes;   // in the document
    };
    const Case cases[] = {
        { 0, L"nowarning", { L"DUP-1", L"DUP-1", L"DUP-1", L"MAN-7", L"123456789012345678901234567890", L"NUM-SCAN" } },
        { 1, L"ask", { L"DUP-1", L"HELD-1", L"DUP-1", L"MAN-7", L"123456789012345678901234567890", L"NUM-SCAN" } },
        { 2, L"refuse", { L"DUP-1", L"MAN-7", L"123456789012345678901234567890", L"NUM-SCAN" } },
    };
    ASSERT_TRUE(m_server.Do("reliable SUCCESS"));
    int documents = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.name));
        CProgramScanner scanner;
        CProgramProcess* pProgram = nullptr;
        HWND page = StartOnPackagePage(pProgram, scanner, noStatus, codeNone, c.mode);
        ASSERT_NE(nullptr, page);
        CProgramProcess& program = *pProgram;
        HWND menu = NULL;

        // A package tapped: deleted after the question.
        ASSERT_NO_FATAL_FAILURE(Scan(scanner, "DUP-1"));
        ASSERT_TRUE(WaitRows(page, 1));
        ASSERT_NO_FATAL_FAILURE(Scan(scanner, "GONE-1"));
        ASSERT_TRUE(WaitRows(page, 2));
        TapRow(ListOf(page), 1);
        ASSERT_TRUE(Answer(program, L"Do you want to delete: 'GONE-1'?", IDOK,
                           c.mode == 0 ? L"road-delete-package" : nullptr));
        ASSERT_TRUE(WaitRows(page, 1));

        // Scanned again, with a scanner's control characters around it.
        ASSERT_NO_FATAL_FAILURE(Scan(scanner, "\x1d" "DUP-1\r\n"));
        if (c.mode == 0)
        {
            ASSERT_TRUE(WaitRows(page, 2)) << DescribeWindows(program.Pid());
        }
        else if (c.mode == 1)
        {
            // A scan while the question is open waits for the answer.
            ASSERT_NE(nullptr, program.WaitMessageBox(kAsk)) << DescribeWindows(program.Pid());
            ASSERT_NO_FATAL_FAILURE(Scan(scanner, "HELD-1"));
            ASSERT_TRUE(Answer(program, kAsk, IDCANCEL, L"road-duplicate-ask"));
            ASSERT_TRUE(WaitRows(page, 2)) << "the scan during the question was lost";
            ASSERT_TRUE(program.WaitPainted());
            EXPECT_EQ(2, RowCount(ListOf(page))) << "No still registered the repeated barcode";
        }
        else
        {
            ASSERT_TRUE(Answer(program, kRefused, IDOK, L"road-duplicate-refused"));
            ASSERT_TRUE(program.WaitPainted());
            EXPECT_EQ(1, RowCount(ListOf(page)));
        }
        // Typed on the package number page: the same number once more.
        PostCommand(page, kIdManual);
        HWND number = WaitPage(program, NULL, IsKeypadPage);
        ASSERT_NE(nullptr, number) << DescribeWindows(program.Pid());
        if (c.mode == 0)
            Photograph(program, L"road-package-number");
        TypeChars(KeypadEdit(number), L"DUP-1");
        PostCommand(number, IDOK);
        if (c.mode == 1)
        {
            ASSERT_TRUE(Answer(program, kAsk, IDOK));
        }
        else if (c.mode == 2)
        {
            ASSERT_TRUE(Answer(program, kRefused, IDOK));
        }
        int rows = c.mode == 2 ? 1 : 3;
        ASSERT_TRUE(WaitPackagePage(program, NULL) == page && WaitRows(page, rows)) << DescribeWindows(program.Pid());

        // Spaces around a typed number go; an empty one is not taken; 30 characters at most.
        PostCommand(page, kIdManual);
        ASSERT_NE(nullptr, number = WaitPage(program, NULL, IsKeypadPage));
        PostCommand(number, IDOK);
        ASSERT_TRUE(program.WaitPainted());
        EXPECT_TRUE(IsWindowVisible(number)) << "an empty package number closed the page";
        TypeChars(KeypadEdit(number), L"  MAN-7 ");
        PostCommand(number, IDOK);
        ASSERT_TRUE(WaitRows(page, ++rows)) << DescribeWindows(program.Pid());
        PostCommand(page, kIdManual);
        ASSERT_NE(nullptr, number = WaitPage(program, NULL, IsKeypadPage));
        TypeChars(KeypadEdit(number), L"1234567890123456789012345678901234567890");
        PostCommand(number, IDOK);
        ASSERT_TRUE(WaitRows(page, ++rows)) << DescribeWindows(program.Pid());

        // A scan on the package number page fills its keypad; OK takes it.
        PostCommand(page, kIdManual);
        ASSERT_NE(nullptr, number = WaitPage(program, NULL, IsKeypadPage));
        ASSERT_NO_FATAL_FAILURE(Scan(scanner, "NUM-SCAN"));
        ASSERT_TRUE(WaitFor([&] { return WindowText(KeypadEdit(number)) == L"NUM-SCAN"; }))
            << Narrow(WindowText(KeypadEdit(number)));
        PostCommand(number, IDOK);
        ASSERT_TRUE(WaitRows(page, ++rows)) << DescribeWindows(program.Pid());

        // No to the question keeps the package.
        TapRow(ListOf(page), 0);
        ASSERT_TRUE(Answer(program, L"Do you want to delete: 'DUP-1'?", IDCANCEL));
        ASSERT_TRUE(program.WaitPainted());
        EXPECT_EQ(rows, RowCount(ListOf(page)));
        if (c.mode == 0)
            Photograph(program, L"road-packages");

        ASSERT_NE(nullptr, menu = Finish(program, page)) << DescribeWindows(program.Pid());
        documents++;
        ASSERT_TRUE(WaitFor([&] { return m_server.Requests("reliables") >= documents; }, 60000))
            << "the registration never reached the server";
        XmlNode ph = ServerDocument(documents);
        ASSERT_EQ(L"ph", ph.name);
        std::vector<std::wstring> barcodes;
        for (const XmlNode& line : ph.children)
            barcodes.push_back(line.Attr(L"ba"));
        EXPECT_EQ(c.barcodes, barcodes);
        ExitFromMenu(program, menu);
    }
}

// The whole road of an event code that asks for everything, done offline: location, weight
// (zero refused), value, pictures taken and deleted with their package, a weight cancelled,
// the signature with its checks; then the queued files read element by element, sent once the
// program is online again, confirmed, the queue emptied and the history marked.
TEST_F(RegistrationRoadTest, AFullRegistrationIsQueuedSentAndConfirmed)
{
    ASSERT_TRUE(m_server.Do("reliable SUCCESS"));
    ScriptCamera(m_picture);
    // A receiver with a fix, and the user's data on the device before the main menu starts,
    // so that the tracker runs from the start.
    ASSERT_TRUE(WriteFileBytes(m_folder / L"track.txt", "interval 200\nloop\npos lat=52.3702 lon=4.8952 used=6 view=8\n"));
    SetDeviceString(L"GpsTrack", (m_folder / L"track.txt").c_str());
    CProgramScanner before;
    CProgramProcess* pProgram = nullptr;
    HWND menu = StartAndLogOn(pProgram, before, statusValues, 0, 2);
    ASSERT_NE(nullptr, menu) << DescribeWindows(pProgram->Pid());
    ASSERT_NO_FATAL_FAILURE(ExitFromMenu(*pProgram, menu));
    CProgramScanner scanner;
    menu = StartAndLogOn(pProgram, scanner, statusValues, 0, 2);
    ASSERT_NE(nullptr, menu) << DescribeWindows(pProgram->Pid());
    CProgramProcess& program = *pProgram;
    ASSERT_NO_FATAL_FAILURE(Disconnect(menu));
    time_t started = time(NULL);

    ASSERT_NO_FATAL_FAILURE(PickCode(menu, codeFull));
    HWND locations = WaitPage(program, menu, ListPage({ L"Front door", L"Reception" }));
    ASSERT_NE(nullptr, locations) << DescribeWindows(program.Pid());
    TapRow(ListOf(locations), 0);
    HWND page = WaitPackagePage(program, menu);
    ASSERT_NE(nullptr, page) << DescribeWindows(program.Pid());
    HWND list = ListOf(page);

    // A package: its weight first (zero is not taken), then its value.
    const std::vector<std::wstring> values = { L"Undamaged", L"Damaged", L"Wet" };
    ASSERT_NO_FATAL_FAILURE(Scan(scanner, "PKG-1"));
    HWND weight = WaitPage(program, NULL, IsKeypadPage);
    ASSERT_NE(nullptr, weight) << "no weight page\n" << DescribeWindows(program.Pid());
    TypeChars(KeypadEdit(weight), L"0");
    PostCommand(weight, IDOK);
    ASSERT_TRUE(program.WaitPainted());
    EXPECT_TRUE(IsWindowVisible(weight)) << "a weight of 0 was taken";
    ReplaceChars(KeypadEdit(weight), L"2.5");
    Photograph(program, L"road-weight");
    PostCommand(weight, IDOK);
    HWND valuePage = WaitPage(program, NULL, ListPage(values));
    ASSERT_NE(nullptr, valuePage) << "no value page\n" << DescribeWindows(program.Pid());
    Photograph(program, L"road-values");
    TapRow(ListOf(valuePage), 1);
    ASSERT_EQ(page, WaitPackagePage(program, NULL));
    ASSERT_TRUE(WaitRows(page, 1));

    // Two pictures of it, through the camera marker.
    std::wstring pictures = m_folder / L"demo\\img";
    TapMarker(list, 0);
    ASSERT_TRUE(WaitFor([&] { return FilesWithExtension(pictures, L".jpg").size() == 1; }))
        << "no picture taken; camera calls " << GetDeviceNumber(L"CameraCalls") << "\n" << DescribeWindows(program.Pid());
    ASSERT_TRUE(WaitPackagePage(program, NULL) == page);
    TapMarker(list, 0);
    ASSERT_TRUE(WaitFor([&] { return FilesWithExtension(pictures, L".jpg").size() == 2; }));
    // Back, and No to the question: the work and its pictures stay.
    ASSERT_TRUE(WaitPackagePage(program, NULL) == page);
    PostCommand(page, IDCANCEL);
    ASSERT_TRUE(Answer(program, kDiscard, IDCANCEL));
    ASSERT_TRUE(WaitPackagePage(program, NULL) == page);
    ASSERT_TRUE(program.WaitPainted());
    EXPECT_EQ(1, RowCount(list));
    EXPECT_EQ(2u, FilesWithExtension(pictures, L".jpg").size());

    // A second package with a picture, deleted: its picture goes with it.
    ASSERT_TRUE(WaitPackagePage(program, NULL) == page);
    ASSERT_NO_FATAL_FAILURE(Scan(scanner, "PKG-2"));
    ASSERT_NE(nullptr, weight = WaitPage(program, NULL, IsKeypadPage)) << DescribeWindows(program.Pid());
    // Five digits before the separator and two after, at the most.
    TypeChars(KeypadEdit(weight), L"123456.789");
    EXPECT_TRUE(WaitFor([&] { return WindowText(KeypadEdit(weight)) == L"12345.78"; }))
        << Narrow(WindowText(KeypadEdit(weight)));
    ReplaceChars(KeypadEdit(weight), L"1");
    PostCommand(weight, IDOK);
    ASSERT_NE(nullptr, valuePage = WaitPage(program, NULL, ListPage(values)));
    TapRow(ListOf(valuePage), 2);
    ASSERT_TRUE(WaitPackagePage(program, NULL) == page && WaitRows(page, 2));
    std::vector<std::wstring> kept = FilesWithExtension(pictures, L".jpg");
    TapMarker(list, 1);
    ASSERT_TRUE(WaitFor([&] { return FilesWithExtension(pictures, L".jpg").size() == 3; }));
    Photograph(program, L"road-packages-weights");
    TapRow(list, 1);
    ASSERT_TRUE(Answer(program, L"Do you want to delete: 'PKG-2'?", IDOK));
    ASSERT_TRUE(WaitRows(page, 1));
    EXPECT_EQ(kept, FilesWithExtension(pictures, L".jpg")) << "deleting a package must delete its picture only";
    EXPECT_EQ(3u, GetDeviceNumber(L"CameraCalls")) << "one camera screen per tap on a marker";

    // A third one whose weight is cancelled: the package is taken back.
    ASSERT_NO_FATAL_FAILURE(Scan(scanner, "PKG-3"));
    ASSERT_NE(nullptr, weight = WaitPage(program, NULL, IsKeypadPage));
    PostCommand(weight, IDCANCEL);
    ASSERT_TRUE(WaitPackagePage(program, NULL) == page);
    ASSERT_TRUE(program.WaitPainted());
    EXPECT_EQ(1, RowCount(list)) << "a cancelled weight left its package";

    // Finish: the signature, refused until it is real and has a name.
    ASSERT_NO_FATAL_FAILURE(TapButton(FinishButton(page)));
    HWND pad = NULL, name = NULL;
    HWND signature = WaitSignature(program, &pad, &name);
    ASSERT_NE(nullptr, signature) << "no signature dialog\n" << DescribeWindows(program.Pid());
    Photograph(program, L"road-signature-empty");
    // The name first; blanks name nobody.
    TypeText(name, L"   ");
    PostCommand(signature, IDOK);
    ASSERT_TRUE(Answer(program, L"Name is required", IDOK, L"road-signature-noname"));
    TypeText(name, L"J. Receiver");
    PostCommand(signature, IDOK);
    ASSERT_TRUE(Answer(program, L"Invalid signature.", IDOK, L"road-signature-invalid"));
    Sign(pad, 6);
    PostCommand(signature, IDOK);
    ASSERT_TRUE(Answer(program, L"Invalid signature.", IDOK));
    // Cleared and saved empty: a signature that the event code asks for cannot be left out.
    PostCommand(signature, kIdSignatureClear);
    PostCommand(signature, IDOK);
    ASSERT_TRUE(Answer(program, L"Invalid signature.", IDOK));
    Sign(pad, 40);
    Photograph(program, L"road-signature-signed");
    PostCommand(signature, IDOK);
    ASSERT_NE(nullptr, menu = WaitMenu(program)) << DescribeWindows(program.Pid());

    // The queue: one "ph", then one "ia" per picture, each in its "reliable" wrapper.
    std::vector<XmlNode> files = QueueFiles();
    ASSERT_EQ(3u, files.size()) << DescribeWindows(program.Pid());
    XmlNode ph, ia[2];
    int pictureDocs = 0;
    for (const XmlNode& file : files)
    {
        SCOPED_TRACE(Narrow(file.Attr(L"<file>")));
        ASSERT_EQ(L"reliable", file.name);
        EXPECT_EQ((std::vector<std::wstring>{ L"guid", L"content", L"failed_attempts", L"<file>" }), file.AttributeNames());
        EXPECT_EQ(file.Attr(L"guid") + L".msg", file.Attr(L"<file>"));
        EXPECT_EQ(L"0", file.Attr(L"failed_attempts"));
        XmlNode content = ParseText(file.Attr(L"content"));
        if (content.name == L"ph")
            ph = content;
        else if (content.name == L"ia" && pictureDocs < 2)
            ia[pictureDocs++] = content;
        else
            ADD_FAILURE() << "a document " << Narrow(content.name);
    }
    ASSERT_EQ(L"ph", ph.name);
    ASSERT_EQ(2, pictureDocs);
    EXPECT_EQ((std::vector<std::wstring>{ L"pg", L"ev", L"en", L"lo", L"ln", L"ts", L"sn", L"lat", L"lon" }),
              ph.AttributeNames());
    EXPECT_NEAR(52.3702, _wtof(ph.Attr(L"lat").c_str()), 1e-9);
    EXPECT_NEAR(4.8952, _wtof(ph.Attr(L"lon").c_str()), 1e-9);
    EXPECT_EQ(L"FULL", ph.Attr(L"ev"));
    EXPECT_EQ(L"Delivered", ph.Attr(L"en"));
    EXPECT_EQ(L"L1", ph.Attr(L"lo"));
    EXPECT_EQ(L"Front door", ph.Attr(L"ln"));
    EXPECT_EQ(L"J. Receiver", ph.Attr(L"sn"));
    long long ts = _wtoi64(ph.Attr(L"ts").c_str());
    EXPECT_GE(ts, (long long)started);
    EXPECT_LE(ts, (long long)time(NULL));
    ASSERT_EQ(2u, ph.children.size());
    const XmlNode& sig = ph.children[0];
    EXPECT_EQ(L"sig", sig.name);
    EXPECT_EQ((std::vector<std::wstring>{ L"sd", L"t" }), sig.AttributeNames());
    EXPECT_EQ(L"bmp", sig.Attr(L"t"));
    std::string bitmap = InflateBase64(sig.Attr(L"sd"));
    ASSERT_GT(bitmap.size(), 62u) << "the signature is no compressed bitmap";
    EXPECT_EQ("BM", bitmap.substr(0, 2));
    EXPECT_EQ(1, *(const WORD*)&bitmap[28]) << "the signature is not a 1-bit bitmap";
    const XmlNode& pl = ph.children[1];
    EXPECT_EQ(L"pl", pl.name);
    EXPECT_EQ((std::vector<std::wstring>{ L"ba", L"ts", L"w", L"pev" }), pl.AttributeNames());
    EXPECT_EQ(L"PKG-1", pl.Attr(L"ba"));
    EXPECT_EQ(L"2.5", pl.Attr(L"w"));
    EXPECT_EQ(L"DMG", pl.Attr(L"pev"));
    std::string fixture;
    ASSERT_TRUE(ReadFileBytes(m_picture, fixture));
    for (const XmlNode& picture : ia)
    {
        EXPECT_EQ((std::vector<std::wstring>{ L"iad", L"iat", L"id", L"ba" }), picture.AttributeNames());
        EXPECT_EQ(L"jpg", picture.Attr(L"iat"));
        EXPECT_EQ(L"PKG-1", picture.Attr(L"ba"));
        EXPECT_EQ(36u, picture.Attr(L"id").size());
        EXPECT_TRUE(InflateBase64(picture.Attr(L"iad")) == fixture) << "the picture's bytes changed on the way";
    }
    EXPECT_NE(ia[0].Attr(L"id"), ia[1].Attr(L"id"));
    // The pictures and the signature are inside the documents now: their files are gone.
    EXPECT_TRUE(FilesBelow(m_folder.Path(), L".bmp").empty());
    EXPECT_EQ((std::vector<std::wstring>{ m_picture }), FilesBelow(m_folder.Path(), L".jpg"));
    // One package waits to be confirmed.
    EXPECT_TRUE(WaitFor([&] { return WindowText(menu) == L"Unsent items: 1"; })) << Narrow(WindowText(menu));

    // Offline the history shows it sent and not confirmed.
    HWND history = NULL;
    HWND rows = OpenHistory(program, menu, &history);
    ASSERT_NE(nullptr, rows) << DescribeWindows(program.Pid());
    EXPECT_EQ(1, RowCount(rows));
    Photograph(program, L"road-history-sent");
    PostCommand(history, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(menu) != FALSE; }));
    // Its history item names the queue entry of the "ph".
    std::wstring phGuid, phContent;
    for (const XmlNode& file : files)
    {
        if (ParseText(file.Attr(L"content")).name == L"ph")
        {
            phGuid = file.Attr(L"guid");
            phContent = file.Attr(L"content");
        }
    }
    std::string item = History();
    EXPECT_NE(std::string::npos, item.find("message_guid=\"" + Narrow(phGuid) + "\"")) << item;
    EXPECT_NE(std::string::npos, item.find("acked=\"0\" failed=\"0\"")) << item;

    // Online: the three go out, the server confirms them, the queue empties.
    ASSERT_NE(nullptr, menu = Connect(program, menu)) << DescribeWindows(program.Pid());
    ASSERT_TRUE(WaitFor([&] { return m_server.Requests("reliables") >= 3; }, 60000))
        << "sent " << m_server.Requests("reliables");
    XmlNode first = ServerDocument(1);
    EXPECT_EQ(L"ph", first.name) << "the registration goes before its pictures";
    EXPECT_EQ(ParseText(phContent).Attr(L"pg"), first.Attr(L"pg"));
    EXPECT_TRUE(WaitFor([&] { return FilesWithExtension(m_folder / L"msg", L".msg").empty(); }, 30000))
        << "the queue kept confirmed documents";
    EXPECT_TRUE(WaitFor([&] { return WindowText(menu) == L"Unsent items: 0"; }));
    EXPECT_TRUE(WaitFor([&] { return History().find("acked=\"1\"") != std::string::npos; })) << History();
    ASSERT_NE(nullptr, rows = OpenHistory(program, menu, &history)) << DescribeWindows(program.Pid());
    EXPECT_EQ(1, RowCount(rows));
    Photograph(program, L"road-history-acked");
    PostCommand(history, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(menu) != FALSE; }));

    // One value for the whole registration: asked once, before the packages, and never a
    // weight, whatever the event code says about weights.
    ASSERT_NO_FATAL_FAILURE(PickCode(menu, codeSpe));
    ASSERT_NE(nullptr, valuePage = WaitPage(program, menu, ListPage(values))) << DescribeWindows(program.Pid());
    TapRow(ListOf(valuePage), 2);
    ASSERT_NE(nullptr, page = WaitPackagePage(program, menu)) << DescribeWindows(program.Pid());
    ASSERT_NO_FATAL_FAILURE(Scan(scanner, "SPE-1"));
    ASSERT_TRUE(WaitRows(page, 1));
    ASSERT_NO_FATAL_FAILURE(Scan(scanner, "SPE-2"));
    ASSERT_TRUE(WaitRows(page, 2));
    EXPECT_EQ(page, WaitPackagePage(program, NULL)) << "a page came up for a package";
    ASSERT_NE(nullptr, menu = Finish(program, page)) << DescribeWindows(program.Pid());
    ASSERT_TRUE(WaitFor([&] { return m_server.Requests("reliables") >= 4; }, 60000));
    XmlNode spe = ServerDocument(4);
    ASSERT_EQ(L"ph", spe.name);
    ASSERT_EQ(2u, spe.children.size());
    for (const XmlNode& line : spe.children)
    {
        EXPECT_EQ(L"WET", line.Attr(L"pev"));
        EXPECT_FALSE(HasAttr(line, L"w"));
    }
    ExitFromMenu(program, menu);
}

// A registration the server confirms and a later one it refuses until the queue gives it up:
// the history lists them newest first, one confirmed and one failed.
TEST_F(RegistrationRoadTest, ARefusedRegistrationIsMarkedFailed)
{
    ASSERT_TRUE(m_server.Do("reliable SUCCESS"));
    CProgramScanner scanner;
    CProgramProcess* pProgram = nullptr;
    HWND page = StartOnPackagePage(pProgram, scanner, noStatus, codeNone);
    ASSERT_NE(nullptr, page);
    HWND menu = NULL;
    ASSERT_NO_FATAL_FAILURE(Scan(scanner, "ACK-1"));
    ASSERT_TRUE(WaitRows(page, 1));
    time_t first = time(NULL);
    ASSERT_NE(nullptr, menu = Finish(*pProgram, page));
    ASSERT_TRUE(WaitFor([&] { return History().find("acked=\"1\"") != std::string::npos; }, 60000)) << History();

    // The next one a second later, offline: it waits in the queue.
    ASSERT_NO_FATAL_FAILURE(Disconnect(menu));
    ASSERT_TRUE(WaitFor([&] { return time(NULL) > first; }));
    ASSERT_NO_FATAL_FAILURE(PickCode(menu, codeNone));
    ASSERT_NE(nullptr, page = WaitPackagePage(*pProgram, menu));
    ASSERT_NO_FATAL_FAILURE(Scan(scanner, "FAIL-1"));
    ASSERT_TRUE(WaitRows(page, 1));
    ASSERT_NE(nullptr, menu = Finish(*pProgram, page));
    std::vector<std::wstring> queued = FilesWithExtension(m_folder / L"msg", L".msg");
    ASSERT_EQ(1u, queued.size());
    EXPECT_TRUE(WaitFor([&] { return WindowText(menu) == L"Unsent items: 1"; })) << Narrow(WindowText(menu));
    ExitFromMenu(*pProgram, menu);

    // The server has refused it 19 times before; its 20th refusal gives it up.
    std::wstring file = m_folder / (L"msg\\" + queued[0]);
    std::string entry;
    ASSERT_TRUE(ReadFileBytes(file, entry));
    size_t at = entry.find("failed_attempts=\"0\"");
    ASSERT_NE(std::string::npos, at) << entry;
    entry.replace(at, 19, "failed_attempts=\"19\"");
    ASSERT_TRUE(WriteFileBytes(file, entry));
    ASSERT_TRUE(m_server.Do("reliable PERMANENT_ERROR"));
    CProgramScanner again;
    ASSERT_NE(nullptr, menu = StartAndLogOn(pProgram, again, noStatus));
    CProgramProcess& program = *pProgram;
    ASSERT_EQ("ok", m_server.Command("wait-received 60000 FAIL-1")) << "the refused registration was not sent";
    EXPECT_TRUE(WaitFor([&] { return History().find("failed=\"1\"") != std::string::npos; }, 30000)) << History();
    // Given up, it is no longer waiting to be sent.
    EXPECT_TRUE(WaitFor([&] { return WindowText(menu) == L"Unsent items: 0"; })) << Narrow(WindowText(menu));
    HWND history = NULL;
    HWND rows = OpenHistory(program, menu, &history);
    ASSERT_NE(nullptr, rows) << DescribeWindows(program.Pid());
    EXPECT_EQ(2, RowCount(rows));
    Photograph(program, L"road-history-failed");
    PostCommand(history, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(menu) != FALSE; }));
    ExitFromMenu(program, menu);

    // The entry given up is dropped unsent the next time the queue looks at it.
    int sent = m_server.Requests("reliables");
    CProgramScanner last;
    ASSERT_NE(nullptr, menu = StartAndLogOn(pProgram, last, noStatus));
    EXPECT_TRUE(WaitFor([&] { return FilesWithExtension(m_folder / L"msg", L".msg").empty(); }, 30000))
        << "the queue kept the entry it gave up";
    EXPECT_EQ(sent, m_server.Requests("reliables")) << "an entry given up was sent again";
    EXPECT_NE(std::string::npos, History().find("failed=\"1\"")) << History();
    ExitFromMenu(*pProgram, menu);
}

// A package scanned while the receiver signs waits until the dialog closes, then joins the
// registration, and the receiver is asked to sign again for it.
TEST_F(RegistrationRoadTest, AScanWhileSigningJoinsTheRegistrationAndAsksForANewSignature)
{
    ASSERT_TRUE(m_server.Do("reliable SUCCESS"));
    CProgramScanner scanner;
    CProgramProcess* pProgram = nullptr;
    HWND page = StartOnPackagePage(pProgram, scanner, noStatus, codeSigned);
    ASSERT_NE(nullptr, page);
    CProgramProcess& program = *pProgram;
    HWND menu = NULL;
    ASSERT_NO_FATAL_FAILURE(Scan(scanner, "SIGNED-1"));
    ASSERT_TRUE(WaitRows(page, 1));

    const char* signers[] = { "First Signer", "Second Signer" };
    int rows = 1;
    for (const char* signer : signers)
    {
        SCOPED_TRACE(signer);
        ASSERT_NO_FATAL_FAILURE(TapButton(FinishButton(page)));
        HWND pad = NULL, name = NULL;
        HWND signature = WaitSignature(program, &pad, &name);
        ASSERT_NE(nullptr, signature) << DescribeWindows(program.Pid());
        if (rows == 1)
        {
            ASSERT_NO_FATAL_FAILURE(Scan(scanner, "SIGNED-2"));
            ASSERT_TRUE(program.WaitPainted());
            EXPECT_EQ(1, RowCount(ListOf(page))) << "a scan was handled inside the signature dialog";
            rows = 2;
        }
        Sign(pad, 40);
        TypeText(name, std::wstring(signer, signer + strlen(signer)));
        PostCommand(signature, IDOK);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(signature) || !IsWindowVisible(signature); }));
        if (signer == signers[0])
        {
            // The package page again, with the package that came during the signature.
            ASSERT_TRUE(WaitRows(page, 2)) << DescribeWindows(program.Pid());
            ASSERT_EQ(page, WaitPackagePage(program, NULL));
            EXPECT_TRUE(FilesWithExtension(m_folder / L"msg", L".msg").empty()) << "queued before its last package";
        }
    }
    ASSERT_NE(nullptr, menu = WaitMenu(program)) << DescribeWindows(program.Pid());
    ASSERT_TRUE(WaitFor([&] { return m_server.Requests("reliables") >= 1; }, 60000));
    XmlNode ph = ServerDocument(1);
    ASSERT_EQ(L"ph", ph.name);
    EXPECT_EQ(L"Second Signer", ph.Attr(L"sn"));
    std::vector<std::wstring> children;
    for (const XmlNode& child : ph.children)
        children.push_back(child.name + L":" + child.Attr(L"ba"));
    EXPECT_EQ((std::vector<std::wstring>{ L"sig:<none>", L"pl:SIGNED-1", L"pl:SIGNED-2" }), children);
    // The first signature's file went with it.
    EXPECT_TRUE(WaitFor([&] { return FilesBelow(m_folder.Path(), L".bmp").empty(); }));
    ExitFromMenu(program, menu);
}

// A status without values: each package's value is typed, control characters dropped; a
// cancelled text leaves the package without one.
TEST_F(RegistrationRoadTest, AStatusWithoutValuesAsksForAText)
{
    ASSERT_TRUE(m_server.Do("reliable SUCCESS"));
    CProgramScanner scanner;
    CProgramProcess* pProgram = nullptr;
    HWND page = StartOnPackagePage(pProgram, scanner, statusFreeText, codeNone);
    ASSERT_NE(nullptr, page);
    CProgramProcess& program = *pProgram;
    HWND menu = NULL;
    auto isText = [](HWND hwnd) { return GetDlgCtrlID(hwnd) == kTextEntryEditId; };

    ASSERT_NO_FATAL_FAILURE(Scan(scanner, "FREE-1"));
    HWND dialog = WaitDialog(program, isText);
    ASSERT_NE(nullptr, dialog) << "no text dialog for the value\n" << DescribeWindows(program.Pid());
    TypeText(VisibleChild(dialog, isText), L"Torn\x1d corner");
    Photograph(program, L"road-value-text");
    PostCommand(dialog, IDOK);
    ASSERT_TRUE(WaitRows(page, 1)) << DescribeWindows(program.Pid());
    ASSERT_NO_FATAL_FAILURE(Scan(scanner, "FREE-2"));
    ASSERT_NE(nullptr, dialog = WaitDialog(program, isText)) << DescribeWindows(program.Pid());
    PostCommand(dialog, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
    ASSERT_TRUE(WaitRows(page, 2)) << DescribeWindows(program.Pid());

    ASSERT_NE(nullptr, menu = Finish(program, page)) << DescribeWindows(program.Pid());
    ASSERT_TRUE(WaitFor([&] { return m_server.Requests("reliables") >= 1; }, 60000));
    XmlNode ph = ServerDocument(1);
    ASSERT_EQ(L"ph", ph.name);
    ASSERT_EQ(2u, ph.children.size());
    EXPECT_EQ(L"Torn corner", ph.children[0].Attr(L"pev"));
    EXPECT_FALSE(HasAttr(ph.children[1], L"pev"));
    ExitFromMenu(program, menu);
}

} // namespace
