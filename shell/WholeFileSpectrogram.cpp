/*
 * Turns the level spectra of an analysis into one image with labelled time and frequency axes.
 * UpdateScope adds each spectrum to a row store, created on the first non-empty record because the
 * frequency axis needs its sample rate and point count. Picture later colours the stored rows and
 * draws the ticks from that same axis. Both hold _mutex while they work.
 */
#include "shell/WholeFileSpectrogram.h"

#include "display/geometry/ColourMaps.h"
#include "display/geometry/FrequencyTicks.h"
#include "dsp/SpectrumRecord.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The step between time labels: 1, 2 or 5 x 10^n seconds, the smallest that keeps labels
// minPixels apart on rows of pixelsPerSecond.
double TimeStep(double pixelsPerSecond, double minPixels) {
    // At 10 pixels per second and 35 pixels apart, least is 3.5: the decade starts at 1, where 1
    // and 2 fall short and 5 is returned. A least of 7 exceeds 5 too, so the next decade gives 10.
    // The lower bound on pixelsPerSecond avoids a division by zero.
    const double least = minPixels / std::max(pixelsPerSecond, 1e-9);
    double decade = std::pow(10.0, std::floor(std::log10(least)));
    for (;;) {
        for (double m : {1.0, 2.0, 5.0})
            if (m * decade >= least)
                return m * decade;
        decade *= 10.0;
    }
}

QString SecondsText(double seconds, double step) {
    // Enough decimals to show the step: 0.5 needs one, 0.02 two. Subtracting 1e-9 stops a rounding
    // error in log10 from adding a decimal to exact powers such as 0.1.
    const int decimals = step >= 1.0 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', decimals);
}

} // namespace

WholeFileSpectrogram::WholeFileSpectrogram(QSize size, const DisplayOptions& options)
    : _size(size), _options(options) {}

QRect WholeFileSpectrogram::RowsArea(QSize size) {
    return QRect(kTimeAxisWidth, 0, std::max(size.width() - kTimeAxisWidth, 1),
                 std::max(size.height() - kFrequencyAxisHeight, 1));
}

void WholeFileSpectrogram::UpdateScope(const SpectrumRecord& record) {
    if (record._vLevel.empty())
        return;
    const std::lock_guard<std::mutex> lock(_mutex);
    if (!_pRows) {
        const QRect area = RowsArea(_size);
        _axis =
            _options.FrequencyAxisFor(float(area.width()), record._iSampleRate, record._nPoints);
        _pRows = std::make_unique<SpectrogramRows>(area.width(), area.height(), _axis);
    }
    _pRows->Add(record._vLevel);
}

QImage WholeFileSpectrogram::Picture(double fromSeconds, double seconds) const {
    const std::lock_guard<std::mutex> lock(_mutex);
    if (!_pRows || _pRows->Hops() == 0)
        return {};
    // This format stores a pixel as a 32-bit QRgb, which the direct scan line writes below rely
    // on.
    QImage picture(_size, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const QRect area = RowsArea(_size);
    const std::vector<float> levels = _pRows->Rows();
    const auto table = ColourMaps::Table(_options._colourMap);
    for (int r = 0; r < area.height(); ++r) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(area.top() + r)) + area.left();
        for (int c = 0; c < area.width(); ++c) {
            const double t = ColourMaps::DbPosition(levels[size_t(r) * size_t(area.width()) + c],
                                                    _options._dTopDb, _options._dRangeDb);
            const Rgb colour = table[size_t(ColourMaps::Index(t))];
            line[c] = qRgb(colour.r, colour.g, colour.b);
        }
    }

    QPainter painter(&picture);
    painter.setPen(Qt::white);
    const QFontMetrics metrics = painter.fontMetrics();
    // The time axis: seconds from the span's start, down the left edge.
    if (seconds > 0.0) {
        const double pixelsPerSecond = area.height() / seconds;
        const double step = TimeStep(pixelsPerSecond, 2.5 * metrics.height());
        // Labels sit on multiples of step, not on the span's start: from 3.2 s with a step of 2
        // the first is 4 s. The 1e-9 keeps a label at the very end despite rounding in the
        // repeated additions.
        for (double t = std::ceil(fromSeconds / step) * step; t <= fromSeconds + seconds + 1e-9;
             t += step) {
            const int y = area.top() + int(std::lround((t - fromSeconds) * pixelsPerSecond));
            painter.drawLine(area.left() - 4, y, area.left() - 1, y);
            const int baseline =
                std::clamp(y + metrics.ascent() / 2, metrics.ascent(), area.bottom());
            const QString text = SecondsText(t, step);
            painter.drawText(area.left() - 6 - metrics.horizontalAdvance(text), baseline, text);
        }
    }
    // The frequency axis as the spectrum labels it.
    const int room = metrics.horizontalAdvance(QStringLiteral("00.000 kHz")) + 8;
    for (const FrequencyTicks::Tick& tick : FrequencyTicks::RoundTicks(_axis, float(room))) {
        const int x = area.left() + int(std::lround(tick.x));
        painter.drawLine(x, area.bottom() + 1, x, area.bottom() + 4);
        const QString text = QString::fromStdString(tick.text);
        const int width = metrics.horizontalAdvance(text);
        // Centres the label under its tick but keeps it within the picture: a 40 pixel label for a
        // tick at x = 64 would start at 44 and is moved to 64.
        const int left = std::clamp(x - width / 2, area.left(), _size.width() - width);
        painter.drawText(left, area.bottom() + 4 + metrics.ascent(), text);
    }
    return picture;
}
