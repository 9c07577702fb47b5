#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>

class AudioEndpoints;
class WaveInApi;

// Finding the capture device: the friendly names of the active recording endpoints for the Device
// list, then the JACK clients with audio outputs as "JACK: <client>", with the saved device
// selected, and a saved name mapped to a waveform-audio input device index. Failures are only
// traced; the user sees nothing.
//
// Threads: UI thread only.
class DeviceDiscovery {
public:
    // What the Device list shows after a Refresh.
    struct DeviceList {
        QStringList names; // readable endpoint names in order; a name equal to an earlier one
                           // ignoring case is left out
        int selected = -1; // index into names, or -1 for no selection
    };

    // The Refresh: the readable endpoint names, then "JACK: <client>" for each of jackClients (in
    // their order; JackClients() gives the running server's), and the saved device ("SOUNDCARD",
    // default "") selected: an empty name selects entry 0 (when there is one), a name in the list
    // (ignoring case) selects it, any other name leaves no selection. When the endpoints cannot
    // be asked at all (NoEnumerator) and there is no JACK client either, there is no list
    // (nullopt: the shown list stays as it was). Selecting does not save anything.
    static std::optional<DeviceList> ListDevices(AudioEndpoints& endpoints,
                                                 const QStringList& jackClients = {});

    // The clients with audio outputs of the default JACK server (JACK_DEFAULT_SERVER, else
    // "default"), in the server's order, the hardware's capture ports being client "system".
    // Empty when no JACK server runs: that is only traced, and libjack prints nothing. Costs one
    // short-lived connection to the server, or a failed connect to its socket.
    static QStringList JackClients();

    // The prefix that makes a device name a JACK client's: "JACK: system".
    static constexpr const char* kJackPrefix = "JACK: ";
    static QString JackDeviceName(const QString& client);
    // The JACK client a device name stands for ("JACK: system" → "system", case of the prefix
    // ignored); nullopt for any other name (a sound-server device).
    static std::optional<QString> JackClientOf(const QString& device);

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
    // The same match, but nullopt when no device matches (instead of device 0).
    static std::optional<uint32_t> FindDevice(const QString& saved, WaveInApi& waveIn);

    static constexpr int kMaxFriendlyName = 1023;
    static constexpr int kMaxSavedName = 255;
};
