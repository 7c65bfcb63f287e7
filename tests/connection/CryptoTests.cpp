/*
 * Checks hashing, password encryption and challenge encryption against independent results. Known
 * digests test Sha1Hex; for CPasswordCipher the key is derived again here and imported into the
 * Windows CryptoAPI, which must then read what the cipher wrote. The RSA tests make a fresh key
 * pair, hand CTLCrypto the modulus and decrypt its output with the private half. Bytes travel
 * between these steps in std::string, which keeps zeros, or as Base64 text.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <wincrypt.h>
#include <string>
#include "messaging/Base64.h"
#include "messaging/BuildSettings.h"
#include "messaging/PasswordCipher.h"
#include "messaging/TLCrypto.h"
#include "ConnectionTestSupport.h"

namespace
{

// Returns the 16 raw digest bytes, or an empty string when a step fails. The handles start at 0,
// so the cleanup frees just those that were opened, the hash before its provider.
std::string Md5(const std::string& bytes)
{
    HCRYPTPROV prov = 0;
    HCRYPTHASH hash = 0;
    BYTE digest[16];
    DWORD size = sizeof(digest);
    std::string out;
    if (CryptAcquireContextW(&prov, NULL, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)
        && CryptCreateHash(prov, CALG_MD5, 0, 0, &hash)
        && CryptHashData(hash, (const BYTE*)bytes.data(), (DWORD)bytes.size(), 0)
        && CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0))
        out.assign((const char*)digest, size);
    if (hash)
        CryptDestroyHash(hash);
    if (prov)
        CryptReleaseContext(prov, 0);
    return out;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // unsigned char keeps the shift within 0 to 15: 0xd4 gives "d4", where a negative char would
    // index before the table.
    for (unsigned char c : bytes)
    {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string FromBase64(const CString& text)
{
    int count = 0;
    BYTE* bytes = Base64Decode(text, &count);
    std::string out(bytes != NULL ? std::string((const char*)bytes, count) : std::string());
    delete[] bytes;
    return out;
}

}

TEST(Sha1Hex, PublishedVectors)
{
    const struct { const char* input; const char* digest; } cases[] = {
        { "", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
        { "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1" },
    };
    for (const auto& c : cases)
    {
        // Room for 40 digits and the terminating zero; filling with x first makes a missing
        // terminator show up in the comparison.
        char out[41];
        memset(out, 'x', sizeof(out));
        ASSERT_TRUE(Sha1Hex(c.input, (DWORD)strlen(c.input), out)) << c.input;
        EXPECT_STREQ(c.digest, out) << c.input;
    }
}

// Stored credentials must stay readable by any implementation of the published 3DES key
// derivation from an MD5 hash, not only by this platform's.
TEST(PasswordCipher, KeyIsThePublishedDerivationFromMd5)
{
    // The helper is checked first, so that a failure further down points to the cipher and not to
    // Md5.
    ASSERT_EQ("900150983cd24fb0d6963f7d28e17f72", Hex(Md5("abc")));
    ASSERT_EQ("d41d8cd98f00b204e9800998ecf8427e", Hex(Md5("")));

    const char* phrase = "TestPassPhraseOf24Chars!";
    std::string hash = Md5(phrase);
    // MD5 gives 16 bytes but this 3DES key needs 24. The hash is XORed into the first 16 bytes of
    // two 64-byte blocks of 0x36 and 0x5c, both blocks are hashed, and the first 24 of the
    // resulting 32 bytes are the key.
    std::string inner(64, '\x36'), outer(64, '\x5c');
    for (int i = 0; i < 16; i++)
    {
        inner[i] ^= hash[i];
        outer[i] ^= hash[i];
    }
    std::string key = (Md5(inner) + Md5(outer)).substr(0, 24);

    // The layout CryptImportKey expects for a plain key: an 8-byte header, the key length and the
    // key, 36 bytes with no gaps, so the struct can be passed as it is.
    struct { BLOBHEADER header; DWORD size; BYTE key[24]; } blob;
    blob.header.bType = PLAINTEXTKEYBLOB;
    blob.header.bVersion = CUR_BLOB_VERSION;
    blob.header.reserved = 0;
    blob.header.aiKeyAlg = CALG_3DES;
    blob.size = 24;
    memcpy(blob.key, key.data(), 24);
    HCRYPTPROV prov = 0;
    HCRYPTKEY hKey = 0;
    ASSERT_TRUE(CryptAcquireContextW(&prov, NULL, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    ASSERT_TRUE(CryptImportKey(prov, (const BYTE*)&blob, sizeof(blob), 0, 0, &hKey));

    CPasswordCipher cipher(Widen(phrase).c_str());
    ASSERT_TRUE(cipher.IsReady());
    CString encrypted;
    ASSERT_TRUE(cipher.Encrypt(L"driver password", encrypted));
    std::string bytes = FromBase64(encrypted);
    ASSERT_EQ(24u, bytes.size());   // 16 bytes with the zero, then a block of padding
    DWORD used = (DWORD)bytes.size();
    ASSERT_TRUE(CryptDecrypt(hKey, 0, TRUE, 0, (BYTE*)&bytes[0], &used));
    // The length 16 takes in the literal's terminating zero, which is encrypted along with the 15
    // characters.
    EXPECT_EQ(std::string("driver password", 16), bytes.substr(0, used));
    CryptDestroyKey(hKey);
    CryptReleaseContext(prov, 0);
}

TEST(PasswordCipher, RoundTripAndCipherLengths)
{
    CPasswordCipher cipher(GetCredentialPassPhrase());
    ASSERT_TRUE(cipher.IsReady());
    // Padding fills up to the next multiple of 8 and adds a whole block when the length already is
    // one. "12345678" is 9 bytes with the zero, padded to 16, which makes 24 Base64 characters.
    // The last literal is split because b is a hex digit and would join the escape before it.
    const struct { const wchar_t* text; int base64Length; } cases[] = {
        { L"", 12 },                 // one zero byte: one block
        { L"1234567", 24 },          // 8 bytes with the zero: padding adds a block
        { L"12345678", 24 },
        { L"123456789012345", 32 },
        { L"\x00c6r\x00f8sk\x00f8" L"bing 123456", 32 },
    };
    for (const auto& c : cases)
    {
        CString encrypted;
        ASSERT_TRUE(cipher.Encrypt(c.text, encrypted)) << Narrow(c.text);
        EXPECT_EQ(c.base64Length, encrypted.GetLength()) << Narrow(c.text);
        CString decrypted(L"unchanged");
        ASSERT_TRUE(cipher.Decrypt(encrypted, decrypted)) << Narrow(c.text);
        EXPECT_STREQ(c.text, (LPCWSTR)decrypted);
    }
}

TEST(PasswordCipher, ForeignTextsDoNotDecipher)
{
    CPasswordCipher cipher(GetCredentialPassPhrase());
    CPasswordCipher other(L"AnotherPassPhraseOf24Chr");
    CString encrypted;
    ASSERT_TRUE(other.Encrypt(L"secret", encrypted));

    CString output(L"unchanged");
    BOOL decrypted = cipher.Decrypt(encrypted, output);
    // A wrong key can by chance leave bytes that look like valid padding, so success is allowed
    // here as long as the secret doesn't come out.
    if (decrypted)
    {
        EXPECT_STRNE(L"secret", (LPCWSTR)output);
    }
    // An incomplete Base64 group, 3 bytes where a block needs 8, and nothing at all; a refusal
    // must leave the output alone.
    for (const wchar_t* text : { L"abcde", L"QUJD", L"" })
    {
        CString untouched(L"unchanged");
        EXPECT_FALSE(cipher.Decrypt(text, untouched)) << Narrow(text);
        EXPECT_STREQ(L"unchanged", (LPCWSTR)untouched);
    }
}

class RsaChallenge : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CryptAcquireContextW(&m_prov, NULL, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
        ASSERT_TRUE(CryptGenKey(m_prov, CALG_RSA_KEYX, (512 << 16) | CRYPT_EXPORTABLE, &m_key));
        BYTE blob[256];
        DWORD size = sizeof(blob);
        ASSERT_TRUE(CryptExportKey(m_key, 0, PUBLICKEYBLOB, 0, blob, &size));
        // 8 bytes of header, 12 for magic, bit length and exponent, then the 64 bytes of a 512-bit
        // modulus, which therefore starts at offset 20.
        ASSERT_EQ(84u, size);
        char* text = CTLBase64::Encode(blob + 20, 64);
        m_modulus = text;
        delete[] text;
    }
    void TearDown() override
    {
        // SetUp may have stopped halfway, so either handle can still be 0.
        if (m_key)
            CryptDestroyKey(m_key);
        if (m_prov)
            CryptReleaseContext(m_prov, 0);
    }
    std::string Decrypt(const char* base64)
    {
        int count = 0;
        BYTE* bytes = CTLBase64::Decode(Widen(base64).c_str(), &count);
        std::string data((const char*)bytes, count);
        delete[] bytes;
        DWORD used = (DWORD)data.size();
        if (!CryptDecrypt(m_key, 0, TRUE, 0, (BYTE*)&data[0], &used))
            return "<failed>";
        return data.substr(0, used);
    }

    HCRYPTPROV m_prov = 0;
    HCRYPTKEY m_key = 0;
    std::string m_modulus;
};

TEST_F(RsaChallenge, EncryptsUpToFiftyThreeBytes)
{
    CTLCrypto crypto;
    EXPECT_EQ(NULL, crypto.Encrypt("x"));
    ASSERT_TRUE(crypto.ImportPublicKeyA(m_modulus.c_str()));
    // PKCS #1 padding takes at least 11 of the 64 bytes, so 53 is the longest text. The cipher is
    // 64 bytes whatever the length, or 88 Base64 characters.
    for (size_t length : { (size_t)1, (size_t)20, (size_t)53 })
    {
        std::string plain(length, 'p');
        char* cipher = crypto.Encrypt(plain.c_str());
        ASSERT_TRUE(cipher != NULL) << length;
        EXPECT_EQ(88u, strlen(cipher));
        EXPECT_EQ(plain, Decrypt(cipher));
        delete[] cipher;
    }
    EXPECT_EQ(NULL, crypto.Encrypt(std::string(54, 'p').c_str()));
}

TEST_F(RsaChallenge, RefusesModuliOfOtherSizes)
{
    CTLCrypto crypto;
    BYTE bytes[65] = { 1 };
    // One byte short, one too many and none, against the 64 bytes that the import accepts above.
    for (int size : { 63, 65, 0 })
    {
        char* text = CTLBase64::Encode(bytes, size);
        EXPECT_FALSE(crypto.ImportPublicKeyA(text)) << size;
        delete[] text;
    }
    EXPECT_FALSE(crypto.ImportPublicKey(L"abcde"));
    // The refused imports left no key behind, so Encrypt still answers NULL.
    EXPECT_EQ(NULL, crypto.Encrypt("x"));
}
