#pragma once

#include <QString>

// The application message box: captioned with the application title "Orvane". Replaceable so
// that tests can read what would have been shown. UI thread only.
class MessageBoxLayer {
public:
    enum class Icon { Error, Information };
    virtual ~MessageBoxLayer() = default;
    // Shows text with an OK button and waits until the user closes it.
    virtual void Show(const QString& text, Icon icon) = 0;
};

// The layer in use: a QMessageBox unless a test installed its own.
MessageBoxLayer& AppMessageBox();
// Installs layer (not owned; nullptr restores the QMessageBox). For tests.
void SetAppMessageBox(MessageBoxLayer* layer);
