#pragma once

#include "display/BandsRenderer.h"
#include "display/ViewOScopeCtrl.h"

// The Bands display: the spectrum as fractional-octave bands (1/1 to 1/24 octave, the display
// options' band fraction), one amber bar per band from the floor of the level axis up to the
// band's level, with the bands' nominal centre frequencies along the bottom (those that fit
// apart) and the spectrum's dBFS scale (the display options' top and range) at the left, its
// unit carrying the record's weighting ("dBFS(A)"). A bar shows the average while averaging is
// on, else the frame's level; a thin white line across it the held peak while peak hold is on.
// The bands' centres, edges and labels are those of IEC 61260-1 (dsp/OctaveBands), their levels
// the sums of their bins' powers (dsp/BandLevels). Of the results drawn as one frame only the
// newest shows (BandsRenderer draws it).
//
// The display has no slider and no command of its own; it is shown only when the user turns it
// on (the shell's display table).
//
// Threads: the renderer's parts on the analysis worker (see BandsRenderer); everything else on
// the UI thread.
class ViewOScopeCtrlBands : public ViewOScopeCtrl {
    Q_OBJECT
public:
    explicit ViewOScopeCtrlBands(RibbonBar* pRibbon, QWidget* parent = nullptr);
    ~ViewOScopeCtrlBands() override;

private:
    BandsRenderer _renderer;
};
