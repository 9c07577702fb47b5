#pragma once

// Diagnostic trace points. Off unless the environment variable ORVANE_TRACE is set when the
// program starts; then each trace is formatted (wide printf-style) and written to stderr as one
// line. Off, a trace point costs one test of a flag: nothing is formatted. No behaviour depends on
// it. Any thread may call.

namespace DebugTraceDetail {
extern const bool kEnabled;
void Write(const wchar_t* format, ...);
} // namespace DebugTraceDetail

template <class... Args> inline void DebugTrace(const wchar_t* format, Args... args) {
    if (DebugTraceDetail::kEnabled)
        DebugTraceDetail::Write(format, args...);
}
