/*
 * Builds two dialogs in code, one to check or edit an address and one to pick an address from a
 * list. The first creates its controls in OnInitDialog, fills them from the caller's object, shows
 * the group of fields that fits the selected type, and writes everything back in OnOK, which both
 * action buttons also go through. Until then the caller's object is untouched, so a cancel leaves
 * it as it was. The second shows a model of candidates, draws each row through a renderer and
 * closes on the first tap on an address.
 */
#include "devices/GPSAddressDlg.h"
#include "foundation/Utils.h"
#include "resources/resource.h"
#include "ui/AlphaImage.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/VKOSoftKeyBar.h"

#include <stdlib.h>

namespace
{

// The fields' text size, as the row labels.
const int kFieldFontHeight = 13;
const DWORD kFieldStyle = 0x50810000;       // child, visible, border, tab stop
const DWORD kStreetBoxStyle = 0x50810002;   // and a drop-down with an edit field
const DWORD kTypeBoxStyle = 0x50810003;     // and a drop-down list
const DWORD kButtonStyle = 0x50010000;

CString TextOf(const CWnd& wnd)
{
    // Stays empty for a control that has no window yet, so callers need no check of their own.
    CString text;
    if (wnd.GetSafeHwnd() != NULL)
        wnd.GetWindowText(text);
    return text;
}

CString FormatCoordinate(double value)
{
    CString text;
    // Six decimals: 52.1234567 becomes "52.123457". OnOK reads this text back, so a coordinate the
    // user never touched is stored with that rounding.
    text.Format(_T("%f"), value);
    return text;
}

void Show(CWnd& wnd, BOOL bShow)
{
    if (wnd.GetSafeHwnd() != NULL)
        wnd.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

}

IMPLEMENT_DYNAMIC(CGPSAddressDlg, CVKOLayoutDlg)

BEGIN_MESSAGE_MAP(CGPSAddressDlg, CVKOLayoutDlg)
    ON_COMMAND(CGPSAddressDlg::idShowOnMap, &CGPSAddressDlg::OnShowOnMap)
    ON_COMMAND(CGPSAddressDlg::idNavigateTo, &CGPSAddressDlg::OnNavigateTo)
    ON_CBN_SELCHANGE(CGPSAddressDlg::idType, &CGPSAddressDlg::OnTypeChanged)
END_MESSAGE_MAP()

CGPSAddressDlg::CGPSAddressDlg(CGPSAddress* pAddress, CWnd* pParent, BOOL bNavigationMode)
    : m_pAddress(pAddress), m_bNavigationMode(bNavigationMode), m_bAction(actionShowOnMap), m_bHideShowOnMap(0)
{
    (void)pParent;
}

CGPSAddressDlg::~CGPSAddressDlg()
{
}

void CGPSAddressDlg::CreateActionButton(CCustomButton& button, UINT nTextId, UINT nId, LPCTSTR pszImage)
{
    // Created without a size, like the other controls of this dialog; its place comes from the
    // layout row once RecalcLayout runs.
    CRect empty(0, 0, 0, 0);
    button.Create(LoadText(nTextId), kButtonStyle, empty, this, nId);
    button.SetFont(GetCachedFont(16, FW_BOLD, FALSE, FALSE));
    button.SetImage(GetCachedImage(pszImage, IsVgaScreenNow()), FALSE);
    m_layout.AddRow(&button, _T(""), ROW_FULL_WIDTH, 2);
}

BOOL CGPSAddressDlg::OnInitDialog()
{
    CVKOLayoutDlg::OnInitDialog();
    CVKOSoftKeyBar* pBar = GetSoftKeyBar();
    if (pBar != NULL)
    {
        // Navigation mode has no OK key, because there the action buttons confirm the dialog and
        // also record which action was chosen.
        if (!m_bNavigationMode)
            pBar->AddItem(LoadText(IDS_CHOICE_OK), IDOK, TRUE);
        pBar->AddItem(LoadText(IDS_SOFTKEY_CANCEL), IDCANCEL, TRUE);
        pBar->Recreate();
    }

    CFont* pFont = GetCachedFont(kFieldFontHeight, FW_NORMAL, FALSE, FALSE);
    CRect empty(0, 0, 0, 0);
    // The fields of both types are created every time. A change of type then only has to show and
    // hide them, and OnOK can read them all.
    m_typeBox.Create(kTypeBoxStyle, empty, this, idType);
    m_typeBox.SetFont(pFont);
    m_layout.AddRowId(&m_typeBox, IDS_ADDRESS_TYPE, 0, 1);
    m_longitudeField.Create(kFieldStyle, empty, this, idLongitude);
    m_longitudeField.SetFont(pFont);
    m_layout.AddRowId(&m_longitudeField, IDS_LONGITUDE, 0, 1);
    m_latitudeField.Create(kFieldStyle, empty, this, idLatitude);
    m_latitudeField.SetFont(pFont);
    m_layout.AddRowId(&m_latitudeField, IDS_LATITUDE, 0, 1);
    m_streetBox.Create(kStreetBoxStyle, empty, this, idStreet);
    m_streetBox.SetFont(pFont);
    m_layout.AddRowId(&m_streetBox, IDS_ADDRESS_STREET, 0, 1);
    m_houseNumberField.Create(kFieldStyle, empty, this, idHouseNumber);
    m_houseNumberField.SetFont(pFont);
    m_layout.AddRowId(&m_houseNumberField, IDS_ADDRESS_NUMBER, 0, 1);
    m_postalCodeField.Create(kFieldStyle, empty, this, idPostalCode);
    m_postalCodeField.SetFont(pFont);
    m_layout.AddRowId(&m_postalCodeField, IDS_ADDRESS_POSTAL_CODE, 0, 1);
    m_cityField.Create(kFieldStyle, empty, this, idCity);
    m_cityField.SetFont(pFont);
    m_layout.AddRowId(&m_cityField, IDS_ADDRESS_CITY, 0, 1);

    int nAddress = m_typeBox.AddString(LoadText(IDS_TYPE_ADDRESS));
    // The type travels as item data rather than as the index, so the order of the entries does not
    // matter.
    m_typeBox.SetItemData(nAddress, typeAddress);
    m_typeBox.SetCurSel(nAddress);
    // Both coordinates must be non-zero: with latitude 52.1 and longitude 0.0 the user is offered
    // the address only.
    if (m_pAddress != NULL && m_pAddress->HasCoordinates())
    {
        int nCoordinates = m_typeBox.AddString(LoadText(IDS_TYPE_COORDINATES));
        m_typeBox.SetItemData(nCoordinates, typeCoordinates);
        m_latitudeField.SetWindowText(FormatCoordinate(m_pAddress->GetLatitude()));
        m_longitudeField.SetWindowText(FormatCoordinate(m_pAddress->GetLongitude()));
        if (m_pAddress->UsesCoordinates())
            m_typeBox.SetCurSel(nCoordinates);
    }
    else
    {
        // The hidden box keeps its address entry selected, so GetSelectedType still answers
        // typeAddress and OK clears the coordinates flag.
        m_typeBox.ShowWindow(SW_HIDE);
    }

    if (m_pAddress != NULL)
    {
        const CStringArray& texts = m_pAddress->GetTexts();
        for (INT_PTR i = 0; i < texts.GetSize(); i++)
            m_streetBox.AddString(texts[i]);
        // With choices present the first one is selected, and OK stores it as the street unless
        // the user changes it.
        if (texts.GetSize() > 0)
            m_streetBox.SetCurSel(0);
        else
            // OK stores the box's text as the street: without choices the box starts with the
            // address's own street, so that OK does not wipe it.
            m_streetBox.SetWindowText(m_pAddress->GetStreet());
        m_houseNumberField.SetWindowText(m_pAddress->GetHouseNumber());
        m_postalCodeField.SetWindowText(m_pAddress->GetPostalCode());
        m_cityField.SetWindowText(m_pAddress->GetCity());
    }

    // The flag for hiding the map button is read only here, so SetHideShowOnMap has to be called
    // before DoModal.
    if (m_bNavigationMode)
    {
        CreateActionButton(m_navigateToButton, IDS_NAVIGATE_TO, idNavigateTo, _T("IDR_PNG_NAVIGATE_TO"));
        if (!m_bHideShowOnMap)
            CreateActionButton(m_showOnMapButton, IDS_SHOW_ON_MAP, idShowOnMap, _T("IDR_PNG_SHOW_ON_MAP"));
    }

    // Visibility is settled first and the layout computed after it; OnTypeChanged keeps the same
    // order.
    ShowFieldsForType(GetSelectedType());
    RecalcLayout();
    return TRUE;
}

DWORD_PTR CGPSAddressDlg::GetSelectedType() const
{
    // A box without a window or without a selection counts as the address type, so callers never
    // see CB_ERR.
    int nSelected = m_typeBox.GetSafeHwnd() != NULL ? m_typeBox.GetCurSel() : CB_ERR;
    return nSelected == CB_ERR ? (DWORD_PTR)typeAddress : m_typeBox.GetItemData(nSelected);
}

void CGPSAddressDlg::ShowFieldsForType(DWORD_PTR nType)
{
    // Any value other than typeCoordinates means the address, so exactly one of the two groups is
    // visible.
    BOOL bAddress = nType != typeCoordinates;
    Show(m_streetBox, bAddress);
    Show(m_houseNumberField, bAddress);
    Show(m_postalCodeField, bAddress);
    Show(m_cityField, bAddress);
    Show(m_latitudeField, !bAddress);
    Show(m_longitudeField, !bAddress);
}

void CGPSAddressDlg::OnTypeChanged()
{
    ShowFieldsForType(GetSelectedType());
    RecalcLayout();
}

void CGPSAddressDlg::OnNavigateTo()
{
    // Stored before OnOK ends the dialog, as the caller reads it through GetAction afterwards.
    // Closing with the plain OK key leaves the constructor's value, actionShowOnMap.
    m_bAction = actionNavigateTo;
    OnOK();
}

void CGPSAddressDlg::OnShowOnMap()
{
    m_bAction = actionShowOnMap;
    OnOK();
}

// Writes back the hidden group as well as the visible one, so edits made before a change of type
// are kept. The name and the texts list are not touched.
void CGPSAddressDlg::OnOK()
{
    if (m_pAddress != NULL)
    {
        m_pAddress->SetStreet(TextOf(m_streetBox));
        m_pAddress->SetHouseNumber(TextOf(m_houseNumberField));
        m_pAddress->SetPostalCode(TextOf(m_postalCodeField));
        m_pAddress->SetCity(TextOf(m_cityField));
        if (m_longitudeField.GetSafeHwnd() != NULL && m_latitudeField.GetSafeHwnd() != NULL)
        {
            // wcstod gives 0.0 for an empty or non-numeric text, which HasCoordinates then reads
            // as no coordinates, and it ignores what follows a number: "5.1abc" gives 5.1.
            m_pAddress->SetLongitude(wcstod(TextOf(m_longitudeField), NULL));
            m_pAddress->SetLatitude(wcstod(TextOf(m_latitudeField), NULL));
        }
        m_pAddress->SetUsesCoordinates(GetSelectedType() == typeCoordinates);
    }
    EndDialog(IDOK);
}

void DrawAddressListItem(CDC* pDC, CCountedPtr row)
{
    CGPSAddress* pAddress = dynamic_cast<CGPSAddress*>(row.GetObject());
    // A row that holds something other than an address is left blank.
    if (pDC == NULL || pAddress == NULL)
        return;
    CRect rect(row->m_rect);
    rect.DeflateRect(ScaleX(2), ScaleY(2));
    CRect street(rect);
    // With DT_CALCRECT this only measures, shrinking or widening the rectangle to the text. The
    // right edge is then put back to the row's, so that a long street ends in an ellipsis, and the
    // bottom is kept within the row. That bottom is where the second line starts: in a row from 2
    // to 30 with text 14 high, the street takes 2 to 16 and the place 16 to 30.
    pDC->DrawText(pAddress->GetStreet(), &street, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    street.right = rect.right;
    if (street.bottom > rect.bottom)
        street.bottom = rect.bottom;
    pDC->DrawText(pAddress->GetStreet(), &street, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    CRect place(rect.left, street.bottom, rect.right, rect.bottom);
    CString text;
    text.Format(_T("%s %s"), (LPCTSTR)pAddress->GetPostalCode(), (LPCTSTR)pAddress->GetCity());
    pDC->DrawText(text, &place, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CAddressItemRenderer::DrawContent(CDC* pDC, CCountedPtr row)
{
    DrawAddressListItem(pDC, row);
}

CAddressSelectDlg::CAddressSelectDlg() : m_pChosen(NULL), m_pModel(new CVKOObjectList())
{
}

CAddressSelectDlg::~CAddressSelectDlg()
{
    // Gives up the reference that came with new in the constructor.
    m_pModel->Release();
}

void CAddressSelectDlg::SetAddresses(CGPSAddress* pAddress)
{
    // The model exists from construction on, so candidates can be added before the dialog has a
    // window.
    m_pModel->Add(pAddress);
}

BOOL CAddressSelectDlg::OnInitDialog()
{
    CVKOLayoutDlg::OnInitDialog();
    SetTitleId(IDS_SELECT_ADDRESS);
    CVKOSoftKeyBar* pBar = GetSoftKeyBar();
    if (pBar != NULL)
    {
        pBar->AddItem(LoadText(IDS_SOFTKEY_CANCEL), IDCANCEL, TRUE);
        pBar->Recreate();
    }
    m_list.SetModel(m_pModel);
    CAddressItemRenderer* pRenderer = new CAddressItemRenderer();
    m_list.SetRenderer(pRenderer);
    // The reference from new is given up here; from now on the renderer lives on the list's.
    pRenderer->Release();
    m_list.SetAlternateRows(TRUE);
    CRect empty(0, 0, 0, 0);
    m_list.Create(0x50800000, empty, this, 0);
    m_list.SetItemHeight(ScaleY(32));
    m_layout.AddRow(&m_list, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);
    m_list.m_selectionEvent.Subscribe(new CDelegate(this, &CAddressSelectDlg::OnItemTapped));
    RecalcLayout();
    return TRUE;
}

void CAddressSelectDlg::OnItemTapped(CVKOObject* pObject)
{
    CGPSAddress* pAddress = dynamic_cast<CGPSAddress*>(pObject);
    // A tap that brings no address leaves the dialog open.
    if (pAddress == NULL)
        return;
    // Borrowed, with no reference taken: the model keeps the address alive, so a caller that needs
    // it beyond this dialog's lifetime must take a reference of its own first.
    m_pChosen = pAddress;
    EndDialog(IDOK);
}
