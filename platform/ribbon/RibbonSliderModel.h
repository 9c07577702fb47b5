#pragma once

// Position, range and zoom step of a ribbon slider, without the widget. The position always lies
// in [Min(), Max()]: SetPos clamps, and the zoom buttons move by the step and stop at the ends.
// Plain value type.
class RibbonSliderModel {
public:
    // A range given upside down is put the right way round.
    RibbonSliderModel(int min, int max, int pos);

    int Min() const { return _iMin; }
    int Max() const { return _iMax; }
    int Pos() const { return _iPos; }
    // Returns whether the position changed.
    bool SetPos(int pos);
    int ZoomStep() const { return _iZoomStep; }
    void SetZoomStep(int step) { _iZoomStep = step; }
    // One press of the zoom button: direction -1 (the "-" button) or +1. Returns whether the
    // position changed.
    bool Zoom(int direction);

private:
    int _iMin;
    int _iMax;
    int _iPos;
    int _iZoomStep = 1;
};
