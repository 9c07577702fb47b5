#pragma once

#include "tests/support/SoundServer.h"
#include "tests/support/VirtualOutput.h"

#include <QString>

#include <cstdint>
#include <vector>

// A recording device of its own for one test on the private sound server (scripts/pulse.sh): a
// virtual output at 11025 Hz (mono, or stereo) and a capture source that hears it, named uniquely
// so that tests running in parallel never hear each other. Removed again by the destructor.
class PrivateDevice {
public:
    explicit PrivateDevice(const QString& tag, int channels = 1);

    // True when the output and its source loaded.
    bool IsValid() const { return _bValid; }
    // The source's description: what the device list shows.
    const QString& Description() const { return _output.SourceDescription(); }
    // Waits (up to 10 s) until the server lists the source (present) or no longer lists it.
    bool WaitUntilListed(bool present) const;
    // Plays 16-bit frames (interleaved channels) at 11025 Hz into the output in the background.
    bool Play(const std::vector<int16_t>& samples) { return _output.Play(samples); }
    // Removes the source, as when a device is unplugged.
    void Unplug() { _output.RemoveSource(); }

    // True when the private server answers.
    static bool ServerAnswers() { return SoundServer().Answers(); }

private:
    SoundServer _server; // the private server scripts/test.sh started
    VirtualOutput _output;
    bool _bValid;
};
