#pragma once

#include <ostream>
#include <span>

#include "dsp/Trace.h"

class SpectrumAnalyser;

// Writes the analyser's current result as CSV: the header
//   frequency_hz,level_dbfs[,peak_dbfs][,average_dbfs]
// (peak_dbfs while peak hold is on, average_dbfs while averaging is on; each name ends in "(A)"
// or "(C)" when the levels are so weighted: "level_dbfs(A)"), then one row per bin
// k < N/2: k * rate / N in hertz as the shortest decimal that reads back exactly, and the levels
// in dBFS with two decimals. A calibrated device's levels (SpectrumAnalyser::SplOffset) are in
// dB SPL instead and their columns say so: level_dbspl[,peak_dbspl][,average_dbspl] (the bands'
// too). Lines end in "\n". Numbers are written in the "C" format whatever
// locale the stream or the program has (a point for decimals, no grouping).
// Returns false when the stream failed (the file is then incomplete).
//
// Threads: call where the analyser's readers may run (its worker, or after the worker has been
// joined). Before the first result the levels are Dbfs::kFloor.
bool WriteSpectrumCsv(std::ostream& out, const SpectrumAnalyser& analyser);

// The same for several channels analysed alike (same size, rate and options: the analysers of
// one capture with every channel chosen), channel n being channels[n - 1]: the header
//   frequency_hz,level_dbfs_1,...,level_dbfs_C[,peak_dbfs_1,...][,average_dbfs_1,...]
// and one row per bin. With one channel, exactly the single-channel file above. False, writing
// nothing, for no channel.
//
// With a reference trace, two more kinds of column end each row: reference_db, the reference's
// level at the bin's frequency (interpolated on log frequency), and difference_db[_C], each
// channel's level minus it (TraceDifference); both are empty fields where the reference has no
// level (outside its frequencies, at 0 Hz).
bool WriteSpectrumCsv(std::ostream& out, std::span<const SpectrumAnalyser* const> channels,
                      const TracePtr& reference = nullptr);

// The same result summed into 1/fraction-octave bands (OctaveBands: fraction 1, 3, 6, 12 or 24,
// the bands below half the rate): the header
//   band_centre_hz,nominal,level_dbfs[_C...][,peak_dbfs[_C...]]
// (numbered per channel as above, "(A)" or "(C)" at the end of each level's name when weighted),
// then one row per band: its exact centre in hertz with three decimals, its nominal name ("31.5",
// "1000"), and each level in dB relative to a full-scale sine with two decimals, read from the
// averages while averaging is on (else the frame's levels) and from the held peaks. False,
// writing nothing, for no channel or another fraction; false when the stream failed.
bool WriteBandsCsv(std::ostream& out, std::span<const SpectrumAnalyser* const> channels,
                   int fraction);
