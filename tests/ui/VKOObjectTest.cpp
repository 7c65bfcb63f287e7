/*
 * Exercises reference counting, comparison and filter matching on CVKOObject, then the per-thread
 * stack of CObjectScope that releases autoreleased objects. Trace objects write their text to a
 * log as they die, so a test can read both whether and in what order objects were destroyed. The
 * scope tests open scopes in nested blocks and compare the log, the registration counts and the
 * stack top around each block. The stack belongs to the thread and not to a test, so a scope test
 * must start and finish with it empty, at top -1.
 */
#include "foundation/VKOObject.h"
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The objects only point to their log, so a test declares it before the scopes and it outlives
// whatever they release.
typedef std::vector<std::wstring> Log;

// Records its own destruction, in order, into a shared log.
class CTraceObject : public CVKOObject
{
public:
    CTraceObject(LPCTSTR text, Log* pLog = NULL)
        : m_text(text), m_pLog(pLog)
    {
    }
    ~CTraceObject() override
    {
        // Logged in the destructor body, while m_text is still alive.
        if (m_pLog != NULL)
            m_pLog->push_back((LPCTSTR)m_text);
    }
    CString GetText() const override { return m_text; }

private:
    CString m_text;
    Log* m_pLog;
};

// Hands a new object to the current scope while it is being destroyed.
class CChainObject : public CTraceObject
{
public:
    CChainObject(LPCTSTR text, Log* pLog)
        : CTraceObject(text, pLog), m_pLog(pLog)
    {
    }
    // This body runs before ~CTraceObject, so the child is registered before "parent" is logged.
    // The child then dies after its parent and the log reads parent, child.
    ~CChainObject() override
    {
        (new CTraceObject(_T("child"), m_pLog))->Autorelease();
    }

private:
    // A second copy, because the base class keeps its own pointer private.
    Log* m_pLog;
};

// Reduces a comparison result to -1, 0 or 1, so a test depends on its sign and not its size:
// Sign(-32) is -1.
int Sign(int n)
{
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

class ScopeTest : public testing::Test
{
protected:
    // A fatal check: with a scope left open, the indexes expected by the tests would be shifted,
    // so the body is not run.
    void SetUp() override { ASSERT_EQ(-1, GetThreadScopeStack()->GetTop()); }
    void TearDown() override { EXPECT_EQ(-1, GetThreadScopeStack()->GetTop()); }
};
}

TEST(VKOObject, CountsReferencesAndDeletesOnLastRelease)
{
    Log log;
    // A new object starts at count 1, and that reference belongs to the creator.
    CTraceObject* pObject = new CTraceObject(_T("a"), &log);
    EXPECT_EQ(1, pObject->GetRefCount());
    pObject->AddRef();
    EXPECT_EQ(2, pObject->GetRefCount());
    pObject->Release();
    EXPECT_EQ(1, pObject->GetRefCount());
    EXPECT_TRUE(log.empty());
    pObject->Release();
    // The object is gone after the last Release, so from here only the log may be read.
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(L"a", log[0]);
}

TEST(VKOObject, CarriesRunTimeClass)
{
    CVKOObject* pBase = new CVKOObject;
    EXPECT_TRUE(pBase->IsKindOf(RUNTIME_CLASS(CVKOObject)));
    EXPECT_TRUE(pBase->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_STREQ("CVKOObject", pBase->GetRuntimeClass()->m_lpszClassName);
    EXPECT_TRUE(pBase->GetText().IsEmpty());
    pBase->Release();

    // CTraceObject declares no runtime class of its own, yet the kind check still holds through
    // the one it inherits.
    CTraceObject* pDerived = new CTraceObject(_T("x"));
    EXPECT_TRUE(pDerived->IsKindOf(RUNTIME_CLASS(CVKOObject)));
    pDerived->Release();
}

TEST(VKOObject, CompareOrdersByTextOrdinally)
{
    // The sign is that of a.Compare(b). A null b sorts below everything, even below empty text.
    // Case counts: 'S' is 0x53 and 's' is 0x73, so "Storage" comes first.
    struct Case { LPCTSTR a; LPCTSTR b; int sign; } cases[] = {
        { _T("abc"), NULL, 1 },
        { _T(""), NULL, 1 },
        { _T("abc"), _T("abc"), 0 },
        { _T("Storage"), _T("storage"), -1 },   // capitals first
        { _T("storage"), _T("Storage"), 1 },
        { _T("Zebra"), _T("apple"), -1 },
        { _T("ab"), _T("abc"), -1 },
        { _T(""), _T(""), 0 },
        { _T("b"), _T("a"), 1 },
    };
    for (const Case& c : cases)
    {
        // Objects held on the stack or by unique_ptr are destroyed directly, so Release must not
        // be called on them.
        CTraceObject a(c.a);
        std::unique_ptr<CTraceObject> b(c.b != NULL ? new CTraceObject(c.b) : NULL);
        EXPECT_EQ(c.sign, Sign(a.Compare(b.get()))) << (LPCTSTR)c.a << L" vs " << (c.b ? c.b : L"NULL");
    }
}

TEST(VKOObject, IsEqualMeansTheSameObject)
{
    // Compare would give 0 for this pair; IsEqual looks at identity instead.
    CTraceObject a(_T("same")), b(_T("same"));
    EXPECT_TRUE(a.IsEqual(&a));
    EXPECT_FALSE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(NULL));
}

TEST(VKOObject, MatchesFilterByPrefixOrSubstring)
{
    const UINT prefix = 0, substring = CVKOObject::matchSubstring;
    // Case is ignored, and a null or empty filter matches any text. "RAG" begins at offset 3 of
    // "Storage", so it matches as a substring but not as a prefix.
    struct Case { LPCTSTR text; LPCTSTR filter; UINT flags; BOOL expected; } cases[] = {
        { _T("Storage"), _T(""), prefix, TRUE },
        { _T("Storage"), _T(""), substring, TRUE },
        { _T(""), _T(""), prefix, TRUE },
        { _T("Storage"), NULL, prefix, TRUE },
        { _T("Storage"), _T("ST"), prefix, TRUE },
        { _T("Storage"), _T("st"), substring, TRUE },
        { _T("Storage"), _T("RAG"), substring, TRUE },
        { _T("Storage"), _T("RAG"), prefix, FALSE },
        { _T("Storage"), _T("Storages"), prefix, FALSE },
        { _T("Storage"), _T("Storages"), substring, FALSE },
        { _T("Storage"), _T("storage"), prefix, TRUE },
        { _T("Storage"), _T("GE"), substring | 0x10, TRUE },   // other bits ignored
        { _T("Storage"), _T("GE"), 0x10, FALSE },
        { _T("\x00D8rsta"), _T("\x00F8R"), substring, TRUE },   // beyond ASCII
        { _T("\x00D8rsta"), _T("\x00F8"), prefix, TRUE },
        { _T(""), _T("a"), substring, FALSE },
    };
    for (const Case& c : cases)
    {
        CTraceObject object(c.text);
        EXPECT_EQ(c.expected, object.Matches(c.filter, c.flags))
            << c.text << L" / " << (c.filter ? c.filter : L"NULL") << L" / " << c.flags;
    }
}

TEST_F(ScopeTest, AutoreleaseWithoutScopeKeepsTheReference)
{
    Log log;
    CTraceObject* pObject = new CTraceObject(_T("a"), &log);
    // The object is returned even when no scope takes it, and the caller's reference stays with
    // the caller.
    EXPECT_EQ(pObject, pObject->Autorelease());
    {
        CObjectScope scope;     // a later scope must not pick it up
    }
    EXPECT_EQ(1, pObject->GetRefCount());
    EXPECT_TRUE(log.empty());
    pObject->Release();
    EXPECT_EQ(1u, log.size());
}

TEST_F(ScopeTest, EndOfScopeReleasesInRegistrationOrder)
{
    Log log;
    CTraceObject* pKept = new CTraceObject(_T("kept"), &log);
    {
        CObjectScope scope;
        EXPECT_TRUE(scope.IsOpen());
        EXPECT_EQ(0, GetThreadScopeStack()->GetTop());
        EXPECT_EQ(&scope, GetThreadScopeStack()->GetCurrent());
        (new CTraceObject(_T("1"), &log))->Autorelease();
        (new CTraceObject(_T("2"), &log))->Autorelease();
        RegisterInScope(new CTraceObject(_T("3"), &log));
        // The count goes to 2, so the scope's release brings it back to 1 and the object survives.
        pKept->AddRef();
        pKept->Autorelease();
        // Registrations are counted, including the one for pKept.
        EXPECT_EQ(4, scope.GetCount());
        EXPECT_TRUE(log.empty());
    }
    Log expected = { _T("1"), _T("2"), _T("3") };
    EXPECT_EQ(expected, log);
    EXPECT_EQ(1, pKept->GetRefCount());
    pKept->Release();
}

TEST_F(ScopeTest, ReleaseAllMidScopeKeepsTheScopeOpen)
{
    Log log;
    {
        CObjectScope scope;
        (new CTraceObject(_T("a"), &log))->Autorelease();
        (new CTraceObject(_T("b"), &log))->Autorelease();
        // Empties the scope without popping it, so objects registered later still land here.
        scope.ReleaseAll();
        EXPECT_EQ((Log{ _T("a"), _T("b") }), log);
        EXPECT_EQ(0, scope.GetCount());
        EXPECT_EQ(&scope, GetThreadScopeStack()->GetCurrent());

        (new CTraceObject(_T("c"), &log))->Autorelease();
        scope.ReleaseAll();
        EXPECT_EQ(3u, log.size());
        scope.ReleaseAll();     // nothing left: nothing released twice
        EXPECT_EQ(3u, log.size());

        (new CTraceObject(_T("d"), &log))->Autorelease();
    }
    EXPECT_EQ((Log{ _T("a"), _T("b"), _T("c"), _T("d") }), log);
}

TEST_F(ScopeTest, ObjectHandedOverDuringReleaseIsNotLost)
{
    Log log;
    {
        CObjectScope scope;
        (new CChainObject(_T("parent"), &log))->Autorelease();
        // Destroying the parent registers the child in the scope being emptied, so the release has
        // to go on until nothing is left.
        scope.ReleaseAll();
        EXPECT_EQ((Log{ _T("parent"), _T("child") }), log);
        EXPECT_EQ(0, scope.GetCount());
    }
}

TEST_F(ScopeTest, InnerScopeTakesObjectsUntilItEnds)
{
    Log log;
    {
        CObjectScope outer;
        (new CTraceObject(_T("outer"), &log))->Autorelease();
        {
            CObjectScope inner;
            EXPECT_EQ(1, GetThreadScopeStack()->GetTop());
            (new CTraceObject(_T("inner"), &log))->Autorelease();
            // Only the top scope takes new objects, so the outer one still holds just its first.
            EXPECT_EQ(1, outer.GetCount());
        }
        EXPECT_EQ((Log{ _T("inner") }), log);
        EXPECT_EQ(&outer, GetThreadScopeStack()->GetCurrent());
        (new CTraceObject(_T("after"), &log))->Autorelease();
        EXPECT_EQ(2, outer.GetCount());
    }
    EXPECT_EQ((Log{ _T("inner"), _T("outer"), _T("after") }), log);
}

TEST_F(ScopeTest, TwoHundredAndFirstScopeIsNotPushed)
{
    Log log;
    std::vector<CObjectScope*> scopes;
    // The stack takes 200 scopes, indexes 0 to 199. The 201st is constructed but stays closed, and
    // objects go on to scope 199.
    for (int i = 0; i < 201; ++i)
        scopes.push_back(new CObjectScope);
    CObjectScopeStack* pStack = GetThreadScopeStack();
    EXPECT_EQ(199, pStack->GetTop());
    EXPECT_TRUE(scopes[199]->IsOpen());
    EXPECT_FALSE(scopes[200]->IsOpen());
    EXPECT_EQ(scopes[199], pStack->GetCurrent());

    (new CTraceObject(_T("x"), &log))->Autorelease();
    EXPECT_EQ(1, scopes[199]->GetCount());
    EXPECT_EQ(0, scopes[200]->GetCount());

    // A scope that was never pushed must not pop the one on top when it is destroyed.
    delete scopes[200];
    EXPECT_EQ(199, pStack->GetTop());
    EXPECT_TRUE(log.empty());
    delete scopes[199];
    EXPECT_EQ(198, pStack->GetTop());
    EXPECT_EQ(1u, log.size());
    // Scopes close from the top down, the reverse of their opening.
    for (int i = 198; i >= 0; --i)
        delete scopes[i];
    EXPECT_EQ(-1, pStack->GetTop());
    EXPECT_EQ(NULL, pStack->GetCurrent());
}

TEST_F(ScopeTest, EachThreadHasItsOwnScopes)
{
    const int kThreads = 8;
    const int kObjects = 50;
    std::atomic<int> ready{0};
    std::atomic<int> released{0};
    std::atomic<bool> start{false};
    // Sized beforehand, so each thread writes only its own element and needs no lock.
    std::vector<CObjectScopeStack*> stacks(kThreads);
    std::vector<int> counts(kThreads), tops(kThreads), releasedAtEnd(kThreads);

    // Counts through an atomic, since objects die on several threads at once and a Log could not
    // take that.
    class CCountObject : public CVKOObject
    {
    public:
        explicit CCountObject(std::atomic<int>* p) : m_p(p) {}
        ~CCountObject() override { ++*m_p; }
    private:
        std::atomic<int>* m_p;
    };

    CObjectScope mainScope;     // must see none of the threads' objects
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop changes it; the rest is by reference and lives
        // past the joins.
        threads.emplace_back([&, t] {
            while (!start)
                std::this_thread::yield();
            // Every thread meets the map for the first time at once.
            stacks[t] = GetThreadScopeStack();
            EXPECT_EQ(stacks[t], GetThreadScopeStack());
            {
                CObjectScope scope;
                for (int i = 0; i < kObjects; ++i)
                    (new CCountObject(&released))->Autorelease();
                counts[t] = (int)scope.GetCount();
                tops[t] = GetThreadScopeStack()->GetTop();
                // Hold every thread's scope open together.
                ++ready;
                // No thread ends before all have their stacks, so equal pointers could not come
                // from reused memory.
                while (ready < kThreads)
                    std::this_thread::yield();
            }
            releasedAtEnd[t] = GetThreadScopeStack()->GetTop();
        });
    }
    start = true;
    for (std::thread& th : threads)
        th.join();

    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(kObjects, counts[t]);
        EXPECT_EQ(0, tops[t]);
        EXPECT_EQ(-1, releasedAtEnd[t]);
        // Compares addresses only: the threads have ended by now, so the stacks must not be
        // dereferenced.
        EXPECT_NE(GetThreadScopeStack(), stacks[t]);
        for (int u = t + 1; u < kThreads; ++u)
            EXPECT_NE(stacks[t], stacks[u]);
    }
    // 8 threads with 50 objects each make 400 releases.
    EXPECT_EQ(kThreads * kObjects, released.load());
    EXPECT_EQ(0, mainScope.GetCount());
}
