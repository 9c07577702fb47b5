#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// A recording device of its own for one test on the private sound server (scripts/pulse.sh): a
// null sink at 11025 Hz mono and a source that hears it, named uniquely so that tests running in
// parallel never hear each other. Removed again by the destructor (or earlier by Unplug).
class PrivateDevice {
public:
    explicit PrivateDevice(const QString& tag);
    ~PrivateDevice();
    PrivateDevice(const PrivateDevice&) = delete;
    PrivateDevice& operator=(const PrivateDevice&) = delete;

    // True when both modules loaded.
    bool IsValid() const { return _sinkModule >= 0 && _sourceModule >= 0; }
    // The source's description: what the device list shows.
    const QString& Description() const { return _description; }
    // Waits (up to 10 s) until the server lists the source (present) or no longer lists it.
    bool WaitUntilListed(bool present) const;
    // Plays 16-bit mono samples at 11025 Hz into the sink in the background (pacat).
    bool Play(const std::vector<int16_t>& samples);
    // Removes the source and its sink, as when a device is unplugged.
    void Unplug();

    // True when the private server answers.
    static bool ServerAnswers();
    // Qt's device list needs an application object; makes one (kept until the process ends)
    // unless the process already has one.
    static void EnsureApplication();

private:
    static int LoadModule(const QStringList& args);

    QString _sink;
    QString _description;
    int _sinkModule = -1;
    int _sourceModule = -1;
    QString _rawFile;
    qint64 _playerPid = 0;
};
