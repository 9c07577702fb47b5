/*
 * Builds a small modal-style form whose spin box drives a memory estimate, and leaves storing the
 * choice to the caller, who reads it back through Seconds().
 */
#include "shell/ReplayLengthDialog.h"

#include "capture/InputTap.h"
#include "settings/Settings.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

ReplayLengthDialog::ReplayLengthDialog(int seconds, int rate, int channels, QWidget* parent)
    : QDialog(parent), _iRate(rate), _nChannels(channels) {
    setWindowTitle(tr("Replay Length"));
    _pSeconds = new QSpinBox(this);
    // The range comes before the value because a spin box clamps what it is given: under Qt's
    // default 0 to 99, a setting of 120 would become 99.
    _pSeconds->setRange(Settings::ReplaySeconds.minValue, Settings::ReplaySeconds.maxValue);
    _pSeconds->setSuffix(QStringLiteral(" s"));
    _pSeconds->setValue(seconds);
    _pSeconds->setAccelerated(true);
    _pMemory = new QLabel(this);
    _pMemory->setObjectName(QStringLiteral("ReplayMemory"));
    auto* label = new QLabel(tr("&Keep the last:"), this);
    label->setBuddy(_pSeconds);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(_pSeconds);
    row->addWidget(_pMemory, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(
        new QLabel(tr("Every channel is kept as received; Save Last writes them."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(_pSeconds, &QSpinBox::valueChanged, this, &ReplayLengthDialog::ShowMemory);
    // The value was set before the connection existed, so the label needs this first fill.
    ShowMemory();
}

// Reads the box directly, so after Cancel it still returns the edited number; check the dialog's
// result first.
int ReplayLengthDialog::Seconds() const {
    return _pSeconds->value();
}

void ReplayLengthDialog::ShowMemory() {
    _pMemory->setText(InputTap::ReplayMemoryText(_pSeconds->value(), _iRate, _nChannels));
}
