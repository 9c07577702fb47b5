/*
 * Chooses what the difference view subtracts and converts reference traces and the target into
 * per-column rows for the spectrum picture. Place maps frequencies to x, and Rows thins the
 * points, maps their levels to y and reduces them to spans. The placed rows are kept until another
 * overlay pointer or changed axes arrive, while Difference runs on live levels with a cached table
 * of bin frequencies.
 */
#include "display/ReferenceOverlay.h"

#include "display/geometry/PolylineColumns.h"
#include "dsp/TraceDifference.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Just the first reference is considered; if it has no trace, the target is used, even when later
// references have one. DifferenceBaseName makes the same test, so the name fits the curve.
std::optional<TargetCurve> ReferenceOverlay::DifferenceBase() const {
    if (!references.empty() && references.front().trace)
        return TargetCurve::FromTrace(references.front().trace, 0.0);
    return target;
}

QString ReferenceOverlay::DifferenceBaseName() const {
    if (!references.empty() && references.front().trace)
        return QString::fromStdString(references.front().trace->Name());
    return target ? targetName : QString();
}

QColor ReferenceOverlay::DifferenceColour() const {
    if (!references.empty())
        return references.front().colour;
    return targetColour;
}

// A range of 20 puts the top at +20 dB and spans 40 dB, so the bottom is -20 dB and 0 dB lies
// halfway.
AmplitudeAxis DifferenceAxis(float height, double rangeDb) {
    return AmplitudeAxis::Dbfs(height, rangeDb, 2.0 * rangeDb);
}

std::string DifferenceTickText(double db) {
    // Rounding to tenths comes before the sign is chosen, so -0.04 reads "0 dB" without a minus.
    // The sign is kept apart from the digits because -5 / 10 is 0 in integers and -0.5 would lose
    // it.
    const long long tenths = std::llround(db * 10.0);
    const long long magnitude = tenths < 0 ? -tenths : tenths;
    std::string text = tenths < 0 ? "-" : tenths > 0 ? "+" : "";
    text += std::to_string(magnitude / 10);
    if (magnitude % 10 != 0) {
        text += '.';
        text += std::to_string(magnitude % 10);
    }
    return text + " dB";
}

void ReferenceLayer::Rows(const float* xs, const double* levels, size_t n, int width, int height,
                          const ToY& toY, std::vector<MeasuredSpectrumPicture::Span>& spans) {
    // Only the points that decide a column's extents are mapped (toY is monotonic).
    PolylineColumns::Thin(xs, levels, n, width, _vThinXs, _vThinLevels);
    _vYs.resize(_vThinLevels.size());
    for (size_t k = 0; k < _vThinLevels.size(); ++k)
        _vYs[k] = toY(_vThinLevels[k]);
    PolylineColumns::Extents(_vThinXs.data(), _vYs.data(), _vThinXs.size(), width, _vMinY, _vMaxY);
    MeasuredSpectrumPicture::ToSpans(_vMinY, _vMaxY, width, height, spans);
}

void ReferenceLayer::Place(const ReferenceOverlayPtr& overlay, const FrequencyAxis& axis,
                           int height, const ToY& toY, bool axesChanged) {
    // An overlay is immutable once made, so an equal pointer means equal content. The height and
    // toY aren't compared: a caller that changes either must pass axesChanged, or the old rows
    // stay.
    if (!axesChanged && overlay == _pOverlay)
        return;
    _pOverlay = overlay;
    _vPlaced.clear();
    if (!overlay || !axis.Usable())
        return;
    const int width = int(axis.Width());
    const size_t shown = std::min(overlay->references.size(), ReferenceOverlay::kMostShown);
    _vPlaced.reserve(shown + 1);
    for (size_t i = 0; i < shown; ++i) {
        const ReferenceOverlay::Reference& reference = overlay->references[i];
        // Skipped references leave no gap, so an index into the placed traces need not match one
        // into the overlay's list. They still count towards kMostShown.
        if (!reference.trace)
            continue;
        // Each point where its frequency lies on this axis: a trace made at another rate or size
        // keeps its own frequencies and levels.
        const std::span<const double> hz = reference.trace->Frequencies();
        _vXs.resize(hz.size());
        for (size_t k = 0; k < hz.size(); ++k)
            _vXs[k] = float(axis.X(hz[k]));
        Placed& placed = _vPlaced.emplace_back();
        Rows(_vXs.data(), reference.trace->Levels().data(), hz.size(), width, height, toY,
             placed.spans);
        placed.colour = reference.colour;
        placed.legend = QString::fromStdString(reference.trace->Name());
    }
    if (overlay->target) {
        // The target has a level at every frequency: one point at each column's centre, and at
        // both edges.
        _vXs.clear();
        _vLevels.clear();
        for (int x = 0; x <= width; ++x) {
            const double at = x == 0 ? 0.0 : x == width ? double(width) : x - 0.5;
            _vXs.push_back(float(at));
            _vLevels.push_back(overlay->target->LevelAt(axis.Hz(at)));
        }
        Placed& placed = _vPlaced.emplace_back();
        Rows(_vXs.data(), _vLevels.data(), _vXs.size(), width, height, toY, placed.spans);
        placed.colour = overlay->targetColour;
        placed.legend = overlay->targetName;
    }
}

void ReferenceLayer::Difference(std::span<const double> live, uint32_t sampleRate, uint32_t nPoints,
                                const TargetCurve& base, std::vector<double>& out) {
    // Rebuilt when the rate or transform size changes, or when the table is too short for the live
    // levels.
    if (sampleRate != _iBinRate || nPoints != _nBinPoints || _vBinHz.size() < live.size()) {
        _iBinRate = sampleRate;
        _nBinPoints = nPoints;
        _vBinHz.resize(std::max(live.size(), size_t(nPoints / 2)));
        // At 48000 Hz and 4096 points, bin 100 lies at 1171.875 Hz. A size of 0 gives 0 Hz
        // throughout instead of a division by zero.
        for (size_t k = 0; k < _vBinHz.size(); ++k)
            _vBinHz[k] = nPoints == 0 ? 0.0 : double(k) * sampleRate / nPoints;
    }
    out.resize(live.size());
    // The table can be longer than the live levels, so it is cut to their length.
    TraceDifference::Fill(std::span<const double>(_vBinHz).first(live.size()), live, base, out);
}
