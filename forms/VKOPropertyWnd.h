#pragma once
// A page whose content is one property window. The page owns its properties (they must not
// be deleted by whoever made them) and turns the window's notifications into virtual
// callbacks for derived pages, and into two events for objects that are not pages: changed
// (after an edit that changed a value) and opening (before a link, HTML or underlined row
// opens), each fired with the property. User-interface thread only.
#include "forms/PropertyWnd.h"
#include "foundation/Delegate.h"
#include "ui/VKOLayoutWnd.h"

class CVKOPropertyWnd : public CVKOLayoutWnd
{
    DECLARE_DYNAMIC(CVKOPropertyWnd)

public:
    enum { idProperties = 2007 };

    // A read-only page shows the short read-only rows and opens only views.
    explicit CVKOPropertyWnd(BOOL bReadOnly = FALSE);
    virtual ~CVKOPropertyWnd();

    virtual void OnActivated();
    // Marks the invalid rows; TRUE when there were none.
    virtual BOOL Validate();

    virtual CPropertyWnd* GetPropertyWnd() { return &m_propertyWnd; }
    virtual CVKOProperty* FindProperty(LPCTSTR pszId) { return m_propertyWnd.FindProperty(pszId); }
    // A new text row with an empty id.
    virtual CVKOProperty* AddNewProperty(LPCTSTR pszCaption, LPCTSTR pszValue);
    // NULL is ignored; the page takes the property over.
    virtual CVKOProperty* AddProperty(CVKOProperty* pProperty);
    virtual void AddProperties(const CPtrArray& properties);
    // Deletes the properties.
    virtual void RemoveAllProperties() { m_propertyWnd.RemoveAll(); }
    virtual void SetReadOnly(BOOL bReadOnly) { m_propertyWnd.SetReadOnly(bReadOnly); }
    virtual BOOL IsReadOnly() { return m_propertyWnd.IsReadOnly(); }
    virtual void SetOwnBackground(BOOL bOwn) { m_propertyWnd.SetOwnBackground(bOwn); }

    // The callbacks get the notification's code. TRUE from OnBeforeEdit vetoes the edit,
    // from OnBeforeOpen the opening, from OnCustomEdit says the row was edited and changed,
    // from OnAction that the action was handled.
    virtual BOOL OnBeforeEdit(CVKOProperty* pProperty, UINT nCode);
    virtual void OnAfterEdit(CVKOProperty* pProperty, BOOL bChanged);
    virtual BOOL OnBeforeOpen(CVKOProperty* pProperty, UINT nCode);
    virtual BOOL OnCustomEdit(CVKOProperty* pProperty, UINT nCode);
    virtual BOOL OnAction(CVKOProperty* pProperty, UINT nCode);

    CDelegateList m_changedEvent;   // the property (WPARAM) after an edit that changed it
    CDelegateList m_openingEvent;   // the property (WPARAM) before its row opens

protected:
    virtual void CreateContent(const RECT& rect);

    afx_msg void OnPropertyNotify(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

    CPropertyWnd m_propertyWnd;
};
