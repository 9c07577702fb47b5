/*
 * Offers each block first to the replay buffer and then, when one is set, to the recorder. The
 * recorder changes hands only under _csRecorder, while the counters and the float flag are relaxed
 * atomics that readers take without the lock. PrepareReplay has to set the channel count before
 * blocks arrive, since blocks with another count stay out of the replay.
 */
#include "capture/InputTap.h"

#include "capture/BlockRecorder.h"
#include "capture/SampleBlock.h"
#include "platform/audiofile/AudioFileWriter.h"

InputTap::InputTap() = default;

InputTap::~InputTap() = default;

bool InputTap::StartRecording(std::unique_ptr<BlockRecorder> recorder) {
    const std::lock_guard<std::mutex> lock(_csRecorder);
    if (_pRecorder)
        return false;
    // Cleared before the new recorder can take a block, because StopRecording leaves the previous
    // recording's totals standing.
    _nRecorded = 0;
    _iRecordedRate = 0;
    _pRecorder = std::move(recorder);
    return true;
}

std::unique_ptr<BlockRecorder> InputTap::StopRecording() {
    const std::lock_guard<std::mutex> lock(_csRecorder);
    return std::move(_pRecorder);
}

bool InputTap::IsRecording() const {
    const std::lock_guard<std::mutex> lock(_csRecorder);
    return _pRecorder != nullptr;
}

void InputTap::UpdateRecordingHeader() {
    const std::lock_guard<std::mutex> lock(_csRecorder);
    if (_pRecorder)
        _pRecorder->UpdateHeader();
}

void InputTap::PrepareReplay(int seconds, int rate, int channels) {
    if (_replay.SampleRate() != rate || _replay.Channels() != channels)
        _replay.Reset(seconds, rate, channels);
    else
        _replay.Resize(seconds);
}

QString InputTap::SaveReplay(const ReplayBuffer::Snapshot& kept, const QString& path) const {
    AudioFileWriter writer;
    const AudioSampleFormat format =
        SourceIsFloat() ? AudioSampleFormat::Float32 : AudioSampleFormat::Int24;
    // The chain stops at the first failure, so a file that did not open is neither written nor
    // closed here. Close is part of the test, so a failure while finishing the file is reported
    // too.
    if (!writer.Open(path.toStdString(), kept.iSampleRate, kept.nChannels, format) ||
        !kept.WriteTo(writer) || !writer.Close())
        return QString::fromStdString(writer.Error());
    return {};
}

void InputTap::TakeBlock(const SampleBlock& block) {
    const bool floats = block._format == SampleFormat::Float32;
    _bFloat.store(floats, std::memory_order_relaxed);
    if (block._nChannels == _replay.Channels()) {
        if (floats)
            _replay.Push(block.Floats(), size_t(block.FrameCount()));
        else
            _replay.Push(block.Samples(), size_t(block.FrameCount()));
    }
    // Taken only after the replay copy, so StartRecording and StopRecording wait for the
    // recorder's write but not for that copy.
    const std::lock_guard<std::mutex> lock(_csRecorder);
    if (!_pRecorder)
        return;
    _pRecorder->TakeBlock(block);
    _nRecorded.store(_pRecorder->FramesWritten(), std::memory_order_relaxed);
    _iRecordedRate.store(_pRecorder->SampleRate(), std::memory_order_relaxed);
}
