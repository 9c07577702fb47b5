#pragma once

// Diagnostic trace point. Formats its wide printf-style arguments and discards the text:
// nothing is written anywhere and no behaviour depends on it. Any thread may call it.
void DebugTrace(const wchar_t* format, ...);
