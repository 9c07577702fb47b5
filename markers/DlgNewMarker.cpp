/*
 * Lays out a modal form for one frequency and keeps it open until the input passes. accept() puts
 * the text through ParseFrequency and then checks the value against the taken markers; either
 * failure goes to Refuse, which leaves the dialog running. Success writes through the caller's
 * pointer before the base class ends exec().
 */
#include "markers/DlgNewMarker.h"

#include "markers/DialogUnits.h"
#include "markers/ParseFrequency.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

DlgNewMarker::DlgNewMarker(QWidget* parent, int32_t* pFrequency, int32_t maxHz,
                           std::vector<int32_t> taken, std::optional<int32_t> editing)
    : QDialog(parent), _pFrequency(pFrequency), _iMaxHz(maxHz), _vTaken(std::move(taken)),
      _iEditing(editing) {
    setWindowTitle(editing ? QStringLiteral("Edit Marker") : QStringLiteral("Define New Marker"));
    setModal(true);
    const DialogUnits du(font());
    setFixedSize(du.X(251), du.Y(75));

    // Created in template order, which is also the tab order.
    _pEdit = new QLineEdit(this);
    _pEdit->setObjectName(QStringLiteral("frequencyEdit"));
    _pEdit->setGeometry(du.Rect(52, 11, 75, 14));
    if (editing) {
        _pEdit->setText(QString::number(*editing));
        _pEdit->selectAll();
    }

    _pOk = new QPushButton(QStringLiteral("OK"), this);
    _pOk->setObjectName(QStringLiteral("okButton"));
    _pOk->setDefault(true);
    _pOk->setGeometry(du.Rect(74, 54, 50, 14));

    _pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    _pCancel->setObjectName(QStringLiteral("cancelButton"));
    _pCancel->setGeometry(du.Rect(128, 54, 50, 14));

    auto* label = new QLabel(QStringLiteral("Frequency"), this);
    label->setGeometry(du.Rect(7, 15, 35, 8));
    label->setBuddy(_pEdit);
    auto* hint = new QLabel(QStringLiteral("Enter Frequency in Hz. e.g. 2600"), this);
    hint->setGeometry(du.Rect(134, 14, 108, 8));

    // Under the field, between it and the buttons: room for two lines.
    _pReason = new QLabel(this);
    _pReason->setObjectName(QStringLiteral("reasonLabel"));
    _pReason->setWordWrap(true);
    _pReason->setStyleSheet(QStringLiteral("color: #a00000"));
    _pReason->setGeometry(du.Rect(52, 29, 190, 22));

    // The template's box is narrow for desktop fonts; let the hint take the room it needs.
    hint->adjustSize();
    // right() is the last pixel column inside the hint, so a value equal to width() already lies
    // one column past the dialog's edge.
    if (hint->geometry().right() >= width())
        setFixedWidth(hint->geometry().right() + du.X(7));
    // Comes after the possible widening, so that the reason label reaches to the same margin in
    // the final width.
    _pReason->resize(width() - _pReason->x() - du.X(7), _pReason->height());

    connect(_pOk, &QPushButton::clicked, this, &DlgNewMarker::accept);
    connect(_pCancel, &QPushButton::clicked, this, &DlgNewMarker::reject);
    // textEdited is emitted for the user's changes, not for setText.
    connect(_pEdit, &QLineEdit::textEdited, _pReason, &QLabel::clear);
    _pEdit->setFocus();
}

void DlgNewMarker::Refuse(const QString& reason) {
    _pReason->setText(reason);
    _pEdit->setFocus();
    _pEdit->selectAll();
}

void DlgNewMarker::accept() {
    const FrequencyInput input = ParseFrequency(_pEdit->text(), _iMaxHz);
    if (!input._iValue) {
        Refuse(input._sReason);
        return;
    }
    const int32_t value = *input._iValue;
    // An empty _iEditing compares unequal to every value, so a new marker is always looked up.
    // When editing 440 with 100 and 440 taken, 440 passes and 100 is refused.
    if (value != _iEditing && std::find(_vTaken.begin(), _vTaken.end(), value) != _vTaken.end()) {
        Refuse(QStringLiteral("%1 Hz is a marker already.").arg(value));
        return;
    }
    *_pFrequency = value;
    QDialog::accept();
}
