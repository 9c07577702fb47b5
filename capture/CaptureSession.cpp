#include "capture/CaptureSession.h"

CaptureSession::CaptureSession(WaveInApi& waveIn) : _source(waveIn, _queue) {}

CaptureSession::~CaptureSession() {
    Stop();
}

bool CaptureSession::CheckDevice(const QString& device, int sampleRate) {
    const uint32_t rate =
        sampleRate > 0 ? static_cast<uint32_t>(sampleRate) : QorSoundCard::kDefaultSampleRate;
    _source.SetSampleRate(rate);
    return _source.CheckDevice(device, rate);
}

bool CaptureSession::Start() {
    if (_source.IsRecording())
        return true;
    _analyser.Init(_source.SampleRate());
    if (!_source.StartReading())
        return false;
    _worker.Start();
    return true;
}

void CaptureSession::Stop() {
    if (_source.IsRecording())
        _source.StopRecording();
    _worker.Join();
}

bool CaptureSession::IsRecording() const {
    return _source.IsRecording();
}

uint32_t CaptureSession::SampleRate() const {
    return _source.SampleRate();
}

void CaptureSession::SetOptions(const AnalysisOptions& options) {
    _options = options.Clamped();
    _mailbox.Publish(_options);
}
