/*
 * Turns typed text into a marker frequency or a refusal with its reason: the trimmed text passes a
 * series of checks, and only text made of digits alone reaches the conversion and the range test.
 */
#include "markers/ParseFrequency.h"

#include <algorithm>

namespace {

bool IsDigit(QChar c) {
    // ASCII digits only: QChar::isDigit would also accept the digits of other scripts, which
    // subtracting u'0' below cannot convert.
    return c >= u'0' && c <= u'9';
}

FrequencyInput Refused(const QString& reason) {
    return {std::nullopt, reason};
}

} // namespace

int32_t MaxMarkerHz(uint32_t sampleRateHz) {
    // Half of the largest uint32_t is exactly INT32_MAX, so the cast always fits.
    return int32_t(std::min<uint32_t>(sampleRateHz / 2, INT32_MAX));
}

FrequencyInput ParseFrequency(const QString& text, int32_t maxHz) {
    const QString digits = text.trimmed();
    const QString atMost =
        QStringLiteral("The highest marker at the current sample rate is %1 Hz.").arg(maxHz);
    if (digits.isEmpty())
        return Refused(QStringLiteral("Type a frequency in hertz, e.g. 2600."));
    if (digits.startsWith(u'-') && digits.size() > 1 &&
        std::all_of(digits.begin() + 1, digits.end(), IsDigit))
        return Refused(QStringLiteral("A marker is at least 1 Hz."));
    if (!std::all_of(digits.begin(), digits.end(), IsDigit)) {
        const bool decimal = std::any_of(digits.begin(), digits.end(),
                                         [](QChar c) { return c == u'.' || c == u','; });
        return Refused(decimal ? QStringLiteral("Whole hertz only, without a decimal point.")
                               : QStringLiteral("Use the digits 0-9 only, e.g. 2600."));
    }
    // The value stops growing once it passes maxHz, so any number of digits is safe.
    int64_t value = 0;
    // With maxHz 24000, the text 99999 runs through 9, 99, 999, 9999 and 24001, and further digits
    // leave it there.
    for (const QChar c : digits)
        value = std::min<int64_t>(value * 10 + (c.unicode() - u'0'), int64_t(maxHz) + 1);
    if (value < 1)
        return Refused(QStringLiteral("A marker is at least 1 Hz."));
    if (value > maxHz)
        return Refused(atMost);
    return {int32_t(value), QString()};
}
