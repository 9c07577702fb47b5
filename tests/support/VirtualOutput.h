#pragma once

#include "tests/support/SoundServer.h"

#include <QString>

#include <cstdint>
#include <vector>

// An output of one test's own on a sound server: a null sink with a description no other test
// uses, optionally a capture source that hears it, and a player that plays into it. Everything is
// removed again by the destructor, so tests running in parallel never hear each other.
//
// Threads: the test's thread only. The server is borrowed and must outlive the object.
class VirtualOutput {
public:
    // A sink of channels at rate (the rate the player plays at, too).
    VirtualOutput(const SoundServer& server, const QString& tag, int rate = 11025,
                  int channels = 2);
    ~VirtualOutput();
    VirtualOutput(const VirtualOutput&) = delete;
    VirtualOutput& operator=(const VirtualOutput&) = delete;

    bool IsValid() const { return _sinkModule >= 0; }
    const QString& SinkName() const { return _sink; }
    const QString& Description() const { return _description; }
    // How the recording layer names the sink's monitor, and the server's name of that source.
    QString MonitorFriendlyName() const { return QStringLiteral("Monitor of ") + _description; }
    QString MonitorSource() const { return _sink + QStringLiteral(".monitor"); }

    // A capture source that hears the sink (a remapped monitor); true when it loaded.
    bool AddSource();
    const QString& SourceName() const { return _source; }
    const QString& SourceDescription() const { return _sourceDescription; }
    // Removes the source, as when a device is unplugged.
    void RemoveSource();

    // Plays interleaved 16-bit frames of the sink's channels and rate into the sink, once, in
    // the background.
    bool Play(const std::vector<int16_t>& frames);

    // Waits (up to 10 s) until the layer's device list does (present) or does not hold name.
    template <typename Names>
    static bool WaitUntilListed(Names names, const QString& name, bool present);

private:
    int LoadModule(const QStringList& args);
    void StopPlayer();

    const SoundServer& _server;
    int _rate;
    int _channels;
    QString _sink;
    QString _description;
    QString _source;
    QString _sourceDescription;
    int _sinkModule = -1;
    int _sourceModule = -1;
    QString _rawFile;
    qint64 _playerPid = 0;
};

#include <chrono>
#include <thread>

template <typename Names>
bool VirtualOutput::WaitUntilListed(Names names, const QString& name, bool present) {
    for (int i = 0; i < 200; ++i) {
        const auto list = names();
        if (bool(list && list->contains(name)) == present)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
