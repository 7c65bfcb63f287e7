/*
 * Runs the lock and event classes between two threads and then within one. The main thread takes a
 * critical section before it lets the worker try it, and events put each step of that exchange in
 * order. Zero timeouts ask whether an object is free without waiting for it.
 */
#include <gtest/gtest.h>
#include "afxmt.h"

#include <process.h>

namespace {

struct Shared
{
    CCriticalSection lock;
    // Manual-reset, so the signal is still there if the worker sets it before the main thread
    // begins to wait.
    CEvent started{FALSE, TRUE};
    CEvent go;                  // auto-reset
    CEvent tried{FALSE, TRUE};  // the worker has tried the held lock
    // A plain LONG protected by lock alone; two rounds of 100000 must give exactly 200000.
    LONG counter = 0;
    bool sawHeld = false;
};

unsigned __stdcall Worker(void* p)
{
    Shared* s = static_cast<Shared*>(p);
    s->started.SetEvent();
    // Wait for the main thread's signal, then for the lock it still holds.
    CSingleLock wait(&s->go);
    if (!wait.Lock(10000))
        return 1;
    CSingleLock guard(&s->lock);
    // The main thread keeps the lock until tried is set, so this timed attempt has to fail.
    // Setting tried any earlier could let the lock go before the attempt.
    s->sawHeld = !guard.Lock(50);
    s->tried.SetEvent();
    guard.Lock();
    for (int i = 0; i < 100000; i++)
        s->counter++;
    return 0;
}

} // namespace

TEST(Sync, SingleLockAndEventsAcrossThreads)
{
    Shared s;
    HANDLE hThread;
    {
        CSingleLock guard(&s.lock, TRUE);
        EXPECT_TRUE(guard.IsLocked());
        hThread = (HANDLE)_beginthreadex(NULL, 0, Worker, &s, 0, NULL);
        ASSERT_TRUE(hThread != NULL);
        CSingleLock started(&s.started);
        ASSERT_TRUE(started.Lock(10000));
        // Sent while guard already holds the lock, which is what makes the worker's first attempt
        // fail.
        s.go.SetEvent();
        CSingleLock tried(&s.tried);
        EXPECT_TRUE(tried.Lock(10000));
        for (int i = 0; i < 100000; i++)
            s.counter++;
        // guard's destructor lets the worker in
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hThread, 10000));
    DWORD code = 99;
    GetExitCodeThread(hThread, &code);
    CloseHandle(hThread);
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(s.sawHeld);
    EXPECT_EQ(200000, s.counter);

    // The auto-reset event was consumed by the worker; the manual one stays set.
    CSingleLock go(&s.go);
    EXPECT_FALSE(go.Lock(0));
    CSingleLock started(&s.started);
    EXPECT_TRUE(started.Lock(0));
    EXPECT_TRUE(started.Lock(0));
    s.started.ResetEvent();
    started.Unlock();
    EXPECT_FALSE(started.Lock(0));
}

TEST(Sync, MutexSemaphoreAndUnlock)
{
    CMutex mutex;
    {
        CSingleLock lock(&mutex);
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_TRUE(lock.Lock(0));
        EXPECT_TRUE(lock.Unlock());
        EXPECT_FALSE(lock.IsLocked());
        // Taken again so that the destructor has a lock to release.
        EXPECT_TRUE(lock.Lock(0));
    }
    // Released by the destructor: another thread can take it.
    HANDLE hThread = (HANDLE)_beginthreadex(NULL, 0, [](void* p) -> unsigned {
        CSingleLock l(static_cast<CMutex*>(p));
        return l.Lock(5000) ? 0 : 1;
    }, &mutex, 0, NULL);
    ASSERT_TRUE(hThread != NULL);
    WaitForSingleObject(hThread, 10000);
    DWORD code = 99;
    GetExitCodeThread(hThread, &code);
    CloseHandle(hThread);
    EXPECT_EQ(0u, code);

    CSemaphore sem(2, 2);
    CSingleLock a(&sem), b(&sem), c(&sem);
    EXPECT_TRUE(a.Lock(0));
    EXPECT_TRUE(b.Lock(0));
    // Both of the two counts are taken; the third lock succeeds once a gives one back.
    EXPECT_FALSE(c.Lock(0));
    a.Unlock();
    EXPECT_TRUE(c.Lock(0));

    CEvent e1, e2(TRUE, TRUE);
    CSyncObject* objects[] = { &e1, &e2 };
    CMultiLock multi(objects, 2);
    // e1 is not set and e2 is, so waiting for either reports index 1, while waiting for both times
    // out.
    EXPECT_EQ(WAIT_OBJECT_0 + 1, multi.Lock(0, FALSE));
    EXPECT_TRUE(multi.IsLocked(1));
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, multi.Lock(0, TRUE));
}
