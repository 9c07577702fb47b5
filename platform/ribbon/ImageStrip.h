#pragma once

// The program's images. Each image list is one SVG strip in the resources,
// ":/images/<name>.svg" (name as "IDB_WRITELARGE"): square cells as high as the strip, image k in
// the cell that starts at x = k × height. Icons are rendered from the vector strip at 1×, 2× and
// the primary screen's device pixel ratio, so they stay crisp on high-density screens.
//
// Needs a QGuiApplication (QApplication). UI thread only: the rendered icons are cached.

#include <QIcon>
#include <QString>

// Image index of the strip, drawn 32 × 32 when large, else 16 × 16 (device-independent pixels).
// A null QIcon for index -1, an index past the strip's end or an unknown strip.
QIcon StripImage(const QString& stripName, int index, bool large);

// How many images the strip holds (0 for an unknown strip).
int StripImageCount(const QString& stripName);

// The program icon, ":/icons/orvane.svg", for the windows' title bars and the task switcher.
QIcon ProgramIcon();
