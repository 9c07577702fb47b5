#pragma once

#include <atomic>
#include <chrono>
#include <optional>

// When a display draws the results it took: the frame pacer of every display control. Results
// are taken one by one as the analysis worker hands them over and drawn together as one frame, at
// most once per refresh period of the screen and only when a result came.
//
// The periods are counted from the clock's epoch, one interval each. A frame may be drawn in any
// period later than that of the last frame, so a result that comes a whole period after the last
// frame is drawn at once, and one that comes sooner waits at most one period. (Timing each frame
// from the last one instead would make a pair of blocks that came together delay the next few
// blocks too.) So many results waiting (kMaxWaiting) are drawn at once, so that a caller that
// never flushes does not keep them without bound.
//
// Threads: Take, Due and Drawn are the drawing thread's (the analysis worker's, one thread at a
// time); SetInterval and Interval any thread.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kMaxWaiting = 64;

    // The interval for a screen that refreshes screenHz times a second (0 or less: unknown) and a
    // chosen frame rate (0: as the screen), never shorter than 1 / mostPerSecond.
    static Clock::duration IntervalFor(double screenHz, int chosenPerSecond, int mostPerSecond);

    explicit FramePacer(Clock::duration interval) : _nInterval(interval.count()) {}

    void SetInterval(Clock::duration interval) { _nInterval.store(interval.count()); }
    Clock::duration Interval() const { return Clock::duration(_nInterval.load()); }

    // A result was taken. True when so many wait that they are to be drawn now.
    bool Take() { return ++_nWaiting >= kMaxWaiting; }
    bool AnyWaiting() const { return _nWaiting > 0; }
    // When the frame of the results waiting is due, seen at now: nothing when it is due now (or
    // now is Clock::time_point::max(): at once). Only meaningful while results wait.
    std::optional<Clock::time_point> Due(Clock::time_point now) const;
    // The frame of the results waiting was drawn at now.
    void Drawn(Clock::time_point now) {
        _nWaiting = 0;
        _stLastFrame = now;
    }

private:
    std::atomic<Clock::rep> _nInterval;
    int _nWaiting = 0;                // results taken since the last frame
    Clock::time_point _stLastFrame{}; // when the last frame was drawn
};
