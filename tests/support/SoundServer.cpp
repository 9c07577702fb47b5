/*
 * Controls a sound server by running external programs: a shell script starts and stops it, and
 * pactl queries it. An empty address means the default server, for which pactl gets no server
 * argument. Whether Start has been called is remembered, so that the destructor stops only a
 * server of the test's own.
 */
#include "tests/support/SoundServer.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/types.h>

// For a runtimeDir of /tmp/a the address is unix:/tmp/a/pulse/native.
SoundServer::SoundServer(Kind kind, const QString& runtimeDir)
    : _kind(kind), _runtimeDir(runtimeDir),
      _address(QStringLiteral("unix:") + runtimeDir + QStringLiteral("/pulse/native")) {}

SoundServer::~SoundServer() {
    if (_bStarted)
        Stop();
}

bool SoundServer::Script(const char* command) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script must work in this server's own folder; inherited PulseAudio variables could point
    // its tools at another server.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _runtimeDir);
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("PULSE_RUNTIME_PATH"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString script =
        QStringLiteral(ORVANE_SCRIPTS_DIR "/") +
        (_kind == Kind::PipeWire ? QStringLiteral("pipewire.sh") : QStringLiteral("pulse.sh"));
    process.start(script, {QString::fromLatin1(command)});
    // False as well when the script cannot be started or runs longer than 60 s.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool SoundServer::Start() {
    // Set before the script runs, so that the destructor also cleans up after a start that failed
    // halfway.
    _bStarted = true;
    return Script("start") && Answers();
}

bool SoundServer::Stop() {
    _bStarted = false;
    return Script("stop");
}

bool SoundServer::Kill() {
    // Where the scripts keep the protocol server's process id.
    QFile pidFile(_runtimeDir + (_kind == Kind::PipeWire
                                     ? QStringLiteral("/orvane-pipewire/pipewire-pulse.pid")
                                     : QStringLiteral("/pulse/orvane-pulse.pid")));
    // With an empty folder the path would begin at the file system's root, so the default server
    // is refused here.
    if (_runtimeDir.isEmpty() || !pidFile.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const int pid = QString::fromLatin1(pidFile.readAll()).trimmed().toInt(&ok);
    // Zero and negative ids are excluded because kill would signal whole process groups for them.
    return ok && pid > 0 && kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

QStringList SoundServer::ServerArgs() const {
    if (_address.isEmpty())
        return {};
    return {QStringLiteral("--server=") + _address};
}

QString SoundServer::Pactl(const QStringList& args, bool* pOk) const {
    QProcess process;
    process.start(QStringLiteral("pactl"), ServerArgs() + args);
    const bool finished = process.waitForFinished(10000);
    const bool ok =
        finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (pOk)
        *pOk = ok;
    // The output is returned even after a failure, so callers that care must look at *pOk.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool SoundServer::Answers() const {
    bool ok = false;
    Pactl({QStringLiteral("info")}, &ok);
    return ok;
}

SoundServer::Kind SoundServer::CurrentKind() {
    const QByteArray named = qgetenv("ORVANE_SOUND_SERVER");
    if (named == "pipewire")
        return Kind::PipeWire;
    if (named == "pulseaudio")
        return Kind::PulseAudio;
    // Reached when the variable is unset or holds another value. A server that does not answer
    // counts as PulseAudio.
    SoundServer server;
    return server.Pactl({QStringLiteral("info")}).contains(QStringLiteral("on PipeWire"))
               ? Kind::PipeWire
               : Kind::PulseAudio;
}
