// The keypad window with real windows: its key sets and their grid, taps on the real key
// windows and strokes of the device's keyboard, the digit limits, the input mask with its
// key switching and colours, the swipe and the backspace button, scans, the decimal mode's
// numbers; and the titled base window it is built on.
#include "KeypadTestSupport.h"
#include "resources/resource.h"
#include "ui/BaseWnd.h"
#include "ui/Colors.h"
#include "ui/AlphaImage.h"
#include "ui/FontCache.h"
#include "ui/MessageBoxDlg.h"
#include "ui/StyleManager.h"
#include "ui/VKOSoftKeyBar.h"

#include <algorithm>

using namespace keypadtest;

namespace
{

// In grid order, three to a row. The index matters: the decimal test swaps entry 9, the C. Clear
// and OK have ids of their own, so the typing keys are numbered without a gap: 1 to 9 are 2001 to
// 2009 and 0 is 2010, though C stands before it.
const std::vector<std::wstring> kDigitLabels = { L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"C", L"0", L"OK" };

// The set a mask shows at a letter position and ToggleLetters brings up: 26 letters plus two, 28
// entries. C stands in it twice, as the third key, which types, and as the 27th, which clears, so
// a test that means one of them for certain goes by id.
std::vector<std::wstring> LetterLabelsWithClearAndOk()
{
    std::vector<std::wstring> labels;
    for (wchar_t ch = L'A'; ch <= L'Z'; ch++)
        labels.push_back(std::wstring(1, ch));
    labels.push_back(L"C");
    labels.push_back(L"OK");
    return labels;
}

// The percent sign marks a C that types; a bare C would become the clear key. The grid test also
// compares this pointer itself to recognise the set, so the cases there must hold this very
// constant and not a copy of the text.
const wchar_t* const kLetters = L"A;B;%C;D;E;F;G;H;I;J;K;L;M;N;O;P;Q;R;S;T;U;V;W;X;Y;Z";

// Runs each test against a real keypad window that is a child of a real owner window. The keypad
// lives on the heap because Make replaces it, often several times in one test, while owner and
// listener stay the same and outlast every keypad that points to them.
class KeypadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default icon is static, shared by all keypads, so a test that sets one would give
        // the next test's keypads a backspace button. It is cleared here and again in TearDown.
        CKeypadWnd::SetDefaultBackspaceIcon(0);
        ASSERT_TRUE(owner.CreateOwner());
    }
    void TearDown() override
    {
        // The keypad goes before the owner: its window is a child of the owner's, and destroying
        // the parent first would take the window away under a live object. Deleting NULL is
        // harmless, so a test that made no keypad, or has deleted its own, ends here as well.
        delete keypad;
        keypad = NULL;
        owner.DestroyWindow();
        CKeypadWnd::SetDefaultBackspaceIcon(0);
    }

    // Builds a fresh keypad and returns it shown and settled. The options are applied between
    // construction and Create, as a program would do it, so that the first set of keys is already
    // the configured one. A reference or key pointer from an earlier Make is dead after the next.
    CKeypadWnd& Make(const std::function<void(CKeypadWnd&)>& configure = nullptr)
    {
        delete keypad;
        // Cleared once the old keypad is gone, so that a test which calls Make in a loop can
        // compare the whole list of calls for each case.
        listener.calls.clear();
        keypad = new CKeypadWnd(&listener, &owner);
        if (configure)
            configure(*keypad);
        // EXPECT and not ASSERT: the fatal form returns without a value, which a function that
        // returns a reference can't do.
        EXPECT_TRUE(keypad->Create(owner.GetClientArea()));
        owner.Settle();
        return *keypad;
    }
    std::wstring Field() { return TextOf(keypad->GetEdit()); }
    // Finds the key by what it shows and taps its real window, then lets the posted messages run,
    // since a tap may rebuild the keys. The ASSERT leaves this helper only; the test itself goes
    // on after a missing key.
    void TapKey(const wchar_t* label)
    {
        CButton* pKey = KeyLabelled(*keypad, label);
        ASSERT_TRUE(pKey != NULL) << "no key " << CW2A(label);
        Tap(pKey->m_hWnd);
        owner.Settle();
    }
    // For keys that a label doesn't settle: the letter C and the clear key look alike, and the
    // separator key's label depends on the locale.
    void TapId(UINT nId)
    {
        CButton* pKey = keypad->FindKey(nId);
        ASSERT_TRUE(pKey != NULL) << "no key " << nId;
        Tap(pKey->m_hWnd);
        owner.Settle();
    }
    // One key for each character, so it can't press a key with a longer label: "OK" would look for
    // an O and a K. Such keys go through TapKey.
    void TapKeys(const wchar_t* labels)
    {
        for (const wchar_t* p = labels; *p != 0; p++)
        {
            wchar_t label[2] = { *p, 0 };
            TapKey(label);
        }
    }
    // Goes to the edit field and not to the keys, so it tests what the field itself lets through.
    // Each stroke is settled before the next, because limits and mask look at the text as it
    // stands at that moment.
    void TypeOnDevice(const wchar_t* text)
    {
        for (const wchar_t* p = text; *p != 0; p++)
        {
            PressDeviceKey(keypad->GetEdit().m_hWnd, KeyFor(*p));
            owner.Settle();
        }
    }
    // What the keypad sets as the field's text colour for that text.
    COLORREF FieldColorFor(const wchar_t* text)
    {
        // Set straight into the field, past the limits on typing, so that texts that are too long
        // for the mask can be tried too.
        keypad->GetEdit().SetWindowText(text);
        HDC hdc = ::GetDC(keypad->GetEdit().m_hWnd);
        // The message an edit control sends to its parent before painting, sent by hand with a DC
        // of our own. The keypad answers by setting the DC's text colour, which has to be read
        // back before the DC is released.
        keypad->SendMessage(WM_CTLCOLOREDIT, (WPARAM)hdc, (LPARAM)keypad->GetEdit().m_hWnd);
        COLORREF color = ::GetTextColor(hdc);
        ::ReleaseDC(keypad->GetEdit().m_hWnd, hdc);
        return color;
    }

    CKeypadOwner owner;
    CRecordingListener listener;
    CKeypadWnd* keypad = NULL;
};

// Calls the listener through its table of virtual functions, slot by slot, the way a caller built
// against this layout would. Reordering the three methods, or putting a virtual one such as a
// destructor before them, moves the slots and fails here, although ordinary calls would still
// compile and work.
TEST(KeypadListenerTest, TheSlotsAreCancelOkAndKeyInThatOrder)
{
    CRecordingListener recorder;
    CKeypadListener* pListener = &recorder;
    // The first word of the object points to the table. This and the plain function types below
    // rely on the compiler's layout: the object travels as an ordinary first argument, and the
    // CString reference as a pointer.
    void** slots = *reinterpret_cast<void***>(pListener);
    typedef void (*NoArgument)(CKeypadListener*);
    typedef void (*TextArgument)(CKeypadListener*, const CString*);
    CString text(L"7");
    ((NoArgument)slots[0])(pListener);
    ((NoArgument)slots[1])(pListener);
    ((TextArgument)slots[2])(pListener, &text);
    EXPECT_EQ((std::vector<std::string>{ "cancel", "ok", "key:7" }), recorder.calls);
}

TEST_F(KeypadTest, DigitKeysTypeWhenTappedAndOkConfirms)
{
    // Set before Create, so the field opens with the value in it.
    Make([](CKeypadWnd& k) { k.SetValue(L"4711"); });
    // The value is shown whole and selected, so that the first key types over it.
    EXPECT_EQ(L"4711", Field());
    int start = -1, end = -1;
    keypad->GetEdit().GetSel(start, end);
    EXPECT_EQ(0, start);
    EXPECT_EQ(4, end);
    EXPECT_EQ(0, (int)keypad->GetEdit().SendMessage(EM_GETFIRSTVISIBLELINE)) << "the first character is in view";
    EXPECT_EQ(keypad->GetEdit().m_hWnd, ::GetFocus());
    EXPECT_EQ(kDigitLabels, KeyLabels(*keypad));
    EXPECT_EQ(L"1", TextOf(*keypad->FindKey(2001)));
    EXPECT_EQ(L"9", TextOf(*keypad->FindKey(2009)));
    EXPECT_EQ(L"0", TextOf(*keypad->FindKey(2010)));
    EXPECT_EQ(L"C", TextOf(*keypad->FindKey(CKeypadWnd::idClear)));
    EXPECT_EQ(L"OK", TextOf(*keypad->FindKey(IDOK)));
    EXPECT_TRUE(keypad->GetBackspaceButton() == NULL) << "no icon, no button";

    // The 4 replaces the selected 4711; the 2 and the 7 are then added behind it.
    TapKeys(L"427");
    EXPECT_EQ(L"427", Field());
    EXPECT_STREQ(L"4711", (LPCTSTR)keypad->GetValueText()) << "only OK takes the value";
    EXPECT_EQ(keypad->GetEdit().m_hWnd, ::GetFocus()) << "the field keeps the focus";
    TapKey(L"C");
    EXPECT_EQ(L"", Field());
    TapKeys(L"50");
    TapKey(L"OK");
    // The clear key leaves no entry: the listener hears of typed characters and of OK, not of a
    // cleared field.
    EXPECT_EQ((std::vector<std::string>{ "key:4", "key:2", "key:7", "key:5", "key:0", "ok" }), listener.calls);
    EXPECT_STREQ(L"50", (LPCTSTR)keypad->GetValueText());
    EXPECT_EQ(50, keypad->GetValueLong());
}

// Checks how SetKeys reads its list. Entries are split at semicolons; an empty one keeps its cell
// but gets no window and no id. "A;%C;C;;OK" thus gives 2001, 2002, the clear key's 1000, a gap
// and IDOK: special keys and gaps use up no number.
TEST_F(KeypadTest, LabelsMakeKeysInGridOrder)
{
    struct Case
    {
        const wchar_t* keys;
        std::vector<std::wstring> labels;
        std::vector<UINT> ids;   // 0 for a blank cell
        // COLORREF values, with blue in the high byte and red in the low one: 0xF8D5B3 is a light
        // blue for letters and digits, 0xB3F8D5 a light green for OK. The clear key's 0xB3D5F8
        // also goes to labels such as "+" and "-1", which are neither a letter nor a single digit.
        std::vector<COLORREF> roundColors;
    } cases[] = {
        { L"A;%C;C;;OK", { L"A", L"C", L"C", L"", L"OK" }, { 2001, 2002, 1000, 0, IDOK },
          { 0xF8D5B3, 0xF8D5B3, 0xB3D5F8, 0, 0xB3F8D5 } },
        { L"1;2;3;4;5;6;7;8;9;+;0;OK",
          { L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"+", L"0", L"OK" },
          { 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010, 2011, IDOK },
          { 0xF8D5B3, 0xF8D5B3, 0xF8D5B3, 0xF8D5B3, 0xF8D5B3, 0xF8D5B3, 0xF8D5B3, 0xF8D5B3, 0xF8D5B3, 0xB3D5F8,
            0xF8D5B3, 0xB3F8D5 } },
        // Trimmed, and "ok" and "c" in any case are the special keys.
        { L" x ; ok ; c ;-1", { L"x", L"OK", L"C", L"-1" }, { 2001, IDOK, 1000, 2002 },
          { 0xF8D5B3, 0xB3F8D5, 0xB3D5F8, 0xB3D5F8 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CW2A(c.keys));
        Make([&](CKeypadWnd& k) { k.SetKeys(c.keys); });
        // Giving keys switches the mode to letters by itself; no test case sets it.
        EXPECT_EQ(CKeypadWnd::modeLetters, keypad->GetMode());
        // Fatal, because the loop below indexes the keys by the expected list and needs both to
        // have the same length.
        ASSERT_EQ(c.labels, KeyLabels(*keypad));
        for (size_t i = 0; i < c.ids.size(); i++)
        {
            CButton* pKey = keypad->GetKey((int)i);
            // GetKey counts cells, not windows, so a gap has an index and yields NULL.
            if (c.ids[i] == 0)
            {
                EXPECT_TRUE(pKey == NULL) << i;
                continue;
            }
            ASSERT_TRUE(pKey != NULL) << i;
            EXPECT_EQ((int)c.ids[i], pKey->GetDlgCtrlID()) << i;
            ASSERT_TRUE(pKey->IsKindOf(RUNTIME_CLASS(CVKORoundButton))) << i;
            EXPECT_EQ(c.roundColors[i], ((CVKORoundButton*)pKey)->GetColor()) << i;
        }
    }

    // An empty list changes nothing.
    Make([](CKeypadWnd& k) { k.SetKeys(L""); });
    EXPECT_EQ(CKeypadWnd::modeDigits, keypad->GetMode());
    EXPECT_EQ(kDigitLabels, KeyLabels(*keypad));

    // The letter C types, the clear key clears.
    Make([](CKeypadWnd& k) { k.SetKeys(L"A;%C;C;;OK"); });
    // By id, since 2002 and the clear key are both labelled C.
    TapId(2002);
    TapId(2001);
    EXPECT_EQ(L"CA", Field());
    TapId(CKeypadWnd::idClear);
    EXPECT_EQ(L"", Field());
    EXPECT_EQ((std::vector<std::string>{ "key:C", "key:A" }), listener.calls);
}

// With themed buttons a digit keeps the system's button face, while clear and OK take the same
// colours as on round keys. The plus key has a colour of its own here, 0xFFD6D5, unlike the
// 0xB3D5F8 it has when round.
TEST_F(KeypadTest, ThemedKeysTakeTheirOwnColoursOnlyWhereTheyHaveOne)
{
    Make([](CKeypadWnd& k) {
        k.SetThemedButtons(TRUE);
        k.SetKeys(L"1;+;C;OK");
    });
    struct Case
    {
        UINT id;
        COLORREF face;
    } cases[] = { { 2001, ::GetSysColor(COLOR_BTNFACE) }, { 2002, 0xFFD6D5 }, { 1000, 0xB3D5F8 }, { IDOK, 0xB3F8D5 } };
    for (const Case& c : cases)
    {
        CButton* pKey = keypad->FindKey(c.id);
        // The class is checked first because the casts below check nothing.
        ASSERT_TRUE(pKey != NULL && pKey->IsKindOf(RUNTIME_CLASS(CCustomButton))) << c.id;
        EXPECT_EQ(c.face, ((CCustomButton*)pKey)->GetFaceColor()) << c.id;
        EXPECT_EQ(CCustomButton::alignCenter, ((CCustomButton*)pKey)->GetTextAlign()) << c.id;
    }
}

// 26 letters and nine digits make 35 keys, and as none of them is special the ids run from 2001 to
// 2035. The digits start after the letters, 0 at 2027, so 2031 is the 4 and 2035 the 8: the two
// taps give "84".
TEST_F(KeypadTest, EveryCharacterKeyTypesHoweverManyThereAre)
{
    CString labels(kLetters);
    labels += L";0;1;2;3;4;5;6;7;8";
    Make([&](CKeypadWnd& k) { k.SetKeys(labels); });
    ASSERT_EQ(35, keypad->GetKeyCount());
    EXPECT_EQ(L"8", TextOf(*keypad->FindKey(2035)));
    TapId(2035);
    TapId(2031);
    EXPECT_EQ(L"84", Field());
}

TEST_F(KeypadTest, DecimalKeysCarryTheLocaleSeparator)
{
    CDecimalSeparatorScope comma(L",");
    // Read back instead of assuming the comma, because the scope may not be able to change the
    // locale of every run. The expected labels are built from whatever is in force.
    std::wstring separator = (LPCTSTR)GetDecimalSeparator();
    Make([](CKeypadWnd& k) { k.SetMode(CKeypadWnd::modeDecimal); });
    std::vector<std::wstring> labels(kDigitLabels);
    // The separator takes the cell where the digit set has C, so this mode has no clear key. It
    // also takes the id 2010, which moves the 0 on to 2011.
    labels[9] = separator.substr(0, 1);
    EXPECT_EQ(labels, KeyLabels(*keypad));
    EXPECT_EQ(separator.substr(0, 1), TextOf(*keypad->FindKey(2010)));
    EXPECT_EQ(0xB3F8D5u, ((CVKORoundButton*)keypad->FindKey(2010))->GetColor());
    EXPECT_EQ(L"0", TextOf(*keypad->FindKey(2011)));
    EXPECT_TRUE(keypad->FindKey(CKeypadWnd::idClear) == NULL);
}

// Either separator ends the integer part, and the two parts are counted apart: "123456,1" fails on
// its six integer digits although one decimal is fine. An empty part passes, as in "12345," and
// ",5".
TEST(KeypadLimitsTest, DigitLimits)
{
    struct Case
    {
        const wchar_t* text;
        // -1 switches a limit off; 0 is a real limit that allows no digit at all, so "1" fails
        // while ",12" passes.
        int maxInteger;
        int maxDecimal;
        bool passes;
    } cases[] = {
        { L"", 5, 2, true },
        { L"12345", 5, 2, true },
        { L"123456", 5, 2, false },
        { L"12,34", 5, 2, true },
        { L"12.34", 5, 2, true },
        { L"12,345", 5, 2, false },
        { L"123456,1", 5, 2, false },
        { L"12345,", 5, 2, true },
        { L",5", 5, 2, true },
        { L"-1234", 5, 2, true },     // the minus counts as an integer digit
        { L"-12345", 5, 2, false },
        { L"1234567", -1, 2, true },
        { L"1,234", -1, 2, false },
        { L"1,234", 5, -1, true },
        { L"123456", -1, -1, true },
        { L"1", 0, 2, false },
        { L",12", 0, 2, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CW2A(c.text));
        EXPECT_EQ(c.passes, CKeypadWnd::CheckDigitLimits(c.text, c.maxInteger, c.maxDecimal) != FALSE)
            << c.maxInteger << " " << c.maxDecimal;
    }
}

TEST_F(KeypadTest, TheWeightKeypadLimitsTapsAndTheDevicesKeysAlike)
{
    CDecimalSeparatorScope comma(L",");
    std::wstring separator = (LPCTSTR)GetDecimalSeparator();
    Make([](CKeypadWnd& k) {
        k.SetMode(CKeypadWnd::modeDecimal);
        k.SetMaxIntegerDigits(5);
        k.SetMaxDecimalDigits(2);
    });

    // On the keys: the sixth integer digit and the third decimal are refused.
    TapKeys(L"123456");
    EXPECT_EQ(L"12345", Field());
    keypad->SetValue(L"");
    TapKeys(L"12");
    // The separator key by id, as its label follows the locale.
    TapId(2010);
    TapKeys(L"345");
    EXPECT_EQ(L"12" + separator.substr(0, 1) + L"34", Field());
    TapKey(L"OK");
    // The value taken by OK has a point whatever separator the field shows, so callers can parse
    // it without knowing the locale.
    EXPECT_STREQ(L"12.34", (LPCTSTR)keypad->GetValueText());
    EXPECT_DOUBLE_EQ(12.34, keypad->GetValueDouble());

    // On the device's keyboard, where a comma and a point both end the integer digits.
    struct Case
    {
        const wchar_t* typed;
        const wchar_t* field;
    } cases[] = {
        { L"123456", L"12345" },
        { L"12,345", L"12,34" },
        { L"12.345", L"12.34" },
        { L"12345.678", L"12345.67" },
        { L"12345,678", L"12345,67" },
        { L"-12345", L"-1234" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CW2A(c.typed));
        keypad->SetValue(L"");
        TypeOnDevice(c.typed);
        EXPECT_EQ(c.field, Field());
    }

    // A full value that is all selected is typed over, not refused.
    keypad->SetValue(L"12345");
    TypeOnDevice(L"7");
    EXPECT_EQ(L"7", Field());
}

TEST_F(KeypadTest, TheDecimalModeShowsNumbersWithTheLocaleSeparator)
{
    CDecimalSeparatorScope comma(L",");
    std::wstring sep = (LPCTSTR)GetDecimalSeparator();
    EXPECT_TRUE(!HasOwnPrefix() || sep == L",") << "a run with a prefix of its own tries a comma";
    // Shows that the shown text and the value are kept apart. A number is shown without trailing
    // zeros and with the locale's separator, "2.50" as 2,5 under a comma, while the value keeps
    // its zeros; a comma in it has become a point.
    struct Case
    {
        const wchar_t* value;
        std::wstring shown;
        const wchar_t* valueText;   // before any OK
    } cases[] = {
        { L"2.50", L"2" + sep + L"5", L"2.50" },
        { L"2,50", L"2" + sep + L"5", L"2.50" },
        { L"100", L"100", L"100" },
        { L" 3.0 ", L"3", L" 3.0 " },
        { L"", L"", L"" },
        // Not a number: shown as it is, never turned into 0.
        { L"n/a", L"n/a", L"n/a" },
        { L"12kg", L"12kg", L"12kg" },
    };
    Make([](CKeypadWnd& k) { k.SetMode(CKeypadWnd::modeDecimal); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CW2A(c.value));
        keypad->SetValue(c.value);
        EXPECT_EQ(c.shown, Field());
        int start = -1, end = -1;
        keypad->GetEdit().GetSel(start, end);
        EXPECT_EQ(0, start);
        // The selection covers the shown text, not the value: for "2.50" it ends at 3.
        EXPECT_EQ((int)c.shown.size(), end);
        EXPECT_STREQ(c.valueText, (LPCTSTR)keypad->GetValueText());
    }
    // Other modes show the value as it is and keep its separators.
    Make([](CKeypadWnd& k) {
        k.SetValue(L"2.50");
        k.SetKeys(L"1;2");
    });
    EXPECT_EQ(L"2.50", Field());
    keypad->SetValue(L"2,50");
    EXPECT_STREQ(L"2,50", (LPCTSTR)keypad->GetValueText());
    EXPECT_DOUBLE_EQ(2.5, keypad->GetValueDouble());
    EXPECT_STREQ(L"2,50", (LPCTSTR)keypad->GetValueText()) << "reading the number leaves the text";
}

// MaskToKeyPattern reduces a mask to what the key switching needs: N where a digit key set
// belongs, L for any other character, nothing for angle brackets. "9-A9" becomes NLLN, so a hyphen
// calls for the letter keys.
TEST(KeypadMaskTest, PatternAndMatching)
{
    struct PatternCase
    {
        const wchar_t* mask;
        const wchar_t* pattern;
    } patterns[] = { { L"", L"" }, { L"9999", L"NNNN" }, { L"<99A>", L"NNL" }, { L"9-A9", L"NLLN" }, { L"<>", L"" } };
    for (const PatternCase& c : patterns)
        EXPECT_STREQ(c.pattern, (LPCTSTR)CKeypadWnd::MaskToKeyPattern(c.mask)) << CW2A(c.mask);

    // Matching is stricter than the pattern: a hyphen in the mask must be a hyphen in the text, so
    // "1+2" fails "9-9". Letters match in either case. No mask accepts everything, but "<>" is a
    // mask without positions and accepts just the empty text.
    struct MatchCase
    {
        const wchar_t* mask;
        const wchar_t* text;
        bool matches;
    } matches[] = {
        { L"", L"anything", true },
        { L"", L"", true },
        { L"99A", L"12B", true },
        { L"99A", L"12b", true },
        { L"99A", L"12", false },
        { L"99A", L"123", false },
        { L"99A", L"1BB", false },
        { L"99A", L"12B3", false },
        { L"<99>", L"12", true },
        { L"<>", L"", true },
        { L"<>", L"a", false },
        { L"9-9", L"1-2", true },
        { L"9-9", L"1+2", false },
        { L"9999999999", L"0123456789", true },
        { L"9999999999", L"012345678A", false },
    };
    for (const MatchCase& c : matches)
    {
        // Both sides are made strings first; a converted text and a literal are plain pointers and
        // can't be added.
        SCOPED_TRACE(std::string(CW2A(c.mask)) + " / " + std::string(CW2A(c.text)));
        EXPECT_EQ(c.matches, CKeypadWnd::MatchesMask(c.text, c.mask) != FALSE);
    }
}

// The colour follows the length first and the content second. With the three positions of "99A", a
// shorter text is dark grey and a longer one red; at exactly three, "12B" matches and turns dark
// blue, while "123" doesn't and keeps the theme's normal colour.
TEST_F(KeypadTest, TheFieldsColourShowsHowTheTextStandsToTheMask)
{
    Make([](CKeypadWnd& k) { k.SetMask(L"99A"); });
    // Taken from the style that is in force for this field, so the test holds for any theme. It
    // needs the field to exist, hence after Make.
    const CThemeStyle* pStyle =
        CStyleManager::GetInstance()->GetStyle(GetControlState(&keypad->GetEdit()), STYLE_KIND_EDIT, 0);
    COLORREF normal = pStyle->GetTextColor().GetColor();
    struct Case
    {
        const wchar_t* text;
        COLORREF color;
    } cases[] = {
        { L"", 0x404040 }, { L"12", 0x404040 }, { L"12B", 0x800000 }, { L"123", normal }, { L"12BC", 0x0000FF },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.color, FieldColorFor(c.text)) << CW2A(c.text);

    // "<" and ">" take no position: a text longer than the positions is too long.
    keypad->SetMask(L"<99A>");
    // The mask is five characters long but has three positions. Were the brackets counted, these
    // four characters would be too few instead of too many.
    EXPECT_EQ(0x0000FFu, FieldColorFor(L"12BC"));
    EXPECT_EQ(0x800000u, FieldColorFor(L"12B"));
    EXPECT_EQ(0x404040u, FieldColorFor(L"1"));

    // Without a mask only an empty field is grey.
    Make();
    EXPECT_EQ(::GetSysColor(COLOR_GRAYTEXT), FieldColorFor(L""));
    EXPECT_EQ(normal, FieldColorFor(L"12"));
}

// The length of the text picks the mask position that comes next, and that position picks the
// keys. With "99A", after "12" the next is the A and letters appear; after "1" it is a 9 and the
// digits return. A full text has no next position, so the keys stay as they are.
TEST_F(KeypadTest, TheMaskOffersDigitOrLetterKeysByPosition)
{
    Make([](CKeypadWnd& k) { k.SetMask(L"99A"); });
    EXPECT_TRUE(keypad->IsMaskActive());
    EXPECT_EQ(kDigitLabels, KeyLabels(*keypad));
    TapKeys(L"12");
    EXPECT_EQ(L"12", Field());
    EXPECT_EQ(LetterLabelsWithClearAndOk(), KeyLabels(*keypad));
    TapKey(L"B");
    EXPECT_EQ(L"12B", Field());
    EXPECT_EQ(LetterLabelsWithClearAndOk(), KeyLabels(*keypad)) << "a full text switches nothing";
    keypad->Backspace();
    owner.Settle();
    EXPECT_EQ(L"12", Field());
    keypad->Backspace();
    owner.Settle();
    EXPECT_EQ(L"1", Field());
    EXPECT_EQ(kDigitLabels, KeyLabels(*keypad));

    // A key whose own tap changes the key set: the clear key of the letters, the backspace
    // button on the last character, a listener that switches on a key.
    CKeypadWnd::SetDefaultBackspaceIcon(IDB_PNG_BACKSPACE);
    Make([](CKeypadWnd& k) { k.SetMask(L"A99"); });
    TapKey(L"Q");
    EXPECT_EQ(kDigitLabels, KeyLabels(*keypad));
    // The key outlives its own click; the new keys come right after.
    CButton* pClear = keypad->FindKey(CKeypadWnd::idClear);
    HWND hClear = pClear->m_hWnd;
    // Sent and not tapped, so that the click has been handled in full when the call returns, but
    // no posted message has run yet. That is the moment to see that the key is still there:
    // rebuilding inside the click would delete the button whose own message is being handled.
    keypad->SendMessage(WM_COMMAND, MAKEWPARAM(CKeypadWnd::idClear, BN_CLICKED), (LPARAM)hClear);
    EXPECT_TRUE(::IsWindow(hClear));
    EXPECT_EQ(pClear, keypad->FindKey(CKeypadWnd::idClear));
    owner.Settle();
    // From here pClear points to a deleted key; just the window handle may still be asked about.
    EXPECT_FALSE(::IsWindow(hClear));
    EXPECT_EQ(L"", Field());
    EXPECT_EQ(LetterLabelsWithClearAndOk(), KeyLabels(*keypad));
    TapKey(L"Q");
    // The same through a real tap. After the Q the digit keys are up, so this C is the clear key.
    TapKey(L"C");
    EXPECT_EQ(L"", Field());
    EXPECT_EQ(LetterLabelsWithClearAndOk(), KeyLabels(*keypad));
    TapKey(L"Q");
    Tap(keypad->GetBackspaceButton()->m_hWnd);
    owner.Settle();
    EXPECT_EQ(L"", Field());
    EXPECT_EQ(LetterLabelsWithClearAndOk(), KeyLabels(*keypad));
    // Replaces all keys from inside the notification of a tapped key, while that key's click is
    // still running. The typed character must arrive in the field all the same, and the new keys
    // must be there once things have settled.
    struct CSwitchingListener : public CRecordingListener
    {
        CKeypadWnd* pKeypad = NULL;
        virtual void OnKeypadKey(const CString& text)
        {
            CRecordingListener::OnKeypadKey(text);
            pKeypad->SetKeys(L"X;Y;OK");
        }
    } switching;
    // A second keypad under the same owner. It is declared after its listener and so destroyed
    // before it, and before TearDown destroys the owner. The listener gets its pointer afterwards,
    // as each of the two needs the other.
    CKeypadWnd own(&switching, &owner);
    switching.pKeypad = &own;
    ASSERT_TRUE(own.Create(owner.GetClientArea()));
    owner.Settle();
    Tap(KeyLabelled(own, L"5")->m_hWnd);
    owner.Settle();
    EXPECT_EQ(L"5", TextOf(own.GetEdit()));
    EXPECT_EQ((std::vector<std::wstring>{ L"X", L"Y", L"OK" }), KeyLabels(own));
}

// Letters are the configured keys, but the mask has ten digit positions and wins at the start, so
// digits come up first. The letters are what the toggle then brings.
TEST_F(KeypadTest, TheDriverRouteKeypadStartsWithDigitsAndTogglesToLetters)
{
    Make([](CKeypadWnd& k) {
        k.SetMode(CKeypadWnd::modeLetters);
        k.SetMaxLength(10);
        k.SetMaskActive(TRUE);
        k.SetMask(L"9999999999");
        k.SetKeys(kLetters);
    });
    EXPECT_EQ(kDigitLabels, KeyLabels(*keypad));
    TypeOnDevice(L"01234567890");
    EXPECT_EQ(L"0123456789", Field()) << "ten at most";
    EXPECT_EQ(kDigitLabels, KeyLabels(*keypad));

    // Toggling also ends the switching by mask. Otherwise the emptied field below, whose next
    // position is a digit again, would bring the digit keys back at once.
    keypad->ToggleLetters();
    EXPECT_FALSE(keypad->IsMaskSwitching());
    EXPECT_EQ(LetterLabelsWithClearAndOk(), KeyLabels(*keypad));
    EXPECT_EQ(L"C", TextOf(*keypad->FindKey(2003))) << "the letter C types";
    keypad->SetValue(L"");
    owner.Settle();
    EXPECT_EQ(LetterLabelsWithClearAndOk(), KeyLabels(*keypad)) << "the mask switches no more";
    TapKeys(L"XC");
    EXPECT_EQ(L"XC", Field());
    // The toggle changes the keys at once; the check needs no settling in between.
    keypad->ToggleLetters();
    EXPECT_EQ(kDigitLabels, KeyLabels(*keypad));
}

TEST_F(KeypadTest, ARightToLeftSwipeDeletesOneCharacter)
{
    // The stroke has to go more than 50 to the left: 51 deletes, 50 doesn't. A steep one doesn't
    // count either, 60 across with 50 down, and neither does one to the right.
    struct Case
    {
        int dx;   // at 96 dpi, leftwards positive
        int dy;
        bool deletes;
    } cases[] = { { 60, 10, true }, { 40, 10, false }, { 51, 0, true }, { 50, 0, false }, { 60, 50, false }, { -60, 0, false } };
    Make();
    CRect client;
    keypad->GetClientRect(&client);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        keypad->SetValue(L"");
        TapKeys(L"123");
        // Worked back from the end point, which lies 5 above the bottom edge for each case, so the
        // stroke with the largest drop stays inside the window as well.
        POINT from = { client.right / 2 + ScaleX(30), client.bottom - ScaleY(5) - ScaleY(c.dy) };
        // The sign is taken out before scaling, so that ScaleX sees a positive length and both
        // directions are rounded alike.
        POINT to = { from.x - (c.dx < 0 ? -ScaleX(-c.dx) : ScaleX(c.dx)), from.y + ScaleY(c.dy) };
        Stroke(keypad->m_hWnd, from, to);
        owner.Settle();
        EXPECT_EQ(c.deletes ? L"12" : L"123", Field());
    }

    // Started on a key: the key is let go without a click.
    keypad->SetValue(L"");
    TapKeys(L"123");
    CButton* pKey = KeyLabelled(*keypad, L"5");
    CRect key;
    pKey->GetClientRect(&key);
    // Coordinates of the key, not of the keypad. The stroke is longer than the key is wide, so it
    // ends to the left of the key with a negative x.
    POINT from = { key.right - 2, key.bottom / 2 };
    POINT to = { from.x - ScaleX(60), from.y };
    Stroke(pKey->m_hWnd, from, to);
    owner.Settle();
    EXPECT_EQ(L"12", Field());
    // A button that doesn't get its release would stay pushed and keep the capture, swallowing the
    // next taps.
    EXPECT_EQ(0u, pKey->GetState() & BST_PUSHED);
    EXPECT_TRUE(::GetCapture() != pKey->m_hWnd);
    // The calls of the earlier cases are still in the list, since there was one Make for all of
    // them. Had the swipe clicked its key, "key:5" would be the last entry.
    EXPECT_EQ((std::vector<std::string>{ "key:1", "key:2", "key:3" }),
              std::vector<std::string>(listener.calls.end() - 3, listener.calls.end()));
}

TEST_F(KeypadTest, TheBackspaceButtonSitsBesideTheFieldAndDeletes)
{
    // Picks the icon by scale and must come before Make: a keypad made without a default icon has
    // no button at all.
    CKeypadWnd::SetDefaultBackspaceIcon(ScaleY(1) == 1 ? IDB_PNG_BACKSPACE : IDB_PNG_BACKSPACE_VGA);
    Make();
    CCustomButton* pButton = keypad->GetBackspaceButton();
    ASSERT_TRUE(pButton != NULL && pButton->GetSafeHwnd() != NULL);
    EXPECT_TRUE(pButton->GetImage() != NULL);
    EXPECT_EQ(CKeypadWnd::idBackspace, pButton->GetDlgCtrlID());
    CRect edit = pagetest::WindowRectIn(&keypad->GetEdit(), keypad);
    CRect button = pagetest::WindowRectIn(pButton, keypad);
    EXPECT_EQ(ScaleX(24), button.Width());
    EXPECT_EQ(ScaleY(24), button.Height());
    EXPECT_EQ(edit.right + ScaleX(4), button.left);
    EXPECT_EQ(edit.top, button.top);

    TapKeys(L"12");
    struct Step
    {
        // Starting from "12", the third tap finds the field already empty and must leave it so.
        const wchar_t* after;
    } steps[] = { { L"1" }, { L"" }, { L"" } };
    for (const Step& s : steps)
    {
        Tap(pButton->m_hWnd);
        owner.Settle();
        EXPECT_EQ(s.after, Field());
        // The tapped button would otherwise hold the focus, and the device's keys would no longer
        // reach the field.
        EXPECT_EQ(keypad->GetEdit().m_hWnd, ::GetFocus());
    }
}

// Each case starts with the value 7, which tells apart what a scan changes: the field, the value
// or neither. Without auto OK the code is shown but not taken. A refused code leaves both at 7,
// yet GetScanText still returns it.
TEST_F(KeypadTest, AScanFillsTheFieldAndWithAutoOkConfirms)
{
    struct Case
    {
        bool autoOk;
        bool digitsOnly;
        const wchar_t* code;
        const wchar_t* field;
        const wchar_t* value;
        bool confirmed;
    } cases[] = {
        { false, false, L"PKG-1", L"PKG-1", L"7", false },
        { true, false, L"PKG-1", L"PKG-1", L"PKG-1", true },
        { true, false, L"", L"7", L"7", false },   // an empty read takes nothing
        { true, true, L"12A", L"7", L"7", false },
        { true, true, L"123", L"123", L"123", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CW2A(c.code));
        Make([&](CKeypadWnd& k) {
            k.SetValue(L"7");
            k.SetAutoOk(c.autoOk);
            k.SetDigitsOnly(c.digitsOnly);
        });
        // The event is given away with the message: the receiver has to delete it, nothing here
        // does.
        keypad->PostMessage(WM_VKO_DIALOG_SCAN, 0, (LPARAM) new CScanEvent(0, c.code, L"EAN13"));
        owner.Settle();
        EXPECT_EQ(c.field, Field());
        EXPECT_STREQ(c.value, (LPCTSTR)keypad->GetValueText());
        // Compares the whole list, so a confirmed scan means exactly one "ok" and no key calls for
        // its characters.
        EXPECT_EQ(c.confirmed, listener.calls == std::vector<std::string>{ "ok" });
        EXPECT_STREQ(c.code, (LPCTSTR)keypad->GetScanText());
        EXPECT_STREQ(L"EAN13", (LPCTSTR)keypad->GetScanExtra());
    }

    // A scan is taken as it is, also by the decimal keypad.
    Make([](CKeypadWnd& k) { k.SetMode(CKeypadWnd::modeDecimal); });
    // SetValue would drop the zero and use the locale's separator for this text; a scan skips that
    // formatting.
    keypad->PostMessage(WM_VKO_DIALOG_SCAN, 0, (LPARAM) new CScanEvent(0, L"1.50"));
    owner.Settle();
    EXPECT_EQ(L"1.50", Field());
}

TEST_F(KeypadTest, ADigitsOnlyKeypadRefusesEveryOtherCharacter)
{
    Make([](CKeypadWnd& k) { k.SetDigitsOnly(TRUE); });
    TypeOnDevice(L"1a2-3,.4");
    EXPECT_EQ(L"1234", Field());
    TapKeys(L"5");
    EXPECT_EQ(L"12345", Field());
    // 0x16 is the character that Ctrl+V produces; an edit control pastes when it arrives, so the
    // keypad has to stop it before that.
    keypad->PostMessage(WM_CHAR, 0x16, 1);   // a paste is refused as well
    owner.Settle();
    EXPECT_EQ(L"12345", Field());

    // Without it, the digit keypad's field takes what the keyboard types.
    Make();
    TypeOnDevice(L"1a2");
    EXPECT_EQ(L"1a2", Field());
}

// The entry count picks the layout, tried here on both sides of its limits: 12, then 13 and 20,
// then 21 and 28. Portrait and landscape differ in columns, 4 against 7 for the middle size. The
// sign layout holds for 16 entries; at 17 the flag changes nothing and the general grid returns.
TEST(KeypadGridTest, TheGridFollowsTheNumberOfEntriesAndTheScreen)
{
    struct Case
    {
        int entries;
        bool portrait;
        bool signGrid;
        bool titled;
        int w, h, gx, gy, columns;   // at 96 dpi, untitled; h and gy scaled horizontally where hFromX
        bool hFromX;
    } cases[] = {
        { 12, true, false, false, 54, 44, 12, 7, 3, false },
        { 12, false, false, false, 45, 30, 8, 2, 3, false },
        { 13, true, false, false, 40, 38, 4, 4, 4, true },
        { 20, false, false, false, 40, 38, 4, 4, 7, true },
        { 21, true, false, false, 35, 38, 3, 3, 6, true },
        { 28, false, false, false, 35, 28, 3, 3, 8, true },
        { 16, true, true, false, 50, 44, 8, 7, 4, false },
        { 16, false, true, false, 45, 30, 8, 2, 4, false },
        { 17, true, true, false, 40, 38, 4, 4, 4, true },
        // A title takes 2 (portrait) or 4 (landscape) from the height.
        { 12, true, false, true, 54, 44, 12, 7, 3, false },
        { 12, false, false, true, 45, 30, 8, 2, 3, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.entries) + (c.portrait ? " portrait" : " landscape") + (c.signGrid ? " sign" : "") +
                     (c.titled ? " titled" : ""));
        CKeypadWnd::CKeyGrid grid = CKeypadWnd::GetKeyGrid(c.entries, c.portrait, c.signGrid, c.titled);
        EXPECT_EQ(ScaleX(c.w), grid.nWidth);
        // At scale 1 a titled portrait key is 44 - 2 = 42 high and a landscape one 30 - 4 = 26.
        // Width, gaps and columns stay the same.
        int titleLoss = c.titled ? ScaleY(c.portrait ? 2 : 4) : 0;
        EXPECT_EQ((c.hFromX ? ScaleX(c.h) : ScaleY(c.h)) - titleLoss, grid.nHeight);
        EXPECT_EQ(ScaleX(c.gx), grid.nGapX);
        EXPECT_EQ(c.hFromX ? ScaleX(c.gy) : ScaleY(c.gy), grid.nGapY);
        EXPECT_EQ(c.columns, grid.nColumns);
    }
}

TEST_F(KeypadTest, KeysSitInRowsCentredUnderTheFieldAtTheScreensCentre)
{
    struct Case
    {
        const wchar_t* keys;   // NULL: the digits
    } cases[] = { { NULL }, { kLetters }, { L"1;2;3;;4;5;6;;7;8;9;C;0;-;;OK" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys != NULL ? CW2A(c.keys) : "digits");
        Make([&](CKeypadWnd& k) {
            if (c.keys != NULL)
                k.SetKeys(c.keys);
            // Compares pointers, which works because the case holds kLetters itself.
            k.SetMaskActive(c.keys == kLetters);
        });
        CRect client;
        keypad->GetClientRect(&client);
        CRect edit = pagetest::WindowRectIn(&keypad->GetEdit(), keypad);
        // The field is 145 wide, 24 high and 8 from the top. Its right edge is the left edge plus
        // the width, so halving an odd width costs nothing: on a screen 240 wide at scale 1 it
        // runs from 48 to 193.
        EXPECT_EQ(uitest::RectText(CRect(GetScreenWidth() / 2 - ScaleX(145) / 2, ScaleY(8),
                                         GetScreenWidth() / 2 - ScaleX(145) / 2 + ScaleX(145), ScaleY(8) + ScaleY(24))),
                  uitest::RectText(edit));

        int n = keypad->GetKeyCount();
        CKeypadWnd::CKeyGrid grid = CKeypadWnd::GetKeyGrid(n, IsPortraitScreen(), FALSE, FALSE);
        // There is one gap fewer than there are columns. With keys 54 wide and gaps of 12, three
        // columns take 3 * 54 + 2 * 12 = 186, which leaves a margin of 27 on each side of a window
        // 240 wide.
        int rowWidth = grid.nColumns * grid.nWidth + (grid.nColumns - 1) * grid.nGapX;
        int x0 = (client.Width() - rowWidth) / 2;
        for (int i = 0; i < n; i++)
        {
            CButton* pKey = keypad->GetKey(i);
            if (pKey == NULL)
                continue;
            // From the cell index, gaps included, so a missing key leaves a hole instead of
            // pulling the following ones forward.
            int row = i / grid.nColumns, col = i % grid.nColumns;
            CRect want(0, 0, grid.nWidth, grid.nHeight);
            want.OffsetRect(x0 + col * (grid.nWidth + grid.nGapX), edit.bottom + ScaleY(4) + row * (grid.nHeight + grid.nGapY));
            EXPECT_EQ(uitest::RectText(want), uitest::RectText(pagetest::WindowRectIn(pKey, keypad))) << i;
        }
    }
}

TEST_F(KeypadTest, ScansStillOnTheirWayGoWithTheKeypad)
{
    Make();
    size_t before = dlgtest::CResourceFigures::Now().heapBytes;
    // Nothing settles between posting and destroying, so the events are still in the queue when
    // the window goes. Each holds 2000 characters, about 2 MB in all at two bytes each. If the
    // queue just dropped the messages, their pointers would be lost and the 256 KB allowance below
    // far exceeded.
    for (int i = 0; i < 500; i++)
        keypad->PostMessage(WM_VKO_DIALOG_SCAN, 0, (LPARAM) new CScanEvent(0, CString(L'S', 2000)));
    keypad->DestroyWindow();
    owner.Settle();
    size_t after = dlgtest::CResourceFigures::Now().heapBytes;
    EXPECT_LT(after, before + 256 * 1024) << before << " bytes before, " << after << " after";
}

TEST_F(KeypadTest, TheWindowClassAndItsBackground)
{
    Make();
    wchar_t name[64] = L"";
    ::GetClassNameW(keypad->m_hWnd, name, 64);
    EXPECT_STREQ(L"VKO_KEYPAD_WND", name);
    WNDCLASSW wc;
    ASSERT_TRUE(::GetClassInfoW(AfxGetInstanceHandle(), L"VKO_KEYPAD_WND", &wc));
    // A system colour index plus one stands in for a brush in a window class; there is no brush
    // object to free.
    EXPECT_EQ((HBRUSH)(COLOR_BACKGROUND + 1), wc.hbrBackground);
    EXPECT_EQ((UINT)(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS), wc.style);
    // WS_POPUP is in the mask so that a popup window fails the comparison, too.
    EXPECT_EQ(WS_CHILD | WS_VISIBLE, keypad->GetStyle() & (WS_CHILD | WS_VISIBLE | WS_POPUP));
    EXPECT_EQ(0, keypad->GetDlgCtrlID());
    EXPECT_TRUE(keypad->IsKindOf(RUNTIME_CLASS(CBaseWnd)));
    EXPECT_STREQ("CKeypadWnd", keypad->GetRuntimeClass()->m_lpszClassName);

    // Without a parent window there is nothing to create.
    CKeypadWnd orphan(&listener, NULL);
    EXPECT_FALSE(orphan.Create(CRect(0, 0, 100, 100)));
}

TEST_F(KeypadTest, TheOptionsThatTheProgramLeavesAtTheirDefaults)
{
    // The four-column grid with a sign key.
    std::vector<std::wstring> signGrid = { L"1", L"2", L"3", L"",  L"4",   L"5", L"6", L"",
                                           L"7", L"8", L"9", L"C", L"0", L"+/-", L"",  L"OK" };
    Make([](CKeypadWnd& k) { k.SetSignKey(TRUE); });
    EXPECT_EQ(signGrid, KeyLabels(*keypad));
    CKeypadWnd::CKeyGrid grid = CKeypadWnd::GetKeyGrid(16, IsPortraitScreen(), TRUE, FALSE);
    EXPECT_EQ(4, grid.nColumns);
    EXPECT_EQ(grid.nWidth, pagetest::WindowRectIn(keypad->GetKey(0), keypad).Width());
    // The sign key works on the trimmed text: it takes off every leading minus, "--5" becoming
    // "5", or puts one in front if there is none, even when the field is empty.
    struct SignCase
    {
        const wchar_t* before;
        const wchar_t* after;
    } signs[] = { { L" 12", L"-12" }, { L"-12", L"12" }, { L"--5", L"5" }, { L"", L"-" } };
    for (const SignCase& c : signs)
    {
        keypad->SetValue(c.before);
        TapId(CKeypadWnd::idSign);
        EXPECT_EQ(c.after, Field()) << CW2A(c.before);
    }
    Make([](CKeypadWnd& k) {
        k.SetSignKey(TRUE);
        k.SetMode(CKeypadWnd::modeDecimal);
    });
    EXPECT_EQ(((CString)GetDecimalSeparator()).Left(1), KeyLabels(*keypad)[14].c_str());

    // Sign and separator keys that edit instead of typing, the caret left at the end.
    Make([](CKeypadWnd& k) {
        k.SetDirectSignEditing(TRUE);
        k.SetKeys(L"1;2;-;.;OK");
    });
    // The minus is put in front or taken away again, but one that stands alone stays. The point is
    // added only if the text has no separator yet, and a comma counts as one.
    struct DirectCase
    {
        const wchar_t* before;
        const wchar_t* key;
        const wchar_t* after;
    } direct[] = {
        { L"12", L"-", L"-12" }, { L"-12", L"-", L"12" }, { L"-", L"-", L"-" }, { L"", L"-", L"-" },
        { L"12", L".", L"12." }, { L"1.2", L".", L"1.2" }, { L"1,2", L".", L"1,2" },
    };
    for (const DirectCase& c : direct)
    {
        SCOPED_TRACE(std::string(CW2A(c.before)) + " " + std::string(CW2A(c.key)));
        keypad->SetValue(c.before);
        TapKey(c.key);
        EXPECT_EQ(c.after, Field());
        // SetValue selects the whole text. If the edit hadn't moved the caret to the end, this 1
        // would replace everything.
        TapKey(L"1");
        EXPECT_EQ(std::wstring(c.after) + L"1", Field()) << "typing goes on at the end";
    }

    // Scans kept but not shown.
    Make([](CKeypadWnd& k) {
        k.SetShowScans(FALSE);
        k.SetValue(L"3");
    });
    keypad->PostMessage(WM_VKO_DIALOG_SCAN, 0, (LPARAM) new CScanEvent(0, L"X1"));
    owner.Settle();
    EXPECT_EQ(L"3", Field());
    EXPECT_STREQ(L"X1", (LPCTSTR)keypad->GetScanText());

    // A title moves the field down and makes the keys lower.
    Make([](CKeypadWnd& k) { k.SetTitle(L"Count"); });
    CRect edit = pagetest::WindowRectIn(&keypad->GetEdit(), keypad);
    // The title moves the field down by 13, from 8 to 21 at scale 1.
    EXPECT_EQ(ScaleY(8) + ScaleY(13), edit.top);
    grid = CKeypadWnd::GetKeyGrid(12, IsPortraitScreen(), FALSE, TRUE);
    EXPECT_EQ(grid.nHeight, pagetest::WindowRectIn(keypad->GetKey(0), keypad).Height());
    EXPECT_EQ(CKeypadWnd::GetKeyGrid(12, IsPortraitScreen(), FALSE, FALSE).nHeight - ScaleY(IsPortraitScreen() ? 2 : 4),
              grid.nHeight);

    // A placeholder is shown while the field is empty and unfocused, and never taken.
    Make([](CKeypadWnd& k) { k.SetPlaceholder(L"Qty"); });
    // Create gives the focus to the field, so it has to be taken away before the placeholder can
    // appear.
    owner.SetFocus();
    EXPECT_EQ(L"Qty", Field());
    TapKey(L"OK");
    EXPECT_STREQ(L"", (LPCTSTR)keypad->GetValueText());

    // Own backspace image (not owned) and own field font.
    CAlphaImage image;
    CFont* pFont = GetCachedFont(20, FW_NORMAL, FALSE, FALSE);
    Make([&](CKeypadWnd& k) {
        k.SetBackspaceImage(&image);
        k.SetEditFont(pFont);
    });
    ASSERT_TRUE(keypad->GetBackspaceButton() != NULL);
    EXPECT_EQ(&image, keypad->GetBackspaceButton()->GetImage());
    CRect button = pagetest::WindowRectIn(keypad->GetBackspaceButton(), keypad);
    // With an image of its own the button is 30 wide, not the 24 it has with the default icon.
    EXPECT_EQ(ScaleX(30), button.Width());
    EXPECT_EQ(ScaleY(24), button.Height());
    EXPECT_EQ((HFONT)pFont->GetSafeHandle(), (HFONT)keypad->GetEdit().SendMessage(WM_GETFONT));
    // Deleted here and not in TearDown because the keypad points to the local image, which ends
    // with this test. The NULL keeps TearDown from deleting it twice.
    delete keypad;
    keypad = NULL;
}

// The limit is two characters: "12" is confirmed at once, while "123" brings up a question. A
// refusal leaves the value empty and sends the listener no "ok".
TEST_F(KeypadTest, ALongValueIsConfirmedOnlyAfterAYes)
{
    struct Case
    {
        const wchar_t* typed;
        UINT answer;   // 0: no question
        bool confirmed;
    } cases[] = { { L"12", 0, true }, { L"123", IDOK, true }, { L"123", IDCANCEL, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CW2A(c.typed));
        Make([](CKeypadWnd& k) { k.SetConfirmLength(2); });
        TapKeys(c.typed);
        CString question;
        // The SendMessage below doesn't return while the box is open, so the answer has to be
        // prepared beforehand. The script waits until a dialog is active, notes its text and
        // presses a button from within the box's own message loop.
        dlgtest::CModalScript script;
        script.Then([] { return dlgtest::ActiveDialog() != NULL; }, [&] {
            CWnd* pBox = CWnd::FromHandlePermanent(dlgtest::ActiveDialog());
            CMessageBoxDlg* pMessage = dynamic_cast<CMessageBoxDlg*>(pBox);
            if (pMessage != NULL)
                question = pMessage->GetText();
            // Posted, so that the box closes after this step has returned and not during it.
            pBox->PostMessage(WM_COMMAND, c.answer, 0);
        });
        if (c.answer != 0)
            script.Start();
        keypad->SendMessage(WM_COMMAND, IDOK, 0);
        script.Stop();
        // Searched for, not compared as a whole, since the typed keys have left their calls in the
        // list as well.
        EXPECT_EQ(c.confirmed, std::find(listener.calls.begin(), listener.calls.end(), "ok") != listener.calls.end());
        EXPECT_STREQ(c.confirmed ? c.typed : L"", (LPCTSTR)keypad->GetValueText());
        if (c.answer != 0)
        {
            EXPECT_STREQ(L"123\r\nIs this correct quantity?", (LPCTSTR)question);
        }
    }
}

TEST_F(KeypadTest, Screenshots)
{
    if (!dlgtest::OnDeviceScreen())
        GTEST_SKIP() << "photographs the device screen";
    CKeypadWnd::SetDefaultBackspaceIcon(ScaleY(1) == 1 ? IDB_PNG_BACKSPACE : IDB_PNG_BACKSPACE_VGA);
    struct Shot
    {
        const wchar_t* name;
        std::function<void(CKeypadWnd&)> configure;
        const wchar_t* typed;
    } shots[] = {
        { L"keypad_digits", [](CKeypadWnd& k) { k.SetValue(L"42"); }, NULL },
        { L"keypad_weight_themed",
          [](CKeypadWnd& k) {
              k.SetThemedButtons(TRUE);
              k.SetMode(CKeypadWnd::modeDecimal);
              k.SetMaxIntegerDigits(5);
              k.SetMaxDecimalDigits(2);
          },
          L"12" },
        { L"keypad_route_letters",
          [](CKeypadWnd& k) {
              k.SetThemedButtons(TRUE);
              k.SetMaxLength(10);
              k.SetMask(L"9999999999");
              k.SetKeys(kLetters);
          },
          NULL },
        { L"keypad_phone", [](CKeypadWnd& k) { k.SetKeys(L"1;2;3;4;5;6;7;8;9;+;0;OK"); }, L"+4" },
    };
    for (const Shot& s : shots)
    {
        Make(s.configure);
        if (s.typed != NULL)
            TapKeys(s.typed);
        // The mask starts this keypad with digits, so 12 is typed on the device first; after the
        // toggle the letter keys are there to be tapped.
        if (wcscmp(s.name, L"keypad_route_letters") == 0)
        {
            TypeOnDevice(L"12");
            keypad->ToggleLetters();
            TapKeys(L"AB");
        }
        keypad->GetSoftKeyBar()->EnableSip(FALSE);
        keypad->Invalidate();
        dlgtest::SaveShotOf(s.name, keypad->m_hWnd);
    }
}

// ---- The titled base window ------------------------------------------------------------

class CTestBaseWnd : public CBaseWnd
{
public:
    // Registers the class on each call, which is allowed: a name that is already registered counts
    // as success.
    BOOL Create(CWnd* pParent, DWORD dwStyle, const RECT& rect)
    {
        RegisterClass(L"TarvelTestBaseWnd", (HBRUSH)(COLOR_WINDOW + 1));
        return CreateEx(0, L"TarvelTestBaseWnd", L"", dwStyle, rect, pParent, 0);
    }
    // Notes the stroke and answers as the test asks. TRUE uses up the release, FALSE lets it go on
    // to the window.
    virtual BOOL OnGesture(const POINT& from, const POINT& to)
    {
        gestures.push_back({ from, to });
        return consume;
    }
    virtual BOOL OnTalkKey(const MSG& msg)
    {
        talks.push_back(msg.wParam);
        return TRUE;
    }

    struct Gesture
    {
        POINT from, to;
    };
    std::vector<Gesture> gestures;
    std::vector<WPARAM> talks;
    int releases = 0;   // WM_LBUTTONUP that reached the window
    UINT clicks = 0;    // BN_CLICKED of its buttons
    BOOL consume = TRUE;

protected:
    // Counts what really reaches the window before the base class sees it. A release that was used
    // up as a gesture doesn't get this far, which is how the tests tell the two apart.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_LBUTTONUP)
            releases++;
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
            clicks++;
        return CBaseWnd::WindowProc(message, wParam, lParam);
    }
};

class BaseWndTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(owner.CreateOwner()); }
    void TearDown() override
    {
        // Some tests don't create the window and one destroys it itself. If it exists, it goes
        // before its owner.
        if (wnd.GetSafeHwnd() != NULL)
            wnd.DestroyWindow();
        owner.DestroyWindow();
    }
    CKeypadOwner owner;
    CTestBaseWnd wnd;
};

TEST_F(BaseWndTest, AReleaseWhereThePenWentDownIsATapAnyOtherAGesture)
{
    ASSERT_TRUE(wnd.Create(&owner, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200)));
    struct Case
    {
        POINT from, to;
        BOOL consume;
        bool gesture;
        int releases;
    } cases[] = {
        { { 50, 50 }, { 50, 50 }, TRUE, false, 1 },
        { { 50, 50 }, { 51, 50 }, TRUE, true, 0 },
        { { 50, 50 }, { 50, 49 }, FALSE, true, 1 },
        { { 120, 80 }, { 10, 90 }, TRUE, true, 0 },
    };
    // The pen messages are posted, so they pass through the message loop as real input does; sent
    // ones would go straight to the window procedure. There is no tolerance: a single pixel
    // between down and up makes a gesture.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.to.x) + "," + std::to_string(c.to.y));
        wnd.gestures.clear();
        wnd.releases = 0;
        wnd.consume = c.consume;
        ::PostMessage(wnd.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.from.x, c.from.y));
        ::PostMessage(wnd.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(c.to.x, c.to.y));
        owner.Settle();
        // Fatal, since the first gesture is read below.
        ASSERT_EQ(c.gesture ? 1u : 0u, wnd.gestures.size());
        if (c.gesture)
        {
            EXPECT_EQ(c.from.x, wnd.gestures[0].from.x);
            EXPECT_EQ(c.from.y, wnd.gestures[0].from.y);
            EXPECT_EQ(c.to.x, wnd.gestures[0].to.x);
            EXPECT_EQ(c.to.y, wnd.gestures[0].to.y);
        }
        EXPECT_EQ(c.releases, wnd.releases);
    }

    // A stroke that starts on a button: the button lets go of the pen without a click.
    CButton button;
    ASSERT_TRUE(button.Create(L"Key", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(20, 20, 120, 60), &wnd, 77));
    wnd.consume = TRUE;
    wnd.gestures.clear();
    ::PostMessage(button.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(90, 20));
    owner.Settle();
    // Read between down and up, to prove that the button had really taken the pen before it has to
    // let go.
    bool pushedWhileDown = (button.GetState() & BST_PUSHED) != 0;
    ::PostMessage(button.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 22));
    owner.Settle();
    EXPECT_TRUE(pushedWhileDown);
    EXPECT_EQ(1u, wnd.gestures.size());
    EXPECT_EQ(0u, button.GetState() & BST_PUSHED);
    EXPECT_TRUE(::GetCapture() != button.m_hWnd);
    // The release at (10, 22) still lies inside the button, which is 100 by 40, so a plain button
    // would have clicked. The stroke is a gesture just because the point differs from where the
    // pen went down.
    EXPECT_EQ(0u, wnd.clicks);
    button.DestroyWindow();

    // The Talk key's release.
    ::PostMessage(wnd.m_hWnd, WM_KEYUP, VK_F3, 0);
    ::PostMessage(wnd.m_hWnd, WM_KEYUP, VK_F4, 0);
    owner.Settle();
    // Of the two keys F3 alone is passed on as Talk.
    EXPECT_EQ((std::vector<WPARAM>{ VK_F3 }), wnd.talks);
}

TEST_F(BaseWndTest, TitlesFromTheStringTable)
{
    // The title's rectangle is known before there is a window; this test doesn't create one.
    EXPECT_EQ(::GetSystemMetrics(SM_CXSCREEN), wnd.GetTitleRect().right);
    EXPECT_EQ(ScaleY(25), wnd.GetTitleHeight());
    EXPECT_EQ(ScaleY(25), wnd.GetTitleRect().bottom);
    EXPECT_EQ(GetHalfHighlightColor(), wnd.GetTitleTextColor());
    // Taken as pixels, without scaling, unlike the default height of 25.
    wnd.SetTitleHeight(30);
    EXPECT_EQ(30, wnd.GetTitleRect().bottom);
    wnd.SetTitleId(IDS_YES);
    EXPECT_STREQ(L"Yes", (LPCTSTR)wnd.GetTitle());
    wnd.SetTitleIdSuffix(IDS_CANCEL, L" (2)");
    EXPECT_STREQ(L"Cancel (2)", (LPCTSTR)wnd.GetTitle());
    wnd.SetTitleIdSuffix(IDS_CANCEL, NULL);
    EXPECT_STREQ(L"Cancel", (LPCTSTR)wnd.GetTitle());
}

TEST_F(BaseWndTest, TheTitleStripIsDrawnOnlyForATitle)
{
    ASSERT_TRUE(wnd.Create(&owner, WS_CHILD | WS_VISIBLE, CRect(0, 0, ScaleX(200), ScaleY(100))));
    CRect client;
    wnd.GetClientRect(&client);
    BITMAPINFO bmi;
    ZeroMemory(&bmi, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = client.Width();
    // A negative height stores the top row first, so that y times width plus x finds a pixel. At
    // 32 bits a row needs no padding.
    bmi.bmiHeader.biHeight = -client.Height();
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* pBits = NULL;
    HDC screen = ::GetDC(NULL);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP dib = ::CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &pBits, NULL, 0);
    ::ReleaseDC(NULL, screen);
    ASSERT_TRUE(mem != NULL && dib != NULL);
    HGDIOBJ old = ::SelectObject(mem, dib);
    const DWORD* pixels = (const DWORD*)pBits;
    // Reads the bitmap's memory directly. GDI may hold drawing back in a batch, so it is flushed
    // first. The bitmap keeps red in the higher byte and blue in the lowest, a COLORREF the other
    // way round, hence the rebuilding through RGB.
    auto at = [&](int x, int y) {
        ::GdiFlush();
        DWORD p = pixels[(size_t)y * client.Width() + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    // The magenta ground marks every pixel that DrawTitle leaves alone, and the white background
    // colour shows that the strip is filled with the DC's colour.
    auto paint = [&] {
        CBrush magenta(RGB(255, 0, 255));
        ::FillRect(mem, &client, (HBRUSH)magenta.GetSafeHandle());
        ::SetBkColor(mem, RGB(255, 255, 255));
        wnd.DrawTitle(CDC::FromHandle(mem));
    };

    paint();
    EXPECT_EQ(RGB(255, 0, 255), at(1, 1)) << "an empty title draws no strip";

    wnd.SetTitle(L"Weight");
    paint();
    int h = wnd.GetTitleHeight();
    EXPECT_EQ(RGB(255, 255, 255), at(client.Width() - 2, 1)) << "the DC's background colour";
    // At scale 1 the strip is 25 high and covers rows 0 to 24: the line is on row 24, and row 25
    // must still be magenta.
    EXPECT_EQ(RGB(0, 0, 0), at(client.Width() / 2, h - ScaleY(1))) << "the bottom line";
    EXPECT_EQ(RGB(255, 0, 255), at(1, h)) << "nothing below the strip";
    bool titleInk = false;
    // Looks for ink in the left half, a little in from the edges so that the bottom line isn't
    // taken for text.
    for (int y = ScaleY(2); y < h - ScaleY(2); y++)
        for (int x = ScaleX(2); x < client.Width() / 2; x++)
            titleInk = titleInk || at(x, y) != RGB(255, 255, 255);
    EXPECT_TRUE(titleInk);

    wnd.SetLineColor(RGB(0, 128, 0));
    paint();
    EXPECT_EQ(RGB(0, 128, 0), at(client.Width() / 2, h - ScaleY(1)));

    ::SelectObject(mem, old);
    ::DeleteObject(dib);
    ::DeleteDC(mem);
}

TEST_F(BaseWndTest, TheSoftKeyBarLivesWithTheWindowAndTakesItsMenuOnActivation)
{
    int top = CeGetTopBarHeight();
    ASSERT_TRUE(wnd.Create(NULL, WS_POPUP | WS_VISIBLE, CRect(0, top, 200, 200)));
    CVKOSoftKeyBar* pBar = wnd.GetSoftKeyBar();
    ASSERT_TRUE(pBar != NULL);
    ASSERT_TRUE(pBar->HasWindow());
    HWND hBar = pBar->GetHwnd();
    EXPECT_TRUE(::IsWindowVisible(hBar));

    wnd.SetSoftKeyMenuId(IDR_MENU_KEYPAD);
    // Setting the menu id just stores it; the bar takes the menu when the window is activated. The
    // bar's handle is asked for again afterwards, in case it has changed.
    wnd.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    hBar = pBar->GetHwnd();
    int command = 0;
    EXPECT_EQ(L"ABC\\123", pagetest::KeyText(hBar, 0, &command));
    EXPECT_EQ(ID_KEYPAD_TOGGLE_LETTERS, command);
    wnd.SetSoftKeyText(ID_KEYPAD_TOGGLE_LETTERS, L"Letters");
    EXPECT_EQ(L"Letters", pagetest::KeyText(hBar, 0));

    wnd.DestroyWindow();
    // The bar object is gone with the window, so pBar must not be used from here on; the saved
    // handle is enough to check that its window went too.
    EXPECT_TRUE(wnd.GetSoftKeyBar() == NULL);
    EXPECT_FALSE(::IsWindow(hBar));
}

TEST_F(BaseWndTest, TheClassIsRegisteredOnce)
{
    EXPECT_TRUE(wnd.RegisterClass(L"TarvelTestBaseWnd2", (HBRUSH)(COLOR_WINDOW + 1)));
    // A second registration succeeds but changes nothing, so the NULL brush is ignored and the
    // class keeps the first one.
    EXPECT_TRUE(wnd.RegisterClass(L"TarvelTestBaseWnd2", NULL));
    WNDCLASSW wc;
    ASSERT_TRUE(::GetClassInfoW(AfxGetInstanceHandle(), L"TarvelTestBaseWnd2", &wc));
    EXPECT_EQ((HBRUSH)(COLOR_WINDOW + 1), wc.hbrBackground) << "the first registration stands";
    EXPECT_EQ(::LoadCursor(NULL, IDC_ARROW), wc.hCursor);
    EXPECT_STREQ("CBaseWnd", RUNTIME_CLASS(CBaseWnd)->m_lpszClassName);
    EXPECT_TRUE(RUNTIME_CLASS(CBaseWnd)->m_pBaseClass == RUNTIME_CLASS(CWnd));
}

} // namespace
