/*
 * Formats trace text into a stack buffer, then drops it.
 */
#include "platform/DebugTrace.h"

#include <cstdarg>
#include <cwchar>

void DebugTrace(const wchar_t* format, ...) {
    wchar_t text[512];
    va_list args;
    va_start(args, format);
    // The limit counts wide characters, not bytes: 511 plus the terminator.
    std::vswprintf(text, sizeof text / sizeof text[0], format, args);
    va_end(args);
}
