#pragma once

#include <cstdint>
#include <exception>

// Raised when the capture path cannot allocate a sample block. The only exception our own code throws.
struct WinException : std::exception {
    WinException(int32_t code, const char* text) : _iCode(code), _pText(text) {}
    const char* what() const noexcept override { return _pText; }

    int32_t _iCode;       // errno-style code of the failure (ENOMEM for an exhausted heap)
    const char* _pText;   // constant text with static lifetime, never freed
};
