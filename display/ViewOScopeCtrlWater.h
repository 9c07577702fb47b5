#pragma once

#include "display/ViewOScopeCtrl.h"
#include "display/WaterfallRenderer.h"

// The waterfall display. Each transform result becomes one pixel row of coloured segments, one
// per bin, coloured by the bin's magnitude in seven levels (WaterfallGeometry); the rows run down
// from the top, and the result after the row 10 pixels above the bottom edge wipes the picture and
// starts again at row 0. The picture on the surface is the only record of earlier rows. Over them
// lie a grey 100-pixel grid counted from the bottom edge and white frequency labels every 100
// pixels along the bottom edge, naming the bins drawn under them, as if every result drew them
// again; a frame normally writes its rows around them (WaterfallPicture) and draws them only when
// they move.
//
// Display options (ViewOScopeCtrl::SetDisplayOptions; the defaults draw exactly the above):
//  - dBFS amplitude: a bin's colour is DbColourScale::ColourIndex of its level
//    (DbfsFromMagnitude) with the options' top and range instead of magnitude / sensitivity, and
//    a colour legend (the six bands, each with its lowest level) sits in the top right corner,
//    left out when the window is too small to hold it whole;
//  - logarithmic frequency axis: each bin's segment is FrequencyAxis::BinSpan, and the labels come
//    from the same axis;
//  - round ticks: labels at FrequencyTicks::RoundTicks with their unit, the grid's columns at the
//    ticks. Every label of a non-default axis is shifted inside the window (LabelPlacement).
//  - colour map (DisplayOptions::_colourMap): viridis, magma, inferno or greyscale colour each bin
//    continuously (ColourMaps: the level's place on the dBFS scale, or octaves of the linear
//    one), the legend on the dBFS scale is a colour bar beside the band levels, and the grid rows
//    on the left are labelled with the time from the sweep's top row;
//  - pace (DisplayOptions::_nWaterfallRows): 10, 25 or 50 rows a second, each the power average
//    of the blocks of its time (RowAverager), with the time axis as above;
//  - zoom (DisplayOptions::_view): the frequencies shown, as on the spectrum.
//  A change of the amplitude, frequency, colour or pace options starts the picture afresh: the
//  rows drawn with the old ones are wiped with the next row, and rows taken but not drawn yet
//  are dropped. A zoom or pan keeps them: the rows since the last wipe are drawn again at once
//  on the new frequencies (the renderer keeps them as data, one per row of the picture).
//  - cursor readout: ReadoutAt names the frequency of the bin under the pointer, the time of the
//    row under it relative to the newest row, and that bin's level in that row ("1.034 kHz
//    -1.2 s  -42.1 dBFS"). For this the display keeps, while the option is on, each row's level
//    per pixel column (width x height floats: 8 MB at 1920 x 1080) and forgets it when it is off.
//
// Command: Sensitivity (ID_SLD_SENSITIVITY) takes the last Sensitivity slider's position
// unchanged (at least 1) as the magnitude divisor and stores it (Settings::SensitivityWater).
// Creation reads the stored value as it is and positions every Sensitivity slider on it.
//
// The idle frame (Redraw) draws the grid and labels for the last rate and transform size drawn
// (before the first result: the configured rate and the default transform) with the current
// options; after a change of size or of the picture's options it drops the rows, which belong to
// the old scale, and the next row is row 0.
//
// Threads: the renderer's parts on the analysis worker (see WaterfallRenderer); everything else on
// the UI thread.
class ViewOScopeCtrlWater : public ViewOScopeCtrl {
    Q_OBJECT
public:
    static constexpr int kDefaultSensitivity = WaterfallRenderer::kDefaultSensitivity;

    explicit ViewOScopeCtrlWater(RibbonBar* pRibbon, QWidget* parent = nullptr);
    ~ViewOScopeCtrlWater() override;

    // Handles Sensitivity (an update request leaves it enabled).
    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;
    void OnSensitivity();

    // As stored or set; may be below 1 when read so from the profile (then divides as 1).
    int Sensitivity() const { return _renderer.Sensitivity(); }
    void ShowSliders() const override;
    // The row the next result is drawn on. Only while no worker draws (tests).
    int Row() const { return _renderer.Row(); }

    // The cursor readout at clientPos (see above); nothing off the picture or before the first
    // frame. UI thread.
    std::optional<QString> ReadoutAt(QPointF clientPos) const override;

protected:
    bool OnCreate() override;

private:
    WaterfallRenderer _renderer;
};
