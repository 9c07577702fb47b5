#pragma once

#include "capture/BlockSink.h"
#include "platform/audiofile/AudioFileWriter.h"

#include <QString>

#include <functional>
#include <vector>

// A recording of what is analysed: every block the capture receives, every channel as received,
// to an audio file through AudioFileWriter (WAV, RF64 past 4 GB, for ".wav"; FLAC for ".flac"),
// 24-bit for a 16-bit source and float for a float one (FLAC stores 24-bit). The file is created
// when the first block comes, with that block's rate, channels and sample format, so that it
// always holds what the source delivers.
//
// A file that cannot be created or a failed write (full disk, removed drive, file size limit)
// stops the recording: the file keeps what reached it, further blocks are ignored, and the
// failure handler is told once, with the file's name and the reason (also Error()). A block of
// another rate or channel count than the recording's stops it the same way.
//
// Threads: Prepare, Close, the getters and the setter on the owner's thread while no worker
// runs, or under a lock the worker's TakeBlock holds too (InputTap); TakeBlock on the analysis
// worker (BlockSink). The failure handler runs on the worker and
// must only hand the news on (a queued call).
class BlockRecorder final : public BlockSink {
public:
    using FailureHandler = std::function<void(const QString& text)>;

    BlockRecorder() = default;
    ~BlockRecorder() override = default;
    BlockRecorder(const BlockRecorder&) = delete;
    BlockRecorder& operator=(const BlockRecorder&) = delete;

    // Records the next blocks to path (".wav" or ".flac"); fallbackRate (hertz) is the rate of
    // blocks that do not carry theirs.
    void Prepare(const QString& path, uint32_t fallbackRate);
    void SetFailureHandler(FailureHandler handler) { _onFailure = std::move(handler); }
    void TakeBlock(const SampleBlock& block) override;
    // Brings the header up to date and closes the file. False, with Error(), if that fails, the
    // recording stopped on an error, or no block came (no file was made).
    bool Close();

    // Brings the header up to date with every frame written (the writer does so itself after each
    // second of frames).
    void UpdateHeader() { _writer.UpdateHeader(); }

    const QString& Path() const { return _path; }
    int64_t FramesWritten() const { return _writer.FramesWritten(); }
    // The recording's rate in hertz; 0 until the first block made the file.
    uint32_t SampleRate() const { return static_cast<uint32_t>(_writer.SampleRate()); }
    const QString& Error() const { return _error; }

private:
    void Fail(const QString& text);

    AudioFileWriter _writer;
    QString _path;
    uint32_t _iFallbackRate = 0;
    FailureHandler _onFailure;
    // The worker's while it runs, the owner's otherwise.
    QString _error;
    bool _bStopped = false;
    std::vector<float> _vFloats; // a 16-bit block as floats
};
