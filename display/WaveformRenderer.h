#pragma once

#include "display/ScopeRenderer.h"
#include "display/WaveformPicture.h"
#include "display/geometry/ScopePoint.h"

#include <QPointF>

#include <atomic>
#include <cstdint>
#include <vector>

// The waveform display's renderer (see ViewOscopeCtrlSineWave for the picture). Each result
// replaces the picture: of the results drawn as one frame only the newest shows, so only it is
// drawn; a frame normally writes only the old and the new trace's pixels around the grid
// (WaveformPicture). The idle frame draws the newest result drawn so far again at the current
// size (the grid alone before the first).
//
// Threads as ScopeRenderer says. The sensitivity is shared (atomic: a result sees a change at the
// latest one result late); the result taken is the worker's alone; the result shown and the
// point arrays belong to the frames (under the control's frame lock).
class WaveformRenderer : public ScopeRenderer {
public:
    static constexpr int kDefaultSensitivity = 128;

    explicit WaveformRenderer(DrawSurface& surface);
    ~WaveformRenderer() override;

    // The divisor from sample value to pixels; below 1 draws as 1. Any thread.
    int Sensitivity() const { return _iSensitivity.load(); }
    void SetSensitivity(int sensitivity) { _iSensitivity.store(sensitivity); }

    void TakeResult(const SpectrumRecord& record, const DisplayOptions& options) override;
    void DrawFrame(const DisplayOptions& options) override;
    void SkipFrame(const DisplayOptions& options) override;
    void DrawIdleFrame(const DisplayOptions& options) override;

private:
    // The trace of the result shown on the open frame, at its current size.
    void DrawTrace();
    // The grid over the trace, with the surface's drawing operations.
    void DrawGrid();

    std::atomic<int> _iSensitivity{kDefaultSensitivity};

    // The worker's alone: the newest result taken and not yet drawn (its samples and the
    // sensitivity then).
    std::vector<int16_t> _vSamples;
    int _iTakenSensitivity = kDefaultSensitivity;
    bool _bTaken = false;
    // The frames' (under the frame lock): the result shown, and the trace, N + 10 points
    // allocated by the first frame and reused.
    std::vector<int16_t> _vShown;
    int _iShownSensitivity = kDefaultSensitivity;
    std::vector<ScopePoint> _pPoints;
    std::vector<QPointF> _vTrace; // the same points for the picture
    WaveformPicture::Figures _figures;
    WaveformPicture _picture;
    std::vector<int> _vGridColumns;
    std::vector<int> _vGridRows;
};
