#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "dsp/AnalysisOptions.h"

// How the UI hands analysis options (and Clear requests) to the analysis worker, which owns the
// SpectrumAnalyser: the UI publishes a whole options value; the analyser looks at the version
// once per block (one atomic load, no lock while nothing changed) and, when it has moved, copies
// the value under the mutex and applies it before it analyses that block. Rebuilding plans,
// windows and histories thus happens on the worker, between two blocks, and the worker never
// sees half of an update. A burst of publications is applied as its last value.
//
// Threads: Publish, RequestClear and Published from any thread (normally the UI thread); Version,
// ClearCount and Take from the analyser's thread. Ownership: the UI side owns the mailbox; it
// must outlive every analyser given it (and so the worker using that analyser).
class AnalysisOptionsMailbox {
public:
    // Stores options.Clamped() and moves the version on.
    void Publish(const AnalysisOptions& options);
    // Asks the analyser to forget its held peaks and averages at its next block.
    void RequestClear();
    // The value last published (defaults before any).
    AnalysisOptions Published() const;

    // Moves on with every Publish; 0 before the first.
    uint64_t Version() const { return _nVersion.load(std::memory_order_acquire); }
    // Moves on with every RequestClear.
    uint64_t ClearCount() const { return _nClears.load(std::memory_order_acquire); }
    // The published value with the version it belongs to, read together under the lock.
    AnalysisOptions Take(uint64_t* pVersion) const;

private:
    mutable std::mutex _csOptions; // guards _options; _nVersion is written only while held
    AnalysisOptions _options;      // the last published value, clamped
    std::atomic<uint64_t> _nVersion{0};
    std::atomic<uint64_t> _nClears{0};
};
