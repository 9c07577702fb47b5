/*
 * Maps spectrum values to pixel rows, decibel levels, tick labels and colour bands. A bin's
 * magnitude becomes a level through DbfsFromMagnitude or the faster DbfsConverter, and that level
 * then goes to AmplitudeAxis::Y for a height or to DbColourScale::ColourIndex for a colour. Both
 * take top and range through UsableTop and UsableRange, so unusable settings fall back alike.
 * Tests written as !(a > b) or !(a >= b) are meant to catch NaN as well.
 */
#include "display/geometry/AmplitudeAxis.h"

#include "display/geometry/LabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// For N = 1024, sqrt(N) is 32, so a magnitude of 16 * 32767 = 524272 gives log10(1) and reads 0
// dBFS.
double DbfsFromMagnitude(double magnitude, uint32_t nPoints) {
    if (!(magnitude > 0.0) || nPoints == 0)
        return kDbfsFloor;
    constexpr double kFullScale = 32767.0;
    const double level =
        20.0 * std::log10(magnitude * 2.0 / (std::sqrt(double(nPoints)) * kFullScale));
    return std::max(level, kDbfsFloor);
}

// Everything that depends on N becomes one added constant, so each bin costs only a logarithm and
// a sum. N = 1024 gives about -114.39 dB.
DbfsConverter::DbfsConverter(uint32_t nPoints)
    : _dOffset(nPoints > 0 ? -20.0 * std::log10(std::sqrt(double(nPoints)) / 2.0 * 32767.0) : 0.0),
      _bUsable(nPoints > 0) {}

double DbfsConverter::operator()(double magnitude) const {
    if (!(magnitude > 0.0) || !_bUsable)
        return kDbfsFloor;
    // frexp leaves the exponent unspecified for infinity, so it must not get that far.
    if (std::isinf(magnitude))
        return magnitude;
    // magnitude = m * 2^e with m in [1, 2); log2(m) = 2 / ln 2 * atanh(t), t = (m - 1) / (m + 1)
    // < 1/3, whose series to t^11 is off by less than 1e-7.
    int e = 0;
    // frexp returns a fraction in [0.5, 1), so doubling it takes one off the exponent, hence e - 1
    // below. A magnitude of 8 gives 0.5 and e = 4, so m = 1, t = 0 and log2 = 3.
    const double m = 2.0 * std::frexp(magnitude, &e);
    const double t = (m - 1.0) / (m + 1.0), t2 = t * t;
    const double atanh =
        t * (1.0 + t2 * (1.0 / 3 + t2 * (1.0 / 5 + t2 * (1.0 / 7 + t2 * (1.0 / 9 + t2 / 11)))));
    const double log2 = double(e - 1) + 2.0 / std::numbers::ln2 * atanh;
    // The factor equals 20 * log10(2), about 6.02 dB for each doubling.
    return std::max(20.0 * std::numbers::log10e / std::numbers::log2e * log2 + _dOffset,
                    kDbfsFloor);
}

namespace {

double UsableTop(double topDb) {
    return std::isfinite(topDb) ? topDb : AmplitudeAxis::kDefaultTopDb;
}

double UsableRange(double rangeDb) {
    return std::isfinite(rangeDb) && rangeDb > 0.0 ? rangeDb : AmplitudeAxis::kDefaultRangeDb;
}

// A level to a tenth of a decibel, without a locale's decimal comma: "-7.5 dBFS".
std::string DbText(double db, const std::string& unit = " dBFS") {
    // The sign is taken after rounding, so -0.04 reads "0" and not "-0". -7.5 becomes -75 tenths
    // and splits into 7 and 5.
    const long long tenths = std::llround(db * 10.0);
    const long long magnitude = tenths < 0 ? -tenths : tenths;
    std::string text = tenths < 0 ? "-" : "";
    text += std::to_string(magnitude / 10);
    if (magnitude % 10 != 0) {
        text += '.';
        text += std::to_string(magnitude % 10);
    }
    text += unit;
    return text;
}

} // namespace

// Sensitivity is raised to at least 1 and the range made positive here, so Y can divide by either
// without checking.
AmplitudeAxis::AmplitudeAxis(AmplitudeScale scale, float height, int32_t sensitivity, double topDb,
                             double rangeDb)
    : _scale(scale), _fHeight(height), _iSensitivity(sensitivity < 1 ? 1 : sensitivity),
      _dTopDb(UsableTop(topDb)), _dRangeDb(UsableRange(rangeDb)) {}

AmplitudeAxis AmplitudeAxis::Linear(float height, int32_t sensitivity) {
    return AmplitudeAxis(AmplitudeScale::Linear, height, sensitivity, kDefaultTopDb,
                         kDefaultRangeDb);
}

AmplitudeAxis AmplitudeAxis::Dbfs(float height, double topDb, double rangeDb) {
    return AmplitudeAxis(AmplitudeScale::Dbfs, height, 1, topDb, rangeDb);
}

// In dBFS with height 190 the base is 180, so -45 of 0 / 90 lands at y = 90. A level above the top
// gives a negative y.
float AmplitudeAxis::Y(double value) const {
    const float base = _fHeight - kBaseline;
    if (_scale == AmplitudeScale::Linear)
        return base - float(value) / float(_iSensitivity);
    if (!(value >= FloorDb()) || base <= 0.0f)
        return base;
    return float((_dTopDb - value) / _dRangeDb * double(base));
}

double AmplitudeAxis::ValueAt(float y) const {
    const float base = _fHeight - kBaseline;
    if (_scale == AmplitudeScale::Linear)
        return double(base - y) * double(_iSensitivity);
    if (base <= 0.0f)
        return _dTopDb;
    return _dTopDb - double(y) / double(base) * _dRangeDb;
}

std::vector<AmplitudeAxis::Tick> AmplitudeAxis::Ticks(float labelHeight, double offsetDb,
                                                      const std::string& unit) const {
    std::vector<Tick> ticks;
    const float base = _fHeight - kBaseline;
    if (_scale != AmplitudeScale::Dbfs || !(labelHeight > 0.0f) || !std::isfinite(labelHeight) ||
        base <= 0.0f)
        return ticks;
    const double pixelsPerDb = double(base) / _dRangeDb;
    // With base 180 and range 90 a decibel takes 2 pixels, so 10 dB take 20 and fit a label 16
    // high.
    double step = 10.0 * pixelsPerDb >= double(labelHeight) ? 10.0 : 20.0;
    if (_dRangeDb < kFineTicksBelowDb) {
        // Zoomed in: the smallest round step whose ticks stand two labels apart, at most 10 dB.
        step = 10.0;
        // Runs from the smallest step up, so the first fit wins. At 9 pixels per dB and labels 16
        // high, 2 dB give 18 of the 32 pixels needed and 5 dB give 45, so the step is 5.
        for (const double candidate : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0}) {
            if (candidate * pixelsPerDb >= 2.0 * double(labelHeight)) {
                step = candidate;
                break;
            }
        }
    }
    std::vector<Tick> all;
    std::vector<float> centres;
    // Counted in whole steps, so that small steps gather no rounding on the way down.
    const double offset = std::isfinite(offsetDb) ? offsetDb : 0.0;
    // The 1e-9 keeps a tick at the top when division falls just short: 0.3 / 0.1 gives
    // 2.9999999999999996, which floor alone would turn into 2.
    const auto firstStep = static_cast<long long>(std::floor((_dTopDb + offset) / step + 1e-9));
    for (long long n = firstStep;; --n) {
        const double shown = double(n) * step;
        const double db = shown - offset;
        // The same tolerance keeps a tick that rounding has put a hair below the floor, and Y
        // rests it on the base.
        if (db < FloorDb() - 1e-9 * step)
            break;
        all.push_back({db, Y(db), DbText(shown, unit)});
        centres.push_back(all.back().y);
    }
    // The kept indexes refer to centres, which runs parallel to all.
    for (const size_t i : LabelPlacement::KeepApart(centres, labelHeight, base))
        ticks.push_back(std::move(all[i]));
    return ticks;
}

namespace DbColourScale {

int ColourIndex(double levelDb, double topDb, double rangeDb) {
    const double top = UsableTop(topDb);
    const double range = UsableRange(rangeDb);
    const double floor = top - range;
    if (!(levelDb >= floor))
        return 0;
    // Multiplied before dividing, so that a level on a band's boundary (-75 of 0 / 90) lands
    // in the band it opens.
    const double band = std::floor((levelDb - floor) * kBands / range);
    // Capped while still a double, so that an infinite level is never converted to int. The top
    // itself, 0 of 0 / 90, computes band 6 and is capped to 5, colour 6.
    return 1 + int(std::min(band, double(kBands - 1)));
}

std::vector<Band> Legend(double topDb, double rangeDb) {
    const double top = UsableTop(topDb);
    const double range = UsableRange(rangeDb);
    std::vector<Band> bands;
    for (int i = 0; i < kBands; ++i) {
        // A band's end and the next one's start come from the same expression, so neighbours meet
        // exactly.
        const double from = top - range + range * i / kBands;
        const double to = top - range + range * (i + 1) / kBands;
        bands.push_back({i + 1, from, to, DbText(from)});
    }
    return bands;
}

} // namespace DbColourScale
