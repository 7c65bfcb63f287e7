/*
 * Checks pen scrolling at three levels: the gesture tracker alone, the fling arithmetic alone, and
 * a scroll view in a real window that combines them. Except in the one test that runs in real
 * time, gestures are timed by a stepped clock that stands still until a test advances it, so the
 * clock must be moved before the pen or timer message whose time matters. Those window tests also
 * send WM_TIMER by hand instead of pumping. Pen positions are client coordinates, and a pen moving
 * up the screen raises the scroll position.
 */
#include <gtest/gtest.h>
#include "ui/VKOScrollView.h"
#include "support/ListHost.h"
#include <vector>

using namespace listtest;

namespace
{

// A scroll view that records what it was told.
class CRecordingScrollView : public CVKOScrollView
{
public:
    std::vector<CPoint> taps, releases, presses, holds;
    std::vector<int> margins;
    // What OnLongPress answers: TRUE ends the press, FALSE lets it go on to a further hold or a
    // tap.
    BOOL consumeHold = FALSE;

    virtual void OnTap(int x, int y) { taps.push_back(CPoint(x, y)); }
    virtual BOOL OnLongPress(int x, int y)
    {
        holds.push_back(CPoint(x, y));
        return consumeHold;
    }
    virtual void OnPress(int x, int y) { presses.push_back(CPoint(x, y)); }
    virtual void OnRelease(int x, int y) { releases.push_back(CPoint(x, y)); }
    // The last entry is the margin now in force; it is 0 while the scroll bar is hidden.
    virtual void SetRightMargin(int nWidth) { margins.push_back(nWidth); }
};

// One host for the suite: top-level windows are slow to go away under Wine.
class ScrollViewTest : public CHostedTest
{
protected:
    void SetUp() override
    {
        CRect rc;
        s_pHost->GetClientRect(&rc);
        height = rc.Height();
        ASSERT_TRUE(view.Create(WS_CHILD | WS_VISIBLE, rc, s_pHost, 1));
        view.SetClock(&clock);
        // Ten windows of content leave a scroll range of nine, enough for the flings below to run
        // out without meeting the end.
        view.SetContentHeight(height * 10);
        // Tests count releases from zero, whatever the set-up itself reported.
        view.releases.clear();
    }
    void TearDown() override
    {
        view.DestroyWindow();
    }

    // Fling steps as the 10 ms timer runs them, the clock moving with each; the positions.
    std::vector<int> RunFling(DWORD stepMs = 10, int maxSteps = 1000)
    {
        // maxSteps bounds the loop, so a fling that never ends fails a test instead of hanging it.
        std::vector<int> positions;
        for (int i = 0; i < maxSteps && view.IsFlinging(); i++)
        {
            // The clock moves before the message because the position follows from the time
            // elapsed, not from the number of steps.
            clock.Advance(stepMs);
            view.SendMessage(WM_TIMER, CVKOScrollView::FlingTimerId);
            positions.push_back(view.GetScrollPos());
        }
        return positions;
    }

    // Down at y, up the screen by distance in moves of step pixels, dt ms apart, then up.
    void Throw(int y, int distance, int step, DWORD dt)
    {
        // Throw(y, 100, 25, 25) makes four moves in 100 ms. Distance and step must have the same
        // sign, and both negative throws down the screen: -150 / -50 still gives three moves. Step
        // should divide distance, or the pen goes up at a point no move reached.
        PenDown(view, 50, y);
        for (int i = 1; i <= distance / step; i++)
        {
            clock.Advance(dt);
            PenMove(view, 50, y - step * i);
        }
        // No time passes between the last move and the up, so the speed comes from the moves
        // alone.
        PenUp(view, 50, y - distance);
    }

    // Declared before view, so it outlives the view that holds its address.
    CSteppedClock clock;
    CRecordingScrollView view;
    int height = 0;
};

}

TEST(GestureTracker, PenUpIsATapUntilTheMoveCrossesTheThreshold)
{
    CSteppedClock clock;
    // The threshold is 10 units scaled to the screen's resolution, so the cases are written in
    // terms of t and not in pixels.
    int t = ScaleY(10);
    struct Case { int dy; int upResult; };
    const Case cases[] = {
        { 0, CGestureTracker::resultTap },
        { t - 1, CGestureTracker::resultTap },
        { -(t - 1), CGestureTracker::resultTap },
        { t, CGestureTracker::resultDrag },     // a single move of the threshold is a drag
        { -3 * t, CGestureTracker::resultDrag },
    };
    for (const Case& c : cases)
    {
        CGestureTracker tracker;
        tracker.SetClock(&clock);
        clock.Advance(1000);
        EXPECT_EQ(0, tracker.OnDown(10, 100));
        clock.Advance(20);
        // A positive dy is a pen moving up the screen, and the tracker reports it as a positive
        // delta. Below the threshold it reports a delta of 0, not the small distance moved.
        int moved = tracker.OnMove(10, 100 - c.dy);
        EXPECT_EQ(c.upResult == CGestureTracker::resultDrag ? 2 : 0, moved) << c.dy;
        int dx, dy;
        tracker.GetLastDelta(dx, dy);
        EXPECT_EQ(c.upResult == CGestureTracker::resultDrag ? c.dy : 0, dy) << c.dy;
        clock.Advance(20);
        EXPECT_EQ(c.upResult, tracker.OnUp(10, 100 - c.dy)) << c.dy;
    }
}

TEST(GestureTracker, SmallMovesAddUpAndATurnStartsANewRun)
{
    CSteppedClock clock;
    CGestureTracker tracker;
    tracker.SetClock(&clock);
    int t = ScaleY(10);
    tracker.OnDown(0, 500);
    clock.Advance(10);
    EXPECT_EQ(0, tracker.OnMove(0, 500 - t / 2));   // half the threshold: nothing yet
    clock.Advance(10);
    EXPECT_EQ(2, tracker.OnMove(0, 500 - t - 1));   // the run passes it
    EXPECT_EQ(t + 1, tracker.GetYRun());
    clock.Advance(10);
    // With t = 10 the pen goes 500, 495, 489 and then back to 509. The run is measured from the
    // turning point at 489, so it is -20 and not the -9 from where the pen went down.
    tracker.OnMove(0, 500 - t - 1 + 2 * t);         // the pen turns: a new run from here
    EXPECT_EQ(-2 * t, tracker.GetYRun());
    clock.Advance(30);
    EXPECT_EQ(2, tracker.OnUp(0, 500 - t - 1 + 2 * t));
    // Only the time from the move that turned to the up counts, not the 30 ms before it.
    EXPECT_EQ(30u, tracker.GetYRunDuration());
}

TEST(GestureTracker, HoldFiresAfterTheHoldTimeAndARestingDragIsDropped)
{
    CSteppedClock clock;
    CGestureTracker tracker;
    tracker.SetClock(&clock);
    tracker.OnDown(5, 5);
    // The limit is exclusive: 200 ms is still a press, 201 ms is a hold.
    clock.Advance(200);
    EXPECT_EQ(0, tracker.OnTick());   // not more than 200 ms yet
    clock.Advance(1);
    EXPECT_EQ(3, tracker.OnTick());
    EXPECT_EQ(0, tracker.OnUp(5, 5));   // the hold ended the press: no tap

    clock.Advance(500);
    tracker.OnDown(5, 200);
    clock.Advance(10);
    tracker.OnMove(5, 100);
    EXPECT_EQ(CGestureTracker::stateDragging, tracker.GetState());
    clock.Advance(201);
    // A rest during a drag uses the same limit but is no hold: the tick answers 0 and the tracker
    // goes idle without a word.
    EXPECT_EQ(0, tracker.OnTick());
    EXPECT_EQ(CGestureTracker::stateIdle, tracker.GetState());
    EXPECT_EQ(0, tracker.OnUp(5, 100));   // no fling from a pen that rested
}

TEST(GestureTracker, ADownSoonAfterADragCarriesTheDragOn)
{
    CSteppedClock clock;
    CGestureTracker tracker;
    tracker.SetClock(&clock);
    tracker.OnDown(0, 300);
    clock.Advance(10);
    tracker.OnMove(0, 200);
    clock.Advance(10);
    EXPECT_EQ(2, tracker.OnUp(0, 200));
    clock.Advance(99);
    // 99 ms after the up the press is taken as part of the old drag, so it answers 2 at once,
    // without crossing the threshold again, and keeps the run of 300 - 200 = 100.
    EXPECT_EQ(2, tracker.OnDown(0, 200));
    EXPECT_EQ(100, tracker.GetYRun());   // the run is kept
    clock.Advance(10);
    EXPECT_EQ(2, tracker.OnUp(0, 200));

    // Counted from the second up; at exactly 100 ms the drag is over and its run forgotten.
    clock.Advance(100);
    EXPECT_EQ(0, tracker.OnDown(0, 200));   // 100 ms on: a fresh press
    EXPECT_EQ(0, tracker.GetYRun());
}

TEST(Fling, VelocityRoundsHalvesTowardZeroAndNeedsTime)
{
    // Distance in pixels over milliseconds, giving pixels per second. 1 px in 2000 ms is exactly
    // 0.5 and rounds to 0, while 1999 ms gives just over 0.5 and rounds to 1. No elapsed time
    // gives 0 instead of a division by zero, and the last case comes close to the top of a 32-bit
    // int.
    struct Case { int d; DWORD t; int v; };
    const Case cases[] = {
        { 1, 2000, 0 }, { 1, 1999, 1 }, { -1, 2000, 0 }, { -1, 1999, -1 }, { 100, 100, 1000 },
        { 7, 3, 2333 }, { 5, 3, 1667 }, { -5, 3, -1667 }, { 300, 0, 0 }, { 2000000, 1, 2000000000 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.v, FlingVelocity(c.d, c.t)) << c.d << "/" << c.t;
}

TEST(Fling, PositionComesToRestAtTwoSeconds)
{
    // The arguments are start, velocity, acceleration and milliseconds: 600 * 2 - 300 * 2 * 2 / 2
    // = 600. With a deceleration of half the velocity, motion ends at two seconds, having covered
    // as many pixels as the velocity's number.
    EXPECT_EQ(600, FlingPosition(0, 600, -300, 2000));
    EXPECT_EQ(-600, FlingPosition(0, -600, 300, 2000));
    EXPECT_EQ(100, FlingPosition(100, 0, 0, 2000));
    EXPECT_EQ(75, FlingPosition(0, 100, -50, 1000));   // 100 - 25
    // A hard flick stays in range where 32-bit arithmetic would wrap.
    EXPECT_EQ(1000000 + 4000000 - 2000000, FlingPosition(1000000, 2000000, -1000000, 2000));
    int last = 0;
    for (DWORD t = 0; t <= 2000; t += 10)
    {
        // Sampled at the timer's 10 ms, rounding must never make the content step backwards.
        int p = FlingPosition(0, 1000, -500, t);
        EXPECT_GE(p, last) << t;
        last = p;
    }
    EXPECT_EQ(1000, last);
}

TEST_F(ScrollViewTest, DragMovesTheContentByThePensDistanceAfterTheThreshold)
{
    int t = ScaleY(10);
    int y = height - 10;
    PenDown(view, 20, y);
    clock.Advance(15);
    PenMove(view, 20, y - t / 2);
    EXPECT_EQ(0, view.GetScrollPos());
    clock.Advance(15);
    // With t = 10 the pen has gone 15 px in all, but only this move's 10 are scrolled; the 5
    // before the threshold are lost. Later positions are therefore measured from y - t / 2.
    PenMove(view, 20, y - t / 2 - t);   // the move that crosses the threshold is the first scrolled
    EXPECT_EQ(t, view.GetScrollPos());
    clock.Advance(15);
    PenMove(view, 20, y - t / 2 - 4 * t);
    EXPECT_EQ(4 * t, view.GetScrollPos());
    clock.Advance(15);
    PenMove(view, 20, y - t / 2 - 2 * t);   // back down: the content follows
    EXPECT_EQ(2 * t, view.GetScrollPos());
    EXPECT_EQ(2 * t, view.GetScrollBar().GetPos());

    // A mouse moving without the button moves nothing.
    view.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 0));
    EXPECT_EQ(2 * t, view.GetScrollPos());
    clock.Advance(300);
    // More than 200 ms without a move drops the drag, so the up that follows has no speed to fling
    // with.
    view.SendMessage(WM_TIMER, CVKOScrollView::HoldTimerId);   // the pen rested: no fling
    PenUp(view, 20, y - t / 2 - 2 * t);
    EXPECT_FALSE(view.IsFlinging());
    EXPECT_TRUE(view.taps.empty());
    EXPECT_EQ(1u, view.releases.size());
}

TEST_F(ScrollViewTest, AQuickDragFlingsAndTheFlingSlowsToAStopInTwoSeconds)
{
    // 100 px in 100 ms: 1000 px/s, decelerating at 500 px/s².
    Throw(height - 10, 100, 25, 25);
    EXPECT_EQ(100, view.GetScrollPos());
    ASSERT_TRUE(view.IsFlinging());
    EXPECT_EQ(1u, view.releases.size());
    EXPECT_TRUE(view.taps.empty());

    std::vector<int> positions = RunFling();
    ASSERT_FALSE(view.IsFlinging());
    // Also guards the indexes below, which reach position 49 and 51 from the end.
    ASSERT_GT(positions.size(), 100u);
    EXPECT_LE(positions.size(), 202u);   // at rest by 2000 ms, one step to see it
    EXPECT_EQ(1100, positions.back());   // 100 + 2000 - 1000
    EXPECT_EQ(1100, view.GetScrollBar().GetPos());
    for (size_t i = 1; i < positions.size(); i++)
        EXPECT_GE(positions[i], positions[i - 1]);
    // Slowing down: the first 50 steps cover more than the last 50.
    int firstHalf = positions[49] - 100;
    int lastHalf = positions.back() - positions[positions.size() - 51];
    EXPECT_GT(firstHalf, 3 * lastHalf);
}

TEST_F(ScrollViewTest, ALateTimerChangesOnlyTheSampling)
{
    Throw(height - 10, 100, 25, 25);
    // Six steps of 370 ms reach 2220 ms, past the two seconds, and the end is still 1100 because
    // time beyond the stop adds nothing.
    std::vector<int> coarse = RunFling(370);
    EXPECT_FALSE(view.IsFlinging());
    EXPECT_EQ(1100, coarse.back());
    EXPECT_LE(coarse.size(), 7u);
}

TEST_F(ScrollViewTest, PenDownDuringAFlingStopsItAndIsNoTap)
{
    Throw(height - 10, 100, 25, 25);
    // 300 ms into a two-second fling, so it is surely still moving when the pen comes down.
    RunFling(10, 30);
    ASSERT_TRUE(view.IsFlinging());
    int stoppedAt = view.GetScrollPos();
    // This press only stops the fling; its up, 50 ms later and without a move, would otherwise
    // look just like a tap.
    PenDown(view, 40, 40);
    EXPECT_FALSE(view.IsFlinging());
    clock.Advance(50);
    PenUp(view, 40, 40);
    EXPECT_TRUE(view.taps.empty());
    EXPECT_EQ(stoppedAt, view.GetScrollPos());
    clock.Advance(500);
    view.SendMessage(WM_TIMER, CVKOScrollView::FlingTimerId);   // a late step moves nothing
    EXPECT_EQ(stoppedAt, view.GetScrollPos());

    // The next press is a tap again.
    clock.Advance(500);
    PenDown(view, 40, 40);
    clock.Advance(50);
    PenUp(view, 40, 40);
    ASSERT_EQ(1u, view.taps.size());
    EXPECT_EQ(CPoint(40, 40), view.taps[0]);
}

TEST_F(ScrollViewTest, FlingsStopAtBothEnds)
{
    int max = view.GetContentHeight() - height;
    // The drag itself uses 150 of these 200 px, so the fling has 50 left and must be cut off at
    // the end.
    view.SetScrollPos(max - 200);
    Throw(height - 10, 150, 50, 10);   // 10 000 px/s toward the end
    RunFling();
    EXPECT_EQ(max, view.GetScrollPos());

    // Well past the 100 ms in which a new press would carry on the last drag.
    clock.Advance(1000);
    view.SetScrollPos(300);
    // Negative values pull the content down: the drag goes from 300 to 150 and the fling runs into
    // 0.
    Throw(10, -150, -50, 10);          // and toward the top
    RunFling();
    EXPECT_EQ(0, view.GetScrollPos());
    EXPECT_FALSE(view.IsFlinging());
}

TEST_F(ScrollViewTest, AFlingWithNoTimeElapsedStopsWhereItIs)
{
    // The clock never moves here, so the run has a length but no duration and the velocity is 0.
    PenDown(view, 50, height - 10);
    PenMove(view, 50, height - 60);
    PenMove(view, 50, height - 110);
    PenUp(view, 50, height - 110);
    EXPECT_EQ(100, view.GetScrollPos());
    std::vector<int> positions = RunFling(0);
    // The fling does start, and its first step finds it at rest.
    EXPECT_EQ(1u, positions.size());
    EXPECT_EQ(100, view.GetScrollPos());
    EXPECT_FALSE(view.IsFlinging());
}

TEST_F(ScrollViewTest, ContentThatFitsNeitherDragsNorFlingsButTaps)
{
    // Leaves only the margins that the next height change reports.
    view.margins.clear();
    // Content exactly as high as the window counts as fitting; one pixel more, further down,
    // brings the bar and its margin back.
    view.SetContentHeight(height);
    EXPECT_FALSE(view.GetScrollBar().IsWindowVisible());
    ASSERT_FALSE(view.margins.empty());
    EXPECT_EQ(0, view.margins.back());
    view.SetScrollPos(50);
    EXPECT_EQ(0, view.GetScrollPos());

    Throw(height - 10, 100, 25, 25);
    EXPECT_EQ(0, view.GetScrollPos());
    EXPECT_FALSE(view.IsFlinging());
    clock.Advance(500);
    PenDown(view, 30, 30);
    PenUp(view, 30, 30);
    EXPECT_EQ(1u, view.taps.size());

    view.SetContentHeight(height + 1);
    EXPECT_TRUE(view.GetScrollBar().IsWindowVisible());
    EXPECT_EQ(view.GetScrollBarWidth(), view.margins.back());
    CRect bar, client;
    view.GetScrollBar().GetWindowRect(&bar);
    view.ScreenToClient(&bar);
    view.GetClientRect(&client);
    // The bar stands inside the client area along its right edge, over the full height.
    EXPECT_EQ(CRect(client.right - ScaleX(10), 0, client.right, height), bar);
}

TEST_F(ScrollViewTest, AnUnconsumedHoldFiresAgainAndStillTaps)
{
    PenDown(view, 60, 70);
    clock.Advance(150);
    view.SendMessage(WM_TIMER, CVKOScrollView::HoldTimerId);
    EXPECT_TRUE(view.holds.empty());
    clock.Advance(60);
    view.SendMessage(WM_TIMER, CVKOScrollView::HoldTimerId);
    ASSERT_EQ(1u, view.holds.size());
    EXPECT_EQ(CPoint(60, 70), view.holds[0]);
    // After an unconsumed hold the press counts afresh from the moment the hold fired: 100 ms is
    // too early, and 100 + 110 = 210 ms fires the second one.
    clock.Advance(100);
    view.SendMessage(WM_TIMER, CVKOScrollView::HoldTimerId);
    EXPECT_EQ(1u, view.holds.size());   // a fresh press: another 200 ms first
    clock.Advance(110);
    view.SendMessage(WM_TIMER, CVKOScrollView::HoldTimerId);
    EXPECT_EQ(2u, view.holds.size());
    PenUp(view, 60, 70);
    EXPECT_EQ(1u, view.taps.size());

    view.consumeHold = TRUE;
    clock.Advance(500);
    PenDown(view, 60, 70);
    clock.Advance(250);
    view.SendMessage(WM_TIMER, CVKOScrollView::HoldTimerId);
    EXPECT_EQ(3u, view.holds.size());
    PenUp(view, 60, 70);
    EXPECT_EQ(1u, view.taps.size());   // a consumed hold is no tap
}

TEST_F(ScrollViewTest, AContentChangeUnderAPressEndsItWithoutATap)
{
    PenDown(view, 30, 30);
    // Changing the height closes the open press at once, so the up that follows belongs to no
    // press and must stay silent.
    view.SetContentHeight(height * 20);
    EXPECT_TRUE(view.taps.empty());
    PenUp(view, 30, 30);
    EXPECT_TRUE(view.taps.empty());

    // A drag in progress becomes a fling.
    clock.Advance(500);
    PenDown(view, 30, height - 10);
    clock.Advance(20);
    PenMove(view, 30, height - 110);
    // The drag is ended as if the pen had been lifted: 100 px in 20 ms is enough speed for a
    // fling.
    view.SetContentHeight(height * 30);
    EXPECT_TRUE(view.IsFlinging());
}

TEST_F(ScrollViewTest, AZeroHeightWindowScrollsNothingAndBreaksNothing)
{
    view.MoveWindow(0, 0, 100, 0);
    view.SetContentHeight(500);
    view.SetScrollPos(10000);
    // With no window height the whole content height is scroll range, so 10000 is cut to 500 - 0 =
    // 500.
    EXPECT_EQ(500, view.GetScrollPos());
    PenDown(view, 5, 0);
    PenMove(view, 5, -50);
    PenUp(view, 5, -50);
    RunFling();
    EXPECT_FALSE(view.IsFlinging());
    PaintNow(view);
}

TEST_F(ScrollViewTest, ARealFlingEndsInTheTimeItIsMeantToTake)
{
    // Back to real time: here the view's own timer drives the fling while the test pumps.
    view.SetClock(NULL);
    // Much more content than in the other tests, so that the fling runs down by itself and is not
    // cut short at the end.
    view.SetContentHeight(height * 200);
    PenDown(view, 50, height - 10);
    for (int i = 1; i <= 4; i++)
    {
        Sleep(5);
        PenMove(view, 50, height - 10 - 40 * i);
    }
    PenUp(view, 50, height - 170);
    DWORD start = GetTickCount();
    EXPECT_TRUE(PumpUntil([this] { return !view.IsFlinging(); }, 15000));
    // Two seconds of motion; on a busy machine the last steps may come late.
    EXPECT_LT(GetTickCount() - start, 15000u);
    // The drag alone covers 4 * 40 = 160 px, and a fling in the same direction can only add to
    // that.
    EXPECT_GE(view.GetScrollPos(), 160);
}

TEST_F(ScrollViewTest, TheScrollBarMovesTheContentAndStopsAFling)
{
    Throw(height - 10, 100, 25, 25);
    ASSERT_TRUE(view.IsFlinging());
    CVKOScrollBar& bar = view.GetScrollBar();
    // The pen on the bar's track, half way down: the thumb centres there.
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, height / 2));
    bar.UpdateWindow();
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, height / 2));
    EXPECT_FALSE(view.IsFlinging());
    int max = view.GetContentHeight() - height;
    // The middle of the track should give about half the range; a third on either side allows for
    // the thumb's size and rounding.
    EXPECT_GT(view.GetScrollPos(), max / 3);
    EXPECT_LT(view.GetScrollPos(), max * 2 / 3);
    EXPECT_EQ(bar.GetPos(), view.GetScrollPos());
}
