#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "dsp/AnalysisOptions.h"
#include "dsp/DistortionAnalyser.h"
#include "dsp/PeakHold.h"
#include "dsp/PeakReadout.h"
#include "dsp/PowerAverager.h"
#include "dsp/RealFft.h"
#include "dsp/SampleRing.h"
#include "dsp/WindowFunction.h"

class AnalysisOptionsMailbox;

// The measurement analysis of one channel: every captured block goes into a ring, the latest
// N samples are windowed and transformed, and the result is kept as levels in dBFS, optionally
// averaged and peak-held, with a reading of the strongest peak.
//
// What one Process call computes, for N points, bins k < N/2 at k * rate / N hertz:
//  - the frame: the latest N samples of the ring (the hop is the block, whatever its length).
//    With the classic options (rectangular, 512 points; AnalysisOptions::IsClassicTransform) the
//    frame is instead the block's first 512 samples, exactly as the program always analysed it;
//    a block shorter than 512 samples (a JACK period of 128 or 256 frames) takes the latest 512
//    samples of the ring, and gives no result until the ring holds as many;
//  - Magnitudes(): |X[k]| / (a0 * sqrt(N)), X the transform of the windowed frame and a0 the
//    window's coherent gain, so a sine stands as tall whatever the window (with the classic
//    options: |X[k]| / sqrt(512) of the block's first 512 samples);
//  - Levels(): 10*log10(|X[k]|^2) - 20*log10(N * a0 / 2 * 32767), at least Dbfs::kFloor: a sine of
//    amplitude A centred on a bin reads 20*log10(A / 32767); between bins it reads lower by the
//    window's scalloping (rectangular up to 3.9 dB, Hann 1.42 dB, Blackman-Harris 0.82 dB,
//    flat-top 0.01 dB). Bin 0 holds DC at twice its amplitude (+6.02 dB), as is usual;
//  - Averages() and Peaks(): the same scale applied to PowerAverager's and PeakHold's powers
//    (empty while those are off); a frame lasts (block length) / rate seconds;
//  - Peak(): PeakReadout's reading of the strongest peak of the current frame.
// With a frequency weighting (AnalysisOptions::_weighting) each bin's power is multiplied by the
// weighting's power gain at the bin's frequency first, so every magnitude, level, average, held
// peak and the peak's level are weighted; Z changes nothing. A calibrated device's microphone
// file (AnalysisOptions::_pCalibration) corrects each bin's power the same way; its offset is not
// applied (SplOffset()), so the levels keep the dBFS scale of the samples.
// Changing the window or size forgets averages and held peaks; changing the averaging forgets
// the averages; changing the peak-hold mode forgets the held peaks (a new decay keeps them).
//
// One transform engine (RealFft) runs once per result, whatever the options.
//
// Threads: the analyser belongs to the analysis worker. Init on the owner while no worker runs;
// Process, Apply, Clear and every reader on the worker. Options
// and Clear requests from the UI come through the mailbox given to the constructor, which
// Process reads at the start of each block (see AnalysisOptionsMailbox).
// Ownership: the mailbox is borrowed and must outlive the analyser; every array is the
// analyser's; the spans stay valid until the next Process, Apply or Init.
class SpectrumAnalyser final : public PeakSource {
public:
    // pMailbox: where options and Clear requests come from; nullptr = only Apply and Clear.
    explicit SpectrumAnalyser(const AnalysisOptionsMailbox* pMailbox = nullptr);
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    // Sets the sample rate in hertz (> 0), forgets every sample, average and held peak. Keeps
    // the options. Must run once before Process.
    void Init(uint32_t sampleRate);

    // Applies options.Clamped() at once: rebuilds the transform, window and histories where the
    // options need it. Throws std::bad_alloc (and keeps the previous options) if memory runs out.
    void Apply(const AnalysisOptions& options);
    // Forgets held peaks and averages; the next block starts them afresh.
    void Clear();

    // Takes the next captured block (count samples from pSamples, count may be any length):
    // first applies options and Clear requests published since the last block, then analyses.
    // True when a new result is ready; false before Init, for an empty block, for a block
    // shorter than 512 samples with the classic options, or, with the other options, while fewer
    // than N samples have come since Init (the ring keeps its samples across a size change, so a
    // larger size waits only until it has N). The samples of a block without a result still
    // enter the ring. No allocation unless options change.
    bool Process(const int16_t* pSamples, uint32_t count);
    // The same for samples in the 16-bit scale as floats (a channel taken from a block, a mid or
    // side, a float source times 32767): full scale is 32767 as for 16-bit samples.
    bool Process(const float* pSamples, uint32_t count);

    // The options in effect (clamped).
    const AnalysisOptions& Options() const { return _options; }
    uint32_t SampleRate() const { return _iSampleRate; }
    uint32_t Points() const { return _options._nPoints; }
    uint32_t Bins() const { return _options._nPoints / 2; }
    double BinFrequency(uint32_t k) const {
        return static_cast<double>(k) * _iSampleRate / _options._nPoints;
    }
    RealFft::Engine Engine() const { return _pFft->Kind(); }
    // False from Init or a change of window or size until the next result.
    bool HasResult() const { return _bHasResult; }

    std::span<const double> Magnitudes() const { return _vMagnitude; }
    std::span<const double> Levels() const { return _vLevel; }
    std::span<const double> Averages() const { return _vAverageLevel; }
    std::span<const double> Peaks() const { return _vPeakLevel; }
    // The strongest peak of the latest result, read on the first call after it.
    const PeakReading& Peak() const override;
    // With AnalysisOptions::_bDistortion: DistortionAnalyser's reading of the strongest tone of
    // this result (of the averages while averaging is on); invalid otherwise.
    const DistortionReading& Distortion() const { return _distortion; }
    // What turns the levels into dB SPL (level + offset) while the options carry a calibrated
    // device; nothing while the levels are dBFS.
    std::optional<double> SplOffset() const {
        return _options._pCalibration ? _options._pCalibration->Offset() : std::nullopt;
    }
    // The power |X[k]|^2 of the unscaled transform of the windowed frame that reads level dBFS
    // (the inverse of Levels()' scale): what band sums and distortion readings take.
    double PowerOf(double level) const { return std::pow(10.0, (level - _dLevelOffset) / 10.0); }

private:
    template <typename T> bool ProcessAny(const T* pSamples, uint32_t count);
    void TakeFromMailbox();
    void ToLevels(const std::vector<double>& power, std::vector<double>& levels) const;
    // The weighting's and the microphone correction's power gain of each bin for the options
    // and rate (none for Z without a calibrated file).
    void FillWeights();
    // The microphone file whose correction the levels take (a calibrated device's), or nullptr.
    const CalibrationFile* Microphone() const;

    const AnalysisOptionsMailbox* _pMailbox;
    uint64_t _nSeenVersion = 0; // mailbox version last applied
    uint64_t _nSeenClears = 0;  // mailbox Clear count last honoured

    AnalysisOptions _options;
    uint32_t _iSampleRate = 0;
    bool _bHasResult = false;

    SampleRing _ring;
    std::vector<double> _vWeight; // see FillWeights
    std::unique_ptr<RealFft> _pFft;
    std::vector<double> _vWindow;  // w[n], n < N
    double _dLevelOffset = 0.0;    // -20*log10(N * a0 / 2 * 32767)
    double _dMagnitudeScale = 0.0; // 1 / (a0 * sqrt(N))
    std::unique_ptr<PeakReadout> _pReadout;
    PowerAverager _averager;
    PeakHold _peakHold;

    std::vector<double> _vPower;        // |X[k]|^2, k < N/2
    std::vector<double> _vMagnitude;    // N/2
    std::vector<double> _vLevel;        // N/2, dBFS
    std::vector<double> _vAverageLevel; // N/2 while averaging, dBFS
    std::vector<double> _vPeakLevel;    // N/2 while holding peaks, dBFS
    // Read by Peak() on first ask (the transform's output stays until the next block).
    mutable PeakReading _peak;
    mutable bool _bPeakDue = false;
    // The distortion reading and what it is read with (made when first needed).
    void ReadDistortion();
    std::unique_ptr<DistortionAnalyser> _pDistortion;
    WindowKind _distortionWindow = WindowKind::Rectangular;
    uint32_t _nDistortionPoints = 0;
    uint32_t _iDistortionRate = 0;
    std::vector<double> _vDistortionPower; // N/2 + 1
    DistortionReading _distortion;
};
