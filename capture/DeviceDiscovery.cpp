/*
 * Builds the list of capture devices and maps a saved device name back to an input device index.
 * ListDevices merges endpoint names and JACK clients into one list without duplicates.
 * NameToDeviceIndex and FindDevice share MatchDevice and differ in where the names come from and
 * in what a failed match gives. JackDeviceName adds the JACK prefix and JackClientOf takes it off,
 * so the two must stay inverse.
 */
#include "capture/DeviceDiscovery.h"

#include "platform/audio/AudioEndpoints.h"
#include "platform/audio/WaveInApi.h"
#include "platform/core/DebugTrace.h"
#include "platform/core/Profile.h"
#include "platform/jack/JackClient.h"
#include "settings/Settings.h"

#include <string>

std::optional<DeviceDiscovery::DeviceList>
DeviceDiscovery::ListDevices(AudioEndpoints& endpoints, const QStringList& jackClients) {
    QList<QVariant> collection;
    const AudioEndpoints::Result result = endpoints.List(&collection);
    if (result == AudioEndpoints::Result::NoEnumerator) {
        DebugTrace(L"Unable to instantiate device enumerator: %x", 1);
        if (jackClients.isEmpty())
            return std::nullopt;
    }
    DeviceList list;
    // One search that ignores case serves both to drop duplicates and to find the saved device, so
    // the two agree on what the same name is: with "Mic" listed, "MIC" is not added, and a saved
    // "MIC" selects "Mic".
    const auto find = [&list](const QString& name) {
        for (int i = 0; i < list.names.size(); ++i)
            if (list.names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    if (result == AudioEndpoints::Result::NoCollection) {
        DebugTrace(L"Unable to retrieve device collection: %x", 1);
    } else {
        for (int i = 0; i < collection.size(); ++i) {
            // Unreadable entries and repeats are skipped, so a position in names is not an index
            // into collection: for A, unreadable, B, the name B lands at 1, not 2.
            const std::optional<QString> name = GetEndpointFriendlyName(collection, i);
            if (name && find(*name) < 0)
                list.names.append(*name);
        }
    }
    for (const QString& client : jackClients) {
        const QString name = JackDeviceName(client);
        if (find(name) < 0)
            list.names.append(name);
    }

    const QString saved = Profile::Get(Settings::SoundCard,
                                       QString::fromLatin1(Settings::kSoundCardDefaultForRefresh));
    if (saved.isEmpty())
        list.selected = list.names.isEmpty() ? -1 : 0;
    else
        list.selected = find(saved);
    return list;
}

QStringList DeviceDiscovery::JackClients() {
    const JackClient::Listing listing = JackClient().ListSources();
    if (!listing.error.empty())
        DebugTrace(L"No JACK devices: %s", listing.error.c_str());
    QStringList clients;
    for (const JackClient::Source& source : listing.sources)
        clients.append(QString::fromStdString(source.client));
    return clients;
}

QString DeviceDiscovery::JackDeviceName(const QString& client) {
    return QString::fromLatin1(kJackPrefix) + client;
}

std::optional<QString> DeviceDiscovery::JackClientOf(const QString& device) {
    const QString prefix = QString::fromLatin1(kJackPrefix);
    if (!device.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    // The prefix is cut by length, so the client keeps its own case: "jack: System" gives
    // "System". The bare prefix gives an empty client name, not nullopt.
    return device.mid(prefix.size());
}

std::optional<QString> DeviceDiscovery::GetEndpointFriendlyName(const QList<QVariant>& collection,
                                                                int index) {
    if (index < 0 || index >= collection.size()) {
        DebugTrace(L"Unable to open device %d property store: %x", index, 1);
        return std::nullopt;
    }
    const QVariant& value = collection[index];
    if (!value.isValid()) {
        DebugTrace(L"Unable to retrieve friendly name for device %d : %x", index, 1);
        return std::nullopt;
    }
    if (value.typeId() != QMetaType::QString)
        return QStringLiteral("Unknown");
    return value.toString().left(kMaxFriendlyName);
}

namespace {

// The matching loop over count devices; productName(i) is nullopt when device i has no readable
// name, and such a device is skipped (an empty name would match every saved name).
template <typename F>
std::optional<uint32_t> MatchDevice(const QString& saved, qsizetype count, F productName) {
    // The cut comes before the trim, so spaces that end the first 255 characters go too. An empty
    // saved name stays empty, and the prefix test below then accepts the first readable device.
    QString trimmed = saved.left(DeviceDiscovery::kMaxSavedName);
    qsizetype length = trimmed.size();
    // The first character stays even when it is a space.
    while (length > 1 && trimmed[length - 1] == u' ')
        --length;
    trimmed.truncate(length);

    // The first match wins, so device order matters. Saved "Mic " is trimmed to "Mic" and matches
    // " Mic Array" at the first test; saved "Microphone (USB Audio)" matches the product
    // "Microphone (USB" at the second, which uses the untrimmed saved name.
    for (qsizetype index = 0; index < count; ++index) {
        const std::optional<QString> product = productName(index);
        if (!product)
            continue;
        qsizetype start = 0;
        while (start < product->size() && (*product)[start] == u' ')
            ++start;
        const QString p = product->mid(start);
        DebugTrace(L"%d=%ls#%ls#%ls#%ls", static_cast<int>(index), saved.toStdWString().c_str(),
                   trimmed.toStdWString().c_str(), product->toStdWString().c_str(),
                   p.toStdWString().c_str());
        // The second test finds a device whose product name is the endpoint name cut short.
        if (p.startsWith(trimmed, Qt::CaseSensitive) || saved.startsWith(p, Qt::CaseSensitive))
            return static_cast<uint32_t>(index);
    }
    DebugTrace(L"FAILED");
    return std::nullopt;
}

} // namespace

uint32_t DeviceDiscovery::NameToDeviceIndex(const QString& saved, const QStringList& productNames) {
    return MatchDevice(saved, productNames.size(),
                       [&](qsizetype i) { return std::optional<QString>(productNames[i]); })
        .value_or(0);
}

uint32_t DeviceDiscovery::NameToDeviceIndex(const QString& saved, WaveInApi& waveIn) {
    return FindDevice(saved, waveIn).value_or(0);
}

std::optional<uint32_t> DeviceDiscovery::FindDevice(const QString& saved, WaveInApi& waveIn) {
    return MatchDevice(saved, waveIn.GetNumDevs(), [&](qsizetype i) -> std::optional<QString> {
        QString name;
        // A device whose query fails is skipped, yet the others keep their own indices: when
        // device 0 fails, a match on the next one still gives 1.
        if (waveIn.GetDevCaps(static_cast<uint32_t>(i), &name) != 0)
            return std::nullopt;
        return name;
    });
}
