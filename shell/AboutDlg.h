#pragma once

#include <QDialog>

class QLabel;

// The About box: program icon, name and version, copyright, a link to the home page and OK.
// The link opens HomePageUrl through the application's URL opener. UI thread only.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // The link control (object name "WebLocationLink"); exposed for tests.
    QLabel* Link() const { return _pLink; }

private:
    QLabel* _pLink = nullptr; // owned by the dialog as a child widget
};
