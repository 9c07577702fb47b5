/*
 * Reads an audio file on its own thread and pushes it as float blocks onto the analysis queue,
 * paced by the sound output, by a clock or by how full the queue is. Open, SetSpan and SetPace set
 * up plain fields, Start seeks and launches Run, and Stop raises _bStop, joins and then hands
 * _readError over to _error. While Run works, it takes seeks and the loop switch through atomics
 * and the stop flag under _csStop. A block is Run's until pushed; one already played waits in
 * _vHeardLater until its sound is heard, and Stop frees what is left there.
 */
#include "capture/AudioFileSource.h"

#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "capture/WinException.h"
#include "dsp/AnalysisOptions.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <pthread.h>

namespace {

using Clock = std::chrono::steady_clock;

// How often a flat-out delivery looks whether the analysis has made room in the queue: a few
// blocks' analysis, so that the queue never runs dry while the reader waits.
constexpr std::chrono::milliseconds kRoomWait{1};

} // namespace

AudioFileSource::~AudioFileSource() {
    Stop();
}

bool AudioFileSource::Open(const QString& path) {
    // The reader is the reading thread's until the join, so that thread must end before another
    // file is opened.
    Stop();
    _iFrom = 0;
    _iTo = -1;
    _iPosition = 0;
    _iSeekTo = -1;
    _bFinished = false;
    if (!_reader.Open(path.toStdString())) {
        _error = QString::fromStdString(_reader.Error());
        return false;
    }
    _error.clear();
    return true;
}

bool AudioFileSource::SetSpan(double fromSeconds, std::optional<double> toSeconds) {
    const double rate = _reader.SampleRate();
    const int64_t from = std::llround(std::max(fromSeconds, 0.0) * rate);
    const int64_t frames = _reader.Frames();
    // Tested before a span field changes, so a refused span leaves the old one in force.
    if (frames != AudioFileReader::kUnknownFrames && from >= frames) {
        _error = QStringLiteral("\"%1\": the file lasts %2 s; there is nothing from %3 s on")
                     .arg(Path())
                     .arg(_reader.Seconds(), 0, 'f', 3)
                     .arg(fromSeconds);
        return false;
    }
    _iFrom = from;
    // The span holds at least one frame: at 48000 Hz, 1.0 s to 1.0 s becomes frames 48000 to
    // 48001.
    _iTo = toSeconds ? std::max(from + 1, int64_t(std::llround(*toSeconds * rate))) : -1;
    if (frames != AudioFileReader::kUnknownFrames && _iTo > frames)
        _iTo = -1;
    // Together these three make the next Start begin at the new span's start: an old stopping
    // place or a waiting seek could lie outside it.
    _iPosition = _iFrom;
    _iSeekTo = -1;
    _bFinished = false;
    _error.clear();
    return true;
}

void AudioFileSource::SetPace(Pace pace, int framesPerBlock) {
    _pace = pace;
    _nBlockFrames = std::clamp(framesPerBlock, kMinBlockFrames, kMaxBlockFrames);
}

int AudioFileSource::FlatOutBlockFrames(const AnalysisOptions& options) {
    const AnalysisOptions o = options.Clamped();
    // With 4096 points a tapered window gives 2048 frames and the rectangular one 4096; a hop of
    // 32 would be raised to 64.
    const uint32_t hop = o._window == WindowKind::Rectangular ? o._nPoints : o._nPoints / 2;
    return std::clamp(static_cast<int>(hop), kMinBlockFrames, kMaxBlockFrames);
}

SourceFormat AudioFileSource::Format() const {
    SourceFormat format;
    format._iSampleRate = static_cast<uint32_t>(_reader.SampleRate());
    format._nChannels = std::clamp(_reader.Channels(), 1, SourceFormat::kMaxChannels);
    format._sampleFormat = SampleFormat::Float32;
    format._bRealTime = _pace == Pace::RealTime;
    // The two channels of a stereo file are left and right in every container.
    for (int c = 1; c <= format._nChannels; ++c)
        format._vChannelNames.append(
            SourceFormat::ChannelName(c, _reader.Channels() != 2 ? QString()
                                         : c == 1                ? QStringLiteral("Left")
                                                                 : QStringLiteral("Right")));
    if (_reader.Channels() > SourceFormat::kMaxChannels)
        format._strNote = QStringLiteral("\"%1\" has %2 channels; the first %3 are analysed.")
                              .arg(Path())
                              .arg(_reader.Channels())
                              .arg(SourceFormat::kMaxChannels);
    return format;
}

QString AudioFileSource::Name() {
    return IsOpen() ? QFileInfo(Path()).fileName() : QString();
}

int64_t AudioFileSource::HeldToSpan(int64_t frame) const {
    // For a span of 1000 to 5000, frame 200 becomes 1000 and 9000 becomes 5000, where nothing is
    // left to read. A negative end means that none is known, and only the start limits the frame.
    frame = std::max(frame, _iFrom);
    const int64_t end = _iTo >= 0 ? _iTo : _reader.Frames();
    return end >= 0 ? std::min(frame, end) : frame;
}

void AudioFileSource::SeekTo(int64_t frame) {
    frame = HeldToSpan(frame);
    // Position() shows the target at once, before the reading thread has taken the request; a
    // newer request replaces one still waiting.
    _iPosition.store(frame, std::memory_order_relaxed);
    _iSeekTo.store(frame, std::memory_order_relaxed);
}

namespace {

// What waits in the server ahead of the output: room for a late reading thread. The picture is
// kept in step by the output's latency whatever it is.
constexpr int kPlaybackBufferMs = 50;

} // namespace

bool AudioFileSource::Start(SampleBlockQueue& queue) {
    // A thread whose Run has returned by itself stays joinable, so it counts as running until Stop
    // joins it; only then can a new delivery start.
    if (IsRunning())
        return true;
    // A seek asked for while stopped wins; else on from where the last delivery stopped, or
    // from the span's start once it had ended.
    const int64_t seek = _iSeekTo.exchange(-1);
    const int64_t from = seek >= 0 ? seek : _bFinished ? _iFrom : HeldToSpan(Position());
    QString failure;
    if (!_reader.IsOpen())
        failure = QStringLiteral("No audio file is open.");
    else if (!_reader.Seek(from))
        failure = QString::fromStdString(_reader.Error());
    if (!failure.isEmpty()) {
        _error = failure;
        if (_reportError)
            _reportError(failure);
        return false;
    }
    _error.clear();
    _readError.clear();
    _iPosition = from;
    _bFinished = false;
    _nDelivered = 0;
    _bEndedEarly = false;
    // Sized for every channel of the file, since the reader fills whole frames; Run drops the
    // surplus channels afterwards.
    _vRead.assign(static_cast<size_t>(_nBlockFrames) * static_cast<size_t>(_reader.Channels()),
                  0.0f);
    // A failure here does not fail Start: Run paces by the clock whenever _playback is not open.
    if (_bPlayToOutput && _pace == Pace::RealTime &&
        !_playback.Open(_reader.SampleRate(),
                        std::min(_reader.Channels(), SourceFormat::kMaxChannels), _playbackSink,
                        kPlaybackBufferMs) &&
        _reportError)
        _reportError(QStringLiteral("\"%1\": %2; it is analysed without sound.")
                         .arg(Path(), QString::fromStdString(_playback.Error())));
    {
        std::lock_guard<std::mutex> lock(_csStop);
        // Left set by the last Stop, the flag would end the new thread at its first wait.
        _bStop = false;
    }
    // The thread keeps only a pointer to the queue, which must therefore live until Stop returns.
    _thread = std::thread(&AudioFileSource::Run, this, &queue);
    return true;
}

void AudioFileSource::Stop() {
    if (!_thread.joinable())
        return;
    {
        // Changed under the lock so that a wait cannot test the flag, miss the notification and
        // then sleep on until its moment.
        std::lock_guard<std::mutex> lock(_csStop);
        _bStop = true;
    }
    _cvStop.notify_all();
    _thread.join();
    // From the join on, the output and the unheard blocks are the owner's to close and free.
    _playback.Close();
    for (auto& [pBlock, heard] : _vHeardLater)
        SampleBlock::Free(pBlock);
    _vHeardLater.clear();
    _error = QString::fromStdString(_readError);
}

bool AudioFileSource::Stopping() {
    std::lock_guard<std::mutex> lock(_csStop);
    return _bStop;
}

bool AudioFileSource::WaitUntil(Clock::time_point moment) {
    std::unique_lock<std::mutex> lock(_csStop);
    // The wait yields _bStop, hence the negation. The flag is tested even when the moment has
    // passed, so a late delivery still notices Stop.
    return !_cvStop.wait_until(lock, moment, [this] { return _bStop; });
}

bool AudioFileSource::SeekOnReader(int64_t frame) {
    if (_reader.Seek(frame)) {
        _iPosition.store(frame, std::memory_order_relaxed);
        return true;
    }
    _readError = _reader.Error();
    return false;
}

void AudioFileSource::Run(SampleBlockQueue* pQueue) {
    pthread_setname_np(pthread_self(), "orvane-file");
    const int fileChannels = _reader.Channels();
    const int channels = std::min(fileChannels, SourceFormat::kMaxChannels);
    const uint32_t rate = static_cast<uint32_t>(_reader.SampleRate());
    Clock::time_point start = Clock::now();
    std::optional<Event> ending;
    // Hands the analysis the blocks played to the output by now (all of them: until heard).
    auto pushHeard = [this, pQueue](bool all) {
        // Only the front block is tested, which keeps the blocks in file order. With all set, each
        // is waited for; if Stop cuts that short, the rest stay in the list for Stop to free.
        while (!_vHeardLater.empty()) {
            const auto [pBlock, heard] = _vHeardLater.front();
            if (all ? !WaitUntil(heard) : heard > Clock::now())
                return;
            _vHeardLater.pop_front();
            _nDelivered += pBlock->FrameCount();
            pQueue->Push(pBlock);
        }
    };
    bool readSinceStart = false; // a loop that reads nothing must end, not spin
    while (!ending) {
        // The exchange takes the request and clears it in one step, so a frame stored just
        // afterwards is kept for the next round.
        if (const int64_t seek = _iSeekTo.exchange(-1); seek >= 0) {
            if (!SeekOnReader(seek)) {
                ending = Event::SourceGone;
                break;
            }
            readSinceStart = true;
        }
        int64_t want = _nBlockFrames;
        // For a span of 0 to 5000 in blocks of 1024, the fifth block asks for 5000 - 4096 = 904
        // frames. At the span's end this is 0 and is handled like the file's end.
        if (_iTo >= 0)
            want = std::min<int64_t>(want, _iTo - _reader.Position());
        const int64_t got = want > 0 ? _reader.Read(_vRead.data(), want) : 0;
        if (got < 0) {
            _readError = _reader.Error();
            ending = Event::SourceGone;
            break;
        }
        if (got == 0) {
            // _nDelivered is not reset when the span starts again, so the due times run on without
            // a jump.
            if (_bLoop.load(std::memory_order_relaxed) && readSinceStart) {
                if (!SeekOnReader(_iFrom)) {
                    ending = Event::SourceGone;
                    break;
                }
                readSinceStart = false;
                continue;
            }
            _bEndedEarly = _reader.EndedEarly();
            // Makes the next Start begin at the span's start rather than at this end.
            _bFinished = true;
            ending = Event::EndOfFile;
            break;
        }
        readSinceStart = true;
        const int64_t samples = got * channels;
        SampleBlock* pBlock = nullptr;
        try {
            pBlock = SampleBlock::Allocate(static_cast<int32_t>(samples * sizeof(float)));
        } catch (const WinException&) {
            // A file analysed with a gap would read wrong: the delivery stops instead.
            _readError = "\"" + _reader.Path() + "\": reading stopped: out of memory";
            ending = Event::SourceGone;
            break;
        }
        auto* pOut = reinterpret_cast<float*>(pBlock->_pData);
        if (channels == fileChannels) {
            std::memcpy(pOut, _vRead.data(), static_cast<size_t>(samples) * sizeof(float));
        } else {
            // Frames are packed closer: with 10 file channels and 8 kept, frame 2 moves from
            // sample 20 to sample 16.
            for (int64_t f = 0; f < got; ++f)
                std::memcpy(pOut + f * channels, _vRead.data() + f * fileChannels,
                            static_cast<size_t>(channels) * sizeof(float));
        }
        pBlock->_iLength = static_cast<int32_t>(samples * sizeof(float));
        pBlock->_nChannels = channels;
        pBlock->_format = SampleFormat::Float32;
        pBlock->_iSampleRate = rate;
        bool go = true;
        if (_pace == Pace::RealTime && _playback.IsOpen()) {
            // The output takes the block when it has room: that is the pace. It is heard once
            // what waits before it has been played.
            if (_playback.Write(pOut, size_t(got))) {
                const Clock::time_point heard =
                    Clock::now() + std::chrono::microseconds(_playback.LatencyUs());
                pBlock->_stCaptured = heard;
                // The block now belongs to the list; it is counted in _nDelivered only when it is
                // pushed.
                _vHeardLater.emplace_back(pBlock, heard);
                _iPosition.store(_reader.Position(), std::memory_order_relaxed);
                pushHeard(false);
                continue;
            }
            // The output went away (the server stopped): the file goes on unheard, on the clock
            // from here, and the window is told (once: the output stays closed).
            _playback.Close();
            if (_onEvent)
                _onEvent(Event::OutputGone);
            // Moves the clock's origin back by the frames already counted: after 96000 frames at
            // 48000 Hz it lies 2 s ago, so a block of 1024 is due about 21 ms from now.
            start = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(double(_nDelivered) / rate));
        }
        if (_pace == Pace::RealTime) {
            // Reckoned from the total and not from the previous block, so late wake-ups do not add
            // up: blocks of 1024 at 48000 Hz are due 21.3 ms, 42.7 ms and 64 ms after the origin.
            const Clock::time_point due =
                start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(double(_nDelivered + got) / rate));
            pBlock->_stCaptured = due;
            go = WaitUntil(due);
        } else {
            // Every queued block counts as a full one. Stereo blocks of 1024 frames hold 2048
            // samples, so the reader waits once 4194304 / 2048 = 2048 of them are queued.
            const int64_t blockSamples = int64_t(_nBlockFrames) * channels;
            while (go && int64_t(pQueue->Count()) * blockSamples >= kMaxQueuedSamples)
                go = WaitUntil(Clock::now() + kRoomWait);
        }
        if (!go) {
            // Not pushed, so still Run's to free. Returning here also skips the event, as Stop was
            // asked for.
            SampleBlock::Free(pBlock);
            return;
        }
        // After the push the worker may already have the block, so the lines below use got and the
        // reader, not pBlock.
        pQueue->Push(pBlock);
        _nDelivered += got;
        _iPosition.store(_reader.Position(), std::memory_order_relaxed);
    }
    pushHeard(true); // what was played is analysed as it is heard
    // Each way out of the loop to here has set ending, and the event follows the last push.
    if (!Stopping() && _onEvent)
        _onEvent(*ending);
}
