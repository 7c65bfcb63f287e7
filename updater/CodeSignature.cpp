/*
 * Decides whether a file carries a sound signature by one of the pinned signers. The platform
 * verifies the signature first; only when that succeeds is the signing certificate hashed and its
 * digest looked up in the list from the build. CSignedFile opens the file, runs this check on its
 * handle and keeps the handle until Close, so the result and the hold belong together.
 */
#include "updater/CodeSignature.h"
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>

#ifndef TARVEL_CODE_SIGNERS
#error "Build settings missing: the updater takes TARVEL_CODE_SIGNERS from the build"
#endif

// Two steps are needed so that the argument is expanded before L is joined to it; a single macro
// would paste L onto the macro's name instead of onto its string.
#define TARVEL_CODE_WIDEN2(text) L##text
#define TARVEL_CODE_WIDEN(text) TARVEL_CODE_WIDEN2(text)

namespace
{

// Lower-case hex of the SHA-256 digest of the certificate's encoded form; empty on failure.
CString CertificateDigest(PCCERT_CONTEXT pCert)
{
    CString hex;
    HCRYPTPROV hProv = 0;
    // This provider type offers SHA-256, and CRYPT_VERIFYCONTEXT avoids the need for a stored key
    // container.
    if (!CryptAcquireContextW(&hProv, NULL, NULL, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        return hex;
    HCRYPTHASH hHash = 0;
    BYTE digest[32];
    DWORD cb = sizeof(digest);
    if (CryptCreateHash(hProv, CALG_SHA_256, 0, 0, &hHash)
        && CryptHashData(hHash, pCert->pbCertEncoded, pCert->cbCertEncoded, 0)
        && CryptGetHashParam(hHash, HP_HASHVAL, digest, &cb, 0) && cb == sizeof(digest))
    {
        for (DWORD i = 0; i < cb; i++)
        {
            CString byte;
            // Two digits per byte keep leading zeros, so 10 becomes "0a" and the digest has 64
            // characters.
            byte.Format(_T("%02x"), digest[i]);
            hex += byte;
        }
    }
    if (hHash != 0)
        CryptDestroyHash(hHash);
    CryptReleaseContext(hProv, 0);
    return hex;
}

BOOL IsPinned(const CString& digest)
{
    // A failed hash gives an empty digest, which would otherwise match an empty entry, such as the
    // one after a trailing semicolon.
    if (digest.IsEmpty())
        return FALSE;
    CString pins = GetPinnedCodeSigners();
    int start = 0;
    // With "aa;bb" the starts are 0 and 3; the next one, 6, is beyond the length 5 and ends the
    // loop.
    while (start <= pins.GetLength())
    {
        int end = pins.Find(_T(';'), start);
        if (end < 0)
            end = pins.GetLength();
        CString pin = pins.Mid(start, end - start);
        pin.Trim();
        if (pin.CompareNoCase(digest) == 0)
            return TRUE;
        start = end + 1;
    }
    return FALSE;
}

}

LPCTSTR GetPinnedCodeSigners()
{
    return TARVEL_CODE_WIDEN(TARVEL_CODE_SIGNERS);
}

CodeSignatureResult CheckCodeSignature(HANDLE hFile, LPCTSTR pszPath)
{
    if (hFile == NULL || hFile == INVALID_HANDLE_VALUE)
        return CodeSignatureNoFile;

    WINTRUST_FILE_INFO file;
    ZeroMemory(&file, sizeof(file));
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = pszPath;
    file.hFile = hFile;

    WINTRUST_DATA data;
    ZeroMemory(&data, sizeof(data));
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    // Keeps the verification state alive so that the signer can be read from it below; it has to
    // be released by the closing call.
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG status = WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);

    CodeSignatureResult result;
    if (status == TRUST_E_NOSIGNATURE || status == TRUST_E_SUBJECT_FORM_UNKNOWN || status == TRUST_E_PROVIDER_UNKNOWN)
        result = CodeSignatureMissing;
    else if (status != ERROR_SUCCESS)
        result = CodeSignatureInvalid;
    else
    {
        // The signer is the first certificate of the first signer's chain.
        result = CodeSignatureWrongSigner;
        // These pointers lead into the verification state and are valid only until it is closed.
        CRYPT_PROVIDER_DATA* pProvider = WTHelperProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR* pSigner = pProvider != NULL ? WTHelperGetProvSignerFromChain(pProvider, 0, FALSE, 0) : NULL;
        CRYPT_PROVIDER_CERT* pCert = pSigner != NULL ? WTHelperGetProvCertFromChain(pSigner, 0) : NULL;
        if (pCert != NULL && pCert->pCert != NULL && IsPinned(CertificateDigest(pCert->pCert)))
            result = CodeSignatureValid;
    }

    // Runs for every outcome, as a failed verification can leave state behind as well.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);
    return result;
}

CodeSignatureResult CheckCodeSignature(LPCTSTR pszPath)
{
    CSignedFile file;
    file.Open(pszPath);
    return file.GetResult();
}

CSignedFile::CSignedFile() : m_hFile(INVALID_HANDLE_VALUE), m_result(CodeSignatureNoFile)
{
}

CSignedFile::~CSignedFile()
{
    Close();
}

BOOL CSignedFile::Open(LPCTSTR pszPath)
{
    // Releases any earlier file and resets the result, so an empty path leaves CodeSignatureNoFile
    // and not the previous answer.
    Close();
    if (pszPath == NULL || *pszPath == 0)
        return FALSE;
    // Others may read and run it, never write, rename or delete it while it is held.
    m_hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    m_result = CheckCodeSignature(m_hFile, pszPath);
    return m_result == CodeSignatureValid;
}

void CSignedFile::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    // Resetting the handle makes a repeated Close harmless, including the destructor's after an
    // explicit one.
    m_hFile = INVALID_HANDLE_VALUE;
    m_result = CodeSignatureNoFile;
}
