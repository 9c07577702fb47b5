#pragma once

// A ribbon slider with optional zoom buttons ("-" left, "+" right) around the track. Position,
// range and step follow a RibbonSliderModel, so positions are clamped. The user moving the track
// or pressing a zoom button emits Moved() (the ribbon sends the command); SetPos by program emits
// nothing. The track takes the focus by Tab (the arrow keys move it). UI thread only.

#include "platform/ribbon/RibbonElement.h"
#include "platform/ribbon/RibbonSliderModel.h"

#include <QWidget>

#include <functional>

class QSlider;
class QToolButton;

class RibbonSliderWidget : public QWidget, public RibbonSlider {
public:
    // width: pixels of the track; 0 for its natural width.
    RibbonSliderWidget(int id, int min, int max, int pos, int width, bool zoomButtons,
                       QWidget* parent = nullptr);

    int GetPos() const override { return _model.Pos(); }
    void SetPos(int pos, bool redraw = true) override;
    int GetRangeMin() const override { return _model.Min(); }
    int GetRangeMax() const override { return _model.Max(); }
    void SetZoomIncrement(int step) override { _model.SetZoomStep(step); }
    int GetZoomIncrement() const override { return _model.ZoomStep(); }

    // Called after the user changed the position (the model already holds it).
    void SetOnMoved(std::function<void()> onMoved) { _onMoved = std::move(onMoved); }
    // Names the track for screen readers ("Sensitivity") and the zoom buttons after it
    // ("Decrease Sensitivity", "Increase Sensitivity").
    void SetAccessibleTitle(const QString& title);
    QSlider* Track() const { return _pTrack; }
    QToolButton* ZoomOut() const { return _pZoomOut; } // null without zoom buttons
    QToolButton* ZoomIn() const { return _pZoomIn; }

private:
    void ShowModel();
    void UserMoved();

    RibbonSliderModel _model;
    QSlider* _pTrack;                 // owned by this widget
    QToolButton* _pZoomOut = nullptr; // owned by this widget
    QToolButton* _pZoomIn = nullptr;
    std::function<void()> _onMoved;
};
