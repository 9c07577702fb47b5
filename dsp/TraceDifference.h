#pragma once

#include <span>

#include "dsp/TargetCurve.h"

// The difference view: a live spectrum minus a reference or a target, in dB, bin by bin at the
// live spectrum's own frequencies; the reference is interpolated on log frequency there
// (TargetCurve, Trace::LevelAt). A bin where the reference has no level (outside a trace's
// range, at 0 Hz) has no difference: NaN, which a display leaves as a gap and a CSV as an empty
// field. A reference is compared against with TargetCurve::FromTrace(reference, 0).
//
// Threads: functions of their arguments; any thread (the traces are immutable). No allocation.
namespace TraceDifference {

// out[k] = live[k] - target at hz[k], for k below the smallest of the three sizes. hz need not
// rise, but a spectrum's rising bins are the fast case.
void Fill(std::span<const double> hz, std::span<const double> live, const TargetCurve& target,
          std::span<double> out);

} // namespace TraceDifference
