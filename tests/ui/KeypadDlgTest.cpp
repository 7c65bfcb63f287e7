// The keypad dialog with real windows: scans from the active scan source (WM_USER+300 with a
// CScanEvent, as the scanner window delivers them to its newest live listener), auto-OK,
// OK and every way of cancelling with what each leaves of the value and of the listeners,
// the "ABC\123" soft key of a masked keypad, the layout under the header, and screenshots.
#include "KeypadTestSupport.h"
#include "resources/resource.h"
#include "ui/KeypadDlg.h"
#include "ui/VKOHeader.h"
#include "ui/VKOSoftKeyBar.h"

using namespace keypadtest;

namespace
{

// Twenty-six entries, one per letter, with the third written "%C" rather than "C". The mask test
// expects 28 keys from this list, so the keypad adds two of its own after the letters.
const wchar_t* const kLetters = L"A;B;%C;D;E;F;G;H;I;J;K;L;M;N;O;P;Q;R;S;T;U;V;W;X;Y;Z";

// Puts a test scan source in place before each test, so a dialog opened by the test finds it
// active. Tests queue steps in a CModalScript, pass it to Run, and mostly check afterwards what
// the steps copied out, because the dialog's windows are gone by then.
class KeypadDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The icon is static state of CKeypadWnd and the screenshot test changes it. Resetting it
        // before and after each test keeps one test from affecting the next.
        CKeypadWnd::SetDefaultBackspaceIcon(0);
        CScanSource::SetActive(&source);
    }
    void TearDown() override
    {
        // The active source points at a member of this fixture, so it has to be cleared before the
        // fixture is destroyed.
        CScanSource::SetActive(NULL);
        CKeypadWnd::SetDefaultBackspaceIcon(0);
    }

    // Runs the dialog; the steps run once it shows, in its modal loop.
    int Run(CKeypadDlg& dlg, dlgtest::CModalScript& script)
    {
        // The script must be started first, because DoModal does not return until the dialog has
        // ended.
        script.Start();
        int result = (int)dlg.DoModal();
        // A dialog can also end before the script is through, so the result code alone does not
        // prove that the steps ran.
        EXPECT_TRUE(script.Done()) << "steps run: " << script.StepsRun();
        EXPECT_FALSE(script.TimedOut());
        return result;
    }
    // Besides a visible dialog this asks for an existing keypad window, since the steps go
    // straight on to its keys and edit field.
    static bool Shown(const CKeypadDlg& dlg)
    {
        return dlgtest::IsShown(dlg) && dlg.GetKeypad()->GetSafeHwnd() != NULL;
    }
    // Reads what the edit field displays at this moment. GetValueText can differ from it until the
    // input is confirmed, and several tests rely on that difference.
    static std::wstring Field(const CKeypadDlg& dlg) { return TextOf(dlg.GetKeypad()->GetEdit()); }
    static void TapKey(const CKeypadDlg& dlg, const wchar_t* label)
    {
        // An unknown label is recorded as a failure and the tap is skipped, so the modal loop goes
        // on running instead of the test dereferencing NULL.
        CButton* pKey = KeyLabelled(*dlg.GetKeypad(), label);
        EXPECT_TRUE(pKey != NULL) << "no key " << CW2A(label);
        if (pKey != NULL)
            Tap(pKey->m_hWnd);
    }

    CTestScanSource source;
};

TEST_F(KeypadDlgTest, AScanWhileOpenFillsTheFieldAndOkTakesIt)
{
    CKeypadDlg dlg;
    dlg.SetTitle(L"Quantity");
    dlg.SetValue(L"1");
    std::vector<CTestScanSource::Listener> registered;
    dlgtest::CModalScript script;
    script.Then([&] { return Shown(dlg); }, [&] {
        // Copied while the dialog is open, because the list is expected to be empty once OK has
        // closed it.
        registered = source.listeners;
        EXPECT_EQ(dlg.m_hWnd, source.Deliver(L"4711"));
    });
    // Waits for the scan to show up in the field. Tapping OK earlier could confirm the old "1".
    script.Then([&] { return Field(dlg) == L"4711"; }, [&] {
        EXPECT_STREQ(L"1", (LPCTSTR)dlg.GetValueText()) << "the scan waits for OK";
        TapKey(dlg, L"OK");
    });
    EXPECT_EQ(IDOK, Run(dlg, script));
    ASSERT_EQ(1u, registered.size());
    EXPECT_EQ((UINT)WM_USER + 300, registered[0].nMessage);
    EXPECT_EQ(0u, registered[0].dwCookie);
    EXPECT_STREQ(L"4711", (LPCTSTR)dlg.GetValueText());
    EXPECT_EQ(4711, dlg.GetValueLong());
    EXPECT_TRUE(source.listeners.empty()) << "OK stops listening";
}

// The script has a single step and never taps OK, so IDOK can come only from the scan itself. The
// 13-digit code exceeds a 32-bit long, which is why it is compared as text.
TEST_F(KeypadDlgTest, WithAutoOkAScanEndsTheDialogAtOnce)
{
    CKeypadDlg dlg;
    dlg.SetValue(L"5");
    dlg.SetAutoOk(TRUE);
    dlgtest::CModalScript script;
    script.Then([&] { return Shown(dlg); }, [&] { source.Deliver(L"3700123456789"); });
    EXPECT_EQ(IDOK, Run(dlg, script));
    EXPECT_STREQ(L"3700123456789", (LPCTSTR)dlg.GetValueText());
    EXPECT_TRUE(source.listeners.empty());
}

TEST_F(KeypadDlgTest, WithoutAScannerNothingListensAndTheKeysStillWork)
{
    // Replaces the source set in SetUp, and must happen before the dialog opens. The listener list
    // checked at the end belongs to the source that is no longer active.
    CScanSource::SetActive(NULL);
    CKeypadDlg dlg;
    dlg.SetMode(CKeypadWnd::modeDecimal);
    dlgtest::CModalScript script;
    // The key label and the field follow the separator in use, whereas the value text is expected
    // with a point. With a comma, the taps show "4,5" and GetValueText still gives "4.5".
    std::wstring separator = (LPCTSTR)GetDecimalSeparator().Left(1);
    script.Then([&] { return Shown(dlg); }, [&] {
        TapKey(dlg, L"4");
        TapKey(dlg, separator.c_str());
        TapKey(dlg, L"5");
    });
    script.Then([&] { return Field(dlg) == L"4" + separator + L"5"; }, [&] { TapKey(dlg, L"OK"); });
    EXPECT_EQ(IDOK, Run(dlg, script));
    EXPECT_TRUE(source.listeners.empty());
    EXPECT_STREQ(L"4.5", (LPCTSTR)dlg.GetValueText());
    EXPECT_DOUBLE_EQ(4.5, dlg.GetValueDouble());
}

TEST_F(KeypadDlgTest, EveryCancelKeepsTheValueAndTheNextScanGoesToTheScreenBelow)
{
    struct Case
    {
        const char* how;
        // Runs inside a script step, while the dialog is in its modal loop. The first case posts
        // its message to be handled later; the other two act before the call returns.
        std::function<void(CKeypadDlg&)> cancel;
    } cases[] = {
        { "cancel command", [](CKeypadDlg& d) { d.PostMessage(WM_COMMAND, IDCANCEL, 0); } },
        { "the listener's cancel", [](CKeypadDlg& d) { static_cast<CKeypadListener&>(d).OnKeypadCancel(); } },
        { "the header's back button",
          [](CKeypadDlg& d) {
              CVKOHeader* pHeader = d.GetHeader();
              // Carries out any pending paint before the back button's rectangle is read.
              pHeader->UpdateWindow();
              CPoint pt = pHeader->GetBackButtonRect().CenterPoint();
              // Press and release go to the same point, the middle of the button in the header's
              // client coordinates, to make a complete click.
              pHeader->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
              pHeader->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        CScreenBelow below;
        ASSERT_TRUE(below.CreateOwner());
        // All cases share the fixture's source, so each starts with the window below as the sole
        // listener. The dialog then registers as the second and newer one.
        source.listeners.clear();
        source.AddListener(below.m_hWnd, WM_VKO_PAGE_SCAN, 0);

        CKeypadDlg dlg;
        dlg.SetTitle(L"Quantity");
        dlg.SetBackText(L"Cancel");
        dlg.SetValue(L"7");
        size_t listening = 0;
        dlgtest::CModalScript script;
        script.Then([&] { return Shown(dlg); }, [&] {
            listening = source.listeners.size();
            TapKey(dlg, L"9");
            TapKey(dlg, L"9");
        });
        // Two taps on 9 over the initial "7" must give "99", not "799": the first key replaces the
        // preset value. Waiting for this ensures there is an edit for the cancel to discard.
        script.Then([&] { return Field(dlg) == L"99"; }, [&] { c.cancel(dlg); });
        EXPECT_EQ(IDCANCEL, Run(dlg, script));
        EXPECT_EQ(2u, listening);
        EXPECT_STREQ(L"7", (LPCTSTR)dlg.GetValueText()) << "the value that was set";
        // Cancelling must take away the dialog's own entry and leave the older one, or the next
        // scan would not reach the window below.
        ASSERT_EQ(1u, source.listeners.size());
        EXPECT_EQ(below.m_hWnd, source.listeners[0].hWnd);
        EXPECT_EQ(below.m_hWnd, source.Deliver(L"NEXT"));
        // The scan is recorded once the window below has handled its message, so messages are
        // pumped until it appears.
        pagetest::PumpUntil([&] { return !below.scans.empty(); });
        EXPECT_EQ((std::vector<std::wstring>{ L"NEXT" }), below.scans);
        below.DestroyWindow();
    }
}

TEST_F(KeypadDlgTest, AMaskedKeypadOffersTheLetterSwitchOnTheSoftKeyBar)
{
    CKeypadDlg dlg;
    dlg.SetTitle(L"Route");
    dlg.SetMode(CKeypadWnd::modeLetters);
    dlg.SetMaxLength(10);
    dlg.SetThemed(TRUE);
    dlg.SetMaskActive(TRUE);
    dlg.SetMask(L"9999999999");
    dlg.SetKeys(kLetters);
    std::wstring keyText;
    int command = 0;
    HWND inFront = NULL, bar = NULL;
    std::vector<std::wstring> before, after;
    dlgtest::CModalScript script;
    script.Then([&] { return Shown(dlg); }, [&] {
        bar = dlg.GetSoftKeyBar()->GetHwnd();
        // Fetches the key's text and, through the pointer, the command it sends.
        keyText = pagetest::KeyText(bar, 0, &command);
        // The bar that the user sees at the key's place is the dialog's.
        RECT key = pagetest::KeyRect(bar, 0);
        POINT pt = { (key.left + key.right) / 2, (key.top + key.bottom) / 2 };
        ::ClientToScreen(bar, &pt);
        // WindowFromPoint expects screen coordinates, hence the conversion above. If the keypad
        // overlapped the bar here, another window would be returned.
        inFront = ::WindowFromPoint(pt);
        before = KeyLabels(*dlg.GetKeypad());
        pagetest::TapKey(bar, 0);
    });
    // The keypad starts with 12 keys, so a count of 28 shows that the soft key's command has been
    // carried out.
    script.Then([&] { return dlg.GetKeypad()->GetKeyCount() == 28; }, [&] {
        after = KeyLabels(*dlg.GetKeypad());
        dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(IDCANCEL, Run(dlg, script));
    EXPECT_EQ(L"ABC\\123", keyText);
    EXPECT_EQ(ID_KEYPAD_TOGGLE_LETTERS, command);
    EXPECT_EQ(bar, inFront);
    EXPECT_EQ(12u, before.size());
    EXPECT_EQ(L"OK", before.back());
    ASSERT_EQ(28u, after.size());
    EXPECT_EQ(L"A", after[0]);
    // Indexes 0 to 25 are taken by the 26 list entries, so index 26 is the first of the two added
    // keys.
    EXPECT_EQ(L"C", after[26]);

    // Without a mask the bar has no such key.
    CKeypadDlg plain;
    // Starts at -1 so that an expected count of 0 can't be mistaken for a step that never ran.
    int keys = -1;
    dlgtest::CModalScript plainScript;
    plainScript.Then([&] { return Shown(plain); }, [&] {
        keys = (int)::SendMessage(plain.GetSoftKeyBar()->GetHwnd(), TB_BUTTONCOUNT, 0, 0);
        plain.EndDialog(IDCANCEL);
    });
    Run(plain, plainScript);
    EXPECT_EQ(0, keys);
}

TEST_F(KeypadDlgTest, TheDialogsOwnSoftKeysStayInFrontOfTheKeypad)
{
    // As the phone number editor gives its keypad dialog "Save" and "Cancel".
    CKeypadDlg dlg;
    dlg.SetKeys(L"1;2;3;4;5;6;7;8;9;+;0;OK");
    // The items are added before DoModal. Their order gives the key indexes used below: 0 is Save,
    // which sends IDOK, and 1 is Cancel.
    dlg.GetSoftKeyBar()->AddItem(L"Save", IDOK, TRUE);
    dlg.GetSoftKeyBar()->AddItem(L"Cancel", IDCANCEL, TRUE);
    std::vector<std::wstring> keys;
    std::vector<HWND> inFront;
    HWND bar = NULL;
    dlgtest::CModalScript script;
    script.Then([&] { return Shown(dlg); }, [&] {
        bar = dlg.GetSoftKeyBar()->GetHwnd();
        for (int i = 0; i < 2; i++)
        {
            keys.push_back(pagetest::KeyText(bar, i));
            RECT key = pagetest::KeyRect(bar, i);
            POINT pt = { (key.left + key.right) / 2, (key.top + key.bottom) / 2 };
            ::ClientToScreen(bar, &pt);
            inFront.push_back(::WindowFromPoint(pt));
        }
        TapKey(dlg, L"+");
        TapKey(dlg, L"4");
    });
    // Save has to confirm just as the keypad's OK key does, so the typed "+4" becomes the value.
    script.Then([&] { return Field(dlg) == L"+4"; }, [&] { pagetest::TapKey(bar, 0); });
    EXPECT_EQ(IDOK, Run(dlg, script));
    EXPECT_EQ((std::vector<std::wstring>{ L"Save", L"Cancel" }), keys);
    EXPECT_EQ((std::vector<HWND>{ bar, bar }), inFront);
    EXPECT_STREQ(L"+4", (LPCTSTR)dlg.GetValueText());
}

TEST_F(KeypadDlgTest, ARequiredValueKeepsTheDialogOpenUntilThereIsOne)
{
    CKeypadDlg dlg;
    dlg.SetInputRequired(TRUE);
    bool stillOpen = false;
    dlgtest::CModalScript script;
    // The field is still empty here, so this tap must not end the dialog.
    script.Then([&] { return Shown(dlg); }, [&] { TapKey(dlg, L"OK"); });
    script.Then([&] {
        // The OK tap has been handled once the field has the focus back; then a digit.
        stillOpen = Shown(dlg);
        TapKey(dlg, L"5");
    });
    // Confirms by the dialog's OK command instead of the OK key, now that a value is present.
    script.Then([&] { return Field(dlg) == L"5"; }, [&] { dlg.PostMessage(WM_COMMAND, ID_VKO_DIALOG_OK, 0); });
    EXPECT_EQ(IDOK, Run(dlg, script));
    EXPECT_TRUE(stillOpen);
    EXPECT_STREQ(L"5", (LPCTSTR)dlg.GetValueText());
}

TEST_F(KeypadDlgTest, ThemedMeansThemedKeysOnWhite)
{
    struct Case
    {
        BOOL themed;
    } cases[] = { { TRUE }, { FALSE } };
    for (const Case& c : cases)
    {
        CKeypadDlg dlg;
        dlg.SetThemed(c.themed);
        // Checked before DoModal: SetThemed has to reach the keypad object even though no window
        // exists yet.
        EXPECT_EQ(c.themed, dlg.GetKeypad()->IsThemedButtons());
        EXPECT_EQ(c.themed, dlg.GetKeypad()->HasBackgroundColor());
        // The colour matters only in the themed case; for FALSE the first half is already true.
        EXPECT_TRUE(!c.themed || dlg.GetKeypad()->GetBackgroundColor() == RGB(255, 255, 255));
        bool themedKeys = false;
        dlgtest::CModalScript script;
        script.Then([&] { return Shown(dlg); }, [&] {
            themedKeys = dlg.GetKeypad()->GetKey(0)->IsKindOf(RUNTIME_CLASS(CCustomButton)) != FALSE;
            dlg.EndDialog(IDCANCEL);
        });
        Run(dlg, script);
        EXPECT_EQ(c.themed != FALSE, themedKeys);
    }
}

TEST_F(KeypadDlgTest, TheKeypadFillsTheDialogUnderItsHeader)
{
    // The digits, and the letters with the most rows.
    const wchar_t* keySets[] = { L"", kLetters };
    for (const wchar_t* keys : keySets)
    {
        SCOPED_TRACE(CW2A(keys));
        CKeypadDlg dlg;
        dlg.SetTitle(L"Quantity");
        dlg.SetKeys(keys);
        // The mask is turned on when the key list has a first character, as kLetters has with its
        // "A".
        dlg.SetMaskActive(keys[0] != 0);
        CRect client, header, keypad, lastKey, work;
        ASSERT_TRUE(CeGetWorkArea(&work));
        dlgtest::CModalScript script;
        script.Then([&] { return Shown(dlg); }, [&] {
            dlg.GetClientRect(&client);
            header = pagetest::WindowRectIn(dlg.GetHeader(), &dlg);
            keypad = pagetest::WindowRectIn(dlg.GetKeypad(), &dlg);
            CKeypadWnd* pKeypad = dlg.GetKeypad();
            // Keys are counted from 0, so the last one is at the count minus 1. Its bottom edge
            // shows whether the rows fit.
            lastKey = pagetest::WindowRectIn(pKeypad->GetKey(pKeypad->GetKeyCount() - 1), &dlg);
            dlg.EndDialog(IDCANCEL);
        });
        Run(dlg, script);
        // The dialog takes the screen between the top bar and the soft-key bar.
        EXPECT_EQ(work.Height(), client.Height());
        EXPECT_EQ(header.bottom, keypad.top);
        // The keypad reaches one scaled unit past the client area on both sides. With ScaleX(1)
        // equal to 1 and a client width of 240, it runs from -1 to 241.
        EXPECT_EQ(-ScaleX(1), keypad.left);
        EXPECT_EQ(client.right + ScaleX(1), keypad.right);
        EXPECT_EQ(client.bottom, keypad.bottom);
        if (dlgtest::OnDeviceScreen())
        {
            EXPECT_LE(lastKey.bottom, keypad.bottom) << "every key within the dialog on the device's screen";
        }
    }
}

TEST_F(KeypadDlgTest, ScansThatArriveAsTheDialogClosesAreFreed)
{
    CKeypadDlg dlg;
    dlg.SetValue(L"kept");
    size_t before = 0;
    dlgtest::CModalScript script;
    script.Then([&] { return Shown(dlg); }, [&] {
        before = dlgtest::CResourceFigures::Now().heapBytes;
        // EndDialog only marks the modal loop for ending; the window is destroyed after this step
        // returns. The posts below therefore still find live windows, but arrive during closing.
        dlg.EndDialog(IDCANCEL);
        for (int i = 0; i < 300; i++)
        {
            // Each message carries a heap object that the receiving side has to delete, whether or
            // not the scan is still used.
            dlg.PostMessage(WM_VKO_DIALOG_SCAN, 0, (LPARAM) new CScanEvent(0, CString(L'L', 2000)));
            dlg.GetKeypad()->PostMessage(WM_VKO_DIALOG_SCAN, 0, (LPARAM) new CScanEvent(0, CString(L'K', 2000)));
        }
    });
    EXPECT_EQ(IDCANCEL, Run(dlg, script));
    pagetest::Pump();
    size_t after = dlgtest::CResourceFigures::Now().heapBytes;
    // The 600 texts of 2000 two-byte characters come to about 2.4 million bytes, while the limit
    // is 262,144. Losing them all would exceed it about ninefold, and the margin absorbs ordinary
    // heap changes.
    EXPECT_LT(after, before + 256 * 1024) << before << " bytes before, " << after << " after";
    EXPECT_STREQ(L"kept", (LPCTSTR)dlg.GetValueText());
}

TEST_F(KeypadDlgTest, TheDevicesEnterKeyConfirms)
{
    CKeypadDlg dlg;
    dlgtest::CModalScript script;
    // The key goes to the edit window, as from a hardware keyboard, and not through the keypad's
    // buttons. Enter follows once the "8" is displayed, so there is a value to confirm.
    script.Then([&] { return Shown(dlg); }, [&] { PressDeviceKey(dlg.GetKeypad()->GetEdit().m_hWnd, '8'); });
    script.Then([&] { return Field(dlg) == L"8"; },
                [&] { PressDeviceKey(dlg.GetKeypad()->GetEdit().m_hWnd, VK_RETURN); });
    EXPECT_EQ(IDOK, Run(dlg, script));
    EXPECT_STREQ(L"8", (LPCTSTR)dlg.GetValueText());
}

TEST_F(KeypadDlgTest, Screenshots)
{
    if (!dlgtest::OnDeviceScreen())
        GTEST_SKIP() << "photographs the device screen";
    // Picks the small picture where one unit scales to one pixel and the VGA picture otherwise.
    // TearDown sets the icon back to 0.
    CKeypadWnd::SetDefaultBackspaceIcon(ScaleY(1) == 1 ? IDB_PNG_BACKSPACE : IDB_PNG_BACKSPACE_VGA);
    struct Shot
    {
        const wchar_t* name;
        std::function<void(CKeypadDlg&)> configure;
        // Each character is the label of one key to tap; NULL means no taps.
        const wchar_t* taps;
        bool toggle;
    } shots[] = {
        { L"keypaddlg_integer", [](CKeypadDlg& d) { d.SetTitle(L"Quantity"); d.SetValue(L"12"); }, NULL, false },
        { L"keypaddlg_decimal_themed",
          [](CKeypadDlg& d) {
              d.SetTitle(L"Weight");
              d.SetBackText(L"Cancel");
              d.SetMode(CKeypadWnd::modeDecimal);
              d.SetThemed(TRUE);
          },
          L"25", false },
        { L"keypaddlg_route_letters",
          [](CKeypadDlg& d) {
              d.SetTitle(L"Driver ID");
              d.SetMode(CKeypadWnd::modeLetters);
              d.SetMaxLength(10);
              d.SetThemed(TRUE);
              d.SetMaskActive(TRUE);
              d.SetMask(L"9999999999");
              d.SetKeys(kLetters);
          },
          NULL, true },
        { L"keypaddlg_phone",
          [](CKeypadDlg& d) {
              d.SetTitle(L"Phone");
              d.SetKeys(L"1;2;3;4;5;6;7;8;9;+;0;OK");
          },
          L"+47", false },
    };
    for (const Shot& s : shots)
    {
        SCOPED_TRACE(CW2A(s.name));
        CKeypadDlg dlg;
        s.configure(dlg);
        dlgtest::CModalScript script;
        script.Then([&] { return Shown(dlg); }, [&] {
            if (s.taps != NULL)
            {
                for (const wchar_t* p = s.taps; *p != 0; p++)
                {
                    // TapKey takes a string, so each character gets its own terminator.
                    wchar_t label[2] = { *p, 0 };
                    TapKey(dlg, label);
                }
            }
            if (s.toggle)
                pagetest::TapKey(dlg.GetSoftKeyBar()->GetHwnd(), 0);
        });
        // Waits until every tap has reached the field: "25" needs two characters and "+47" three.
        // Without taps the condition holds at once.
        script.Then([&] { return s.taps == NULL || Field(dlg).size() == wcslen(s.taps); }, [&] {
            // The picture has to be taken before EndDialog, while the window is still on the
            // screen.
            dlgtest::SaveShotOf(s.name, dlg.m_hWnd);
            dlg.EndDialog(IDCANCEL);
        });
        Run(dlg, script);
    }
}

} // namespace
