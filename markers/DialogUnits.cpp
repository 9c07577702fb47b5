/*
 * Measures the font once at construction, then scales dialog units by the stored width and height,
 * rounding to whole pixels.
 */
#include "markers/DialogUnits.h"

#include <QFontMetricsF>

#include <cmath>

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetricsF metrics(font);
    // The average over the Latin letters, as the classic dialog manager measures it.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    _dBaseX = metrics.horizontalAdvance(letters) / letters.size();
    _dBaseY = metrics.height();
}

int DialogUnits::X(int units) const {
    // With an average width of 7 pixels, 50 units give 87.5, which lround takes to 88.
    return int(std::lround(units * _dBaseX / 4.0));
}

int DialogUnits::Y(int units) const {
    return int(std::lround(units * _dBaseY / 8.0));
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
}
