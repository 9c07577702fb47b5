#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// How a display spreads frequencies across its width.
enum class FrequencyScale {
    Linear,      // 0 Hz at x = 0 to rate / 2 at x = W (the displays' default)
    Logarithmic, // LowHz() at x = 0 to rate / 2 at x = W, equal widths for equal ratios
};

// The part of the frequency axis a display shows when the user zoomed in: lowHz at the left
// edge, highHz at the right edge. {0, 0} is the whole axis (the classic picture). A view is
// taken as far as it lies on the axis (see FrequencyAxis); it never widens the axis.
struct FrequencyView {
    double lowHz = 0.0;
    double highHz = 0.0;
    bool IsWhole() const { return lowHz == 0.0 && highHz == 0.0; }
    bool operator==(const FrequencyView&) const = default;
};

// The one mapping between frequency and x that a display uses for its data, labels, markers and
// pointer readout, so that they can never disagree. Client pixels, origin at the left edge; the
// values are the display's client width W (as the displays hold it, a float), the sample rate in
// hertz and the transform size N; the display shows bins = N / 2 bins, bin k standing for
// k * rate / N hertz.
//
// Linear is exactly today's placement: bin k at x = k * (W / bins), formed in double, which is
// where the spectrum puts its outline's points and the waterfall starts its segments. A bin's
// span on the axis runs from its own position to the next bin's, so the pixel at x shows the bin
// whose frequency is the highest one not above the frequency at x.
//
// Logarithmic runs from LowHz() = max(20 Hz, one bin width) to rate / 2. A logarithmic axis
// whose low end is not below its high end (rates of 40 Hz or less, or N = 2) cannot be drawn and
// is made linear: Scale() tells which one is in force.
//
// Zoomed (a view that is not whole): the view's ends, brought inside the whole axis (LowHz() to
// rate / 2 as above), become LowHz() and HighHz(); a view narrower than kLeastViewBins bins (or
// with its ends the wrong way round) is widened about its centre to that many. Linear then maps
// LowHz() .. HighHz() evenly to 0 .. W, logarithmic by equal ratios. Every position, bin span and
// readout follows the zoomed ends; bins outside the view land left of 0 or right of W.
//
// An axis without a width, a rate or a bin (W <= 0 or not finite, rate 0, N < 2) is not Usable():
// every x is then 0 and every frequency 0.
//
// Plain value type: no toolkit, no shared state, any thread. Each call computes its answer (a few
// logarithms at most); a display that places many bins per frame keeps BinPositions() instead.
class FrequencyAxis {
public:
    // The lowest frequency of a logarithmic axis, unless one bin is wider.
    static constexpr double kLogLowestHz = 20.0;
    // The narrowest view, in bins.
    static constexpr double kLeastViewBins = 4.0;

    FrequencyAxis(FrequencyScale scale, float width, uint32_t sampleRate, uint32_t nPoints,
                  FrequencyView view = {});

    FrequencyScale Scale() const { return _scale; }
    // Whether a view narrower than the whole axis is in force.
    bool Zoomed() const { return _bZoomed; }
    // The whole axis's ends (those of the axis without a view).
    double WholeLowHz() const { return _dWholeLowHz; }
    double WholeHighHz() const { return _dWholeHighHz; }
    bool Usable() const { return _bUsable; }
    float Width() const { return _fWidth; }
    uint32_t SampleRate() const { return _iSampleRate; }
    uint32_t Points() const { return _nPoints; }
    uint32_t Bins() const { return _nPoints / 2; }
    // rate / N: the frequency step from one bin to the next.
    double BinHz() const { return _dBinHz; }
    // W / bins: the width of one bin on a linear axis (that of SpectrumGeometry::PixelsPerBin).
    double PixelsPerBin() const { return _dPixelsPerBin; }
    // Frequencies at x = 0 and x = W: 0 (linear) or max(20, rate / N) (logarithmic); rate / 2.
    double LowHz() const { return _dLowHz; }
    double HighHz() const { return _dHighHz; }

    // The x of a frequency, not clamped: below LowHz() it is negative, above rate / 2 beyond W.
    // On a logarithmic axis 0 Hz and below give minus infinity. NaN gives NaN.
    double X(double hz) const;
    // The frequency at x, the inverse of X (x outside [0, W] extrapolates the same rule).
    double Hz(double x) const;

    // The x of bin k: linear k * PixelsPerBin() exactly; logarithmic X(k * rate / N) (minus
    // infinity for bin 0).
    double BinX(uint32_t k) const;
    // BinX(k) as a float for k = 0 .. bins: the table a display keeps per size, rate, N and
    // scale to place a frame's bins without a logarithm each. Entry k < bins is where bin k's
    // data goes; entry bins is X(rate / 2) = W. Logarithmic bins below LowHz() get -infinity (bin
    // 0) or a negative x.
    std::vector<float> BinPositions() const;
    // The first bin whose position is at or right of x = 0: 0 (linear) or the first bin at or
    // above LowHz() (logarithmic, never 0). Bins() when there is none.
    uint32_t FirstVisibleBin() const;

    // The horizontal extent of bin k, as floats. Linear: x0 = k * PixelsPerBin(), x1 = x0 +
    // PixelsPerBin(), both in double (the waterfall's segments today). Logarithmic: X(k * rate /
    // N) to X((k + 1) * rate / N), clipped to start at 0; a bin wholly below LowHz() gets the
    // empty span [0, 0].
    struct Span {
        float x0;
        float x1;
    };
    Span BinSpan(uint32_t k) const;

    // The bin whose span holds x: the highest bin whose position is at or left of x, clamped to
    // 0 .. bins - 1 (0 when the axis is not Usable()). Linear: floor(x / PixelsPerBin()), the bin
    // the spectrum's labels name today.
    uint32_t BinAt(double x) const;

    // The x of a marker at a whole frequency in hertz. Linear: today's rule, on the left boundary
    // of its bin (bin = F * N / rate in 64-bit integers, truncating, then bin * PixelsPerBin());
    // markers at or above rate / 2 land on or beyond the right edge. Logarithmic: X(F) itself,
    // because there a bin at the low end spans many pixels and the marker's label names F
    // (minus infinity for F <= 0). None when the rate is 0.
    std::optional<float> MarkerX(int32_t hz) const;

private:
    FrequencyScale _scale;
    bool _bUsable = false;
    bool _bZoomed = false;
    double _dWholeLowHz = 0.0;
    double _dWholeHighHz = 0.0;
    float _fWidth = 0.0f;
    uint32_t _iSampleRate = 0;
    uint32_t _nPoints = 0;
    double _dBinHz = 0.0;
    double _dPixelsPerBin = 0.0;
    double _dLowHz = 0.0;
    double _dHighHz = 0.0;
    double _dLogLow = 0.0;  // ln(LowHz()), logarithmic only
    double _dLogSpan = 0.0; // ln(HighHz() / LowHz()), logarithmic only
};
