#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dsp/ChannelChoice.h"
#include "dsp/SpectrumRecord.h"

#include <memory>

class BlockSink;
class SampleBlockQueue;
class SpectrumAnalyser;
class AnalysisOptionsMailbox;
struct SampleBlock;
class ScopeTarget;

// The analysis worker: a thread that, while capture runs, takes the blocks of the capture queue
// oldest first, runs each through the analyser and hands every result to the active scope frame
// as a SpectrumRecord (ScopeTarget::UpdateScope), then frees the block. The queue is never
// bounded and no block is skipped. With the classic options (rectangular, 512 points) the
// analyser transforms the first 512 samples of each block, as the program always did.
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
// Threads: every member function is for the UI thread (the owner). The loop runs on a thread of
// its own, at most one at a time: Start ends and joins the previous one first. The loop runs
// from Start until Join (or the destructor): it has no run flag of its own to share.
// Ownership: queue and analyser are the capture session's and must outlive this object.
// A target given to SetTarget must stay alive until it is replaced and the worker joined, or
// until the worker is joined (the worker may be inside UpdateScope or FlushScope of the old
// target while SetTarget runs, and shows what the old target still holds before it hands the next
// result to the new one).
class AnalysisWorker {
public:
    // A backlog is shown at least this often while the worker works it off.
    static constexpr std::chrono::milliseconds kLongestDrain{10};

    // queue: where the capture's blocks arrive. analyser: the analysis of the blocks, Init-ed
    // before Start; its options come through its own mailbox. Both the worker's alone while the
    // loop runs.
    // pMailbox: where the analysers of single channels with All take their options (the one
    // analyser's mailbox); nullptr = their default options.
    AnalysisWorker(SampleBlockQueue& queue, SpectrumAnalyser& analyser,
                   const AnalysisOptionsMailbox* pMailbox = nullptr);
    // Asks the loop to end and joins it.
    ~AnalysisWorker();
    AnalysisWorker(const AnalysisWorker&) = delete;
    AnalysisWorker& operator=(const AnalysisWorker&) = delete;

    // Publishes the frame of the active tab; nullptr = none, results are then not shown.
    void SetTarget(ScopeTarget* pTarget);
    // What sees every block before it is analysed (a recording); nullptr = nothing. Only while
    // the loop does not run; pSink must outlive the next Join.
    void SetSink(BlockSink* pSink) { _pSink = pSink; }
    // Which channels of each block are analysed, from the next block on (any thread; the
    // caller clamped it). Mix, a single channel, mid or side: one record per block
    // (SpectrumRecord::_iChannel says which; a choice the block's channels cannot give is
    // analysed as the mix, ChannelChoice::For). All: the mix's record, carrying the records of
    // every channel (SpectrumRecord::_vChannels), each channel with an analyser of its own
    // (averages and held peaks of its own). A change starts every analysis afresh (samples,
    // averages, held peaks).
    void SetChannel(ChannelChoice choice);
    // Ends and joins a previous loop if one exists, then begins a new one. channelNames: the
    // source's names of its channels, for the records of All ("1 Left").
    void Start(std::vector<std::string> channelNames = {});
    // Asks the loop to end and waits until it has ended. Results a target still holds are shown
    // first. After it returns the worker touches nothing any more until the next Start.
    void Join();
    // True from Start until Join.
    bool IsRunning() const;
    // The frames of the blocks taken since Start (any thread).
    uint64_t FramesTaken() const { return _nFramesTaken.load(std::memory_order_relaxed); }
    // The analysers of the channels with All, channel n at n - 1 (empty before All was used).
    // Only while the loop does not run.
    std::vector<const SpectrumAnalyser*> ChannelAnalysers() const;

private:
    void Run();
    // Analyses one block if one is queued; false when the queue was empty.
    bool Turn();
    // Asks the target that was handed results to show them if their frame is due at now; returns
    // when to ask again (nothing when no result waits).
    std::optional<std::chrono::steady_clock::time_point>
    Flush(std::chrono::steady_clock::time_point now);
    // Runs the block through the analysis of the chosen channels and hands each result on.
    // True when it gave one.
    bool Analyse(const SampleBlock* pBlock);
    // Takes channel choice of the block into _vChannel (16-bit scale) and, for the record,
    // _vChannel16; returns the record's channel number.
    int Extract(const SampleBlock* pBlock, ChannelChoice choice, int channel);
    // The record of analyser's current frame, of channel, with the block's samples pSamples
    // (nullptr: none).
    static SpectrumRecord Record(const SpectrumAnalyser& analyser, const SampleBlock* pBlock,
                                 int channel, const int16_t* pSamples);
    // Hands record to the current target.
    void Deliver(const SpectrumRecord& record);

    SampleBlockQueue& _queue;
    SpectrumAnalyser& _analyser; // used only by the worker thread while it runs

    std::atomic<ScopeTarget*> _pTarget{nullptr}; // written by the UI thread, read once per block
    std::atomic<bool> _bEndRequested{false};     // set by Start/Join/~ before joining the loop
    std::atomic<bool> _bRunning{false};          // set by Start, cleared when the loop ends
    std::atomic<uint64_t> _nFramesTaken{0};      // set by Start, added to by the loop
    std::thread _thread;                         // UI thread only

    // The worker thread's alone (the next loop starts only after this one was joined).
    BlockSink* _pSink = nullptr;  // set by the owner only while no loop runs
    ScopeTarget* _pFed = nullptr; // the target the last result went to
    bool _bUnshown = false;       // _pFed may hold results it has not shown yet
    // Channel choice packed (kind * 16 + channel), written by any thread, read once per block.
    std::atomic<uint32_t> _choice{0};

    // The worker thread's alone while the loop runs.
    const AnalysisOptionsMailbox* _pMailbox;
    uint32_t _appliedChoice = 0;      // the packed choice of the last block
    std::vector<float> _vChannel;     // the analysed channel of the block, 16-bit scale
    std::vector<int16_t> _vChannel16; // the same, rounded, for the record's waveform
    // With All: one analyser per channel, made when first needed, the records of a block's
    // channels and the channels' names (numbers where the source named none).
    std::vector<std::unique_ptr<SpectrumAnalyser>> _vChannels;
    std::vector<SpectrumRecord> _vChannelRecords;
    std::vector<std::string> _vNames;
};
