/*
 * Checks the position object that the tracker hands out: its starting values, that it returns what
 * was stored, and its age in whole minutes. The age is reckoned from the fix time, either against
 * a time passed in, which gives exact cases, or against the clock.
 */
#include "devices/GPSPosition.h"
#include <gtest/gtest.h>
#include <time.h>

TEST(GPSPosition, NewPositionIsAllZero)
{
    CGPSPosition* pPosition = new CGPSPosition;
    EXPECT_EQ(1, pPosition->GetRefCount());
    EXPECT_TRUE(pPosition->IsKindOf(RUNTIME_CLASS(CVKOObject)));
    EXPECT_TRUE(pPosition->IsKindOf(RUNTIME_CLASS(CGPSPosition)));
    EXPECT_EQ(0.0, pPosition->GetLatitude());
    EXPECT_EQ(0.0, pPosition->GetLongitude());
    EXPECT_EQ(0, pPosition->GetSatellites());
    EXPECT_EQ(0, pPosition->GetFixTime());
    __int64 now = _time64(NULL);
    EXPECT_EQ(now / 60, pPosition->GetAgeMinutes(now));
    // The clock is read again inside the call and a minute may turn in between, so a difference of
    // one is allowed.
    EXPECT_NEAR((double)(now / 60), (double)pPosition->GetAgeMinutes(), 1.0);
    // A new object starts with one reference, which this gives back; it is not deleted directly.
    pPosition->Release();
}

TEST(GPSPosition, KeepsWhatItIsGiven)
{
    CGPSPosition position;
    position.SetLatitude(59.9127);
    position.SetLongitude(-10.7461);
    position.SetSatellites(7);
    position.SetFixTime(1700000000);
    EXPECT_EQ(59.9127, position.GetLatitude());
    EXPECT_EQ(-10.7461, position.GetLongitude());
    EXPECT_EQ(7, position.GetSatellites());
    EXPECT_EQ(1700000000, position.GetFixTime());
}

// Seconds are divided by 60 and the fraction is dropped: 119 gives 1, -90 gives -1. So -30 gives
// 0, and an age of 0 does not rule out a fix from the future.
TEST(GPSPosition, AgeIsWholeMinutesTowardZero)
{
    const __int64 now = 1700000000;
    struct Case { __int64 secondsAgo; __int64 minutes; } cases[] = {
        { 0, 0 },
        { 59, 0 },
        { 60, 1 },
        { 119, 1 },
        { 120, 2 },
        { 3600, 60 },
        { -30, 0 },     // a fix from a clock slightly ahead
        { -90, -1 },
        { now, now / 60 },
    };
    for (const Case& c : cases)
    {
        CGPSPosition position;
        position.SetFixTime(now - c.secondsAgo);
        EXPECT_EQ(c.minutes, position.GetAgeMinutes(now)) << c.secondsAgo;
    }

    // Against the device clock, far enough from a minute's edge not to tick over.
    CGPSPosition position;
    position.SetFixTime(_time64(NULL) - 90);
    EXPECT_EQ(1, position.GetAgeMinutes());
    position.SetFixTime(_time64(NULL) + 30);
    EXPECT_EQ(0, position.GetAgeMinutes());
}
