#pragma once

#include <chrono>
#include <optional>

struct SpectrumRecord;

// What the analysis worker hands each result to: the scope child frame of the active tab.
//
// Every analysed block reaches the target, in order (UpdateScope). A target may gather results
// and show them together, at most as often as a screen can show a new picture (FlushScope):
// blocks that arrive in a burst, or faster than the screen refreshes, then cost one frame.
class ScopeTarget {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~ScopeTarget() = default;

    // Called on the analysis worker thread, synchronously, once per analysed block. The record
    // and everything it points to are valid only until the call returns.
    virtual void UpdateScope(const SpectrumRecord& record) = 0;

    // Called on the worker thread once the blocks queued so far have gone through UpdateScope,
    // and again at the time the previous call returned: shows the results taken since the last
    // frame when a frame is due at now. Returns when to call again while results still wait to be
    // shown, nothing when none wait. now = Clock::time_point::max() shows whatever waits at once
    // (the worker's last call to a target before it ends or hands results to another target).
    // A target that shows each result in UpdateScope keeps this default.
    virtual std::optional<Clock::time_point> FlushScope(Clock::time_point now) {
        (void)now;
        return std::nullopt;
    }
};
