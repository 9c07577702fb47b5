/*
 * Converts between frequencies, bins and x positions for one picture size, on a linear or
 * logarithmic scale, whole or zoomed. The constructor settles the scale in force, the ends and the
 * logarithms; the other methods only read them. The linear axis without zoom has its own branches,
 * which multiply by the width of a bin, while the other cases go through X and Hz. The bin
 * searches start from an estimate and correct it against BinX, so they agree with where the bins
 * are placed.
 */
#include "display/geometry/FrequencyAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>

FrequencyAxis::FrequencyAxis(FrequencyScale scale, float width, uint32_t sampleRate,
                             uint32_t nPoints, FrequencyView view)
    : _scale(scale), _fWidth(std::isfinite(width) && width > 0.0f ? width : 0.0f),
      _iSampleRate(sampleRate), _nPoints(nPoints) {
    const uint32_t bins = nPoints / 2;
    _bUsable = _fWidth > 0.0f && sampleRate > 0 && bins > 0;
    // The same expression as SpectrumGeometry::PixelsPerBin, so that linear positions are
    // bit for bit those the displays compute today.
    _dPixelsPerBin = bins == 0 ? 0.0 : double(_fWidth) / double(bins);
    _dBinHz = nPoints == 0 ? 0.0 : double(sampleRate) / double(nPoints);
    _dHighHz = double(sampleRate) / 2.0;
    if (_scale == FrequencyScale::Logarithmic) {
        const double low = std::max(kLogLowestHz, _dBinHz);
        // An unusable axis also turns linear here, so the logarithmic branches elsewhere can rely
        // on a positive low end and a span above zero.
        if (!_bUsable || !(low < _dHighHz)) {
            _scale = FrequencyScale::Linear;
        } else {
            _dLowHz = low;
            _dLogLow = std::log(low);
            _dLogSpan = std::log(_dHighHz / low);
        }
    }
    // Kept before the view is applied, because the zoom overwrites the ends below.
    _dWholeLowHz = _dLowHz;
    _dWholeHighHz = _dHighHz;
    if (!_bUsable || view.IsWhole() || !std::isfinite(view.lowHz) || !std::isfinite(view.highHz))
        return;
    const double least = kLeastViewBins * _dBinHz;
    // An axis no wider than the narrowest view cannot be zoomed. This also keeps the bounds of the
    // clamp in the widening step in order.
    if (!(least < _dHighHz - _dLowHz))
        return;
    double low = std::clamp(std::min(view.lowHz, view.highHz), _dLowHz, _dHighHz);
    double high = std::clamp(std::max(view.lowHz, view.highHz), _dLowHz, _dHighHz);
    if (high - low < least) {
        // With bins of 10 Hz the least is 40 Hz, so a view of 100 to 110 becomes 85 to 125. Near
        // the top the clamp shifts the view down instead of letting it pass the end: 23990 to
        // 24000 becomes 23960 to 24000.
        low = std::clamp((low + high - least) / 2.0, _dLowHz, _dHighHz - least);
        high = low + least;
    }
    if (low <= _dLowHz && high >= _dHighHz)
        return; // the whole axis
    _bZoomed = true;
    _dLowHz = low;
    _dHighHz = high;
    if (_scale == FrequencyScale::Logarithmic) {
        // The logarithms must follow the new ends, or X and Hz would still map the whole axis.
        _dLogLow = std::log(low);
        _dLogSpan = std::log(high / low);
    }
}

double FrequencyAxis::X(double hz) const {
    if (!_bUsable)
        return 0.0;
    if (_scale == FrequencyScale::Linear && _bZoomed)
        return (hz - _dLowHz) / (_dHighHz - _dLowHz) * double(_fWidth);
    if (_scale == FrequencyScale::Linear)
        return hz / _dBinHz * _dPixelsPerBin;
    if (std::isnan(hz))
        return hz;
    // Covers negative frequencies too, whose logarithm would be NaN; minus infinity still compares
    // as left of the picture.
    if (hz <= 0.0)
        return -std::numeric_limits<double>::infinity();
    return double(_fWidth) * (std::log(hz) - _dLogLow) / _dLogSpan;
}

double FrequencyAxis::Hz(double x) const {
    if (!_bUsable)
        return 0.0;
    if (_scale == FrequencyScale::Linear && _bZoomed)
        return _dLowHz + x / double(_fWidth) * (_dHighHz - _dLowHz);
    if (_scale == FrequencyScale::Linear)
        return x / _dPixelsPerBin * _dBinHz;
    return std::exp(_dLogLow + x / double(_fWidth) * _dLogSpan);
}

double FrequencyAxis::BinX(uint32_t k) const {
    if (_scale == FrequencyScale::Linear && !_bZoomed)
        return double(k) * _dPixelsPerBin;
    // k * rate is exact in double; one rounding in the division.
    return X(double(k) * double(_iSampleRate) / double(_nPoints));
}

std::vector<float> FrequencyAxis::BinPositions() const {
    // One entry more than there are bins, so that the last bin has a right edge as well.
    std::vector<float> xs(size_t(Bins()) + 1);
    for (uint32_t k = 0; k < xs.size(); ++k)
        xs[k] = float(BinX(k));
    return xs;
}

uint32_t FrequencyAxis::FirstVisibleBin() const {
    if (_scale == FrequencyScale::Linear && !_bZoomed)
        return 0;
    // The first k with k * rate / N >= LowHz(), settled on the positions themselves so that
    // rounding can never hand out a bin left of the edge.
    auto k = uint32_t(std::ceil(_dLowHz / _dBinHz));
    // Stops at 1, so stepping back never yields bin 0, which has no finite place on a logarithmic
    // axis.
    while (k > 1 && BinX(k - 1) >= 0.0)
        --k;
    while (k < Bins() && BinX(k) < 0.0)
        ++k;
    return std::min(k, Bins());
}

FrequencyAxis::Span FrequencyAxis::BinSpan(uint32_t k) const {
    if (_bZoomed) {
        const double w = double(_fWidth);
        // Both ends are clamped, so a bin wholly outside the view collapses to an empty span at 0
        // or at the width.
        return {float(std::clamp(BinX(k), 0.0, w)), float(std::clamp(BinX(k + 1), 0.0, w))};
    }
    if (_scale == FrequencyScale::Linear) {
        const double x0 = double(k) * _dPixelsPerBin;
        const double x1 = x0 + _dPixelsPerBin;
        return {float(x0), float(x1)};
    }
    // Also turns the minus infinity of bin 0 into 0.
    const double x0 = std::max(BinX(k), 0.0);
    const double x1 = std::max(BinX(k + 1), 0.0);
    return {float(x0), float(x1)};
}

uint32_t FrequencyAxis::BinAt(double x) const {
    const uint32_t bins = Bins();
    if (!_bUsable || std::isnan(x))
        return 0;
    if (_scale == FrequencyScale::Linear && !_bZoomed) {
        const double bin = std::floor(x / _dPixelsPerBin);
        // Limited before the cast, since converting a double outside the range of uint32_t is
        // undefined; infinite x is caught here too.
        return bin <= 0.0 ? 0 : bin >= double(bins) ? bins - 1 : uint32_t(bin);
    }
    const double estimate = std::floor(Hz(x) / _dBinHz);
    auto k = estimate <= 0.0 ? 0u : estimate >= double(bins) ? bins - 1 : uint32_t(estimate);
    // The estimate can be one off where x falls on a boundary; the positions decide.
    while (k + 1 < bins && BinX(k + 1) <= x)
        ++k;
    // Bin 0 is the fallback even when it lies right of x.
    while (k > 0 && BinX(k) > x)
        --k;
    return k;
}

std::optional<float> FrequencyAxis::MarkerX(int32_t hz) const {
    if (_iSampleRate == 0)
        return std::nullopt;
    if (_scale == FrequencyScale::Linear && !_bZoomed) {
        // The product outgrows 32 bits easily: 20000 Hz x 131072 points is over 2.6 billion. At
        // 44100 Hz and 4096 points, 1000 Hz gives 92.88, cut to bin 92.
        const int64_t bin = int64_t(hz) * int64_t(_nPoints) / int64_t(_iSampleRate);
        return float(double(bin) * _dPixelsPerBin);
    }
    return float(X(double(hz)));
}
