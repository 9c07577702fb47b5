/*
 * Builds channel labels; position goes in last, so its percent signs stay literal.
 */
#include "capture/SampleSource.h"

QString SourceFormat::ChannelName(int channel, const QString& position) {
    return position.isEmpty() ? QString::number(channel)
                              : QStringLiteral("%1 %2").arg(channel).arg(position);
}
