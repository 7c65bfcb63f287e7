/*
 * Makes the two kinds of challenge answer: a SHA-1 digest in hexadecimal and an RSA cipher text in
 * base64. Sha1Hex stands alone and opens a provider for each call. CTLCrypto holds provider and
 * key across calls, in a fixed order: the constructor opens the provider, an import method sets
 * the key, and Encrypt returns NULL until that has succeeded.
 */
#include "messaging/TLCrypto.h"
#include "messaging/Base64.h"
#include <string.h>
#include <stdio.h>

namespace
{

// The 512-bit RSA public key of the server as the platform's public-key blob.
#pragma pack(push, 1)
struct RsaPublicKeyBlob
{
    // The packing leaves no gaps: 8 bytes of header, 12 of RSA fields and 64 of modulus make the
    // 84 checked below.
    PUBLICKEYSTRUC header;
    RSAPUBKEY rsa;
    BYTE modulus[CTLCrypto::ModulusBytes];
};
#pragma pack(pop)
static_assert(sizeof(RsaPublicKeyBlob) == 84, "public-key blob layout");

const DWORD kRsaMagic = 0x31415352;   // "RSA1"
const DWORD kPublicExponent = 65537;

}

BOOL Sha1Hex(const void* bytes, DWORD count, char* output)
{
    static const char kDigits[] = "0123456789abcdef";
    if (output == NULL || (bytes == NULL && count > 0))
        return FALSE;
    BOOL ok = FALSE;
    HCRYPTPROV hProv = 0;
    HCRYPTHASH hHash = 0;
    BYTE digest[20];
    DWORD cbDigest = sizeof(digest);
    if (CryptAcquireContextW(&hProv, NULL, MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)
        && CryptCreateHash(hProv, CALG_SHA1, 0, 0, &hHash)
        && CryptHashData(hHash, (const BYTE*)bytes, count, 0)
        && CryptGetHashParam(hHash, HP_HASHVAL, digest, &cbDigest, 0)
        && cbDigest == sizeof(digest))
    {
        // Each byte gives two digits, high half first: 0xA7 becomes a7. Twenty bytes fill
        // positions 0 to 39.
        for (DWORD i = 0; i < cbDigest; i++)
        {
            output[2 * i] = kDigits[digest[i] >> 4];
            output[2 * i + 1] = kDigits[digest[i] & 0xF];
        }
        output[40] = 0;
        ok = TRUE;
    }
    if (hHash != 0)
        CryptDestroyHash(hHash);
    if (hProv != 0)
        CryptReleaseContext(hProv, 0);
    return ok;
}

CTLCrypto::CTLCrypto() : m_hProv(0), m_hKey(0)
{
    if (!CryptAcquireContextW(&m_hProv, NULL, MS_ENHANCED_PROV_W, PROV_RSA_FULL, 0))
    {
        m_hProv = 0;
        // A missing key container is the one error that is answered by creating it.
        if (GetLastError() == (DWORD)NTE_BAD_KEYSET
            && !CryptAcquireContextW(&m_hProv, NULL, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_NEWKEYSET))
            m_hProv = 0;
    }
    if (m_hProv == 0)
    {
        wchar_t text[96];
        // The object lives on without a provider; the import methods then return FALSE.
        swprintf(text, 96, L"Error retreiving cryptographic service provider: %d", (int)GetLastError());
        MessageBoxW(NULL, text, L"Telvo message", MB_OK | MB_ICONERROR);
    }
}

CTLCrypto::~CTLCrypto()
{
    // The key belongs to the provider and has to go before it.
    if (m_hKey != 0)
        CryptDestroyKey(m_hKey);
    if (m_hProv != 0)
        CryptReleaseContext(m_hProv, 0);
}

BOOL CTLCrypto::ImportPublicKey(LPCWSTR text)
{
    if (m_hProv == 0 || text == NULL)
        return FALSE;
    int count = 0;
    BYTE* modulus = CTLBase64::Decode(text, &count);
    if (modulus == NULL)
        return FALSE;
    BOOL ok = FALSE;
    if (count == ModulusBytes)
    {
        RsaPublicKeyBlob blob;
        blob.header.bType = PUBLICKEYBLOB;
        blob.header.bVersion = CUR_BLOB_VERSION;
        blob.header.reserved = 0;
        blob.header.aiKeyAlg = CALG_RSA_KEYX;
        blob.rsa.magic = kRsaMagic;
        blob.rsa.bitlen = ModulusBytes * 8;
        blob.rsa.pubexp = kPublicExponent;
        memcpy(blob.modulus, modulus, ModulusBytes);
        HCRYPTKEY hKey = 0;
        if (CryptImportKey(m_hProv, (const BYTE*)&blob, sizeof(blob), 0, 0, &hKey))
        {
            // The old key goes only once the new one is in, so a failed import leaves the previous
            // key usable.
            if (m_hKey != 0)
                CryptDestroyKey(m_hKey);
            m_hKey = hKey;
            ok = TRUE;
        }
    }
    delete[] modulus;
    return ok;
}

BOOL CTLCrypto::ImportPublicKeyA(LPCSTR text)
{
    if (text == NULL)
        return FALSE;
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
    if (n <= 0)
        return FALSE;
    wchar_t* wide = new wchar_t[n];
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, n);
    BOOL ok = ImportPublicKey(wide);
    delete[] wide;
    return ok;
}

char* CTLCrypto::Encrypt(LPCSTR text)
{
    if (m_hKey == 0 || text == NULL)
        return NULL;
    DWORD length = (DWORD)strlen(text);
    // PKCS#1 padding takes at least 11 of the 64 bytes, which leaves 53.
    if (length > MaxPlainBytes)
        return NULL;
    DWORD size = length;
    // Asks for the cipher size first, because the second call enciphers in place and the buffer
    // must hold the larger result; the comparison with length keeps the copy within it.
    if (!CryptEncrypt(m_hKey, 0, TRUE, 0, NULL, &size, 0) || size < length)
        return NULL;
    BYTE* buffer = new BYTE[size];
    memset(buffer, 0, size);
    memcpy(buffer, text, length);
    DWORD used = length;
    char* result = NULL;
    if (CryptEncrypt(m_hKey, 0, TRUE, 0, buffer, &used, size) && used == ModulusBytes)
        result = CTLBase64::Encode(buffer, (int)used);
    SecureZeroMemory(buffer, size);
    delete[] buffer;
    return result;
}
