/*
 * Turns the elements of the server's XML into records for the data store, driven by the parser's
 * start and end tag calls. Event codes, the event status and articles are built in members: the
 * start tag creates the record, nested locations or field values join it, and the end tag hands it
 * to the store. Settings, history items and server responses are complete at their start tag and
 * passed on at once. Icons sent with event codes are checked, written to the user's folder and
 * shared by file name through m_icons until the next event code list begins.
 */
#include "app/DownlinkHandler.h"
#include "app/MainController.h"
#include "app/DataStore.h"
#include "app/HistoryItem.h"
#include "app/OutgoingMessage.h"
#include "app/UserData.h"
#include "messaging/AtomicFile.h"
#include "messaging/Base64.h"
#include "messaging/XMLNames.h"
#include "resources/resource.h"
#include "ui/AlphaImage.h"
#include "afxmt.h"

namespace
{

// The test for 32 comes first for a reason beyond control characters: wcschr would find a zero in
// the string's terminator.
BOOL IsFileNameChar(WCHAR c)
{
    return c >= 32 && wcschr(L"\\/:*?\"<>|", c) == NULL;
}

} // namespace

// The name comes from the server's "ip" attribute and is joined to the user's folder, so
// separators and colons are refused, and with them any path. An empty name is refused too, which
// leaves an event code without "ip" without an icon source.
BOOL IsSafeIconFileName(LPCTSTR pszName)
{
    if (pszName == NULL)
        return FALSE;
    int nLength = lstrlen(pszName);
    if (nLength < 1 || nLength > MaxIconNameLength)
        return FALSE;
    for (int i = 0; i < nLength; i++)
        if (!IsFileNameChar(pszName[i]))
            return FALSE;
    // The system drops trailing dots and blanks, so "data.dat." is "data.dat" and ".." the
    // parent folder.
    WCHAR last = pszName[nLength - 1];
    if (last == L'.' || last == L' ')
        return FALSE;
    // A device name would open the device instead of a file.
    if (IsDeviceName(pszName) || IsTemporaryFileName(pszName))
        return FALSE;
    // The user's own files, the temporary files that earlier versions wrote them through, and
    // the pictures' folder.
    static const LPCTSTR kReserved[] = { _T("data.dat"), _T("package_header_history.dat"),
                                         _T("data.dat.tmp"), _T("package_header_history.dat.tmp"),
                                         _T("img") };
    // An icon written under one of these names would take the place of the user's own data.
    for (LPCTSTR pszReserved : kReserved)
        if (NameIs(pszName, pszReserved))
            return FALSE;
    return TRUE;
}

// The store and the controller are borrowed: the destructor releases neither, so both must outlive
// the handler.
CDownlinkHandler::CDownlinkHandler(CDataStore* pStore, CMainController* pController)
    : m_pStore(pStore), m_pController(pController), m_pEventCode(NULL), m_pEventStatus(NULL),
      m_pArticle(NULL), m_nUnsavedIcons(0)
{
}

// Records still held here never saw their end tag and so never reached the store.
CDownlinkHandler::~CDownlinkHandler()
{
    ForgetIcons();
    if (m_pEventCode != NULL)
        m_pEventCode->Release();
    if (m_pEventStatus != NULL)
        m_pEventStatus->Release();
    if (m_pArticle != NULL)
        m_pArticle->Release();
}

// The list tags empty their part of the store at once, and the entries that follow fill it again
// one by one.
void CDownlinkHandler::OnStartElement(void* userData, LPCTSTR name, LPCTSTR* attributes)
{
    (void)userData;
    if (m_pStore == NULL || name == NULL)
        return;
    if (NameIs(name, _T("ec")))
        OnEventCode(attributes);
    else if (NameIs(name, _T("ecs")))
    {
        // The icons are forgotten with the codes, as the new list may bring other pictures under
        // the same names. Resetting the count lets a failure be reported once more for this list.
        m_pStore->ClearEventCodes();
        m_nUnsavedIcons = 0;
        ForgetIcons();
    }
    else if (NameIs(name, _T("lo")))
        OnLocation(attributes);
    else if (NameIs(name, _T("los")))
        m_pStore->ClearLocations();
    else if (NameIs(name, _T("es")))
        OnEventStatus(attributes);
    else if (NameIs(name, _T("efv")))
        OnEventFieldValue(attributes);
    else if (NameIs(name, _T("setting")))
        OnSetting(attributes);
    else if (NameIs(name, _T("reliable_response")))
        OnReliableResponse(attributes);
    else if (NameIs(name, _T("articles")))
        m_pStore->ClearArticles();
    else if (NameIs(name, _T("article")))
        OnArticle(attributes);
    else if (NameIs(name, _T("history_item")))
        OnHistoryItem(attributes);
}

void CDownlinkHandler::OnEndElement(void* userData, LPCTSTR name)
{
    (void)userData;
    if (m_pStore == NULL || name == NULL)
        return;
    // The member is set to NULL after its release, so that a stray second end tag does nothing and
    // the destructor doesn't release the record twice.
    if (NameIs(name, _T("ec")) && m_pEventCode != NULL)
    {
        m_pStore->AddEventCode(m_pEventCode);
        m_pEventCode->Release();
        m_pEventCode = NULL;
    }
    else if (NameIs(name, _T("es")) && m_pEventStatus != NULL)
    {
        m_pStore->SetEventStatus(m_pEventStatus);
        m_pEventStatus->Release();
        m_pEventStatus = NULL;
    }
    else if (NameIs(name, _T("article")) && m_pArticle != NULL)
    {
        m_pStore->AddArticle(m_pArticle);
        m_pArticle->Release();
        m_pArticle = NULL;
    }
}

// Every value used here comes in attributes, so element text is ignored.
void CDownlinkHandler::OnCharacterData(void* userData, LPCTSTR text, int length)
{
    (void)userData;
    (void)text;
    (void)length;
}

void CDownlinkHandler::OnEventCode(LPCTSTR* attributes)
{
    // A start tag without its end leaves the half-built record behind: it is dropped.
    if (m_pEventCode != NULL)
        m_pEventCode->Release();
    CEventCode* pCode = new CEventCode;
    m_pEventCode = pCode;

    // The picture is only noted in the loop, because "ic" may stand before "ip" and saving needs
    // the file name. The pointer refers to the parser's attributes and is used within this call
    // only.
    LPCTSTR pszIcon = NULL;
    for (CAttributeList a(attributes); a.Next();)
    {
        if (a.Is(_T("id")))
            pCode->SetId(a.Value());
        else if (a.Is(_T("nm")))
            pCode->SetName(a.Value());
        else if (a.Is(_T("us")))
            pCode->SetUs(ReadDecimalFlag(a.Value()));
        else if (a.Is(_T("rw")))
            pCode->SetRw(ReadDecimalFlag(a.Value()));
        else if (a.Is(_T("ip")))
            pCode->SetIconPath(a.Value());
        else if (a.Is(_T("ep")))
            pCode->SetEp(ReadDecimalFlag(a.Value()));
        else if (a.Is(_T("spe")))
            pCode->SetSpe(ReadDecimalFlag(a.Value()));
        else if (a.Is(_T("ic")))
            pszIcon = a.Value();
    }

    // Without "ic" nothing is saved or reported, and AttachIcon falls back on the file from an
    // earlier time. An icon that was sent but not saved is reported.
    CEventCodeIcon* pSaved = NULL;
    if (pszIcon != NULL)
    {
        pSaved = SaveIcon(pCode->GetIconPath(), pszIcon);
        if (pSaved == NULL)
            ReportUnsavedIcon();
    }
    // Refused bytes leave the file as it was, which may still hold a good icon.
    AttachIcon(pCode, pSaved);
    // Gives up the reference from SaveIcon; the map in AttachIcon has added its own.
    if (pSaved != NULL)
        pSaved->Release();
}

// Returns a new icon with one reference for the caller, or NULL if the name, the user, the size,
// the decoding or the file write fails.
CEventCodeIcon* CDownlinkHandler::SaveIcon(const CString& name, LPCTSTR pszBase64)
{
    // Without a user the folder would be the program folder itself.
    if (!IsSafeIconFileName(name) || m_pStore->GetUser().IsEmpty())
        return NULL;
    // Base64 carries 3 bytes in 4 characters; anything much longer is refused unread.
    size_t cchText = wcslen(pszBase64);
    if (cchText > (size_t)Base64EncodedLength(MaxIconFileBytes) + 1024)
        return NULL;
    int cbIcon = 0;
    BYTE* pBytes = Base64Decode(CString(pszBase64), &cbIcon);
    // Decoded before it is stored: a picture that no decoder can take would otherwise be met
    // again at every later load.
    CAlphaImage* pImage = pBytes != NULL && cbIcon > 0 ? DecodeIconImage(pBytes, (DWORD)cbIcon) : NULL;
    CEventCodeIcon* pIcon = NULL;
    if (pImage != NULL)
    {
        // The store's lock also guards file writes. It is taken only after decoding, so other
        // threads don't wait for that work.
        CSingleLock lock(&m_pStore->GetLock(), TRUE);
        CString path = m_pStore->GetFilePath(name);
        // The image passes to the new icon only when the file was written; otherwise it must be
        // deleted here.
        if (WriteIconFile(path, pBytes, (DWORD)cbIcon))
            pIcon = new CEventCodeIcon(path, pImage);
        else
            delete pImage;
    }
    delete[] pBytes;
    return pIcon;
}

// Keeps one icon object per file name, so event codes naming the same file share it. A freshly
// saved icon replaces the entry under its name; without one, the entry is reused or created from
// the path.
void CDownlinkHandler::AttachIcon(CEventCode* pCode, CEventCodeIcon* pSaved)
{
    const CString& name = pCode->GetIconPath();
    if (!IsSafeIconFileName(name) || m_pStore->GetUser().IsEmpty())
        return;
    CString key = name;
    // The file system ignores case, so "Star.png" and "star.PNG" must find the same entry.
    key.MakeLower();
    void* pFound = NULL;
    if (pSaved != NULL)
    {
        // The map holds bare pointers, and SetAt would overwrite the old one without releasing it.
        if (m_icons.Lookup(key, pFound))
            ((CEventCodeIcon*)pFound)->Release();
        pSaved->AddRef();
        m_icons.SetAt(key, pSaved);
        pCode->SetIconSource(pSaved);
        return;
    }
    if (!m_icons.Lookup(key, pFound))
    {
        // The reference from new becomes the map's own, so no AddRef is needed. FALSE keeps a mere
        // lookup from creating the user's folder.
        pFound = new CEventCodeIcon(m_pStore->GetFilePath(name, FALSE));
        m_icons.SetAt(key, pFound);
    }
    pCode->SetIconSource((CEventCodeIcon*)pFound);
}

// Each entry owns one reference, which RemoveAll alone would not give back.
void CDownlinkHandler::ForgetIcons()
{
    POSITION pos = m_icons.GetStartPosition();
    while (pos != NULL)
    {
        CString key;
        void* pIcon = NULL;
        m_icons.GetNextAssoc(pos, key, pIcon);
        ((CEventCodeIcon*)pIcon)->Release();
    }
    m_icons.RemoveAll();
}

// The count is tested before it is raised: the first failure sees 0 and shows the message, the
// second sees 1 and returns. It starts again from 0 with the next "ecs".
void CDownlinkHandler::ReportUnsavedIcon()
{
    // Once per list: the server sends every icon again with the next one.
    if (m_nUnsavedIcons++ > 0 || m_pController == NULL)
        return;
    CString text;
    text.LoadString(IDS_ICONS_NOT_SAVED);
    PostMessageBoxTo(m_pController->GetSafeHwnd(), text, MessageBoxIconError);
}

// A location counts only inside an open event code; elsewhere it is ignored.
void CDownlinkHandler::OnLocation(LPCTSTR* attributes)
{
    if (m_pEventCode == NULL)
        return;
    CLocation* pLocation = new CLocation;
    for (CAttributeList a(attributes); a.Next();)
    {
        if (a.Is(_T("id")))
            pLocation->SetId(a.Value());
        else if (a.Is(_T("nm")))
            pLocation->SetName(a.Value());
    }
    m_pEventCode->AddLocation(pLocation);
    pLocation->Release();
}

// The new status is built apart from the store, which keeps its present one until the "es" end tag
// arrives.
void CDownlinkHandler::OnEventStatus(LPCTSTR* attributes)
{
    if (m_pEventStatus != NULL)
        m_pEventStatus->Release();
    m_pEventStatus = new CEventStatus;
    for (CAttributeList a(attributes); a.Next();)
    {
        if (a.Is(_T("esiu")))
            m_pEventStatus->SetEsiu(ReadDecimalFlag(a.Value()));
        else if (a.Is(_T("eslc")))
            m_pEventStatus->SetEslc(a.Value());
    }
}

// Field values belong to the open event status; without one they are dropped.
void CDownlinkHandler::OnEventFieldValue(LPCTSTR* attributes)
{
    if (m_pEventStatus == NULL)
        return;
    CEventFieldValue* pValue = new CEventFieldValue;
    for (CAttributeList a(attributes); a.Next();)
    {
        if (a.Is(_T("id")))
            pValue->SetId(a.Value());
        else if (a.Is(_T("efvt")))
            pValue->SetEfvt(a.Value());
    }
    m_pEventStatus->AddValue(pValue);
    pValue->Release();
}

// No list tag clears the settings here: each one replaces its namesake, and those not sent again
// keep their values.
void CDownlinkHandler::OnSetting(LPCTSTR* attributes)
{
    CSetting* pSetting = new CSetting;
    for (CAttributeList a(attributes); a.Next();)
    {
        if (a.Is(_T("key")))
            pSetting->SetKey(a.Value());
        else if (a.Is(_T("value")))
            pSetting->SetValue(a.Value());
    }
    m_pStore->AddSetting(pSetting);
    pSetting->Release();
}

void CDownlinkHandler::OnReliableResponse(LPCTSTR* attributes)
{
    CReliableResponse* pResponse = new CReliableResponse;
    for (CAttributeList a(attributes); a.Next();)
    {
        if (a.Is(_T("guid")))
            pResponse->SetGuid(a.Value());
        else if (a.Is(_T("type")))
            pResponse->SetType(a.Value());
        else if (a.Is(_T("result_code")))
            pResponse->SetResultCode(a.Value());
    }
    // The response is released right after this call, so a controller that wants it longer needs
    // its own reference.
    if (m_pController != NULL)
        m_pController->OnServerResult(pResponse);
    pResponse->Release();
}

// An article whose end tag never came is dropped when the next one starts.
void CDownlinkHandler::OnArticle(LPCTSTR* attributes)
{
    if (m_pArticle != NULL)
        m_pArticle->Release();
    m_pArticle = new CArticle;
    for (CAttributeList a(attributes); a.Next();)
    {
        if (a.Is(_T("id")))
            m_pArticle->SetId(a.Value());
        else if (a.Is(_T("name")))
            m_pArticle->SetName(a.Value());
        else if (a.Is(_T("count")))
            m_pArticle->SetCount(ReadDecimalInt(a.Value()));
    }
}

void CDownlinkHandler::OnHistoryItem(LPCTSTR* attributes)
{
    CHistoryItem* pItem = new CHistoryItem;
    // The attributes must be read before the item is added, since the store files it by
    // message_guid and checks its age, and the guid may not change afterwards.
    pItem->ReadAttributes(attributes);
    m_pStore->AddHistoryItem(pItem);
    pItem->Release();
}
