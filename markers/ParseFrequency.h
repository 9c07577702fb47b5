#pragma once

#include <QString>

#include <cstdint>

// Reads a frequency typed by the user as a decimal integer: leading white space is skipped, an
// optional sign follows, then ASCII digits up to the first other character. Text without digits
// there gives 0 ("abc", "-", ""); a value beyond the int32 range gives the nearest limit.
// "2600Hz" gives 2600, " -50" gives -50.
int32_t ParseFrequency(const QString& text);
