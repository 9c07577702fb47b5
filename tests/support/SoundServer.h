#pragma once

#include <QString>
#include <QStringList>

// The sound server a test talks to, through the command-line tools (pactl, pacat) of the
// PulseAudio protocol: the private server scripts/test.sh started (address empty), or one of the
// test's own in a runtime folder of its own (Start), which it may stop and start again.
//
// Which kind of server runs is named by ORVANE_SOUND_SERVER ("pulseaudio" or "pipewire"), which
// scripts/test.sh sets for each pass; unset, it is asked from the running server.
//
// Threads: the test's thread only.
class SoundServer {
public:
    enum class Kind { PulseAudio, PipeWire };

    // The server scripts/test.sh started.
    SoundServer() = default;
    // A server of the given kind in runtimeDir (not started yet).
    SoundServer(Kind kind, const QString& runtimeDir);
    // Stops a server of the test's own.
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Starts or stops the test's own server with its script; true when the script succeeded.
    bool Start();
    bool Stop();
    // Kills the process that serves the protocol (pulseaudio, or pipewire-pulse) outright, as a
    // crash would; Stop still tidies up after it. True when there was one to kill.
    bool Kill();

    // The libpulse server string of this server; empty for the default one.
    const QString& Address() const { return _address; }
    // True when the server answers pactl.
    bool Answers() const;
    // Runs pactl (with this server) and returns its output; *pOk tells whether it succeeded.
    QString Pactl(const QStringList& args, bool* pOk = nullptr) const;
    // The arguments that point pactl and pacat at this server.
    QStringList ServerArgs() const;

    // The kind of server this test run is about.
    static Kind CurrentKind();
    static const char* Name(Kind kind) {
        return kind == Kind::PipeWire ? "pipewire" : "pulseaudio";
    }

private:
    bool Script(const char* command) const;

    Kind _kind = Kind::PulseAudio;
    QString _runtimeDir; // empty: not a server of the test's own
    QString _address;
    bool _bStarted = false;
};
