#include "platform/audio/AudioBackend.h"

#include "platform/audio/AudioEndpoints.h"
#include "platform/audio/PulseEndpoints.h"
#include "platform/audio/WaveInPulse.h"

namespace {

// The sound server's own protocol (libpulse): PulseAudio, or PipeWire's pulse service. Lists the
// outputs' monitors too, reports a server or source that goes away and a recording it moves.
class PulseBackend final : public AudioBackend {
public:
    WaveInApi& WaveIn() override { return _waveIn; }
    AudioEndpoints& Endpoints() override { return _endpoints; }

private:
    WaveInPulse _waveIn;
    PulseEndpoints _endpoints{_waveIn};
};

struct BackendRow {
    const char* name;
    std::unique_ptr<AudioBackend> (*create)();
};

// The preferred backend first.
const BackendRow kBackends[] = {
    {"pulse", [] { return std::unique_ptr<AudioBackend>(std::make_unique<PulseBackend>()); }},
};

AudioBackend::Factory& InstalledFactory() {
    static AudioBackend::Factory factory;
    return factory;
}

} // namespace

QStringList AudioBackend::Names() {
    QStringList names;
    for (const BackendRow& row : kBackends)
        names.append(QString::fromLatin1(row.name));
    return names;
}

std::unique_ptr<AudioBackend> AudioBackend::Create(const QString& name) {
    if (InstalledFactory())
        return InstalledFactory()();
    for (const BackendRow& row : kBackends)
        if (name.isEmpty() || name == QLatin1String(row.name))
            return row.create();
    return nullptr;
}

void AudioBackend::SetFactory(Factory factory) {
    InstalledFactory() = std::move(factory);
}
