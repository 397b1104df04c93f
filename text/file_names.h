// File names in messages and in the choices their extensions make.
#pragma once

#include <cctype>
#include <cstring>
#include <string>

// name between single quotes, as messages show a file's name.
inline std::string quoted(const std::string& name) { return "'" + name + "'"; }

// Does name end in extension (given in lower case), in any case: ".png" matches "a.PNG".
inline bool endsWith(const std::string& name, const char* extension) {
    const size_t n = std::strlen(extension);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != extension[i]) return false;
    }
    return true;
}
