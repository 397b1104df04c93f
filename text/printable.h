// Text a user typed, made safe to show in a one-line message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace printable_detail {

// The length of the UTF-8 sequence at text[at] and its code point; 0 when the bytes there are
// no valid sequence (a stray byte, an overlong form, a surrogate, beyond U+10FFFF).
inline size_t utf8At(const std::string& text, size_t at, uint32_t* code) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    uint32_t cp = length == 1 ? c : c & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (next & 0x3F);
    }
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    *code = cp;
    return length;
}

// Characters that move or hide what follows them on a terminal: controls (C0, DEL, C1), the
// line and paragraph separators, and the marks that change the direction of text.
inline bool isUnsafe(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace printable_detail

// text with its control characters written out (\n, \t, \x1b, \u202e, ...) and bytes that
// are no UTF-8 as \xNN, so that a file name or argument cannot break a message into lines,
// send a terminal commands or turn the text around.
inline std::string printableText(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint32_t cp = 0;
        const size_t length = printable_detail::utf8At(text, at, &cp);
        char escape[16];
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[at]));
            out += escape;
            ++at;
            continue;
        }
        if (!printable_detail::isUnsafe(cp)) {
            out.append(text, at, length);
        } else if (cp == '\n' || cp == '\t' || cp == '\r') {
            out += cp == '\n' ? "\\n" : cp == '\t' ? "\\t" : "\\r";
        } else {
            std::snprintf(escape, sizeof escape, cp < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(cp));
            out += escape;
        }
        at += length;
    }
    return out;
}
