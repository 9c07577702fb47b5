/*
 * Shows the level meters of a fixed set of channel rows and the loudness values, polled from a
 * MetersSink. A timer that runs only while the panel is visible drives it: each tick draws the
 * reading the sink holds and then asks for another. The context callback supplies what a reading
 * lacks: the channel names, the dB SPL offset and, until something is measured, the weighting. The
 * widgets are built once in the constructor, and later ticks only update them.
 */
#include "shell/MetersPanel.h"

#include "display/SpectrumRenderer.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// The bar spans the 60 dB below full scale, in tenths of a dB.
constexpr int kBarRangeDb = 60;

const QString kNone = QStringLiteral("\u2013");

QLabel* Value(const QString& name, QWidget* parent) {
    auto* label = new QLabel(kNone, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Formats to one decimal with a true minus sign, and a no-break space that keeps the unit on the
// same line: -23.04 becomes "−23.0 LUFS".
QString Lufs(std::optional<double> value, const char* unit) {
    if (!value)
        return kNone;
    return QString::number(*value, 'f', 1).replace(QLatin1Char('-'), QChar(0x2212)) +
           QChar(0x00A0) + QLatin1String(unit);
}

void SetClip(QLabel* clip, bool lit) {
    // Runs on every tick, so an unchanged state returns early and spares Qt the restyling. The
    // test for an empty style sheet lets the first call through: until then the "lit" property is
    // unset and reads as false, like the state asked for.
    if (clip->property("lit").toBool() == lit && !clip->styleSheet().isEmpty())
        return;
    clip->setProperty("lit", lit);
    clip->setStyleSheet(lit ? QStringLiteral("background: #d02020; color: white; padding: 1px 4px")
                            : QStringLiteral("color: palette(mid); padding: 1px 4px"));
}

} // namespace

MetersPanel::MetersPanel(MetersSink& sink, std::function<Context()> context, QWidget* parent)
    : QWidget(parent), _sink(sink), _context(std::move(context)) {
    setObjectName(QStringLiteral("MetersPanel"));
    auto* layout = new QVBoxLayout(this);
    // Builds a row for each channel the panel can hold, whatever the source has; ShowReading shows
    // and hides them. The number in the object names starts at 1, so the first row has "Clip1",
    // "Fast1" and so on.
    for (size_t c = 0; c < _rows.size(); ++c) {
        Row& row = _rows[c];
        const QString n = QString::number(c + 1);
        row.box = new QWidget(this);
        auto* grid = new QGridLayout(row.box);
        grid->setContentsMargins(0, 0, 0, 0);
        row.name = new QLabel(n, row.box);
        row.name->setObjectName(QStringLiteral("Channel") + n);
        QFont bold = row.name->font();
        bold.setBold(true);
        row.name->setFont(bold);
        row.clip = new QLabel(QStringLiteral("CLIP"), row.box);
        row.clip->setObjectName(QStringLiteral("Clip") + n);
        row.clip->setToolTip(QStringLiteral("A sample reached \u22120.1 dBFS; Clear Screen "
                                            "puts it out"));
        SetClip(row.clip, false);
        row.bar = new QProgressBar(row.box);
        row.bar->setObjectName(QStringLiteral("Bar") + n);
        row.bar->setRange(0, kBarRangeDb * 10);
        row.bar->setValue(0);
        row.bar->setTextVisible(false);
        row.bar->setMaximumHeight(10);
        grid->addWidget(row.name, 0, 0);
        grid->addWidget(row.clip, 0, 1, Qt::AlignRight);
        grid->addWidget(row.bar, 1, 0, 1, 2);
        int line = 2;
        // Each entry pairs a label pointer of the row with its caption and object name; the
        // pointer is filled in through *label, so row must be a reference to the stored Row.
        for (auto [label, text, name] :
             {std::tuple{&row.fast, "RMS Fast", "Fast"}, std::tuple{&row.slow, "RMS Slow", "Slow"},
              std::tuple{&row.leq, "Leq", "Leq"}, std::tuple{&row.max, "Maximum", "Max"},
              std::tuple{&row.peak, "Peak", "Peak"}}) {
            grid->addWidget(new QLabel(QLatin1String(text), row.box), line, 0);
            *label = Value(QLatin1String(name) + n, row.box);
            grid->addWidget(*label, line++, 1);
        }
        row.box->setVisible(c == 0);
        layout->addWidget(row.box);
    }
    auto* loudness = new QGroupBox(QStringLiteral("Loudness"), this);
    auto* form = new QFormLayout(loudness);
    _pMomentary = Value(QStringLiteral("Momentary"), loudness);
    _pShortTerm = Value(QStringLiteral("ShortTerm"), loudness);
    _pIntegrated = Value(QStringLiteral("Integrated"), loudness);
    _pRange = Value(QStringLiteral("Range"), loudness);
    _pDuration = Value(QStringLiteral("Duration"), loudness);
    form->addRow(QStringLiteral("Momentary"), _pMomentary);
    form->addRow(QStringLiteral("Short-term"), _pShortTerm);
    form->addRow(QStringLiteral("Integrated"), _pIntegrated);
    form->addRow(QStringLiteral("Range"), _pRange);
    form->addRow(QStringLiteral("Measured"), _pDuration);
    layout->addWidget(loudness);
    layout->addStretch(1);

    _pTimer = new QTimer(this);
    _pTimer->setInterval(kTickMs);
    connect(_pTimer, &QTimer::timeout, this, &MetersPanel::Tick);
}

QString MetersPanel::LevelText(std::optional<double> db, WeightingKind weighting,
                               std::optional<double> splOffset) {
    return db ? SpectrumRenderer::LevelText(*db, weighting, splOffset) : kNone;
}

void MetersPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Ticks once before starting the timer, so the panel does not show old values for a whole
    // interval.
    Tick();
    _pTimer->start();
}

void MetersPanel::hideEvent(QHideEvent* event) {
    _pTimer->stop();
    QWidget::hideEvent(event);
}

void MetersPanel::Tick() {
    // Draws what the sink already holds; the request made after it is for a later tick, so the
    // values shown can be one interval behind.
    ShowReading();
    _sink.RequestReading();
}

void MetersPanel::ShowReading() {
    const Context context = _context();
    // One local copy fills every label, so all values in a pass belong to the same reading.
    const MetersReading reading = _sink.Reading();
    // Before anything is measured the panel shows the source's channels, empty.
    const int shown = reading.channels > 0
                          ? reading.channels
                          : std::clamp(int(context.channelNames.size()), 1, int(_rows.size()));
    // The levels carry the weighting they were measured with.
    const WeightingKind weighting = reading.channels > 0 ? reading.weighting : context.weighting;
    for (int c = 0; c < int(_rows.size()); ++c) {
        Row& row = _rows[size_t(c)];
        row.box->setVisible(c < shown);
        if (c >= shown)
            continue;
        const MetersReading::Channel& level = reading.channel[size_t(c)];
        row.name->setText(c < context.channelNames.size() ? context.channelNames[c]
                                                          : QString::number(c + 1));
        row.fast->setText(LevelText(level.fast, weighting, context.splOffset));
        row.slow->setText(LevelText(level.slow, weighting, context.splOffset));
        row.leq->setText(LevelText(level.leq, weighting, context.splOffset));
        row.max->setText(LevelText(level.max, weighting, context.splOffset));
        row.peak->setText(LevelText(level.peak, weighting, context.splOffset));
        // Shifts the level so that 60 dB below full scale is 0: -18.5 gives 41.5 and a bar of 415
        // out of 600. Lower levels stop at 0 and levels above full scale at 600. The dB SPL offset
        // does not move the bar, only the texts.
        const double fromTop = level.fast ? std::max(*level.fast + kBarRangeDb, 0.0) : 0.0;
        row.bar->setValue(std::min(int(std::lround(fromTop * 10)), kBarRangeDb * 10));
        SetClip(row.clip, level.clipped);
    }
    _pMomentary->setText(Lufs(reading.momentary, "LUFS"));
    _pShortTerm->setText(Lufs(reading.shortTerm, "LUFS"));
    _pIntegrated->setText(Lufs(reading.integrated, "LUFS"));
    _pRange->setText(Lufs(reading.range, "LU"));
    // 480000 frames at 48000 Hz read 10.0 s; the rate test also keeps out a division by zero.
    _pDuration->setText(reading.channels > 0 && reading.sampleRate > 0
                            ? QString::number(double(reading.frames) / reading.sampleRate, 'f', 1) +
                                  QStringLiteral("\u00A0s")
                            : kNone);
}
