#pragma once

#include <cstdint>
#include <exception>

// Raised when a sample block or its buffer cannot be allocated. The only exception the program
// itself raises. _iCode is an errno value (ENOMEM), _pText a constant text with static lifetime.
struct WinException : std::exception {
    WinException(int32_t iCode, const char* pText) noexcept : _iCode(iCode), _pText(pText) {}
    const char* what() const noexcept override { return _pText; }

    int32_t _iCode;
    const char* _pText;
};
