#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "capture/MetersSink.h"

class QLabel;
class QProgressBar;
class QTimer;

// The meters panel beside the displays (Measure > Meters): per channel, named as the source
// names its channels, a bar of the Fast level and the numbers RMS Fast and Slow, Leq, maximum
// (the highest Fast level) and peak with one decimal, and the clip indicator; below them the
// loudness of all channels (momentary, short-term and integrated LUFS, loudness range in LU).
// Levels are dBFS, or dB SPL on a calibrated device, with the weighting's letter as the
// readouts write them ("-12.3 dBFS(A)", "81.7 dB(A)"); a value without data reads "–".
//
// It shows what the worker's MetersSink measured, at most 10 times a second and only while it
// is shown: each tick it shows the last reading and asks for the next loudness reading (the
// window hands the sink the weighting chosen). "Measured" says how long the meters have measured
// since they were turned on, capture started on a device, or Clear Screen.
//
// Threads: UI thread only. The sink outlives the panel.
class MetersPanel : public QWidget {
    Q_OBJECT
public:
    // What the panel needs of the window at each tick.
    struct Context {
        QStringList channelNames;
        WeightingKind weighting = WeightingKind::Z;
        std::optional<double> splOffset; // a calibrated device's offset to dB SPL
    };
    static constexpr int kTickMs = 100;

    MetersPanel(MetersSink& sink, std::function<Context()> context, QWidget* parent = nullptr);

    // Shows the sink's last reading now (the timer does it while the panel is shown).
    void ShowReading();
    // "-12.3 dBFS(A)" as the readouts write a level; "–" for none.
    static QString LevelText(std::optional<double> db, WeightingKind weighting,
                             std::optional<double> splOffset);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Tick();

    struct Row {
        QWidget* box = nullptr;
        QLabel* name = nullptr;
        QProgressBar* bar = nullptr;
        QLabel* clip = nullptr;
        QLabel *fast = nullptr, *slow = nullptr, *leq = nullptr, *max = nullptr, *peak = nullptr;
    };

    MetersSink& _sink;
    std::function<Context()> _context;
    std::array<Row, SourceFormat::kMaxChannels> _rows;
    QLabel *_pMomentary = nullptr, *_pShortTerm = nullptr, *_pIntegrated = nullptr,
           *_pRange = nullptr, *_pDuration = nullptr;
    QTimer* _pTimer = nullptr;
};
