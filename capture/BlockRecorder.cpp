/*
 * Writes captured blocks to an audio file that the first block, not Prepare, creates. TakeBlock
 * opens the writer, holds later blocks to the same rate and channel count and writes them as
 * floats. An error there goes through Fail, which sets _bStopped so that blocks are dropped until
 * the next Prepare. Close ends the recording and tells whether it succeeded.
 */
#include "capture/BlockRecorder.h"

#include "capture/SampleBlock.h"

void BlockRecorder::Prepare(const QString& path, uint32_t fallbackRate) {
    _path = path;
    _iFallbackRate = fallbackRate;
    _error.clear();
    _bStopped = false;
}

void BlockRecorder::Fail(const QString& text) {
    _bStopped = true;
    _error = text;
    if (_writer.IsOpen())
        _writer.Close(); // keeps what reached the file; the reason is text already
    if (_onFailure)
        _onFailure(text);
}

void BlockRecorder::TakeBlock(const SampleBlock& block) {
    if (_bStopped || _path.isEmpty())
        return;
    // The resolved rate is used for opening and for comparing, so blocks without a rate match a
    // file opened at the fallback rate.
    const uint32_t rate = block._iSampleRate != 0 ? block._iSampleRate : _iFallbackRate;
    if (!_writer.IsOpen()) {
        const AudioSampleFormat stored = block._format == SampleFormat::Float32
                                             ? AudioSampleFormat::Float32
                                             : AudioSampleFormat::Int24;
        if (!_writer.Open(_path.toStdString(), static_cast<int>(rate), block._nChannels, stored)) {
            Fail(QString::fromStdString(_writer.Error()));
            return;
        }
    } else if (block._nChannels != _writer.Channels() ||
               rate != static_cast<uint32_t>(_writer.SampleRate())) {
        // An audio file has a single rate and channel count, so blocks of another shape cannot
        // follow in it.
        Fail(QStringLiteral("\"%1\": the recording stopped: the source changed to %2 channels at "
                            "%3 Hz")
                 .arg(_path)
                 .arg(block._nChannels)
                 .arg(rate));
        return;
    }
    const int32_t frames = block.FrameCount();
    const float* pFrames = nullptr;
    if (block._format == SampleFormat::Float32) {
        pFrames = block.Floats();
    } else {
        const int16_t* pSamples = block.Samples();
        // The buffer is kept between blocks, so it allocates only when a block is larger than
        // those before; a sample of 16384 becomes 0.5.
        _vFloats.resize(static_cast<size_t>(frames) * static_cast<size_t>(block._nChannels));
        // 16-bit k is k / 32768, the scale the file readers read it back with.
        for (size_t i = 0; i < _vFloats.size(); ++i)
            _vFloats[i] = static_cast<float>(pSamples[i]) * (1.0f / 32768.0f);
        pFrames = _vFloats.data();
    }
    if (!_writer.Write(pFrames, frames))
        Fail(QString::fromStdString(_writer.Error()));
}

bool BlockRecorder::Close() {
    // Fail has already closed the writer and set the reason, which must not be overwritten here.
    if (_bStopped)
        return false;
    if (!_writer.IsOpen()) {
        _error = QStringLiteral("\"%1\": no sound arrived; nothing was recorded").arg(_path);
        return false;
    }
    if (!_writer.Close()) {
        _error = QString::fromStdString(_writer.Error());
        return false;
    }
    return true;
}
