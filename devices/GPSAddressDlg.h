#pragma once
// The dialogs of the navigation hand-off. CGPSAddressDlg lets the user check or edit an
// address, or its coordinates, before it goes to the navigation program; in navigation mode
// it also offers the choice between "Navigate to" and "Show on map". CAddressSelectDlg lists
// the candidates of a navigator's address search for the user to pick one.
//
//     CGPSAddressDlg dlg(&copy, NULL, TRUE);
//     dlg.SetHideShowOnMap(bCoPilot);
//     dlg.SetTitleId(IDS_NAVIGATION);
//     if (dlg.DoModal() == IDOK) ... dlg.GetAction() ...
#include "afxwin.h"
#include "devices/GPSAddress.h"
#include "ui/CustomButton.h"
#include "ui/ObjectListModel.h"
#include "ui/VKODialog.h"
#include "ui/VKOItemRenderer.h"
#include "ui/VKOListView.h"

class CGPSAddressDlg : public CVKOLayoutDlg
{
    DECLARE_DYNAMIC(CGPSAddressDlg)

public:
    enum
    {
        idShowOnMap = 40002,
        idNavigateTo = 40003,
        idType = 40004,
        idStreet = 40005,
        idHouseNumber = 40006,
        idPostalCode = 40007,
        idCity = 40008,
        idLongitude = 40009,
        idLatitude = 40010
    };
    enum
    {
        actionShowOnMap = 0,
        actionNavigateTo = 1
    };
    // The type box's entries by item data.
    enum
    {
        typeCoordinates = 0,
        typeAddress = 1
    };

    // pAddress is edited by OK and must outlive the dialog.
    CGPSAddressDlg(CGPSAddress* pAddress, CWnd* pParent, BOOL bNavigationMode);
    virtual ~CGPSAddressDlg();

    void SetHideShowOnMap(BOOL bHide) { m_bHideShowOnMap = bHide ? 1 : 0; }
    BYTE GetAction() const { return m_bAction; }

    CComboBox& GetTypeBox() { return m_typeBox; }
    CComboBox& GetStreetBox() { return m_streetBox; }
    CEdit& GetHouseNumberField() { return m_houseNumberField; }
    CEdit& GetPostalCodeField() { return m_postalCodeField; }
    CEdit& GetCityField() { return m_cityField; }
    CEdit& GetLatitudeField() { return m_latitudeField; }
    CEdit& GetLongitudeField() { return m_longitudeField; }
    CCustomButton& GetNavigateToButton() { return m_navigateToButton; }
    CCustomButton& GetShowOnMapButton() { return m_showOnMapButton; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();

protected:
    void ShowFieldsForType(DWORD_PTR nType);
    DWORD_PTR GetSelectedType() const;
    void CreateActionButton(CCustomButton& button, UINT nTextId, UINT nId, LPCTSTR pszImage);

    afx_msg void OnShowOnMap();
    afx_msg void OnNavigateTo();
    afx_msg void OnTypeChanged();
    DECLARE_MESSAGE_MAP()

    CGPSAddress* m_pAddress;
    CComboBox m_streetBox;
    CEdit m_postalCodeField;
    CEdit m_houseNumberField;
    CEdit m_cityField;
    CEdit m_longitudeField;
    CEdit m_latitudeField;
    CComboBox m_typeBox;
    BOOL m_bNavigationMode;
    CCustomButton m_navigateToButton;
    CCustomButton m_showOnMapButton;
    BYTE m_bAction;
    BYTE m_bHideShowOnMap;
};

// The selection list's row: the street, and below it the postal code and city.
class CAddressItemRenderer : public CVKOItemRenderer
{
public:
    virtual void DrawContent(CDC* pDC, CCountedPtr row);
};
void DrawAddressListItem(CDC* pDC, CCountedPtr row);

class CAddressSelectDlg : public CVKOLayoutDlg
{
public:
    CAddressSelectDlg();
    virtual ~CAddressSelectDlg();

    // One candidate, appended with a reference of the list's; called once per candidate.
    void SetAddresses(CGPSAddress* pAddress);
    // The tapped address after the dialog has ended; NULL when it was cancelled.
    CGPSAddress* GetChosen() const { return m_pChosen; }

    CVKOListView& GetList() { return m_list; }
    CVKOObjectList* GetModel() const { return m_pModel; }

    virtual BOOL OnInitDialog();

protected:
    void OnItemTapped(CVKOObject* pObject);

    CGPSAddress* m_pChosen;
    CVKOObjectList* m_pModel;
    CVKOListView m_list;
};
