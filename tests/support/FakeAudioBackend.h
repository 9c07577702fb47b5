#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioEndpoints.h"
#include "tests/support/WaveInFake.h"

#include <QStringList>

// A sound server that is only a script: the scripted device (WaveInFake) and endpoints with the
// same names. Install() makes every AudioBackend::Create of the process return a new one and keeps
// a pointer to the newest, so that a test can drive the device the program opened.
class FakeAudioBackend final : public AudioBackend {
public:
    explicit FakeAudioBackend(const QStringList& names);
    ~FakeAudioBackend() override;

    WaveInApi& WaveIn() override { return _waveIn; }
    AudioEndpoints& Endpoints() override { return _endpoints; }
    WaveInFake& Fake() { return _waveIn; }

    // Every later Create gives a fake with these device names; Newest() is the last one made
    // (null once it is destroyed). Uninstall restores the real backends.
    static void Install(const QStringList& names);
    static void Uninstall();
    static FakeAudioBackend* Newest();

private:
    class NamedEndpoints final : public AudioEndpoints {
    public:
        explicit NamedEndpoints(const QStringList& names) : _names(names) {}
        Result List(QList<QVariant>* pNames) override;

    private:
        QStringList _names;
    };

    WaveInFake _waveIn;
    NamedEndpoints _endpoints;
};
