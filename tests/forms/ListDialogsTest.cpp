// The selection list and the generic list with real dialogs: the search box only for lists
// longer than a screen, type-ahead filtering by prefix or substring with the letters users
// type without marks folded, over ten thousand items too, the single match chosen by Enter,
// taps, Cancel and the data-changed broadcast.
#include <gtest/gtest.h>
#include "FormsTestSupport.h"
#include "forms/GenericListDlg.h"
#include "forms/SelectListDlg.h"
#include "sipapi.h"

using namespace formstest;

namespace
{

// Items that own their texts.
class CItems
{
public:
    // Braces pick this constructor and parentheses with a number pick the one below, so CItems
    // items(10000) builds ten thousand generated entries.
    CItems(std::initializer_list<const wchar_t*> texts)
    {
        for (const wchar_t* t : texts)
            Add(t);
    }
    // Builds texts that can be counted in advance: every seventh entry, starting with 0, ends in
    // Østfold and the others in Bergen. Number 7007 is 7 * 1001, so it reads "Customer 07007
    // Østfold".
    explicit CItems(int count)
    {
        for (int i = 0; i < count; i++)
        {
            CString t;
            // The five padded digits make a full number typed as a substring match one entry for
            // any count up to 100000.
            t.Format(_T("Customer %05d %s"), i, i % 7 == 0 ? _T("Østfold") : _T("Bergen"));
            Add(t);
        }
    }
    // The array holds bare pointers, so the objects are deleted here, through a cast because
    // deleting a void* would run no destructor. The tests declare the items before the dialog that
    // uses them, so the dialog is destroyed first.
    ~CItems()
    {
        for (INT_PTR i = 0; i < array.GetSize(); i++)
            delete (CVKOListObject*)array[i];
    }
    void Add(LPCTSTR text) { array.Add(new CVKOListObject(text)); }
    CVKOListObject* At(int i) { return (CVKOListObject*)array[i]; }
    CPtrArray array;
};

// True while the on-screen keyboard is up. A failed query counts as not up.
bool SipUp()
{
    SIPINFO info;
    ZeroMemory(&info, sizeof(info));
    // SipGetInfo needs the structure size filled in before the call.
    info.cbSize = sizeof(info);
    return SipGetInfo(&info) && (info.fdwFlags & SIPF_ON) != 0;
}

// Joins the texts of the items left by the filter with "|", in list order, so that one comparison
// checks both content and order. No matches give an empty string.
std::wstring Shown(CSelectListDlg& d)
{
    std::wstring all;
    for (INT_PTR i = 0; i < d.GetShownItems().GetSize(); i++)
        all += std::wstring(i ? L"|" : L"") + (LPCTSTR)((CVKOObject*)d.GetShownItems()[i])->GetText();
    return all;
}

// Runs the dialog with the steps; the modal result.
int RunDialog(CVKODialog& dlg, CModalScript& script)
{
    // Started before DoModal, which does not return until the dialog closes; the steps have to run
    // while it is open.
    script.Start();
    int result = (int)dlg.DoModal();
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(script.TimedOut());
    return result;
}

// Call before DoModal. With contains true the typed text may match anywhere in an item, with false
// at its start.
void SetUpSearch(CSelectListDlg& dlg, CItems& items, bool contains)
{
    dlg.SetTitle(_T("Customer"));
    dlg.SetItems(items.array);
    dlg.SetCustomMatch(FALSE);
    dlg.SetContainsMatch(contains);
}

}

TEST(SelectListTest, AShortListHasNoSearchBoxAndATapChooses)
{
    CItems items{ L"Alpha", L"Bravo", L"Charlie" };
    CSelectListDlg dlg;
    SetUpSearch(dlg, items, true);
    // Starts as the opposite of the expected value, so the test also fails if the step that reads
    // it never runs.
    bool searchShown = true;
    std::wstring shown;
    CModalScript script;
    script.Then([&] { return IsShown(dlg); }, [&] {
        Pump();
        searchShown = IsShown(dlg.GetSearchBox());
        // None of the three names has an x, so a filter that reacted to it would empty the list
        // and the check of the shown texts would fail.
        dlg.GetList().PostMessage(WM_CHAR, L'x', 1);   // typing does nothing
    });
    script.Then([&] {
        Pump();
        shown = Shown(dlg);
        if (OnDeviceScreen())
            SaveShot(L"select_list_short");
        TapRow(dlg.GetList(), 1);
    });
    EXPECT_EQ(IDOK, RunDialog(dlg, script));
    EXPECT_FALSE(searchShown);
    EXPECT_EQ(L"Alpha|Bravo|Charlie", shown);
    // Compares pointers: the selection has to be the caller's own object, not one with an equal
    // text.
    EXPECT_EQ(items.At(1), dlg.GetSelected());
}

TEST(SelectListTest, TypingFiltersByPrefixOrSubstringWithMarksFolded)
{
    // Results are in item order. "TR" finds Tromsø and Trondheim, so case is ignored; "rom" finds
    // Tromsø but not Trondheim, which has "ron".
    struct Case
    {
        bool contains;
        const wchar_t* typed;
        const wchar_t* shown;
    } cases[] = {
        { false, L"o", L"Østfold|Oslo" },
        { true, L"o", L"Østfold|Oslo|Bo|Tromsø|Trondheim" },
        { false, L"TR", L"Tromsø|Trondheim" },
        { true, L"rom", L"Tromsø" },
        { true, L"zz", L"" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CItems items{ L"Østfold", L"Oslo", L"Bo", L"Tromsø", L"Trondheim" };
        // Forty fillers make the list longer than a screen, which brings up the search box.
        // Ålesund matches none of the typed texts, so it never appears in an expected result.
        for (int i = 0; i < 40; i++)
            items.Add(L"Ålesund");
        CSelectListDlg dlg;
        SetUpSearch(dlg, items, c.contains);
        std::wstring shown;
        bool searchShown = false, sip = false;
        CModalScript script;
        script.Then([&] { return IsShown(dlg); }, [&] {
            Pump();
            searchShown = IsShown(dlg.GetSearchBox());
            sip = SipUp();
            // Keys typed on the list go into the search box, in order, also those that were
            // queued before the first of them moved the focus.
            dlg.GetList().SetFocus();
            for (const wchar_t* p = c.typed; *p; p++)
                dlg.GetList().PostMessage(WM_CHAR, *p, 1);
        });
        // The keys were posted, so the filtered list is read once the search box holds the whole
        // typed text.
        script.Then([&] { return TextOf(dlg.GetSearchBox()) == c.typed; }, [&] {
            Pump();
            shown = Shown(dlg);
            if (OnDeviceScreen() && c.contains && std::wstring(c.typed) == L"o")
                SaveShot(L"select_list_filtered");
            if (OnDeviceScreen() && *c.shown == 0)
                SaveShot(L"select_list_no_matches");
            dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(IDCANCEL, RunDialog(dlg, script));
        EXPECT_TRUE(searchShown);
        EXPECT_TRUE(sip);
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(NULL, dlg.GetSelected());
    }
}

TEST(SelectListTest, ASingleMatchIsSelectedAndEnterInTheSearchBoxTakesIt)
{
    CItems items(10000);
    CSelectListDlg dlg;
    SetUpSearch(dlg, items, true);
    std::wstring shown;
    CModalScript script;
    script.Then([&] { return IsShown(dlg); }, [&] {
        dlg.GetSearchBox().SetFocus();
        Type(dlg.GetSearchBox(), L"07007");
    });
    script.Then([&] { return dlg.GetShownItems().GetSize() == 1; }, [&] {
        shown = Shown(dlg);
        dlg.GetSearchBox().SetFocus();
        // Posted rather than sent, so this step has returned before Enter closes the dialog.
        dlg.GetSearchBox().PostMessage(WM_CHAR, VK_RETURN, 1);
    });
    EXPECT_EQ(IDOK, RunDialog(dlg, script));
    EXPECT_EQ(L"Customer 07007 Østfold", shown);
    EXPECT_EQ(items.At(7007), dlg.GetSelected());
}

TEST(SelectListTest, EveryKeystrokeNarrowsTenThousandItems)
{
    CItems items(10000);
    CSelectListDlg dlg;
    SetUpSearch(dlg, items, true);
    // Takes five values: the count before typing and one after each of the four letters.
    std::vector<INT_PTR> counts;
    CModalScript script;
    script.Then([&] { return IsShown(dlg); }, [&] {
        counts.push_back(dlg.GetShownItems().GetSize());
        dlg.GetSearchBox().SetFocus();
        for (const wchar_t* p = L"østf"; *p; p++)
        {
            // Type sends the character and waits for it to be handled, so the count on the next
            // line must already reflect the new letter.
            Type(dlg.GetSearchBox(), std::wstring(1, *p).c_str());
            counts.push_back(dlg.GetShownItems().GetSize());
        }
        dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    RunDialog(dlg, script);
    // "ø" folds to "o" and matches both "Østfold" and the o of "Customer".
    std::vector<INT_PTR> expected = { 10000, 10000, 1429, 1429, 1429 };
    // From "øs" on, "Customer" no longer matches, as it has no "os". What remains are the Østfold
    // entries, the multiples of 7 from 0 to 9996: 1428 + 1 = 1429.
    EXPECT_EQ(expected, counts);
}

// Both ways out leave the selection NULL, so a caller tells them apart by the modal result: IDOK
// for the none entry in row 0, IDCANCEL for Cancel.
TEST(SelectListTest, TheNoneEntryAndCancelGiveNothing)
{
    CItems items{ L"Alpha", L"Bravo" };
    for (int cancel = 0; cancel < 2; cancel++)
    {
        CSelectListDlg dlg;
        dlg.SetAddNoneEntry(TRUE);
        SetUpSearch(dlg, items, true);
        std::wstring shown;
        CModalScript script;
        script.Then([&] { return IsShown(dlg); }, [&] {
            Pump();
            shown = Shown(dlg);
            if (cancel)
                dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
            else
                TapRow(dlg.GetList(), 0);
        });
        EXPECT_EQ(cancel ? IDCANCEL : IDOK, RunDialog(dlg, script));
        EXPECT_EQ(L"<None>|Alpha|Bravo", shown);
        EXPECT_EQ(NULL, dlg.GetSelected());
    }
}

TEST(GenericListTest, TheFirstRowIsSelectedAndATapChooses)
{
    CItems items{ L"<Enter text>", L"Closed", L"Away" };
    struct Case
    {
        int tapped;   // -1: Enter at once
        // The expected index, checked against both the selected object and the chosen index. Enter
        // without a tap gives 0, the row selected at the start.
        int chosen;
    } cases[] = { { -1, 0 }, { 2, 2 }, { 1, 1 } };
    for (const Case& c : cases)
    {
        CGenericListDlg dlg(&items.array);
        dlg.SetTitle(_T("Reason"));
        CModalScript script;
        script.Then([&] { return IsShown(dlg); }, [&] {
            Pump();
            if (OnDeviceScreen() && c.tapped == -1)
                SaveShot(L"generic_list");
            if (c.tapped < 0)
                PressKey(dlg.GetList(), VK_RETURN);
            else
                TapRow(dlg.GetList(), c.tapped);
        });
        EXPECT_EQ(IDOK, RunDialog(dlg, script));
        EXPECT_EQ(items.At(c.chosen), dlg.GetSelected());
        EXPECT_EQ(c.chosen, dlg.GetChosenIndex());
    }
}

TEST(GenericListTest, AnEmptyListCancelsAndTheDataChangedBroadcastRepaints)
{
    CPtrArray none;
    CGenericListDlg empty(&none);
    CModalScript script;
    // IDOK is sent with no row to choose, and the dialog is expected to end with IDCANCEL instead.
    script.Then([&] { return IsShown(empty); }, [&] { empty.PostMessage(WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(IDCANCEL, RunDialog(empty, script));
    EXPECT_EQ(NULL, empty.GetSelected());

    CItems items{ L"First", L"Second" };
    CGenericListDlg dlg(&items.array);
    LRESULT answer = 0;
    CModalScript changes;
    changes.Then([&] { return IsShown(dlg); }, [&] {
        Pump();
        // Changes the object the open dialog was given, then tells the dialog by message; the item
        // array itself stays the same.
        items.At(1)->SetText(_T("Changed"));
        answer = dlg.SendMessage(WM_VKO_DATA_CHANGED, 0, 0);
        Pump();
        dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(IDCANCEL, RunDialog(dlg, changes));
    // The answer started as 0, so 1 shows that the dialog handled the message.
    EXPECT_EQ(1, answer);
    EXPECT_EQ(NULL, dlg.GetSelected());
}
