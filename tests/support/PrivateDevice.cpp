#include "tests/support/PrivateDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

std::atomic<int> g_serial{0};

QString Run(const QString& program, const QStringList& args, bool* pOk) {
    QProcess process;
    process.start(program, args);
    const bool finished = process.waitForFinished(10000);
    *pOk = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

PrivateDevice::PrivateDevice(const QString& tag) {
    const QString id = QStringLiteral("%1_%2_%3").arg(tag).arg(getpid()).arg(g_serial++);
    _sink = QStringLiteral("orvane_sink_") + id;
    _description = QStringLiteral("Orvane ") + id;
    _sinkModule = LoadModule({QStringLiteral("module-null-sink"),
                              QStringLiteral("sink_name=") + _sink, QStringLiteral("rate=11025"),
                              QStringLiteral("channels=1"), QStringLiteral("format=s16le")});
    if (_sinkModule < 0)
        return;
    _sourceModule = LoadModule(
        {QStringLiteral("module-remap-source"),
         QStringLiteral("master=") + _sink + QStringLiteral(".monitor"),
         QStringLiteral("source_name=orvane_src_") + id,
         QStringLiteral("source_properties=\"device.description='%1'\"").arg(_description)});
}

PrivateDevice::~PrivateDevice() {
    if (_playerPid > 0)
        kill(static_cast<pid_t>(_playerPid), SIGTERM);
    Unplug();
    if (!_rawFile.isEmpty())
        QFile::remove(_rawFile);
}

int PrivateDevice::LoadModule(const QStringList& args) {
    bool ok = false;
    const QString out =
        Run(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + args, &ok);
    bool isNumber = false;
    const int module = out.toInt(&isNumber);
    return ok && isNumber ? module : -1;
}

bool PrivateDevice::ServerAnswers() {
    bool ok = false;
    Run(QStringLiteral("pactl"), {QStringLiteral("info")}, &ok);
    return ok;
}

bool PrivateDevice::WaitUntilListed(bool present) const {
    const QString source =
        QStringLiteral("orvane_src_") + _sink.mid(QStringLiteral("orvane_sink_").size());
    for (int i = 0; i < 200; ++i) {
        bool ok = false;
        const QString sources =
            Run(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")}, &ok);
        const bool listed = ok && sources.contains(source);
        if (listed == present)
            return true;
        QThread::msleep(50);
    }
    return false;
}

bool PrivateDevice::Play(const std::vector<int16_t>& samples) {
    _rawFile = QDir::temp().filePath(_sink + QStringLiteral(".raw"));
    QFile file(_rawFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto bytes = static_cast<qint64>(samples.size() * sizeof(int16_t));
    if (file.write(reinterpret_cast<const char*>(samples.data()), bytes) != bytes)
        return false;
    file.close();
    return QProcess::startDetached(
        QStringLiteral("pacat"),
        {QStringLiteral("--playback"), QStringLiteral("--device=") + _sink,
         QStringLiteral("--format=s16le"), QStringLiteral("--rate=11025"),
         QStringLiteral("--channels=1"), QStringLiteral("--raw"), _rawFile},
        QString(), &_playerPid);
}

void PrivateDevice::Unplug() {
    bool ok = false;
    if (_sourceModule >= 0)
        Run(QStringLiteral("pactl"),
            {QStringLiteral("unload-module"), QString::number(_sourceModule)}, &ok);
    if (_sinkModule >= 0)
        Run(QStringLiteral("pactl"),
            {QStringLiteral("unload-module"), QString::number(_sinkModule)}, &ok);
    _sourceModule = -1;
    _sinkModule = -1;
}

void PrivateDevice::EnsureApplication() {
    static int argc = 1;
    static char name[] = "orvane_audio_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}
