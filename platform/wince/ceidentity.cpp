/*
 * Hashes the machine's identity text, then the caller's own data, into a 20-byte device
 * identifier. Arguments and the output size are checked before the registry or the crypto provider
 * is touched, so asking for the size costs little. Nothing is kept between calls.
 */
#include "ceidentity.h"
#include <wincrypt.h>

namespace
{

// The machine's identity text; FALSE when the machine has none.
BOOL ReadMachineGuid(wchar_t* pszGuid, DWORD cchGuid, DWORD* pcbGuid)
{
    HKEY hKey;
    // The 64-bit view is named so that a 32-bit process is not redirected to its own branch of
    // SOFTWARE.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &hKey) != ERROR_SUCCESS)
        return FALSE;
    DWORD type = 0;
    DWORD cb = (cchGuid - 1) * sizeof(wchar_t);
    LONG rc = RegQueryValueExW(hKey, L"MachineGuid", NULL, &type, (LPBYTE)pszGuid, &cb);
    RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return FALSE;
    // A stored value need not end in a zero, and one character was held back for this one.
    // Counting again drops a stored terminator from the hash: 36 characters with their zero give
    // cb = 74, but *pcbGuid = 72.
    pszGuid[cb / sizeof(wchar_t)] = 0;
    *pcbGuid = (DWORD)(wcslen(pszGuid) * sizeof(wchar_t));
    return *pcbGuid > 0;
}

}

HRESULT WINAPI GetDeviceUniqueID(LPBYTE pbApplicationData, DWORD cbApplicationData, DWORD dwDeviceIDVersion,
                                 LPBYTE pbDeviceIDOutput, DWORD* pcbDeviceIDOutput)
{
    if (pbApplicationData == NULL || cbApplicationData < 8 || dwDeviceIDVersion != GETDEVICEUNIQUEID_V1
        || pcbDeviceIDOutput == NULL)
        return E_INVALIDARG;
    if (pbDeviceIDOutput == NULL || *pcbDeviceIDOutput < GETDEVICEUNIQUEID_V1_OUTPUT)
    {
        *pcbDeviceIDOutput = GETDEVICEUNIQUEID_V1_OUTPUT;
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }

    wchar_t guid[128];
    DWORD cbGuid = 0;
    if (!ReadMachineGuid(guid, 128, &cbGuid))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

    HRESULT hr = E_FAIL;
    HCRYPTPROV hProv = 0;
    HCRYPTHASH hHash = 0;
    DWORD cbHash = GETDEVICEUNIQUEID_V1_OUTPUT;
    if (CryptAcquireContextW(&hProv, NULL, NULL, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)
        && CryptCreateHash(hProv, CALG_SHA1, 0, 0, &hHash)
        && CryptHashData(hHash, (const BYTE*)guid, cbGuid, 0)
        && CryptHashData(hHash, pbApplicationData, cbApplicationData, 0)
        && CryptGetHashParam(hHash, HP_HASHVAL, pbDeviceIDOutput, &cbHash, 0)
        && cbHash == GETDEVICEUNIQUEID_V1_OUTPUT)
    {
        *pcbDeviceIDOutput = GETDEVICEUNIQUEID_V1_OUTPUT;
        hr = S_OK;
    }
    else
    {
        // Read before the cleanup below, which may change the last error. A last error of 0 would
        // turn into S_OK, hence E_FAIL in its place.
        hr = HRESULT_FROM_WIN32(GetLastError());
        if (SUCCEEDED(hr))
            hr = E_FAIL;
    }
    if (hHash != 0)
        CryptDestroyHash(hHash);
    if (hProv != 0)
        CryptReleaseContext(hProv, 0);
    return hr;
}
