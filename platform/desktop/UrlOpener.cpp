/*
 * Parses an address into a URL and hands it to the desktop, unless another opener is installed,
 * which AppUrlOpener checks anew on each call.
 */
#include "platform/desktop/UrlOpener.h"

#include <QDesktopServices>

namespace {

class DesktopUrlOpener final : public UrlOpener {
public:
    bool Open(const QString& address) override { return QDesktopServices::openUrl(ToUrl(address)); }
};

UrlOpener* g_installed = nullptr;

} // namespace

QUrl UrlOpener::ToUrl(const QString& address) {
    return QUrl(address, QUrl::TolerantMode);
}

UrlOpener& AppUrlOpener() {
    static DesktopUrlOpener desktop;
    return g_installed ? *g_installed : desktop;
}

void SetAppUrlOpener(UrlOpener* opener) {
    g_installed = opener;
}
