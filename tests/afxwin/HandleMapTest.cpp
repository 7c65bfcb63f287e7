// The handle maps: permanent entries live exactly as long as their windows, temporary
// wrappers go at idle time, and nothing is left behind by many create/destroy cycles.
#include "AfxWinTestSupport.h"

namespace
{

// Must be created with new, because the object deletes itself once its window is gone.
class CSelfDeletingWnd : public CWnd
{
public:
    // Static, so that it can still be read after the object has been deleted. The test sets it
    // back to 0 first.
    static int sDeleted;
    virtual ~CSelfDeletingWnd() { sDeleted++; }
    // Nothing may touch the object after this call, and whoever called DestroyWindow must drop the
    // pointer too.
    virtual void PostNcDestroy() { delete this; }
};
int CSelfDeletingWnd::sDeleted = 0;

// A page-like window with the controls the system's pages carry.
class CPageWnd : public CWnd
{
public:
    // The controls are members, so deleting a page that still has its window destroys them before
    // the CWnd base class runs its destructor.
    CEdit edit;
    CButton button;
    CComboBox combo;
    CListCtrl list;
    CProgressCtrl progress;
    CStatic label;
    CFont font;

    // The page's own window comes first because the controls need it as their parent. The result
    // is FALSE if that window or one of the controls could not be created.
    BOOL Build(CWnd* pParent)
    {
        if (!Create(AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS), L"", WS_CHILD | WS_VISIBLE,
                    CRect(0, 0, 200, 200), pParent, 0))
            return FALSE;
        font.CreatePointFont(90, L"Tahoma");
        // The chain stops at the first control that fails, and the later ones are then not
        // created.
        BOOL ok = edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 100, 20), this, 1) &&
                  button.Create(L"ok", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 30, 60, 50), this, 2) &&
                  combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 60, 100, 160), this, 3) &&
                  list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, CRect(0, 90, 200, 150), this, 4) &&
                  progress.Create(WS_CHILD | WS_VISIBLE, CRect(0, 160, 200, 175), this, 5) &&
                  label.Create(L"label", WS_CHILD | WS_VISIBLE, CRect(0, 180, 100, 195), this);
        // The edit control borrows the font handle; the page's font member owns the object.
        edit.SetFont(&font);
        combo.AddString(L"a");
        list.InsertColumn(0, L"", LVCFMT_LEFT, 150);
        // With LVS_OWNERDATA the list stores no items, so this sets no more than the number of
        // rows it believes it has.
        list.SetItemCountEx(3);
        return ok;
    }
};

TEST(HandleMap, PermanentEntriesFollowTheirWindows)
{
    TestDesk();
    // Counts are compared with this starting value, so windows that already exist do not matter.
    int before = AfxGetPermanentWindowCount();
    CTestFrame frame;
    ASSERT_TRUE(frame.CreateFrame());
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &frame, 7));
    EXPECT_TRUE(CWnd::FromHandlePermanent(edit.m_hWnd) == &edit);
    EXPECT_TRUE(frame.GetDlgItem(7) == &edit);
    EXPECT_TRUE(edit.GetParent() == &frame);
    // The two new entries are the frame and the edit control.
    EXPECT_EQ(before + 2, AfxGetPermanentWindowCount());

    // The control kept its own behaviour under the framework's procedure.
    edit.SetWindowText(L"hello");
    // From 0 to -1 selects the whole text, which for "hello" reads back as 0 and 5.
    edit.SetSel(0, -1);
    int nStart = -1, nEnd = -1;
    edit.GetSel(nStart, nEnd);
    EXPECT_EQ(0, nStart);
    EXPECT_EQ(5, nEnd);

    HWND hEdit = edit.m_hWnd;
    // The frame alone is destroyed here. Windows destroys its child along with it, and the edit
    // object has to learn of that and let go of its handle.
    frame.DestroyWindow();
    EXPECT_TRUE(CWnd::FromHandlePermanent(hEdit) == NULL);
    EXPECT_TRUE(edit.m_hWnd == NULL);
    EXPECT_EQ(before, AfxGetPermanentWindowCount());
}

TEST(HandleMap, ObjectThatOutlivesNothingDestroysItsWindow)
{
    // Kept outside the inner scope, so that the handle value can be checked after its wrapper has
    // been destroyed.
    HWND hWnd = NULL;
    {
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, NULL, L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
        hWnd = wnd.m_hWnd;
    }
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_TRUE(CWnd::FromHandlePermanent(hWnd) == NULL);
}

TEST(HandleMap, WindowDeletedInPostNcDestroy)
{
    CSelfDeletingWnd::sDeleted = 0;
    CSelfDeletingWnd* pWnd = new CSelfDeletingWnd;
    ASSERT_TRUE(pWnd->CreateEx(0, NULL, L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    HWND hWnd = pWnd->m_hWnd;
    EXPECT_TRUE(pWnd->DestroyWindow());
    // The object was deleted once, inside DestroyWindow. A delete in the test would be a second
    // one.
    EXPECT_EQ(1, CSelfDeletingWnd::sDeleted);
    EXPECT_TRUE(CWnd::FromHandlePermanent(hWnd) == NULL);
}

TEST(HandleMap, ForeignWindowsGetTemporaryWrappersFreedAtIdle)
{
    // Created with the plain Win32 call, so the framework has no object for this window until it
    // is asked for one.
    HWND hRaw = ::CreateWindowExW(0, L"STATIC", L"raw", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(hRaw != NULL);
    CWnd* pTemp = CWnd::FromHandle(hRaw);
    ASSERT_TRUE(pTemp != NULL);
    EXPECT_TRUE(pTemp->m_hWnd == hRaw);
    // Asking again before idle time gives the same wrapper, not a new one.
    EXPECT_TRUE(CWnd::FromHandle(hRaw) == pTemp);
    EXPECT_TRUE(CWnd::FromHandlePermanent(hRaw) == NULL);

    // Idle time frees the wrapper but leaves the window alone.
    AfxGetApp()->OnIdle(0);
    // This pass is the one that counts: further down, OnIdle(1) alone brings the number of
    // temporary wrappers to zero. pTemp must not be used after it.
    AfxGetApp()->OnIdle(1);
    EXPECT_TRUE(::IsWindow(hRaw));
    EXPECT_TRUE(CWnd::FromHandle(hRaw)->m_hWnd == hRaw);
    ::DestroyWindow(hRaw);
    // The check above made another wrapper, which is dropped now that its window is gone.
    CWnd::DeleteTempMap();
}

TEST(HandleMap, SubclassAndUnsubclassRestoreTheControl)
{
    HWND hRaw = ::CreateWindowExW(0, L"EDIT", L"abc", WS_POPUP, 0, 0, 50, 20, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(hRaw != NULL);
    // Read before subclassing, so that there is something to compare with once the control has
    // been released.
    WNDPROC original = (WNDPROC)GetWindowLongPtrW(hRaw, GWLP_WNDPROC);
    CEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(hRaw));
    EXPECT_TRUE(CWnd::FromHandlePermanent(hRaw) == &edit);
    EXPECT_EQ(3, edit.GetWindowTextLength());
    // Unsubclassing gives the handle back with the window still alive, so the test has to destroy
    // it itself.
    EXPECT_TRUE(edit.UnsubclassWindow() == hRaw);
    EXPECT_TRUE((WNDPROC)GetWindowLongPtrW(hRaw, GWLP_WNDPROC) == original);
    EXPECT_TRUE(CWnd::FromHandlePermanent(hRaw) == NULL);
    ::DestroyWindow(hRaw);
}

// Shared by both counters below; lParam points to the caller's int. Returning TRUE keeps the
// enumeration going.
BOOL CALLBACK CountWindow(HWND, LPARAM lParam)
{
    (*(int*)lParam)++;
    return TRUE;
}

// Covers the top-level windows of the calling thread, so windows of other threads do not disturb
// the count.
int CountThreadWindows()
{
    int n = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, (LPARAM)&n);
    return n;
}

// EnumChildWindows goes down through all levels, so a control's own inner windows are counted as
// well.
int CountChildWindows(HWND hWnd)
{
    int n = 0;
    EnumChildWindows(hWnd, CountWindow, (LPARAM)&n);
    return n;
}

TEST(HandleMap, HundredPagesCreatedAndDestroyedLeaveNothingBehind)
{
    CTestFrame frame;
    ASSERT_TRUE(frame.CreateFrame());
    PumpPending();

    // One cycle first: controls load their classes and caches once.
    {
        CPageWnd page;
        ASSERT_TRUE(page.Build(&frame));
        page.UpdateWindow();
        page.DestroyWindow();
    }
    AfxGetApp()->OnIdle(1);
    // The starting figures are taken after the trial page and an idle pass, so that one-time costs
    // are not mistaken for leaks.
    int objectsBefore = AfxGetPermanentObjectCount();
    int topLevelBefore = CountThreadWindows();
    DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // Raw handles are kept because the page objects are deleted inside the loop.
    std::vector<HGDIOBJ> fonts;
    std::vector<HWND> windows;

    // Even pages are destroyed explicitly and odd ones by their destructor, 50 each way.
    for (int i = 0; i < 100; i++)
    {
        CPageWnd* pPage = new CPageWnd;
        ASSERT_TRUE(pPage->Build(&frame));
        pPage->UpdateWindow();
        fonts.push_back(pPage->font.m_hObject);
        windows.push_back(pPage->list.m_hWnd);
        // Wrappers handed out while asking go at idle time.
        pPage->GetFocus();
        EXPECT_TRUE(pPage->GetDC() != NULL);
        pPage->ReleaseDC(CDC::FromHandle(pPage->GetDC()->m_hDC));
        pPage->list.GetImageList(LVSIL_SMALL);
        if (i % 2 == 0)
            pPage->DestroyWindow();
        delete pPage;   // the odd ones: the destructor takes the window
    }
    // Shows that there were temporary wrappers to free, without which the zero below would prove
    // nothing.
    EXPECT_GT(AfxGetTemporaryObjectCount(), 0);
    AfxGetApp()->OnIdle(1);
    PumpPending();

    EXPECT_EQ(0, AfxGetTemporaryObjectCount());
    EXPECT_EQ(objectsBefore, AfxGetPermanentObjectCount());
    EXPECT_EQ(topLevelBefore, CountThreadWindows());
    // The frame is still alive here, so a control left behind by a page would show up under it.
    EXPECT_EQ(0, CountChildWindows(frame.m_hWnd));
    for (size_t i = 0; i < fonts.size(); i++)
    {
        EXPECT_EQ(0u, (UINT)GetObjectType(fonts[i])) << i;
        EXPECT_FALSE(IsWindow(windows[i])) << i;
    }
    // Zero under Wine, which does not count; real figures on Windows.
    DWORD userAfter = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    DWORD gdiAfter = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // The margin of 5 is small beside 100 pages: one object lost per page would add 100, and one
    // lost on the odd pages alone would add 50.
    EXPECT_LE(userAfter, userBefore + 5) << "user objects " << userBefore << " -> " << userAfter;
    EXPECT_LE(gdiAfter, gdiBefore + 5) << "GDI objects " << gdiBefore << " -> " << gdiAfter;
}

TEST(Controls, WrappersDriveTheRealControls)
{
    CTestFrame frame;
    ASSERT_TRUE(frame.CreateFrame());
    CPageWnd page;
    ASSERT_TRUE(page.Build(&frame));

    page.progress.SetRange(0, 100);
    page.progress.SetStep(10);
    // SetPos and StepIt both return the position before the change: 0 when going to 45, then 45
    // when stepping by 10 to 55.
    EXPECT_EQ(0, page.progress.SetPos(45));
    EXPECT_EQ(45, page.progress.StepIt());
    EXPECT_EQ(55, page.progress.GetPos());
    int lo = -1, hi = -1;
    page.progress.GetRange(lo, hi);
    EXPECT_EQ(0, lo);
    EXPECT_EQ(100, hi);

    // Build has already added "a", so "b" gets index 1 and the count is 2.
    EXPECT_EQ(1, page.combo.AddString(L"b"));
    EXPECT_EQ(2, page.combo.GetCount());
    page.combo.SetCurSel(1);
    EXPECT_EQ(1, page.combo.GetCurSel());
    CString text;
    page.combo.GetLBText(1, text);
    EXPECT_STREQ(L"b", text);
    EXPECT_FALSE(page.combo.GetDroppedState());

    page.edit.SetLimitText(4);
    EXPECT_EQ(4u, page.edit.GetLimitText());
    page.edit.SetWindowText(L"abcd");
    WCHAR line[8];
    EXPECT_EQ(4, page.edit.GetLine(0, line, 8));
    EXPECT_STREQ(L"abcd", line);
    // Of the 3 characters in the buffer one goes to the terminator, which leaves room for "ab".
    EXPECT_EQ(2, page.edit.GetLine(0, line, 3));   // cut to the buffer, still terminated
    EXPECT_STREQ(L"ab", line);
    page.edit.SetReadOnly(TRUE);
    EXPECT_NE(0u, page.edit.GetStyle() & ES_READONLY);

    page.button.SetCheck(BST_CHECKED);
    // Handles are compared, not wrapper objects, because what matters is that both name the same
    // GDI font.
    EXPECT_TRUE(page.font.m_hObject == page.edit.GetFont()->m_hObject);
    page.label.SetWindowText(L"new label");
    page.label.GetWindowText(text);
    EXPECT_STREQ(L"new label", text);
}

// Every kind of wrapper follows one rule: a handle has one owner, and a refused handle is
// left as it was.
template<class TWrapper, class THandle>
void ExpectOneOwnerPerHandle(const char* pszKind, THandle h1, THandle h2, const std::function<bool(THandle)>& alive)
{
    // The same checks serve five kinds of handle, and the trace puts the kind into a failure
    // message.
    SCOPED_TRACE(pszKind);
    ASSERT_TRUE(h1 != NULL && h2 != NULL);
    int before = AfxGetPermanentObjectCount();
    {
        // The inner scope makes both destructors run before the last checks. Both wrappers are
        // empty by then and so must leave h1 alone.
        TWrapper a, b;
        EXPECT_FALSE(a.Attach(NULL));
        ASSERT_TRUE(a.Attach(h1));
        EXPECT_EQ(before + 1, AfxGetPermanentObjectCount());
        EXPECT_FALSE(a.Attach(h1)) << "attached twice";
        EXPECT_FALSE(a.Attach(h2)) << "a wrapper that holds a handle takes no second one";
        EXPECT_FALSE(b.Attach(h1)) << "a held handle takes no second wrapper";
        // A refused Attach must neither destroy the handle that was offered nor the one already
        // held.
        EXPECT_TRUE(alive(h1));
        EXPECT_TRUE(alive(h2));
        EXPECT_TRUE(a.Detach() == h1);
        EXPECT_TRUE(a.Detach() == NULL);
        EXPECT_TRUE(b.Attach(h1)) << "a handle let go of can be taken again";
        // Without this, b would still own h1 when the scope ends and would take it down.
        EXPECT_TRUE(b.Detach() == h1);
    }
    EXPECT_EQ(before, AfxGetPermanentObjectCount());
    EXPECT_TRUE(alive(h1));
}

TEST(HandleMap, AttachTakesOnlyAHandleThatNoOtherWrapperHolds)
{
    HWND w1 = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    HWND w2 = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    // The template arguments are spelled out because a lambda cannot be used to deduce the type
    // inside std::function.
    ExpectOneOwnerPerHandle<CWnd, HWND>("window", w1, w2, [](HWND h) { return ::IsWindow(h) != FALSE; });
    ::DestroyWindow(w1);
    ::DestroyWindow(w2);

    HDC d1 = ::CreateCompatibleDC(NULL);
    HDC d2 = ::CreateCompatibleDC(NULL);
    // The type check also shows that the handle still names a memory DC and not merely something
    // valid.
    ExpectOneOwnerPerHandle<CDC, HDC>("device context", d1, d2, [](HDC h) { return ::GetObjectType(h) == OBJ_MEMDC; });
    ::DeleteDC(d1);
    ::DeleteDC(d2);

    HGDIOBJ g1 = ::CreateSolidBrush(RGB(1, 2, 3));
    HGDIOBJ g2 = ::CreateSolidBrush(RGB(4, 5, 6));
    ExpectOneOwnerPerHandle<CBrush, HGDIOBJ>("GDI object", g1, g2, [](HGDIOBJ h) { return ::GetObjectType(h) == OBJ_BRUSH; });
    ::DeleteObject(g1);
    ::DeleteObject(g2);

    HMENU m1 = ::CreatePopupMenu();
    HMENU m2 = ::CreatePopupMenu();
    ExpectOneOwnerPerHandle<CMenu, HMENU>("menu", m1, m2, [](HMENU h) { return ::IsMenu(h) != FALSE; });
    ::DestroyMenu(m1);
    ::DestroyMenu(m2);

    // The 1s are the initial capacity and the growth step, not a number of images. A live list
    // therefore reports 0 images, which is how the check below recognises it.
    HIMAGELIST i1 = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    HIMAGELIST i2 = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    ExpectOneOwnerPerHandle<CImageList, HIMAGELIST>("image list", i1, i2,
                                                    [](HIMAGELIST h) { return ImageList_GetImageCount(h) == 0; });
    // The wrappers have let go of both lists, so it is left to the test to destroy them.
    ImageList_Destroy(i1);
    ImageList_Destroy(i2);
}

TEST(HandleMap, DestroyingTheMainWindowEndsTheMessageLoop)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, NULL, L"main", WS_POPUP, 0, 0, 50, 50, NULL, NULL));
    CWinApp* pApp = AfxGetApp();
    // The application object is shared with the other tests, so its main window is put back at the
    // end.
    CWnd* pOld = pApp->m_pMainWnd;
    pApp->m_pMainWnd = &frame;
    EXPECT_TRUE(AfxGetMainWnd() == &frame);
    frame.DestroyWindow();
    EXPECT_TRUE(pApp->m_pMainWnd == NULL);
    MSG msg;
    // PM_REMOVE matters here: a quit message left in the queue would end the message loop of a
    // later test.
    EXPECT_TRUE(PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    pApp->m_pMainWnd = pOld;
}

} // namespace
