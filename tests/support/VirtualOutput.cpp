/*
 * Gives a test its own null sink, an optional source remapped from that sink's monitor, and a
 * detached pacat process that plays a raw file into the sink. The sink and source are modules
 * loaded on the server through pactl calls. The object keeps their module indexes and the player's
 * process id, and teardown works from these: a negative index or a zero id means there is nothing
 * to undo.
 */
#include "tests/support/VirtualOutput.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
// Tells apart the objects of one process; the process id in the names tells apart test programs
// running at the same time.
std::atomic<int> g_serial{0};
} // namespace

VirtualOutput::VirtualOutput(const SoundServer& server, const QString& tag, int rate, int channels)
    : _server(server), _rate(rate), _channels(channels) {
    // Tag "rec" in process 41, for the third object made there, gives rec_41_2.
    const QString id = QStringLiteral("%1_%2_%3").arg(tag).arg(getpid()).arg(g_serial++);
    _sink = QStringLiteral("orvane_out_") + id;
    _description = QStringLiteral("Orvane Out ") + id;
    _sinkModule = LoadModule(
        {QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + _sink,
         QStringLiteral("rate=%1").arg(rate), QStringLiteral("channels=%1").arg(channels),
         QStringLiteral("sink_properties=\"device.description='%1'\"").arg(_description)});
}

VirtualOutput::~VirtualOutput() {
    // Users go before what they use: the player writes to the sink and the source has the sink's
    // monitor as its master, so the sink is unloaded last.
    StopPlayer();
    RemoveSource();
    if (_sinkModule >= 0)
        _server.Pactl({QStringLiteral("unload-module"), QString::number(_sinkModule)});
    if (!_rawFile.isEmpty())
        QFile::remove(_rawFile);
}

// Loading prints the new module's index, which is the handle for unloading it. A failed call or
// output that is not a number becomes -1, since 0 counts as a valid index.
int VirtualOutput::LoadModule(const QStringList& args) {
    bool ok = false;
    const QString out = _server.Pactl(QStringList{QStringLiteral("load-module")} + args, &ok);
    bool isNumber = false;
    const int module = out.toInt(&isNumber);
    return ok && isNumber ? module : -1;
}

bool VirtualOutput::AddSource() {
    _source = _sink + QStringLiteral("_mic");
    _sourceDescription = _description + QStringLiteral(" Mic");
    _sourceModule = LoadModule(
        {QStringLiteral("module-remap-source"), QStringLiteral("master=") + MonitorSource(),
         QStringLiteral("source_name=") + _source,
         QStringLiteral("source_properties=\"device.description='%1'\"").arg(_sourceDescription)});
    return _sourceModule >= 0;
}

void VirtualOutput::RemoveSource() {
    if (_sourceModule >= 0)
        _server.Pactl({QStringLiteral("unload-module"), QString::number(_sourceModule)});
    // Forgetting the index makes a second call do nothing, so the destructor can follow a test
    // that already unplugged the source.
    _sourceModule = -1;
}

bool VirtualOutput::Play(const std::vector<int16_t>& frames) {
    StopPlayer();
    _rawFile = QDir::temp().filePath(_sink + QStringLiteral(".raw"));
    QFile file(_rawFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The vector holds single samples, not whole frames: 100 stereo frames are 200 elements, so
    // 400 bytes.
    const auto bytes = static_cast<qint64>(frames.size() * sizeof(int16_t));
    if (file.write(reinterpret_cast<const char*>(frames.data()), bytes) != bytes)
        return false;
    // Closing flushes the data before the other process opens the file by name.
    file.close();
    return QProcess::startDetached(
        QStringLiteral("pacat"),
        _server.ServerArgs() +
            QStringList{QStringLiteral("--playback"), QStringLiteral("--device=") + _sink,
                        QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(_rate),
                        QStringLiteral("--channels=%1").arg(_channels), QStringLiteral("--raw"),
                        _rawFile},
        QString(), &_playerPid);
}

void VirtualOutput::StopPlayer() {
    // The check matters because kill with process id 0 signals the caller's whole process group.
    if (_playerPid > 0)
        kill(static_cast<pid_t>(_playerPid), SIGTERM);
    _playerPid = 0;
}
