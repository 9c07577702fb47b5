#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "dsp/OctaveBands.h"
#include "dsp/WindowFunction.h"

// Fractional-octave band levels from a spectrum's per-bin levels in dBFS, as the records carry
// them (the frame's levels, the averages or the held peaks), for the Bands display.
//
// A bin's level L reads a sine centred on it: its power P = 10^(L/10) is |X[k]|^2 scaled by
// 4 / (a0 N fullScale)^2. A sine of amplitude A spreads N * (A/2)^2 * sum of w[n]^2 over the bins
// of its lobe (Parseval), and sum of w[n]^2 = N * a0^2 * ENBW for the periodic cosine-sum windows,
// so the lobe's P add up to (A / fullScale)^2 * ENBW: dividing a band's sum of P by the window's
// equivalent noise bandwidth in bins makes a sine in the band read its own level, and noise its
// power in the band (the same scale as OctaveBands::PowerScale applies to |X[k]|^2). The band
// edges and the fractional bins there are OctaveBands's.
//
// Threads: a plain value, one thread at a time. Prepare allocates when the bands change; Measure
// never allocates.
class BandLevels {
public:
    // Makes the 1/fraction-octave bands for spectra of nPoints at sampleRate through the window,
    // unless they are already those. False (and no bands) for a fraction OctaveBands refuses, a
    // size below 2 or a rate of 0.
    bool Prepare(int fraction, uint32_t sampleRate, uint32_t nPoints, WindowKind window);

    // The bands made by the last successful Prepare; nullptr before one or after a failed one.
    const OctaveBands* Bands() const { return _pBands.get(); }
    // How many bands Measure writes (0 without bands).
    size_t Count() const { return _pBands ? _pBands->Bands().size() : 0; }

    // The level in dBFS of every band into out (Count() entries) from levelsDb, the nPoints/2
    // levels of one spectrum in dBFS; at least OctaveBands::kFloor. Writes nothing when the sizes
    // do not match or there are no bands, and says so by returning false.
    bool Measure(std::span<const double> levelsDb, std::span<double> out);

    // The factor that turns a band's sum of bin powers 10^(L/10) into its power relative to a
    // full-scale sine: 1 / ENBW of the window.
    static double ScaleForLevels(WindowKind window);

private:
    std::unique_ptr<OctaveBands> _pBands;
    int _iFraction = 0;
    uint32_t _iSampleRate = 0;
    uint32_t _nPoints = 0;
    WindowKind _window = WindowKind::Rectangular;
    double _dScale = 1.0;
    std::unique_ptr<double[]> _pPower; // nPoints/2 powers, reused
};
