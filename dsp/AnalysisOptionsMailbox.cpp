/*
 * Keeps the options and their version under one mutex, so Take returns a matching pair, while
 * clear requests are a separate counter that needs no lock.
 */
#include "dsp/AnalysisOptionsMailbox.h"

void AnalysisOptionsMailbox::Publish(const AnalysisOptions& options) {
    // Clamped before locking, which keeps the hold short.
    const AnalysisOptions clamped = options.Clamped();
    std::lock_guard<std::mutex> lock(_csOptions);
    _options = clamped;
    _nVersion.fetch_add(1, std::memory_order_release);
}

void AnalysisOptionsMailbox::RequestClear() {
    _nClears.fetch_add(1, std::memory_order_release);
}

AnalysisOptions AnalysisOptionsMailbox::Published() const {
    std::lock_guard<std::mutex> lock(_csOptions);
    return _options;
}

AnalysisOptions AnalysisOptionsMailbox::Take(uint64_t* pVersion) const {
    std::lock_guard<std::mutex> lock(_csOptions);
    *pVersion = _nVersion.load(std::memory_order_relaxed);
    return _options;
}
