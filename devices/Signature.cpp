/*
 * Keeps ownership simple for signatures: points come in as copies or are taken over, and the
 * points and bitmap record are freed both on replacement and in the destructor.
 */
#include "devices/Signature.h"
#include "ui/FileBitmap.h"

void DeleteSignaturePoints(CPtrArray& points)
{
    for (INT_PTR i = 0; i < points.GetSize(); i++)
        delete (CSignaturePoint*)points.GetAt(i);
    points.RemoveAll();
}

void CopySignaturePoints(const CPtrArray& source, CPtrArray& target)
{
    for (INT_PTR i = 0; i < source.GetSize(); i++)
    {
        const CSignaturePoint* pPoint = (const CSignaturePoint*)source.GetAt(i);
        if (pPoint != NULL)
            target.Add(new CSignaturePoint(pPoint->x, pPoint->y, pPoint->type));
    }
}

IMPLEMENT_DYNAMIC(CSignature, CObject)

CSignature::CSignature()
    : m_nWidth(0), m_nHeight(0), m_pData(NULL), m_bOwnsData(1)
{
}

CSignature::~CSignature()
{
    DeleteData();
    DeletePoints();
}

// The file goes before the record, because the record is what deletes it; m_bOwnsData counts as it
// stands at this moment, not as it stood in SetData.
void CSignature::DeleteData()
{
    if (m_pData == NULL)
        return;
    if (m_bOwnsData)
        m_pData->DeleteFile();
    delete m_pData;
    m_pData = NULL;
}

void CSignature::DeletePoints()
{
    DeleteSignaturePoints(m_points);
}

void CSignature::SetData(CFileBitmap* pData)
{
    // Handing back the record already held must do nothing, or DeleteData would free it and
    // m_pData would point at freed memory.
    if (pData == m_pData)
        return;
    DeleteData();
    m_pData = pData;
}

void CSignature::SetPoints(const CPtrArray& points)
{
    // Handed its own array, the signature would free what it is about to copy.
    if (&points == &m_points)
        return;
    DeletePoints();
    CopySignaturePoints(points, m_points);
}

void CSignature::AddPoint(CSignaturePoint* pPoint)
{
    if (pPoint != NULL)
        m_points.Add(pPoint);
}
