/*
 * Stores the look of owner-drawn controls in a map from kind and variant to a set of styles by
 * state, and paints with them. A control finds its state, asks for the style and hands that style
 * to the drawing calls, which pass its parts to the painter. There are two separate fallbacks: the
 * style lookup replaces a whole missing set, while the drawing calls replace a single missing part
 * from the default set. The constructor fills the map, and storing a set deletes the one it
 * replaces, so a style pointer must not be kept beyond that.
 */
#include "ui/StyleManager.h"
#include "ui/Colors.h"
#include "ui/StylePainter.h"
#include "afxwin.h"

IMPLEMENT_DYNAMIC(CStyleManager, CObject)

CStyleManager* CStyleManager::GetInstance()
{
    // Never destroyed: controls may still paint while static objects go away at exit.
    static CStyleManager* s_pInstance = new CStyleManager;
    return s_pInstance;
}

// The 10 is the map's allocation block size, not a limit on the number of sets.
CStyleManager::CStyleManager() : m_pPainter(new CStylePainter), m_sets(10)
{
    // Needs the map ready, since each set is stored as soon as it is made. The default set is not
    // touched here and keeps what its own constructor gave it.
    BuildDefaultStyles();
}

CStyleManager::~CStyleManager()
{
    POSITION pos = m_sets.GetStartPosition();
    while (pos != NULL)
    {
        ULONGLONG key;
        CStyleStateSet* pSet;
        // Moves pos on before the set is deleted. The map holds bare pointers, so RemoveAll alone
        // would free none of the sets.
        m_sets.GetNextAssoc(pos, key, pSet);
        delete pSet;
    }
    m_sets.RemoveAll();
    delete m_pPainter;
}

const CStyleStateSet* CStyleManager::GetStateSet(int nKind, int nVariant) const
{
    CStyleStateSet* pSet = NULL;
    // The key holds the kind in its upper 32 bits and the variant in its lower 32, so kind 1 with
    // variant 2 cannot meet kind 2 with variant 1.
    return m_sets.Lookup(MakeKey(nKind, nVariant), pSet) ? pSet : NULL;
}

// A NULL pSet removes the entry, after which GetStyle falls back for that key. Styles obtained
// earlier from the replaced set are dangling afterwards.
void CStyleManager::SetStateSet(int nKind, int nVariant, CStyleStateSet* pSet)
{
    ULONGLONG key = MakeKey(nKind, nVariant);
    CStyleStateSet* pOld = NULL;
    // Storing the same pointer again must not delete it, or the map would keep a freed set.
    if (m_sets.Lookup(key, pOld) && pOld != pSet)
        delete pOld;
    if (pSet != NULL)
        m_sets.SetAt(key, pSet);
    else
        m_sets.RemoveKey(key);
}

// Header variant 5, for example, has no set and gets that of variant 0. Property row variant 1
// finds nothing under 1 or 0 and ends at the default set.
const CThemeStyle* CStyleManager::GetStyle(int nState, int nKind, int nVariant) const
{
    const CStyleStateSet* pSet = GetStateSet(nKind, nVariant);
    if (pSet == NULL && nVariant != 0)
        pSet = GetStateSet(nKind, 0);
    if (pSet == NULL)
        pSet = &m_defaultSet;
    return &pSet->GetStyle(nState);
}

void CStyleManager::DrawBackground(HDC hdc, const RECT& rect, const CThemeStyle* pStyle, int nState, int nKind, int nVariant)
{
    // The default is chosen for the same state, so a style without a fill still changes its
    // background as the control is pressed or disabled, as far as the default set differs there.
    if (pStyle == NULL || !pStyle->HasBackground())
        pStyle = &m_defaultSet.GetStyle(nState);
    m_pPainter->FillBackground(hdc, rect, pStyle->GetBackground(), nKind, nVariant);
}

void CStyleManager::DrawFrame(HDC hdc, const RECT& rect, const CThemeStyle* pStyle, int nState, int nKind, int nVariant)
{
    // The flag decides, not the sides: a style with the flag set but no sides keeps its own
    // border, for which the painter draws nothing.
    if (pStyle == NULL || !pStyle->HasBorder())
        pStyle = &m_defaultSet.GetStyle(nState);
    m_pPainter->DrawBorder(hdc, rect, pStyle->GetBorder(), nKind, nVariant);
}

void CStyleManager::ApplyTextColor(HDC hdc, const RECT& rect, const CThemeStyle* pStyle, int nState, int nKind, int nVariant)
{
    if (pStyle == NULL || !pStyle->HasTextColor())
        pStyle = &m_defaultSet.GetStyle(nState);
    m_pPainter->ApplyTextColor(hdc, rect, pStyle->GetTextColor(), nKind, nVariant);
}

// The CDC overloads only unwrap the handle; a NULL pDC becomes a NULL HDC and is passed on.
void CStyleManager::DrawBackground(CDC* pDC, const RECT& rect, const CThemeStyle* pStyle, int nState, int nKind, int nVariant)
{
    DrawBackground(pDC != NULL ? pDC->GetSafeHdc() : NULL, rect, pStyle, nState, nKind, nVariant);
}

void CStyleManager::DrawFrame(CDC* pDC, const RECT& rect, const CThemeStyle* pStyle, int nState, int nKind, int nVariant)
{
    DrawFrame(pDC != NULL ? pDC->GetSafeHdc() : NULL, rect, pStyle, nState, nKind, nVariant);
}

void CStyleManager::ApplyTextColor(CDC* pDC, const RECT& rect, const CThemeStyle* pStyle, int nState, int nKind, int nVariant)
{
    ApplyTextColor(pDC != NULL ? pDC->GetSafeHdc() : NULL, rect, pStyle, nState, nKind, nVariant);
}

// The set is stored before it is filled. The map owns it, so the caller only writes styles through
// the returned pointer and does not delete it.
CStyleStateSet* CStyleManager::NewSet(int nKind, int nVariant)
{
    CStyleStateSet* pSet = new CStyleStateSet;
    SetStateSet(nKind, nVariant, pSet);
    return pSet;
}

// One working style is changed step by step through the whole table; each assignment copies
// it as it stands at that step, so later kinds start from what earlier steps left in it.
void CStyleManager::BuildDefaultStyles()
{
    const COLORREF BF = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF HL = ::GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF WF = ::GetSysColor(COLOR_WINDOWFRAME);
    const COLORREF SB = ::GetSysColor(COLOR_SCROLLBAR);
    CThemeStyle style;

    // Buttons, variant 0 plain and 1 toggled and checked.
    {
        CStyleStateSet* pPlain = NewSet(STYLE_KIND_BUTTON, 0);
        CStyleStateSet* pChecked = NewSet(STYLE_KIND_BUTTON, 1);
        style.SetBorderWidth(2);
        COLORREF a = ScaleColor(BF, 0.9f);
        style.SetSolidBackground(ScaleColor(a, 255.0f));
        style.SetBorderColor(WF);
        pPlain->SetStyle(STYLE_STATE_DISABLED, style);
        pChecked->SetStyle(STYLE_STATE_DISABLED, style);

        // Only the fill changes here, so the plain normal button keeps the window-frame border of
        // the disabled one.
        style.SetBackground(a, ScaleColor(a, 1.4f));
        pPlain->SetStyle(STYLE_STATE_NORMAL, style);

        COLORREF b = ScaleColor(HL, 1.7f);
        COLORREF c = ScaleColor(b, 2.3f);
        // When the lighter end comes out white, both ends are darkened by the same factor, which
        // keeps the gradient from running into pure white.
        if (IsWhiteColor(c))
        {
            c = ScaleColor(c, 0.9f);
            b = ScaleColor(b, 0.9f);
        }
        style.SetBorderColor(ScaleColor(WF, 1.4f));
        style.SetBackground(b, c);
        pChecked->SetStyle(STYLE_STATE_NORMAL, style);

        // The border colour just set for the checked button is still in the working style, so the
        // focused plain button gets it too.
        COLORREF d = ScaleColor(HL, 0.9f);
        style.SetBackground(d, ScaleColor(d, 1.4f));
        pPlain->SetStyle(STYLE_STATE_FOCUSED, style);

        COLORREF e = ScaleColor(HL, 1.6f);
        COLORREF f = ScaleColor(e, 2.1f);
        if (IsWhiteColor(f))
        {
            f = ScaleColor(f, 0.8f);
            e = ScaleColor(e, 0.8f);
        }
        style.SetBackground(e, f);
        style.SetBorderColor(HL);
        pChecked->SetStyle(STYLE_STATE_FOCUSED, style);

        // Both variants look alike when pressed, with the highlight border left from the focused
        // checked button.
        style.SetBackground(0, BF);
        pPlain->SetStyle(STYLE_STATE_PRESSED, style);
        pChecked->SetStyle(STYLE_STATE_PRESSED, style);
    }

    // Containers.
    {
        COLORREF a = ScaleColor(SB, 0.9f);
        style.SetBackground(ScaleColor(a, 1.4f), a);
        style.SetBorderSides(0);
        NewSet(STYLE_KIND_CONTAINER, 0)->SetAll(style);
    }

    // Toolbar items.
    {
        CStyleStateSet* pSet = NewSet(STYLE_KIND_TOOLBAR_ITEM, 0);
        // The same two shades as the container, so an idle or disabled toolbar item blends into
        // the bar behind it.
        COLORREF a = ScaleColor(SB, 0.9f);
        style.SetBackground(ScaleColor(a, 1.4f), a);
        style.SetBorderSides(0);
        pSet->SetStyle(STYLE_STATE_NORMAL, style);
        pSet->SetStyle(STYLE_STATE_DISABLED, style);

        a = ScaleColor(::GetSysColor(COLOR_BTNHIGHLIGHT), 0.9f);
        style.SetBackground(ScaleColor(a, 1.4f), a);
        // Only the sides are switched on again; the width of 2 and the highlight colour still come
        // from the button steps.
        style.SetBorderSides(CThemeBorder::sideAll);
        pSet->SetStyle(STYLE_STATE_FOCUSED, style);

        style.SetBackground(SB, 0);
        style.SetHasBorder(TRUE);
        style.SetBorderSides(CThemeBorder::sideAll);
        pSet->SetStyle(STYLE_STATE_PRESSED, style);
    }

    // Header bar: variant 0 with its bottom line, 1 without.
    style.SetBorderSides(CThemeBorder::sideBottom);
    // The fill is the one left by the pressed toolbar item; between the two header variants only
    // the sides change.
    NewSet(STYLE_KIND_HEADER, 0)->SetAll(style);
    style.SetBorderSides(0);
    NewSet(STYLE_KIND_HEADER, 1)->SetAll(style);

    // List rows: 0 shaded, 1 plain, 2 list menu rows.
    {
        CStyleStateSet* pShaded = NewSet(STYLE_KIND_LIST_ROW, 0);
        CStyleStateSet* pPlain = NewSet(STYLE_KIND_LIST_ROW, 1);
        style.SetBackground(RGB(255, 255, 255), BF);
        style.SetBorderSides(CThemeBorder::sideBottom);
        style.SetBorderColor(RGB(128, 128, 128));
        style.SetBorderWidth(1);
        style.SetBackgroundMode(CThemeColorPair::modeBands);
        pShaded->SetStyle(STYLE_STATE_NORMAL, style);
        // The grey text goes into a copy, so that the working style moves on to the next rows
        // without it.
        CThemeStyle grey(style);
        grey.SetTextColor(::GetSysColor(COLOR_GRAYTEXT));
        pShaded->SetStyle(STYLE_STATE_DISABLED, grey);

        COLORREF light, face;
        GetButtonFaceShades(light, face);
        style.SetBackground(light, face);
        // The band mode set for the shaded rows would otherwise carry over to the plain ones.
        style.SetBackgroundMode(CThemeColorPair::modeVertical);
        pPlain->SetStyle(STYLE_STATE_NORMAL, style);
        grey = style;
        grey.SetTextColor(::GetSysColor(COLOR_GRAYTEXT));
        pPlain->SetStyle(STYLE_STATE_DISABLED, grey);

        // Focused and pressed rows look the same in both variants; the grey bottom line stays from
        // the normal rows.
        style.SetSolidBackground(HL);
        style.SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
        pShaded->SetStyle(STYLE_STATE_FOCUSED, style);
        pShaded->SetStyle(STYLE_STATE_PRESSED, style);
        pPlain->SetStyle(STYLE_STATE_FOCUSED, style);
        pPlain->SetStyle(STYLE_STATE_PRESSED, style);

        // Starts from a fresh style instead of the working one, so none of the fills and lines
        // gathered above reach the menu rows.
        CThemeStyle menuRow;
        menuRow.SetTextColor(RGB(128, 128, 128));
        NewSet(STYLE_KIND_LIST_ROW, 2)->SetAll(menuRow);
    }

    // Property rows: 2 a red frame, 3 a highlight frame, 4 blue text; 0 and 1 take the
    // default set.
    {
        // Fresh styles again, each setting only what marks its variant. A part whose flag stays
        // clear is filled in from the default set when it is drawn.
        CThemeStyle red;
        red.SetBorderColor(RGB(255, 0, 0));
        red.SetBorderWidth(2);
        NewSet(STYLE_KIND_PROPERTY_ROW, 2)->SetAll(red);
        CThemeStyle framed;
        framed.SetBorderColor(HL);
        framed.SetBorderWidth(2);
        NewSet(STYLE_KIND_PROPERTY_ROW, 3)->SetAll(framed);
        CThemeStyle blue;
        blue.SetTextColor(RGB(0, 0, 255));
        NewSet(STYLE_KIND_PROPERTY_ROW, 4)->SetAll(blue);
    }

    // Back to the working style as the list rows left it, including its thin grey bottom line; the
    // thumb and the info box replace only the fill.
    style.SetSolidBackground(SB);
    NewSet(STYLE_KIND_SCROLL_THUMB, 0)->SetAll(style);

    style.SetSolidBackground(::GetSysColor(COLOR_INFOBK));
    NewSet(STYLE_KIND_INFO, 0)->SetAll(style);
}

// The order of the tests sets the priority: disabled wins over pressed, and pressed over focused,
// so a focused button that is held down reports pressed.
int GetControlState(CWnd* pWnd)
{
    if (pWnd == NULL || pWnd->GetSafeHwnd() == NULL || !::IsWindowEnabled(pWnd->GetSafeHwnd()))
        return STYLE_STATE_DISABLED;
    // BM_GETSTATE has its meaning only for buttons, hence the class test first. It looks at the
    // C++ class, so a button window wrapped in a plain CWnd goes on to the focus test.
    if (pWnd->IsKindOf(RUNTIME_CLASS(CButton)) &&
        (::SendMessage(pWnd->GetSafeHwnd(), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0)
        return STYLE_STATE_PRESSED;
    if (::GetFocus() == pWnd->GetSafeHwnd())
        return STYLE_STATE_FOCUSED;
    return STYLE_STATE_NORMAL;
}
