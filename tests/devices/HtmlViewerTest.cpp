// The HTML viewer over the test build of the platform's HTML display library: the library
// loaded by its ordinal from the program's folder (or treated as absent), the document it is
// fed read back from the display window, a second document replacing the first, the Close
// button, the display's notifications passed up, and how it looks on both device screens.
#include "PictureTestSupport.h"
#include "devices/HtmlViewApi.h"
#include "devices/HtmlViewer.h"
#include "foundation/LibraryLoader.h"
#include "support/TempDir.h"
#include "ui/DialogTestSupport.h"
#include "ui/Dpi.h"
#include "vendor/htmlview/HtmlViewTestMessages.h"

using namespace dlgtest;
using uitest::CClientPixels;
using uitest::RectText;

namespace
{

const wchar_t kDocument[] =
    L"<html><body><h1>Delivery notes</h1><p>Leave the parcel at the back door.</p>"
    L"<ul><li>Ring twice</li><li>Mind the dog</li></ul><p>Tlf. 22 33 44 55 &amp; SMS</p></body></html>";

// The length is asked first and the buffer made one character larger, because WM_GETTEXT also
// writes a terminator. Resizing to the count it returns drops that terminator again, so the result
// compares equal to a plain literal. An empty window gives n = 0, a buffer of one character and an
// empty string.
std::wstring TextOf(HWND hwnd)
{
    int n = (int)SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(n + 1, L'\0');
    n = (int)SendMessageW(hwnd, WM_GETTEXT, text.size(), (LPARAM)&text[0]);
    text.resize(n);
    return text;
}

// The buffer starts empty, so a failed call gives an empty string. A class name longer than 63
// characters would come back cut.
std::wstring ClassOf(HWND hwnd)
{
    wchar_t name[64] = L"";
    GetClassNameW(hwnd, name, 64);
    return name;
}

// A top-level window that stands for the program's main window and keeps the notifications
// that reach it.
class CMainWnd : public pagetest::COwnerWnd
{
public:
    std::vector<UINT> notifications;

protected:
    // Keeps the code of each WM_NOTIFY and answers 0x55 without calling the base class. The number
    // only has to be recognisable: the notification test looks for it as the answer that travelled
    // back through the viewer.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NOTIFY)
        {
            notifications.push_back(((NMHDR*)lParam)->code);
            return 0x55;
        }
        return pagetest::COwnerWnd::WindowProc(message, wParam, lParam);
    }
};

// Each test starts with the "present" library selected and may switch with UseLibrary. Run drives
// the modal dialog, and TearDown checks that no reference to the library is left in the process.
class HtmlViewerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The soft input panel is put away first, so that each test begins with it down.
        SipShowIM(SIPF_OFF);
        UseLibrary("present");
    }
    void TearDown() override
    {
        // The release has to come before the module check: GetModuleHandleW finds the library as
        // long as one reference to it remains.
        ReleaseHtmlViewLibrary();
        CLibraryLoader::SetFolder(NULL);
        EXPECT_EQ(NULL, GetModuleHandleW(L"htmlview.dll")) << "the library is given back";
    }

    void UseLibrary(const char* scenario)
    {
        // The loaded library is kept between calls of GetHtmlViewLibrary, so it must be released
        // before the folder changes, or the previous scenario's module would stay in use. "none"
        // points the loader at the empty temporary folder; another name selects a folder beside
        // the program, for example "noinit" gives "html-noinit".
        ReleaseHtmlViewLibrary();
        if (strcmp(scenario, "none") == 0)
            CLibraryLoader::SetFolder(empty.Path().c_str());
        else
            CLibraryLoader::SetFolder((scantest::ProgramFolder() + L"html-" + std::wstring(scenario, scenario + strlen(scenario))).c_str());
    }

    // Runs the dialog; once it shows, look(dlg) and then Close (or the command given).
    INT_PTR Run(CHtmlViewerDlg& dlg, const std::function<void(CHtmlViewerDlg&)>& look, UINT command = IDCANCEL)
    {
        CModalScript script;
        script.Then([&] { return IsShown(dlg); }, [&] {
            // Messages still waiting are handled first, so that look sees the dialog after they
            // have taken effect.
            pagetest::Pump();
            look(dlg);
            // The command is posted, not sent, so this callback returns before the dialog ends.
            // With command 0 nothing is posted, and look itself has to bring the dialog to its
            // end.
            if (command != 0)
                dlg.PostMessage(WM_COMMAND, command, 0);
        });
        // The script has to be started before DoModal, which returns only when the dialog is
        // closed.
        script.Start();
        INT_PTR result = dlg.DoModal();
        EXPECT_FALSE(script.TimedOut());
        return result;
    }

    // Nothing is put in here, which makes it the folder where the library cannot be found.
    TempDir empty;
};

}

// Window state is copied into locals while the dialog is up, because the windows are destroyed by
// the time Run returns. Most checks can then follow after the dialog, on the copies.
TEST_F(HtmlViewerTest, TheDialogLoadsTheLibraryAndShowsTheText)
{
    CHtmlViewerDlg dlg(NULL);
    dlg.SetTitle(L"Notes");
    dlg.SetHtml(kDocument);
    dlg.SetShowClose(TRUE);
    HWND control = NULL, controlParent = NULL, viewerWnd = NULL, focus = NULL;
    std::wstring text, cls;
    LRESULT complete = 0, initInstance = 0;
    int id = 0, buttonId = 0;
    CRect viewer, controlRect, viewerClient, header, client, button;
    std::wstring buttonText;
    Run(dlg, [&](CHtmlViewerDlg& d) {
        EXPECT_TRUE(d.GetViewer().HasModule());
        control = d.GetViewer().GetControl();
        // A failure here leaves only the callback. Run still posts the Close command, so the
        // dialog ends and the later checks fail on their starting values.
        ASSERT_TRUE(control != NULL);
        cls = ClassOf(control);
        controlParent = ::GetParent(control);
        viewerWnd = d.GetViewer().m_hWnd;
        id = ::GetDlgCtrlID(control);
        text = TextOf(control);
        complete = SendMessageW(control, HTMLTEST_IS_COMPLETE, 0, 0);
        initInstance = SendMessageW(control, HTMLTEST_GET_INIT_INSTANCE, 0, 0);
        focus = ::GetFocus();
        d.GetClientRect(&client);
        header = pagetest::WindowRectIn(d.GetHeader(), &d);
        viewer = pagetest::WindowRectIn(&d.GetViewer(), &d);
        d.GetViewer().GetClientRect(&viewerClient);
        ::GetWindowRect(control, &controlRect);
        // Brings the screen rectangle into the viewer's client coordinates, where it can be
        // compared with the client rectangle that starts at 0,0.
        d.GetViewer().ScreenToClient(&controlRect);
        button = pagetest::WindowRectIn(&d.GetCloseButton(), &d);
        buttonId = d.GetCloseButton().GetDlgCtrlID();
        CString caption;
        d.GetCloseButton().GetWindowText(caption);
        buttonText = (LPCTSTR)caption;
        // A second document replaces the first.
        d.GetViewer().SetHtml(L"<p>Second</p>");
        // Equality with the whole text shows that the first document was dropped and not added to.
        EXPECT_EQ(L"<p>Second</p>", TextOf(control));
        EXPECT_EQ(1, SendMessageW(control, HTMLTEST_IS_COMPLETE, 0, 0));
    });
    EXPECT_EQ(HTMLVIEW_DISPLAY_CLASS, cls);
    EXPECT_EQ(viewerWnd, controlParent);
    EXPECT_EQ(CHtmlViewerWnd::ControlId, id);
    EXPECT_EQ(kDocument, text);
    EXPECT_EQ(1, complete) << "the document's end was marked";
    EXPECT_EQ((LRESULT)AfxGetInstanceHandle(), initInstance);
    EXPECT_EQ(control, focus);
    EXPECT_FALSE(::IsWindow(control)) << "gone with the dialog";
    // The viewer below the header across the dialog, the control filling it, the button below.
    EXPECT_EQ(header.bottom, viewer.top) << RectText(viewer);
    // The side edges may lie on or beyond the dialog's client area, hence the inequalities, but no
    // gap may remain on either side.
    EXPECT_LE(viewer.left, 0);
    EXPECT_GE(viewer.right, client.right);
    EXPECT_TRUE(viewerClient == controlRect) << RectText(controlRect);
    EXPECT_EQ(L"Close", buttonText);
    // The expected size is scaled like the layout, so the same numbers hold on screens of
    // different resolution.
    EXPECT_EQ(ScaleX(232), button.Width());
    EXPECT_EQ(ScaleY(40), button.Height());
    EXPECT_GE(button.top, viewer.bottom);
    EXPECT_EQ(IDCANCEL, buttonId);
}

TEST_F(HtmlViewerTest, TheCloseButtonEndsTheDialogAndWithoutItTheViewerReachesTheBottom)
{
    {
        CHtmlViewerDlg dlg(NULL);
        dlg.SetTitle(L"Notes");
        dlg.SetShowClose(TRUE);
        // Run gets command 0, so only the mouse click can close this dialog.
        INT_PTR result = Run(dlg, [&](CHtmlViewerDlg& d) {
            CRect rc;
            d.GetCloseButton().GetClientRect(&rc);
            // Mouse messages carry client coordinates, so the middle is half the width and height:
            // a button of 232 by 40 is hit at 116,20.
            LPARAM middle = MAKELPARAM(rc.Width() / 2, rc.Height() / 2);
            d.GetCloseButton().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, middle);
            d.GetCloseButton().SendMessage(WM_LBUTTONUP, 0, middle);
        }, 0);
        EXPECT_EQ(IDCANCEL, result);
    }
    // The second dialog never calls SetShowClose, so it also checks that the button is absent
    // unless asked for.
    CHtmlViewerDlg dlg(NULL);
    dlg.SetTitle(L"Notes");
    dlg.SetBackText(L"Close");
    std::wstring text;
    CRect client, viewer;
    CClientPixels pixels;
    // Starts as true, the opposite of what is expected, so the check fails if the callback never
    // ran.
    bool button = true;
    Run(dlg, [&](CHtmlViewerDlg& d) {
        button = d.GetCloseButton().GetSafeHwnd() != NULL;
        text = TextOf(d.GetViewer().GetControl());
        d.GetClientRect(&client);
        viewer = pagetest::WindowRectIn(&d.GetViewer(), &d);
        pixels.Print(d.GetViewer().GetControl());
    });
    EXPECT_FALSE(button);
    EXPECT_EQ(L"", text) << "an empty text is not fed";
    EXPECT_EQ(client.bottom, viewer.bottom) << RectText(viewer);
    // With no document the control must still paint itself: the area found for pure white has to
    // equal the whole picture, up to all four edges.
    EXPECT_TRUE(pixels.FindColor(RGB(255, 255, 255), 0, CRect(0, 0, pixels.Width(), pixels.Height()))
                == CRect(0, 0, pixels.Width(), pixels.Height()));
}

// Covers two ways of having no usable library: an empty folder, and a library that is found but
// lacks an entry point. Both must look the same to the dialog, which still opens and closes
// normally.
TEST_F(HtmlViewerTest, WithoutTheLibraryTheDialogShowsOnlyItsTitleAndButton)
{
    for (const char* scenario : { "none", "noinit" })
    {
        SCOPED_TRACE(scenario);
        UseLibrary(scenario);
        EXPECT_EQ(NULL, GetHtmlViewLibrary());
        CHtmlViewerDlg dlg(NULL);
        dlg.SetTitle(L"Notes");
        dlg.SetHtml(kDocument);
        dlg.SetShowClose(TRUE);
        // These values and the row count of -1 are all the opposite of, or different from, the
        // expected ones, so a callback that did not run cannot pass.
        bool viewer = true, button = false, header = false;
        int rows = -1;
        INT_PTR result = Run(dlg, [&](CHtmlViewerDlg& d) {
            viewer = d.GetViewer().GetSafeHwnd() != NULL || d.GetViewer().HasModule();
            button = d.GetCloseButton().GetSafeHwnd() != NULL && d.GetCloseButton().IsWindowVisible();
            header = d.GetHeader() != NULL && d.GetHeader()->GetSafeHwnd() != NULL;
            rows = d.GetLayout()->GetRowCount();
        });
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_FALSE(viewer);
        EXPECT_TRUE(button);
        EXPECT_TRUE(header);
        EXPECT_EQ(0, rows);
        EXPECT_EQ(NULL, GetModuleHandleW(L"htmlview.dll")) << "a library without the entry point is given back";
    }
}

TEST_F(HtmlViewerTest, AViewerGivenTheLibraryUsesItAndTheDisplaysNotificationsGoUp)
{
    HMODULE module = GetHtmlViewLibrary();
    ASSERT_TRUE(module != NULL);
    EXPECT_EQ(module, GetHtmlViewLibrary()) << "loaded once";
    CWinApp app(L"HtmlViewerTest");
    CMainWnd main;
    ASSERT_TRUE(main.CreateOwner());
    // The notifications are expected at the application's main window, so the recording window is
    // put in that place before the dialog opens.
    app.m_pMainWnd = &main;
    CHtmlViewerDlg dlg(module);
    dlg.SetTitle(L"Notes");
    dlg.SetHtml(L"<p>Hello</p>");
    HMODULE used = NULL;
    std::vector<UINT> during;
    LRESULT answer = 0;
    Run(dlg, [&](CHtmlViewerDlg& d) {
        // A window class remembers the module that registered it. Comparing that with the handle
        // passed to the constructor shows which library the control came from.
        used = (HMODULE)GetClassLongPtrW(d.GetViewer().GetControl(), GCLP_HMODULE);
        // Copied before the test sends a notification of its own, so the list holds just what
        // arrived while the document was loaded.
        during = main.notifications;
        // The display's answer comes back from the main window.
        NMHDR header = { d.GetViewer().GetControl(), CHtmlViewerWnd::ControlId, HTMLTEST_NOTIFY_COMPLETE };
        // The display's own notification gives its answer to the display. Sending one by hand lets
        // the test see the answer, which should be the 0x55 of CMainWnd::WindowProc.
        answer = ::SendMessageW(d.GetViewer().m_hWnd, WM_NOTIFY, header.idFrom, (LPARAM)&header);
    });
    // Cleared before the window is destroyed, so that the application does not keep a pointer to a
    // window that is gone.
    app.m_pMainWnd = NULL;
    main.DestroyWindow();
    EXPECT_EQ(module, used);
    EXPECT_TRUE(during == std::vector<UINT>{ HTMLTEST_NOTIFY_COMPLETE }) << "the end of the document, passed up";
    EXPECT_EQ(0x55, answer);
}

TEST_F(HtmlViewerTest, HowItLooksOnTheDeviceScreen)
{
    if (!OnDeviceScreen())
        GTEST_SKIP() << "only on a device screen";
    // Takes one picture with the Close button and one with the back text instead, each saved under
    // its own name.
    for (BOOL bClose : { TRUE, FALSE })
    {
        CHtmlViewerDlg dlg(NULL);
        dlg.SetTitle(L"Delivery notes");
        dlg.SetHtml(kDocument);
        dlg.SetShowClose(bClose);
        if (!bClose)
            dlg.SetBackText(L"Close");
        ScreenImage shot;
        Run(dlg, [&](CHtmlViewerDlg& d) { shot = SaveShotOf(bClose ? L"htmlviewer_close" : L"htmlviewer_back", d.m_hWnd); });
        // This checks only that a picture was taken; the appearance itself is not compared with
        // anything.
        EXPECT_GT(shot.width, 0);
    }
}
