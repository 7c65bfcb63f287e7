#pragma once
// The challenge answers of the log-on: SHA-1 and RSA through the platform's CryptoAPI.
#include <windows.h>
#include <wincrypt.h>

// SHA-1 of count bytes as 40 lower-case hexadecimal digits and a terminator in output
// (at least 41 bytes). FALSE when the platform cannot hash.
BOOL Sha1Hex(const void* bytes, DWORD count, char* output);

// RSA PKCS#1 v1.5 encryption with a 512-bit public key that the server sends.
class CTLCrypto
{
public:
    enum { ModulusBytes = 64, MaxPlainBytes = 53 };

    CTLCrypto();
    ~CTLCrypto();

    // text: base64 of the 64-byte modulus, least significant byte first; exponent 65537.
    BOOL ImportPublicKeyA(LPCSTR text);
    BOOL ImportPublicKey(LPCWSTR text);
    // New base64 text (88 characters, delete[] it) of the 64 cipher bytes, least significant
    // first; NULL without a key or for more than 53 bytes of text.
    char* Encrypt(LPCSTR text);

    BOOL HasProvider() const { return m_hProv != 0; }

private:
    HCRYPTPROV m_hProv;
    HCRYPTKEY m_hKey;

    CTLCrypto(const CTLCrypto&) = delete;
    CTLCrypto& operator=(const CTLCrypto&) = delete;
};
