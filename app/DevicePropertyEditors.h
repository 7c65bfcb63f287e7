#pragma once
// The property window's editors that stand on the devices and the shell: the signature
// dialog for signature rows, and the shell for link rows. The program installs one instance
// at start-up (CPropertyEditorHooks::Install). Navigation to an address row comes with the
// navigation manager; until then those rows keep the base behaviour (no action strip, the
// text editor). User-interface thread only.
#include "forms/PropertyEditorHooks.h"

class CSignature;
class CSignatureDlg;

class CDevicePropertyEditors : public CPropertyEditorHooks
{
public:
    virtual BOOL EditSignature(CPropertyWnd* pWnd, CVKOProperty* pProperty, BOOL bReadOnly);
    virtual void OpenLink(CPropertyWnd* pWnd, CVKOProperty* pProperty);
};

// A stored signature value ("compr" around "signature") as a new signature for the caller;
// NULL for an empty or unreadable value.
CSignature* ParseSignatureValue(const CString& text);
// The value to store for what the dialog holds: the signature element, compressed.
CString BuildSignatureValue(const CSignatureDlg& dlg);
