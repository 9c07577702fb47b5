#pragma once

#include "capture/CaptureSession.h"
#include "tests/support/RecordingTarget.h"
#include "tests/support/WaveInFake.h"

#include <chrono>
#include <thread>

// The whole capture path of the tests, built once: a scripted device (WaveInFake, which the test
// makes deliver buffers) → the capture session (its source, queue, analyser and worker) → a
// RecordingTarget that keeps every record. Stopped before it goes.
//
// Threads: the test drives the device and the session from its own thread (the UI thread's role);
// the records arrive on the session's worker.
struct CapturePipeline {
    CapturePipeline() { session.SetTarget(&target); }
    ~CapturePipeline() { session.Stop(); }
    CapturePipeline(const CapturePipeline&) = delete;
    CapturePipeline& operator=(const CapturePipeline&) = delete;

    // Waits until at least count records have arrived; false after limit (a generous deadline:
    // these tests check what happens, never how fast).
    bool WaitForRecords(size_t count, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (target.Count() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    WaveInFake device;
    CaptureSession session{device};
    RecordingTarget target;
};
