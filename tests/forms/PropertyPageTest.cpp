// The property page as a derived page uses it: the window's notifications arrive as the
// page's callbacks and its two events, with real taps on the page's rows.
#include <gtest/gtest.h>
#include "FormsTestSupport.h"
#include "forms/VKOPropertyWnd.h"
#include "ui/PageTestSupport.h"
#include "ui/TextEntryDlg.h"
#include "sipapi.h"

using namespace formstest;

namespace
{

// Records every callback and answers as told.
class CRecordingPage : public CVKOPropertyWnd
{
public:
    explicit CRecordingPage(BOOL bReadOnly) : CVKOPropertyWnd(bReadOnly) {}

    // The answer is a veto: TRUE stops the edit, and then no after-edit callback follows.
    virtual BOOL OnBeforeEdit(CVKOProperty* p, UINT nCode) { return Log(L"before", p, nCode, vetoEdit); }
    virtual void OnAfterEdit(CVKOProperty* p, BOOL bChanged) { Log(L"after", p, bChanged, false); }
    virtual BOOL OnBeforeOpen(CVKOProperty* p, UINT nCode) { return Log(L"open", p, nCode, vetoOpen); }
    // Here TRUE means the value was changed. It comes back as the flag of OnAfterEdit and decides
    // whether the changed event fires.
    virtual BOOL OnCustomEdit(CVKOProperty* p, UINT nCode)
    {
        if (editCustom)
            p->SetValue(_T("edited"));
        return Log(L"custom", p, nCode, editCustom);
    }
    virtual BOOL OnAction(CVKOProperty* p, UINT nCode) { return Log(L"action", p, nCode, true); }

    std::vector<std::wstring> calls;
    bool vetoEdit = false;
    bool vetoOpen = false;
    bool editCustom = false;

private:
    // Builds entries such as "after Route 1": callback, caption, then the code or the changed flag
    // as a number. The property must not be NULL, as its caption is read.
    BOOL Log(const wchar_t* what, CVKOProperty* p, int n, bool answer)
    {
        calls.push_back(std::wstring(what) + L" " + (LPCTSTR)p->GetCaption() + L" " + std::to_wstring(n));
        return answer;
    }
};

// What the page's events delivered.
class CEventRecorder
{
public:
    void OnChanged(CVKOProperty* p) { changed.push_back(p); }
    void OnOpening(CVKOProperty* p) { opening.push_back(p); }
    std::vector<CVKOProperty*> changed;
    std::vector<CVKOProperty*> opening;
};

class PropertyPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Hides the on-screen keyboard, which could otherwise cover rows that the tests tap.
        SipShowIM(SIPF_OFF);
        ASSERT_TRUE(owner.CreateOwner());
        Pump();
    }
    // The page goes before the owner window it sits on, its own window before the object. The
    // checks are needed because this also runs when SetUp failed or a test made no page.
    void TearDown() override
    {
        if (page != NULL)
        {
            if (page->GetSafeHwnd() != NULL)
                page->DestroyWindow();
            delete page;
        }
        if (owner.GetSafeHwnd() != NULL)
            owner.DestroyWindow();
        Pump();
    }
    void MakePage(BOOL bReadOnly)
    {
        // Events are subscribed and the header is set before Create, so the page is complete when
        // its window appears. Deletion is left to TearDown.
        page = new CRecordingPage(bReadOnly);
        page->m_changedEvent.Subscribe(new CDelegate(&events, &CEventRecorder::OnChanged));
        page->m_openingEvent.Subscribe(new CDelegate(&events, &CEventRecorder::OnOpening));
        page->CreateHeader(L"Delivery");
        ASSERT_TRUE(page->Create(owner.GetClientArea(), &owner));
        page->ShowPage();
        Pump(100);
    }
    // The type is set before the property joins the page, so the row has its final type from the
    // start.
    CVKOProperty* Add(int type, LPCTSTR caption, LPCTSTR value)
    {
        CVKOProperty* p = new CVKOProperty(_T(""), caption, value);
        p->SetType(type);
        return page->AddProperty(p);
    }
    void TapThen(CVKOProperty* p, CModalScript& script)
    {
        CPropertyWnd& wnd = *page->GetPropertyWnd();
        int index = -1;
        for (int i = 0; i < wnd.GetRowCount(); i++)
            if (wnd.GetRow(i) == p)
                index = i;
        // Stops here when the property has no row, as TapRow would otherwise get -1.
        ASSERT_GE(index, 0);
        // Started before the tap, because the tap may open a modal dialog that the script has to
        // close. With an empty script the wait below still demands that no dialog is open, so an
        // unexpected one makes the test fail.
        script.Start();
        TapRow(wnd.GetList(), index);
        EXPECT_TRUE(PumpUntil([&] { return script.Done() && ActiveDialog() == NULL; }));
        EXPECT_FALSE(script.TimedOut());
        script.Stop();
        Pump();
    }
    pagetest::COwnerWnd owner;
    CRecordingPage* page = NULL;
    // Outlives the page, which TearDown deletes before the fixture's members go, so the delegates
    // do not point to a dead recorder.
    CEventRecorder events;
};

}

TEST_F(PropertyPageTest, ChangingEditsFireTheChangedEventAndOthersDoNot)
{
    MakePage(FALSE);
    CVKOProperty* text = Add(CVKOProperty::typeText, _T("Remark"), _T("a"));
    CVKOProperty* custom = Add(CVKOProperty::typeCustom, _T("Route"), _T("R1"));
    EXPECT_EQ(ScaleY(28), page->GetPropertyWnd()->GetList().GetRowHeight());
    if (OnDeviceScreen())
        SaveShot(L"property_page");

    // Cancelling the text editor still leads to the after-edit callback, with 0, but must not fire
    // the changed event.
    CModalScript cancel;
    cancel.Then([] { return ActiveDialogOf<CTextEntryDlg>() != NULL; },
                [] { ActiveDialogOf<CTextEntryDlg>()->PostMessage(WM_COMMAND, IDCANCEL, 0); });
    TapThen(text, cancel);
    EXPECT_TRUE(events.changed.empty());

    CModalScript none;
    TapThen(custom, none);   // the page does not edit it: unchanged
    page->editCustom = true;
    CModalScript none2;
    TapThen(custom, none2);
    // The two runs for Route differ in the last number alone: 0 while the page declines to edit, 1
    // once it has set the value. Only that last one produces an event.
    std::vector<std::wstring> expected = {
        L"before Remark 1041", L"after Remark 0",
        L"before Route 1041", L"custom Route 1043", L"after Route 0",
        L"before Route 1041", L"custom Route 1043", L"after Route 1",
    };
    EXPECT_EQ(expected, page->calls);
    ASSERT_EQ(1u, events.changed.size());
    EXPECT_EQ(custom, events.changed[0]);
    EXPECT_STREQ(L"edited", (LPCTSTR)custom->GetValue());
}

TEST_F(PropertyPageTest, AVetoedOpeningStillFiresTheOpeningEvent)
{
    MakePage(FALSE);
    page->vetoOpen = true;
    CVKOProperty* link = Add(CVKOProperty::typeLink, _T("Manual"), _T("\\nowhere.htm"));
    CModalScript none;
    TapThen(link, none);
    // An opening is reported by its own callback, with no before or after edit around it, and the
    // veto does not hold back the event.
    std::vector<std::wstring> expected = { L"open Manual 1044" };
    EXPECT_EQ(expected, page->calls);
    ASSERT_EQ(1u, events.opening.size());
    EXPECT_EQ(link, events.opening[0]);

    page->vetoEdit = true;
    CVKOProperty* text = Add(CVKOProperty::typeText, _T("Remark"), _T("a"));
    CModalScript none2;
    TapThen(text, none2);   // vetoed: no editor, no after-edit
    // The before entry is still the last one, which shows that nothing was called after the veto.
    EXPECT_EQ(L"before Remark 1041", page->calls.back());
}

TEST_F(PropertyPageTest, AReadOnlyPageHasShortRowsAndNullPropertiesAreIgnored)
{
    MakePage(TRUE);
    EXPECT_TRUE(page->IsReadOnly());
    EXPECT_EQ(ScaleY(22), page->GetPropertyWnd()->GetList().GetRowHeight());
    // NULL comes straight back and adds no row; the row count of 1 further down is the property
    // added next.
    EXPECT_EQ(NULL, page->AddProperty(NULL));
    CVKOProperty* made = page->AddNewProperty(_T("Town"), _T("Oslo"));
    EXPECT_EQ(CVKOProperty::typeText, made->GetType());
    EXPECT_TRUE(made->GetId().IsEmpty());
    EXPECT_EQ(1, page->GetPropertyWnd()->GetRowCount());
    CPtrArray more;
    CVKOProperty* a = new CVKOProperty(_T("a"), _T("A"), _T("1"));
    CVKOProperty* b = new CVKOProperty(_T("b"), _T("B"), _T("2"));
    more.Add(a);
    more.Add(b);
    // The array holds plain pointers that the page takes over as rows: one already there plus
    // these two makes 3.
    page->AddProperties(more);
    EXPECT_EQ(b, page->FindProperty(_T("b")));
    EXPECT_EQ(3, page->GetPropertyWnd()->GetRowCount());
    // A short text in a read-only page opens nothing and no after-edit follows.
    CModalScript none;
    TapThen(made, none);
    std::vector<std::wstring> expected = { L"before Town 1041" };
    EXPECT_EQ(expected, page->calls);
    if (OnDeviceScreen())
        SaveShot(L"property_page_readonly");
    page->RemoveAllProperties();
    EXPECT_EQ(0, page->GetPropertyWnd()->GetRowCount());
}
