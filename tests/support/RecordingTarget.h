#pragma once

#include "capture/ScopeTarget.h"
#include "dsp/SpectrumRecord.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The one target of the capture tests: keeps a copy of every record handed to it, in order, and
// notices calls that overlap (two workers at once).
//
// Threads: UpdateScope on the worker; every other call on any thread. HoldFor before the worker
// starts.
class RecordingTarget : public ScopeTarget {
public:
    struct Kept {
        std::vector<double> magnitudes; // N/2
        std::vector<double> levels;     // N/2, dBFS
        std::vector<int16_t> samples;   // the block's
        uint32_t points = 0;
        uint32_t rate = 0;
        int channel = 0;
        Clock::time_point captured{};
        PeakReading peak;
        std::string name; // of a channel of All
    };

    // A record and then those of its channels (with All), each kept as one.
    void UpdateScope(const SpectrumRecord& record) override {
        if (_nInside.fetch_add(1) != 0)
            _bOverlap.store(true);
        if (_holdFor.count() > 0)
            std::this_thread::sleep_for(_holdFor);
        Keep(record);
        for (const SpectrumRecord& channel : record._vChannels)
            Keep(channel);
        _nInside.fetch_sub(1);
    }

    std::vector<Kept> Records() const {
        std::lock_guard<std::mutex> lock(_csKept);
        return _vKept;
    }
    size_t Count() const {
        std::lock_guard<std::mutex> lock(_csKept);
        return _vKept.size();
    }
    // Sample 0 of each record's block, in order: the tests' blocks carry their id there.
    std::vector<int16_t> FirstSamples() const {
        std::lock_guard<std::mutex> lock(_csKept);
        std::vector<int16_t> ids;
        for (const Kept& k : _vKept)
            ids.push_back(k.samples.empty() ? int16_t(-1) : k.samples[0]);
        return ids;
    }
    bool Overlapped() const { return _bOverlap.load(); }
    // Each hand-over lingers this long, so that two loops, if they ever coexisted, would overlap.
    void HoldFor(std::chrono::microseconds hold) { _holdFor = hold; }

private:
    void Keep(const SpectrumRecord& record) {
        Kept kept;
        kept.magnitudes.assign(record._vMagnitude.begin(), record._vMagnitude.end());
        kept.levels.assign(record._vLevel.begin(), record._vLevel.end());
        kept.samples.assign(record._pSamples, record._pSamples + record._nSamples);
        kept.points = record._nPoints;
        kept.rate = record._iSampleRate;
        kept.channel = record._iChannel;
        kept.captured = record._stCaptured;
        kept.peak = record.Peak();
        kept.name = record._channelName;
        const std::lock_guard<std::mutex> lock(_csKept);
        _vKept.push_back(std::move(kept));
    }

    mutable std::mutex _csKept; // guards _vKept
    std::vector<Kept> _vKept;
    std::chrono::microseconds _holdFor{0};
    std::atomic<int> _nInside{0};
    std::atomic<bool> _bOverlap{false};
};
