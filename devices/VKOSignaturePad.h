#pragma once
// The control on which the customer signs with the stylus. It records up to 999 pen
// samples, draws each as it arrives (a dot, or one line segment),
// repaints flicker-free through an off-screen bitmap, can show a stored signature bitmap
// instead of its points, and saves what it holds as a one-bit BMP file named by a new GUID.
//
// The saved file is printed from the points, never copied from the screen: black ink on
// white, without the hint, the frame or the base line.
//
// Used on the user-interface thread only; the pad owns its point records.
#include "afxwin.h"
#include "afxcoll.h"
#include "devices/Signature.h"

class CFileBitmap;

class CVKOSignaturePad : public CWnd
{
public:
    enum { MaxPoints = CSignature::MaxPoints };
    // More samples than this make a signature.
    enum { SignedPointCount = 10 };

    CVKOSignaturePad();
    virtual ~CVKOSignaturePad();

    // WS_BORDER in the style becomes the pad's own frame (the bit is taken out).
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // The hint shown while the pad holds no points, from the string table.
    void SetCaptionId(UINT nId);
    const CString& GetCaption() const { return m_strCaption; }
    void SetShowBaseLine(BOOL bShow);
    BOOL IsShowingBaseLine() const { return m_bShowBaseLine != 0; }

    // Shows the bitmap (not taken over) instead of points, loading it when needed; NULL gives
    // FALSE and changes nothing. TRUE when the bitmap is loaded.
    BOOL SetSignature(CFileBitmap* pBitmap);
    CFileBitmap* GetShownBitmap() const { return m_pShownBitmap; }

    // A disabled pad takes no pen input.
    void Disable();
    void Enable();

    // CSignaturePoint pointers in the order drawn.
    const CPtrArray& GetPoints() const { return m_points; }
    // Replaces the points by copies of the given records.
    void SetPoints(const CPtrArray& points);
    int GetPointCount() const { return m_nPointCount; }

    // No points, no shown bitmap (it is not deleted); repainted at once.
    void Clear();
    BOOL IsSigned() const { return m_nPointCount > SignedPointCount; }
    BOOL IsEmpty() const { return m_nPointCount == 0; }

    void SetCanvasWidth(int nWidth) { m_nCanvasWidth = nWidth; }
    void SetCanvasHeight(int nHeight) { m_nCanvasHeight = nHeight; }
    int GetCanvasWidth() const { return m_nCanvasWidth; }
    int GetCanvasHeight() const { return m_nCanvasHeight; }
    // Each paint then takes the client size as the canvas size.
    void SetTrackCanvasSize(BOOL bTrack) { m_bTrackCanvasSize = bTrack ? 1 : 0; }

    // Writes the pad as a bitmap file in the folder (empty: GetDefaultFolder) under the file
    // name (empty: a new GUID text with ".bmp"); a new record owned by the caller, NULL when
    // the file could not be written. The base line is switched off for good first.
    CFileBitmap* Save(LPCTSTR pszFolder, LPCTSTR pszFileName);
    CFileBitmap* SaveAs(LPCTSTR pszFolder);
    // The path Save writes to for that folder and file name (the name already chosen).
    static CString MakeSavePath(LPCTSTR pszFolder, LPCTSTR pszFileName);
    // The program's folder with its final "\"; empty when the module path has none.
    static CString GetDefaultFolder();

protected:
    void AddPoint(CPoint point, int nType);
    void AddLinePoint(CPoint point);
    void RepaintNow();
    // The pad as the screen shows it.
    void Draw(HDC hdc, const CRect& client);
    // What the bitmap file keeps: the shown bitmap or the points, black on white.
    void DrawInk(HDC hdc, const CRect& client);
    void DrawPoints(HDC hdc, COLORREF ink);
    // The shown bitmap's handle, loading it first; NULL without one that loads.
    HBITMAP GetShownBitmapHandle();
    void DrawShownBitmap(HDC hdc, const CRect& client);
    static void DrawDot(HDC hdc, int x, int y, COLORREF ink);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    COLORREF m_clrInk;
    CPen m_linePen;
    CPen m_baseLinePen;
    CString m_strCaption;
    CPtrArray m_points;
    int m_nPointCount;
    BYTE m_bShowBaseLine;
    BYTE m_bBorder;
    CFileBitmap* m_pShownBitmap;
    int m_nCanvasWidth;
    int m_nCanvasHeight;
    BYTE m_bTrackCanvasSize;
};
