#include "shell/WebAddresses.h"

namespace WebAddresses {

QString ErrorReportAddress(const QString& supportAddress) {
    const QString lineBreak = QStringLiteral("%0d%0a");
    return QStringLiteral("mailto:") + supportAddress +
           QStringLiteral("?subject=Orvane Error Report") +
           QStringLiteral("&body=Describe here the problem you have.") + lineBreak + lineBreak;
}

} // namespace WebAddresses
