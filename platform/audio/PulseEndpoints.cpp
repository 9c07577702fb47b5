/*
 * Passes on the names the borrowed WaveInPulse gives, keeping "no answer" (NoCollection) apart
 * from an empty but valid list.
 */
#include "platform/audio/PulseEndpoints.h"

#include "platform/audio/WaveInPulse.h"

AudioEndpoints::Result PulseEndpoints::List(QList<QVariant>* pNames) {
    pNames->clear();
    const std::optional<QStringList> names = _waveIn.FriendlyNames();
    if (!names)
        return Result::NoCollection;
    for (const QString& name : *names)
        pNames->append(QVariant(name));
    return Result::Ok;
}
