#pragma once
// The updater's copy of the check that downloaded code is the maker's before it is used:
// the update package's Authenticode signature must verify with the platform's signature
// check (the signed digest matches the file, the signature is sound) and the certificate
// that signed it must be one of the maker's, pinned when the program is built
// (TARVEL_CODE_SIGNERS: the SHA-256 digests of the signing certificates). A certificate
// that merely chains to some trusted root is not enough: anyone can buy one of those.
#include "afx.h"

enum CodeSignatureResult
{
    CodeSignatureValid,
    CodeSignatureMissing,       // no signature at all
    CodeSignatureInvalid,       // changed after signing, or the signature does not verify
    CodeSignatureWrongSigner,   // soundly signed, but not by the maker
    CodeSignatureNoFile         // the file cannot be opened
};

// The file's signature; pszPath is only read.
CodeSignatureResult CheckCodeSignature(LPCTSTR pszPath);
// The same check over an open handle (read access), so that what is checked is what a
// holder of the handle then starts or loads.
CodeSignatureResult CheckCodeSignature(HANDLE hFile, LPCTSTR pszPath);

// Holds a file open so that nobody can change, replace or delete it, and checks its
// signature through that handle: between Open and Close the file that was checked is the
// file that is started or loaded.
class CSignedFile
{
public:
    CSignedFile();
    ~CSignedFile();

    // TRUE when the file is there and signed by the maker; the file stays held either way
    // until Close, except when it could not be opened.
    BOOL Open(LPCTSTR pszPath);
    void Close();
    CodeSignatureResult GetResult() const { return m_result; }

private:
    HANDLE m_hFile;
    CodeSignatureResult m_result;

    CSignedFile(const CSignedFile&) = delete;
    CSignedFile& operator=(const CSignedFile&) = delete;
};

// The pinned signers as the build gave them (hex digests separated by ";").
LPCTSTR GetPinnedCodeSigners();
