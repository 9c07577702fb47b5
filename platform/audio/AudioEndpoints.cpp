/*
 * Lists the recording inputs that Qt reports, in the order WaveInQt::Inputs gives them, so a
 * position here matches that list; System hands every caller the same lister, built on first use.
 */
#include "platform/audio/AudioEndpoints.h"

#include "platform/audio/WaveInQt.h"

#include <QAudioDevice>
#include <QCoreApplication>

namespace {

class QtAudioEndpoints final : public AudioEndpoints {
public:
    Result List(QList<QVariant>* pNames) override {
        pNames->clear();
        if (!QCoreApplication::instance())
            return Result::NoEnumerator;
        for (const QAudioDevice& device : WaveInQt::Inputs())
            pNames->append(QVariant(device.description()));
        return Result::Ok;
    }
};

} // namespace

AudioEndpoints& AudioEndpoints::System() {
    static QtAudioEndpoints endpoints;
    return endpoints;
}
