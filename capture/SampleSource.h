#pragma once

#include "capture/SampleBlock.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class SampleBlockQueue;

// What a source records, as it will deliver it from its next Start on.
struct SourceFormat {
    // The most channels a source delivers: a source with more delivers its first kMaxChannels
    // and says so in its note.
    static constexpr int kMaxChannels = 8;

    uint32_t _iSampleRate = 0; // hertz; 0 until the source knows it
    int _nChannels = 1;        // 1..kMaxChannels, the channels of every block, interleaved
    // One name per channel, numbered from 1 and named by the server's position where it has one
    // ("1 Left", "2 Right"; "1" when it has none). _nChannels entries.
    QStringList _vChannelNames;
    SampleFormat _sampleFormat = SampleFormat::Int16;
    // True for a source that delivers at the pace of its clock (a device, a JACK client, a file
    // played back); false for one that delivers as fast as the analysis takes it (a file analysed
    // headless).
    bool _bRealTime = true;
    // Why the source delivers fewer channels than it has ("The source has 12 channels; the
    // first 8 are recorded."); empty when it delivers them all.
    QString _strNote;

    // "1 Left" for channel 1 and a position named "Left"; "3" for channel 3 without one.
    static QString ChannelName(int channel, const QString& position);
};

// Something that records: the sound server's device (QorSoundCardMono), a JACK client, an audio
// file. It delivers blocks of every channel, interleaved, with their channel count, sample
// format, rate and capture time (SampleBlock) onto the queue it is started with, from a thread of
// its own, oldest first.
//
// The source's thread: a realtime callback (libpulse's, JACK's process callback) allocates
// nothing and takes no lock the UI thread can hold; a source whose callback cannot allocate hands
// its samples to a thread of its own that makes the blocks. A block that cannot be allocated is
// dropped and recording goes on.
//
// Threads: every member function on the owner's thread (the UI thread's role), one at a time;
// the event handler and the pushes come from the source's thread. Ownership: the queue is
// borrowed from Start until Stop returns; pushed blocks belong to the queue.
class SampleSource {
public:
    // What a source reports beyond its blocks: the sound server (or JACK server) went away, the
    // recorded source went away (nothing more is recorded in either case), the server moved the
    // recording to another source (it goes on from there), a file has delivered its last block,
    // the output a file was played to went away (the file goes on unheard).
    enum class Event { ServerGone, SourceGone, Moved, EndOfFile, OutputGone };
    // Runs on the source's thread and must only hand the news on (a queued call): it may not
    // call back into the source.
    using EventHandler = std::function<void(Event event)>;
    // Where a failure the user must see goes (each text shown once). Owner's thread.
    using ErrorReporter = std::function<void(const QString& text)>;

    virtual ~SampleSource() = default;

    // Starts delivering blocks onto queue. True when it runs (or already ran). When it cannot
    // start, nothing runs, the failure is reported once (SetErrorReporter) naming the source and
    // the reason, and false is returned.
    virtual bool Start(SampleBlockQueue& queue) = 0;
    // Stops delivering: after it returns, nothing is pushed any more and no event is sent.
    // Does nothing while not running.
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;

    // What the source delivers from its next Start on (while running: what it delivers now).
    virtual SourceFormat Format() const = 0;
    // What the source records now, in words the user knows ("Monitor of Speakers",
    // "JACK: system", the file's name); empty when it cannot tell.
    virtual QString Name() = 0;

    // Set only while not running.
    virtual void SetEventHandler(EventHandler handler) = 0;
    virtual void SetErrorReporter(ErrorReporter report) = 0;
    // The most frames a second the displays draw (0: as many as the screen refreshes): a source
    // may deliver the blocks of one frame's time together. A hint; any time on the owner's
    // thread.
    virtual void SetFramesPerSecond(int framesPerSecond) { (void)framesPerSecond; }
};
