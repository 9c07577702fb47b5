#include "dsp/FftwFft.h"

#include <fftw3.h>

#include <mutex>
#include <new>
#include <stdexcept>

namespace {

// Guards every call into FFTW's planner (plan creation and destruction) in the process.
std::mutex g_csPlanner;

} // namespace

FftwFft::FftwFft(uint32_t nPoints) : RealFft(nPoints) {
    const int n = static_cast<int>(nPoints);
    std::lock_guard<std::mutex> lock(g_csPlanner);
    _pIn = fftw_alloc_real(nPoints);
    _pOut = reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(nPoints / 2 + 1));
    if (_pIn == nullptr || _pOut == nullptr) {
        fftw_free(_pIn);
        fftw_free(_pOut);
        throw std::bad_alloc();
    }
    // std::complex<double> and fftw_complex share their layout (two doubles, real part first).
    _pPlan = fftw_plan_dft_r2c_1d(n, _pIn, reinterpret_cast<fftw_complex*>(_pOut), FFTW_ESTIMATE);
    if (_pPlan == nullptr) {
        fftw_free(_pIn);
        fftw_free(_pOut);
        throw std::runtime_error("FFTW could not plan a real transform");
    }
    for (uint32_t i = 0; i < nPoints; ++i) {
        _pIn[i] = 0.0;
    }
}

FftwFft::~FftwFft() {
    std::lock_guard<std::mutex> lock(g_csPlanner);
    fftw_destroy_plan(static_cast<fftw_plan>(_pPlan));
    fftw_free(_pOut);
    fftw_free(_pIn);
}

void FftwFft::Execute() {
    fftw_execute(static_cast<fftw_plan>(_pPlan));
}
