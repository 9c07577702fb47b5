/*
 * Cuts icons out of SVG strips and keeps the results. StripImage looks in the icon cache first,
 * then gets the strip from StripNamed, which loads it on first use, and has Render draw the cell
 * once per pixel ratio. ProgramIcon shares the icon cache and Render but draws a whole file at
 * several sizes. Both caches are emptied by a routine that runs when the application object is
 * destroyed.
 */
#include "platform/ribbon/ImageStrip.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>
#include <QtMath>

#include <map>
#include <memory>
#include <vector>

namespace {

// One renderer per strip, kept for the program's life; the view box is moved to the cell drawn.
struct Strip {
    std::unique_ptr<QSvgRenderer> renderer; // null when the strip is missing or unreadable
    int cellSize = 0;
    int count = 0;
};

// Both caches belong to the UI thread. They are emptied when the application object goes, so no
// pixmap outlives it and a later application object renders afresh.
std::map<QString, Strip>& Strips();
QHash<QString, QIcon>& Icons();

void ClearCaches() {
    Icons().clear();
    Strips().clear();
}

void ClearCachesWithApplication() {
    static bool registered = false;
    if (!registered) {
        qAddPostRoutine([] {
            ClearCaches();
            // Qt drops a post routine once it has run, so the next application object has to
            // register it again.
            registered = false;
        });
        registered = true;
    }
}

std::map<QString, Strip>& Strips() {
    static std::map<QString, Strip> strips;
    return strips;
}

QHash<QString, QIcon>& Icons() {
    static QHash<QString, QIcon> icons;
    return icons;
}

// A strip that fails to load is cached too, with a null renderer and count 0, so it is not looked
// up again. The returned reference survives later insertions because std::map does not move its
// entries.
const Strip& StripNamed(const QString& name) {
    ClearCachesWithApplication();
    std::map<QString, Strip>& strips = Strips();
    if (const auto it = strips.find(name); it != strips.end())
        return it->second;
    Strip strip;
    const QString path = QStringLiteral(":/images/%1.svg").arg(name);
    auto renderer = QFile::exists(path) ? std::make_unique<QSvgRenderer>(path) : nullptr;
    const QRectF box = renderer ? renderer->viewBoxF() : QRectF();
    if (renderer && renderer->isValid() && box.height() >= 1) {
        strip.cellSize = qRound(box.height());
        // Rounds to the nearest whole cell: a box 160 wide and 32 high gives 5, and so does one
        // 159.8 wide.
        strip.count = static_cast<int>(box.width() / box.height() + 0.5);
        strip.renderer = std::move(renderer);
    }
    return strips.emplace(name, std::move(strip)).first->second;
}

std::vector<qreal> PixelRatios() {
    std::vector<qreal> ratios{1.0, 2.0};
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const qreal screenRatio = screen->devicePixelRatio();
        if (screenRatio != 1.0 && screenRatio != 2.0)
            ratios.push_back(screenRatio);
    }
    return ratios;
}

QPixmap Render(QSvgRenderer& renderer, const QRectF& viewBox, int size, qreal ratio) {
    // Rounds up, so a fractional ratio loses no edge: 16 at 1.1 is 17.6 and becomes 18 pixels.
    const int pixels = qCeil(size * ratio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    // The strip's renderer is shared by its cells and keeps the last view box, so each call sets
    // its own.
    renderer.setViewBox(viewBox);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.end();
    // Set only after painting: the painter above works in raw pixels, and a ratio set earlier
    // would scale its coordinates.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

QIcon StripImage(const QString& stripName, int index, bool large) {
    const QString key = QStringLiteral("%1/%2/%3").arg(stripName).arg(index).arg(large ? 32 : 16);
    QHash<QString, QIcon>& icons = Icons();
    if (const auto it = icons.constFind(key); it != icons.constEnd())
        return *it;

    const Strip& strip = StripNamed(stripName);
    // The null icon is returned without being stored in the icon cache.
    if (!strip.renderer || index < 0 || index >= strip.count)
        return QIcon();
    const QRectF cell(index * strip.cellSize, 0, strip.cellSize, strip.cellSize);
    const int size = large ? 32 : 16;
    QIcon icon;
    for (const qreal ratio : PixelRatios())
        icon.addPixmap(Render(*strip.renderer, cell, size, ratio));
    icons.insert(key, icon);
    return icon;
}

int StripImageCount(const QString& stripName) {
    return StripNamed(stripName).count;
}

QIcon ProgramIcon() {
    const QString key = QStringLiteral(":/icons/orvane.svg");
    QHash<QString, QIcon>& icons = Icons();
    if (const auto it = icons.constFind(key); it != icons.constEnd())
        return *it;
    QIcon icon;
    QSvgRenderer renderer(key);
    if (!renderer.isValid())
        return icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(Render(renderer, renderer.viewBoxF(), size, 1.0));
    // This path does not go through StripNamed, so it registers the clearing itself before caching
    // a pixmap.
    ClearCachesWithApplication();
    icons.insert(key, icon);
    return icon;
}
