#pragma once

#include <QDialog>

class QLabel;

// The About box: program icon, name and version, copyright, a link to the home page, the
// keyboard shortcuts and OK. The link opens HomePageUrl through the application's URL opener
// (a message says so when no browser could be opened). UI thread only.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // The link control (object name "WebLocationLink"); exposed for tests.
    QLabel* Link() const { return _pLink; }
    // The shortcut list as the box shows it (rich text): every row of ShortcutTable(), then the
    // Alt and Tab keys of the ribbon.
    static QString ShortcutsText();

private:
    QLabel* _pLink = nullptr; // owned by the dialog as a child widget
};
