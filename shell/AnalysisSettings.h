#pragma once

#include "dsp/AnalysisOptions.h"

// The measurement analysis's options as the profile keeps them (section "ANALYSIS" of
// settings/Settings.h). UI thread.
namespace AnalysisSettings {

// The stored options, each value read with its default and range.
AnalysisOptions Load();
// Stores options (clamped first).
void Save(const AnalysisOptions& options);
// True when options ask for more than the program's classic analysis (any window, size,
// averaging or peak hold other than the defaults): the worker then runs the measurement analysis.
bool IsMeasuring(const AnalysisOptions& options);
// The Analysis tab's commands (window, FFT size, averaging, peak hold): each sets one choice in
// options. False (options untouched) for any other id. A command's item is checked when applying
// it would change nothing.
bool ApplyCommand(int id, AnalysisOptions& options);

} // namespace AnalysisSettings
