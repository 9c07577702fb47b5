/*
 * Imitates an input device by moving borrowed buffer headers through a queue and rewriting their
 * flags. Adding a prepared header marks it queued; delivering, stopping or resetting takes it out,
 * marks it done and hands it to the callback given at open. Methods that report a buffer change
 * the state under the mutex first, then release it before calling back, because the callback may
 * re-enter the object. Calls on the device interface are also logged, apart from the source name
 * query, so a test can check their order afterwards.
 */
#include "tests/support/WaveInFake.h"

#include <algorithm>
#include <cstring>

using namespace WaveInResult;
using namespace WaveIn;

// The number of names is the device count. With an empty list the count is 0, yet Open then
// accepts any id and GetDevChannels still answers for device 0.
void WaveInFake::SetProductNames(const QStringList& names) {
    std::lock_guard lock(_cs);
    _productNames = names;
}

// Replaces whatever is left of an earlier script instead of adding to it.
void WaveInFake::ScriptOpenResults(std::vector<uint32_t> results) {
    std::lock_guard lock(_cs);
    _openResults.assign(results.begin(), results.end());
}

void WaveInFake::ScriptStopFailures(int n, uint32_t code) {
    std::lock_guard lock(_cs);
    _nStopFailures = n;
    _stopFailCode = code;
}

void WaveInFake::ScriptCloseFailures(int n, uint32_t code) {
    std::lock_guard lock(_cs);
    _nCloseFailures = n;
    _closeFailCode = code;
}

void WaveInFake::ScriptStartResult(uint32_t code) {
    std::lock_guard lock(_cs);
    _startResult = code;
}

void WaveInFake::ScriptCaptureTime(int64_t ns) {
    std::lock_guard lock(_cs);
    _captureNs = ns;
}

// Data gathers in the front buffer over several calls and stays queued there until Stop, Reset or
// a delivery takes it out.
bool WaveInFake::Fill(uint32_t nBytes, const void* pData) {
    std::lock_guard lock(_cs);
    if (_queue.empty())
        return false;
    WaveHdr* pHdr = _queue.front();
    // Compares with the room left: a 1000-byte buffer holding 600 takes 400 more bytes but refuses
    // 401, leaving the buffer untouched.
    if (nBytes > pHdr->dwBufferLength - pHdr->dwBytesRecorded)
        return false;
    if (pData)
        std::memcpy(pHdr->lpData + pHdr->dwBytesRecorded, pData, nBytes);
    pHdr->dwBytesRecorded += nBytes;
    // Each fill overwrites the time, so a buffer filled in several steps carries the one in force
    // at the last step.
    pHdr->llCaptureNs = _captureNs;
    return true;
}

// Writes from the start of the buffer and sets the count instead of adding to it: after a Fill of
// 100 bytes, delivering 40 reports 40.
bool WaveInFake::Deliver(uint32_t nBytes, const void* pData) {
    WaveHdr* pHdr = nullptr;
    {
        std::lock_guard lock(_cs);
        if (_queue.empty() || nBytes > _queue.front()->dwBufferLength)
            return false;
        pHdr = _queue.front();
        _queue.pop_front();
        if (pData)
            std::memcpy(pHdr->lpData, pData, nBytes);
        pHdr->dwBytesRecorded = nBytes;
        pHdr->llCaptureNs = _captureNs;
        pHdr->dwFlags = (pHdr->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    }
    // The header has left the queue by now, so a callback that adds it again puts it at the back.
    Report(pHdr);
    return true;
}

// The length is read in a scope of its own because Deliver locks the same mutex, which is not
// recursive.
bool WaveInFake::DeliverFull(const void* pData) {
    uint32_t length = 0;
    {
        std::lock_guard lock(_cs);
        if (_queue.empty())
            return false;
        length = _queue.front()->dwBufferLength;
    }
    return Deliver(length, pData);
}

bool WaveInFake::Notify(uint32_t message, uintptr_t param1) {
    WaveInProc callback;
    uintptr_t instance;
    {
        std::lock_guard lock(_cs);
        // A device opened without a function callback has a null one here too, so it gives false
        // just like a closed device.
        callback = _bOpen ? _callback : nullptr;
        instance = _instance;
    }
    if (!callback)
        return false;
    callback(kHandle, message, instance, param1, 0);
    return true;
}

void WaveInFake::SetSourceName(const QString& name) {
    std::lock_guard lock(_cs);
    _sourceName = name;
}

QString WaveInFake::SourceName(HWaveIn hWaveIn) {
    std::lock_guard lock(_cs);
    return _bOpen && hWaveIn == kHandle ? _sourceName : QString();
}

uint32_t WaveInFake::SetDeliveryBuffers(HWaveIn hWaveIn, uint32_t nBuffers) {
    std::lock_guard lock(_cs);
    // Logged before the handle check, so refused calls count as calls, while the hint itself is
    // kept only for the open device.
    _calls.emplace_back("SetDeliveryBuffers");
    if (!Valid(hWaveIn))
        return WaveInResult::MMSYSERR_INVALHANDLE;
    _deliveryHints.push_back(nBuffers);
    return WaveInResult::MMSYSERR_NOERROR;
}

std::vector<uint32_t> WaveInFake::DeliveryHints() const {
    std::lock_guard lock(_cs);
    return _deliveryHints;
}

// Expects a header already out of the queue and marked done, and must be called without the mutex.
// With no callback nothing is sent, and the header's flags alone show that it came back.
void WaveInFake::Report(WaveHdr* pHdr) {
    WaveInProc callback;
    uintptr_t instance;
    {
        std::lock_guard lock(_cs);
        callback = _callback;
        instance = _instance;
    }
    if (callback)
        callback(kHandle, WIM_DATA, instance, reinterpret_cast<uintptr_t>(pHdr), 0);
}

std::vector<WaveInFake::OpenCall> WaveInFake::Opens() const {
    std::lock_guard lock(_cs);
    return _opens;
}

std::vector<uintptr_t> WaveInFake::Prepared() const {
    std::lock_guard lock(_cs);
    return _prepared;
}

std::vector<uintptr_t> WaveInFake::Unprepared() const {
    std::lock_guard lock(_cs);
    return _unprepared;
}

std::vector<uintptr_t> WaveInFake::Added() const {
    std::lock_guard lock(_cs);
    return _added;
}

std::vector<std::string> WaveInFake::Calls() const {
    std::lock_guard lock(_cs);
    return _calls;
}

int WaveInFake::Count(const std::string& call) const {
    std::lock_guard lock(_cs);
    return static_cast<int>(std::count(_calls.begin(), _calls.end(), call));
}

size_t WaveInFake::Queued() const {
    std::lock_guard lock(_cs);
    return _queue.size();
}

bool WaveInFake::IsOpen() const {
    std::lock_guard lock(_cs);
    return _bOpen;
}

uint32_t WaveInFake::GetNumDevs() {
    std::lock_guard lock(_cs);
    _calls.push_back("GetNumDevs");
    return static_cast<uint32_t>(_productNames.size());
}

void WaveInFake::SetChannelPositions(const QStringList& positions) {
    std::lock_guard lock(_cs);
    _channelPositions = positions;
}

// Counts the headers prepared at this moment, each once, unlike Prepared, which is a log that
// keeps growing.
size_t WaveInFake::PreparedHeaders() const {
    std::lock_guard lock(_cs);
    return _preparedHeaders.size();
}

uint32_t WaveInFake::GetDevChannels(uint32_t uDeviceID, QStringList* pPositions) {
    std::lock_guard lock(_cs);
    _calls.push_back("GetDevChannels");
    // Treats an empty device list as one device, so id 0 passes and id 1 is refused.
    if (uDeviceID >= static_cast<uint32_t>(std::max<qsizetype>(1, _productNames.size())))
        return MMSYSERR_BADDEVICEID;
    *pPositions = _channelPositions;
    return MMSYSERR_NOERROR;
}

uint32_t WaveInFake::GetDevCaps(uint32_t uDeviceID, QString* pProductName) {
    std::lock_guard lock(_cs);
    _calls.push_back("GetDevCaps");
    if (uDeviceID >= static_cast<uint32_t>(_productNames.size()))
        return MMSYSERR_BADDEVICEID;
    // Names are cut to the interface's maximum length, so a longer name set by the test comes back
    // shortened.
    if (pProductName)
        *pProductName = _productNames[static_cast<qsizetype>(uDeviceID)].left(kMaxProductName);
    return MMSYSERR_NOERROR;
}

uint32_t WaveInFake::Open(HWaveIn* phWaveIn, uint32_t uDeviceID, const WaveFormat* pFormat,
                          WaveInProc dwCallback, uintptr_t dwInstance, uint32_t fdwOpen) {
    std::lock_guard lock(_cs);
    _calls.push_back("Open");
    // Recorded ahead of the checks, so failed opens show up as well; a null format is stored as a
    // default one.
    _opens.push_back(OpenCall{uDeviceID, pFormat ? *pFormat : WaveFormat{}, dwCallback != nullptr,
                              dwInstance, fdwOpen});
    *phWaveIn = 0;
    uint32_t result = MMSYSERR_NOERROR;
    // Each open uses up one scripted result. An error is returned at once, while a scripted
    // success still has to pass the device checks below.
    if (!_openResults.empty()) {
        result = _openResults.front();
        _openResults.pop_front();
    }
    if (result != MMSYSERR_NOERROR)
        return result;
    // A device that is not listed cannot be opened, as on a real server.
    if (!_productNames.isEmpty() && uDeviceID >= uint32_t(_productNames.size()))
        return MMSYSERR_BADDEVICEID;
    if (_bOpen)
        return MMSYSERR_ALLOCATED;
    _bOpen = true;
    // The callback counts only when the flags ask for a function; otherwise buffers return
    // silently.
    _callback = (fdwOpen & CALLBACK_TYPEMASK) == CALLBACK_FUNCTION ? dwCallback : nullptr;
    _instance = dwInstance;
    *phWaveIn = kHandle;
    return MMSYSERR_NOERROR;
}

uint32_t WaveInFake::PrepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) {
    std::lock_guard lock(_cs);
    _calls.push_back("Prepare");
    if (!Valid(hWaveIn))
        return MMSYSERR_INVALHANDLE;
    _prepared.push_back(pHdr->dwUser);
    _preparedHeaders.insert(pHdr);
    pHdr->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

uint32_t WaveInFake::UnprepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) {
    std::lock_guard lock(_cs);
    _calls.push_back("Unprepare");
    if (!Valid(hWaveIn))
        return MMSYSERR_INVALHANDLE;
    // A queued buffer still belongs to the device, so it has to come back through Deliver, Stop or
    // Reset before it can be unprepared.
    if (pHdr->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    _unprepared.push_back(pHdr->dwUser);
    _preparedHeaders.erase(pHdr);
    pHdr->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

uint32_t WaveInFake::AddBuffer(HWaveIn hWaveIn, WaveHdr* pHdr) {
    std::lock_guard lock(_cs);
    _calls.push_back("Add");
    if (!Valid(hWaveIn))
        return MMSYSERR_INVALHANDLE;
    if (!(pHdr->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (pHdr->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    // Clears what the last round left, so a reused buffer starts empty. The prepared flag stays,
    // which lets a buffer be added again and again after one preparation.
    pHdr->dwBytesRecorded = 0;
    pHdr->llCaptureNs = 0;
    pHdr->dwFlags = (pHdr->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    _queue.push_back(pHdr);
    _added.push_back(pHdr->dwUser);
    return MMSYSERR_NOERROR;
}

uint32_t WaveInFake::Start(HWaveIn hWaveIn) {
    std::lock_guard lock(_cs);
    _calls.push_back("Start");
    if (!Valid(hWaveIn))
        return MMSYSERR_INVALHANDLE;
    // Changes no state: buffers can be filled and delivered whether or not this was called.
    return _startResult;
}

uint32_t WaveInFake::Stop(HWaveIn hWaveIn) {
    WaveHdr* pPartial = nullptr;
    {
        std::lock_guard lock(_cs);
        _calls.push_back("Stop");
        // Scripted failures come before the handle check and leave the queue alone. With n = 2,
        // two calls fail and the third does the real work.
        if (_nStopFailures > 0) {
            --_nStopFailures;
            return _stopFailCode;
        }
        if (!Valid(hWaveIn))
            return MMSYSERR_INVALHANDLE;
        // Fill writes only to the front buffer, so that is the one that can be partly filled. It
        // is returned with its count, while empty buffers stay queued until Reset.
        if (!_queue.empty() && _queue.front()->dwBytesRecorded > 0) {
            pPartial = _queue.front();
            _queue.pop_front();
            pPartial->dwFlags = (pPartial->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        }
    }
    if (pPartial)
        Report(pPartial);
    return MMSYSERR_NOERROR;
}

uint32_t WaveInFake::Reset(HWaveIn hWaveIn) {
    std::deque<WaveHdr*> returned;
    {
        std::lock_guard lock(_cs);
        _calls.push_back("Reset");
        if (!Valid(hWaveIn))
            return MMSYSERR_INVALHANDLE;
        // Emptying the queue first means that buffers added again from the callback join a fresh
        // queue and are not returned a second time by this call.
        returned.swap(_queue);
        for (WaveHdr* pHdr : returned)
            pHdr->dwFlags = (pHdr->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    }
    // Goes out in the order of adding; a buffer that got no data is reported with a count of 0.
    for (WaveHdr* pHdr : returned)
        Report(pHdr);
    return MMSYSERR_NOERROR;
}

uint32_t WaveInFake::Close(HWaveIn hWaveIn) {
    std::lock_guard lock(_cs);
    _calls.push_back("Close");
    if (_nCloseFailures > 0) {
        --_nCloseFailures;
        return _closeFailCode;
    }
    if (!Valid(hWaveIn))
        return MMSYSERR_INVALHANDLE;
    // Reset has to empty the queue first. A refused close leaves the device open, so it can be
    // tried again.
    if (!_queue.empty())
        return WAVERR_STILLPLAYING;
    // From here the handle is no longer valid, so headers must be unprepared before closing.
    _bOpen = false;
    _callback = nullptr;
    return MMSYSERR_NOERROR;
}
