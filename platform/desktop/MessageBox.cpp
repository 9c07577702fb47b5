/*
 * Shows modal message boxes through a replaceable layer: AppMessageBox looks at the installed
 * pointer on each call and falls back to one QtMessageBox built on first use.
 */
#include "platform/desktop/MessageBox.h"

#include "platform/core/Profile.h"

#include <QApplication>
#include <QMessageBox>

namespace {

class QtMessageBox final : public MessageBoxLayer {
public:
    void Show(const QString& text, Icon icon) override {
        QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Information,
                        QString::fromLatin1(Profile::kApplication), text, QMessageBox::Ok,
                        QApplication::activeWindow());
        // Runs a nested event loop, so other events are still handled before Show returns.
        box.exec();
    }
};

MessageBoxLayer* g_installed = nullptr;

} // namespace

MessageBoxLayer& AppMessageBox() {
    static QtMessageBox qtBox;
    return g_installed ? *g_installed : qtBox;
}

void SetAppMessageBox(MessageBoxLayer* layer) {
    g_installed = layer;
}
