/*
 * Enciphers short texts to base64 and deciphers them again with one 3DES key that the constructor
 * derives from a pass phrase. When any step of that setup fails, the key stays 0 and both
 * directions return FALSE. Encrypt narrows the text to the code page, enciphers it in place and
 * encodes it; Decrypt runs the same steps backwards. Both zero their byte buffers before freeing
 * them.
 */
#include "messaging/PasswordCipher.h"
#include "messaging/Base64.h"

namespace
{

// Text in the current multibyte code page, without terminator.
BOOL ToMultiByte(LPCWSTR text, char*& bytes, int& count)
{
    count = 0;
    bytes = NULL;
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, NULL, 0, NULL, NULL);
    if (n <= 0)
        return FALSE;
    bytes = new char[n];
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, n, NULL, NULL) != n)
    {
        delete[] bytes;
        bytes = NULL;
        return FALSE;
    }
    count = n - 1;
    return TRUE;
}

// Takes over the buffer and zeroes it first, since delete[] alone can leave the old contents in
// the heap.
void Wipe(char* bytes, int count)
{
    if (bytes != NULL)
    {
        SecureZeroMemory(bytes, count);
        delete[] bytes;
    }
}

}

CPasswordCipher::CPasswordCipher(LPCTSTR passPhrase) : m_hProv(0), m_hKey(0)
{
    if (!CryptAcquireContextW(&m_hProv, NULL, MS_ENHANCED_PROV_W, PROV_RSA_FULL,
                              CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET)
        && !CryptAcquireContextW(&m_hProv, NULL, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
    {
        m_hProv = 0;
        return;
    }
    char* phrase = NULL;
    int length = 0;
    if (passPhrase == NULL || !ToMultiByte(passPhrase, phrase, length))
        return;
    HCRYPTHASH hHash = 0;
    if (CryptCreateHash(m_hProv, CALG_MD5, 0, 0, &hHash))
    {
        if (!CryptHashData(hHash, (const BYTE*)phrase, (DWORD)length, 0)
            || !CryptDeriveKey(m_hProv, CALG_3DES, hHash, CRYPT_EXPORTABLE, &m_hKey))
            m_hKey = 0;
        // The derived key does not depend on the hash object, which can go at once.
        CryptDestroyHash(hHash);
    }
    Wipe(phrase, length);
}

CPasswordCipher::~CPasswordCipher()
{
    if (m_hKey != 0)
        CryptDestroyKey(m_hKey);
    if (m_hProv != 0)
        CryptReleaseContext(m_hProv, 0);
}

BOOL CPasswordCipher::Encrypt(LPCTSTR text, CString& output)
{
    if (m_hKey == 0 || text == NULL)
        return FALSE;
    char* plain = NULL;
    int n = 0;
    if (!ToMultiByte(text, plain, n))
        return FALSE;
    // The terminator is enciphered too, so an empty text still gives one byte of input. Ten
    // characters of one byte each make 11 bytes, which padding brings to 16.
    DWORD plainSize = (DWORD)n + 1;
    DWORD size = plainSize;
    BOOL ok = FALSE;
    if (CryptEncrypt(m_hKey, 0, TRUE, 0, NULL, &size, 0) && size >= plainSize)
    {
        BYTE* buffer = new BYTE[size];
        memcpy(buffer, plain, plainSize);
        DWORD used = plainSize;
        if (CryptEncrypt(m_hKey, 0, TRUE, 0, buffer, &used, size))
        {
            output = Base64Encode(buffer, (int)used);
            ok = TRUE;
        }
        SecureZeroMemory(buffer, size);
        delete[] buffer;
    }
    Wipe(plain, n);
    return ok;
}

BOOL CPasswordCipher::Decrypt(LPCTSTR text, CString& output)
{
    if (m_hKey == 0 || text == NULL)
        return FALSE;
    int count = 0;
    BYTE* bytes = Base64Decode(CString(text), &count);
    if (bytes == NULL)
        return FALSE;
    BOOL ok = FALSE;
    DWORD used = (DWORD)count;
    if (count > 0 && CryptDecrypt(m_hKey, 0, TRUE, 0, bytes, &used) && used <= (DWORD)count)
    {
        // The clear text ends at the enciphered zero byte, or at used when there is none.
        DWORD clear = 0;
        while (clear < used && bytes[clear] != 0)
            clear++;
        int n = MultiByteToWideChar(CP_ACP, 0, (LPCSTR)bytes, (int)clear, NULL, 0);
        // Zero clear bytes are a valid empty text, although MultiByteToWideChar returns 0 for
        // them; with clear above 0, a result of 0 means failure.
        if (clear == 0 || n > 0)
        {
            CString result;
            if (n > 0)
            {
                LPWSTR buffer = result.GetBuffer(n);
                MultiByteToWideChar(CP_ACP, 0, (LPCSTR)bytes, (int)clear, buffer, n);
                result.ReleaseBuffer(n);
            }
            output = result;
            ok = TRUE;
        }
    }
    SecureZeroMemory(bytes, count);
    delete[] bytes;
    return ok;
}
