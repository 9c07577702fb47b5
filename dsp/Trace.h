#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What a trace was measured as. The names are what the trace files store.
enum class TraceKind : int { Live = 0, Average = 1, Peak = 2, Imported = 3 };
std::string_view TraceKindName(TraceKind kind); // "live", "average", "peak", "imported"
bool TraceKindFromName(std::string_view name, TraceKind* pKind);

// The facts a trace was made with, kept with its levels so that it is drawn and compared with
// what it says of itself, never with the analysis options of the moment. Zero or empty means not
// known (a file from another tool says none of them).
struct TraceFacts {
    double _dSampleRate = 0.0; // hertz
    uint32_t _nPoints = 0;     // transform size
    std::string _sWindow;      // as the analysis names it: "Hann", "Rectangular", ...
    std::string _sWeighting;   // "A", "C", "Z"
    std::string _sCalibration; // the level scale: "dBFS", "dB SPL (offset 120.4 dB)", ...
    int _iChannel = -1;        // from 0; -1 = not known. Files count from 1.
    TraceKind _kind = TraceKind::Imported;
    // Seconds resolution is what the files keep.
    std::chrono::system_clock::time_point _stCreated{};

    bool operator==(const TraceFacts&) const = default;
};

// A stored spectrum: levels in dB at ascending frequencies, with an optional phase, its name and
// its facts. Immutable once made, so it is shared as std::shared_ptr<const Trace> between the
// analysis that made it, the store that keeps it and every display that draws it, on any thread.
//
// Invariants (Make checks them): 1 to kMaxPoints points; frequencies finite, strictly rising,
// within (0, kMaxFrequency] hertz; levels finite within +-kMaxLevel dB; phases, when present, one
// per point, finite, in degrees. The name is UTF-8 without control characters, at most
// kMaxNameBytes bytes (Make replaces control characters by spaces, trims and shortens it).
//
// Between its points a trace is interpolated linearly in dB over log frequency (a straight line
// on the log axis the spectrum draws). Outside its first and last frequency it has no level: it
// is refused (NaN), never held, so that a trace made at another rate or size is compared only
// where it was measured. A display draws a trace at its own frequencies, never resampled.
class Trace {
public:
    static constexpr size_t kMaxPoints = 1'000'000;
    static constexpr double kMaxFrequency = 1.0e6; // hertz
    static constexpr double kMaxLevel = 1000.0;    // dB either way
    static constexpr size_t kMaxNameBytes = 200;

    // A trace of these points, or nullptr with *pError saying which invariant failed ("point 3:
    // frequency 20 Hz does not rise above 25 Hz"). phases is empty or one per point.
    static std::shared_ptr<const Trace> Make(std::string name, std::vector<double> frequencies,
                                             std::vector<double> levels, std::vector<double> phases,
                                             TraceFacts facts, std::string* pError);
    // A trace of an analysis result: levels[k] at k * binHz hertz for 1 <= k < levels.size() (bin
    // 0, DC, has no place on a log axis and is left out; so is any bin above kMaxFrequency).
    // nullptr (and *pError) for fewer than two bins, binHz not finite and > 0, or a level that
    // breaks the invariants.
    static std::shared_ptr<const Trace> FromBins(std::string name, std::span<const double> levels,
                                                 double binHz, TraceFacts facts,
                                                 std::string* pError);

    // The same trace under another name (cleaned as Make cleans it).
    std::shared_ptr<const Trace> Renamed(std::string name) const;

    const std::string& Name() const { return _sName; }
    const TraceFacts& Facts() const { return _facts; }
    size_t Size() const { return _vFrequency.size(); }
    std::span<const double> Frequencies() const { return _vFrequency; } // hertz
    std::span<const double> Levels() const { return _vLevel; }          // dB
    std::span<const double> Phases() const { return _vPhase; }          // degrees; empty if none
    bool HasPhase() const { return !_vPhase.empty(); }
    double LowestFrequency() const { return _vFrequency.front(); }
    double HighestFrequency() const { return _vFrequency.back(); }

    // The level at hz: exactly a point's level at its frequency, interpolated on log frequency
    // between points, NaN below the first or above the last frequency (and for a NaN hz).
    double LevelAt(double hz) const;
    // LevelAt for every frequency of hz into pOut (same size). Fastest when hz rises, as a
    // spectrum's bins do; any order gives the same values.
    void LevelsAt(std::span<const double> hz, std::span<double> out) const;

    // "2026-12-17 13.45.02": the name a trace gets when the user gives none, from its creation
    // time in the local time zone.
    static std::string DefaultName(std::chrono::system_clock::time_point created);
    // A name as Make keeps it: control characters become spaces, spaces trimmed at both ends, cut
    // to kMaxNameBytes on a character boundary; invalid UTF-8 bytes become '?'.
    static std::string CleanName(std::string_view name);

private:
    Trace() = default;
    double Interpolate(size_t upper, double hz) const;

    std::string _sName;
    TraceFacts _facts;
    std::vector<double> _vFrequency;
    std::vector<double> _vLevel;
    std::vector<double> _vPhase;
    // dB per neper of frequency from each point to the next (size - 1 entries), so that a lookup
    // takes one logarithm.
    std::vector<double> _vSlope;
};

using TracePtr = std::shared_ptr<const Trace>;
