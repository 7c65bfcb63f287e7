#pragma once
// A captured signature as a value: the size of the drawing area, the signer's name and
// e-mail, and the pen samples in drawing order. The signature pad keeps its samples as the
// same point records; a signature always holds copies of its own.
#include "afx.h"
#include "afxcoll.h"

class CFileBitmap;

// One pen sample, in client pixels of the pad.
class CSignaturePoint : public CObject
{
public:
    enum
    {
        TypeDown = 0,   // the pen was put down: a stroke starts
        TypeMove = 1,   // the pen moved: a line from the previous sample
        TypeUp = 2      // the pen was lifted
    };

    CSignaturePoint() : x(0), y(0), type(TypeDown) {}
    CSignaturePoint(int nX, int nY, int nType) : x(nX), y(nY), type(nType) {}

    int x;
    int y;
    int type;
};

class CSignature : public CObject
{
    DECLARE_DYNAMIC(CSignature)

public:
    // The most samples one signature holds: what the pad records, and what a stored
    // signature may bring back.
    enum { MaxPoints = 999 };

    CSignature();
    // Deletes the points and the bitmap record, and the bitmap's file first when the
    // signature owns it.
    virtual ~CSignature();

    int GetWidth() const { return m_nWidth; }
    void SetWidth(int nWidth) { m_nWidth = nWidth; }
    int GetHeight() const { return m_nHeight; }
    void SetHeight(int nHeight) { m_nHeight = nHeight; }
    const CString& GetName() const { return m_strName; }
    void SetName(LPCTSTR pszName) { m_strName = pszName != NULL ? pszName : _T(""); }
    const CString& GetEmail() const { return m_strEmail; }
    void SetEmail(LPCTSTR pszEmail) { m_strEmail = pszEmail != NULL ? pszEmail : _T(""); }

    // A saved picture of the signature, taken over by the signature (a record held before is
    // let go as the destructor does).
    void SetData(CFileBitmap* pData);
    CFileBitmap* GetData() const { return m_pData; }
    void SetOwnsData(BOOL bOwns) { m_bOwnsData = bOwns ? 1 : 0; }
    BOOL OwnsData() const { return m_bOwnsData != 0; }

    // Replaces the points by copies of the given CSignaturePoint records (NULL entries are
    // passed over).
    void SetPoints(const CPtrArray& points);
    // Appends the record and takes it over.
    void AddPoint(CSignaturePoint* pPoint);
    // CSignaturePoint pointers in drawing order.
    const CPtrArray& GetPoints() const { return m_points; }
    int GetPointCount() const { return (int)m_points.GetSize(); }
    CSignaturePoint* GetPoint(int nIndex) const { return (CSignaturePoint*)m_points.GetAt(nIndex); }

private:
    CSignature(const CSignature&) = delete;
    CSignature& operator=(const CSignature&) = delete;

    void DeletePoints();
    void DeleteData();

    int m_nWidth;
    int m_nHeight;
    CString m_strName;
    CString m_strEmail;
    CFileBitmap* m_pData;
    CPtrArray m_points;
    BYTE m_bOwnsData;
};

// Deletes every CSignaturePoint of the array and empties it.
void DeleteSignaturePoints(CPtrArray& points);
// Appends a copy of each CSignaturePoint of source to target (NULL entries are passed over).
void CopySignaturePoints(const CPtrArray& source, CPtrArray& target);
