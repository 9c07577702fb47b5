#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The level in dBFS of a bin's magnitude as the analysis hands it to the displays (the record's
// _vMagnitude, N = its _nPoints): 20 * log10(magnitude * 2 / (sqrt(N) * 32767)), at least
// kDbfsFloor. The analysis scales its magnitudes by the window's coherent gain, so this is the
// analysis's own level (SpectrumAnalyser::Levels) for every window and size: a sine of amplitude
// A centred on a bin reads 20 * log10(A / 32767). A magnitude that is zero, negative or NaN, or
// N = 0, reads the floor. Plain function, any thread.
inline constexpr double kDbfsFloor = -200.0; // the analysis's floor (Dbfs::kFloor)
double DbfsFromMagnitude(double magnitude, uint32_t nPoints);

// DbfsFromMagnitude for many bins of one N-point record, to within 1e-5 dB and several times
// faster (no log10 call): a frame of the largest transform places 32768 bins, where only the pixel
// row each lands on counts. Plain value type, any thread.
class DbfsConverter {
public:
    explicit DbfsConverter(uint32_t nPoints);
    double operator()(double magnitude) const;

private:
    double _dOffset; // -20 * log10(sqrt(N) / 2 * 32767)
    bool _bUsable;   // N > 0
};

// How the spectrum turns a bin's value into a height.
enum class AmplitudeScale {
    Linear, // values are today's magnitudes, divided by the sensitivity (the default)
    Dbfs,   // values are levels in dBFS, from a top level down over a range
};

// The vertical mapping of the spectrum's area, in client pixels (origin top left, y down). The
// area ends kBaseline pixels above the bottom edge (the amber band where a value of nothing
// rests), so the mapping spans height - kBaseline pixels.
//
// Linear is exactly today's outline: y = (height - 10) - float(m) / float(S), in float, S the
// sensitivity (below 1 counts as 1); nothing is clamped, a tall bin goes above the top edge.
//
// Dbfs: the top level (0 dBFS by default) at y = 0 and top - range at y = height - 10, linear in
// dB between. A level below top - range (silence: minus infinity) or NaN rests on the floor at
// y = height - 10; a level above the top goes above the top edge, as a tall bin does today. A top
// that is not finite counts as 0 dBFS, a range that is not a positive finite number as 90 dB.
//
// Plain value type: no toolkit, no shared state, any thread.
class AmplitudeAxis {
public:
    static constexpr float kBaseline = 10.0f;
    static constexpr double kDefaultTopDb = 0.0;
    static constexpr double kDefaultRangeDb = 90.0;
    // The ranges the display offers; any positive range works.
    static constexpr double kRangesDb[] = {60.0, 90.0, 120.0};
    // Ranges below this (zoomed in) get finer ticks, down to kFinestTickDb apart.
    static constexpr double kFineTicksBelowDb = 30.0;
    static constexpr double kFinestTickDb = 0.1; // the finest step of the list in Ticks

    static AmplitudeAxis Linear(float height, int32_t sensitivity);
    static AmplitudeAxis Dbfs(float height, double topDb = kDefaultTopDb,
                              double rangeDb = kDefaultRangeDb);

    AmplitudeScale Scale() const { return _scale; }
    float Height() const { return _fHeight; }
    int32_t Sensitivity() const { return _iSensitivity; } // Linear: the divisor in use (>= 1)
    double TopDb() const { return _dTopDb; }              // Dbfs
    double RangeDb() const { return _dRangeDb; }          // Dbfs
    double FloorDb() const { return _dTopDb - _dRangeDb; }

    // The y of a value in the axis's unit (a magnitude, or a level in dBFS).
    float Y(double value) const;
    // The value at y, the inverse of Y (Dbfs: not clamped, so y below the floor reads below
    // FloorDb()). An area without height (height <= 10) reads the top level everywhere (Dbfs)
    // or the magnitude (height - 10 - y) * S (Linear).
    double ValueAt(float y) const;

    // A round level tick of the Dbfs scale.
    struct Tick {
        double db;        // a multiple of the step (with an offset: db + offset is), between
                          // FloorDb() and TopDb()
        float y;          // Y(db)
        std::string text; // "0 dBFS", "-20 dBFS"; with an offset "100 dB SPL"
    };
    // Ticks at the multiples of 10 dB from the top down to the floor when 10 dB take at least
    // labelHeight pixels, otherwise of 20 dB (a range below kFineTicksBelowDb: of the smallest
    // step of 1, 2 or 5 x 10^n dB, n >= -1, that keeps two label heights between ticks, at most
    // 10 dB); labels labelHeight tall, centred on their ticks
    // and shifted inside the area [0, height - 10], thinned by LabelPlacement::KeepApart so that
    // none overlap (a very low window keeps fewer). None on a Linear axis, in an area without
    // height, or when labelHeight is not a positive number.
    std::vector<Tick> Ticks(float labelHeight) const { return Ticks(labelHeight, 0.0, " dBFS"); }
    // The same ticks in a unit offsetDb above dBFS (dB SPL of a calibrated device): round in that
    // unit, so at the levels db whose db + offsetDb is a multiple of the step, labelled with
    // db + offsetDb and unit ("94 dB SPL" for unit " dB SPL").
    std::vector<Tick> Ticks(float labelHeight, double offsetDb, const std::string& unit) const;

private:
    AmplitudeAxis(AmplitudeScale scale, float height, int32_t sensitivity, double topDb,
                  double rangeDb);

    AmplitudeScale _scale;
    float _fHeight;
    int32_t _iSensitivity;
    double _dTopDb;
    double _dRangeDb;
};

// The part of the dBFS scale a display shows when the user zoomed in on levels: topDb at the top
// edge, rangeDb down to the floor. rangeDb 0 is no zoom: the Amplitude choice's top and range.
struct LevelView {
    double topDb = 0.0;
    double rangeDb = 0.0;
    bool IsWhole() const { return rangeDb == 0.0; }
    bool operator==(const LevelView&) const = default;
};

// The waterfall's colours for levels in dBFS (its dB mode): below top - range black (colour 0),
// then six equal bands of the range, colours 1 (navy) to 6 (red) of WaterfallGeometry's table;
// at or above the top red. With 60, 90 and 120 dB that is 10, 15 and 20 dB a colour. Top and
// range are taken as AmplitudeAxis takes them.
namespace DbColourScale {

inline constexpr int kBands = 6;

// The colour index 0 .. 6 of a level; NaN and minus infinity are 0.
int ColourIndex(double levelDb, double topDb, double rangeDb);

// One entry of the legend: the colour and the levels it stands for, [fromDb, toDb) (the last band
// goes on above toDb), labelled with its lower end ("-90 dBFS", "-75 dBFS", "-7.5 dBFS"). Black is
// everything below the first band's fromDb.
struct Band {
    int colourIndex;
    double fromDb;
    double toDb;
    std::string text;
};
// The six bands, colour 1 first (lowest levels).
std::vector<Band> Legend(double topDb, double rangeDb);

} // namespace DbColourScale
