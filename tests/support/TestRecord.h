#pragma once

#include "dsp/PeakReadout.h"
#include "dsp/RealFft.h"
#include "dsp/SpectrumRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

// A result that owns its arrays, for tests that hand made-up or directly transformed results to
// displays and targets. The members carry the names of SpectrumRecord's; the record handed on
// (Record(), or the conversion) views them: _vMagnitude's first N/2 entries (it may hold more),
// and _pSamples as a block of 512 samples when set.
struct TestRecord {
    std::vector<double> _vMagnitude;
    std::vector<double> _vLevel;
    std::vector<double> _vAverageLevel;
    std::vector<double> _vPeakLevel;
    PeakReading _peak;
    const int16_t* _pSamples = nullptr;
    uint32_t _nPoints = 512;
    uint32_t _iSampleRate = 11025;
    WindowKind _window = WindowKind::Rectangular;
    std::vector<SpectrumRecord> _vChannels; // the records of every channel, made by the test
    std::optional<double> _oSplOffset;      // a calibrated device's

    // A 512-point record at sampleRate with every magnitude 0 (512 of them; the view takes 256).
    void Init(uint32_t sampleRate) {
        _nPoints = 512;
        _iSampleRate = sampleRate;
        _vMagnitude.assign(_nPoints, 0.0);
    }
    // |X[k]| / sqrt(512) of the first 512 samples behind p (the classic analysis, rectangular
    // window), computed with the program's transform engine; p becomes _pSamples.
    void Transform(const int16_t* p) {
        const auto fft = RealFft::Make(512);
        std::copy(p, p + 512, fft->Input());
        fft->Execute();
        _vMagnitude.assign(512, 0.0);
        for (size_t k = 0; k < 256; ++k)
            _vMagnitude[k] = std::abs(fft->Output()[k]) / std::sqrt(512.0);
        _pSamples = p;
    }

    SpectrumRecord Record() const {
        SpectrumRecord r;
        r._vMagnitude = std::span<const double>(_vMagnitude)
                            .first(std::min<size_t>(_vMagnitude.size(), _nPoints / 2));
        r._vLevel = _vLevel;
        r._vAverageLevel = _vAverageLevel;
        r._vPeakLevel = _vPeakLevel;
        r._peak = _peak;
        r._pSamples = _pSamples;
        r._nSamples = _pSamples ? 512 : 0;
        r._nPoints = _nPoints;
        r._iSampleRate = _iSampleRate;
        r._window = _window;
        r._vChannels = _vChannels;
        r._oSplOffset = _oSplOffset;
        return r;
    }
    operator SpectrumRecord() const { return Record(); }
};
