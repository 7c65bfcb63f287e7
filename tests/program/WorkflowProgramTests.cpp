// The main menu's workflows in the real program, against the test server: the inspection
// control and the driver route driven page by page through taps, keypad keys and the device's
// keyboard, their documents read back from the queue folder with expat while the server holds
// them, then taken and acknowledged by the server until the queue is empty; and the GPS status
// page following a scripted track of the GPS driver layer, tracking switched off and on.
#include "program/ProgramFixture.h"
#include "program/RoadSupport.h"
#include "support/XmlTree.h"
#include <algorithm>
#include <time.h>

using namespace programtest;

namespace {

const int kInspectionRouteFieldId = 33900;
const int kInspectionAddId = 33901;
const int kInspectionFinishId = 33902;
const int kDriverFieldId = 33950;
const int kRouteFieldId = 33951;
const int kScanPackagesId = 1337;
const int kPackagesManualId = 33897;
const int kGpsToggleId = 1337;
const int kKeypadEditId = 1006;
const UINT kGpsTimerId = 1000;

using xmltest::Node;

std::string Utf8(const std::wstring& text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), NULL, 0, NULL, NULL);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &out[0], n, NULL, NULL);
    return out;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::vector<std::wstring> Names(const std::vector<Node>& nodes)
{
    std::vector<std::wstring> names;
    for (const Node& n : nodes)
        names.push_back(n.name);
    return names;
}

std::string UnHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
    return bytes;
}

bool IsDigits(const std::wstring& text)
{
    return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
}

class WorkflowProgramTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(m_server.Do("reliable SUCCESS"));
        m_queueFolder = m_folder / L"msg";
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        HKEY device = NULL;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, DeviceKey().c_str(), 0, KEY_SET_VALUE, &device) == ERROR_SUCCESS)
        {
            RegDeleteValueW(device, L"GpsTrack");
            RegDeleteValueW(device, L"GpsStepEvent");
            RegCloseKey(device);
        }
        if (m_step != NULL)
            CloseHandle(m_step);
        m_step = NULL;
    }

    static std::wstring DeviceKey()
    {
        wchar_t key[256] = L"";
        GetEnvironmentVariableW(L"TARVEL_DEVICE_KEY", key, 256);
        return key;
    }

    // The program running, logged on, its main menu showing the demo data and the toolbar's
    // workflow buttons.
    HWND StartAndLogOn(CProgramProcess*& program, HWND& main)
    {
        program = &Start();
        main = program->WaitMainWindow();
        if (main == NULL)
            return NULL;
        HWND menu = LogOn(*program, main, L"demo", L"demo");
        if (menu == NULL)
            return NULL;
        bool ready = WaitFor([&] {
            return ListRows(FindControl(menu, kListId)) == DemoEventCodes()
                && ToolbarButton(menu, kIdMenuInspection, L"Inspection") != NULL
                && ToolbarButton(menu, kIdMenuRoute, L"Route") != NULL
                && ToolbarButton(menu, kIdMenuGpsStatus, L"GPS status") != NULL;
        });
        return ready ? menu : NULL;
    }

    // A tap on the menu's toolbar button, and the control that shows once its page is up above
    // the hidden menu.
    HWND OpenFromMenu(CProgramProcess& program, HWND main, HWND menu, UINT command, const wchar_t* caption,
                      int controlId)
    {
        HWND button = ToolbarButton(menu, command, caption);
        EXPECT_NE(nullptr, button) << DescribeWindows(program.Pid());
        if (button == NULL)
            return NULL;
        TapButton(button);
        HWND control = NULL;
        EXPECT_TRUE(WaitFor([&] {
            if (IsWindowVisible(menu))
                return false;
            control = FindControl(main, controlId);
            return control != NULL;
        })) << DescribeWindows(program.Pid());
        return control;
    }

    // The main menu once a workflow ended: a menu made anew.
    HWND WaitMenuBack(CProgramProcess& program, HWND main)
    {
        HWND menu = NULL;
        EXPECT_TRUE(WaitFor([&] { return (menu = FindMainMenu(main)) != NULL || !program.IsRunning(); }))
            << DescribeWindows(program.Pid());
        return menu;
    }

    // The visible keypad under root (a page or a dialog), or NULL.
    static HWND Keypad(HWND root)
    {
        return FindDescendant(root, [](HWND hwnd) {
            return IsWindowVisible(hwnd) && WindowClass(hwnd) == L"VKO_KEYPAD_WND";
        });
    }
    static HWND Key(HWND keypad, const std::wstring& label)
    {
        return FindDescendant(keypad, [&](HWND hwnd) {
            return IsWindowVisible(hwnd) && GetParent(hwnd) == keypad && WindowText(hwnd) == label;
        });
    }
    // Taps on the keypad's keys, one label each; each key's character (or the clear key's
    // empty field) shows before the next key is looked for, as a user sees it before the next
    // tap. OK is tapped last.
    static void TapKeys(HWND keypad, const std::vector<std::wstring>& labels)
    {
        for (const std::wstring& label : labels)
        {
            HWND key = Key(keypad, label);
            ASSERT_NE(nullptr, key) << "no key " << Narrow(label);
            std::wstring expected = label == L"C" ? L"" : KeypadText(keypad) + label;
            TapButton(key);
            if (label != L"OK")
                ASSERT_TRUE(WaitFor([&] { return KeypadText(keypad) == expected; }))
                    << Narrow(label) << ": " << Narrow(KeypadText(keypad));
        }
    }
    // Characters from the device's keyboard into the keypad's field.
    static void TypeKeys(HWND keypad, const std::wstring& text)
    {
        HWND edit = GetDlgItem(keypad, kKeypadEditId);
        ASSERT_NE(nullptr, edit);
        for (wchar_t c : text)
            PostMessageW(edit, WM_CHAR, (WPARAM)c, 1);
    }
    static std::wstring KeypadText(HWND keypad)
    {
        return WindowText(GetDlgItem(keypad, kKeypadEditId));
    }
    // A keypad page pushed above the page that holds the control.
    HWND WaitKeypadPage(CProgramProcess& program, HWND main, HWND below)
    {
        HWND keypad = NULL;
        EXPECT_TRUE(WaitFor([&] {
            return !IsWindowVisible(below) && (keypad = Keypad(main)) != NULL;
        })) << DescribeWindows(program.Pid());
        return keypad;
    }
    // The program's modal keypad dialog: a top-level window of its own that holds a keypad.
    HWND WaitKeypadDialog(CProgramProcess& program, HWND& dialog)
    {
        HWND keypad = NULL;
        EXPECT_TRUE(WaitFor([&] {
            for (HWND top : TopWindows(program.Pid()))
            {
                if (WindowClass(top) == L"PROCESSCONTROLLER")
                    continue;
                if ((keypad = Keypad(top)) != NULL)
                {
                    dialog = top;
                    return true;
                }
            }
            return false;
        })) << DescribeWindows(program.Pid());
        return keypad;
    }
    // The message box that shows now, answered (IDOK: OK or Yes, IDCANCEL: No) once it has
    // been photographed when a name is given; its text.
    std::wstring AnswerBox(CProgramProcess& program, UINT answer, const wchar_t* shot = nullptr)
    {
        HWND box = NULL;
        std::wstring text;
        EXPECT_TRUE(WaitFor([&] { return !(text = program.OpenMessageBoxText(&box)).empty(); }))
            << DescribeWindows(program.Pid());
        if (box == NULL)
            return L"<no box>";
        if (shot != nullptr)
            Photograph(program, shot);
        PostCommand(box, answer);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
        return text;
    }
    // The visible list of the page (it answers as a list box does), or NULL.
    static HWND PageList(HWND page)
    {
        return FindDescendant(page, [](HWND hwnd) { return IsWindowVisible(hwnd) && WindowText(hwnd) == L"CVKOScrollView"; });
    }
    // The queue folder's entries.
    std::vector<std::wstring> QueueFiles()
    {
        std::vector<std::wstring> files;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((m_queueFolder + L"\\*.msg").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return files;
        do
            files.push_back(m_queueFolder + L"\\" + found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
        return files;
    }
    // The one entry in the queue, read as the queue wrote it: the entry ("reliable") and the
    // document that it carries.
    void ReadQueuedDocument(Node& entry, Node& document, std::wstring& content)
    {
        std::vector<std::wstring> files;
        ASSERT_TRUE(WaitFor([&] { return (files = QueueFiles()).size() == 1; })) << files.size() << " queue files";
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(files[0], bytes));
        // One byte a character; others as character references.
        entry = xmltest::ParseXml(bytes, L"ISO-8859-1");
        ASSERT_EQ(L"reliable", entry.name) << bytes;
        EXPECT_EQ((std::vector<std::wstring>{ L"guid", L"content", L"failed_attempts" }), entry.AttributeNames()) << bytes;
        EXPECT_EQ(m_queueFolder + L"\\" + entry.Attr(L"guid") + L".msg", files[0]);
        EXPECT_EQ(L"0", entry.Attr(L"failed_attempts"));
        content = entry.Attr(L"content");
        document = xmltest::ParseXml(Utf8(content), L"UTF-8");
    }
    // The server lets the held document through: it takes it, confirms it, and the program's
    // queue and unsent count empty.
    void ReleaseAndExpectAcknowledged(HWND main, const std::wstring& content)
    {
        ASSERT_TRUE(m_server.Do("hold off"));
        std::string answer;
        ASSERT_TRUE(WaitFor([&] { return (answer = m_server.Command("document?")).rfind("ok ", 0) == 0; }, 30000))
            << answer;
        EXPECT_EQ(Utf8(content), UnHex(answer.substr(3)));
        EXPECT_TRUE(WaitFor([&] { return m_server.Requests("reliables") == 1; })) << "the server did not confirm it";
        EXPECT_TRUE(WaitFor([&] { return QueueFiles().empty(); }, 30000)) << "the confirmed entry stayed in the queue";
        EXPECT_NE(nullptr, FindMainMenu(main));
    }

    std::wstring m_queueFolder;
    HANDLE m_step = NULL;
};

TEST_F(WorkflowProgramTest, InspectionIsCountedFinishedQueuedAndAcknowledged)
{
    CProgramProcess* program = nullptr;
    HWND main = NULL;
    HWND menu = StartAndLogOn(program, main);
    ASSERT_NE(nullptr, menu) << DescribeWindows(program->Pid());

    HWND routeField = OpenFromMenu(*program, main, menu, kIdMenuInspection, L"Inspection", kInspectionRouteFieldId);
    ASSERT_NE(nullptr, routeField);
    HWND add = FindControl(main, kInspectionAddId);
    HWND finish = FindControl(main, kInspectionFinishId);
    ASSERT_NE(nullptr, add);
    ASSERT_NE(nullptr, finish);
    HWND page = GetParent(finish);
    HWND list = PageList(page);
    ASSERT_NE(nullptr, list) << DescribeWindows(program->Pid());
    EXPECT_TRUE(ListRows(list).empty());
    Photograph(*program, L"inspection");
    TapButton(finish);
    EXPECT_EQ(L"Route number is required.", AnswerBox(*program, IDOK, L"inspection-need-route"));

    // A tap into the field opens the route number page; its keys type the number.
    TapButton(routeField);
    HWND keypad = WaitKeypadPage(*program, main, page);
    ASSERT_NE(nullptr, keypad);
    ASSERT_NO_FATAL_FAILURE(TapKeys(keypad, { L"4", L"7", L"1", L"1" }));
    ASSERT_TRUE(WaitFor([&] { return KeypadText(keypad) == L"4711"; })) << Narrow(KeypadText(keypad));
    Photograph(*program, L"inspection-route-number");
    ASSERT_NO_FATAL_FAILURE(TapKeys(keypad, { L"OK" }));
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(page) && WindowText(routeField) == L"4711"; }))
        << DescribeWindows(program->Pid());
    TapButton(finish);
    EXPECT_EQ(L"At least one article must be added.", AnswerBox(*program, IDOK));

    // Add article: the catalogue in its order; the count typed on the keys, or on the device's
    // keyboard, where only digits count.
    struct Added
    {
        int row;
        std::vector<std::wstring> offered;
        std::vector<std::wstring> keys;
        const wchar_t* typed;
        std::vector<std::wstring> listed;
    } added[] = {
        { 1, { L"Pallet", L"Roll container", L"Crate" }, { L"1", L"2" }, L"", { L"Roll container" } },
        { 0, { L"Pallet", L"Crate" }, {}, L"3x", { L"Pallet", L"Roll container" } },
        { 0, { L"Crate" }, { L"2" }, L"", { L"Crate", L"Pallet", L"Roll container" } },
    };
    for (const Added& a : added)
    {
        SCOPED_TRACE(Narrow(a.offered[a.row]));
        TapButton(add);
        HWND select = NULL;
        ASSERT_TRUE(WaitFor([&] {
            if (IsWindowVisible(page))
                return false;
            select = PageList(main);
            return select != NULL && ListRows(select) == a.offered;
        })) << DescribeWindows(program->Pid());
        if (a.offered.size() == 3)
            Photograph(*program, L"inspection-select-article");
        TapRow(select, a.row);
        keypad = NULL;
        ASSERT_TRUE(WaitFor([&] { return (keypad = Keypad(main)) != NULL; })) << DescribeWindows(program->Pid());
        EXPECT_EQ(L"", KeypadText(keypad));
        ASSERT_NO_FATAL_FAILURE(TapKeys(keypad, a.keys));
        ASSERT_NO_FATAL_FAILURE(TypeKeys(keypad, a.typed));
        std::wstring count;
        for (const std::wstring& k : a.keys)
            count += k;
        for (const wchar_t* c = a.typed; *c != 0; c++)
            if (iswdigit(*c))
                count += *c;
        ASSERT_TRUE(WaitFor([&] { return KeypadText(keypad) == count; })) << Narrow(KeypadText(keypad));
        if (a.offered.size() == 3)
            Photograph(*program, L"inspection-article-count");
        ASSERT_NO_FATAL_FAILURE(TapKeys(keypad, { L"OK" }));
        // Both the count and the selection page close.
        ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(page) && ListRows(list) == a.listed; }))
            << testing::PrintToString(ListRows(list)) << DescribeWindows(program->Pid());
    }

    // A counted article opens with its count: changed it moves to the document's end, 0
    // removes it.
    struct Changed
    {
        int row;
        const wchar_t* shown;
        std::vector<std::wstring> keys;
        std::vector<std::wstring> listed;
    } changed[] = {
        { 2, L"12", { L"C", L"5" }, { L"Crate", L"Pallet", L"Roll container" } },
        { 0, L"2", { L"C", L"0" }, { L"Pallet", L"Roll container" } },
    };
    for (const Changed& c : changed)
    {
        SCOPED_TRACE(c.shown);
        TapRow(list, c.row);
        keypad = WaitKeypadPage(*program, main, page);
        ASSERT_NE(nullptr, keypad);
        ASSERT_TRUE(WaitFor([&] { return KeypadText(keypad) == c.shown; })) << Narrow(KeypadText(keypad));
        ASSERT_NO_FATAL_FAILURE(TapKeys(keypad, c.keys));
        ASSERT_NO_FATAL_FAILURE(TapKeys(keypad, { L"OK" }));
        ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(page) && ListRows(list) == c.listed; }))
            << testing::PrintToString(ListRows(list));
    }
    Photograph(*program, L"inspection-articles");

    // No keeps the page; Yes queues the document, which the server holds until it is read.
    TapButton(finish);
    EXPECT_EQ(L"Do you want to finish the inspection?", AnswerBox(*program, IDCANCEL));
    ASSERT_TRUE(IsWindowVisible(page));
    EXPECT_TRUE(QueueFiles().empty());
    ASSERT_TRUE(m_server.Do("hold 0"));
    TapButton(finish);
    EXPECT_EQ(L"Do you want to finish the inspection?", AnswerBox(*program, IDOK, L"inspection-finish"));
    menu = WaitMenuBack(*program, main);
    ASSERT_NE(nullptr, menu);

    Node entry, doc;
    std::wstring content;
    ASSERT_NO_FATAL_FAILURE(ReadQueuedDocument(entry, doc, content));
    ASSERT_EQ(L"inspection", doc.name) << Narrow(content);
    EXPECT_EQ((std::vector<std::wstring>{ L"guid", L"route_number" }), doc.AttributeNames());
    EXPECT_EQ(36u, doc.Attr(L"guid").size()) << Narrow(doc.Attr(L"guid"));
    EXPECT_EQ(L"4711", doc.Attr(L"route_number"));
    struct
    {
        const wchar_t* id;
        const wchar_t* name;
        const wchar_t* count;
    } articles[] = { { L"PAL", L"Pallet", L"3" }, { L"RC", L"Roll container", L"5" } };
    ASSERT_EQ(2u, doc.children.size()) << Narrow(content);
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
    ASSERT_NO_FATAL_FAILURE(ReleaseAndExpectAcknowledged(main, content));
    ExitFromMenu(*program, FindMainMenu(main));
}

TEST_F(WorkflowProgramTest, DriverRouteIsEnteredFinishedQueuedAndAcknowledged)
{
    ASSERT_TRUE(CProgramScanner::Install(m_folder.Path()));
    CProgramProcess* program = nullptr;
    HWND main = NULL;
    HWND menu = StartAndLogOn(program, main);
    ASSERT_NE(nullptr, menu) << DescribeWindows(program->Pid());
    const long long started = (long long)time(NULL);

    HWND driverField = OpenFromMenu(*program, main, menu, kIdMenuRoute, L"Route", kDriverFieldId);
    ASSERT_NE(nullptr, driverField);
    HWND routeField = FindControl(main, kRouteFieldId);
    HWND scan = FindControl(main, kScanPackagesId);
    ASSERT_NE(nullptr, routeField);
    ASSERT_NE(nullptr, scan);
    HWND ids = GetParent(scan);
    Photograph(*program, L"route-ids");

    // Each id on the keypad dialog; a cancelled dialog leaves the field as it was.
    struct Id
    {
        HWND field;
        const wchar_t* typed;
        const wchar_t* keypad;    // what the dialog's field shows
        UINT close;
        const wchar_t* refused;   // the message of an id that is refused, or nullptr
        const wchar_t* shown;
        const wchar_t* shot;
    } entered[] = {
        { driverField, L"99", L"99", IDCANCEL, nullptr, L"", nullptr },
        { driverField, L"4A", L"4A", IDOK, L"Sj\u00e5f\u00f8r ID must be up to 10 digits.", L"", nullptr },
        { driverField, L"4711", L"4711", IDOK, nullptr, L"4711", L"route-driver-keypad" },
        { routeField, L"081512345678", L"0815123456", IDOK, nullptr, L"0815123456", nullptr },
    };
    for (const Id& e : entered)
    {
        SCOPED_TRACE(Narrow(e.typed));
        TapButton(e.field);
        HWND dialog = NULL;
        HWND keypad = WaitKeypadDialog(*program, dialog);
        ASSERT_NE(nullptr, keypad);
        ASSERT_NO_FATAL_FAILURE(TypeKeys(keypad, e.typed));
        ASSERT_TRUE(WaitFor([&] { return KeypadText(keypad) == e.keypad; })) << Narrow(KeypadText(keypad));
        if (e.shot != nullptr)
            Photograph(*program, e.shot);
        if (e.close == IDOK)
            ASSERT_NO_FATAL_FAILURE(TapKeys(keypad, { L"OK" }));
        else
            PostCommand(dialog, IDCANCEL);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
        if (e.refused != nullptr)
            EXPECT_EQ(e.refused, AnswerBox(*program, IDOK));
        ASSERT_TRUE(WaitFor([&] { return WindowText(e.field) == e.shown; })) << Narrow(WindowText(e.field));
    }
    EXPECT_EQ(L"", program->OpenMessageBoxText());

    Photograph(*program, L"route-ids-entered");

    // The packages: typed on the package number page or scanned; the same one twice is listed
    // twice.
    TapButton(scan);
    HWND manual = NULL;
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(ids) && (manual = FindControl(main, kPackagesManualId)) != NULL; }))
        << DescribeWindows(program->Pid());
    HWND packages = GetParent(manual);
    HWND list = PageList(packages);
    ASSERT_NE(nullptr, list) << DescribeWindows(program->Pid());
    HWND done = FindControl(packages, IDOK);
    ASSERT_NE(nullptr, done);
    Photograph(*program, L"route-packages-empty");
    CProgramScanner scanner;
    ASSERT_TRUE(scanner.Attach(program->Pid()));
    std::vector<std::wstring> listed;
    const struct
    {
        const wchar_t* barcode;
        bool scanned;
    } added[] = { { L"370726001", false }, { L"370726001", true }, { L"370726999", true } };
    for (const auto& a : added)
    {
        SCOPED_TRACE(Narrow(a.barcode) + (a.scanned ? " scanned" : " typed"));
        if (a.scanned)
        {
            ASSERT_TRUE(scanner.Scan(Narrow(a.barcode))) << "the program's scanner does not read";
        }
        else
        {
            TapButton(manual);
            HWND keypad = WaitKeypadPage(*program, main, packages);
            ASSERT_NE(nullptr, keypad);
            ASSERT_NO_FATAL_FAILURE(TypeKeys(keypad, a.barcode));
            ASSERT_TRUE(WaitFor([&] { return KeypadText(keypad) == a.barcode; })) << Narrow(KeypadText(keypad));
            Photograph(*program, L"route-package-number");
            ASSERT_NO_FATAL_FAILURE(TapKeys(keypad, { L"OK" }));
        }
        listed.push_back(a.barcode);
        ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(packages) && ListRows(list) == listed; }))
            << testing::PrintToString(ListRows(list)) << DescribeWindows(program->Pid());
    }
    Photograph(*program, L"route-packages");

    // A tap on a package asks before it goes: No keeps it, Yes deletes it.
    TapRow(list, 2);
    EXPECT_EQ(L"Do you want to delete: '370726999'?", AnswerBox(*program, IDCANCEL, L"route-delete"));
    EXPECT_EQ(listed, ListRows(list));
    TapRow(list, 2);
    EXPECT_EQ(L"Do you want to delete: '370726999'?", AnswerBox(*program, IDOK));
    listed.pop_back();
    ASSERT_TRUE(WaitFor([&] { return ListRows(list) == listed; })) << testing::PrintToString(ListRows(list));

    // Back to the ids and forth again: the same route, its packages kept.
    PostCommand(packages, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(ids) != FALSE; })) << DescribeWindows(program->Pid());
    EXPECT_EQ(L"4711", WindowText(driverField));
    EXPECT_EQ(L"0815123456", WindowText(routeField));
    TapButton(scan);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(ids) && (manual = FindControl(main, kPackagesManualId)) != NULL; }))
        << DescribeWindows(program->Pid());
    packages = GetParent(manual);
    list = PageList(packages);
    ASSERT_NE(nullptr, list);
    ASSERT_TRUE(WaitFor([&] { return ListRows(list) == listed; })) << testing::PrintToString(ListRows(list));
    done = FindControl(packages, IDOK);
    ASSERT_NE(nullptr, done);

    ASSERT_TRUE(m_server.Do("hold 0"));
    TapButton(done);
    menu = WaitMenuBack(*program, main);
    ASSERT_NE(nullptr, menu);
    const long long ended = (long long)time(NULL);

    Node entry, doc;
    std::wstring content;
    ASSERT_NO_FATAL_FAILURE(ReadQueuedDocument(entry, doc, content));
    ASSERT_EQ(L"driver_route", doc.name) << Narrow(content);
    EXPECT_EQ((std::vector<std::wstring>{ L"guid", L"timestamp", L"driver_id", L"route_id" }), doc.AttributeNames());
    EXPECT_EQ(36u, doc.Attr(L"guid").size()) << Narrow(doc.Attr(L"guid"));
    ASSERT_TRUE(IsDigits(doc.Attr(L"timestamp"))) << Narrow(doc.Attr(L"timestamp"));
    long long stamp = std::stoll(doc.Attr(L"timestamp"));
    EXPECT_LE(started, stamp);
    EXPECT_GE(ended, stamp);
    EXPECT_EQ(L"4711", doc.Attr(L"driver_id"));
    EXPECT_EQ(L"0815123456", doc.Attr(L"route_id"));
    ASSERT_EQ((std::vector<std::wstring>{ L"pl", L"pl" }), Names(doc.children)) << Narrow(content);
    for (const Node& line : doc.children)
    {
        EXPECT_EQ((std::vector<std::wstring>{ L"ba", L"ts" }), line.AttributeNames());
        EXPECT_EQ(L"370726001", line.Attr(L"ba"));
        ASSERT_TRUE(IsDigits(line.Attr(L"ts"))) << Narrow(line.Attr(L"ts"));
        long long ts = std::stoll(line.Attr(L"ts"));
        EXPECT_LE(started, ts);
        EXPECT_GE(ended, ts);
        EXPECT_TRUE(line.children.empty());
    }
    ASSERT_NO_FATAL_FAILURE(ReleaseAndExpectAcknowledged(main, content));
    ExitFromMenu(*program, FindMainMenu(main));
}

// The demo data with these values of the server's settings, escaped for the server's "data"
// command; empty when the demo data lacks one of them.
std::string DemoDataWithSettings(const std::vector<std::pair<std::string, std::string>>& settings)
{
    std::string xml = ReadTextFile(TARVEL_DEMO_DATA);
    for (const auto& setting : settings)
    {
        std::string key = "key=\"" + setting.first + "\" value=\"";
        size_t at = xml.find(key);
        if (at == std::string::npos)
            return std::string();
        at += key.size();
        xml.replace(at, xml.find('"', at) - at, setting.second);
    }
    std::string escaped;
    for (unsigned char c : xml)
    {
        if (c == '\\')
        {
            escaped += "\\\\";
        }
        else if (c < 0x20 || c >= 0x7F)
        {
            char hex[8];
            snprintf(hex, sizeof(hex), "\\x%02x", c);
            escaped += hex;
        }
        else
        {
            escaped += (char)c;
        }
    }
    return escaped;
}

// The toolbar offers each workflow as the server's settings say; with "gps_mode" 2 tracking
// is on from the log-on, in the other modes only once the user switches it on. Each case is a
// user's first log-on on the device, whose settings come with the server's data after the
// main menu is up.
TEST_F(WorkflowProgramTest, TheServersSettingsChooseTheWorkflowButtons)
{
    std::wstring track = m_folder / L"track.txt";
    ASSERT_TRUE(WriteFileBytes(track, "pos lat=59.9 lon=10.7 used=4 view=6\n"));
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, DeviceKey().c_str(), L"GpsTrack", REG_SZ, track.c_str(),
                                             (DWORD)((track.size() + 1) * sizeof(wchar_t))));
    const struct
    {
        const char* inspection;
        const char* route;
        const char* gps;
        bool inspectionShown, routeShown, gpsShown;
        const wchar_t* toggle;   // the GPS status page's button, when it is offered
    } cases[] = {
        { "0", "1", "2", false, true, true, L"Disable GPS" },
        { "1", "0", "0", true, false, false, nullptr },
        { "0", "0", "1", false, false, true, L"Enable GPS" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("inspection ") + c.inspection + ", route " + c.route + ", gps " + c.gps);
        std::string data = DemoDataWithSettings(
            { { "inspection_enabled", c.inspection }, { "driver_route_enabled", c.route }, { "gps_mode", c.gps } });
        ASSERT_FALSE(data.empty()) << "the demo data lacks a setting";
        DeleteFileW((m_folder / L"demo\\data.dat").c_str());
        ASSERT_TRUE(m_server.Do("data off"));
        CProgramProcess& program = Start();
        HWND main = program.WaitMainWindow();
        ASSERT_NE(nullptr, main);
        HWND menu = LogOn(program, main, L"demo", L"demo");
        ASSERT_NE(nullptr, menu) << DescribeWindows(program.Pid());
        EXPECT_TRUE(ListRows(FindControl(menu, kListId)).empty());
        ASSERT_EQ("ok", m_server.Command("wait-received 20000 <update"));
        ASSERT_TRUE(m_server.Do("send " + data));
        // The buttons follow the data: once its event codes are listed, the settings came too.
        auto shown = [&] {
            return std::vector<bool>{ ToolbarButton(menu, kIdMenuInspection, L"Inspection") != NULL,
                                      ToolbarButton(menu, kIdMenuRoute, L"Route") != NULL,
                                      ToolbarButton(menu, kIdMenuGpsStatus, L"GPS status") != NULL };
        };
        const std::vector<bool> expected = { c.inspectionShown, c.routeShown, c.gpsShown };
        EXPECT_TRUE(WaitFor([&] { return ListRows(FindControl(menu, kListId)) == DemoEventCodes() && shown() == expected; }))
            << testing::PrintToString(shown()) << DescribeWindows(program.Pid());
        if (c.toggle != nullptr)
        {
            HWND toggle = OpenFromMenu(program, main, menu, kIdMenuGpsStatus, L"GPS status", kGpsToggleId);
            ASSERT_NE(nullptr, toggle);
            EXPECT_EQ(c.toggle, WindowText(toggle));
            PostCommand(GetParent(toggle), IDCANCEL);
            ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(menu) != FALSE || !program.IsRunning(); }));
        }
        ExitFromMenu(program, menu);
    }
}

// The device's back key on a workflow's first page: untouched it ends the workflow at once;
// with work in it, it asks first, and No keeps the page. Nothing is queued either way.
TEST_F(WorkflowProgramTest, BackOnAStartedWorkflowAsksBeforeDiscarding)
{
    CProgramProcess* program = nullptr;
    HWND main = NULL;
    HWND menu = StartAndLogOn(program, main);
    ASSERT_NE(nullptr, menu) << DescribeWindows(program->Pid());
    const struct
    {
        UINT command;
        const wchar_t* caption;
        int field;   // tapped open and given a number, as the user starts the work
        bool dialog; // the number is typed on a dialog, not on a page
        const wchar_t* question;
    } workflows[] = {
        { kIdMenuInspection, L"Inspection", kInspectionRouteFieldId, false, L"Do you want to discard the inspection?" },
        { kIdMenuRoute, L"Route", kDriverFieldId, true, L"Do you want to discard the route?" },
    };
    for (const auto& w : workflows)
    {
        SCOPED_TRACE(Narrow(w.caption));
        for (bool started : { false, true })
        {
            HWND field = OpenFromMenu(*program, main, menu, w.command, w.caption, w.field);
            ASSERT_NE(nullptr, field);
            HWND page = GetParent(field);
            if (started)
            {
                TapButton(field);
                HWND dialog = NULL;
                HWND keypad = w.dialog ? WaitKeypadDialog(*program, dialog) : WaitKeypadPage(*program, main, page);
                ASSERT_NE(nullptr, keypad);
                ASSERT_NO_FATAL_FAILURE(TapKeys(keypad, { L"4", L"2", L"OK" }));
                ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(page) && WindowText(field) == L"42"; }))
                    << Narrow(WindowText(field)) << DescribeWindows(program->Pid());
                PostCommand(page, IDCANCEL);
                EXPECT_EQ(w.question, AnswerBox(*program, IDCANCEL));
                ASSERT_TRUE(IsWindowVisible(page)) << "No left the page";
                EXPECT_EQ(nullptr, FindMainMenu(main));
                PostCommand(page, IDCANCEL);
                EXPECT_EQ(w.question, AnswerBox(*program, IDOK));
            }
            else
            {
                PostCommand(page, IDCANCEL);
            }
            menu = WaitMenuBack(*program, main);
            ASSERT_NE(nullptr, menu);
            EXPECT_EQ(L"", program->OpenMessageBoxText()) << "an untouched workflow asked";
            EXPECT_TRUE(QueueFiles().empty());
        }
    }
    EXPECT_EQ("err no document", m_server.Command("document?"));
    ExitFromMenu(*program, menu);
}

TEST_F(WorkflowProgramTest, GpsStatusFollowsAScriptedTrackAndSwitchesTracking)
{
    // The receiver of the GPS driver layer plays this track one record per step.
    std::wstring track = m_folder / L"track.txt";
    ASSERT_TRUE(WriteFileBytes(track, "pos lat=59.9 lon=10.7 used=2 view=4\n"
                                      "pos lat=-33.45 lon=-70.66 used=3 view=5\n"
                                      "pos lat=59.91 lon=10.75 used=7 view=9\n"));
    wchar_t stepName[64];
    swprintf(stepName, 64, L"TarvelProgramGpsStep-%lu", GetCurrentProcessId());
    m_step = CreateEventW(NULL, FALSE, FALSE, stepName);
    ASSERT_NE(nullptr, m_step);
    std::wstring stepValue = stepName;
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, DeviceKey().c_str(), L"GpsTrack", REG_SZ, track.c_str(),
                                             (DWORD)((track.size() + 1) * sizeof(wchar_t))));
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, DeviceKey().c_str(), L"GpsStepEvent", REG_SZ,
                                             stepValue.c_str(), (DWORD)((stepValue.size() + 1) * sizeof(wchar_t))));

    CProgramProcess* program = nullptr;
    HWND main = NULL;
    HWND menu = StartAndLogOn(program, main);
    ASSERT_NE(nullptr, menu) << DescribeWindows(program->Pid());
    HWND toggle = OpenFromMenu(*program, main, menu, kIdMenuGpsStatus, L"GPS status", kGpsToggleId);
    ASSERT_NE(nullptr, toggle);
    HWND page = GetParent(toggle);
    // The rows' values and captions: text fields of the page, the values made first.
    auto fields = [&] {
        std::vector<std::wstring> texts;
        for (HWND child = GetWindow(page, GW_CHILD); child != NULL; child = GetWindow(child, GW_HWNDNEXT))
            if (WindowClass(child) == L"VKOTEXT" && IsWindowVisible(child))
                texts.push_back(WindowText(child));
        return texts;
    };
    auto rows = [&] {
        std::vector<std::wstring> texts = fields();
        texts.resize(std::min<size_t>(texts.size(), 4));
        return texts;
    };
    std::vector<std::wstring> captions = fields();
    captions.erase(captions.begin(), captions.begin() + std::min<size_t>(captions.size(), 4));
    EXPECT_EQ((std::vector<std::wstring>{ L"Signal quality:", L"Latitude:", L"Longitude:", L"Position age:" }), captions);
    time_t seen = time(NULL);
    // The page reads the tracker at its tick; a tick now instead of in up to 10 seconds.
    auto rowsAtTick = [&](const std::vector<std::wstring>& expected) {
        bool shown = WaitFor([&] {
            PostMessageW(page, WM_TIMER, kGpsTimerId, 0);
            return rows() == expected;
        });
        seen = time(NULL);
        return shown;
    };
    // The receiver's next record, once its player has taken the step (the event is
    // auto-reset: one found still set is taken back and set again). The program takes at
    // most one position a second of its clock: the step waits for the clock to pass the
    // second in which the last one was seen.
    auto step = [&] {
        if (!WaitFor([&] { return time(NULL) > seen; }))
            return false;
        SetEvent(m_step);
        return WaitFor([&] {
            if (WaitForSingleObject(m_step, 0) != WAIT_OBJECT_0)
                return true;
            SetEvent(m_step);
            return false;
        });
    };
    const std::vector<std::wstring> nothing = { L"No signal", L"Not available", L"Not available", L"Not available" };
    // Tracking is off in this GPS mode until the user switches it on.
    EXPECT_EQ(L"Enable GPS", WindowText(toggle));
    EXPECT_TRUE(rowsAtTick(nothing)) << testing::PrintToString(rows()) << DescribeWindows(program->Pid());
    Photograph(*program, L"gps-off");

    TapButton(toggle);
    EXPECT_TRUE(WaitFor([&] { return WindowText(toggle) == L"Disable GPS"; })) << Narrow(WindowText(toggle));
    seen = time(NULL);
    const std::vector<std::vector<std::wstring>> track_rows = {
        { L"Poor (2)", L"N59.900000", L"E10.700000", L"0 min" },
        { L"Good (3)", L"S33.450000", L"W70.660000", L"0 min" },
        { L"Good (7)", L"N59.910000", L"E10.750000", L"0 min" },
    };
    for (size_t i = 0; i < track_rows.size(); i++)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(step()) << "the receiver took no step";
        EXPECT_TRUE(rowsAtTick(track_rows[i])) << testing::PrintToString(rows());
        if (i == 1)
            Photograph(*program, L"gps-south-west");
    }
    Photograph(*program, L"gps-fix");

    // Off: the position goes with the tracker. On again: the track plays from its start.
    TapButton(toggle);
    EXPECT_TRUE(WaitFor([&] { return WindowText(toggle) == L"Enable GPS"; })) << Narrow(WindowText(toggle));
    seen = time(NULL);
    EXPECT_TRUE(rowsAtTick(nothing)) << testing::PrintToString(rows());
    TapButton(toggle);
    EXPECT_TRUE(WaitFor([&] { return WindowText(toggle) == L"Disable GPS"; })) << Narrow(WindowText(toggle));
    seen = time(NULL);
    ASSERT_TRUE(step()) << "the receiver took no step";
    EXPECT_TRUE(rowsAtTick(track_rows[0])) << testing::PrintToString(rows());

    PostCommand(page, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(menu) != FALSE || !program->IsRunning(); }));
    ExitFromMenu(*program, menu);
}

} // namespace
