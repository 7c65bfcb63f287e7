/*
 * Checks the run-time class information that the macros attach to CObject classes, and the
 * exception classes that depend on it. The small hierarchy has CPolygon and CCircle under CShape
 * and CSquare under CPolygon, which gives three levels to climb and a sibling branch that must not
 * match. The exception test throws through the AfxThrow functions, catches by pointer, checks kind
 * and content, and ends each handler with Delete.
 */
#include <gtest/gtest.h>
#include "afx.h"

namespace {

class CShape : public CObject
{
    // DYNAMIC gives a class its type information only; DYNCREATE, used below, also lets it be
    // created at run time, which needs a default constructor.
    DECLARE_DYNAMIC(CShape)
};

class CPolygon : public CShape
{
    DECLARE_DYNCREATE(CPolygon)
public:
    int m_nSides = 0;
};

class CSquare : public CPolygon
{
    DECLARE_DYNCREATE(CSquare)
public:
    CSquare() { m_nSides = 4; }
};

class CCircle : public CShape
{
    DECLARE_DYNAMIC(CCircle)
};

// The second argument links each class to its base's record. IsKindOf climbs this chain, so it
// must agree with the C++ base class.
IMPLEMENT_DYNAMIC(CShape, CObject)
IMPLEMENT_DYNCREATE(CPolygon, CShape)
IMPLEMENT_DYNCREATE(CSquare, CPolygon)
IMPLEMENT_DYNAMIC(CCircle, CShape)

} // namespace

TEST(RuntimeClass, KindOfThroughThreeLevels)
{
    CSquare square;
    CCircle circle;
    CObject* pSquare = &square;

    EXPECT_TRUE(pSquare->IsKindOf(RUNTIME_CLASS(CSquare)));
    EXPECT_TRUE(pSquare->IsKindOf(RUNTIME_CLASS(CPolygon)));
    EXPECT_TRUE(pSquare->IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(pSquare->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(pSquare->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_FALSE(circle.IsKindOf(RUNTIME_CLASS(CPolygon)));
    EXPECT_FALSE(pSquare->IsKindOf(NULL));

    // The call is virtual: through a CObject pointer it still returns CSquare's record.
    CRuntimeClass* pClass = pSquare->GetRuntimeClass();
    EXPECT_STREQ("CSquare", pClass->m_lpszClassName);
    EXPECT_EQ((int)sizeof(CSquare), pClass->m_nObjectSize);
    EXPECT_EQ(RUNTIME_CLASS(CPolygon), pClass->m_pBaseClass);
    EXPECT_TRUE(RUNTIME_CLASS(CSquare)->IsDerivedFrom(RUNTIME_CLASS(CShape)));
    // The relation runs one way only, from derived class to base.
    EXPECT_FALSE(RUNTIME_CLASS(CShape)->IsDerivedFrom(RUNTIME_CLASS(CSquare)));

    EXPECT_EQ(&square, DYNAMIC_DOWNCAST(CPolygon, pSquare));
    // A wrong kind gives NULL instead of a bad pointer, and so does a NULL object.
    EXPECT_EQ(NULL, DYNAMIC_DOWNCAST(CCircle, pSquare));
    EXPECT_EQ(NULL, DYNAMIC_DOWNCAST(CSquare, (CObject*)NULL));
    EXPECT_EQ(&square, STATIC_DOWNCAST(CSquare, pSquare));
}

TEST(RuntimeClass, DynCreate)
{
    CObject* pObject = RUNTIME_CLASS(CSquare)->CreateObject();
    ASSERT_TRUE(pObject != NULL);
    EXPECT_TRUE(pObject->IsKindOf(RUNTIME_CLASS(CSquare)));
    // 4 instead of the base's 0 shows that CSquare's own constructor ran.
    EXPECT_EQ(4, static_cast<CSquare*>(pObject)->m_nSides);
    // The caller owns a created object. Deleting it through CObject* relies on the virtual
    // destructor.
    delete pObject;

    // Only DYNCREATE classes can be made, and they are found by name.
    EXPECT_EQ(NULL, RUNTIME_CLASS(CShape)->CreateObject());
    EXPECT_EQ(RUNTIME_CLASS(CPolygon), CRuntimeClass::FromName("CPolygon"));
    // Names are accepted as narrow or wide text.
    EXPECT_EQ(RUNTIME_CLASS(CSquare), CRuntimeClass::FromName(L"CSquare"));
    EXPECT_EQ(NULL, CRuntimeClass::FromName("CNoSuchClass"));
    pObject = CRuntimeClass::CreateObject(L"CPolygon");
    ASSERT_TRUE(pObject != NULL);
    EXPECT_EQ(RUNTIME_CLASS(CPolygon), pObject->GetRuntimeClass());
    delete pObject;
}

TEST(Exceptions, KindsMessagesAndDelete)
{
    try
    {
        AfxThrowFileException(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, L"C:\\x.txt");
        // Reached only if the call above returns instead of throwing.
        FAIL();
    }
    catch (CException* e)
    {
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
        // The ASSERT above leaves the test on any other kind, which makes this cast valid.
        CFileException* fe = static_cast<CFileException*>(e);
        EXPECT_EQ(CFileException::fileNotFound, fe->m_cause);
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, fe->m_lOsError);
        EXPECT_STREQ(L"C:\\x.txt", fe->m_strFileName);
        TCHAR text[200];
        EXPECT_TRUE(e->GetErrorMessage(text, _countof(text)));
        EXPECT_TRUE(wcsstr(text, L"x.txt") != NULL);
        // A short buffer is filled and terminated.
        TCHAR small[5];
        // Five characters hold four of the message and the terminator, and a shortened message
        // still counts as success.
        EXPECT_TRUE(e->GetErrorMessage(small, _countof(small)));
        EXPECT_EQ(4u, wcslen(small));
        e->Delete();
    }

    // The memory exception is shared and survives Delete.
    for (int i = 0; i < 2; i++)
    {
        try
        {
            AfxThrowMemoryException();
        }
        catch (CException* e)
        {
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CSimpleException)));
            TCHAR text[100];
            EXPECT_TRUE(e->GetErrorMessage(text, _countof(text)));
            e->Delete();
        }
    }

    struct Case { void (*thrower)(); CRuntimeClass* kind; };
    const Case cases[] = {
        { &AfxThrowInvalidArgException, RUNTIME_CLASS(CInvalidArgException) },
        { &AfxThrowNotSupportedException, RUNTIME_CLASS(CNotSupportedException) },
        { &AfxThrowResourceException, RUNTIME_CLASS(CResourceException) },
    };
    for (const Case& c : cases)
    {
        try
        {
            c.thrower();
        }
        catch (CException* e)
        {
            // Compares the exact class; IsKindOf would also accept a derived one.
            EXPECT_EQ(c.kind, e->GetRuntimeClass());
            e->Delete();
        }
    }
}
