/*
 * Runs a three-buffer capture ring on a waveform-audio input device. CheckDevice settles the
 * device number and the format, which Start then uses to open the device, queue two buffers and
 * begin. From there each completion arrives through WaveInCallback and goes to ProcessData, which
 * copies the full buffer into a block for the queue and gives the device the spare buffer. Stop
 * undoes this in a fixed order: stop, reset, unprepare, close. The recording flag ties these
 * together, since Start, Stop and SetFramesPerSecond all decide by it what to do.
 */
#include "capture/QorSoundCard.h"

#include "capture/DeviceDiscovery.h"
#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "capture/WinException.h"
#include "platform/core/DebugTrace.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

using namespace WaveInResult;

namespace {

constexpr int kStopAttempts = 20;
constexpr int kCloseAttempts = 10;
constexpr int kRetrySleepMs = 5;
constexpr int32_t kBlockExtra = 10; // Allocate is asked for the payload plus this

QString OpenErrorText(uint32_t result) {
    switch (result) {
    case MMSYSERR_BADDEVICEID:
        return QStringLiteral("Bad SoundCard Device");
    case MMSYSERR_ALLOCATED:
        return QStringLiteral("Your SoundCard is Already in use By Another Program !");
    case MMSYSERR_NODRIVER:
        return QStringLiteral("No SoundCard driver!");
    case MMSYSERR_NOMEM:
        return QStringLiteral("Not enough memory for SoundCard");
    case WAVERR_BADFORMAT:
        return QStringLiteral("Your SoundCard Driver cannot Support the Wave Format");
    default:
        return QStringLiteral("An Error occured !");
    }
}

} // namespace

QorSoundCard::QorSoundCard(WaveInApi& waveIn) : QorSoundCard(waveIn, 2) {}

QorSoundCard::QorSoundCard(WaveInApi& waveIn, int nChannels)
    : _waveIn(waveIn), _nWantedChannels(nChannels), _pfnAllocate(&SampleBlock::Allocate),
      _sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {
    // kDeviceChannels is 0, a marker rather than a count, so the format starts with one channel
    // until CheckDevice has asked the device.
    SetFormat(nChannels == kDeviceChannels ? 1 : nChannels, kDefaultSampleRate);
    std::fill(std::begin(_hdr), std::end(_hdr), WaveHdr{});
    std::memset(_buffer, 0, sizeof _buffer);
}

void QorSoundCard::SetFormat(int nChannels, uint32_t rate) {
    _iSampleRate = rate;
    _wfx.wFormatTag = WaveIn::WAVE_FORMAT_PCM;
    _wfx.nChannels = static_cast<uint16_t>(nChannels);
    _wfx.nSamplesPerSec = rate;
    // Two bytes for each 16-bit sample of a frame: two channels give 4 bytes a frame, and at 11025
    // Hz 44100 bytes a second.
    _wfx.nBlockAlign = static_cast<uint16_t>(2 * nChannels);
    _wfx.nAvgBytesPerSec = _wfx.nBlockAlign * rate;
    _wfx.wBitsPerSample = 16;
    _wfx.cbSize = 0;
}

SourceFormat QorSoundCard::Format() const {
    SourceFormat format;
    format._iSampleRate = _iSampleRate;
    format._nChannels = _wfx.nChannels;
    // The position list can be shorter than the channel count, and is empty when a fixed count is
    // recorded; such channels are named with an empty position.
    for (int c = 0; c < format._nChannels; ++c)
        format._vChannelNames.push_back(
            SourceFormat::ChannelName(c + 1, c < _vPositions.size() ? _vPositions[c] : QString()));
    format._sampleFormat = SampleFormat::Int16;
    format._bRealTime = true;
    format._strNote = _strNote;
    return format;
}

QorSoundCard::~QorSoundCard() {
    if (_bRecording.load())
        Stop();
}

bool QorSoundCard::CheckDevice(const QString& saved, uint32_t sampleRate) {
    if (saved == QLatin1String(Settings::kSoundCardDefaultForCheck))
        return false;
    _strDevice = saved;
    const std::optional<uint32_t> found = DeviceDiscovery::FindDevice(saved, _waveIn);
    if (!found && _waveIn.GetNumDevs() > 0) {
        // The saved device is gone while others are there: none of them records in its place.
        _DeviceId = kNoDevice;
        Report(QStringLiteral("The recording device \"%1\" is not available.").arg(saved));
        return false;
    }
    // With no input devices at all, number 0 is tried, so that the test open below supplies the
    // error to report.
    _DeviceId = found.value_or(0);

    int nChannels = _nWantedChannels;
    _strNote.clear();
    _vPositions.clear();
    if (_nWantedChannels == kDeviceChannels) {
        if (_waveIn.GetDevChannels(_DeviceId, &_vPositions) != MMSYSERR_NOERROR)
            _vPositions.clear();
        // A failed query leaves the list empty, which the clamp turns into one channel. A list
        // longer than kMaxChannels is cut to that many, which also keeps a frame within the room
        // of _buffer.
        nChannels =
            std::clamp<int>(static_cast<int>(_vPositions.size()), 1, SourceFormat::kMaxChannels);
        if (_vPositions.size() > SourceFormat::kMaxChannels)
            _strNote = QStringLiteral("\"%1\" has %2 channels; the first %3 are recorded.")
                           .arg(saved)
                           .arg(_vPositions.size())
                           .arg(SourceFormat::kMaxChannels);
    }
    SetFormat(nChannels, sampleRate);

    // This open has no callback and queues no buffers; it only asks whether the device accepts the
    // format. The handle is closed at once, and Start opens its own.
    const uint32_t result =
        _waveIn.Open(&_hWaveIn, _DeviceId, &_wfx, nullptr, 0, WaveIn::CALLBACK_NULL);
    if (result == MMSYSERR_NOERROR) {
        _waveIn.Close(_hWaveIn);
        return true;
    }
    Report(OpenErrorText(result));
    return false;
}

void QorSoundCard::Report(const QString& text) {
    DebugTrace(L"%ls", text.toStdWString().c_str());
    if (_reportError)
        _reportError(text);
}

bool QorSoundCard::Start(SampleBlockQueue& queue) {
    if (_bRecording.load())
        return true;
    _pQueue = &queue;
    // Set before the open because SetFramesPerSecond and Stop, both called further down, do
    // nothing while the flag is false.
    _bRecording.store(true);
    _iNextBuffer = 0;
    std::fill(std::begin(_hdr), std::end(_hdr), WaveHdr{});
    std::memset(_buffer, 0, sizeof _buffer);

    const uint32_t result = _waveIn.Open(&_hWaveIn, _DeviceId, &_wfx, &QorSoundCard::WaveInCallback,
                                         reinterpret_cast<uintptr_t>(this),
                                         WaveIn::CALLBACK_FUNCTION | WaveIn::WAVE_FORMAT_DIRECT);
    if (result != MMSYSERR_NOERROR) {
        _waveIn.Reset(_hWaveIn);
        _waveIn.Close(_hWaveIn);
        _bRecording.store(false);
        DebugTrace(L"Error open Wavein device");
        ReportStartFailure(result);
        return false;
    }
    // A rate set before recording was only stored; now that there is an open handle, it is passed
    // on to the device.
    SetFramesPerSecond(_nFramesPerSecond);
    GiveBuffer(0);
    GiveBuffer(1);
    // Set before the device starts, because the first completion can arrive on the other thread
    // right after that and must hand back buffer 2.
    _iNextBuffer = 2;
    const uint32_t started = _waveIn.Start(_hWaveIn);
    if (started != MMSYSERR_NOERROR) {
        DebugTrace(L"SOUND:ERROR Waveinstart=%d", static_cast<int>(started));
        // Stop comes before the report, so the device is already closed and the recording state
        // ended when the error reporter runs.
        Stop();
        ReportStartFailure(started);
        return false;
    }
    return true;
}

void QorSoundCard::SetFramesPerSecond(int framesPerSecond) {
    _nFramesPerSecond = framesPerSecond;
    if (_bRecording.load() && _hWaveIn != 0 && _wfx.nBlockAlign > 0)
        _waveIn.SetDeliveryBuffers(
            _hWaveIn, DeliveryBuffers(_iSampleRate, kFramesPerBuffer, framesPerSecond));
}

uint32_t QorSoundCard::DeliveryBuffers(uint32_t sampleRate, uint32_t framesPerBuffer,
                                       int framesPerSecond) {
    if (framesPerSecond <= 0 || framesPerBuffer == 0)
        return 1;
    // The product is formed in 64 bits so that it cannot wrap. At 44100 Hz with 1024 frames and 10
    // a second, 44100 / 10240 gives 4 buffers; at 11025 Hz and 30 a second the division gives 0,
    // which is raised to 1.
    const uint64_t perFrame = uint64_t(framesPerSecond) * framesPerBuffer;
    return static_cast<uint32_t>(std::max<uint64_t>(1, sampleRate / perFrame));
}

void QorSoundCard::ReportStartFailure(uint32_t result) {
    // The device as the user chose it; without a saved choice, as the layer names it.
    QString device = _strDevice;
    if (device.isEmpty() && _waveIn.GetDevCaps(_DeviceId, &device) != MMSYSERR_NOERROR)
        device.clear();
    if (device.isEmpty())
        device = QStringLiteral("device %1").arg(_DeviceId);
    Report(QStringLiteral("Recording could not start on \"%1\": %2")
               .arg(device, OpenErrorText(result)));
}

void QorSoundCard::Stop() {
    if (!_bRecording.load())
        return;
    for (int attempt = 0; attempt < kStopAttempts; ++attempt) {
        if (_waveIn.Stop(_hWaveIn) == MMSYSERR_NOERROR)
            break;
        _sleep(kRetrySleepMs);
    }
    // Buffers still held come back through ProcessData before this returns.
    _waveIn.Reset(_hWaveIn);
    // Headers are unprepared only after the reset, since a buffer still queued in the device
    // cannot be unprepared.
    for (WaveHdr& hdr : _hdr)
        _waveIn.UnprepareHeader(_hWaveIn, &hdr);
    for (int attempt = 0; attempt < kCloseAttempts; ++attempt) {
        if (_waveIn.Close(_hWaveIn) == MMSYSERR_NOERROR)
            break;
        // Closing fails while buffers are still queued, so each failed attempt resets again before
        // it waits.
        _waveIn.Reset(_hWaveIn);
        _sleep(kRetrySleepMs);
    }
    _bRecording.store(false);
}

void QorSoundCard::WaveInCallback(HWaveIn, uint32_t uMsg, uintptr_t dwInstance, uintptr_t dwParam1,
                                  uintptr_t) {
    auto* pCard = reinterpret_cast<QorSoundCard*>(dwInstance);
    if (uMsg == WaveIn::WIM_GONE || uMsg == WaveIn::WIM_MOVED) {
        // dwParam1 tells the server's loss from the source's only for WIM_GONE; for WIM_MOVED it
        // is not looked at.
        const Event event = uMsg == WaveIn::WIM_MOVED         ? Event::Moved
                            : dwParam1 == WaveIn::kServerGone ? Event::ServerGone
                                                              : Event::SourceGone;
        if (pCard->_onEvent)
            pCard->_onEvent(event);
        return;
    }
    if (uMsg != WaveIn::WIM_DATA)
        return;
    const auto* pHdr = reinterpret_cast<const WaveHdr*>(dwParam1);
    const auto i = static_cast<int>(pHdr->dwUser);
    // The index comes from dwUser, as GiveBuffer stored it, and selects a header and a buffer, so
    // a value outside the ring is dropped here.
    if (i < 0 || i >= kBuffers)
        return;
    // Nothing may leave through the device's thread; ProcessData already keeps the ring going
    // when a block cannot be allocated, this only guards the thread itself.
    try {
        pCard->ProcessData(i);
    } catch (const WinException& e) {
        DebugTrace(L"processdata: %s (%d)", e._pText, static_cast<int>(e._iCode));
    }
}

bool QorSoundCard::TakeBack(int i) {
    WaveHdr& hdr = _hdr[i];
    if (hdr.dwBytesRecorded > 0)
        _waveIn.UnprepareHeader(_hWaveIn, &hdr);
    // With two channels a full buffer is 1024 * 4 = 4096 bytes; 4095 yield no block. The reset in
    // Stop returns buffers part filled or empty, and because these are not handed back, the ring
    // runs dry instead of queuing again.
    if (hdr.dwBytesRecorded < BufferBytes()) {
        DebugTrace(L"processdata x=0");
        return false;
    }
    return true;
}

bool QorSoundCard::PushBlock(const void* pData, uint32_t n, int i) {
    try {
        SampleBlock* pBlock = _pfnAllocate(static_cast<int32_t>(n) + kBlockExtra);
        std::memcpy(pBlock->_pData, pData, n);
        pBlock->_iLength = static_cast<int32_t>(n);
        pBlock->_nChannels = _wfx.nChannels;
        pBlock->_format = SampleFormat::Int16;
        pBlock->_iSampleRate = _iSampleRate;
        // Without a capture time from the layer, the block keeps the _stCaptured it was allocated
        // with.
        if (_hdr[i].llCaptureNs > 0)
            pBlock->_stCaptured = std::chrono::steady_clock::time_point(
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::nanoseconds(_hdr[i].llCaptureNs)));
        _pQueue->Push(pBlock);
        return true;
    } catch (const WinException& e) {
        // Out of memory: this block is lost, but the buffer still goes back so that capture
        // continues with two buffers in the device.
        DebugTrace(L"processdata: %s (%d)", e._pText, static_cast<int>(e._iCode));
        return false;
    }
}

void QorSoundCard::GiveBuffer(int b) {
    WaveHdr& hdr = _hdr[b];
    hdr.lpData = _buffer[b];
    hdr.dwBufferLength = BufferBytes();
    // Flags left from the buffer's last round are cleared before the header is prepared again. The
    // length follows the current format and may be less than the room in _buffer.
    hdr.dwFlags = 0;
    hdr.dwLoops = 0;
    hdr.dwUser = static_cast<uintptr_t>(b);
    _waveIn.PrepareHeader(_hWaveIn, &hdr);
    _waveIn.AddBuffer(_hWaveIn, &hdr);
}

void QorSoundCard::HandBackNext() {
    GiveBuffer(_iNextBuffer);
    _iNextBuffer = (_iNextBuffer + 1) % kBuffers;
}

void QorSoundCard::ProcessData(int i) {
    if (!TakeBack(i))
        return;
    // The data is copied out now because buffer i becomes the spare and the next full completion
    // gives it to the device again. The result is not looked at: a dropped block must not keep the
    // spare from going back, or the device would be left with one buffer.
    PushBlock(_buffer[i], std::min(_hdr[i].dwBytesRecorded, BufferBytes()), i);
    HandBackNext();
}
