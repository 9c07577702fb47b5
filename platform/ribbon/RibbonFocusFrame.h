#pragma once

// The ring the ribbon draws around the element that has the keyboard focus, two pixels wide just
// outside the element. Qt's own focus marks follow the style and the application palette, which
// a look may make unreadable on the ribbon's panels, and some elements draw none; this ring looks
// the same on every element and takes the colour it is given. It floats above the element's
// siblings and lets the mouse through. UI thread only.

#include <QColor>
#include <QFocusFrame>

class RibbonFocusFrame : public QFocusFrame {
    Q_OBJECT
public:
    explicit RibbonFocusFrame(QWidget* parent = nullptr);

    // Rings widget in color; nullptr hides the ring.
    void Ring(QWidget* widget, const QColor& color);
    QColor Color() const { return _color; }

    static constexpr int kWidth = 2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color;
};
