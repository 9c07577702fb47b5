#include "markers/ParseFrequency.h"

#include <algorithm>

int32_t ParseFrequency(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate the magnitude in 64 bits and stop growing once it passes the int32 range.
    constexpr int64_t kLimit = int64_t(INT32_MAX) + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i].unicode() - u'0'), kLimit);
    if (negative)
        return static_cast<int32_t>(-magnitude); // -2^31 fits
    return static_cast<int32_t>(std::min<int64_t>(magnitude, INT32_MAX));
}
