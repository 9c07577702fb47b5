#pragma once

#include <QFont>
#include <QRect>

// Dialog templates give positions and sizes in dialog units: a quarter of the font's average
// character width across, an eighth of its height down. This turns them into pixels for a font,
// so the marker dialogs keep their proportions whatever font the desktop uses.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;

private:
    double _dBaseX; // average character width in pixels
    double _dBaseY; // character height in pixels
};
