/*
 * Checks delegates and the events (CDelegateList) that hold them, from subscribing through firing
 * to deletion. The tests that fire at a target bind a delegate to one of its methods, fire the
 * event with no arguments, words or strings, and compare what the target recorded. An event holds
 * one delegate at a time; once accepted, the delegate belongs to the event and is deleted by
 * RemoveAll or with the event. Targets are not owned, so the tests declare them before the events
 * that call them.
 */
#include <gtest/gtest.h>
#include "foundation/Delegate.h"
#include <string>
#include <vector>

namespace
{

// Records every call it gets, in order.
class CRecorder
{
public:
    // Arguments are written into the entry, so comparing this one list checks which handler ran,
    // in what order and with what values, as in "two 7,-3".
    std::vector<std::wstring> calls;

    void OnNone() { calls.push_back(L"none"); }
    void OnOther() { calls.push_back(L"other"); }
    void OnOneWord(UINT a) { calls.push_back(L"one " + std::to_wstring(a)); }
    void OnTwoWords(int x, int y) { calls.push_back(L"two " + std::to_wstring(x) + L"," + std::to_wstring(y)); }
    BOOL OnWithResult() { calls.push_back(L"result"); return TRUE; }

    // The targets change what they get: the sender's texts must stay as they were.
    void OnText(CString& text)
    {
        calls.push_back(L"text " + std::wstring(text.GetString()));
        // Copied before text is overwritten, so a test can later check that the copy does not
        // follow the sender's string.
        kept = text;
        text = L"changed";
    }
    void OnPair(CString& first, CString& second)
    {
        calls.push_back(L"pair " + std::wstring(first.GetString()) + L"|" + std::wstring(second.GetString()));
        first = L"x";
        second = L"y";
    }
    void OnConstText(const CString& text) { calls.push_back(L"const " + std::wstring(text.GetString())); }

    CString kept;
};

// The virtual destructor and the data member give this base a size, so in CTwoBases the
// CSecondBase part starts at a different address from the whole object.
class CFirstBase
{
public:
    virtual ~CFirstBase() {}
    int firstData = 1;
};

class CSecondBase
{
public:
    virtual ~CSecondBase() {}
    void OnSecond() { seenThis = this; calls++; }
    // Kept as an untyped pointer so that the test compares plain addresses; typed pointers would
    // be converted between base and derived class first.
    const void* seenThis = NULL;
    int calls = 0;
};

class CTwoBases : public CFirstBase, public CSecondBase
{
};

// Global because the count is read after the delegates themselves are gone. A test that uses it
// sets it to 0 first.
int g_deletedDelegates = 0;

class CCountedDelegate : public CMemberDelegate
{
public:
    CCountedDelegate(CRecorder* pTarget) : CMemberDelegate(pTarget, &CRecorder::OnNone) {}
    virtual ~CCountedDelegate() { g_deletedDelegates++; }
};

}

TEST(Delegate, OneSubscriberAtATime)
{
    CRecorder target;
    CDelegateList event;

    EXPECT_TRUE(event.Subscribe(new CMemberDelegate(&target, &CRecorder::OnNone)));
    // Kept in a variable because the event is expected to refuse it while OnNone is subscribed,
    // and it must then be deleted here.
    CMemberDelegate* pRefused = new CMemberDelegate(&target, &CRecorder::OnOther);
    EXPECT_FALSE(event.Subscribe(pRefused));
    delete pRefused;   // a refused delegate stays the caller's
    EXPECT_EQ(1, event.GetSize());

    EXPECT_TRUE(FireEvent(event));
    // The overload taking a pointer reaches the same delegate, hence two "none" entries for the
    // two firings.
    EXPECT_TRUE(FireEvent(&event));
    EXPECT_EQ((std::vector<std::wstring>{ L"none", L"none" }), target.calls);

    // Emptying the event makes room again: the next Subscribe succeeds, and firing then reaches
    // OnOther.
    event.RemoveAll();
    EXPECT_TRUE(event.IsEmpty());
    EXPECT_FALSE(FireEvent(event));
    EXPECT_TRUE(event.Subscribe(new CMemberDelegate(&target, &CRecorder::OnOther)));
    EXPECT_TRUE(FireEvent(event));
    EXPECT_EQ(L"other", target.calls.back());
    EXPECT_FALSE(event.Subscribe(NULL));
}

TEST(Delegate, EmptyEventsCallNothing)
{
    CDelegateList event;
    EXPECT_FALSE(FireEvent(event));
    EXPECT_FALSE(FireEvent(event, 1, 2));
    EXPECT_FALSE(FireWordEvent(event, 5));
    EXPECT_FALSE(FireStringEvent(event, L"a"));
    FireStringPairEvent(event, L"a", L"b");
    // The cast selects the pointer overload; a NULL event behaves like an empty one and reports
    // that nothing was called.
    EXPECT_FALSE(FireEvent((CDelegateList*)NULL));
    EXPECT_FALSE(FireStringEvent((CDelegateList*)NULL, L"a"));
    FireStringPairEvent((CDelegateList*)NULL, L"a", L"b");
    EXPECT_TRUE(event.IsEmpty());
}

TEST(Delegate, WordDelegatesTakeNoneOneOrBothWords)
{
    CRecorder target;
    // One row per handler signature. The delegates are created in the table, and each is handed
    // over to the event of its own round.
    struct Case
    {
        CDelegateBase* pDelegate;
        const wchar_t* expected;
    };
    Case cases[] = {
        { new CDelegate(&target, &CRecorder::OnNone), L"none" },
        { new CDelegate(&target, &CRecorder::OnOneWord), L"one 7" },
        { new CDelegate(&target, &CRecorder::OnTwoWords), L"two 7,-3" },
        { new CDelegate(&target, &CRecorder::OnWithResult), L"result" },
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop so that each round starts with an empty event, which deletes
        // that round's delegate when the round ends.
        CDelegateList event;
        ASSERT_TRUE(event.Subscribe(c.pDelegate));
        target.calls.clear();
        // The same two words go to each handler, which takes what its signature has room for:
        // OnTwoWords sees 7 and -3, OnOneWord just 7, and OnNone and OnWithResult neither.
        EXPECT_TRUE(FireEvent(event, 7, (LPARAM)-3));
        // Stops the test here unless exactly one call came, since calls[0] is read next.
        ASSERT_EQ(1u, target.calls.size());
        EXPECT_EQ(c.expected, target.calls[0]);
    }

    // One word: the second is 0; none: both are.
    CDelegateList event;
    event.Subscribe(new CDelegate(&target, &CRecorder::OnTwoWords));
    target.calls.clear();
    EXPECT_TRUE(FireWordEvent(event, 42));
    EXPECT_TRUE(FireEvent(event));
    EXPECT_EQ((std::vector<std::wstring>{ L"two 42,0", L"two 0,0" }), target.calls);
}

TEST(Delegate, StringDelegatesGetCopiesInOrder)
{
    CRecorder target;

    CDelegateList textEvent;
    textEvent.Subscribe(new CStringDelegate(&target, &CRecorder::OnText));
    CString text(L"hello");
    EXPECT_TRUE(FireStringEvent(textEvent, text));
    // OnText set its argument to "changed", so this holds only if the handler worked on a copy.
    EXPECT_EQ(CString(L"hello"), text);
    EXPECT_EQ(CString(L"hello"), target.kept);
    text = L"other";
    EXPECT_EQ(CString(L"hello"), target.kept);

    CDelegateList pairEvent;
    pairEvent.Subscribe(new CStringPairDelegate(&target, &CRecorder::OnPair));
    CString first(L"first"), second(L"second");
    FireStringPairEvent(pairEvent, first, second);
    EXPECT_EQ(CString(L"first"), first);
    EXPECT_EQ(CString(L"second"), second);

    CDelegateList constEvent;
    constEvent.Subscribe(new CStringDelegate(&target, &CRecorder::OnConstText));
    EXPECT_TRUE(FireStringEvent(&constEvent, L"c"));

    // All three events share one target, so this list also proves the order across them.
    EXPECT_EQ((std::vector<std::wstring>{ L"text hello", L"pair first|second", L"const c" }), target.calls);
}

TEST(Delegate, MismatchedFiringDropsOrBlanksArguments)
{
    CRecorder target;
    CDelegateList memberEvent, textEvent, pairEvent;
    memberEvent.Subscribe(new CMemberDelegate(&target, &CRecorder::OnNone));
    textEvent.Subscribe(new CStringDelegate(&target, &CRecorder::OnConstText));
    pairEvent.Subscribe(new CStringPairDelegate(&target, &CRecorder::OnPair));

    EXPECT_TRUE(FireStringEvent(memberEvent, L"ignored"));
    EXPECT_TRUE(FireEvent(textEvent));
    FireStringPairEvent(textEvent, L"a", L"b");
    EXPECT_TRUE(FireStringEvent(pairEvent, L"only"));
    // Traced in order: OnNone loses "ignored"; OnConstText gets an empty text from the plain
    // firing, then "a" of the pair while "b" is dropped; OnPair gets "only" and an empty second
    // text.
    EXPECT_EQ((std::vector<std::wstring>{ L"none", L"const ", L"const a", L"pair only|" }), target.calls);
}

TEST(Delegate, MemberDelegateReachesASecondaryBase)
{
    CTwoBases target;
    CDelegateList event;
    // The target is given as a CTwoBases but the method belongs to its second base, so the call
    // has to shift the object pointer to that part.
    event.Subscribe(new CMemberDelegate(&target, &CSecondBase::OnSecond));
    EXPECT_TRUE(FireEvent(event));
    EXPECT_EQ(1, target.calls);
    EXPECT_EQ(static_cast<const void*>(static_cast<CSecondBase*>(&target)), target.seenThis);
    // Confirms that the two addresses really differ; otherwise the check above would hold even
    // without the shift.
    EXPECT_NE(static_cast<const void*>(&target), target.seenThis);
    EXPECT_EQ(&target, event.GetFirst()->GetTarget());
}

TEST(Delegate, EventDeletesItsDelegateOnce)
{
    CRecorder target;
    g_deletedDelegates = 0;
    {
        // The inner scope ends the event's life before the last count: one delegate goes by
        // RemoveAll, the second by the event's destructor.
        CDelegateList event;
        event.Subscribe(new CCountedDelegate(&target));
        event.RemoveAll();
        EXPECT_EQ(1, g_deletedDelegates);
        event.RemoveAll();
        EXPECT_EQ(1, g_deletedDelegates);
        event.Subscribe(new CCountedDelegate(&target));
    }
    EXPECT_EQ(2, g_deletedDelegates);
}

namespace
{

// A handler that unsubscribes itself and subscribes another while it runs, as a page that
// rebinds its back handler does.
class CRebinder
{
public:
    CDelegateList* pEvent = NULL;
    int rebinds = 0;
    int others = 0;
    void OnFire()
    {
        // This removes the very delegate whose call is still running, so the firing code cannot
        // count on the event holding it afterwards.
        pEvent->RemoveAll();
        pEvent->Subscribe(new CMemberDelegate(this, &CRebinder::OnOther));
        rebinds++;
    }
    void OnOther() { others++; }
};

// An owner whose event handler deletes the owner, event included.
class COwner
{
public:
    CDelegateList event;
    // Static, so it can still be read once the owner has been deleted.
    static int deleted;
    ~COwner() { deleted++; }
};
int COwner::deleted = 0;

class CDeleter
{
public:
    COwner* pOwner = NULL;
    void OnFire(CString& text)
    {
        delete pOwner;
        pOwner = NULL;
        // Read after the owner and its event are gone, so the text passed to a handler must not
        // depend on either.
        lastText = text;
    }
    CString lastText;
};

}

TEST(Delegate, HandlerMayClearOrDeleteTheEventWhileRunning)
{
    CRebinder rebinder;
    CDelegateList event;
    rebinder.pEvent = &event;
    event.Subscribe(new CMemberDelegate(&rebinder, &CRebinder::OnFire));
    // The first firing runs OnFire alone; the delegate subscribed during it waits for the second
    // firing. That gives one rebind and one call of OnOther.
    EXPECT_TRUE(FireEvent(event));
    EXPECT_TRUE(FireEvent(event));
    EXPECT_EQ(1, rebinder.rebinds);
    EXPECT_EQ(1, rebinder.others);

    COwner::deleted = 0;
    CDeleter deleter;
    deleter.pOwner = new COwner;
    CString* pOwnedText = new CString(L"owned by nobody else");
    deleter.pOwner->event.Subscribe(new CStringDelegate(&deleter, &CDeleter::OnFire));
    // The event passed by reference is destroyed during this call, which must still return TRUE
    // without going back to it.
    EXPECT_TRUE(FireStringEvent(deleter.pOwner->event, *pOwnedText));
    delete pOwnedText;
    EXPECT_EQ(1, COwner::deleted);
    EXPECT_EQ(CString(L"owned by nobody else"), deleter.lastText);
}

TEST(Delegate, ListHasItsRunTimeClass)
{
    CDelegateList event;
    EXPECT_TRUE(event.IsKindOf(RUNTIME_CLASS(CDelegateList)));
    EXPECT_TRUE(event.IsKindOf(RUNTIME_CLASS(CPtrArray)));
    // Without its own run-time class declaration the list would report the name of its base class
    // here.
    EXPECT_STREQ("CDelegateList", event.GetRuntimeClass()->m_lpszClassName);
}
