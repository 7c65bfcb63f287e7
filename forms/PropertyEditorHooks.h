#pragma once
// What the property window needs for the rows whose editors stand on the devices and the
// shell: signatures, pictures, navigation to an address, HTML text and links. The forms can't
// reach those pieces; the application installs an implementation at start-up. Without one,
// or for a piece the installed one lacks, the base behaviour holds: the row says that it
// can't be opened on this device and its value stays as it was. User-interface thread only.
#include "afx.h"

class CPropertyWnd;
class CVKOProperty;

class CPropertyEditorHooks
{
public:
    virtual ~CPropertyEditorHooks() {}

    // A signature row: shown read-only with bReadOnly, else edited in the signature dialog.
    // TRUE when the value changed.
    virtual BOOL EditSignature(CPropertyWnd* pWnd, CVKOProperty* pProperty, BOOL bReadOnly);
    // A picture row: an empty value takes a picture, a value shows it (with Delete unless
    // bReadOnly). TRUE when the value changed.
    virtual BOOL EditPicture(CPropertyWnd* pWnd, CVKOProperty* pProperty, BOOL bReadOnly);
    // An address row whose attached address a navigation program on the device can take.
    virtual BOOL CanNavigate(CVKOProperty* pProperty);
    virtual void Navigate(CPropertyWnd* pWnd, CVKOProperty* pProperty);
    // An HTML row: its value shown as HTML, titled with its caption.
    virtual void ShowHtml(CPropertyWnd* pWnd, CVKOProperty* pProperty);
    // A link row: its value opened by the shell; returns when the opened program has ended.
    virtual void OpenLink(CPropertyWnd* pWnd, CVKOProperty* pProperty);

    // The installed hooks, or the base behaviour; never NULL.
    static CPropertyEditorHooks* GetInstalled();
    // The caller keeps pHooks alive while it is installed; NULL goes back to the base.
    static void Install(CPropertyEditorHooks* pHooks);

protected:
    // The program's message box saying that the row can't be opened here.
    static void ShowNotAvailable();
};
