/*
 * Builds the mail address of an error report and hands addresses to the desktop's programs,
 * showing a message box suited to the address's scheme when nothing opens.
 */
#include "shell/WebAddresses.h"

#include "platform/desktop/MessageBox.h"
#include "platform/desktop/UrlOpener.h"

namespace WebAddresses {

QString ErrorReportAddress(const QString& supportAddress) {
    const QString lineBreak = QStringLiteral("%0d%0a");
    return QStringLiteral("mailto:") + supportAddress +
           QStringLiteral("?subject=Orvane Error Report") +
           QStringLiteral("&body=Describe here the problem you have.") + lineBreak + lineBreak;
}

bool Open(const QString& address) {
    if (AppUrlOpener().Open(address))
        return true;
    const QUrl url = UrlOpener::ToUrl(address);
    const QString text =
        url.scheme() == QLatin1String("mailto")
            ? QStringLiteral("No mail program could be opened for a message to %1.\n\n"
                             "Set up a default mail program for the desktop, or write to "
                             "that address from your own mail.")
                  .arg(url.path())
            : QStringLiteral("No web browser could be opened for the page\n%1\n\n"
                             "Set up a default web browser for the desktop, or open the page "
                             "in a browser yourself.")
                  .arg(address);
    AppMessageBox().Show(text, MessageBoxLayer::Icon::Error);
    return false;
}

} // namespace WebAddresses
