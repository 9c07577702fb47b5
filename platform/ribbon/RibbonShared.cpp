/*
 * Supplies the gradients and images that ribbon elements paint with, and strips mnemonic markers
 * from their texts.
 */
#include "platform/ribbon/RibbonShared.h"

#include "platform/ribbon/ImageStrip.h"

QLinearGradient RibbonShared::Surface(const QRect& r, const QColor& top,
                                      const QColor& bottom) const {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, windows7 ? top : bottom);
    return g;
}

QIcon RibbonShared::Image(const QString& strip, int index, bool large) {
    // Callers can pass the index of an element without an image and get a null icon, with no strip
    // looked up.
    if (strip.isEmpty() || index < 0)
        return QIcon();
    return StripImage(strip, index, large);
}

QString RibbonPlainText(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // A pair yields one '&' and skips its second half; a single one is dropped, even at
            // the end: "R&&D&" becomes "R&D".
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                plain += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        plain += text[i];
    }
    return plain;
}
