#include "platform/DrawSurface.h"

#include <QPainter>
#include <QWidget>

DrawSurface::DrawSurface(QWidget* pWindow, QColor fill) : _pWindow(pWindow), _fill(fill), _font(LabelFont()) {}
DrawSurface::~DrawSurface() = default;
void DrawSurface::Resize(QSize logicalSize, qreal devicePixelRatio) {
    std::lock_guard lock(_mxFront);
    _pendingSize = logicalSize;
    _dPendingDpr = devicePixelRatio;
}
bool DrawSurface::Paint(QPainter&, QPointF) const { return false; }
QImage DrawSurface::Snapshot() const { return {}; }
bool DrawSurface::BeginDraw() { return false; }
void DrawSurface::EndDraw() {}
void DrawSurface::Clear(QColor) {}
void DrawSurface::DrawLine(QPointF, QPointF, QColor, float) {}
void DrawSurface::DrawHLine(float, float, float, QColor) {}
void DrawSurface::DrawVLine(float, float, float, QColor) {}
void DrawSurface::FillPolygon(const QPointF*, int, QColor) {}
void DrawSurface::FillAreaUnderPolyline(const QPointF*, int, float, QColor) {}
void DrawSurface::DrawText(const QString&, QRectF, QColor, LabelFormat) {}
float DrawSurface::TextWidth(const QString&, LabelFormat) const { return 0.0f; }
QFont DrawSurface::LabelFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(14);
    font.setWeight(QFont::ExtraBold);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}
