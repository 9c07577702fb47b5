#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>

class AudioEndpoints;
class RibbonComboBox;
class WaveInApi;

// Finding the capture device: the Device list of the ribbon is filled with the friendly names of
// the active recording endpoints, and a saved name is mapped to a waveform-audio input device
// index. Failures are only traced; the user sees nothing.
//
// Threads: UI thread only.
class DeviceDiscovery {
public:
    // The main frame's Refresh: empties pList and fills it with the readable endpoint names
    // (duplicates, ignoring case, are left to the list), then selects the saved device
    // ("SOUNDCARD", default ""): an empty name selects entry 0, a name in the list (ignoring
    // case) selects it, any other name leaves no selection. When the endpoints cannot be asked at
    // all (NoEnumerator) the list is left as it was. Selecting does not save anything.
    // pList null: nothing happens.
    static void OnRefresh(RibbonComboBox* pList, AudioEndpoints& endpoints);

    // The friendly name of endpoint index of collection: text is cut to 1023 characters, a value
    // that is not text gives "Unknown", an unreadable (null) one or an index out of range gives
    // nullopt.
    static std::optional<QString> GetEndpointFriendlyName(const QList<QVariant>& collection,
                                                          int index);

    // The first device whose product name, leading spaces skipped (P), matches the saved name:
    // P begins with the saved name (first 255 characters, trailing spaces trimmed but never its
    // first character), or the saved name begins with P. Case-sensitive. 0 when none matches.
    static uint32_t NameToDeviceIndex(const QString& saved, const QStringList& productNames);
    // The same over the product names of waveIn's devices.
    static uint32_t NameToDeviceIndex(const QString& saved, WaveInApi& waveIn);

    static constexpr int kMaxFriendlyName = 1023;
    static constexpr int kMaxSavedName = 255;
};
