#pragma once

#include "dsp/RealFft.h"

// The FFTW engine: one real-to-complex plan of N points (FFTW_ESTIMATE), made in the constructor
// on the instance's own arrays and destroyed with it. FFTW_ESTIMATE plans in microseconds; on
// this project's measurements FFTW_MEASURE took 0.1 to 0.9 s per size (a stall of the worker
// at every size change) and its plans ran no faster.
// Contract, threads and ownership: see RealFft. Plan creation and destruction hold a process-wide
// mutex (FFTW's planner keeps global state); Execute uses fftw_execute, which is thread-safe.
class FftwFft final : public RealFft {
public:
    // nPoints: a power of two in [kMinPoints, kMaxPoints]. Throws std::bad_alloc when FFTW cannot
    // allocate the arrays and std::runtime_error when it cannot make the plan.
    explicit FftwFft(uint32_t nPoints);
    ~FftwFft() override;

    Engine Kind() const override { return Engine::Fftw; }
    double* Input() override { return _pIn; }
    const std::complex<double>* Output() const override { return _pOut; }
    void Execute() override;

private:
    double* _pIn = nullptr;                // N doubles from fftw_alloc_real
    std::complex<double>* _pOut = nullptr; // N/2 + 1 bins from fftw_alloc_complex
    void* _pPlan = nullptr;                // the fftw_plan
};
