#pragma once

#include <atomic>
#include <thread>

#include "dsp/SpectrumTransform.h"

class SampleBlockQueue;
class SpectrumAnalyser;
struct SampleBlock;
class ScopeTarget;

// The analysis worker: a thread that, every 2 ms while capture runs, takes the oldest block of the
// channel-0 queue, transforms its first 512 samples and hands the result to the active scope
// frame, then frees the block. At most one block per turn; the queue is never bounded. A turn
// that finds the queue empty waits for the next push (or for Join) instead of polling every
// 2 ms: capture delivers only about 11 to 47 blocks a second, and waking 500 times a second
// would cost more than the analysis itself.
//
// Threads: every member function is for the UI thread (the owner). The loop runs on a thread of
// its own, at most one at a time: Start ends and joins the previous one first.
// Ownership: queue, transform and run flag are the capture object's and must outlive this object.
// A target given to SetTarget must stay alive until it is replaced and the worker joined, or
// until the worker is joined (the worker may be inside UpdateScope of the old target while
// SetTarget runs).
class AnalysisWorker {
public:
    // bRecording: the capture object's run flag, read once per turn; the loop ends when it is
    // clear. queue: the channel-0 queue. transform: the channel-0 transform, already Init-ed
    // whenever the flag is set.
    // pAnalyser: the capture object's measurement analysis of channel 0, used instead of the
    // transform while SetMeasuring is on; null = none.
    AnalysisWorker(const std::atomic<bool>& bRecording, SampleBlockQueue& queue,
                   SpectrumTransform& transform, SpectrumAnalyser* pAnalyser = nullptr);
    // Asks the loop to end and joins it.
    ~AnalysisWorker();
    AnalysisWorker(const AnalysisWorker&) = delete;
    AnalysisWorker& operator=(const AnalysisWorker&) = delete;

    // Publishes the frame of the active tab; nullptr = none, results are then not shown.
    void SetTarget(ScopeTarget* pTarget);
    // Ends and joins a previous loop if one exists (even one that has not yet seen the flag
    // cleared by a quick stop), then begins a new one.
    void Start();
    // Asks the loop to end (in case the flag is still set) and waits until it has ended. After it
    // returns the worker touches nothing any more until the next Start.
    void Join();
    // True from Start until the loop has ended by itself or by Join.
    bool IsRunning() const;
    // On: every block goes through the analyser (its options come through its own mailbox) and
    // the displays get its magnitudes; off (default): the 512-point transform of each block's
    // first 512 samples, as always. Takes effect from the next block; any thread.
    void SetMeasuring(bool on) { _bMeasuring.store(on); }

private:
    void Run();
    // Analyses one block if one is queued; false when the queue was empty.
    bool Turn();
    // Hands the analyser's result to the active frame.
    void Show(const SpectrumAnalyser& analyser, const SampleBlock* pBlock);

    const std::atomic<bool>& _bRecording; // the capture object's flag (written by the UI thread)
    SampleBlockQueue& _queue;
    SpectrumTransform& _transform; // used only by the worker thread while it runs
    SpectrumAnalyser* _pAnalyser;  // likewise; may be null
    SpectrumTransform _measured;   // the worker's: the analyser's result as the displays read it
    std::atomic<bool> _bMeasuring{false}; // SetMeasuring; read once per block

    std::atomic<ScopeTarget*> _pTarget{nullptr}; // written by the UI thread, read once per block
    std::atomic<bool> _bEndRequested{false};     // set by Start/Join/~ before joining the loop
    std::atomic<bool> _bRunning{false};          // set by Start, cleared when the loop ends
    std::thread _thread;                         // UI thread only
};
