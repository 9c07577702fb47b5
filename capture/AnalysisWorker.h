#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class SampleBlockQueue;
class SpectrumTransform;
class ScopeTarget;

// The analysis worker: a thread that, every 2 ms, takes one block from the channel-0 queue, runs the
// transform on its first 512 samples, hands the transform to the active target and frees the block.
// It ends by itself at the first turn that finds the run flag clear.
//
// Owned by the main frame, which must outlive it. All member functions are for the UI thread; only
// the loop runs on the worker. At most one worker thread runs at any time: Start ends and joins the
// previous thread first, even when the run flag was cleared and set again before that thread noticed.
class AnalysisWorker {
public:
    // bRecording: the capture object's run flag (read once per turn). queue: the channel-0 queue.
    // transform: _transform[0]. All three are the caller's and must outlive this object.
    AnalysisWorker(const std::atomic<bool>& bRecording, SampleBlockQueue& queue, SpectrumTransform& transform);
    ~AnalysisWorker();  // asks its thread to end and joins it
    AnalysisWorker(const AnalysisWorker&) = delete;
    AnalysisWorker& operator=(const AnalysisWorker&) = delete;

    // Publishes the frame of the active tab; nullptr = no active tab. The worker reads it once per
    // block. A target that is replaced or cleared may still receive the call in progress: before
    // destroying a target, clear it here and Join (or destroy this object).
    void SetTarget(ScopeTarget* pTarget);

    // If a previous worker thread still exists, make it end and join it; then begin a new one.
    void Start();

    // Waits until the worker thread has ended. Does not ask it to end: clear the run flag first.
    void Join();

    // True while a worker thread has begun and has not yet left its loop.
    bool IsRunning() const;

private:
    struct Run;  // one worker thread's end request and running state
    void Loop(Run& run);

    const std::atomic<bool>& _bRecording;  // the capture object's; written by the UI thread
    SampleBlockQueue& _queue;              // the capture object's
    SpectrumTransform& _transform;         // the capture object's; used only by the worker thread
    std::atomic<ScopeTarget*> _pTarget{nullptr};  // written by the UI thread, read by the worker

    std::mutex _csThread;            // guards _thread and _pRun (UI thread calls only; the worker never takes it)
    std::thread _thread;             // the current or last worker thread
    std::shared_ptr<Run> _pRun;      // shared with the thread it belongs to
};
