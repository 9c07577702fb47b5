#pragma once

#include "display/geometry/AmplitudeAxis.h"
#include "display/geometry/FrequencyAxis.h"

#include <QDialog>

class QDoubleSpinBox;

// Range... (Analysis tab, Range panel): the spectrum's frequency and level ranges typed in. Opens
// with the axes as drawn now; the frequencies may lie anywhere on the whole axis, the levels are
// the dBFS scale's (on the linear scale they cannot be set and show disabled). UI thread only.
class RangeDialog : public QDialog {
    Q_OBJECT
public:
    RangeDialog(const FrequencyAxis& frequency, const AmplitudeAxis& amplitude,
                QWidget* parent = nullptr);

    // What was typed, brought onto the axes (ZoomView::FrequencyWithin, LevelWithin); the level
    // view is whole on the linear scale.
    FrequencyView Frequency() const;
    LevelView Level() const;

    QDoubleSpinBox* LowBox() const { return _pLow; }
    QDoubleSpinBox* HighBox() const { return _pHigh; }
    QDoubleSpinBox* TopBox() const { return _pTop; }
    QDoubleSpinBox* RangeBox() const { return _pRange; }

private:
    FrequencyAxis _frequency;
    bool _bDbfs;
    QDoubleSpinBox* _pLow; // child widgets
    QDoubleSpinBox* _pHigh;
    QDoubleSpinBox* _pTop;
    QDoubleSpinBox* _pRange;
};
