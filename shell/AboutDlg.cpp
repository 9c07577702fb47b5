/*
 * Builds the About box at fixed positions without a layout manager. The constructor converts
 * dialog units to pixels, places the labels from top to bottom, then measures the wrapped shortcut
 * list and puts OK and the bottom edge beneath it. ShortcutsText supplies that list as rich text,
 * so its length decides the height of the box.
 */
#include "shell/AboutDlg.h"

#include "shell/KeyboardShortcuts.h"
#include "shell/WebAddresses.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRect>

namespace {

// The box is laid out in dialog units (a quarter of the average character width, an eighth of
// the character height of the dialog font), so it keeps its proportions at any font size.
class DialogUnits {
public:
    explicit DialogUnits(const QFontMetrics& metrics)
        : _dX(metrics.averageCharWidth() / 4.0), _dY(metrics.height() / 8.0) {}
    QRect Rect(int x, int y, int width, int height) const {
        // Each value is rounded on its own. With an average width of 6 and a height of 16, a unit
        // is 1.5 by 2 pixels, and the icon's 14, 14, 21, 20 becomes 21, 28, 32, 40.
        return QRect(qRound(x * _dX), qRound(y * _dY), qRound(width * _dX), qRound(height * _dY));
    }

private:
    // Fractions are kept: a width of 7 gives 1.75, which makes the 221 units of the box 387 pixels
    // wide instead of 221.
    double _dX;
    double _dY;
};

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Orvane"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Measured once, so a later font change does not move the controls.
    const DialogUnits du(fontMetrics());

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Icon"));
    const QRect iconRect = du.Rect(14, 14, 21, 20);
    icon->setGeometry(iconRect);
    icon->setPixmap(QApplication::windowIcon().pixmap(iconRect.size()));

    auto* version = new QLabel(QStringLiteral("Orvane, Version 1.0"), this);
    version->setObjectName(QStringLiteral("Version"));
    version->setTextFormat(Qt::PlainText);
    version->setGeometry(du.Rect(42, 14, 114, 8));

    auto* copyright = new QLabel(QStringLiteral("Copyright (C) 2026 QorSoft"), this);
    copyright->setObjectName(QStringLiteral("Copyright"));
    copyright->setTextFormat(Qt::PlainText);
    copyright->setGeometry(du.Rect(42, 26, 114, 8));

    const QString homePage = QString::fromLatin1(WebAddresses::HomePageUrl);
    _pLink = new QLabel(this);
    _pLink->setObjectName(QStringLiteral("WebLocationLink"));
    _pLink->setTextFormat(Qt::RichText);
    _pLink->setText(
        QStringLiteral("<a href=\"%1\">www.example.com Web Location</a>").arg(homePage));
    _pLink->setTextInteractionFlags(Qt::TextBrowserInteraction);
    _pLink->setOpenExternalLinks(false); // opened through the replaceable opener instead
    // Must follow the interaction flags, because setting those with keyboard links gives the label
    // a focus policy that also accepts clicks.
    _pLink->setFocusPolicy(Qt::TabFocus);
    _pLink->setGeometry(du.Rect(23, 52, 175, 14));
    // The address is captured by value, since the local string is gone when the link is activated.
    connect(_pLink, &QLabel::linkActivated, this,
            [homePage](const QString&) { WebAddresses::Open(homePage); });

    auto* shortcuts = new QLabel(this);
    shortcuts->setObjectName(QStringLiteral("Shortcuts"));
    shortcuts->setTextFormat(Qt::RichText);
    shortcuts->setWordWrap(true);
    shortcuts->setText(ShortcutsText());
    // The height of 0 is a placeholder. The real one comes from heightForWidth, which needs the
    // text and the word wrap to be set first.
    const QRect shortcutsRect = du.Rect(14, 72, 193, 0);
    shortcuts->setGeometry(shortcutsRect.x(), shortcutsRect.y(), shortcutsRect.width(),
                           shortcuts->heightForWidth(shortcutsRect.width()));

    // OK keeps its place at the right, below the shortcuts.
    const int below = shortcuts->geometry().bottom() + du.Rect(0, 0, 0, 8).height();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    const QRect okRect = du.Rect(164, 0, 50, 14);
    ok->setGeometry(okRect.x(), below, okRect.width(), okRect.height());
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // The height ends 7 units below OK. The size is fixed because no layout would rearrange the
    // controls.
    setFixedSize(du.Rect(0, 0, 221, 0).width(),
                 below + okRect.height() + du.Rect(0, 0, 0, 7).height());
}

QString CAboutDlg::ShortcutsText() {
    QString rows;
    auto row = [&rows](const QString& keys, const QString& what) {
        rows += QStringLiteral("<tr><td style=\"padding-right: 12px\">%1</td><td>%2</td></tr>")
                    .arg(keys.toHtmlEscaped(), what.toHtmlEscaped());
    };
    // The table's key names are turned into the platform's own notation. Alt and Tab follow by
    // hand as plain text.
    for (const ShortcutRow& shortcut : ShortcutTable())
        row(QKeySequence(QString::fromLatin1(shortcut.keys)).toString(QKeySequence::NativeText),
            QString::fromUtf8(shortcut.description));
    row(QStringLiteral("Alt"), QStringLiteral("Key tips: every ribbon command by its letters"));
    row(QStringLiteral("Tab"), QStringLiteral("Move through the ribbon and the displays"));
    return QStringLiteral("<b>Keyboard shortcuts</b><table>%1</table>").arg(rows);
}
