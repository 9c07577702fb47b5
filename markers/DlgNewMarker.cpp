#include "markers/DlgNewMarker.h"

#include "markers/DialogUnits.h"
#include "markers/ParseFrequency.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DlgNewMarker::DlgNewMarker(QWidget* parent, int32_t* pFrequency)
    : QDialog(parent), _pFrequency(pFrequency) {
    setWindowTitle(QStringLiteral("Define New Marker"));
    setModal(true);
    const DialogUnits du(font());
    setFixedSize(du.X(251), du.Y(75));

    // Created in template order, which is also the tab order.
    _pEdit = new QLineEdit(this);
    _pEdit->setObjectName(QStringLiteral("frequencyEdit"));
    _pEdit->setGeometry(du.Rect(52, 11, 75, 14));

    _pOk = new QPushButton(QStringLiteral("OK"), this);
    _pOk->setObjectName(QStringLiteral("okButton"));
    _pOk->setDefault(true);
    _pOk->setGeometry(du.Rect(74, 54, 50, 14));

    _pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    _pCancel->setObjectName(QStringLiteral("cancelButton"));
    _pCancel->setGeometry(du.Rect(128, 54, 50, 14));

    auto* label = new QLabel(QStringLiteral("Frequency"), this);
    label->setGeometry(du.Rect(7, 15, 35, 8));
    auto* hint = new QLabel(QStringLiteral("Enter Frequency in Hz. e.g. 2600"), this);
    hint->setGeometry(du.Rect(134, 14, 108, 8));
    // The template's box is narrow for desktop fonts; let the hint take the room it needs.
    hint->adjustSize();
    if (hint->geometry().right() >= width())
        setFixedWidth(hint->geometry().right() + du.X(7));

    connect(_pOk, &QPushButton::clicked, this, &DlgNewMarker::accept);
    connect(_pCancel, &QPushButton::clicked, this, &DlgNewMarker::reject);
    _pEdit->setFocus();
}

void DlgNewMarker::accept() {
    const QString text = _pEdit->text();
    if (text.isEmpty())
        return;
    *_pFrequency = ParseFrequency(text);
    QDialog::accept();
}
