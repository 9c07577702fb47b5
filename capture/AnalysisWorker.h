#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "dsp/SpectrumTransform.h"

class SampleBlockQueue;
class SpectrumAnalyser;
struct SampleBlock;
class ScopeTarget;

// The analysis worker: a thread that, while capture runs, takes the blocks of the channel-0 queue
// oldest first, transforms the first 512 samples of each and hands every result to the active
// scope frame (ScopeTarget::UpdateScope), then frees the block. The queue is never bounded and no
// block is skipped.
//
// Frames: blocks that are already queued are all analysed before the target is asked to show them
// (ScopeTarget::FlushScope), so that blocks that came together become one frame; a backlog that
// takes longer than kLongestDrain to work off is shown as it goes. A block that finds the next
// frame free to be drawn is shown at once: the sound layer hands over one block per wake-up, and
// waiting for more would cost a wake-up and the wait on every block. The rest of a burst then
// waits for the next frame. Between blocks the worker sleeps until the next push, never polling;
// while results wait for a frame it sleeps until the time the target asked to be called again
// (its next frame) and takes the blocks that came meanwhile then: one wake-up per block while
// each block finds its frame free, one per frame when blocks come faster than frames.
//
// Threads: every member function is for the UI thread (the owner) except BlockQueuedAt and
// BlockCapturedAt, which are for targets on the worker thread. The loop runs on a thread of its
// own, at most one at a time: Start ends and joins the previous one first.
// Ownership: queue, transform and run flag are the capture object's and must outlive this object.
// A target given to SetTarget must stay alive until it is replaced and the worker joined, or
// until the worker is joined (the worker may be inside UpdateScope or FlushScope of the old
// target while SetTarget runs, and shows what the old target still holds before it hands the next
// result to the new one).
class AnalysisWorker {
public:
    // A backlog is shown at least this often while the worker works it off.
    static constexpr std::chrono::milliseconds kLongestDrain{10};

    // bRecording: the capture object's run flag, read before every block and every wait; the loop
    // ends when it is clear. queue: the channel-0 queue. transform: the channel-0 transform,
    // already Init-ed whenever the flag is set. pAnalyser: the capture object's measurement
    // analysis of channel 0, used instead of the transform while SetMeasuring is on; null = none.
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
    // Asks the loop to end (in case the flag is still set) and waits until it has ended. Results a
    // target still holds are shown first. After it returns the worker touches nothing any more
    // until the next Start.
    void Join();
    // True from Start until the loop has ended by itself or by Join.
    bool IsRunning() const;
    // On: every block goes through the analyser (its options come through its own mailbox) and
    // the displays get its magnitudes; off (default): the 512-point transform of each block's
    // first 512 samples, as always. Takes effect from the next block; any thread.
    void SetMeasuring(bool on) { _bMeasuring.store(on); }
    bool IsMeasuring() const { return _bMeasuring.load(); }

    // Worker thread only, during UpdateScope: when the block being analysed was queued.
    std::chrono::steady_clock::time_point BlockQueuedAt() const { return _stBlockQueued; }
    // Worker thread only, during UpdateScope: when the last sample of the block being analysed was
    // captured, as the sound layer reports it; epoch 0 when the layer could not tell.
    std::chrono::steady_clock::time_point BlockCapturedAt() const { return _stBlockCaptured; }

private:
    void Run();
    // Analyses one block if one is queued; false when the queue was empty.
    bool Turn();
    // Asks the target that was handed results to show them if their frame is due at now; returns
    // when to ask again (nothing when no result waits).
    std::optional<std::chrono::steady_clock::time_point>
    Flush(std::chrono::steady_clock::time_point now);
    // Runs the block through the analyser into _measured; false when it gave no result.
    bool Measure(const SampleBlock* pBlock);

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

    // The worker thread's alone (the next loop starts only after this one was joined).
    ScopeTarget* _pFed = nullptr; // the target the last result went to
    bool _bUnshown = false;       // _pFed may hold results it has not shown yet
    std::chrono::steady_clock::time_point _stBlockQueued{};
    std::chrono::steady_clock::time_point _stBlockCaptured{};
};
