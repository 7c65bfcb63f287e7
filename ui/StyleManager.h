#pragma once
// The styles of the owner-drawn controls by control kind, variant and drawing state, and the
// painting of them. The process-wide instance is made with the default styles on first use
// (the first paint of a styled control), from the system colours of that moment, and lives
// until the process ends. User-interface thread only.
//
//     CStyleManager* pStyles = CStyleManager::GetInstance();
//     int nState = GetControlState(this);
//     const CThemeStyle* pStyle = pStyles->GetStyle(nState, STYLE_KIND_PAGE, 0);
//     pStyles->DrawBackground(hdc, rect, pStyle, nState, STYLE_KIND_PAGE, 0);
#include "afx.h"
#include "afxcoll.h"
#include "ui/ThemeStyle.h"

class CDC;
class CWnd;
class CStylePainter;

class CStyleManager : public CObject
{
    DECLARE_DYNAMIC(CStyleManager)

public:
    static CStyleManager* GetInstance();

    // A manager of its own with the default styles of the current system colours; the
    // program uses GetInstance.
    CStyleManager();
    virtual ~CStyleManager();

    // The style of (kind, variant) in that state: the set stored under (kind, variant), else
    // under (kind, 0) for a non-zero variant, else the default set. Never NULL.
    const CThemeStyle* GetStyle(int nState, int nKind, int nVariant) const;

    // Fill, frame and text colour of a style; a part whose flag is clear (or a NULL style)
    // is taken from the default set's style of that state.
    void DrawBackground(HDC hdc, const RECT& rect, const CThemeStyle* pStyle, int nState, int nKind, int nVariant);
    void DrawFrame(HDC hdc, const RECT& rect, const CThemeStyle* pStyle, int nState, int nKind, int nVariant);
    void ApplyTextColor(HDC hdc, const RECT& rect, const CThemeStyle* pStyle, int nState, int nKind, int nVariant);
    void DrawBackground(CDC* pDC, const RECT& rect, const CThemeStyle* pStyle, int nState, int nKind, int nVariant);
    void DrawFrame(CDC* pDC, const RECT& rect, const CThemeStyle* pStyle, int nState, int nKind, int nVariant);
    void ApplyTextColor(CDC* pDC, const RECT& rect, const CThemeStyle* pStyle, int nState, int nKind, int nVariant);

    // The set stored under exactly (kind, variant), or NULL.
    const CStyleStateSet* GetStateSet(int nKind, int nVariant) const;
    const CStyleStateSet& GetDefaultSet() const { return m_defaultSet; }
    // Takes ownership of pSet; a set stored under the same key before is deleted.
    void SetStateSet(int nKind, int nVariant, CStyleStateSet* pSet);

    CStylePainter* GetPainter() const { return m_pPainter; }

private:
    CStyleManager(const CStyleManager&) = delete;
    CStyleManager& operator=(const CStyleManager&) = delete;

    static ULONGLONG MakeKey(int nKind, int nVariant)
    {
        return ((ULONGLONG)(DWORD)nKind << 32) | (DWORD)nVariant;
    }
    CStyleStateSet* NewSet(int nKind, int nVariant);
    void BuildDefaultStyles();

    CStyleStateSet m_defaultSet;
    CStylePainter* m_pPainter;
    CMap<ULONGLONG, ULONGLONG, CStyleStateSet*, CStyleStateSet*> m_sets;
};

// The drawing state of a control: STYLE_STATE_DISABLED when pWnd is NULL, has no window or is
// disabled; STYLE_STATE_PRESSED for a CButton whose BM_GETSTATE has BST_PUSHED;
// STYLE_STATE_FOCUSED when it has the focus; else STYLE_STATE_NORMAL.
int GetControlState(CWnd* pWnd);
