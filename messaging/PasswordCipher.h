#pragma once
// Protects the credentials that the program keeps for logging on offline: 3DES (CBC, zero
// IV, PKCS#5 padding) with a key that the platform derives from the MD5 of a pass phrase.
#include "afx.h"
#include <wincrypt.h>

class CPasswordCipher
{
public:
    // passPhrase: the application's (GetCredentialPassPhrase); what one phrase enciphered,
    // only the same phrase deciphers.
    explicit CPasswordCipher(LPCTSTR passPhrase);
    ~CPasswordCipher();

    // TRUE with the base64 of the cipher text of text and one zero byte; output untouched
    // on failure.
    BOOL Encrypt(LPCTSTR text, CString& output);
    // TRUE with the clear text; FALSE (output untouched) for a text that does not decode or
    // decipher.
    BOOL Decrypt(LPCTSTR text, CString& output);

    BOOL IsReady() const { return m_hKey != 0; }

private:
    HCRYPTPROV m_hProv;
    HCRYPTKEY m_hKey;

    CPasswordCipher(const CPasswordCipher&) = delete;
    CPasswordCipher& operator=(const CPasswordCipher&) = delete;
};
