#include "capture/InputTap.h"

#include "capture/BlockRecorder.h"
#include "capture/SampleBlock.h"
#include "platform/audiofile/ReplayBuffer.h"

InputTap::InputTap(ReplayBuffer* replay) : _pReplay(replay) {}

InputTap::~InputTap() = default;

bool InputTap::StartRecording(std::unique_ptr<BlockRecorder> recorder) {
    const std::lock_guard<std::mutex> lock(_csRecorder);
    if (_pRecorder)
        return false;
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

void InputTap::TakeBlock(const SampleBlock& block) {
    const bool floats = block._format == SampleFormat::Float32;
    _bFloat.store(floats, std::memory_order_relaxed);
    if (_pReplay != nullptr && block._nChannels == _pReplay->Channels()) {
        if (floats)
            _pReplay->Push(block.Floats(), size_t(block.FrameCount()));
        else
            _pReplay->Push(block.Samples(), size_t(block.FrameCount()));
    }
    const std::lock_guard<std::mutex> lock(_csRecorder);
    if (!_pRecorder)
        return;
    _pRecorder->TakeBlock(block);
    _nRecorded.store(_pRecorder->FramesWritten(), std::memory_order_relaxed);
    _iRecordedRate.store(_pRecorder->SampleRate(), std::memory_order_relaxed);
}
