#include "platform/core/DebugTrace.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace DebugTraceDetail {

const bool kEnabled = std::getenv("ORVANE_TRACE") != nullptr;

void Write(const wchar_t* format, ...) {
    wchar_t text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(text, sizeof text / sizeof text[0], format, args);
    va_end(args);
    if (n < 0) // too long for the buffer: glibc leaves a cut text in it
        text[sizeof text / sizeof text[0] - 1] = L'\0';
    // stderr stays byte-oriented (Qt writes to it too): convert in the locale's encoding.
    std::string line;
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (const wchar_t* p = text; *p; ++p) {
        const size_t k = std::wcrtomb(bytes, *p, &state);
        line.append(k == static_cast<size_t>(-1) ? std::string("?") : std::string(bytes, k));
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

} // namespace DebugTraceDetail
