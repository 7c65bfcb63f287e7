#pragma once
// The property window's editors that stand on the devices and the shell: the signature
// dialog for signature rows, the camera, the attachment store and the picture view for
// picture rows, the HTML viewer for HTML rows, and the shell for link rows. The program
// installs one instance at start-up (CPropertyEditorHooks::Install). Navigation to an
// address row comes with the navigation manager; until then those rows keep the base
// behaviour (no action strip, the text editor). User-interface thread only.
#include "forms/PropertyEditorHooks.h"

class CAttachmentStore;
class CSignature;
class CSignatureDlg;

class CDevicePropertyEditors : public CPropertyEditorHooks
{
public:
    CDevicePropertyEditors() : m_pStore(NULL) {}

    virtual BOOL EditSignature(CPropertyWnd* pWnd, CVKOProperty* pProperty, BOOL bReadOnly);
    virtual BOOL EditPicture(CPropertyWnd* pWnd, CVKOProperty* pProperty, BOOL bReadOnly);
    // An address row's attached address goes to the navigation program on the device.
    virtual BOOL CanNavigate(CVKOProperty* pProperty);
    virtual void Navigate(CPropertyWnd* pWnd, CVKOProperty* pProperty);
    virtual void ShowHtml(CPropertyWnd* pWnd, CVKOProperty* pProperty);
    virtual void OpenLink(CPropertyWnd* pWnd, CVKOProperty* pProperty);

    // The store of the pictures; the process's store is taken at the first picture edit
    // unless one was set. The caller keeps a store it sets alive.
    void SetAttachmentStore(CAttachmentStore* pStore) { m_pStore = pStore; }

private:
    CAttachmentStore* GetStore();
    BOOL TakePicture(CVKOProperty* pProperty);
    BOOL ViewPicture(CPropertyWnd* pWnd, CVKOProperty* pProperty, BOOL bReadOnly);

    CAttachmentStore* m_pStore;
};

// A stored signature value ("compr" around "signature") as a new signature for the caller;
// NULL for an empty or unreadable value.
CSignature* ParseSignatureValue(const CString& text);
// The value to store for what the dialog holds: the signature element, compressed.
CString BuildSignatureValue(const CSignatureDlg& dlg);
