/*
 * Builds a private output with its capture source and polls the server's source list for it.
 */
#include "tests/support/PrivateDevice.h"

#include <QStringList>
#include <QThread>

PrivateDevice::PrivateDevice(const QString& tag, int channels)
    : _output(_server, tag, 11025, channels), _bValid(_output.IsValid() && _output.AddSource()) {}

bool PrivateDevice::WaitUntilListed(bool present) const {
    // 200 rounds with a 50 ms sleep make 10 s; the time pactl itself takes comes on top.
    for (int i = 0; i < 200; ++i) {
        bool ok = false;
        const QString sources = _server.Pactl(
            {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")}, &ok);
        if ((ok && sources.contains(_output.SourceName())) == present)
            return true;
        QThread::msleep(50);
    }
    return false;
}
