/*
 * Gives the scripted device and the endpoint list the same names and remembers the latest instance
 * in one global pointer; a destructor clears that pointer only if it still refers to its own
 * object, so destroying an older fake leaves a newer one reachable.
 */
#include "tests/support/FakeAudioBackend.h"

namespace {
FakeAudioBackend* g_pNewest = nullptr; // UI thread
}

FakeAudioBackend::FakeAudioBackend(const QStringList& names) : _endpoints(names) {
    _waveIn.SetProductNames(names);
    g_pNewest = this;
}

FakeAudioBackend::~FakeAudioBackend() {
    if (g_pNewest == this)
        g_pNewest = nullptr;
}

AudioEndpoints::Result FakeAudioBackend::NamedEndpoints::List(QList<QVariant>* pNames) {
    pNames->clear();
    for (const QString& name : _names)
        pNames->append(QVariant(name));
    return Result::Ok;
}

void FakeAudioBackend::Install(const QStringList& names) {
    AudioBackend::SetFactory([names] { return std::make_unique<FakeAudioBackend>(names); });
}

void FakeAudioBackend::Uninstall() {
    AudioBackend::SetFactory(nullptr);
}

FakeAudioBackend* FakeAudioBackend::Newest() {
    return g_pNewest;
}
