#pragma once

#include <QString>
#include <QStringList>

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
    static std::unique_ptr<AudioBackend> Create(const QString& name = QString());
};
