#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AudioEndpoints;
class WaveInApi;

// One way of reaching the sound server: its waveform-audio input layer and its list of recording
// endpoints, which number the devices alike. Adding a backend is one class implementing
// WaveInApi (and AudioEndpoints) plus one row in the table of AudioBackend.cpp.
//
// Threads: UI thread, as WaveInApi and AudioEndpoints say. Ownership: the backend owns both; it
// must outlive every device opened through it.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual WaveInApi& WaveIn() = 0;
    virtual AudioEndpoints& Endpoints() = 0;

    // The registered backends' names, the preferred one first.
    static QStringList Names();
    // The backend registered as name; empty gives the preferred one, an unknown name null.
    // While a factory is installed (tests), every Create returns what it makes instead.
    static std::unique_ptr<AudioBackend> Create(const QString& name = QString());

    using Factory = std::function<std::unique_ptr<AudioBackend>()>;
    // Installs factory for every later Create; an empty one restores the registered backends.
    // For tests, which record through a scripted device. UI thread.
    static void SetFactory(Factory factory);
};
