/*
 * Lays out four number fields preset from the axes handed in and turns their contents into a
 * frequency view and a level view when asked. Nothing is applied from here: Frequency and Level
 * compute from the fields as they stand at the call, whether or not the dialog was accepted, so
 * the caller checks the result first.
 */
#include "shell/RangeDialog.h"

#include "display/geometry/ZoomView.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Range comes before value: a new spin box ends at 99.99, so a value of 20000 set first would be
// cut to that.
QDoubleSpinBox* Box(double low, double high, double value, const QString& suffix, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(1);
    box->setRange(low, high);
    box->setValue(value);
    box->setSuffix(suffix);
    box->setAccelerated(true);
    return box;
}

} // namespace

RangeDialog::RangeDialog(const FrequencyAxis& frequency, const AmplitudeAxis& amplitude,
                         QWidget* parent)
    : QDialog(parent), _frequency(frequency), _bDbfs(amplitude.Scale() == AmplitudeScale::Dbfs) {
    setWindowTitle(tr("Range"));
    auto* form = new QFormLayout;
    _pLow = Box(frequency.WholeLowHz(), frequency.WholeHighHz(), frequency.LowHz(),
                QStringLiteral(" Hz"), this);
    _pHigh = Box(frequency.WholeLowHz(), frequency.WholeHighHz(), frequency.HighHz(),
                 QStringLiteral(" Hz"), this);
    // The lowest top leaves room for the narrowest range above the lowest floor. On a linear scale
    // 0 and 90 only fill the disabled fields.
    _pTop = Box(ZoomView::kLowestFloorDb + ZoomView::kLeastRangeDb, ZoomView::kHighestTopDb,
                _bDbfs ? amplitude.TopDb() : 0.0, QStringLiteral(" dBFS"), this);
    _pRange = Box(ZoomView::kLeastRangeDb, ZoomView::kMostRangeDb,
                  _bDbfs ? amplitude.RangeDb() : 90.0, QStringLiteral(" dB"), this);
    form->addRow(tr("&Lowest frequency:"), _pLow);
    form->addRow(tr("&Highest frequency:"), _pHigh);
    form->addRow(tr("&Top level:"), _pTop);
    form->addRow(tr("&Range below it:"), _pRange);
    _pTop->setEnabled(_bDbfs);
    _pRange->setEnabled(_bDbfs);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (!_bDbfs)
        layout->addWidget(new QLabel(
            tr("Levels can be set on a dBFS scale (Amplitude in the Display panel)."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

FrequencyView RangeDialog::Frequency() const {
    return ZoomView::FrequencyWithin(_frequency, _pLow->value(), _pHigh->value());
}

// The default view keeps those filler numbers from reaching the display on a linear scale.
LevelView RangeDialog::Level() const {
    if (!_bDbfs)
        return {};
    return ZoomView::LevelWithin(_pTop->value(), _pRange->value());
}
