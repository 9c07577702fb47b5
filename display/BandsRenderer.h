#pragma once

#include "display/ScopeRenderer.h"
#include "display/geometry/BandsGeometry.h"
#include "dsp/BandLevels.h"
#include "dsp/FrequencyWeighting.h"
#include "dsp/WindowFunction.h"

#include <QRgb>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

// The Bands display's renderer (see ViewOScopeCtrlBands for the picture). Of the results drawn as
// one frame only the newest shows: a result's per-bin levels are kept when taken, and the frame
// sums them into bands (dsp/BandLevels) and draws the bars. A frame after one of the same layout
// writes only the rows of each bar whose colour changes (the bar's top and its peak line moved);
// the whole picture is drawn by the idle frame and whenever the layout changes (size, bands, rate,
// level axis, weighting).
//
// Threads as ScopeRenderer says: the result taken is the worker's alone; the result shown, the
// bands and the picture's state belong to the frames (under the control's frame lock).
class BandsRenderer : public ScopeRenderer {
public:
    explicit BandsRenderer(DrawSurface& surface);
    ~BandsRenderer() override;

    void TakeResult(const SpectrumRecord& record, const DisplayOptions& options) override;
    void DrawFrame(const DisplayOptions& options) override;
    void SkipFrame(const DisplayOptions& options) override;
    void DrawIdleFrame(const DisplayOptions& options) override;
    void SetSampleRate(uint32_t hertz) override;

private:
    // What a frame needs of a result: its levels per bin in dBFS (the averages while averaging is
    // on, else the frame's) and its held peaks (empty while peak hold is off), with the facts to
    // read them by.
    struct Spectrum {
        std::vector<double> levels;
        std::vector<double> peaks;
        uint32_t nPoints = 0;
        uint32_t sampleRate = 0;
        WindowKind window = WindowKind::Rectangular;
        WeightingKind weighting = WeightingKind::Z;
        std::optional<double> splOffset; // a calibrated device's: levels + it are dB SPL
        bool valid = false;
    };
    // What the whole picture depends on beside the bars.
    struct Key {
        int width = 0;
        int height = 0;
        int fraction = 0;
        uint32_t sampleRate = 0;
        double topDb = 0.0;
        double rangeDb = 0.0;
        WeightingKind weighting = WeightingKind::Z;
        std::optional<double> splOffset; // the level labels read dB SPL by it
        bool operator==(const Key&) const = default;
    };

    // Draws the open frame: whole (everything anew) or, when the picture holds the same layout
    // and its pixels can be written, only what changed.
    void Draw(const DisplayOptions& options, bool whole);
    void DrawWhole(const Key& key);
    void DrawChanges();
    // Band i's bar top row and peak line row for the levels shown (floorRow and -1 for none).
    void BarRows(size_t i, int* pTop, int* pPeak) const;

    // The worker's alone.
    Spectrum _taken;
    bool _bTaken = false;
    // The frames' (under the frame lock).
    Spectrum _shown;
    uint32_t _iSampleRate; // for the labels before the first result
    BandLevels _bands;
    std::vector<double> _vBarDb;
    std::vector<double> _vPeakDb;
    float _fLineHeight = 0.0f;
    Key _key;
    bool _bKnown = false; // the picture is the layout of _key with the bars of _vTop/_vPeak
    BandsGeometry::Layout _layout;
    AmplitudeAxis _axis = AmplitudeAxis::Dbfs(0.0f);
    std::vector<QRgb> _vRowColour; // the backdrop's colour of each row of the bars' area
    std::vector<int> _vTop;        // per bar: its top row as drawn (floorRow: none)
    std::vector<int> _vPeak;       // per bar: its peak line's row as drawn (-1: none)
};
