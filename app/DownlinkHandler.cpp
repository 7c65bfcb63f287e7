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
#include <algorithm>
#include <string>

namespace
{

DWORD ReadBigEndian(const BYTE* p, int nBytes)
{
    DWORD v = 0;
    for (int i = 0; i < nBytes; i++)
        v = (v << 8) | p[i];
    return v;
}

DWORD ReadLittleEndian(const BYTE* p, int nBytes)
{
    DWORD v = 0;
    for (int i = nBytes - 1; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}

// The picture size that an image file declares, read from its header before anything is
// decoded: PNG, GIF, BMP and JPEG. FALSE for anything else or a header cut short.
BOOL ReadImageSize(const BYTE* pData, DWORD cbData, DWORD& dwWidth, DWORD& dwHeight)
{
    static const BYTE kPng[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    if (cbData >= 24 && memcmp(pData, kPng, 8) == 0 && memcmp(pData + 12, "IHDR", 4) == 0)
    {
        dwWidth = ReadBigEndian(pData + 16, 4);
        dwHeight = ReadBigEndian(pData + 20, 4);
        return TRUE;
    }
    if (cbData >= 13 && (memcmp(pData, "GIF87a", 6) == 0 || memcmp(pData, "GIF89a", 6) == 0))
    {
        // The first frame's own size, which may exceed the logical screen's.
        DWORD dwPos = 13;
        if (pData[10] & 0x80)
            dwPos += 3u << ((pData[10] & 7) + 1);
        while (dwPos < cbData)
        {
            if (pData[dwPos] == 0x2C)
            {
                if (dwPos + 9 > cbData)
                    return FALSE;
                dwWidth = std::max(ReadLittleEndian(pData + dwPos + 5, 2), ReadLittleEndian(pData + 6, 2));
                dwHeight = std::max(ReadLittleEndian(pData + dwPos + 7, 2), ReadLittleEndian(pData + 8, 2));
                return TRUE;
            }
            if (pData[dwPos] != 0x21 || dwPos + 2 >= cbData)
                return FALSE;
            dwPos += 2;
            while (dwPos < cbData && pData[dwPos] != 0)
                dwPos += pData[dwPos] + 1;
            dwPos++;
        }
        return FALSE;
    }
    if (cbData >= 26 && pData[0] == 'B' && pData[1] == 'M')
    {
        DWORD cbHeader = ReadLittleEndian(pData + 14, 4);
        if (cbHeader == 12)
        {
            dwWidth = ReadLittleEndian(pData + 18, 2);
            dwHeight = ReadLittleEndian(pData + 20, 2);
            return TRUE;
        }
        LONG nWidth = (LONG)ReadLittleEndian(pData + 18, 4);
        LONG nHeight = (LONG)ReadLittleEndian(pData + 22, 4);
        if (nWidth <= 0 || nHeight == LONG_MIN)
            return FALSE;
        dwWidth = (DWORD)nWidth;
        dwHeight = (DWORD)(nHeight < 0 ? -nHeight : nHeight);
        return TRUE;
    }
    if (cbData >= 4 && pData[0] == 0xFF && pData[1] == 0xD8)
    {
        DWORD dwPos = 2;
        while (dwPos + 4 <= cbData)
        {
            if (pData[dwPos] != 0xFF)
                return FALSE;
            BYTE marker = pData[dwPos + 1];
            if (marker == 0xFF)
            {
                dwPos++;
                continue;
            }
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            {
                dwPos += 2;
                continue;
            }
            DWORD cbSegment = ReadBigEndian(pData + dwPos + 2, 2);
            BOOL bFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (bFrame)
            {
                if (dwPos + 9 > cbData)
                    return FALSE;
                dwHeight = ReadBigEndian(pData + dwPos + 5, 2);
                dwWidth = ReadBigEndian(pData + dwPos + 7, 2);
                return TRUE;
            }
            if (cbSegment < 2)
                return FALSE;
            dwPos += 2 + cbSegment;
        }
        return FALSE;
    }
    return FALSE;
}

// The file's bytes when it exists and is no larger than MaxIconFileBytes.
BOOL ReadIconFile(LPCTSTR pszPath, std::string& bytes)
{
    HANDLE hFile = CreateFile(pszPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    LARGE_INTEGER size;
    BOOL bOk = GetFileSizeEx(hFile, &size) && size.QuadPart > 0 && size.QuadPart <= MaxIconFileBytes;
    if (bOk)
    {
        bytes.resize((size_t)size.QuadPart);
        DWORD cbRead = 0;
        bOk = ReadFile(hFile, &bytes[0], (DWORD)bytes.size(), &cbRead, NULL) && cbRead == bytes.size();
    }
    CloseHandle(hFile);
    return bOk;
}

} // namespace

BOOL IsSafeIconFileName(LPCTSTR pszName)
{
    if (pszName == NULL)
        return FALSE;
    int nLength = lstrlen(pszName);
    if (nLength < 1 || nLength > MaxIconNameLength)
        return FALSE;
    for (int i = 0; i < nLength; i++)
    {
        WCHAR c = pszName[i];
        BOOL bAllowed = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')
                        || c == L'-' || c == L'_' || c == L'.';
        if (!bAllowed)
            return FALSE;
    }
    if (pszName[0] == L'.' || pszName[nLength - 1] == L'.' || wcsstr(pszName, L"..") != NULL)
        return FALSE;
    if (IsDeviceName(pszName))
        return FALSE;
    // The user's own files, the temporary files they are written through, and the pictures'
    // folder.
    static const LPCTSTR kReserved[] = { _T("data.dat"), _T("package_header_history.dat"),
                                         _T("data.dat.tmp"), _T("package_header_history.dat.tmp"),
                                         _T("img") };
    for (LPCTSTR pszReserved : kReserved)
        if (NameIs(pszName, pszReserved))
            return FALSE;
    return TRUE;
}

CDownlinkHandler::CDownlinkHandler(CDataStore* pStore, CMainController* pController)
    : m_pStore(pStore), m_pController(pController), m_pEventCode(NULL), m_pEventStatus(NULL),
      m_pArticle(NULL), m_nUnsavedIcons(0)
{
}

CDownlinkHandler::~CDownlinkHandler()
{
    if (m_pEventCode != NULL)
        m_pEventCode->Release();
    if (m_pEventStatus != NULL)
        m_pEventStatus->Release();
    if (m_pArticle != NULL)
        m_pArticle->Release();
}

void CDownlinkHandler::OnStartElement(void* userData, LPCTSTR name, LPCTSTR* attributes)
{
    (void)userData;
    if (m_pStore == NULL || name == NULL)
        return;
    if (NameIs(name, _T("ec")))
        OnEventCode(attributes);
    else if (NameIs(name, _T("ecs")))
    {
        m_pStore->ClearEventCodes();
        m_nUnsavedIcons = 0;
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

    if (pszIcon != NULL && !WriteIcon(pCode->GetIconPath(), pszIcon))
        ReportUnsavedIcon();
    LoadIcon(pCode);
}

BOOL CDownlinkHandler::WriteIcon(const CString& name, LPCTSTR pszBase64)
{
    // Without a user the folder would be the program folder itself.
    if (!IsSafeIconFileName(name) || m_pStore->GetUser().IsEmpty())
        return FALSE;
    // Base64 carries 3 bytes in 4 characters; anything much longer is refused unread.
    size_t cchText = wcslen(pszBase64);
    if (cchText > (size_t)Base64EncodedLength(MaxIconFileBytes) + 1024)
        return FALSE;
    int cbIcon = 0;
    BYTE* pBytes = Base64Decode(CString(pszBase64), &cbIcon);
    BOOL bOk = pBytes != NULL && cbIcon > 0 && cbIcon <= MaxIconFileBytes;
    if (bOk)
    {
        CSingleLock lock(&m_pStore->GetLock(), TRUE);
        bOk = WriteFileAtomic(m_pStore->GetFilePath(name), pBytes, (DWORD)cbIcon);
    }
    delete[] pBytes;
    return bOk;
}

void CDownlinkHandler::LoadIcon(CEventCode* pCode)
{
    const CString& name = pCode->GetIconPath();
    if (!IsSafeIconFileName(name) || m_pStore->GetUser().IsEmpty())
        return;
    std::string bytes;
    {
        CSingleLock lock(&m_pStore->GetLock(), TRUE);
        if (!ReadIconFile(m_pStore->GetFilePath(name, FALSE), bytes))
            return;
    }
    DWORD dwWidth = 0, dwHeight = 0;
    if (!ReadImageSize((const BYTE*)bytes.data(), (DWORD)bytes.size(), dwWidth, dwHeight)
        || dwWidth == 0 || dwHeight == 0 || dwWidth > MaxIconSide || dwHeight > MaxIconSide)
        return;
    CAlphaImage* pIcon = new CAlphaImage;
    if (pIcon->LoadPngData(bytes.data(), (DWORD)bytes.size()))
        pCode->SetIcon(pIcon);
    else
        delete pIcon;
}

void CDownlinkHandler::ReportUnsavedIcon()
{
    // Once per list: the server sends every icon again with the next one.
    if (m_nUnsavedIcons++ > 0 || m_pController == NULL)
        return;
    CString text;
    text.LoadString(IDS_ICONS_NOT_SAVED);
    PostMessageBoxTo(m_pController->GetSafeHwnd(), text, MessageBoxIconError);
}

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
    if (m_pController != NULL)
        m_pController->OnServerResult(pResponse);
    pResponse->Release();
}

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
    pItem->ReadAttributes(attributes);
    m_pStore->AddHistoryItem(pItem);
    pItem->Release();
}
