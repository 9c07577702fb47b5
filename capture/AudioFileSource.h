#pragma once

#include "capture/SampleSource.h"
#include "platform/audio/PulsePlayback.h"
#include "platform/audiofile/AudioFileReader.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct AnalysisOptions;

// An audio file as a source of the capture session: a thread of its own reads the file (any
// format AudioFileReader reads, streamed, never loaded whole) and pushes blocks of float samples
// (full scale 1.0, every channel interleaved, at most SourceFormat::kMaxChannels: a file with more
// delivers its first 8 and says so in the format's note) onto the session's queue, either
//  - in real time: each block when its last sample would have been recorded had the file been
//    played from Start on, capture time set to that moment, as a device delivers; or
//  - flat out: as fast as the analysis takes them (a whole file analysed headless), never more
//    than kMaxQueuedSamples samples ahead of it, so that memory stays small whatever the file's
//    length; capture time epoch 0 (no clock recorded it).
// Only the span from SetSpan is delivered (the whole file by default). Every block holds the
// frames per block given to SetPace, the last one of the span fewer.
//
// Events (SetEventHandler, on the reading thread): EndOfFile once the last frame of the span has
// been pushed (also when the file ends before its header said: EndedEarly()); SourceGone when a
// read fails (the disk went away, the data cannot be decoded): nothing more comes, Error()
// names the file and the reason. Exactly one of them per Start, none after Stop.
//
// Transport (the window's play/pause, position slider and loop): a Start after a Stop that came
// before the span's end goes on where the delivery stopped; a Start after the end, or after Open
// or SetSpan, begins at the span's start. SeekTo moves the next frame delivered, also while the
// delivery runs: the reading thread does the seek before its next read (the caller only stores
// the frame). With Loop on, the span starts again at its end instead of ending.
//
// Threads: every member function on the owner's thread (the UI thread's role), except Position,
// SeekTo and SetLoop, which any thread may call. The reader is the reading thread's alone from
// Start until Stop returns; what it left (FramesDelivered, EndedEarly, Error) is read after Stop.
class AudioFileSource final : public SampleSource {
public:
    enum class Pace { RealTime, FlatOut };
    // Frames per block in real time: 21 ms at 48 kHz, like a JACK period of 1024.
    static constexpr int kRealTimeBlockFrames = 1024;
    // Samples (all channels) that may wait in the queue ahead of a flat-out analysis: 16 MB.
    static constexpr int64_t kMaxQueuedSamples = int64_t(1) << 22;
    static constexpr int kMinBlockFrames = 64;
    static constexpr int kMaxBlockFrames = 1 << 16;

    AudioFileSource() = default;
    // Stops a delivery still running.
    ~AudioFileSource() override;
    AudioFileSource(const AudioFileSource&) = delete;
    AudioFileSource& operator=(const AudioFileSource&) = delete;

    // Opens path (closing any file open before; the span becomes the whole file). False, with
    // Error() naming the file and the reason, when it cannot be read. Only while not running.
    bool Open(const QString& path);
    bool IsOpen() const { return _reader.IsOpen(); }
    QString Path() const { return QString::fromStdString(_reader.Path()); }
    // The file's own facts: its channels (1..AudioFileReader::kMaxChannels), length in seconds
    // (negative when its header does not tell), container and encoding in libsndfile's words.
    int FileChannels() const { return _reader.Channels(); }
    double Seconds() const { return _reader.Seconds(); }
    QString FormatName() const { return QString::fromStdString(_reader.FormatName()); }

    // Delivers from fromSeconds (>= 0) to toSeconds (> fromSeconds; past the file's end, or
    // nothing, means up to the end). False, with Error() set and the span unchanged, when the
    // file is known to end at or before fromSeconds. Only while not running.
    bool SetSpan(double fromSeconds, std::optional<double> toSeconds);
    // The span in frames: first frame and end (one past the last; -1 for the file's end).
    int64_t SpanStart() const { return _iFrom; }
    int64_t SpanEnd() const { return _iTo; }
    // Real time or flat out, and the frames per block (held to kMinBlockFrames..kMaxBlockFrames).
    // Only while not running.
    void SetPace(Pace pace, int framesPerBlock = kRealTimeBlockFrames);
    // Frames per block for a flat-out analysis with options: the hop that weighs every sample
    // alike, half the transform size for a tapered window (frames overlapping by half), the
    // whole size for the rectangular one.
    static int FlatOutBlockFrames(const AnalysisOptions& options);

    bool Start(SampleBlockQueue& queue) override;
    void Stop() override;
    bool IsRunning() const override { return _thread.joinable(); }
    SourceFormat Format() const override;
    // The file's name without its folder; empty when none is open.
    QString Name() override;
    void SetEventHandler(EventHandler handler) override { _onEvent = std::move(handler); }
    void SetErrorReporter(ErrorReporter report) override { _reportError = std::move(report); }

    // The frame the delivery goes on from: one past the last frame pushed, or where a seek asked
    // for. Any thread.
    int64_t Position() const { return _iPosition.load(std::memory_order_relaxed); }
    // Moves the delivery to frame (held to the span; a frame past a known end is the end). Any
    // thread; while the delivery runs, the reading thread seeks before its next read.
    void SeekTo(int64_t frame);
    // At the span's end, start again at its start (and no EndOfFile) instead of ending. Any thread.
    void SetLoop(bool loop) { _bLoop.store(loop, std::memory_order_relaxed); }
    bool Loops() const { return _bLoop.load(std::memory_order_relaxed); }

    // Play to Output: in real time the file also plays to the sound server's default output (off
    // by default). The pace then follows the output's, and each block reaches the analysis when
    // the output plays its last frame (its capture time), so that picture and sound keep in step.
    // An output that cannot be opened is said once through the error reporter; the file then
    // goes on unheard. Only while not running.
    // sink: the server's name of another output than the default (tests use an output of their
    // own).
    void SetPlayToOutput(bool play, std::string sink = {}) {
        _bPlayToOutput = play;
        _playbackSink = std::move(sink);
    }
    bool PlaysToOutput() const { return _bPlayToOutput; }

    // Frames pushed by the last delivery. After Stop.
    int64_t FramesDelivered() const { return _nDelivered; }
    // The last delivery met the file's end before its header said. After Stop.
    bool EndedEarly() const { return _bEndedEarly; }
    // Why Open, SetSpan or Start failed, or why the last delivery stopped (after Stop); empty
    // when all went well.
    const QString& Error() const { return _error; }

private:
    void Run(SampleBlockQueue* pQueue);
    // Waits until the moment or Stop; false on Stop.
    bool WaitUntil(std::chrono::steady_clock::time_point moment);
    bool Stopping();
    // The span's frames from frame on: frame held to it.
    int64_t HeldToSpan(int64_t frame) const;
    // On the reading thread: starts the span again (Loop); false, with _readError, if the file
    // cannot seek there.
    bool SeekOnReader(int64_t frame);

    AudioFileReader _reader; // the reading thread's while it runs
    int64_t _iFrom = 0;      // span, frames
    int64_t _iTo = -1;
    Pace _pace = Pace::RealTime;
    int _nBlockFrames = kRealTimeBlockFrames;
    EventHandler _onEvent;
    ErrorReporter _reportError;
    QString _error;

    bool _bPlayToOutput = false;
    std::string _playbackSink;
    // The reading thread's while it runs: the output, and the blocks played but not yet heard,
    // each with the moment it will have been.
    PulsePlayback _playback;
    std::deque<std::pair<SampleBlock*, std::chrono::steady_clock::time_point>> _vHeardLater;

    std::vector<float> _vRead; // one block of every file channel; the reading thread's
    // Written by the reading thread, read by the owner after Stop (the join orders them).
    int64_t _nDelivered = 0;
    bool _bEndedEarly = false;
    std::string _readError;

    // The transport. _iSeekTo is -1 while no seek waits for the reading thread.
    std::atomic<int64_t> _iPosition{0};
    std::atomic<int64_t> _iSeekTo{-1};
    std::atomic<bool> _bLoop{false};
    bool _bFinished = false; // the last delivery reached the span's end; reading thread, then owner

    std::mutex _csStop; // guards _bStop, for the reading thread's timed waits
    std::condition_variable _cvStop;
    bool _bStop = false;
    std::thread _thread; // owner's thread only
};
