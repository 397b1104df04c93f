// Text a user typed, made safe to show in a one-line message.
#pragma once

#include <cstdio>
#include <string>

// text with its control characters written out (\n, \t, \x1b, ...), so that a file name or
// argument cannot break a message into lines or send a terminal commands.
inline std::string printableText(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}
