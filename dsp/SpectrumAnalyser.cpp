#include "dsp/SpectrumAnalyser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "dsp/AnalysisOptionsMailbox.h"
#include "dsp/Dbfs.h"

namespace {

constexpr double kDbPerLn = 4.342944819032518; // 10 / ln(10): 10*log10(p) = kDbPerLn * ln(p)
constexpr double kLn2 = 0.6931471805599453;

// levels[k] = max(10*log10(power[k]) + offset, Dbfs::kFloor) for k < n.
// Three arrays of up to 32768 levels per block made std::log the largest cost of the analysis
// after the transform, and it does not vectorise. This loop does: ln p = e*ln 2 + ln m with
// p = m * 2^e, m in [sqrt(1/2), sqrt(2)), and ln m = 2*atanh(s) = 2s(1 + s^2/3 + s^4/5 + ...),
// s = (m-1)/(m+1), |s| <= 0.1716; nine terms leave an error below 1e-15 relative. A power of 0
// (or a subnormal one, which a 16-bit signal never gives) comes out below -3000 dB and reads
// the floor.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) &&                             \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
void PowerToLevels(const double* __restrict power, double* __restrict levels, size_t n,
                   double offset) {
    constexpr uint64_t kMantissa = 0x000FFFFFFFFFFFFFull;
    constexpr uint64_t kRoot2Mantissa = 0x6A09E667F3BCDull; // mantissa bits of sqrt(2)
    constexpr uint64_t kMagic = 0x4330000000000000ull;      // 2^52 as a double's bits
    constexpr double kTwo52 = 4503599627370496.0;
    // 1/17, 1/15, ..., 1/3, 1: the series in z = s^2, highest power first (Horner).
    constexpr double kSeries[9] = {1.0 / 17, 1.0 / 15, 1.0 / 13, 1.0 / 11, 1.0 / 9,
                                   1.0 / 7,  1.0 / 5,  1.0 / 3,  1.0};
    for (size_t k = 0; k < n; ++k) {
        const uint64_t bits = std::bit_cast<uint64_t>(power[k]);
        const uint64_t mantissa = bits & kMantissa;
        const uint64_t up = mantissa >= kRoot2Mantissa ? 1 : 0; // m in [sqrt 2, 2): halve it
        const double m = std::bit_cast<double>(mantissa | ((1023 - up) << 52));
        // The biased exponent (< 2^12) as a double without an integer conversion instruction.
        const double e = std::bit_cast<double>(((bits >> 52) + up) | kMagic) - kTwo52 - 1023.0;
        const double s = (m - 1.0) / (m + 1.0);
        const double z = s * s;
        double series = kSeries[0];
        for (int i = 1; i < 9; ++i) {
            series = series * z + kSeries[i];
        }
        const double ln = e * kLn2 + 2.0 * s * series;
        levels[k] = std::max(kDbPerLn * ln + offset, Dbfs::kFloor);
    }
}

} // namespace

SpectrumAnalyser::SpectrumAnalyser(const AnalysisOptionsMailbox* pMailbox) : _pMailbox(pMailbox) {
    _options._nPoints = 0; // nothing built yet: the first Apply builds everything
    Apply(AnalysisOptions{});
}

SpectrumAnalyser::~SpectrumAnalyser() = default;

void SpectrumAnalyser::Init(uint32_t sampleRate) {
    _iSampleRate = sampleRate;
    FillWeights();
    _ring.Clear();
    _averager.Reset();
    _peakHold.Reset();
    _bHasResult = false;
}

void SpectrumAnalyser::Apply(const AnalysisOptions& options) {
    const AnalysisOptions o = options.Clamped();
    const uint32_t bins = o._nPoints / 2;
    const bool newShape = o._window != _options._window || o._nPoints != _options._nPoints;
    const bool newWeighting = newShape || o._weighting != _options._weighting ||
                              o._pCalibration != _options._pCalibration;

    // Everything that may throw is built first, so that a failure leaves the analyser as it was.
    std::unique_ptr<RealFft> pFft;
    std::vector<double> window;
    std::unique_ptr<PeakReadout> pReadout;
    std::vector<double> power, magnitude, level;
    if (newShape) {
        if (o._nPoints != _options._nPoints) {
            pFft = RealFft::Make(o._nPoints);
        }
        window.resize(o._nPoints);
        WindowFunction(o._window).Fill(o._nPoints, window.data());
        pReadout = std::make_unique<PeakReadout>(o._window, o._nPoints);
        power.assign(bins, 0.0);
        magnitude.assign(bins, 0.0);
        level.assign(bins, Dbfs::kFloor);
    }
    const bool newAveraging =
        newShape || o._averaging != _options._averaging ||
        (o._averaging == AveragingMode::Exponential &&
         o._dTimeConstant != _options._dTimeConstant) ||
        (o._averaging == AveragingMode::Linear && o._nAverageFrames != _options._nAverageFrames);
    const bool newPeakHold = newShape || o._peakHold != _options._peakHold;
    PowerAverager averager;
    PeakHold peakHold;
    std::vector<double> averageLevel, peakLevel;
    if (newAveraging) {
        averager.Configure(o._averaging, o._dTimeConstant, o._nAverageFrames, bins);
        averageLevel.assign(o._averaging == AveragingMode::Off ? 0 : bins, Dbfs::kFloor);
    }
    if (newPeakHold) {
        peakHold.Configure(o._peakHold, o._dDecay, bins);
        peakLevel.assign(o._peakHold == PeakHoldMode::Off ? 0 : bins, Dbfs::kFloor);
    }

    if (newShape) {
        if (pFft) {
            _pFft = std::move(pFft);
        }
        _vWindow = std::move(window);
        _pReadout = std::move(pReadout);
        _vPower = std::move(power);
        _vMagnitude = std::move(magnitude);
        _vLevel = std::move(level);
        const WindowFunction w(o._window);
        const double n = static_cast<double>(o._nPoints);
        _dLevelOffset = -20.0 * std::log10(n * w.CoherentGain() / 2.0 * Dbfs::kFullScale);
        _dMagnitudeScale = 1.0 / (w.CoherentGain() * std::sqrt(n));
        _peak = PeakReading{};
        _bPeakDue = false;
        _bHasResult = false;
    }
    if (newAveraging) {
        _averager = std::move(averager);
        _vAverageLevel = std::move(averageLevel);
    }
    if (newPeakHold) {
        _peakHold = std::move(peakHold);
        _vPeakLevel = std::move(peakLevel);
    } else {
        _peakHold.SetDecay(o._dDecay);
    }
    _options = o;
    if (newWeighting)
        FillWeights();
}

const CalibrationFile* SpectrumAnalyser::Microphone() const {
    const SoundLevelCalibration* pCalibration = _options._pCalibration.get();
    return pCalibration && pCalibration->IsCalibrated() && pCalibration->File()
               ? &*pCalibration->File()
               : nullptr;
}

void SpectrumAnalyser::FillWeights() {
    const WeightingKind kind = _options._weighting;
    const CalibrationFile* pMicrophone = Microphone();
    if ((kind == WeightingKind::Z && !pMicrophone) || _iSampleRate == 0) {
        _vWeight.clear();
        return;
    }
    _vWeight.resize(Bins());
    FrequencyWeighting::FillPowerGains(kind, BinFrequency(1), Bins(), _vWeight.data());
    if (pMicrophone) {
        std::vector<double> correction(Bins());
        pMicrophone->FillPowerGains(BinFrequency(1), Bins(), correction.data());
        for (uint32_t k = 0; k < Bins(); ++k)
            _vWeight[k] *= correction[k];
    }
}

void SpectrumAnalyser::Clear() {
    _averager.Reset();
    _peakHold.Reset();
    std::fill(_vAverageLevel.begin(), _vAverageLevel.end(), Dbfs::kFloor);
    std::fill(_vPeakLevel.begin(), _vPeakLevel.end(), Dbfs::kFloor);
}

void SpectrumAnalyser::TakeFromMailbox() {
    if (_pMailbox == nullptr) {
        return;
    }
    if (_pMailbox->Version() != _nSeenVersion) {
        uint64_t version = 0;
        const AnalysisOptions options = _pMailbox->Take(&version);
        Apply(options);
        _nSeenVersion = version;
    }
    const uint64_t clears = _pMailbox->ClearCount();
    if (clears != _nSeenClears) {
        _nSeenClears = clears;
        Clear();
    }
}

void SpectrumAnalyser::ToLevels(const std::vector<double>& power,
                                std::vector<double>& levels) const {
    PowerToLevels(power.data(), levels.data(), levels.size(), _dLevelOffset);
}

bool SpectrumAnalyser::Process(const int16_t* pSamples, uint32_t count) {
    return ProcessAny(pSamples, count);
}

bool SpectrumAnalyser::Process(const float* pSamples, uint32_t count) {
    return ProcessAny(pSamples, count);
}

template <typename T> bool SpectrumAnalyser::ProcessAny(const T* pSamples, uint32_t count) {
    TakeFromMailbox();
    if (count == 0 || _iSampleRate == 0) {
        return false;
    }
    _ring.Push(pSamples, count);

    const uint32_t n = _options._nPoints;
    const uint32_t bins = n / 2;
    double* in = _pFft->Input();
    const bool classic = _options.IsClassicTransform();
    if (classic && count >= n) {
        for (uint32_t i = 0; i < n; ++i) {
            in[i] = pSamples[i]; // the rectangular window is 1 everywhere
        }
    } else if (classic) {
        // A block shorter than the transform (a JACK period of 256 frames): the latest N samples
        // of the ring, once it holds as many.
        if (_ring.Total() < n) {
            return false;
        }
        const SampleRing::Runs runs = _ring.Latest(n);
        for (uint32_t i = 0; i < runs.first.count; ++i) {
            in[i] = runs.first.p[i];
        }
        for (uint32_t i = 0; i < runs.second.count; ++i) {
            in[runs.first.count + i] = runs.second.p[i];
        }
    } else {
        if (_ring.Total() < n) {
            // A frame padded with the zeros of an empty ring would leak a wide skirt that stays
            // in the average and the held peaks for seconds.
            return false;
        }
        const SampleRing::Runs runs = _ring.Latest(n);
        const double* w = _vWindow.data();
        for (uint32_t i = 0; i < runs.first.count; ++i) {
            in[i] = w[i] * runs.first.p[i];
        }
        const uint32_t offset = runs.first.count;
        for (uint32_t i = 0; i < runs.second.count; ++i) {
            in[offset + i] = w[offset + i] * runs.second.p[i];
        }
    }
    _pFft->Execute();

    const std::complex<double>* out = _pFft->Output();
    double* power = _vPower.data();
    for (uint32_t k = 0; k < bins; ++k) {
        power[k] = out[k].real() * out[k].real() + out[k].imag() * out[k].imag();
    }
    // The weighting scales every bin's power before anything reads it; the peak readout fits
    // the transform itself and takes the weighting at the frequency it reads.
    if (!_vWeight.empty()) {
        for (uint32_t k = 0; k < bins; ++k)
            power[k] *= _vWeight[k];
    }
    const double scale = _dMagnitudeScale;
    double* magnitude = _vMagnitude.data();
    for (uint32_t k = 0; k < bins; ++k) {
        magnitude[k] = std::sqrt(power[k]) * scale;
    }
    ToLevels(_vPower, _vLevel);

    const double frameSeconds = static_cast<double>(count) / _iSampleRate;
    if (_averager.Mode() != AveragingMode::Off) {
        _averager.Add(power, frameSeconds);
        ToLevels(_averager.Average(), _vAverageLevel);
    }
    if (_peakHold.Mode() != PeakHoldMode::Off) {
        _peakHold.Add(power, frameSeconds);
        ToLevels(_peakHold.Held(), _vPeakLevel);
    }
    if (_options._bDistortion)
        ReadDistortion();
    else if (_distortion._bValid)
        _distortion = DistortionReading{};
    _bPeakDue = true;
    _bHasResult = true;
    return true;
}

const PeakReading& SpectrumAnalyser::Peak() const {
    if (!std::exchange(_bPeakDue, false))
        return _peak;
    _peak = _pReadout->Read(_pFft->Output(), _vPower.data(), _iSampleRate);
    if (!_vWeight.empty() && _peak._bValid) {
        const CalibrationFile* pMicrophone = Microphone();
        _peak._dLevel = std::max(
            _peak._dLevel + FrequencyWeighting::GainDb(_options._weighting, _peak._dFrequency) -
                (pMicrophone ? pMicrophone->Deviation(_peak._dFrequency) : 0.0),
            Dbfs::kFloor);
    }
    return _peak;
}

void SpectrumAnalyser::ReadDistortion() {
    const uint32_t n = _options._nPoints;
    if (!_pDistortion || _distortionWindow != _options._window || _nDistortionPoints != n ||
        _iDistortionRate != _iSampleRate) {
        _pDistortion = std::make_unique<DistortionAnalyser>(_options._window, n, _iSampleRate);
        _distortionWindow = _options._window;
        _nDistortionPoints = n;
        _iDistortionRate = _iSampleRate;
    }
    const std::vector<double>& power =
        _averager.Mode() != AveragingMode::Off ? _averager.Average() : _vPower;
    // Bins 0..N/2: the last one, at half the rate, is not analysed and holds nothing.
    _vDistortionPower.assign(power.begin(), power.end());
    _vDistortionPower.resize(size_t(n / 2) + 1, 0.0);
    _distortion = _pDistortion->Read(_vDistortionPower.data(), 0.0, Dbfs::kFullScale);
}
