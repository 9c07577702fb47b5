/*
 * Runs capture through _pSource, which points at either the built-in device or the source handed
 * to Open, with the analysis worker beside it. Handlers and frame rate are also kept here, so that
 * Open can pass them to a new source. Start readies the analyser, then starts source and worker;
 * Stop ends them in that same order.
 */
#include "capture/CaptureSession.h"

CaptureSession::CaptureSession(WaveInApi& waveIn) : _device(waveIn) {}

CaptureSession::~CaptureSession() {
    Stop();
}

bool CaptureSession::CheckDevice(const QString& device, int sampleRate) {
    // _pSource moves to the device before the opened source is destroyed, so it never points at a
    // dead object.
    if (_pSource != &_device) {
        _pSource = &_device;
        _pOpened.reset();
    }
    const uint32_t rate =
        sampleRate > 0 ? static_cast<uint32_t>(sampleRate) : QorSoundCard::kDefaultSampleRate;
    _device.SetSampleRate(rate);
    return _device.CheckDevice(device, rate);
}

void CaptureSession::Open(std::unique_ptr<SampleSource> source) {
    // The old source must stop while _pSource still points at it: the move below destroys a source
    // opened earlier.
    Stop();
    _pOpened = std::move(source);
    _pSource = _pOpened.get();
    _pSource->SetErrorReporter(_reportError);
    _pSource->SetEventHandler(_onEvent);
    _pSource->SetFramesPerSecond(_nFramesPerSecond);
}

bool CaptureSession::Start() {
    if (_pSource->IsRunning())
        return true;
    // Done before the source and the worker start, while no worker thread uses the analyser.
    _analyser.Init(_pSource->Format()._iSampleRate);
    if (!_pSource->Start(_queue))
        return false;
    std::vector<std::string> names;
    for (const QString& name : _pSource->Format()._vChannelNames)
        names.push_back(name.toStdString());
    _worker.Start(std::move(names));
    return true;
}

void CaptureSession::Stop() {
    _pSource->Stop();
    _worker.Join();
}

bool CaptureSession::IsRecording() const {
    return _pSource->IsRunning();
}

void CaptureSession::SetOptions(const AnalysisOptions& options) {
    _options = options.Clamped();
    _mailbox.Publish(_options);
}

void CaptureSession::SetFramesPerSecond(int framesPerSecond) {
    _nFramesPerSecond = framesPerSecond;
    _pSource->SetFramesPerSecond(framesPerSecond);
}

void CaptureSession::SetErrorReporter(ErrorReporter report) {
    _reportError = std::move(report);
    _device.SetErrorReporter(_reportError);
    if (_pOpened)
        _pOpened->SetErrorReporter(_reportError);
}

void CaptureSession::SetDeviceEventHandler(DeviceEventHandler handler) {
    _onEvent = std::move(handler);
    _device.SetEventHandler(_onEvent);
    if (_pOpened)
        _pOpened->SetEventHandler(_onEvent);
}

void CaptureSession::SetChannel(ChannelChoice choice) {
    _channel = choice.Clamped();
    _worker.SetChannel(_channel);
}

std::vector<const SpectrumAnalyser*> CaptureSession::Analyses() const {
    if (_channel._kind == ChannelChoice::Kind::All) {
        std::vector<const SpectrumAnalyser*> channels = _worker.ChannelAnalysers();
        const auto n = static_cast<size_t>(_pSource->Format()._nChannels);
        // The worker may hold more analysers than the source has channels: 4 held for a 2-channel
        // source give the first 2. A one-channel source, or fewer analysers than channels, falls
        // back to the single analysis.
        if (n > 1 && channels.size() >= n) {
            channels.resize(n);
            return channels;
        }
    }
    return {&_analyser};
}
