#include "platform/audio/WaveInQt.h"

#include "platform/core/DebugTrace.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace WaveInResult;
using namespace WaveIn;

namespace {

bool HaveApplication() {
    return QCoreApplication::instance() != nullptr;
}

// The layer records 16-bit PCM only, and the format must be consistent in itself.
bool IsRecordableFormat(const WaveFormat& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 16 && f.nChannels >= 1 &&
           f.nSamplesPerSec >= 1 && f.nBlockAlign == f.nChannels * 2u &&
           f.nAvgBytesPerSec == uint64_t{f.nBlockAlign} * f.nSamplesPerSec;
}

QAudioFormat ToQt(const WaveFormat& f) {
    QAudioFormat q;
    q.setSampleRate(static_cast<int>(f.nSamplesPerSec));
    q.setChannelCount(f.nChannels);
    q.setSampleFormat(QAudioFormat::Int16);
    return q;
}

// False only when the PulseAudio socket this process would use is known and nobody listens on
// it. Any other setup (a remote server, no runtime folder) is taken as reachable.
bool ServerReachable() {
    QByteArray path;
    const QByteArray server = qgetenv("PULSE_SERVER");
    if (!server.isEmpty()) {
        if (!server.startsWith("unix:"))
            return true;
        path = server.mid(5);
    } else if (const QByteArray runtime = qgetenv("PULSE_RUNTIME_PATH"); !runtime.isEmpty()) {
        path = runtime + "/native";
    } else if (const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR"); !xdg.isEmpty()) {
        path = xdg + "/pulse/native";
    } else {
        return true;
    }
    sockaddr_un address{};
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return true;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    const bool reachable =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reachable;
}

} // namespace

QList<QAudioDevice> WaveInQt::Inputs() {
    if (!HaveApplication() || !ServerReachable())
        return {};
    return QMediaDevices::audioInputs();
}

// The device thread's end of the requests from the UI thread.
class WaveInQtContext : public QObject {
    Q_OBJECT
public:
    explicit WaveInQtContext(WaveInQt::Device* pDevice) : _pDevice(pDevice) {}
public slots:
    void RunRequest();

private:
    WaveInQt::Device* const _pDevice;
};

// One open device: the QAudioSource lives on _thread and is touched only there; _pContext (also
// on _thread) is where the UI thread sends its blocking requests.
class WaveInQt::Device {
public:
    Device(WaveInProc callback, uintptr_t instance) : _callback(callback), _instance(instance) {
        _thread.setObjectName(QStringLiteral("orvane-wavein"));
        _pContext = new WaveInQtContext(this);
        _pContext->moveToThread(&_thread);
        _thread.start();
    }

    ~Device() {
        _thread.quit();
        _thread.wait();
        delete _pContext; // its thread has ended: no event for it can be pending any more
    }

    HWaveIn Handle() { return reinterpret_cast<HWaveIn>(this); }

    // Creates and starts the source on the device thread; false when Qt refused it.
    bool OpenStream(const QAudioDevice& device, const QAudioFormat& format) {
        bool ok = false;
        OnThread([&] {
            _pSource = std::make_unique<QAudioSource>(device, format);
            _pIo = _pSource->start();
            if (!_pIo || _pSource->error() != QAudio::NoError) {
                DebugTrace(L"wavein: start failed: %d", static_cast<int>(_pSource->error()));
                _pIo = nullptr;
                _pSource.reset();
                return;
            }
            QObject::connect(_pIo, &QIODevice::readyRead, _pContext, [this] { OnReadyRead(); });
            QObject::connect(_pSource.get(), &QAudioSource::stateChanged, _pContext,
                             [this](QAudio::State state) {
                                 if (_pSource && _pSource->error() != QAudio::NoError)
                                     DebugTrace(L"wavein: state %d error %d",
                                                static_cast<int>(state),
                                                static_cast<int>(_pSource->error()));
                             });
            Notify(WIM_OPEN, 0);
            ok = true;
        });
        return ok;
    }

    void CloseStream() {
        OnThread([&] {
            if (_pSource) {
                _pSource->stop();
                _pSource.reset();
                _pIo = nullptr;
            }
            Notify(WIM_CLOSE, 0);
        });
    }

    uint32_t Prepare(WaveHdr* pHdr) {
        std::lock_guard lock(_csBuffers);
        if (pHdr->dwFlags & WHDR_INQUEUE)
            return WAVERR_STILLPLAYING;
        pHdr->dwFlags |= WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }

    uint32_t Unprepare(WaveHdr* pHdr) {
        std::lock_guard lock(_csBuffers);
        if (pHdr->dwFlags & WHDR_INQUEUE)
            return WAVERR_STILLPLAYING;
        pHdr->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }

    uint32_t Add(WaveHdr* pHdr) {
        std::lock_guard lock(_csBuffers);
        if (!(pHdr->dwFlags & WHDR_PREPARED))
            return WAVERR_UNPREPARED;
        if (pHdr->dwFlags & WHDR_INQUEUE)
            return WAVERR_STILLPLAYING;
        if (!pHdr->lpData || pHdr->dwBufferLength == 0)
            return MMSYSERR_INVALPARAM;
        pHdr->dwBytesRecorded = 0;
        pHdr->dwFlags = (pHdr->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        _queue.push_back(pHdr);
        return MMSYSERR_NOERROR;
    }

    void SetStarted() {
        std::lock_guard lock(_csBuffers);
        _bStarted = true;
    }

    // Stops filling; a partly filled current buffer comes back, empty ones stay.
    void StopAndReturnCurrent() {
        OnThread([this] {
            std::vector<WaveHdr*> done;
            {
                std::lock_guard lock(_csBuffers);
                _bStarted = false;
                if (!_queue.empty() && _queue.front()->dwBytesRecorded > 0) {
                    done.push_back(Complete());
                }
            }
            Report(done);
        });
    }

    void ResetAndReturnAll() {
        OnThread([this] {
            std::vector<WaveHdr*> done;
            {
                std::lock_guard lock(_csBuffers);
                _bStarted = false;
                while (!_queue.empty())
                    done.push_back(Complete());
            }
            Report(done);
        });
    }

    bool HoldsBuffers() {
        std::lock_guard lock(_csBuffers);
        return !_queue.empty();
    }

    // Device thread: runs the request the UI thread posted and tells it that it is done.
    void RunRequest() {
        std::function<void()> request;
        {
            std::lock_guard lock(_csRequest);
            request.swap(_request);
        }
        if (request)
            request();
        // Notified under the lock: the moment the waiter sees the flag it may delete this device,
        // condition variable included.
        std::lock_guard lock(_csRequest);
        _bRequestDone = true;
        _cvRequest.notify_all();
    }

private:
    // Runs f on the device thread and waits for it (directly when already there). The request
    // travels through our own lock rather than inside Qt's event, so that everything f touches
    // is ordered by a lock that thread checkers see.
    template <typename F> void OnThread(F&& f) {
        if (QThread::currentThread() == &_thread) {
            f();
            return;
        }
        std::unique_lock lock(_csRequest);
        _request = std::function<void()>(std::forward<F>(f));
        _bRequestDone = false;
        lock.unlock();
        QMetaObject::invokeMethod(_pContext, "RunRequest", Qt::QueuedConnection);
        lock.lock();
        _cvRequest.wait(lock, [this] { return _bRequestDone; });
    }

    // Takes the front buffer out of the queue and marks it done. Caller holds _csBuffers.
    WaveHdr* Complete() {
        WaveHdr* pHdr = _queue.front();
        _queue.pop_front();
        pHdr->dwFlags = (pHdr->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        return pHdr;
    }

    // Reports buffers in order, without holding _csBuffers: the callback adds buffers.
    void Report(const std::vector<WaveHdr*>& done) {
        for (WaveHdr* pHdr : done)
            Notify(WIM_DATA, reinterpret_cast<uintptr_t>(pHdr));
    }

    void Notify(uint32_t msg, uintptr_t param1) {
        if (_callback)
            _callback(Handle(), msg, _instance, param1, 0);
    }

    // Device thread: copies what arrived into the queued buffers, front first, and reports each
    // one that became full. Reporting lets the callback add the next buffer before the rest of
    // the data is placed, so nothing is lost while a buffer is queued behind the full one.
    void OnReadyRead() {
        if (!_pIo)
            return;
        const QByteArray data = _pIo->readAll();
        const char* p = data.constData();
        qsizetype left = data.size();
        while (left > 0) {
            std::vector<WaveHdr*> done;
            {
                std::lock_guard lock(_csBuffers);
                if (!_bStarted)
                    return; // not started (or stopped): what arrives is not recorded
                while (left > 0 && !_queue.empty()) {
                    WaveHdr* pHdr = _queue.front();
                    const qsizetype room = pHdr->dwBufferLength - pHdr->dwBytesRecorded;
                    const qsizetype n = std::min(room, left);
                    std::memcpy(pHdr->lpData + pHdr->dwBytesRecorded, p, static_cast<size_t>(n));
                    pHdr->dwBytesRecorded += static_cast<uint32_t>(n);
                    p += n;
                    left -= n;
                    if (pHdr->dwBytesRecorded == pHdr->dwBufferLength)
                        done.push_back(Complete());
                }
            }
            if (done.empty())
                return; // no buffer to record into: the rest is lost, as on an overrun
            Report(done);
        }
    }

    const WaveInProc _callback;
    const uintptr_t _instance;
    QThread _thread;
    QObject* _pContext = nullptr; // lives on _thread; owned

    std::mutex _csRequest;              // guards _request and _bRequestDone
    std::condition_variable _cvRequest; // signalled when a request has run
    std::function<void()> _request;     // posted by the UI thread, run on _thread
    bool _bRequestDone = true;
    std::unique_ptr<QAudioSource> _pSource; // device thread only
    QIODevice* _pIo = nullptr;              // owned by _pSource; device thread only

    std::mutex _csBuffers;       // guards _queue, _bStarted and the fields of queued headers
    std::deque<WaveHdr*> _queue; // buffers held by the device, oldest (being filled) first
    bool _bStarted = false;
};

void WaveInQtContext::RunRequest() {
    _pDevice->RunRequest();
}

WaveInQt::~WaveInQt() {
    std::set<Device*> devices;
    {
        std::lock_guard lock(_csDevices);
        devices.swap(_devices);
    }
    for (Device* pDevice : devices) {
        pDevice->ResetAndReturnAll();
        pDevice->CloseStream();
        delete pDevice;
    }
}

WaveInQt::Device* WaveInQt::Find(HWaveIn hWaveIn) {
    std::lock_guard lock(_csDevices);
    auto it = _devices.find(reinterpret_cast<Device*>(hWaveIn));
    return it == _devices.end() ? nullptr : *it;
}

uint32_t WaveInQt::GetNumDevs() {
    return static_cast<uint32_t>(Inputs().size());
}

uint32_t WaveInQt::GetDevCaps(uint32_t uDeviceID, QString* pProductName) {
    if (!HaveApplication())
        return MMSYSERR_NODRIVER;
    const QList<QAudioDevice> inputs = Inputs();
    if (uDeviceID >= static_cast<uint32_t>(inputs.size()))
        return MMSYSERR_BADDEVICEID;
    if (pProductName)
        *pProductName = inputs[uDeviceID].description().left(kMaxProductName);
    return MMSYSERR_NOERROR;
}

uint32_t WaveInQt::Open(HWaveIn* phWaveIn, uint32_t uDeviceID, const WaveFormat* pFormat,
                        WaveInProc dwCallback, uintptr_t dwInstance, uint32_t fdwOpen) {
    if (!phWaveIn || !pFormat)
        return MMSYSERR_INVALPARAM;
    *phWaveIn = 0;
    const uint32_t callbackType = fdwOpen & CALLBACK_TYPEMASK;
    if (fdwOpen & ~(CALLBACK_TYPEMASK | WAVE_FORMAT_QUERY | WAVE_FORMAT_DIRECT) ||
        (callbackType != CALLBACK_NULL && callbackType != CALLBACK_FUNCTION))
        return MMSYSERR_INVALFLAG;
    if (callbackType == CALLBACK_FUNCTION && !dwCallback)
        return MMSYSERR_INVALPARAM;
    if (!HaveApplication())
        return MMSYSERR_NODRIVER;
    const QList<QAudioDevice> inputs = Inputs();
    if (inputs.isEmpty())
        return MMSYSERR_NODRIVER;
    if (uDeviceID >= static_cast<uint32_t>(inputs.size()))
        return MMSYSERR_BADDEVICEID;
    const QAudioDevice device = inputs[uDeviceID];
    if (!IsRecordableFormat(*pFormat) || !device.isFormatSupported(ToQt(*pFormat)))
        return WAVERR_BADFORMAT;
    if (fdwOpen & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;

    auto pDevice = std::make_unique<Device>(
        callbackType == CALLBACK_FUNCTION ? dwCallback : nullptr, dwInstance);
    if (!pDevice->OpenStream(device, ToQt(*pFormat))) {
        // Vanished between the listing and the open, or the server refused the stream.
        return Inputs().contains(device) ? MMSYSERR_ALLOCATED : MMSYSERR_BADDEVICEID;
    }
    *phWaveIn = pDevice->Handle();
    std::lock_guard lock(_csDevices);
    _devices.insert(pDevice.release());
    return MMSYSERR_NOERROR;
}

uint32_t WaveInQt::PrepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    if (!pHdr || !pHdr->lpData)
        return MMSYSERR_INVALPARAM;
    return pDevice->Prepare(pHdr);
}

uint32_t WaveInQt::UnprepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    if (!pHdr)
        return MMSYSERR_INVALPARAM;
    return pDevice->Unprepare(pHdr);
}

uint32_t WaveInQt::AddBuffer(HWaveIn hWaveIn, WaveHdr* pHdr) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    if (!pHdr)
        return MMSYSERR_INVALPARAM;
    return pDevice->Add(pHdr);
}

uint32_t WaveInQt::Start(HWaveIn hWaveIn) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    pDevice->SetStarted();
    return MMSYSERR_NOERROR;
}

uint32_t WaveInQt::Stop(HWaveIn hWaveIn) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    pDevice->StopAndReturnCurrent();
    return MMSYSERR_NOERROR;
}

uint32_t WaveInQt::Reset(HWaveIn hWaveIn) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    pDevice->ResetAndReturnAll();
    return MMSYSERR_NOERROR;
}

uint32_t WaveInQt::Close(HWaveIn hWaveIn) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    if (pDevice->HoldsBuffers())
        return WAVERR_STILLPLAYING;
    pDevice->CloseStream();
    {
        std::lock_guard lock(_csDevices);
        _devices.erase(pDevice);
    }
    delete pDevice;
    return MMSYSERR_NOERROR;
}

#include "WaveInQt.moc"
