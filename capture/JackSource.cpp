/*
 * Turns the separate channel buffers of a JACK client into interleaved float blocks on a queue.
 * Start stores the rate and the queue, then opens the client, which calls OnBlock and OnEvent on
 * its receiving thread; Stop closes the client first and only then drops the queue pointer. Format
 * answers from what Start opened while running and asks the server otherwise, which is how Start
 * learns the rate.
 */
#include "capture/JackSource.h"

#include "capture/DeviceDiscovery.h"
#include "capture/SampleBlockQueue.h"
#include "capture/WinException.h"
#include "platform/core/DebugTrace.h"

#include <algorithm>
#include <chrono>

namespace {

// JACK names no position for a port: channel k is "k" in the user's words.
SourceFormat FormatOf(uint32_t rate, int channels, int channelsLeftOut) {
    SourceFormat format;
    format._iSampleRate = rate;
    // A client without outputs comes in with 0 channels and still gets one, so the format has at
    // least one channel and one name.
    format._nChannels = std::clamp(channels, 1, SourceFormat::kMaxChannels);
    for (int c = 1; c <= format._nChannels; ++c)
        format._vChannelNames.append(SourceFormat::ChannelName(c, QString()));
    format._sampleFormat = SampleFormat::Float32;
    format._bRealTime = true;
    if (channelsLeftOut > 0)
        format._strNote = QStringLiteral("The source has %1 channels; the first %2 are recorded.")
                              .arg(format._nChannels + channelsLeftOut)
                              .arg(format._nChannels);
    return format;
}

} // namespace

JackSource::JackSource(QString client, std::string server)
    : _strClient(std::move(client)), _jack(std::move(server)) {}

JackSource::~JackSource() {
    // The client is closed before any member is destroyed: _jack is declared before the handlers
    // and would outlive them, while its thread could still call them.
    Stop();
}

bool JackSource::Start(SampleBlockQueue& queue) {
    if (IsRunning())
        return true;
    // After the server went away the client is still open (and silent): leave it, then connect
    // again to whatever server runs now.
    _jack.Close();
    // The blocks carry the rate from the first on, so it is asked before the ports connect: the
    // server keeps its rate while it runs.
    _iRate = Format()._iSampleRate;
    _pQueue = &queue;
    const JackClient::OpenResult opened = _jack.Open(
        _strClient.toStdString(),
        [this](const float* const* channels, int nChannels, int frames, int64_t captureNs) {
            OnBlock(channels, nChannels, frames, captureNs);
        },
        [this](const JackClient::Event& event) { OnEvent(event); });
    if (!opened.ok()) {
        _pQueue = nullptr;
        const QString text = QString::fromStdString(opened.error);
        DebugTrace(L"JACK: %ls", text.toStdWString().c_str());
        if (_reportError)
            _reportError(text);
        return false;
    }
    // Blocks may already be arriving here. OnBlock uses _iRate and its own arguments, not _format,
    // so this assignment does not race with it.
    _format = FormatOf(opened.rate, opened.channels, opened.channelsLeftOut);
    DebugTrace(L"JACK: recording \"%ls\" as %s at %u Hz, %u frames a period, %d channels",
               _strClient.toStdWString().c_str(), opened.name.c_str(), opened.rate, opened.period,
               opened.channels);
    return true;
}

void JackSource::Stop() {
    if (!_jack.Opened())
        return;
    _jack.Close(); // joins the receiving thread: nothing is pushed after this
    _pQueue = nullptr;
    // Read after Close, so no late block can add to it; swapping in 0 lets the next recording
    // count afresh.
    const uint64_t dropped = _nDroppedBlocks.exchange(0);
    if (dropped > 0)
        DebugTrace(L"JACK: %llu blocks lost for want of memory",
                   static_cast<unsigned long long>(dropped));
}

SourceFormat JackSource::Format() const {
    if (_jack.Opened())
        return _format;
    const JackClient::Listing listing = _jack.ListSources();
    const std::string client = _strClient.toStdString();
    for (const JackClient::Source& source : listing.sources) {
        if (source.client != client)
            continue;
        const int ports = static_cast<int>(source.ports.size());
        const int channels = std::min(ports, SourceFormat::kMaxChannels);
        return FormatOf(listing.rate, channels, ports - channels);
    }
    return FormatOf(listing.rate, 1, 0);
}

QString JackSource::Name() {
    return DeviceDiscovery::JackDeviceName(_strClient);
}

void JackSource::OnBlock(const float* const* channels, int nChannels, int frames,
                         int64_t captureNs) {
    // frames counts per channel: 256 frames of 2 channels take 256 * 2 * 4 = 2048 bytes.
    const int32_t bytes = frames * nChannels * static_cast<int32_t>(sizeof(float));
    SampleBlock* pBlock = nullptr;
    // A failed allocation costs this one block, which is counted and traced at Stop, instead of
    // letting the exception leave the receiving thread's callback.
    try {
        pBlock = SampleBlock::Allocate(bytes);
    } catch (const WinException&) {
        _nDroppedBlocks.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    auto* out = reinterpret_cast<float*>(pBlock->_pData);
    // Sample i of channel c lands at i * nChannels + c: with 2 channels, sample 3 of channel 1
    // goes to out[7].
    for (int c = 0; c < nChannels; ++c) {
        const float* in = channels[c];
        for (int i = 0; i < frames; ++i)
            out[i * nChannels + c] = in[i];
    }
    pBlock->_iLength = bytes;
    pBlock->_nChannels = nChannels;
    pBlock->_format = SampleFormat::Float32;
    pBlock->_iSampleRate = _iRate;
    pBlock->_stCaptured =
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(captureNs));
    // Pushed last, with every field set, because the queue's reader runs on another thread and may
    // take the block at once.
    _pQueue->Push(pBlock);
}

void JackSource::OnEvent(const JackClient::Event& event) {
    switch (event.kind) {
    case JackClient::EventKind::ServerGone:
        DebugTrace(L"JACK: %s", event.text.c_str());
        if (_onEvent)
            _onEvent(Event::ServerGone);
        break;
    case JackClient::EventKind::SourceGone:
        DebugTrace(L"JACK: %s", event.text.c_str());
        if (_onEvent)
            _onEvent(Event::SourceGone);
        break;
    // The handler is not called: OnBlock gets a frame count with each call and sizes its block
    // from that, so a new period needs no change here.
    case JackClient::EventKind::PeriodChanged:
        DebugTrace(L"JACK: the period is now %u frames", event.value);
        break;
    case JackClient::EventKind::Dropped:
        DebugTrace(L"JACK: %u frames lost, the receiver fell behind", event.value);
        break;
    }
}
