#include "app/DevicePropertyEditors.h"
#include "devices/Signature.h"
#include "devices/SignatureDlg.h"
#include "devices/SignatureXml.h"
#include "forms/PropertyWnd.h"
#include "messaging/Compressed.h"
#include "messaging/XMLElement.h"
#include "messaging/XmlReader.h"

#include <shellapi.h>

namespace
{

// A compressed value may hold another: a few levels are what a writer makes; more is no
// signature.
const int kMaxCompressedDepth = 4;

CSignature* ParseSignatureText(const CString& text, int nDepth)
{
    if (text.IsEmpty() || nDepth > kMaxCompressedDepth)
        return NULL;
    CXmlReader reader;
    try
    {
        reader.Open(text);
        for (;;)
        {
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
        if (c <= 0xFF)
        {
            result += c;
            continue;
        }
        unsigned int code = c;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < xml.GetLength() && xml[i + 1] >= 0xDC00 && xml[i + 1] <= 0xDFFF)
        {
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
    CString after = dlg.IsCleared() ? CString() : BuildSignatureValue(dlg);
    if (after == before)
        return FALSE;
    pProperty->SetValue(after);
    return TRUE;
}

void CDevicePropertyEditors::OpenLink(CPropertyWnd* pWnd, CVKOProperty* pProperty)
{
    if (pProperty == NULL || pProperty->GetValue().IsEmpty())
        return;
    CString target = pProperty->GetValue();
    SHELLEXECUTEINFO info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = pWnd != NULL ? pWnd->GetSafeHwnd() : NULL;
    info.lpVerb = _T("open");
    info.lpFile = target;
    info.nShow = SW_SHOWNORMAL;
    // A link that can't be opened does nothing further.
    if (!::ShellExecuteEx(&info))
        return;
    if (info.hProcess != NULL)
    {
        ::WaitForSingleObject(info.hProcess, INFINITE);
        ::CloseHandle(info.hProcess);
    }
}
