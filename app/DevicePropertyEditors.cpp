/*
 * Runs the modal screens that open from property rows and puts the outcome back into the row's
 * property. A signature row holds its whole value as compressed XML text, parsed to fill the
 * dialog and rebuilt after OK. A picture row holds just an attachment id, while the image and its
 * record live in the attachment store. The signature and picture editors return TRUE only when
 * they changed the property. HTML, link and address rows hand their content to a viewer, the shell
 * or the navigation manager and leave the property as it was.
 */
#include "app/DevicePropertyEditors.h"
#include "devices/NavigationManager.h"
#include "devices/AttachmentStore.h"
#include "devices/CameraCapture.h"
#include "devices/HtmlViewer.h"
#include "devices/Picture.h"
#include "devices/PictureView.h"
#include "devices/Signature.h"
#include "devices/SignatureDlg.h"
#include "devices/SignatureXml.h"
#include "forms/PropertyWnd.h"
#include "messaging/Compressed.h"
#include "forms/DateTimeEditors.h"
#include "messaging/XMLElement.h"
#include "messaging/XmlReader.h"

#include "resources/resource.h"
#include "ui/VKOSoftKeyBar.h"

#include <shellapi.h>

namespace
{

// A compressed value may hold another: a few levels are what a writer makes; more is no
// signature.
const int kMaxCompressedDepth = 4;

// Skips tags until the first "compr" or "signature". A "compr" is unpacked to text and parsed by a
// further call with its own reader, so the recursion follows the nesting of the value. The caller
// deletes the result; text without either tag, or with broken XML, gives NULL.
CSignature* ParseSignatureText(const CString& text, int nDepth)
{
    // The stored text is depth 0. Four "compr" layers put the signature at depth 4, which is still
    // read; a fifth makes depth 5 and gives NULL.
    if (text.IsEmpty() || nDepth > kMaxCompressedDepth)
        return NULL;
    CXmlReader reader;
    try
    {
        reader.Open(text);
        for (;;)
        {
            // End of input and errors must be tested before the start tag check, as nothing else
            // ends the loop for a text without a matching tag.
            int nEvent = reader.Next();
            if (nEvent == CXmlReader::EventEndOfInput || nEvent == CXmlReader::EventError)
                return NULL;
            if (nEvent != CXmlReader::EventStartTag)
                continue;
            CString name = reader.GetName();
            if (name.CompareNoCase(_T("compr")) == 0)
                return ParseSignatureText(CCompressed::FromXml(&reader), nDepth + 1);
            if (name.CompareNoCase(_T("signature")) == 0)
                return ParseSignatureXml(&reader);
        }
    }
    catch (CVKOException* e)
    {
        // MFC exceptions caught by pointer are freed through Delete. Other exception types pass on
        // to the caller.
        e->Delete();
        return NULL;
    }
}

// The compressed form keeps 8 bits per character: every character beyond them goes in as a
// character reference, which the XML reader turns back into the character.
CString EscapeWideCharacters(const CString& xml)
{
    CString result;
    for (int i = 0; i < xml.GetLength(); i++)
    {
        WCHAR c = xml[i];
        // Characters up to 0xFF are copied unchanged, "&" and "<" among them, because the input is
        // finished XML whose markup must survive.
        if (c <= 0xFF)
        {
            result += c;
            continue;
        }
        // The euro sign, 0x20AC, becomes "&#8364;". Half of a surrogate pair standing alone is
        // written with its own number.
        unsigned int code = c;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < xml.GetLength() && xml[i + 1] >= 0xDC00 && xml[i + 1] <= 0xDFFF)
        {
            // Both halves of a pair make one reference: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600, written "&#128512;". The extra step of i keeps the second half from being
            // written again.
            code = 0x10000 + ((c - 0xD800) << 10) + (xml[i + 1] - 0xDC00);
            i++;
        }
        result.AppendFormat(_T("&#%u;"), code);
    }
    return result;
}

}

CSignature* ParseSignatureValue(const CString& text)
{
    return ParseSignatureText(text, 0);
}

// The canvas size is stored with the points, so that EditSignature can give both back to the
// dialog later. Escaping has to come before compression, which would lose the wide characters. The
// result is empty if either element can't be made.
CString BuildSignatureValue(const CSignatureDlg& dlg)
{
    CSignature signature;
    signature.SetPoints(dlg.GetPoints());
    signature.SetWidth(dlg.GetCanvasWidth());
    signature.SetHeight(dlg.GetCanvasHeight());
    signature.SetName(dlg.GetName());
    signature.SetEmail(dlg.GetEmail());
    CXMLElement* pElement = CreateSignatureElement(_T("signature"), &signature);
    if (pElement == NULL)
        return CString();
    CString xml = EscapeWideCharacters(pElement->GetXml());
    delete pElement;
    CXMLElement* pCompressed = CCompressed::ToXml(xml);
    CString value = pCompressed != NULL ? pCompressed->GetXml() : CString();
    delete pCompressed;
    return value;
}

// Returns TRUE only after OK in an editable row whose new text differs from the stored one.
BOOL CDevicePropertyEditors::EditSignature(CPropertyWnd* pWnd, CVKOProperty* pProperty, BOOL bReadOnly)
{
    if (pProperty == NULL)
        return FALSE;
    CSignatureDlg dlg;
    dlg.SetReadOnly(bReadOnly);
    dlg.SetKeepEmail(TRUE);
    dlg.SetSaveBitmap(FALSE);
    dlg.SetTitle(pProperty->GetCaption());
    dlg.SetTrackCanvasSize(TRUE);
    if (pWnd != NULL)
        dlg.SetOwnBackground(pWnd->GetOwnBackground());
    CString before = pProperty->GetValue();
    // An empty or unreadable value just skips this block. The parsed signature is deleted before
    // the dialog runs, so the dialog's setters have to keep copies.
    if (CSignature* pStored = ParseSignatureValue(before))
    {
        dlg.SetPoints(pStored->GetPoints());
        dlg.SetEmail(pStored->GetEmail());
        dlg.SetName(pStored->GetName());
        dlg.SetCanvasHeight(pStored->GetHeight());
        dlg.SetCanvasWidth(pStored->GetWidth());
        delete pStored;
    }
    // A view never writes: the stored text stays exactly as it came.
    if (dlg.DoModal() != IDOK || bReadOnly)
        return FALSE;
    // A cleared dialog stores an empty string rather than a signature without points. Clearing a
    // row that was already empty therefore counts as no change.
    CString after = dlg.IsCleared() ? CString() : BuildSignatureValue(dlg);
    if (after == before)
        return FALSE;
    pProperty->SetValue(after);
    return TRUE;
}

CAttachmentStore* CDevicePropertyEditors::GetStore()
{
    if (m_pStore == NULL)
        m_pStore = CAttachmentStore::GetInstance();
    return m_pStore;
}

// The value picks the screen: an empty one opens the camera, or nothing when read-only, and any
// other opens the view. To replace a picture the user deletes it there, and the next edit reaches
// the camera.
BOOL CDevicePropertyEditors::EditPicture(CPropertyWnd* pWnd, CVKOProperty* pProperty, BOOL bReadOnly)
{
    if (pProperty == NULL)
        return FALSE;
    if (pProperty->GetValue().IsEmpty())
        return bReadOnly ? FALSE : TakePicture(pProperty);
    return ViewPicture(pWnd, pProperty, bReadOnly);
}

BOOL CDevicePropertyEditors::TakePicture(CVKOProperty* pProperty)
{
    CAttachmentStore* pStore = GetStore();
    // The taker stops the scanner around the camera screen and names the file in the store's
    // folder with a new GUID text, which becomes the attachment id.
    CPictureTaker taker;
    taker.SetFolder(pStore->GetFolder());
    taker.SetQuality(1);
    CPicture* pPicture = NULL;
    try
    {
        pPicture = taker.TakePicture();
    }
    catch (CException* e)
    {
        // The camera's file stays where the camera put it; the row keeps its value.
        e->Delete();
        ShowNotAvailable();
        return FALSE;
    }
    // No picture without an exception ends quietly: no message, and the row keeps its value.
    if (pPicture == NULL)
        return FALSE;
    CString path = pPicture->GetPath();
    int nSlash = path.ReverseFind(_T('\\'));
    int nDot = path.ReverseFind(_T('.'));
    // The id is the file name without folder and extension. For "C:\x\ab.jpg" the slash is at 4
    // and the dot at 7, so 7 - 4 - 1 = 2 characters from position 5 give "ab". A dot before the
    // last slash belongs to a folder and is ignored.
    CString id = path.Mid(nSlash + 1, (nDot > nSlash ? nDot : path.GetLength()) - nSlash - 1);
    __int64 now = CurrentTimeValue();
    CAttachmentRef* pRef = new CAttachmentRef;
    pRef->SetCreatedAt(now);
    pRef->SetCrti(now);
    pRef->SetAttachmentId(id);
    pRef->SetFilePath(path);
    pRef->SetMimeType(_T("image/jpeg"));
    pRef->SetSent(FALSE);
    // The record enters the store before the property receives the id, so the id can be looked up
    // as soon as the row shows it.
    pStore->Add(pRef);
    pRef->Release();
    pPicture->Release();
    pProperty->SetValue(id);
    return TRUE;
}

BOOL CDevicePropertyEditors::ViewPicture(CPropertyWnd* pWnd, CVKOProperty* pProperty, BOOL bReadOnly)
{
    CAttachmentStore* pStore = GetStore();
    // A copy, since the property is emptied before the store is asked to remove this id.
    CString id = pProperty->GetValue();
    CPicture* pPicture = pStore->LoadPicture(id);
    // This reference keeps the picture usable through the dialog and the removal from the store,
    // until the Release at the end.
    if (pPicture != NULL)
        pPicture->AddRef();
    CString missing, close, title, remove;
    missing.LoadString(IDS_NOT_AVAILABLE);
    close.LoadString(IDS_CLOSE);
    title.LoadString(IDS_PICTURE);
    remove.LoadString(IDS_DELETE);
    // The view opens even when the picture is NULL, with the text to show instead. An editable row
    // can thus still be rid of an id whose picture is gone.
    CPictureViewDlg dlg(pPicture, missing);
    dlg.SetBackText(close);
    dlg.SetTitle(title);
    if (pWnd != NULL)
        dlg.SetOwnBackground(pWnd->GetOwnBackground());
    // The delete item ends the dialog with IDOK, so below IDOK means "delete" and not "accept".
    if (!bReadOnly)
        if (CVKOSoftKeyBar* pBar = dlg.GetSoftKeyBar())
            pBar->AddItem(remove, IDOK, TRUE);
    BOOL bChanged = FALSE;
    if (dlg.DoModal() == IDOK && !bReadOnly)
    {
        pProperty->SetValueText(_T(""));
        // The image is let go before the store removes the attachment; the object itself lives on
        // until Release.
        if (pPicture != NULL)
            pPicture->ReleaseImage();
        pStore->Remove(id);
        bChanged = TRUE;
    }
    if (pPicture != NULL)
        pPicture->Release();
    return bChanged;
}

void CDevicePropertyEditors::ShowHtml(CPropertyWnd* pWnd, CVKOProperty* pProperty)
{
    if (pProperty == NULL)
        return;
    CHtmlViewerDlg dlg(NULL);
    dlg.SetTitle(pProperty->GetCaption());
    dlg.SetHtml(pProperty->GetValue());
    dlg.SetShowClose(TRUE);
    if (pWnd != NULL)
        dlg.SetOwnBackground(pWnd->GetOwnBackground());
    dlg.DoModal();
}

void CDevicePropertyEditors::OpenLink(CPropertyWnd* pWnd, CVKOProperty* pProperty)
{
    if (pProperty == NULL || pProperty->GetValue().IsEmpty())
        return;
    // info.lpFile points into this string, so it must outlive the ShellExecuteEx call.
    CString target = pProperty->GetValue();
    SHELLEXECUTEINFO info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    // Asks the shell for the process handle, which then has to be closed here.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = pWnd != NULL ? pWnd->GetSafeHwnd() : NULL;
    info.lpVerb = _T("open");
    info.lpFile = target;
    info.nShow = SW_SHOWNORMAL;
    // A link that can't be opened does nothing further.
    if (!::ShellExecuteEx(&info))
        return;
    // The handle can be NULL after a successful call, for example when a program already running
    // takes the target.
    if (info.hProcess != NULL)
    {
        ::WaitForSingleObject(info.hProcess, INFINITE);
        ::CloseHandle(info.hProcess);
    }
}

namespace
{

// NULL for other row types, for a row without an attached object and for an object of another
// class. No reference is taken.
CGPSAddress* AttachedAddress(CVKOProperty* pProperty)
{
    if (pProperty == NULL || pProperty->GetType() != CVKOProperty::typeAddress)
        return NULL;
    return dynamic_cast<CGPSAddress*>(pProperty->GetAttachedObject());
}

}

BOOL CDevicePropertyEditors::CanNavigate(CVKOProperty* pProperty)
{
    // The navigation interface is loaded only once the row is known to carry an address.
    return AttachedAddress(pProperty) != NULL && CNavigationManager::GetInstance()->LoadInterface();
}

// Tests the same conditions as CanNavigate again, so a call without that check does nothing on an
// unsuitable row.
void CDevicePropertyEditors::Navigate(CPropertyWnd* pWnd, CVKOProperty* pProperty)
{
    CGPSAddress* pAddress = AttachedAddress(pProperty);
    CNavigationManager* pManager = CNavigationManager::GetInstance();
    if (pAddress == NULL || !pManager->LoadInterface())
        return;
    // Coordinates the address is meant to be reached by go straight to the navigator; an
    // address is confirmed in the address dialog first.
    if (pAddress->HasCoordinates() && pAddress->UsesCoordinates())
        pManager->NavigateTo(pAddress, FALSE);
    else
        pManager->RunNavigationMenu(pAddress);
    // Gives the keyboard back to the property list after the navigation screens, provided its
    // window exists.
    if (pWnd != NULL && pWnd->GetList().GetSafeHwnd() != NULL)
        pWnd->GetList().SetFocus();
}
