#pragma once
// The page on which the packages of a registration are collected: the list of packages
// scanned so far, "Manual" (type a number), "Finish", and a header that counts them. It
// decides nothing: every action becomes one of its events and the process that pushed it
// does the work, then refreshes the page.
//
//     CPackageEditWnd* pPage = new CPackageEditWnd(pRegistration, bPictures, pImages);
//     pPage->m_manualEvent.Subscribe(new CMemberDelegate(this, &CMyProcess::OnManual));
//     pPage->m_packageTappedEvent.Subscribe(new CDelegate(this, &CMyProcess::OnDelete));   // (CPackageLine*)
//     pPage->m_markerTappedEvent.Subscribe(new CDelegate(this, &CMyProcess::OnPicture));  // (CPackageLine*)
//     pPage->m_barcodeEvent.Subscribe(new CStringDelegate(this, &CMyProcess::OnBarcode));
//     pPage->m_finishEvent.Subscribe(new CMemberDelegate(this, &CMyProcess::OnFinish));
//     PushAndShowPage(pPage);
//
// While shown it starts the scanner and listens to the active scan source with
// WM_VKO_PAGE_SCAN; a scan becomes the barcode event with control characters removed and
// white space trimmed, and one that is empty after that is ignored. On the keyboard-wedge
// model, whose scanner types its codes, it collects typed characters up to ";" instead.
// The header's back button (and IDCANCEL) deletes the registration's picture files and
// closes the page; the packages stay in the record. With a discard question set, a
// registration that holds packages or pictures is only left after Yes; scans that arrive
// while the question is open are handled once No has kept the page. User-interface thread
// only.
#include "app/PageScanListener.h"
#include "app/RecordLists.h"
#include "ui/CustomButton.h"
#include "ui/VKOItemRenderer.h"
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOListView.h"

class CImageProvider;
class CPackageHeader;
class CPackageLine;

// One package per row: its barcode in bold, under it the weight and the value's text, and,
// where pictures can be taken, a camera marker at the right end whose box is the row's
// action zone.
class CPackageLineRenderer : public CVKOItemRenderer
{
public:
    // The provider is not owned and must outlive the renderer. The marker shows only when
    // pictures are enabled and the device has a camera.
    CPackageLineRenderer(CImageProvider* pImages, BOOL bPicturesEnabled);

    virtual void DrawContent(CDC* pDC, CCountedPtr row);

    BOOL ShowsMarker() const { return m_bShowMarker != 0; }
    // The left edge of the marker's action zone in the rows drawn last (all rows are as
    // wide); -1 before a row with a marker was drawn.
    int GetActionLeft() const { return m_nActionLeft; }
    // The second line of a package: "%.2f kg, %s", "%.2f kg", the value's text or nothing.
    static CString SecondLine(const CPackageLine* pLine);

private:
    CImageProvider* m_pImages;
    BYTE m_bShowMarker;
    int m_nActionLeft;
};

// The list view keeps the action zone of its selected row only; a tap on the marker of
// any row is to take a picture of that package, not to select it and ask to delete it.
class CPackageListView : public CVKOListView
{
public:
    virtual void OnTap(int x, int y);
};

class CPackageEditWnd : public CVKOLayoutWnd
{
    DECLARE_DYNAMIC(CPackageEditWnd)

public:
    // Takes a reference on the registration. The image provider is not owned and must
    // outlive the page; NULL gives the page a provider chain of its own.
    CPackageEditWnd(CPackageHeader* pRegistration, BOOL bPicturesEnabled, CImageProvider* pImages = NULL);
    // The packages of a driver route (a reference taken through the line list): no
    // registration, no pictures.
    CPackageEditWnd(CDriverRoute* pRoute, CImageProvider* pImages = NULL);
    virtual ~CPackageEditWnd();

    CVKOListView& GetList() { return m_list; }
    CCustomButton& GetManualButton() { return m_manualButton; }
    CCustomButton& GetFinishButton() { return m_finishButton; }
    CPackageHeader* GetRegistration() const { return m_pRegistration; }
    BOOL IsTypedMode() const { return m_bTypedMode != 0; }
    BOOL IsListening() const { return m_scanner.IsListening(); }
    // The string id of the question asked before the back key discards work; 0 asks none.
    void SetDiscardQuestion(UINT nTextId) { m_nDiscardQuestionId = nTextId; }

    virtual BOOL PreTranslateMessage(MSG* pMsg);

    CDelegateList m_manualEvent;          // no arguments
    CDelegateList m_packageTappedEvent;   // the row's CPackageLine* as first word
    CDelegateList m_markerTappedEvent;    // the row's CPackageLine* as first word
    CDelegateList m_barcodeEvent;         // the code, as text
    CDelegateList m_finishEvent;          // no arguments

protected:
    virtual void OnShown();
    virtual void OnHidden();
    virtual void OnRefresh();
    virtual void CreateContent(const RECT& rect);

    void OnRowSelected(WPARAM wObject, LPARAM lRow);
    void OnRowAction(WPARAM wObject, LPARAM lRow);
    void OnBack();

    afx_msg void OnManual();
    afx_msg void OnFinish();
    afx_msg void OnCancelCommand();
    afx_msg LRESULT OnScan(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CPackageListView m_list;
    CCustomButton m_manualButton;
    CCustomButton m_finishButton;
    CPackageLineList* m_pLines;
    CPackageHeader* m_pRegistration;
    BYTE m_bPicturesEnabled;
    BYTE m_bTypedMode;
    CString m_typed;
    CImageProvider* m_pImages;
    CImageProvider* m_pOwnImages;
    CPageScanListener m_scanner;
    UINT m_nDiscardQuestionId;
    BYTE m_bAsking;
    CStringArray m_heldScans;   // arrived while the discard question was open
};
