// Whole decimal numbers as people type them, in options, flight files and file names.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

// The whole of text as a decimal number from lo to hi; leading zeros are allowed (010 is
// ten). False for anything else: nothing, a sign, a blank, another character, or a number
// out of range however many digits it has.
inline bool parseDecimal(std::string_view text, int lo, int hi, int* value) {
    if (text.empty()) return false;
    size_t at = 0;
    while (at + 1 < text.size() && text[at] == '0') ++at;
    if (text.size() - at > 10) return false;  // beyond any int
    long long n = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return false;
        n = n * 10 + (text[at] - '0');
    }
    if (n < lo || n > hi) return false;
    *value = static_cast<int>(n);
    return true;
}

enum class FloatRead { Ok, NotANumber, NotFinite, OutOfRange };

// A decimal or hexadecimal float, the whole of text. Infinities and NaN are refused, and so
// are decimals too large for a float (which strtof turns into an infinity).
inline FloatRead parseFloat(const std::string& text, float* value) {
    char* end = nullptr;
    errno = 0;
    const float x = std::strtof(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) return FloatRead::NotANumber;
    if (!std::isfinite(x)) return errno == ERANGE ? FloatRead::OutOfRange : FloatRead::NotFinite;
    *value = x;
    return FloatRead::Ok;
}
