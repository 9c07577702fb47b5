#pragma once

#include <complex>
#include <cstdint>
#include <memory>

// A forward transform of N real doubles, N a power of two from 512 to 65536, with the two
// engines the analyser chooses from: our own radix-4 code (RadixFourFft) and FFTW (FftwFft).
//
// Contract: the caller writes N doubles into Input() (sample n at index n), calls Execute, and
// reads bins 0..N/2 from Output(): X[k] = sum over n < N of x[n] * exp(-2*pi*i*k*n/N), unscaled.
// Execute leaves Input() unspecified (our engine keeps it, FFTW may not) and allocates nothing.
// Both arrays belong to the transform, stay at the same address for its life and are aligned to
// 64 bytes.
//
// Threads: an instance is used by one thread at a time. Construction and destruction of the FFTW
// engine take a process-wide lock around FFTW's planner, which is not thread-safe; Execute takes
// no lock.
class RealFft {
public:
    static constexpr uint32_t kMinPoints = 512;
    static constexpr uint32_t kMaxPoints = 65536;

    enum class Engine { Ours, Fftw };

    virtual ~RealFft() = default;
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // The engine the analyser uses for nPoints: ours where it was measured at least as fast as
    // FFTW on the same input (bench_analysis prints both side by side): 512, 1024 and 16384
    // points; FFTW for the other sizes.
    static Engine EngineFor(uint32_t nPoints);
    // A transform of nPoints with EngineFor(nPoints), or with the given engine. nPoints must be a
    // power of two in [kMinPoints, kMaxPoints]; anything else throws std::invalid_argument.
    static std::unique_ptr<RealFft> Make(uint32_t nPoints);
    static std::unique_ptr<RealFft> Make(uint32_t nPoints, Engine engine);
    static bool IsValidSize(uint32_t nPoints);

    uint32_t Points() const { return _nPoints; }
    virtual Engine Kind() const = 0;
    virtual double* Input() = 0;
    virtual const std::complex<double>* Output() const = 0;
    virtual void Execute() = 0;

protected:
    explicit RealFft(uint32_t nPoints) : _nPoints(nPoints) {}

    const uint32_t _nPoints;
};
