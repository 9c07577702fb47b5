#pragma once

#include "capture/BlockSink.h"
#include "platform/audiofile/ReplayBuffer.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class BlockRecorder;

// What the main window keeps of every block the capture receives, before it is analysed: a
// recording that starts and stops while capture runs (Ctrl+R), and the replay buffer of the last
// seconds of input (Save Last). It stays the session's block sink for the window's whole life.
//
// Threads: TakeBlock on the analysis worker; everything else on the UI thread. _csRecorder is held
// by TakeBlock while it writes one block to the recording and by StartRecording/StopRecording for
// the hand-over, so the UI waits at most for one block's write; the replay buffer has a lock of
// its own, held for one copy.
class InputTap final : public BlockSink {
public:
    InputTap();
    ~InputTap() override;
    InputTap(const InputTap&) = delete;
    InputTap& operator=(const InputTap&) = delete;

    // Records the next blocks with recorder (prepared with its file), replacing none: false when a
    // recording runs already.
    bool StartRecording(std::unique_ptr<BlockRecorder> recorder);
    // Ends the recording and hands its recorder back (the caller closes it); null when none ran.
    std::unique_ptr<BlockRecorder> StopRecording();
    bool IsRecording() const;
    // The recording's frames so far and their rate (0 before the first block). Any thread.
    int64_t RecordedFrames() const { return _nRecorded.load(std::memory_order_relaxed); }
    uint32_t RecordedRate() const { return _iRecordedRate.load(std::memory_order_relaxed); }
    // Brings the recording's header up to date with what it holds (a paused capture writes
    // nothing, so the writer's own second-by-second updates wait).
    void UpdateRecordingHeader();

    // Whether the blocks came as float (else 16-bit integer): the replay's files store what the
    // source gave. Any thread.
    bool SourceIsFloat() const { return _bFloat.load(std::memory_order_relaxed); }

    // The replay buffer keeps seconds of rate Hz and channels from now on (what it kept stays
    // when only the length changes, the newest that fit). Only while no worker runs.
    void PrepareReplay(int seconds, int rate, int channels);
    // Another length in the same format, keeping the newest frames that fit; while capture runs
    // as well (UI thread).
    void ResizeReplay(int seconds) { _replay.Resize(seconds); }
    // The memory a length takes at rate and channels, as the settings show it beside the choice
    // ("11.5 MB at 48000 Hz, 2 channels").
    static QString ReplayMemoryText(int seconds, int rate, int channels) {
        return QString::fromStdString(ReplayBuffer::MemoryText(seconds, rate, channels));
    }
    // The replay buffer's length now (held to 5..300 s).
    int ReplaySeconds() const { return _replay.Seconds(); }
    // The last seconds kept, as they are now (any thread).
    ReplayBuffer::Snapshot TakeReplay() const { return _replay.Take(); }
    // Writes kept to path (".wav" or ".flac"), 24-bit or float as the source gave; the reason,
    // naming the file, when that fails, else empty.
    QString SaveReplay(const ReplayBuffer::Snapshot& kept, const QString& path) const;

    void TakeBlock(const SampleBlock& block) override;

private:
    ReplayBuffer _replay{ReplayBuffer::kMinSeconds, 1, 1};
    mutable std::mutex _csRecorder; // guards _pRecorder
    std::unique_ptr<BlockRecorder> _pRecorder;
    std::atomic<int64_t> _nRecorded{0};
    std::atomic<uint32_t> _iRecordedRate{0};
    std::atomic<bool> _bFloat{true};
};
