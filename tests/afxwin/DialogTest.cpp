// Dialogs from in-memory templates: the modal loop, nesting, owners, placement, keys and
// modeless dialogs that delete themselves.
#include "AfxWinTestSupport.h"

#include <string>

namespace
{

// Without WS_VISIBLE, so a dialog made from it appears only when the modal loop shows it.
const DWORD kModalStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Ends itself from the first tick of a timer at which it is shown (the modal loop shows it once
// the loop goes idle, and on a busy machine a tick may come first); what it saw then is kept
// for the test.
class CTimedDialog : public CDialog
{
public:
    CTimedDialog(const DialogTemplate& tmpl, CWnd* pParent, int result) : m_result(result)
    {
        // Passes on the template's address; the tests keep the template alive until DoModal has
        // returned.
        InitModalIndirect(tmpl.Get(), pParent);
    }

    std::function<void(CTimedDialog*)> onTimer;
    BOOL visibleAtTimer = FALSE;
    HWND ownerAtTimer = NULL;

    virtual BOOL OnInitDialog()
    {
        CDialog::OnInitDialog();
        SetTimer(1, 30, NULL);
        return TRUE;
    }
    afx_msg void OnTimer(UINT_PTR nIDEvent)
    {
        // Ticks that find the dialog hidden are skipped, up to 499 of them. The 500th, after some
        // 15 seconds at 30 ms each, goes on regardless, so a dialog that is never shown ends with
        // visibleAtTimer FALSE and fails the test instead of hanging it.
        if (!IsWindowVisible() && ++m_hiddenTicks < kMaxHiddenTicks)
            return;
        // Stopped before the callback, which may run a nested modal loop. Further ticks handled in
        // that loop would enter OnTimer again.
        KillTimer(nIDEvent);
        // Taken while the window exists; after DoModal there is no window left to ask.
        visibleAtTimer = IsWindowVisible();
        ownerAtTimer = ::GetWindow(m_hWnd, GW_OWNER);
        if (onTimer)
            onTimer(this);
        EndDialog(m_result);
    }
    DECLARE_MESSAGE_MAP()

private:
    static const int kMaxHiddenTicks = 500;
    int m_result;
    int m_hiddenTicks = 0;
};

BEGIN_MESSAGE_MAP(CTimedDialog, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(Dialog, ModalEndedByTimerDisablesItsOwnerWhileItRuns)
{
    CWnd& desk = *TestDesk();
    CMainWndScope mainScope(&desk);

    DialogTemplate tmpl(kModalStyle, 100, 60);
    // No parent is given, so the owner has to come from the application's main window, which
    // mainScope has set to the desk.
    CTimedDialog dlg(tmpl, NULL, 42);
    BOOL ownerEnabledDuring = TRUE;
    // Asked from inside the loop, because the desk is enabled again by the time DoModal returns.
    dlg.onTimer = [&](CTimedDialog*) { ownerEnabledDuring = desk.IsWindowEnabled(); };

    EXPECT_EQ(42, dlg.DoModal());
    EXPECT_TRUE(dlg.visibleAtTimer);            // shown once the loop went idle, not at the end
    EXPECT_TRUE(dlg.ownerAtTimer == desk.m_hWnd);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(desk.IsWindowEnabled());
    EXPECT_TRUE(dlg.m_hWnd == NULL);
}

// Ends in one of two ways: from a message posted during initialization, which the modal loop
// delivers later, or directly in OnInitDialog, before the loop has handled anything.
class CPostedEndDialog : public CDialog
{
public:
    BOOL endInInit = FALSE;
    virtual BOOL OnInitDialog()
    {
        if (endInInit)
            EndDialog(5);
        else
            PostMessage(WM_USER + 5, 7);
        return TRUE;
    }
    afx_msg LRESULT OnEnd(WPARAM wParam, LPARAM)
    {
        // The message carries the dialog's result, so the 7 posted above is what DoModal returns.
        EndDialog((int)wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPostedEndDialog, CDialog)
    ON_MESSAGE(WM_USER + 5, &CPostedEndDialog::OnEnd)
END_MESSAGE_MAP()

TEST(Dialog, ModalEndedByPostedMessageOrDuringInit)
{
    CWnd& desk = *TestDesk();
    DialogTemplate tmpl(kModalStyle, 80, 40);

    CPostedEndDialog posted;
    posted.InitModalIndirect(tmpl.Get(), &desk);
    EXPECT_EQ(7, posted.DoModal());

    CPostedEndDialog early;
    early.endInInit = TRUE;
    early.InitModalIndirect(tmpl.Get(), &desk);
    // The end is asked for while the dialog is still being set up. DoModal has to keep the 5 and
    // return it without waiting for another message.
    EXPECT_EQ(5, early.DoModal());
    EXPECT_TRUE(desk.IsWindowEnabled());
}

TEST(Dialog, NestedModalsDisableAndReenableTheirOwners)
{
    CWnd& desk = *TestDesk();
    CMainWndScope mainScope(&desk);
    DialogTemplate tmpl(kModalStyle, 100, 60);

    // These start out as the opposite of what is expected, so the test fails if the inner callback
    // does not run.
    struct Seen { BOOL mainEnabled, outerEnabled; HWND innerOwner; } inInner = { TRUE, TRUE, NULL };
    BOOL outerEnabledAfterInner = FALSE, mainEnabledAfterInner = TRUE;
    INT_PTR innerResult = 0;
    HWND hOuter = NULL;

    CTimedDialog outer(tmpl, NULL, 1);
    outer.onTimer = [&](CTimedDialog* pOuter) {
        // No parent given: the owner is the main window's last active pop-up, the outer dialog.
        hOuter = pOuter->m_hWnd;
        // Made and run inside the outer dialog's timer callback. Its DoModal returns here before
        // the outer dialog goes on to end itself with 1.
        CTimedDialog inner(tmpl, NULL, 2);
        inner.onTimer = [&](CTimedDialog* pInner) {
            inInner.mainEnabled = desk.IsWindowEnabled();
            inInner.outerEnabled = pOuter->IsWindowEnabled();
            inInner.innerOwner = ::GetWindow(pInner->m_hWnd, GW_OWNER);
        };
        innerResult = inner.DoModal();
        // Asked right after the inner dialog has gone but while the outer one still runs: the
        // outer must be usable again and the desk must not.
        outerEnabledAfterInner = pOuter->IsWindowEnabled();
        mainEnabledAfterInner = desk.IsWindowEnabled();
    };

    EXPECT_EQ(1, outer.DoModal());
    EXPECT_EQ(2, innerResult);
    EXPECT_TRUE(inInner.innerOwner == hOuter);
    EXPECT_FALSE(inInner.mainEnabled);
    EXPECT_FALSE(inInner.outerEnabled);
    EXPECT_TRUE(outerEnabledAfterInner);
    EXPECT_FALSE(mainEnabledAfterInner);   // still under the outer dialog
    EXPECT_TRUE(desk.IsWindowEnabled());
}

// Enter in an edit field reaches the dialog through the PreTranslateMessage walk.
class CEnterDialog : public CDialog
{
public:
    CEdit edit;
    virtual BOOL OnInitDialog()
    {
        edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, CRect(5, 5, 80, 25), this, 1001);
        edit.SetFocus();
        // Posted rather than sent, because a sent message goes straight to the window procedure
        // and skips PreTranslateMessage.
        edit.PostMessage(WM_KEYDOWN, VK_RETURN, 1);
        SetTimer(9, 3000, NULL);   // fails the test rather than hanging it
        // FALSE tells the dialog manager that the focus has been set here and must not be moved to
        // the first control.
        return FALSE;
    }
    // Cannot be mistaken for IDOK, so a lost Enter key shows up as a wrong result after three
    // seconds.
    afx_msg void OnTimer(UINT_PTR) { EndDialog(-5); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEnterDialog, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(Dialog, EnterInAFieldEndsTheDialogWithOk)
{
    CWnd& desk = *TestDesk();
    CMainWndScope mainScope(&desk);
    DialogTemplate tmpl(kModalStyle, 100, 60);
    CEnterDialog dlg;
    dlg.InitModalIndirect(tmpl.Get(), &desk);
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(dlg.edit.m_hWnd == NULL);   // went with the dialog
}

TEST(Dialog, ModalThatCannotBeMadeReturnsMinusOneAndFreesTheOwner)
{
    CWnd& desk = *TestDesk();

    CDialog none;
    // With no template at all there is nothing to create, and DoModal must report that through its
    // result.
    none.InitModalIndirect((LPCDLGTEMPLATE)NULL, &desk);
    EXPECT_EQ(-1, none.DoModal());

    // A template naming a window class that does not exist.
    struct
    {
        DLGTEMPLATE dlg;
        WORD menu;
        // Follows the menu word directly, as the template format wants it. The eleven letters and
        // their terminator fill the array, and the zeroed words around it mean no menu and an
        // empty title.
        WCHAR cls[12];
        WORD title;
    } bad;
    ZeroMemory(&bad, sizeof(bad));
    bad.dlg.style = kModalStyle;
    bad.dlg.cx = 50;
    bad.dlg.cy = 50;
    lstrcpyW(bad.cls, L"NoSuchClass");
    CDialog broken;
    broken.InitModalIndirect(&bad.dlg, &desk);
    EXPECT_EQ(-1, broken.DoModal());
    // The owner must be left usable although there was no dialog whose end could enable it again.
    EXPECT_TRUE(desk.IsWindowEnabled());
    EXPECT_TRUE(broken.m_hWnd == NULL);
}

// Lets a test choose between the inherited default position and a fixed rectangle that is easy to
// recognize.
class CPlacedDialog : public CDialog
{
public:
    BOOL custom = FALSE;
    virtual BOOL GetDefaultPosition(CRect& rect)
    {
        if (!custom)
            return CDialog::GetDefaultPosition(rect);
        rect.SetRect(5, 26, 205, 226);
        return TRUE;
    }
};

TEST(Dialog, TemplateWithoutSizeTakesTheDefaultPosition)
{
    // A width and height of zero are what make the dialog ask GetDefaultPosition.
    DialogTemplate empty(WS_POPUP, 0, 0);
    CRect work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);

    CPlacedDialog byDefault;
    ASSERT_TRUE(byDefault.CreateIndirect(empty.Get(), NULL));
    CRect rc;
    byDefault.GetWindowRect(&rc);
    // The inherited default fills the whole work area.
    EXPECT_EQ(work, rc);
    byDefault.DestroyWindow();

    CPlacedDialog placed;
    placed.custom = TRUE;
    ASSERT_TRUE(placed.CreateIndirect(empty.Get(), NULL));
    placed.GetWindowRect(&rc);
    EXPECT_EQ(CRect(5, 26, 205, 226), rc);
    placed.DestroyWindow();

    // A template with a size keeps it.
    DialogTemplate sized(WS_POPUP, 40, 40);
    CPlacedDialog kept;
    // The custom rectangle is on offer here too, so the check below would notice if it were used
    // despite the template's size.
    kept.custom = TRUE;
    ASSERT_TRUE(kept.CreateIndirect(sized.Get(), NULL));
    kept.GetWindowRect(&rc);
    // The template's size is in dialog units, which depend on the font, so no exact size in pixels
    // is expected.
    EXPECT_NE(CRect(5, 26, 205, 226), rc);
    EXPECT_GT(rc.Width(), 0);
    kept.DestroyWindow();
}

class CSelfDeletingDialog : public CDialog
{
public:
    // Static, because they are read after the object has deleted itself.
    static int sInits;
    static int sDeleted;
    virtual ~CSelfDeletingDialog() { sDeleted++; }
    virtual BOOL OnInitDialog() { sInits++; return TRUE; }
    // The object frees itself once its window is gone, so it has to be made with new. The base
    // class gets its turn first, as nothing may touch the object after the delete.
    virtual void PostNcDestroy() { CDialog::PostNcDestroy(); delete this; }
};
int CSelfDeletingDialog::sInits = 0;
int CSelfDeletingDialog::sDeleted = 0;

TEST(Dialog, ModelessDialogDeletesItselfWhenItsWindowGoes)
{
    CWnd& desk = *TestDesk();
    DialogTemplate tmpl(WS_POPUP | WS_CAPTION, 60, 30);

    CSelfDeletingDialog::sInits = CSelfDeletingDialog::sDeleted = 0;
    CSelfDeletingDialog* pDlg = new CSelfDeletingDialog;
    ASSERT_TRUE(pDlg->CreateIndirect(tmpl.Get(), &desk));
    EXPECT_EQ(1, CSelfDeletingDialog::sInits);
    EXPECT_TRUE(::GetWindow(pDlg->m_hWnd, GW_OWNER) == desk.m_hWnd);
    // Copied first, since pDlg is no longer valid once the window has been destroyed.
    HWND hDlg = pDlg->m_hWnd;
    EXPECT_TRUE(::DestroyWindow(hDlg));
    EXPECT_EQ(1, CSelfDeletingDialog::sDeleted);
    // The handle must also have left the window map, which would otherwise lead to a deleted
    // object.
    EXPECT_TRUE(CWnd::FromHandlePermanent(hDlg) == NULL);
}

} // namespace
